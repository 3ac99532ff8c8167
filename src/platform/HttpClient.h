#pragma once
// The HTTP client: one synchronous GET per object, over libcurl.
//
// It follows no redirection by itself (the caller reads the status code and the "Location"
// header and decides), reaches only http and https addresses, and goes out directly unless a
// proxy is set; proxy variables of the environment are never used. Proxy credentials go only
// to the proxy, as Basic authorization on one line, and only when a proxy is set.
//
// Every answer is bounded: its body, counted as it is after any content decoding (so a small
// compressed answer cannot grow into gigabytes), and its header lines may each bring at most
// kMaxAnswerBytes. An answer that would pass the bound ends the request as a failure; the body
// device then holds no more than the bound.

#include <QByteArray>
#include <QString>

#include <memory>

class QIODevice;

namespace platform {

class HttpClient {
public:
    static constexpr qint64 kMaxAnswerBytes = 16 * 1024 * 1024;

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The proxy to go through; an empty host sends the request directly. A port of 0 takes the
    // port of the requested address.
    void setProxy(const QString& host, qint32 port);
    // Basic credentials for the proxy. Sent only when a proxy host is set; never to the server.
    void setProxyCredentials(const QString& user, const QString& password);
    void setUserAgent(const QString& userAgent);

    // Sends the GET request and writes the response body into `body` (opened for writing).
    // The time-out bounds the whole exchange, in seconds (at least 1). True when a complete
    // answer arrived, whatever its status; false when the address is not http or https, the
    // proxy port lies outside 0 to 65535, no connection was made, the time-out passed, the
    // body could not be written, the answer passed kMaxAnswerBytes, or the proxy refused the
    // tunnel (see proxyConnectStatus).
    bool get(const QString& address, QIODevice& body, qint32 timeoutSeconds);

    // The status code of the last answer; 0 when none arrived.
    qint32 status() const;
    // The status the proxy gave to a tunnel (CONNECT) request, as for https addresses through
    // a proxy; 0 when no tunnel was asked for.
    qint32 proxyConnectStatus() const;
    // The address the last request went to, as the client completed it (an address typed
    // without "http://" gets it); empty before a request.
    QString requestedAddress() const;
    // The value of a header of the last answer, found without regard to case; empty when the
    // answer has no such header.
    QString responseHeader(const QByteArray& name) const;

    // Certificate authorities (a PEM file) that every client trusts from now on in place of the
    // system's bundle, for tests that run a TLS server of their own; empty puts the system's
    // bundle back.
    static void setCertificateAuthorities(const QString& pemFile);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace platform
