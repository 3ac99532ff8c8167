// The connection settings window: its opening with each stored mode, the mode changes and what
// they store (and do not), the fields stored on key release, the password stored once per
// change (and the word when the keyring refuses it, which never takes the click on Go), the
// port arrows, the connection test against a server on 127.0.0.1 (log, page file, viewer, an
// answer past the size bound, long answers shown in part), a proxy login demand met by the
// test, German captions and the kept geometry.

#include "FakeKeyring.h"
#include "LoopbackHttp.h"
#include "ScriptedInteraction.h"
#include "ShippedLanguages.h"
#include "SpellMarks.h"
#include "TestFolders.h"
#include "app/WindowGeometry.h"
#include "app/modOrvask.h"
#include "app/modUsefulFunctions.h"
#include "app/modVantrel.h"
#include "lang/modLanguages.h"
#include "net/ProxyPassword.h"
#include "net/frmProxy.h"
#include "platform/HtmlViewer.h"
#include "platform/SpellChecking.h"
#include "platform/UpDownArrows.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

QString stored(const char* key)
{
    return modVantrel::getPrefsData(QLatin1String(key), QStringLiteral("(none)"));
}

QString pageFile()
{
    return QDir(modUsefulFunctions::getProgramFolder()).filePath(QStringLiteral("temp.html"));
}

} // namespace

class FrmProxyTest : public QObject {
    Q_OBJECT

    QTemporaryDir fixtures;
    testsupport::LoopbackServer server;
    std::unique_ptr<QTemporaryDir> data;
    std::unique_ptr<ScriptedInteraction> seam;
    std::unique_ptr<FakeKeyring> keyring;

    // The start-up over a fresh data folder (with the settings given before it), then the
    // window, shown.
    frmProxy* open(const QStringList& settings = {})
    {
        delete frmProxy::existing();
        QList<QPair<QString, QString>> pairs;
        for (qsizetype i = 0; i + 1 < settings.size(); i += 2)
            pairs.append({settings[i], settings[i + 1]});
        data = testsupport::startUpWith(pairs);
        modOrvask::rbProxyTestURL = server.url(QStringLiteral("/page"));
        frmProxy* w = frmProxy::instance();
        w->show();
        return w;
    }

    // The connection test: Go, then the turn of events after which the page shows.
    static void runTest(frmProxy* w)
    {
        w->cmdGO->click();
        QCoreApplication::processEvents();
    }

    static QList<int> selectedModes(frmProxy* w)
    {
        QList<int> selected;
        for (int index : {0, 1, 3}) {
            if (w->rbProxy(index)->isChecked())
                selected << index;
        }
        return selected;
    }

    static void verifyFieldsEmpty(frmProxy* w)
    {
        QCOMPARE(w->txtServer->text(), QString());
        QCOMPARE(w->txtPort->text(), QString());
        QCOMPARE(w->txtUser->text(), QString());
        QCOMPARE(w->txtPass->text(), QString());
        QVERIFY(!w->chkAuth->isChecked());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(fixtures.isValid());
        QVERIFY2(server.start(fixtures.path()), "the loopback server did not start");
    }

    void init()
    {
        seam = std::make_unique<ScriptedInteraction>();
        keyring = std::make_unique<FakeKeyring>(false);
    }

    void cleanup()
    {
        delete frmProxy::existing();
        seam.reset();
        keyring.reset();
    }

    void firstOpeningSelectsAutomaticDetection()
    {
        frmProxy* w = open();
        QCOMPARE(w->windowTitle(), QStringLiteral("Connection Settings"));
        QCOMPARE(w->size(), QSize(666, 416));
        QCOMPARE(selectedModes(w), QList<int>{1});
        QCOMPARE(w->txtStatus->text(), QStringLiteral("Auto Detect: Proxy Disabled"));
        QVERIFY(!w->grpManual->isEnabled());
        verifyFieldsEmpty(w);
        QCOMPARE(stored("iProxy"), QStringLiteral("1"));
        QCOMPARE(w->txtURL->text(), server.url(QStringLiteral("/page")));
        QCOMPARE(w->txtPass->echoMode(), QLineEdit::Password);
        QCOMPARE(w->UpDownArrows1->focusPolicy(), Qt::NoFocus);
        QVERIFY(seam->asked.isEmpty());
    }

    void storedManualModeShowsTheRecord()
    {
        frmProxy* w = open({QStringLiteral("iProxy"), QStringLiteral("3")});
        QCOMPARE(selectedModes(w), QList<int>{3});
        QVERIFY(w->grpManual->isEnabled());
        QCOMPARE(w->txtStatus->text(), QStringLiteral("Manual: Proxy Enabled"));
        QCOMPARE(w->txtServer->text(), QString());
        QCOMPARE(w->txtPort->text(), QStringLiteral("80"));
        QVERIFY(!w->chkAuth->isChecked());
        QCOMPARE(stored("iProxyPort"), QStringLiteral("(none)"));
    }

    void storedModeTwoSelectsNothingAndStoresNothing()
    {
        frmProxy* w = open({QStringLiteral("iProxy"), QStringLiteral("2")});
        QCOMPARE(selectedModes(w), QList<int>());
        QCOMPARE(w->txtStatus->text(), QStringLiteral("Proxy Status"));
        QVERIFY(!w->grpManual->isEnabled());
        verifyFieldsEmpty(w);
        QCOMPARE(stored("iProxy"), QStringLiteral("2"));
        for (const char* key : {"sProxyServer", "iProxyPort", "bProxyAuth", "sProxyUser", "sProxyPass"})
            QCOMPARE(stored(key), QStringLiteral("(none)"));
    }

    void modeChangesKeepTheStoredFields()
    {
        frmProxy* w = open();
        w->rbProxy(3)->click();
        QCOMPARE(stored("iProxy"), QStringLiteral("3"));
        w->txtServer->clear();
        QTest::keyClicks(w->txtServer, QStringLiteral("proxy.lan"));
        w->txtPort->clear();
        QTest::keyClicks(w->txtPort, QStringLiteral("3128"));
        QTest::keyClicks(w->txtUser, QStringLiteral("bob"));
        QTest::keyClicks(w->txtPass, QStringLiteral("pw"));
        w->chkAuth->click();
        QCOMPARE(stored("sProxyServer"), QStringLiteral("proxy.lan"));
        QCOMPARE(stored("iProxyPort"), QStringLiteral("3128"));
        QCOMPARE(stored("sProxyUser"), QStringLiteral("bob"));
        QCOMPARE(stored("bProxyAuth"), QStringLiteral("True"));

        // The password typed last is stored before the mode change refills the fields.
        w->rbProxy(0)->click();
        QCOMPARE(ProxyPassword::read(), QStringLiteral("pw"));
        QVERIFY(!w->grpManual->isEnabled());
        QCOMPARE(w->txtStatus->text(), QStringLiteral("Proxy Disabled"));
        QCOMPARE(w->txtServer->text(), QStringLiteral("proxy.lan"));
        QCOMPARE(stored("iProxy"), QStringLiteral("0"));

        w->rbProxy(1)->click();
        QCOMPARE(w->txtStatus->text(), QStringLiteral("Auto Detect: Proxy Disabled"));
        verifyFieldsEmpty(w);
        QCOMPARE(stored("sProxyServer"), QStringLiteral("proxy.lan"));
        QCOMPARE(stored("bProxyAuth"), QStringLiteral("True"));

        w->rbProxy(3)->click();
        QCOMPARE(w->txtServer->text(), QStringLiteral("proxy.lan"));
        QCOMPARE(w->txtPort->text(), QStringLiteral("3128"));
        QCOMPARE(w->txtUser->text(), QStringLiteral("bob"));
        QCOMPARE(w->txtPass->text(), QStringLiteral("pw"));
        QVERIFY(w->chkAuth->isChecked());
    }

    // However many keys the password takes (Shift among them), the keyring is written once:
    // when the field is left, on Go, or when the window closes; and not again while nothing
    // changed.
    void passwordIsStoredOncePerChange_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("field left") << "leave";
        QTest::newRow("Go") << "go";
        QTest::newRow("window closed") << "close";
    }

    void passwordIsStoredOncePerChange()
    {
        QFETCH(QString, way);
        keyring.reset();
        keyring = std::make_unique<FakeKeyring>(true);
        frmProxy* w = open({QStringLiteral("iProxy"), QStringLiteral("3")});
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->txtPass->setFocus();
        QTest::keyClick(w->txtPass, Qt::Key_Shift);
        QTest::keyClicks(w->txtPass, QStringLiteral("Zq7-proxy-12"));
        QCOMPARE(w->txtPass->text().size(), 12);
        QCOMPARE(keyring->writes, 0);

        if (way == QLatin1String("leave"))
            w->txtUser->setFocus();
        else if (way == QLatin1String("go"))
            runTest(w);
        else
            QVERIFY(w->close());
        QCOMPARE(keyring->writes, 1);
        QCOMPARE(keyring->entries.value(QStringLiteral("Quendrel/sProxyPass")), QStringLiteral("Zq7-proxy-12"));
        QCOMPARE(stored("sProxyPass"), QString());
        QVERIFY(seam->asked.isEmpty());

        if (way != QLatin1String("close")) {
            w->txtPass->setFocus();
            w->txtUser->setFocus();
            runTest(w);
            QVERIFY(w->close());
            QCOMPARE(keyring->writes, 1);
        }
    }

    // A keyring that refuses the password (none reachable, or its unlock prompt cancelled)
    // leaves it in the settings file, and the window says so once.
    void refusedKeyringIsToldOnce()
    {
        frmProxy* w = open({QStringLiteral("iProxy"), QStringLiteral("3")});
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->txtPass->setFocus();
        QTest::keyClicks(w->txtPass, QStringLiteral("first"));
        w->txtUser->setFocus();
        const QStringList told{QStringLiteral("message: ")
                               + modLanguages::getCaption(QStringLiteral("MSG_PROXY05"))};
        QTRY_COMPARE(seam->asked, told);
        QCOMPARE(stored("sProxyPass"), QStringLiteral("first"));

        w->txtPass->setFocus();
        QTest::keyClicks(w->txtPass, QStringLiteral("-second"));
        runTest(w);
        QCOMPARE(stored("sProxyPass"), QStringLiteral("first-second"));
        QCOMPARE(keyring->writes, 2);
        QCOMPARE(seam->asked, told);
        QVERIFY(told.first().contains(QStringLiteral("settings file")));
    }

    // A window closed with a changed password stores it as it goes, and gives the word then,
    // once: nothing of the window is left to give it later.
    void refusedKeyringIsToldAsTheWindowCloses()
    {
        frmProxy* w = open({QStringLiteral("iProxy"), QStringLiteral("3")});
        QTest::keyClicks(w->txtPass, QStringLiteral("typed"));
        QVERIFY(seam->asked.isEmpty());
        QVERIFY(w->close());
        const QStringList told{QStringLiteral("message: ")
                               + modLanguages::getCaption(QStringLiteral("MSG_PROXY05"))};
        QCOMPARE(seam->asked, told);
        QCOMPARE(stored("sProxyPass"), QStringLiteral("typed"));
        QTest::qWait(50);
        QCOMPARE(seam->asked, told);
    }

    // A click on Go that takes the focus from a changed password field stores the password and
    // runs the test, and the word about the settings file comes once, after the test. The
    // click's press and release come through the window as a user's do, with events run between
    // them: a box opened at the press would take the release, and Go would do nothing.
    void clickOnGoLeavingThePasswordStoresItAndTests()
    {
        frmProxy* w = open({QStringLiteral("iProxy"), QStringLiteral("3")});
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        server.clearRequests();
        w->txtPass->setFocus();
        QTest::keyClicks(w->txtPass, QStringLiteral("typed"));

        const QPoint onGo = w->cmdGO->mapTo(w, w->cmdGO->rect().center());
        QTest::mousePress(w->windowHandle(), Qt::LeftButton, {}, onGo);
        QCOMPARE(QApplication::focusWidget(), w->cmdGO);
        QCOMPARE(stored("sProxyPass"), QStringLiteral("typed"));
        QTest::qWait(50);
        QVERIFY(seam->asked.isEmpty());
        QVERIFY(server.requests().isEmpty());

        QTest::mouseRelease(w->windowHandle(), Qt::LeftButton, {}, onGo);
        QCOMPARE(server.requests().size(), 1);
        QVERIFY(w->ta1->toPlainText().endsWith(QStringLiteral("\n\n\n<p>hello page</p>\n")));
        const QStringList told{QStringLiteral("message: ")
                               + modLanguages::getCaption(QStringLiteral("MSG_PROXY05"))};
        QTRY_COMPARE(seam->asked, told);
        QTest::qWait(50);
        QCOMPARE(seam->asked, told);
        QCOMPARE(keyring->writes, 1);
    }

    void portArrows_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QString>("result");
        QTest::newRow("8080 up") << "8080" << true << "8081";
        QTest::newRow("abc up") << "abc" << true << "abc";
        QTest::newRow("abc down") << "abc" << false << "abc";
        QTest::newRow("0 down") << "0" << false << "-1";
        QTest::newRow("65535 up") << "65535" << true << "65536";
        QTest::newRow("largest up") << "2147483647" << true << "2147483648";
    }

    void portArrows()
    {
        QFETCH(QString, port);
        QFETCH(bool, up);
        QFETCH(QString, result);
        frmProxy* w = open({QStringLiteral("iProxy"), QStringLiteral("3")});
        w->txtPort->setText(port);
        (up ? w->UpDownArrows1->upButton() : w->UpDownArrows1->downButton())->click();
        QCOMPARE(w->txtPort->text(), result);
        QCOMPARE(stored("iProxyPort"), result);
    }

    void storedJunkPortShowsAsZero()
    {
        frmProxy* w = open({QStringLiteral("iProxy"), QStringLiteral("3"), QStringLiteral("iProxyPort"),
                            QStringLiteral("abc")});
        QCOMPARE(w->txtPort->text(), QStringLiteral("0"));
        QCOMPARE(stored("iProxyPort"), QStringLiteral("abc"));
    }

    void goFillsTheLogAndShowsThePage_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("written");
        QTest::newRow("fragment is wrapped") << "/page" << "<p>hello page</p>"
                                             << "<html><body><p>hello page</p></body></html>";
        QTest::newRow("capital tags kept") << "/upper" << "<HTML><BODY>upper page</BODY></HTML>"
                                           << "<HTML><BODY>upper page</BODY></HTML>";
        QTest::newRow("empty page") << "/empty" << "" << "<html><body></body></html>";
        QTest::newRow("failure shown as a page") << "closed" << "Connection Error"
                                                 << "<html><body>Connection Error</body></html>";
        QTest::newRow("gzip answer growing past the bound")
            << QStringLiteral("/gzip/%1").arg(qint64(1) << 30) << "Connection Error"
            << "<html><body>Connection Error</body></html>";
    }

    void goFillsTheLogAndShowsThePage()
    {
        QFETCH(QString, address);
        QFETCH(QString, result);
        QFETCH(QString, written);
        frmProxy* w = open({QStringLiteral("iProxy"), QStringLiteral("0")});
        QVERIFY(testsupport::writeFile(pageFile(), "an earlier test's page"));
        w->ta1->setPlainText(QStringLiteral("an earlier log"));
        w->txtURL->setText(address == QLatin1String("closed")
                               ? QStringLiteral("http://127.0.0.1:%1/").arg(testsupport::closedPort())
                               : server.url(address));
        runTest(w);
        QCOMPARE(w->ta1->toPlainText(), QStringLiteral("Proxy: None\n\n\n") + result + QLatin1Char('\n'));
        QCOMPARE(w->ta1->textCursor().position(), 0);
        QCOMPARE(QString::fromUtf8(testsupport::readFile(pageFile())), written);
        QCOMPARE(w->HTMLViewer1->toPlainText().trimmed(),
                 QTextDocumentFragment::fromHtml(written).toPlainText().trimmed());
        QVERIFY(seam->asked.isEmpty());
    }

    // A long answer shows in the log and in the viewer only in part: its first 256 KiB, each line
    // cut at 4,096 characters, then a line that says how many of the answer's bytes are not
    // shown. The viewer shows the same part of the answer in its page and gives the same count,
    // however the page file differs from the answer (wrapped in a page, bytes that are not UTF-8
    // written as replacement characters). The page file keeps the page whole, and a later short
    // answer shows whole again.
    void longAnswerShowsInPart_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("wrapped");
        // What the loopback server sends on these paths; none of them has a character across
        // the bound, so 256 KiB of each is shown.
        const auto lines = [](const QByteArray& head, const QByteArray& line, qsizetype size) {
            return (head + line.repeated(size / line.size() + 1)).left(size);
        };
        const QByteArray letters("abcdefghijklmnopqrstuvwxyz0123456789");
        QTest::newRow("one line of 1 MiB") << QStringLiteral("/line/%1").arg(1 << 20)
                                           << lines({}, letters, 1 << 20) << true;
        QTest::newRow("short lines past 256 KiB")
            << QStringLiteral("/big/300000")
            << lines("<?xml version=\"1.0\"?>\n", "the quick brown fox jumps over the lazy dog\n", 300000) << true;
        QTest::newRow("bytes that are not UTF-8")
            << QStringLiteral("/latin1/300000")
            << lines({}, "caf\xE9 cr\xE8me br\xFBl\xE9\x65 \xE0 la fa\xE7on\n", 300000) << true;
        const QByteArray paragraph("<p>the quick brown fox jumps over the lazy dog</p>\n");
        QTest::newRow("an HTML fragment") << QStringLiteral("/html/300000/fragment")
                                          << lines({}, paragraph, 300000) << true;
        QTest::newRow("an HTML page") << QStringLiteral("/html/300000")
                                      << lines("<html><body>\n", paragraph, 300000) << false;
    }

    void longAnswerShowsInPart()
    {
        QFETCH(QString, address);
        QFETCH(QByteArray, answer);
        QFETCH(bool, wrapped);
        frmProxy* w = open({QStringLiteral("iProxy"), QStringLiteral("0")});
        w->txtURL->setText(server.url(address));
        runTest(w);

        // A long line goes on in the next after 4,096 characters (the one line of 1 MiB in 64).
        const auto brokenLines = [](const QByteArray& text) {
            QByteArray broken;
            for (const QByteArray& part : text.split('\n')) {
                for (qsizetype from = 0; from < part.size(); from += 4096)
                    broken += part.mid(from, 4096) + '\n';
                if (part.isEmpty())
                    broken += '\n';
            }
            broken.chop(1);
            return QString::fromUtf8(broken);
        };
        const QByteArray shown = answer.left(256 * 1024);
        const QString notShown = QStringLiteral("Bytes not shown: %1").arg(answer.size() - shown.size());
        // The log and the viewer each end in the count.
        const QString log = w->ta1->toPlainText();
        const QString viewer = w->HTMLViewer1->toPlainText();
        QCOMPARE(log.section('\n', -2, -2), notShown);
        QCOMPARE(viewer.section('\n', -1), notShown);

        QCOMPARE(log, QStringLiteral("Proxy: None\n\n\n") + brokenLines(shown) + '\n' + notShown + '\n');
        const QByteArray before = wrapped ? "<html><body>" : "";
        QCOMPARE(viewer, QTextDocumentFragment::fromHtml(brokenLines(before + shown)).toPlainText() + '\n' + notShown);
        const QString page = before + QString::fromUtf8(answer) + (wrapped ? "</body></html>" : "");
        QCOMPARE(QString::fromUtf8(testsupport::readFile(pageFile())), page);

        w->txtURL->setText(server.url(QStringLiteral("/page")));
        runTest(w);
        QCOMPARE(w->ta1->toPlainText(), QStringLiteral("Proxy: None\n\n\n<p>hello page</p>\n"));
        QCOMPARE(w->HTMLViewer1->toPlainText(), QStringLiteral("hello page"));
    }

    void goInManualModeStoresTheFieldsAsTheyStand()
    {
        frmProxy* w = open({QStringLiteral("iProxy"), QStringLiteral("3")});
        // Put in without a key release, as a paste from a menu does: not stored yet.
        w->txtUser->setText(QStringLiteral("pasted"));
        w->txtPort->setText(QStringLiteral("1"));
        QCOMPARE(stored("sProxyUser"), QStringLiteral("(none)"));
        // No server: the test goes directly, and the log names the empty proxy.
        runTest(w);
        QCOMPARE(stored("sProxyUser"), QStringLiteral("pasted"));
        QCOMPARE(stored("iProxyPort"), QStringLiteral("1"));
        QCOMPARE(stored("bProxyAuth"), QStringLiteral("False"));
        QCOMPARE(stored("sProxyServer"), QString());
        QVERIFY(w->ta1->toPlainText().startsWith(QStringLiteral("Proxy Server: \nProxy Port: 1\n\n\n")));
    }

    void proxyLoginDemandBringsThisWindowBack()
    {
        frmProxy* w = open({QStringLiteral("iProxy"), QStringLiteral("0")});
        w->txtURL->setText(server.url(QStringLiteral("/proxy-login")));
        runTest(w);
        QCOMPARE(seam->asked, QStringList{QStringLiteral("message: ") + modLanguages::getCaption(
                                              QStringLiteral("MSG_CONNECTION03"))});
        QCOMPARE(frmProxy::existing(), w);
        QVERIFY(w->isVisible());
        QVERIFY(w->ta1->toPlainText().endsWith(QStringLiteral("\n\n\nAuthentication Required\n")));
        QCOMPARE(w->HTMLViewer1->toPlainText().trimmed(), QStringLiteral("Authentication Required"));
    }

    void aPageNamingALocalPictureShowsNoPicture()
    {
        const QString picture = fixtures.filePath(QStringLiteral("red.png"));
        QImage red(40, 40, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(picture));
        frmProxy* w = open({QStringLiteral("iProxy"), QStringLiteral("0")});
        w->txtURL->setText(server.url(QStringLiteral("/local-image?") + picture));
        runTest(w);
        QVERIFY(w->HTMLViewer1->toPlainText().contains(QStringLiteral("image below")));
        const QImage drawn = w->HTMLViewer1->grab().toImage();
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x)
                QVERIFY(drawn.pixel(x, y) != qRgb(255, 0, 0));
        }
    }

    // The log area marks unknown words in the program's language (English where the language
    // has no dictionary); the viewer has no spell checking.
    void logAreaChecksSpelling_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("English") << "English - English" << "en" << "the qzxwvk house";
        QTest::newRow("German") << "German - Deutsch" << "de" << "das qzxwvk Haus";
    }

    void logAreaChecksSpelling()
    {
        QFETCH(QString, language);
        QFETCH(QString, code);
        QFETCH(QString, text);
        frmProxy* w = open({QStringLiteral("Language"), language});
        auto* highlighter = w->ta1->document()->findChild<platform::SpellHighlighter*>();
        QVERIFY(highlighter);
        QVERIFY(!w->HTMLViewer1->document()->findChild<platform::SpellHighlighter*>());
        if (highlighter->dictionary().isEmpty())
            QSKIP("no spelling dictionary is installed");
        QCOMPARE(highlighter->dictionary(), platform::spellDictionaryFor(code));
        if (!QFileInfo(highlighter->dictionary()).completeBaseName().startsWith(code))
            QSKIP("the language's own dictionary is not installed");
        w->ta1->setPlainText(text);
        QCOMPARE(testsupport::wavyUnderlined(*w->ta1->document()), QStringList{QStringLiteral("qzxwvk")});
        QCOMPARE(w->ta1->toPlainText(), text);
    }

    void germanCaptions()
    {
        frmProxy* w = open({QStringLiteral("Language"), QStringLiteral("German - Deutsch")});
        QCOMPARE(w->windowTitle(), QStringLiteral("Verbindungseinstellungen"));
        QCOMPARE(w->rbProxy(0)->text(), QStringLiteral("Kein Proxy"));
        QCOMPARE(w->rbProxy(3)->text(), QStringLiteral("Manuelle Konfiguration:"));
        QCOMPARE(w->grpTest->title(), QStringLiteral("Verbindungstest"));
        QCOMPARE(w->cmdGO->text(), QStringLiteral("Los"));
        QCOMPARE(w->txtStatus->text(), QStringLiteral("Automatisch erkennen: Proxy deaktiviert"));
    }

    // The buttons keep their design widths in every language, so each shipped caption must fit
    // beside its mark rather than be clipped.
    void captionsFitTheirButtons_data()
    {
        testsupport::addShippedLanguageRows();
    }

    void captionsFitTheirButtons()
    {
        QFETCH(QString, language);
        frmProxy* w = open({QStringLiteral("Language"), language});
        QList<QAbstractButton*> buttons{w->rbProxy(0), w->rbProxy(1), w->rbProxy(3), w->chkAuth};
        for (QAbstractButton* button : buttons)
            QVERIFY2(button->sizeHint().width() <= button->width(), qPrintable(button->text()));
    }

    void closingKeepsTheGeometry()
    {
        frmProxy* w = open();
        w->move(140, 90);
        QVERIFY(w->close());
        QCOMPARE(stored("QuendrelFRMPROXYleft"), QStringLiteral("140"));
        QCOMPARE(stored("QuendrelFRMPROXYtop"), QStringLiteral("90"));
        QCOMPARE(stored("QuendrelFRMPROXYmax"), QStringLiteral("False"));
        QCOMPARE(stored("QuendrelFRMPROXYmin"), QStringLiteral("False"));
        delete frmProxy::existing();

        frmProxy* again = frmProxy::instance();
        QCOMPARE(again->pos(), QPoint(140, 90));
        QCOMPARE(again->geometry->sFormName, QStringLiteral("FRMPROXY"));
        again->setWindowState(Qt::WindowMinimized);
        QVERIFY(again->geometry->bMin);
        again->close();
        QCOMPARE(stored("QuendrelFRMPROXYmin"), QStringLiteral("True"));
        QCOMPARE(stored("QuendrelFRMPROXYleft"), QStringLiteral("140"));
    }
};

QTEST_MAIN(FrmProxyTest)
#include "tst_frmproxy.moc"
