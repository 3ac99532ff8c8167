/*
 * Starts and stops two external processes for network tests. The Python loopback server picks its
 * own port and prints it as its first line. For tinyproxy, the port is picked here and written
 * into its configuration. Requests come back as a JSON-lines log in the given folder, and a
 * scripted answer goes the other way as a JSON file beside it. Each process is killed in its
 * fixture's destructor.
 */
#include "LoopbackHttp.h"

#include "TestFolders.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace testsupport {
namespace {

void stop(QProcess& process)
{
    // A process that never started or has already ended is left alone; a running one is killed and
    // reaped within 5 s.
    if (process.state() == QProcess::NotRunning)
        return;
    process.kill();
    process.waitForFinished(5000);
}

bool accepts(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    // Each attempt waits 200 ms; true only once something accepts connections at the port.
    return socket.waitForConnected(200);
}

QString serverScript()
{
    // When ZV_SOURCE_DIR is unset, the path is relative to the current folder, and launch fails if
    // no script is there.
    return QDir(qEnvironmentVariable("ZV_SOURCE_DIR")).filePath(QStringLiteral("tests/net/loopback_server.py"));
}

} // namespace

LoopbackServer::~LoopbackServer()
{
    stop(process_);
}

bool LoopbackServer::start(const QString& folder)
{
    return launch(folder, {});
}

bool LoopbackServer::startTls(const QString& folder)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        return false;
    const QString certificate = QDir(folder).filePath(QStringLiteral("server-certificate.pem"));
    const QString key = QDir(folder).filePath(QStringLiteral("server-key.pem"));
    QProcess make;
    make.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A self-signed P-256 key without a passphrase, valid two days, whose subject and
    // subjectAltName name the IP 127.0.0.1.
    make.start(openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                         QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                         QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                         QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                         QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                         QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"), key,
                         QStringLiteral("-out"), certificate});
    if (!make.waitForFinished(30000) || make.exitStatus() != QProcess::NormalExit || make.exitCode() != 0)
        return false;
    // Set before launch, so url gives https even if the launch then fails.
    certificate_ = certificate;
    return launch(folder, {certificate, key});
}

bool LoopbackServer::launch(const QString& folder, const QStringList& tlsArguments)
{
    log_ = QDir(folder).filePath(QStringLiteral("requests.jsonl"));
    picture_ = QDir(folder).filePath(QStringLiteral("served.png"));
    QImage picture(7, 5, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    if (!picture.save(picture_) || !QFileInfo::exists(serverScript()))
        return false;
    // The arguments are the script, the log and the picture, followed by the certificate and key
    // for TLS.
    process_.start(debianPython(), QStringList{serverScript(), log_, picture_} + tlsArguments);
    if (!process_.waitForStarted(10000))
        return false;
    QDeadlineTimer deadline(10000);
    // Waits up to 10 s for a whole line. The line is read even after the wait expires; an empty
    // line gives port 0 and false.
    while (!process_.canReadLine() && !deadline.hasExpired())
        process_.waitForReadyRead(100);
    // A line that is not a number gives 0; "8080\n" trims to 8080.
    port_ = static_cast<quint16>(process_.readLine().trimmed().toUInt());
    return port_ != 0;
}

QString LoopbackServer::url(const QString& path) const
{
    const QString scheme = certificate_.isEmpty() ? QStringLiteral("http") : QStringLiteral("https");
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(port_).arg(path);
}

void LoopbackServer::setScriptedAnswer(int status, const QString& body)
{
    const QJsonObject answer{{QStringLiteral("status"), status}, {QStringLiteral("body"), body}};
    writeFile(QFileInfo(log_).dir().filePath(QStringLiteral("scripted.json")), QJsonDocument(answer).toJson());
}

QList<QJsonObject> LoopbackServer::requests() const
{
    QList<QJsonObject> all;
    // Blank lines, such as the one after the last newline, are skipped. A line that is not a JSON
    // object gives an empty object rather than being dropped.
    const QList<QByteArray> lines = readFile(log_).split('\n');
    for (const QByteArray& line : lines) {
        if (!line.trimmed().isEmpty())
            all.append(QJsonDocument::fromJson(line).object());
    }
    return all;
}

void LoopbackServer::clearRequests()
{
    QFile::remove(log_);
}

bool LoopbackServer::anyRequestHad(const QString& header) const
{
    for (const QJsonObject& request : requests()) {
        const QJsonObject headers = request.value(QStringLiteral("headers")).toObject();
        for (auto it = headers.begin(); it != headers.end(); ++it) {
            if (it.key().compare(header, Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

TinyProxy::~TinyProxy()
{
    stop(process_);
}

bool TinyProxy::start(const QString& folder, const QString& user, const QString& password)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("tinyproxy"));
    if (program.isEmpty())
        return false;
    // The port was free a moment ago; if another program takes it first, the loop below fails when
    // the deadline expires or the process exits.
    port_ = closedPort();
    const QString config = QDir(folder).filePath(QStringLiteral("tinyproxy.conf"));
    // One multi-argument arg call fills %2 and %3 in one pass, so a "%" in the user name is not
    // taken as a placeholder.
    const QByteArray text = QStringLiteral("Port %1\nListen 127.0.0.1\nTimeout 10\nMaxClients 16\n"
                                           "LogLevel Critical\nBasicAuth %2 %3\n")
                                .arg(port_)
                                .arg(user, password)
                                .toUtf8();
    if (!writeFile(config, text))
        return false;
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // -d keeps tinyproxy in the foreground, so the QProcess is the proxy itself and the
    // destructor's kill reaches it.
    process_.start(program, {QStringLiteral("-d"), QStringLiteral("-c"), config});
    if (!process_.waitForStarted(10000))
        return false;
    QDeadlineTimer deadline(10000);
    // Polls every 50 ms, giving up early once the process has exited.
    while (!accepts(port_)) {
        if (deadline.hasExpired() || process_.state() == QProcess::NotRunning)
            return false;
        QThread::msleep(50);
    }
    return true;
}

quint16 closedPort()
{
    QTcpServer probe;
    // Port 0 lets the system choose a free port; when listening fails, serverPort gives 0.
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    // Closed at once, so nothing listens on the port that is returned.
    probe.close();
    return port;
}

} // namespace testsupport
