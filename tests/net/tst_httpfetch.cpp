// The HTTP fetch against servers the test starts on 127.0.0.1 (HTTP, and HTTPS with a
// certificate of its own) and a real tinyproxy with Basic authentication: results, status
// codes, log lines, redirections, proxy login demands (and the server's own answers that are
// none), where the credentials go (and where not), the bound on an answer's size, the proxy
// settings record, and that no scratch file is left behind.

#include "TestFolders.h"
#include "FakeKeyring.h"
#include "LoopbackHttp.h"
#include "ScriptedInteraction.h"
#include "app/modDoOrvask.h"
#include "app/modOrvask.h"
#include "app/modUsefulFunctions.h"
#include "app/modVantrel.h"
#include "help/TranslationService.h"
#include "lang/modLanguages.h"
#include "net/HttpFetch.h"
#include "net/ProxyPassword.h"
#include "net/frmProxy.h"
#include "platform/HttpClient.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

namespace mu = modUsefulFunctions;

const QString kUser = QStringLiteral("alice");
const QString kPassword = QStringLiteral("Zq7-proxy-secret");
// The Basic credential as it would travel in a Proxy-Authorization header. It is built from the
// same user and password, so the scan in cleanupTestCase catches either form leaking into a log
// message.
const QByteArray kPasswordBase64 = QByteArrayLiteral("alice:Zq7-proxy-secret").toBase64();
// Taken from the HTTP client itself, so rows can sit exactly at the bound and one byte past it.
// "/big/<kBound>" is kept whole, while "/big/<kBound + 1>" fails.
const qint64 kBound = platform::HttpClient::kMaxAnswerBytes;

// The function-local static gives the handler one list for the whole run, already in place before
// the first slot runs.
QStringList& capturedMessages()
{
    static QStringList messages;
    return messages;
}

// Installed in initTestCase, this handler keeps every Qt message for the password scan at the end.
// It still prints each one to stderr, so the run's output stays visible.
void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    capturedMessages() << message;
    fprintf(stderr, "%s\n", qPrintable(message));
}

// Results are compared against the language data's caption rather than only a literal, so the test
// follows the loaded captions.
QString caption(const char* key)
{
    return modLanguages::getCaption(QLatin1String(key));
}

// Writes through the program's own preference store, which init replaces with a fresh one before
// each test.
void store(const char* key, const QString& value)
{
    modVantrel::savePrefsData(QLatin1String(key), value);
}

} // namespace

// One plain server, one HTTPS server and one authenticating proxy are started once for the whole
// run. Each test gets fresh settings, interaction script and keyring from init. cleanup then
// requires that no scratch file is left and closes any proxy window.
class HttpFetchTest : public QObject {
    Q_OBJECT

    QTemporaryDir fixtures;
    testsupport::LoopbackServer server;
    testsupport::TinyProxy proxy;
    // false when the proxy could not be started; every test that needs it skips instead of
    // failing.
    bool proxyUp = false;
    testsupport::LoopbackServer tlsServer;
    // false when the folder or the HTTPS server failed; the HTTPS test skips on it.
    bool tlsUp = false;
    // Holds the per-test settings store alive until init replaces it.
    std::unique_ptr<QTemporaryDir> data;
    std::unique_ptr<ScriptedInteraction> seam;
    std::unique_ptr<FakeKeyring> keyring;

    // Manual proxy mode through tinyproxy; the password goes where the program keeps it.
    void useProxy(bool authenticate, const QString& password)
    {
        // "3" is the manual mode, the only one in which server, port and "1" for authentication
        // are read, as the proxySettingsRecord rows show.
        store("iProxy", QStringLiteral("3"));
        store("sProxyServer", QStringLiteral("127.0.0.1"));
        store("iProxyPort", QString::number(proxy.port()));
        // Written as "True"/"False": "True" counts in every mode, while "1" counts only in manual
        // mode.
        store("bProxyAuth", authenticate ? QStringLiteral("True") : QStringLiteral("False"));
        store("sProxyUser", kUser);
        // Goes through the program's own password store, so the fetch reads the password where it
        // would in use.
        ProxyPassword::store(password);
    }

    // Lists files in the program folder whose names start with "temp", hidden ones included.
    // cleanup requires the list to be empty after every test, even one whose fetch failed midway.
    static QStringList scratchFiles()
    {
        return QDir(mu::getProgramFolder()).entryList({QStringLiteral("temp*")}, QDir::Files | QDir::Hidden);
    }

    // The proxy's login demand: the caption as the result, the message shown, then the window.
    void verifyProxyLoginDemand(const QString& result, qint32 status)
    {
        // Checked against both the caption and the literal reason phrase, so the language data and
        // the proxy's answer must agree.
        QCOMPARE(result, caption("MSG_CONNECTION04"));
        QCOMPARE(result, QStringLiteral("Authentication Required"));
        QCOMPARE(status, 407);
        // Exactly one entry is expected, a message rather than a question, and it comes before the
        // proxy window.
        QCOMPARE(seam->asked, QStringList{QStringLiteral("message: ") + caption("MSG_CONNECTION03")});
        // The window must be open and visible; cleanup deletes it so the next test starts without
        // one.
        QVERIFY(frmProxy::existing());
        QVERIFY(frmProxy::existing()->isVisible());
    }

private slots:
    void initTestCase()
    {
        // Installed first, so messages from the start-up below are captured and scanned too.
        qInstallMessageHandler(captureMessage);
        modDoOrvask::doOrvask();
        modLanguages::setMessages();
        modLanguages::aLangData.clear();
        QVERIFY(fixtures.isValid());
        // Only the plain server is required; the proxy and the HTTPS server may fail to start, and
        // the tests that need them skip.
        QVERIFY2(server.start(fixtures.path()), "the loopback server did not start");
        proxyUp = proxy.start(fixtures.path(), kUser, kPassword);
        const QString tlsFolder = fixtures.filePath(QStringLiteral("tls"));
        // The HTTPS server keeps its certificate files in its own subfolder. tlsUp stays false if
        // either the folder or the server fails.
        tlsUp = QDir().mkpath(tlsFolder) && tlsServer.startTls(tlsFolder);
        // Makes the client accept the test server's own certificate; cleanupTestCase resets this
        // to an empty path.
        if (tlsUp)
            platform::HttpClient::setCertificateAuthorities(tlsServer.certificatePath());
    }

    void init()
    {
        // A fresh store per test keeps proxy keys written by one test from steering the next.
        data = testsupport::newSettingsStore();
        seam = std::make_unique<ScriptedInteraction>();
        keyring = std::make_unique<FakeKeyring>(false);
        // Request counts and header checks then see only this test's requests.
        server.clearRequests();
    }

    void cleanup()
    {
        // Runs first, so a scratch file left behind fails the test that left it.
        QCOMPARE(scratchFiles(), QStringList());
        // Deleting a null pointer does nothing, so this line holds whether or not the test opened
        // the window.
        delete frmProxy::existing();
        seam.reset();
        keyring.reset();
    }

    void cleanupTestCase()
    {
        platform::HttpClient::setCertificateAuthorities(QString());
        // The handler is removed before the scan, so the QVERIFY messages below are not appended
        // to the list being iterated.
        qInstallMessageHandler(nullptr);
        // Every message from the whole run is scanned. Neither the plain password nor its Base64
        // form may appear; the fetch log shows "Basic ********" instead.
        for (const QString& message : capturedMessages()) {
            QVERIFY2(!message.contains(kPassword), qPrintable(message));
            QVERIFY2(!message.contains(QString::fromLatin1(kPasswordBase64)), qPrintable(message));
        }
    }

    void textFetchResults_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("status");
        // The number of requests the loopback server saw for the row.
        QTest::addColumn<int>("requests");
        const QString page = QStringLiteral("<p>hello page</p>");
        const QString tooMany = QStringLiteral("Connection Error - Too many redirects");
        const QString error = QStringLiteral("Connection Error");
        QTest::newRow("200") << "/page" << 30 << page << 200 << 1;
        QTest::newRow("empty body") << "/empty" << 30 << QString() << 200 << 1;
        QTest::newRow("404 with a body") << "/missing" << 30 << "no such page" << 404 << 1;
        QTest::newRow("server's own 401") << "/origin-login" << 30 << "the server's own login page" << 401 << 1;
        QTest::newRow("blank becomes %20") << "/with blank" << 30 << "path:/with%20blank" << 200 << 1;
        // Ten redirections are followed: ten redirect answers plus the final page make 11
        // requests.
        QTest::newRow("10 times 302 followed") << "/chain/10/302" << 30 << "end of chain" << 200 << 11;
        QTest::newRow("10 times 301 followed") << "/chain/10/301" << 30 << "end of chain" << 200 << 11;
        // An eleventh redirection is refused once 11 requests are made. The result is the too-many
        // text, and the status is the last answer's 302.
        QTest::newRow("eleventh redirection") << "/chain/11/302" << 30 << tooMany << 302 << 11;
        // A loop between two addresses hits the same limit as a long chain: 11 requests, then the
        // too-many text.
        QTest::newRow("loop of two") << "/loop/a" << 30 << tooMany << 302 << 11;
        QTest::newRow("relative Location") << "/dir/relative" << 30 << page << 200 << 2;
        // A Location naming the same address in other letter case is caught after the first
        // request, with that answer's 301 as the status.
        QTest::newRow("same address, other case") << "/same" << 30 << "Connection Error - Infinite redirects"
                                                  << 301 << 1;
        // A non-HTTP Location, a missing Location and a stall past the time-out all fail like a
        // connection failure, with status 0.
        QTest::newRow("file:// Location") << "/to-file" << 30 << error << 0 << 1;
        QTest::newRow("no Location") << "/no-location" << 30 << error << 0 << 1;
        QTest::newRow("stall past the time-out") << "/stall" << 1 << error << 0 << 1;
    }

    void textFetchResults()
    {
        QFETCH(QString, path);
        QFETCH(int, timeout);
        QFETCH(QString, result);
        QFETCH(int, status);
        QFETCH(int, requests);
        // Starts at -1 so the test sees the fetch really wrote the status, including 0 on failure.
        qint32 got = -1;
        QCOMPARE(mu::getURLSource(server.url(path), nullptr, 0, timeout, &got), result);
        QCOMPARE(got, status);
        QCOMPARE(server.requests().size(), requests);
        // No row may prompt the user, not even the server's own 401.
        QVERIFY(seam->asked.isEmpty());
    }

    void addressWithoutSchemeFollowsARelativeLocation()
    {
        // Drops the scheme, so the fetch must supply one and still resolve the relative Location
        // against the address it completed.
        const QString address = server.url(QStringLiteral("/dir/relative")).mid(int(qstrlen("http://")));
        QCOMPARE(mu::getURLSource(address, nullptr, 0, 30), QStringLiteral("<p>hello page</p>"));
    }

    void closedPortIsAConnectionError()
    {
        qint32 status = -1;
        // No one listens on this port, so the fetch fails and reports status 0.
        const QString address = QStringLiteral("http://127.0.0.1:%1/page").arg(testsupport::closedPort());
        QCOMPARE(mu::getURLSource(address, nullptr, 0, 30, &status), QStringLiteral("Connection Error"));
        QCOMPARE(status, 0);
    }

    void logOfAFetchAndOfItsRedirections()
    {
        QPlainTextEdit log;
        mu::getURLSource(server.url(QStringLiteral("/page")), &log, 0, 30);
        // One "Proxy: None" line from the settings, two empty lines, then the body.
        QCOMPARE(log.toPlainText(), QStringLiteral("Proxy: None\n\n\n<p>hello page</p>\n"));

        // The nested fetch writes its lines before the outer fetch ends its own.
        log.clear();
        mu::getURLSource(server.url(QStringLiteral("/chain/1/302")), &log, 0, 30);
        // With one redirection, both fetches log their proxy line first. The nested body block
        // follows, then the outer one, which repeats the final body.
        QCOMPARE(log.toPlainText(),
                 QStringLiteral("Proxy: None\nProxy: None\n\n\nend of chain\n\n\nend of chain\n"));
    }

    // A plain server answering 407 is taken as a proxy login demand even with no proxy configured.
    void proxyLoginDemandFromAServer()
    {
        qint32 status = 0;
        QPlainTextEdit log;
        const QString result = mu::getURLSource(server.url(QStringLiteral("/proxy-login")), &log, 0, 30, &status);
        verifyProxyLoginDemand(result, status);
        // The log ends with the result caption after the usual two empty lines.
        QVERIFY(log.toPlainText().endsWith(QStringLiteral("\n\n\nAuthentication Required\n")));
    }

    void proxySettingsRecord_data()
    {
        QTest::addColumn<QStringList>("settings"); // name, value, name, value, ...
        QTest::addColumn<bool>("useProxy");
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("authenticate");
        const QStringList manual{"iProxy", "3", "sProxyServer", "proxy.example", "iProxyPort", "8080"};
        // With no mode stored, or modes 0, 1 and 2, useProxy is false and the server and port read
        // empty and 0, whatever manual keys exist.
        QTest::newRow("nothing stored") << QStringList() << false << "" << 0 << false;
        QTest::newRow("0 ignores the manual keys") << QStringList{"iProxy", "0", "sProxyServer", "h"} << false
                                                   << "" << 0 << false;
        QTest::newRow("1") << QStringList{"iProxy", "1", "iProxyPort", "9"} << false << "" << 0 << false;
        QTest::newRow("2 is no mode") << QStringList{"iProxy", "2"} << false << "" << 0 << false;
        QTest::newRow("manual") << manual << true << "proxy.example" << 8080 << false;
        // In manual mode a missing port reads as 80, while a port that is not a number reads as 0.
        QTest::newRow("manual, port absent") << QStringList{"iProxy", "3"} << true << "" << 80 << false;
        QTest::newRow("manual, port abc") << QStringList{"iProxy", "3", "iProxyPort", "abc"} << true << "" << 0
                                          << false;
        QTest::newRow("manual reads 1 as on") << manual + QStringList{"bProxyAuth", "1"} << true << "proxy.example"
                                              << 8080 << true;
        QTest::newRow("other modes read only True") << QStringList{"iProxy", "1", "bProxyAuth", "1"} << false << ""
                                                    << 0 << false;
        // "TRUE" sets authenticate even in mode 0, yet useProxy stays false there.
        QTest::newRow("TRUE in any mode") << QStringList{"iProxy", "0", "bProxyAuth", "TRUE"} << false << "" << 0
                                          << true;
    }

    void proxySettingsRecord()
    {
        QFETCH(QStringList, settings);
        // Names and values are stored pairwise in order; the i + 1 bound skips an odd trailing
        // name.
        for (qsizetype i = 0; i + 1 < settings.size(); i += 2)
            modVantrel::savePrefsData(settings[i], settings[i + 1]);
        // User and password are stored in every row, so the record shows when each one is read.
        store("sProxyUser", QStringLiteral("bob"));
        ProxyPassword::store(QStringLiteral("pw"));
        const mu::ProxySettings record = mu::getProxySettings();
        QTEST(record.useProxy, "useProxy");
        QTEST(record.server, "server");
        QTEST(int(record.port), "port");
        QTEST(record.authenticate, "authenticate");
        QCOMPARE(record.user, QStringLiteral("bob"));
        // The password is asked for only where it can be used.
        QCOMPARE(record.password, record.useProxy ? QStringLiteral("pw") : QString());
    }

    // Credentials go to a proxy alone: without one (no manual mode, or manual mode without a
    // server, where the request goes directly) they go nowhere.
    void credentialsGoNowhereWithoutAProxy_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("proxyLines");
        QTest::newRow("mode absent") << QString() << "Proxy: None\n";
        QTest::newRow("0") << "0" << "Proxy: None\n";
        QTest::newRow("1") << "1" << "Proxy: None\n";
        QTest::newRow("2") << "2" << "Proxy: None\n";
        // Manual mode without a server logs an empty server and port 80, yet the request goes
        // directly and carries no credentials.
        QTest::newRow("manual without server") << "3" << "Proxy Server: \nProxy Port: 80\n";
    }

    void credentialsGoNowhereWithoutAProxy()
    {
        QFETCH(QString, mode);
        QFETCH(QString, proxyLines);
        if (!mode.isEmpty())
            store("iProxy", mode);
        // Authentication is on with the right credentials, so only the lack of a proxy keeps them
        // from being sent.
        store("bProxyAuth", QStringLiteral("True"));
        store("sProxyUser", kUser);
        ProxyPassword::store(kPassword);
        QPlainTextEdit log;
        QCOMPARE(mu::getURLSource(server.url(QStringLiteral("/page")), &log, 0, 30),
                 QStringLiteral("<p>hello page</p>"));
        QCOMPARE(log.toPlainText(), proxyLines + QStringLiteral("\n\n<p>hello page</p>\n"));
        // Neither the proxy header nor the server's own authorization header may reach the server.
        QVERIFY(!server.anyRequestHad(QStringLiteral("Proxy-Authorization")));
        QVERIFY(!server.anyRequestHad(QStringLiteral("Authorization")));
    }

    void pictureFetch_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("picture");
        QTest::addColumn<QString>("lastLogLine");
        QTest::newRow("picture") << "/picture" << true << QString();
        QTest::newRow("redirection to a picture") << "/to-picture" << true << QString();
        QTest::newRow("page, no picture") << "/page" << false << "<p>hello page</p>";
        // Unlike the text fetch, the picture fetch keeps the blank, so this row expects no request
        // and a connection error.
        QTest::newRow("blank kept, so no request") << "/with blank" << false << "Connection Error";
        QTest::newRow("eleventh redirection") << "/chain/11/302" << false << "Connection Error - Too many redirects";
        QTest::newRow("same address") << "/same" << false << "Connection Error - Infinite redirects";
    }

    void pictureFetch()
    {
        QFETCH(QString, path);
        QFETCH(bool, picture);
        QFETCH(QString, lastLogLine);
        QPlainTextEdit log;
        const QImage image = mu::getPictureSource(server.url(path), &log, 0, 5);
        QCOMPARE(!image.isNull(), picture);
        if (picture)
            QCOMPARE(image.size(), QSize(7, 5));
        else
            QVERIFY(log.toPlainText().endsWith(QStringLiteral("\n\n\n") + lastLogLine + QLatin1Char('\n')));
    }

    void proxyRefusesTheLogin_data()
    {
        QTest::addColumn<bool>("authenticate");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("tunnel");
        // Without credentials the proxy answers 407, and with a wrong password the row expects the
        // proxy's 401. The tunnel rows get the same refusals in answer to the tunnel request;
        // every row ends in the same login demand.
        QTest::newRow("no credentials: 407") << false << QString() << false;
        QTest::newRow("wrong password: the proxy's 401") << true << "wrong" << false;
        QTest::newRow("tunnel, no credentials") << false << QString() << true;
        QTest::newRow("tunnel, wrong password") << true << "wrong" << true;
    }

    void proxyRefusesTheLogin()
    {
        if (!proxyUp)
            QSKIP("tinyproxy is not installed");
        QFETCH(bool, authenticate);
        QFETCH(QString, password);
        QFETCH(bool, tunnel);
        useProxy(authenticate, password);
        QString address = server.url(QStringLiteral("/page"));
        if (tunnel)
            address.replace(QStringLiteral("http:"), QStringLiteral("https:"));
        qint32 status = 0;
        const QString result = mu::getURLSource(address, nullptr, 0, 30, &status);
        verifyProxyLoginDemand(result, status);
        // The refusal comes from the proxy alone, so the server sees nothing.
        QVERIFY(server.requests().isEmpty());
    }

    void rightCredentialsReachTheProxyAlone()
    {
        if (!proxyUp)
            QSKIP("tinyproxy is not installed");
        useProxy(true, kPassword);
        QPlainTextEdit log;
        qint32 status = 0;
        QCOMPARE(mu::getURLSource(server.url(QStringLiteral("/page")), &log, 0, 30, &status),
                 QStringLiteral("<p>hello page</p>"));
        QCOMPARE(status, 200);
        // The log names the proxy and masks the credential as "Basic ********", never showing its
        // Base64 form.
        QCOMPARE(log.toPlainText(), QStringLiteral("Proxy Server: 127.0.0.1\nProxy Port: %1\n"
                                                   "Proxy Authorization: Basic ********\n\n\n<p>hello page</p>\n")
                                        .arg(proxy.port()));
        // A Via header shows the request passed through the proxy; the proxy's credential must not
        // travel on to the server.
        QVERIFY2(server.anyRequestHad(QStringLiteral("Via")), "the request did not pass the proxy");
        QVERIFY(!server.anyRequestHad(QStringLiteral("Proxy-Authorization")));
        QVERIFY(!server.anyRequestHad(QStringLiteral("Authorization")));
        QVERIFY(seam->asked.isEmpty());
    }

    void answersBehindTheProxy_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("contains");
        QTest::addColumn<int>("status");
        QTest::newRow("the server's own 401 stays a page") << "/origin-login" << "the server's own login page" << 401;
        QTest::newRow("redirections through the proxy") << "/chain/3/302" << "end of chain" << 200;
        // "closed" is a marker, replaced below by an address on a port no one listens on. The
        // proxy then answers 500 with its own error page, which comes back as the result.
        QTest::newRow("closed server port: the proxy's error page") << "closed" << "Unable to connect" << 500;
    }

    void answersBehindTheProxy()
    {
        if (!proxyUp)
            QSKIP("tinyproxy is not installed");
        QFETCH(QString, address);
        useProxy(true, kPassword);
        if (address == QLatin1String("closed"))
            address = QStringLiteral("http://127.0.0.1:%1/page").arg(testsupport::closedPort());
        else
            address = server.url(address);
        qint32 status = 0;
        const QString result = mu::getURLSource(address, nullptr, 0, 30, &status);
        QFETCH(QString, contains);
        // Only containment is checked, since the pages returned here carry more text than the row
        // gives.
        QVERIFY2(result.contains(contains), qPrintable(result));
        QTEST(int(status), "status");
        QVERIFY(seam->asked.isEmpty());
    }

    // An answer is bounded at 16 MiB as the program gets it, after any decompression: past the
    // bound the fetch is a connection failure, whatever form the answer came in; up to it the
    // page comes whole. The scratch file never stays (cleanup checks).
    void answerSizeIsBounded_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("kept");
        // 20 << 20 is 20 MiB, far past the bound. The 1 GiB gzip row is only small on the wire,
        // which shows the bound applies to the decompressed bytes.
        QTest::newRow("20 MiB plain") << QStringLiteral("/big/%1").arg(20 << 20) << false;
        QTest::newRow("plain, one byte past") << QStringLiteral("/big/%1").arg(kBound + 1) << false;
        QTest::newRow("plain, at the bound") << QStringLiteral("/big/%1").arg(kBound) << true;
        QTest::newRow("gzip growing to 1 GiB") << QStringLiteral("/gzip/%1").arg(qint64(1) << 30) << false;
        QTest::newRow("gzip, one byte past") << QStringLiteral("/gzip/%1").arg(kBound + 1) << false;
        QTest::newRow("gzip, at the bound") << QStringLiteral("/gzip/%1").arg(kBound) << true;
    }

    void answerSizeIsBounded()
    {
        QFETCH(QString, path);
        QFETCH(bool, kept);
        QPlainTextEdit log;
        qint32 status = -1;
        const QString result = mu::getURLSource(server.url(path), &log, 0, 30, &status);
        if (kept) {
            // At the bound the whole page comes back: exactly kBound characters, starting with an
            // XML declaration.
            QCOMPARE(qint64(result.size()), kBound);
            QVERIFY(result.startsWith(QStringLiteral("<?xml")));
            QCOMPARE(status, 200);
        } else {
            QCOMPARE(result, QStringLiteral("Connection Error"));
            QCOMPARE(status, 0);
            // A cut answer logs only the proxy line and the failure, no partial body.
            QCOMPARE(log.toPlainText(), QStringLiteral("Proxy: None\n\n\nConnection Error\n"));
        }
        QVERIFY(seam->asked.isEmpty());
    }

    // An answer that never ends is cut at the bound, long before the time-out: the server could
    // send little more than the bound and what the loopback's socket buffers hold.
    void endlessAnswerStopsAtTheBound()
    {
        qint32 status = -1;
        QCOMPARE(mu::getURLSource(server.url(QStringLiteral("/endless")), nullptr, 0, 30, &status),
                 QStringLiteral("Connection Error"));
        QCOMPARE(status, 0);
        // Returns the byte count the server recorded for its endless answer, or -1 while no entry
        // has one yet.
        const auto sent = [this] {
            for (const QJsonObject& entry : server.requests())
                if (entry.contains(QStringLiteral("sent")))
                    return entry.value(QStringLiteral("sent")).toInteger();
            return qint64(-1);
        };
        // The count appears only once the server has stopped sending, so it is polled for up to
        // ten seconds.
        QTRY_VERIFY_WITH_TIMEOUT(sent() >= 0, 10000);
        // At least the bound went out, but less than three times the bound: the client stopped
        // soon after the bound, not at the time-out.
        QVERIFY2(sent() >= kBound && sent() < 3 * kBound, qPrintable(QString::number(sent())));
    }

    // A service document past the bound is a failed download that writes nothing: the working
    // file keeps its old bytes, and a missing one stays missing.
    void downloadPastTheBoundKeepsTheWorkingFile_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<bool>("downloaded");
        // A 4096-byte service answer is downloaded. Each row's address ends in a slash, and the
        // two downloads together must make two requests.
        QTest::newRow("within the bound") << QStringLiteral("/big/4096/") << true;
        QTest::newRow("20 MiB plain") << QStringLiteral("/big/%1/").arg(20 << 20) << false;
        QTest::newRow("gzip growing to 200 MiB") << QStringLiteral("/gzip/%1/").arg(200 << 20) << false;
    }

    void downloadPastTheBoundKeepsTheWorkingFile()
    {
        QFETCH(QString, service);
        QFETCH(bool, downloaded);
        // The service address is global state; it is restored before any check below can end the
        // test, so later tests see the old value.
        const QString before = modOrvask::rbServiceAddress;
        modOrvask::rbServiceAddress = server.url(service);
        const QDir folder(mu::getProgramFolder());
        const QString local = folder.filePath(QStringLiteral("Localization.xml"));
        const QString help = folder.filePath(QStringLiteral("Help.xml"));
        // The localization file gets known bytes first, so a failed download can be seen to leave
        // them. The help file is not written, so it must stay missing.
        QVERIFY(testsupport::writeFile(local, "old bytes"));
        const bool localResult = modLanguages::DownloadLanguageLocal();
        const bool helpResult = modLanguages::DownloadLanguageHelp();
        modOrvask::rbServiceAddress = before;
        QCOMPARE(server.requests().size(), 2);
        QCOMPARE(localResult, downloaded);
        QCOMPARE(helpResult, downloaded);
        if (downloaded) {
            QVERIFY(testsupport::readFile(local).startsWith("<?xml"));
            // More than 4000 bytes shows the 4096-byte answer replaced the nine old bytes.
            QVERIFY(QFileInfo(local).size() > 4000);
            QVERIFY(QFileInfo::exists(help));
        } else {
            QCOMPARE(testsupport::readFile(local), QByteArray("old bytes"));
            QVERIFY(!QFileInfo::exists(help));
        }
    }

    // Inside a tunnel every answer is the server's own, whatever its status: only the proxy's
    // answer to the tunnel request can refuse the login (proxyRefusesTheLogin).
    void httpsAnswersThroughTheProxyArePages_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("status");
        QTest::newRow("page") << "/page" << "<p>hello page</p>" << 200;
        QTest::newRow("the server's own 401") << "/origin-login" << "the server's own login page" << 401;
        // Even a 407 from the server inside the tunnel stays a page: no message and no proxy
        // window.
        QTest::newRow("the server's own 407") << "/proxy-login" << "proxy login" << 407;
    }

    void httpsAnswersThroughTheProxyArePages()
    {
        if (!proxyUp)
            QSKIP("tinyproxy is not installed");
        if (!tlsUp)
            QSKIP("the HTTPS server did not start (openssl missing?)");
        QFETCH(QString, path);
        useProxy(true, kPassword);
        // Cleared here because init clears only the plain server's requests.
        tlsServer.clearRequests();
        qint32 status = 0;
        QTEST(mu::getURLSource(tlsServer.url(path), nullptr, 0, 30, &status), "result");
        QTEST(int(status), "status");
        QVERIFY(seam->asked.isEmpty());
        QVERIFY(!frmProxy::existing());
        // Exactly one request reaches the HTTPS server. It carries no proxy header, since that
        // belongs only to the tunnel request.
        QCOMPARE(tlsServer.requests().size(), 1);
        QVERIFY(!tlsServer.anyRequestHad(QStringLiteral("Proxy-Authorization")));
    }
};

QTEST_MAIN(HttpFetchTest)
#include "tst_httpfetch.moc"
