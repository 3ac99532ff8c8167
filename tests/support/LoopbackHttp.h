#pragma once
// Network fixtures on 127.0.0.1 for the HTTP tests: a loopback HTTP or HTTPS server
// (tests/net/loopback_server.py under Debian's python3) and a real tinyproxy with Basic
// authentication, each started by the test with files of its own and stopped with it.

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>

namespace testsupport {

class LoopbackServer {
public:
    LoopbackServer() = default;
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Starts the server with its request log and the picture it serves (a PNG it writes) in
    // the folder. False when python3 or the script cannot be found or the server did not come up.
    bool start(const QString& folder);
    // The same as an HTTPS server, with a self-signed certificate for 127.0.0.1 that openssl
    // makes in the folder (certificatePath). False also when openssl is missing.
    bool startTls(const QString& folder);
    quint16 port() const { return port_; }
    // "http://127.0.0.1:" (or "https://") + port + path.
    QString url(const QString& path) const;
    // The certificate of an HTTPS server (PEM), which is its own authority; else empty.
    QString certificatePath() const { return certificate_; }
    // Every request that reached the server since the last clear, in order: {"path", "headers"}.
    QList<QJsonObject> requests() const;
    void clearRequests();
    // True when some request carried the header (name compared without regard to case).
    bool anyRequestHad(const QString& header) const;
    // What the server answers from now on to every path that begins with "/scripted/".
    void setScriptedAnswer(int status, const QString& body);
    // The picture served at /picture.
    QString picturePath() const { return picture_; }

private:
    QProcess process_;
    QString log_;
    QString picture_;
    QString certificate_;
    quint16 port_ = 0;

    bool launch(const QString& folder, const QStringList& tlsArguments);
};

class TinyProxy {
public:
    TinyProxy() = default;
    ~TinyProxy();
    TinyProxy(const TinyProxy&) = delete;
    TinyProxy& operator=(const TinyProxy&) = delete;

    // Starts tinyproxy on a free port of 127.0.0.1 with Basic authentication for the user and
    // password, its configuration in the folder. False when tinyproxy is missing or did not
    // come up.
    bool start(const QString& folder, const QString& user, const QString& password);
    quint16 port() const { return port_; }

private:
    QProcess process_;
    quint16 port_ = 0;
};

// A port of 127.0.0.1 that nothing listens on (it was free a moment ago).
quint16 closedPort();

} // namespace testsupport
