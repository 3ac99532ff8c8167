#include "platform/HttpClient.h"

#include <QFile>
#include <QIODevice>
#include <QUrl>

#include <curl/curl.h>

namespace platform {
namespace {

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~CurlGlobal() { curl_global_cleanup(); }
};

void ensureCurlGlobal()
{
    static CurlGlobal global;
}

QString& certificateAuthorityFile()
{
    static QString pemFile;
    return pemFile;
}

// What one answer has brought so far. libcurl hands the body over already decoded, so the
// count is of the bytes the caller gets, however small the compressed answer was.
struct AnswerCount {
    QIODevice* body = nullptr;
    qint64 bodyBytes = 0;
    qint64 headerBytes = 0;
};

// A count that would pass the bound refuses the bytes; a short count makes libcurl end the
// transfer with a write error, so nothing past the bound is ever written or kept.
bool takeWithinBound(qint64& count, qint64 more)
{
    if (more > HttpClient::kMaxAnswerBytes - count)
        return false;
    count += more;
    return true;
}

size_t writeBody(char* data, size_t size, size_t count, void* answer)
{
    auto* seen = static_cast<AnswerCount*>(answer);
    const qint64 wanted = static_cast<qint64>(size * count);
    if (!takeWithinBound(seen->bodyBytes, wanted))
        return 0;
    const qint64 written = seen->body->write(data, wanted);
    return written == wanted ? static_cast<size_t>(written) : 0;
}

// libcurl keeps every header line for curl_easy_header, so an endless stream of header lines
// is bounded as well.
size_t countHeader(char*, size_t size, size_t count, void* answer)
{
    const qint64 wanted = static_cast<qint64>(size * count);
    return takeWithinBound(static_cast<AnswerCount*>(answer)->headerBytes, wanted) ? size * count : 0;
}

// An address literal of IPv6 needs brackets before a port can follow it.
QByteArray proxyHostText(const QString& host)
{
    if (host.contains(QLatin1Char(':')) && !host.contains(QLatin1String("://"))
        && !host.startsWith(QLatin1Char('[')))
        return '[' + host.toUtf8() + ']';
    return host.toUtf8();
}

} // namespace

struct HttpClient::Private {
    CURL* curl = nullptr;
    QString proxyHost;
    qint32 proxyPort = 0;
    bool credentials = false;
    QString proxyUser;
    QString proxyPassword;
    QString userAgent;
    bool performed = false;
};

HttpClient::HttpClient()
    : d(std::make_unique<Private>())
{
    ensureCurlGlobal();
    d->curl = curl_easy_init();
}

HttpClient::~HttpClient()
{
    if (d->curl)
        curl_easy_cleanup(d->curl);
}

void HttpClient::setProxy(const QString& host, qint32 port)
{
    d->proxyHost = host;
    d->proxyPort = port;
}

void HttpClient::setProxyCredentials(const QString& user, const QString& password)
{
    d->credentials = true;
    d->proxyUser = user;
    d->proxyPassword = password;
}

void HttpClient::setUserAgent(const QString& userAgent)
{
    d->userAgent = userAgent;
}

bool HttpClient::get(const QString& address, QIODevice& body, qint32 timeoutSeconds)
{
    CURL* curl = d->curl;
    if (!curl)
        return false;
    curl_easy_reset(curl);
    d->performed = false;

    // libcurl copies every string option, so these buffers may go when the call returns.
    const QByteArray url = address.toUtf8();
    const QByteArray agent = d->userAgent.toUtf8();
    const QByteArray certificateAuthorities = QFile::encodeName(certificateAuthorityFile());
    AnswerCount answer;
    answer.body = &body;
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(qMax(timeoutSeconds, 1)));
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &writeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, static_cast<void*>(&answer));
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &countHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, static_cast<void*>(&answer));
    if (!certificateAuthorities.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, certificateAuthorities.constData());
    if (!agent.isEmpty())
        curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.constData());

    if (d->proxyHost.isEmpty()) {
        // The empty proxy also overrides http_proxy and friends from the environment.
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
    } else {
        if (d->proxyPort < 0 || d->proxyPort > 65535)
            return false;
        long port = d->proxyPort;
        if (port == 0)
            port = QUrl(address).port(QUrl(address).scheme().compare(QLatin1String("https"),
                                                                     Qt::CaseInsensitive) == 0 ? 443 : 80);
        curl_easy_setopt(curl, CURLOPT_PROXY, proxyHostText(d->proxyHost).constData());
        curl_easy_setopt(curl, CURLOPT_PROXYPORT, port);
        // Every host goes through the proxy, whatever no_proxy says.
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "");
        if (d->credentials) {
            const QByteArray user = d->proxyUser.toUtf8();
            const QByteArray password = d->proxyPassword.toUtf8();
            curl_easy_setopt(curl, CURLOPT_PROXYAUTH, static_cast<unsigned long>(CURLAUTH_BASIC));
            curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, user.constData());
            curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, password.constData());
        }
    }

    const CURLcode result = curl_easy_perform(curl);
    d->performed = true;
    // libcurl keeps its copies of the credentials until the next reset; drop them now.
    curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, nullptr);
    curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, nullptr);
    return result == CURLE_OK;
}

qint32 HttpClient::status() const
{
    long code = 0;
    if (d->curl && d->performed)
        curl_easy_getinfo(d->curl, CURLINFO_RESPONSE_CODE, &code);
    return static_cast<qint32>(code);
}

qint32 HttpClient::proxyConnectStatus() const
{
    long code = 0;
    if (d->curl && d->performed)
        curl_easy_getinfo(d->curl, CURLINFO_HTTP_CONNECTCODE, &code);
    return static_cast<qint32>(code);
}

QString HttpClient::requestedAddress() const
{
    char* address = nullptr;
    if (!d->curl || !d->performed || curl_easy_getinfo(d->curl, CURLINFO_EFFECTIVE_URL, &address) != CURLE_OK
        || !address)
        return {};
    return QString::fromUtf8(address);
}

QString HttpClient::responseHeader(const QByteArray& name) const
{
    if (!d->curl || !d->performed)
        return {};
    curl_header* header = nullptr;
    // The last request's answer only: neither a tunnel's answer nor an earlier one.
    if (curl_easy_header(d->curl, name.constData(), 0, CURLH_HEADER, -1, &header) != CURLHE_OK || !header)
        return {};
    return QString::fromUtf8(header->value);
}

void HttpClient::setCertificateAuthorities(const QString& pemFile)
{
    certificateAuthorityFile() = pemFile;
}

} // namespace platform
