#include "net/HttpFetch.h"

#include "app/modOrvask.h"
#include "app/modUsefulFunctions.h"
#include "app/modVantrel.h"
#include "lang/modLanguages.h"
#include "net/AnswerDisplay.h"
#include "net/ProxyPassword.h"
#include "net/frmProxy.h"
#include "platform/HttpClient.h"
#include "platform/Interaction.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryFile>
#include <QTextCursor>
#include <QUrl>

#include <algorithm>

namespace modUsefulFunctions {
namespace {

const QString kConnectionError = QStringLiteral("Connection Error");
constexpr qint32 kMostRedirections = 10;

enum class Kind { Text, Picture };

// What one fetch hands back: the text fetch returns `text`, the picture fetch `picture`, and
// both write `text` as the log's last line. A page also keeps the bytes that the log shows of
// it, as they came, and its length (else -1), so a long text is not encoded again for the log.
struct Outcome {
    QString text;
    QByteArray pageHead;
    qint64 pageBytes = -1;
    QImage picture;
    qint32 status = 0;
};

// How one exchange ended, judged while its scratch file still exists.
enum class Verdict { Failed, ProxyLogin, Redirected, Answered };

// True when the proxy itself refused the login; only the proxy's own answers count. For an
// https address that is its answer to the tunnel (CONNECT) request alone: whatever comes
// through the tunnel is the server's, encrypted out of the proxy's reach, whatever its status.
// For an http address the proxy's own answer is a 407, or a 401 carrying a Proxy-Authenticate
// header or lacking the Via header that a proxy adds to every answer it forwards from a server
// (tinyproxy answers a wrong password so). A server's 401 stays a page.
bool proxyRefusedLogin(const platform::HttpClient& client, bool complete, bool viaProxy)
{
    const qint32 tunnel = viaProxy ? client.proxyConnectStatus() : 0;
    if (tunnel != 0)
        return tunnel == 407 || tunnel == 401;
    if (!complete)
        return false;
    if (client.status() == 407)
        return true;
    return viaProxy && client.status() == 401
        && (!client.responseHeader("Proxy-Authenticate").isEmpty() || client.responseHeader("Via").isEmpty());
}

// The address a redirection leads to: the "Location" value, resolved against the address the
// request went to when it is relative. Empty when the answer has none.
QString redirectionTarget(const QString& requested, const QString& location)
{
    if (location.isEmpty())
        return {};
    const QUrl reference(location);
    if (!reference.isRelative())
        return location;
    return QUrl(requested).resolved(reference).toString(QUrl::FullyEncoded);
}

// What the log shows of the result: a long answer only in part.
AnswerDisplay::Shown shownOf(const Outcome& outcome)
{
    if (outcome.pageBytes >= 0)
        return AnswerDisplay::shownPart(outcome.pageHead, outcome.pageBytes);
    const QByteArray failure = outcome.text.toUtf8();
    return AnswerDisplay::shownPart(failure, failure.size());
}

// The result as the log shows it, followed by a line that says how much is not shown.
void logResult(const Outcome& outcome, QPlainTextEdit* log)
{
    if (!log)
        return;
    const AnswerDisplay::Shown shown = shownOf(outcome);
    outputToTextarea(shown.text, log);
    if (shown.bytesNotShown > 0)
        outputToTextarea(AnswerDisplay::notShownLine(shown.bytesNotShown), log);
}

// Takes the page from the scratch file; a file that cannot be read gives the empty page.
void takePage(QFile& scratch, Kind kind, Outcome& outcome)
{
    QByteArray page;
    if (scratch.flush() && scratch.seek(0))
        page = scratch.readAll();
    outcome.text = QString::fromUtf8(page);
    outcome.pageHead = page.first(std::min(page.size(), AnswerDisplay::kShownBytes));
    outcome.pageBytes = page.size();
    if (kind == Kind::Picture)
        outcome.picture = QImage::fromData(page);
}

void showProxyLoginDemand()
{
    platform::messageBox(modLanguages::getCaption(QStringLiteral("MSG_CONNECTION03")));
}

void showConnectionSettings()
{
    frmProxy* window = frmProxy::instance();
    window->show();
    window->raise();
    window->activateWindow();
}

// The log is watched: a message box of the fetch lets the user close the log's window.
Outcome fetch(QString address, const QPointer<QPlainTextEdit>& log, qint32 depth, qint32 timeoutSeconds,
              Kind kind)
{
    if (kind == Kind::Text)
        address.replace(QLatin1Char(' '), QLatin1String("%20"));

    const ProxySettings proxy = getProxySettings();

    platform::HttpClient client;
    client.setUserAgent(modOrvask::rbProgName + QLatin1Char('/') + QLatin1String(ZV_VERSION));
    // An empty server means no proxy: the request goes directly, and no credentials go anywhere.
    const bool viaProxy = proxy.useProxy && !proxy.server.isEmpty();
    if (!proxy.useProxy) {
        client.setProxy(QString(), 0);
        outputToTextarea(QStringLiteral("Proxy: None"), log);
    } else {
        client.setProxy(proxy.server, proxy.port);
        outputToTextarea(QStringLiteral("Proxy Server: ") + proxy.server, log);
        outputToTextarea(QStringLiteral("Proxy Port: ") + QString::number(proxy.port), log);
        if (proxy.authenticate && viaProxy) {
            client.setProxyCredentials(proxy.user, proxy.password);
            outputToTextarea(QStringLiteral("Proxy Authorization: Basic ********"), log);
        }
    }

    Outcome outcome;
    Verdict verdict = Verdict::Failed;
    QString location;
    QString requested = address;
    {
        QTemporaryFile scratch(QDir(getProgramFolder()).filePath(QStringLiteral("temp.XXXXXX.txt")));
        const bool complete = scratch.open() && client.get(address, scratch, timeoutSeconds);
        if (proxyRefusedLogin(client, complete, viaProxy)) {
            verdict = Verdict::ProxyLogin;
        } else if (complete && (client.status() == 301 || client.status() == 302)) {
            verdict = Verdict::Redirected;
            location = client.responseHeader("Location");
            if (!client.requestedAddress().isEmpty())
                requested = client.requestedAddress();
        } else if (complete) {
            verdict = Verdict::Answered;
            takePage(scratch, kind, outcome);
        }
        outcome.status = complete ? client.status() : 0;
    } // the scratch file is removed here, before any nested fetch or message box

    switch (verdict) {
    case Verdict::Failed:
        outcome.text = kConnectionError;
        break;
    case Verdict::ProxyLogin:
        outcome.status = 407;
        showProxyLoginDemand();
        outcome.text = modLanguages::getCaption(QStringLiteral("MSG_CONNECTION04"));
        showConnectionSettings();
        break;
    case Verdict::Redirected: {
        const QString target = redirectionTarget(requested, location);
        if (target.compare(address, Qt::CaseInsensitive) == 0)
            outcome.text = modLanguages::getCaption(QStringLiteral("MSG_CONNECTION02"));
        else if (depth < kMostRedirections)
            outcome = fetch(target, log, depth + 1, timeoutSeconds, kind);
        else
            outcome.text = modLanguages::getCaption(QStringLiteral("MSG_CONNECTION01"));
        break;
    }
    case Verdict::Answered:
        break;
    }

    outputToTextarea(QString(), log);
    outputToTextarea(QString(), log);
    logResult(outcome, log);
    return outcome;
}

} // namespace

QString getURLSource(const QString& address, QPlainTextEdit* log, qint32 depth, qint32 timeoutSeconds,
                     qint32* statusCode, AnswerDisplay::Shown* shown)
{
    const Outcome outcome = fetch(address, log, depth, timeoutSeconds, Kind::Text);
    if (statusCode)
        *statusCode = outcome.status;
    if (shown)
        *shown = shownOf(outcome);
    return outcome.text;
}

QImage getPictureSource(const QString& address, QPlainTextEdit* log, qint32 depth, qint32 timeoutSeconds)
{
    return fetch(address, log, depth, timeoutSeconds, Kind::Picture).picture;
}

ProxySettings getProxySettings()
{
    ProxySettings record;
    record.authenticate = modVantrel::getPrefsData(QStringLiteral("bProxyAuth"), QStringLiteral("False"))
                              .compare(QLatin1String("True"), Qt::CaseInsensitive)
        == 0;
    record.user = modVantrel::getPrefsData(QStringLiteral("sProxyUser"), QString());
    if (modVantrel::getPrefsData(QStringLiteral("iProxy"), QStringLiteral("1")) != QLatin1String("3"))
        return record;
    record.useProxy = true;
    record.server = modVantrel::getPrefsData(QStringLiteral("sProxyServer"), QString());
    record.port = cInt(modVantrel::getPrefsData(QStringLiteral("iProxyPort"), QStringLiteral("80")));
    record.authenticate = cBool(modVantrel::getPrefsData(QStringLiteral("bProxyAuth"), QStringLiteral("False")));
    record.password = ProxyPassword::read();
    return record;
}

void outputToTextarea(const QString& text, QPlainTextEdit* area)
{
    if (!area)
        return;
    QTextCursor end(area->document());
    end.movePosition(QTextCursor::End);
    end.insertText(text + QLatin1Char('\n'));
}

} // namespace modUsefulFunctions
