// The help window: which source its page comes from, the download question, the page file
// it writes and removes, its title and its stored geometry. The help service is a server the
// test starts on 127.0.0.1.

#include "LanguageFixtures.h"
#include "LoopbackHttp.h"
#include "ScriptedInteraction.h"
#include "TestFolders.h"
#include "app/BundleResources.h"
#include "app/WindowGeometry.h"
#include "app/modDoOrvask.h"
#include "app/modOrvask.h"
#include "app/modUsefulFunctions.h"
#include "app/modVantrel.h"
#include "help/frmHelp.h"
#include "lang/LanguageFiles.h"
#include "lang/modLanguages.h"
#include "platform/HtmlViewer.h"

#include <QDir>
#include <QMenuBar>
#include <QScrollBar>
#include <QTextCursor>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

namespace ml = modLanguages;
using testsupport::languageDocument;
using testsupport::languageGroup;

// The bundle's language file: English help with the [ProgramName] placeholder, and German with its
// own caption and help. Each German page has an h1 heading, so its table of contents has an entry.
const QByteArray kShipped = languageDocument("1.2",
    languageGroup("en", "English - English", "<APP_HELP_HTML>Welcome to [ProgramName].<h1>Adding files</h1>Drop files here.</APP_HELP_HTML>") +
    languageGroup("de", "German - Deutsch",
          "<FRMHELP_CAPTION>Hilfe</FRMHELP_CAPTION>\n"
          "<APP_HELP_HTML>Willkommen bei [ProgramName].<h1>Dateien hinzufügen</h1>Ziehen Sie Dateien hierher; "
          "Größe und Übersicht bleiben.</APP_HELP_HTML>"));

// The help document the service hands out or the test writes as Help.xml. It has English and
// Japanese but no German, so a German page can only come from the bundle's language file.
const QByteArray kDownloaded = languageDocument("1.2",
    languageGroup("en", "English - English", "<APP_HELP_HTML><h1>Downloaded help</h1>from the service</APP_HELP_HTML>") +
    languageGroup("ja", "Japanese - 日本語", "<APP_HELP_HTML><h1>ファイルの追加</h1>名前を一度に変更します。</APP_HELP_HTML>"));

// Written as helpEN.txt, the English help a window falls back to when no other source gives a
// page.
const QByteArray kEnglishBundle = languageDocument("1.2",
    languageGroup("en", "English - English", "<APP_HELP_HTML><h1>English help</h1>from the bundle</APP_HELP_HTML>"));

// Reads one stored help-window setting under the key "QuendrelFRMHELP" plus the suffix, so
// stored("width") asks for "QuendrelFRMHELPwidth". A key never written comes back as "none", which
// keeps it apart from an empty value.
QString stored(const char* suffix)
{
    return modVantrel::getPrefsData(QStringLiteral("QuendrelFRMHELP") + QLatin1String(suffix), QStringLiteral("none"));
}

} // namespace

// Each test starts with a fresh settings store, a fresh scripted seam, a 404 default answer from
// the loopback server and English loaded. Cleanup waits until the window is gone, so the next
// instance() builds a new one.
class FrmHelpTest : public QObject {
    Q_OBJECT

    QTemporaryDir fixtures;
    // Serves from the fixtures folder on 127.0.0.1. Its scripted answer and request log are reset
    // in init.
    testsupport::LoopbackServer server;
    // Replaced in each init, and at startup in everyLanguageShowsAHelpPage. Replacing it drops the
    // previous test's folder with its stored settings.
    std::unique_ptr<QTemporaryDir> data;
    // Replaced by each setBundle call, so files from an earlier bundle never linger in the
    // resources folder.
    std::unique_ptr<QTemporaryDir> resources;
    // Records every question the window asks, in asked and messages, and answers them from
    // messageAnswers in order.
    std::unique_ptr<ScriptedInteraction> seam;

    // The program folder is where Help.xml, Localization.xml and temphelp.html are looked for.
    QString programFile(const QString& name) const
    {
        return QDir(modUsefulFunctions::getProgramFolder()).filePath(name);
    }
    // A null QByteArray (as from {}) leaves that file out of the bundle. An empty but non-null one
    // would still be written.
    void setBundle(const QByteArray& localization, const QByteArray& helpEN)
    {
        resources = std::make_unique<QTemporaryDir>();
        if (!localization.isNull())
            QVERIFY(testsupport::writeFile(resources->filePath(QStringLiteral("Localization.txt")), localization));
        if (!helpEN.isNull())
            QVERIFY(testsupport::writeFile(resources->filePath(QStringLiteral("helpEN.txt")), helpEN));
        // Points the program at the new folder only after both files exist.
        bundle::setResourcesFolder(resources->path());
    }
    // The loaded language's texts, as language loading leaves them.
    void loadLanguage(const QString& name, const QStringList& items)
    {
        // Sets the globals directly rather than loading a file, so items must already be in the
        // "<KEY>text</KEY>" form that getCaption reads.
        ml::strLang = name;
        ml::aLangData = items;
    }
    QString pageText() const
    {
        // Needs an open window: existing() is only dereferenced, never checked here.
        return frmHelp::existing()->HTMLViewer1->document()->toPlainText();
    }
    // Keeps a picture of the window for a person to look at; the test does not judge it.
    static void keepPicture(frmHelp* window, const QString& name)
    {
        // Pictures are kept only when ZV_BUILD_DIR names a folder; otherwise nothing is written.
        const QString folder = qEnvironmentVariable("ZV_BUILD_DIR");
        if (!folder.isEmpty())
            window->grab().save(QDir(folder).filePath(name));
    }

private slots:
    void initTestCase()
    {
        modDoOrvask::doOrvask();
        ml::setMessages();
        QVERIFY(fixtures.isValid());
        // The server must be running before init reads its url for the service address.
        QVERIFY2(server.start(fixtures.path()), "the loopback server did not start");
    }

    void init()
    {
        data = testsupport::newSettingsStore();
        seam = std::make_unique<ScriptedInteraction>();
        // Downloads go to /scripted/ on the loopback server, and the 404 below makes any
        // unscripted download fail.
        modOrvask::rbServiceAddress = server.url(QStringLiteral("/scripted/"));
        server.setScriptedAnswer(404, QStringLiteral("not scripted"));
        server.clearRequests();
        // Cleared so help text built by one test cannot show up in the next.
        ml::strHelpFile.clear();
        ml::helpVersion = QStringLiteral("1");
        loadLanguage(QStringLiteral("English - English"), {});
    }

    void cleanup()
    {
        if (frmHelp* window = frmHelp::existing())
            window->close();
        // Closing does not remove the window at once, so this polls until existing() is null. A
        // leftover window would make the next instance() reuse the old page.
        QVERIFY(!frmHelp::existing() || QTest::qWaitFor([] { return !frmHelp::existing(); }));
        // Reset only after the window is gone, since the window may still ask through it while
        // closing.
        seam.reset();
    }

    // 600×400 is both the designed and the minimum size. The viewer is the central widget, so it
    // follows a resize once layout events run, hence QTRY_COMPARE.
    void windowAsDesigned()
    {
        setBundle(kShipped, {});
        frmHelp* window = frmHelp::instance();
        window->show();
        QCOMPARE(window->objectName(), QStringLiteral("frmHelp"));
        QCOMPARE(window->windowTitle(), QStringLiteral("Help"));
        QCOMPARE(window->size(), QSize(600, 400));
        QCOMPARE(window->minimumSize(), QSize(600, 400));
        QVERIFY(window->menuBar()->actions().isEmpty());
        QCOMPARE(window->centralWidget(), window->HTMLViewer1);
        window->resize(900, 700);
        QTRY_COMPARE(window->HTMLViewer1->width(), window->width());
    }

    void bundleLanguageFileWinsOverHelpDocument_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        // The German row expects the German sentence even though Help.xml is present, proving the
        // bundle's language file wins.
        QTest::newRow("German") << "German - Deutsch" << "Hilfe" << "Ziehen Sie Dateien hierher; Größe und Übersicht bleiben.";
        // [ProgramName] is replaced: "Welcome to [ProgramName]." must show as "Welcome to
        // Quendrel."
        QTest::newRow("English") << "English - English" << "Help" << "Welcome to Quendrel.";
    }
    void bundleLanguageFileWinsOverHelpDocument()
    {
        QFETCH(QString, language);
        QFETCH(QString, title);
        QFETCH(QString, text);
        setBundle(kShipped, {});
        QVERIFY(testsupport::writeFile(programFile(QStringLiteral("Help.xml")), kDownloaded));
        // Only the German row loads a caption item; the English row has none and keeps the default
        // title "Help".
        loadLanguage(language, title == QLatin1String("Hilfe") ? QStringList{QStringLiteral("<FRMHELP_CAPTION>Hilfe</FRMHELP_CAPTION>")}
                                                               : QStringList{});
        frmHelp* window = frmHelp::instance();
        window->show();
        QVERIFY(seam->asked.isEmpty());
        QCOMPARE(window->windowTitle(), title);
        QVERIFY2(pageText().contains(text), qPrintable(pageText()));
        // The page opens with a generated table of contents before any help text.
        QVERIFY(pageText().startsWith(QLatin1String("Table of Contents")));
        // Showing the window copies the bundle's Localization.txt byte for byte into the program
        // folder as Localization.xml.
        QCOMPARE(testsupport::readFile(programFile(QStringLiteral("Localization.xml"))), kShipped);
        // The page is shown from its text: no page file is written.
        QVERIFY(!QFileInfo::exists(programFile(QStringLiteral("temphelp.html"))));
        keepPicture(window, QStringLiteral("help-%1.png").arg(QLatin1String(QTest::currentDataTag())));
    }

    void contentsLinksLeadToTheirSections()
    {
        QByteArray lead;
        // Eighty paragraphs push the heading below the first screen, so jumping to it must move
        // the scroll bar off 0.
        for (int i = 0; i < 80; ++i)
            lead += "<p>line " + QByteArray::number(i) + "</p>";
        setBundle(languageDocument("1.2", languageGroup("de", "German - Deutsch",
                                 "<APP_HELP_HTML>" + lead + "<h1>Über das Ändern</h1>Ende</APP_HELP_HTML>")),
                  {});
        loadLanguage(QStringLiteral("German - Deutsch"), {});
        frmHelp* window = frmHelp::instance();
        window->show();
        QCOMPARE(window->HTMLViewer1->verticalScrollBar()->value(), 0);
        // The link as the viewer reports a click on the first entry of the table of contents.
        const QTextCursor link = window->HTMLViewer1->document()->find(QStringLiteral("Über das Ändern"));
        QVERIFY(link.charFormat().isAnchor());
        // Emitting the signal stands in for a user's click on that entry.
        emit window->HTMLViewer1->anchorClicked(QUrl(link.charFormat().anchorHref()));
        QVERIFY(window->HTMLViewer1->verticalScrollBar()->value() > 0);
    }

    void helpDocumentServesEveryLanguage()
    {
        // No Localization.txt at all, so Help.xml is the only source of an English page other than
        // helpEN.txt.
        setBundle({}, kEnglishBundle);
        QVERIFY(testsupport::writeFile(programFile(QStringLiteral("Help.xml")), kDownloaded));
        frmHelp::instance()->show();
        QVERIFY(seam->asked.isEmpty());
        QVERIFY(pageText().contains(QLatin1String("from the service")));
        // Help text from Help.xml is wrapped in a Helvetica font tag when it is stored in
        // strHelpFile.
        QVERIFY(ml::strHelpFile.contains(QLatin1String("<font face='Helvetica'>")));
    }

    void englishInAnyCaseNeedsNoDownload()
    {
        setBundle({}, kEnglishBundle);
        // The language name matches English regardless of case, so nothing is asked or downloaded,
        // and the loaded "Hilfe" caption is not used.
        loadLanguage(QStringLiteral("english - ENGLISH"), {QStringLiteral("<FRMHELP_CAPTION>Hilfe</FRMHELP_CAPTION>")});
        frmHelp* window = frmHelp::instance();
        window->show();
        QVERIFY(seam->asked.isEmpty());
        QCOMPARE(server.requests().size(), 0);
        QVERIFY(pageText().contains(QLatin1String("from the bundle")));
        // The English page is shown untranslated.
        QCOMPARE(window->windowTitle(), QStringLiteral("Help"));
    }

    // Declined: no request and no Help.xml. Downloaded: one request and the file kept. Service
    // error: one request but no file, and the English page shown.
    void otherLanguageAsksForTheDownload_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("shown");
        QTest::newRow("declined") << false << 200 << false;
        QTest::newRow("downloaded") << true << 200 << true;
        QTest::newRow("service error") << true << 404 << false;
    }
    void otherLanguageAsksForTheDownload()
    {
        QFETCH(bool, ok);
        QFETCH(int, status);
        QFETCH(bool, shown);
        setBundle({}, kEnglishBundle);
        loadLanguage(QStringLiteral("Japanese - 日本語"), {});
        // The body is the same in every row; only the status decides whether it is kept.
        server.setScriptedAnswer(status, QString::fromUtf8(kDownloaded));
        // One scripted answer, for the one question the window asks.
        seam->messageAnswers << (ok ? platform::Answer::Ok : platform::Answer::Cancel);

        frmHelp* window = frmHelp::instance();
        window->show();
        QCOMPARE(seam->asked, QStringList{QStringLiteral("message: Please wait while the help file is downloaded.  "
                                                         "You will only have to do this once.")});
        // The question offers two buttons, so the user can decline.
        QVERIFY(seam->messages.first().twoButtons);
        QCOMPARE(server.requests().size(), ok ? 1 : 0);
        QCOMPARE(QFileInfo::exists(programFile(QStringLiteral("Help.xml"))), shown);
        if (shown) {
            QVERIFY2(pageText().contains(QStringLiteral("名前を一度に変更します。")), qPrintable(pageText()));
            QVERIFY(pageText().contains(QStringLiteral("ファイルの追加")));
            keepPicture(window, QStringLiteral("help-ja.png"));
        } else {
            // Declined or failed: the English help rather than an empty window.
            QVERIFY2(pageText().contains(QLatin1String("from the bundle")), qPrintable(pageText()));
        }
        // Closing stores the geometry and leaves no page file.
        window->close();
        QTRY_VERIFY(!frmHelp::existing());
        QVERIFY(!QFileInfo::exists(programFile(QStringLiteral("temphelp.html"))));
        // A window closed unmaximised at its default size stores max as "False" and width as
        // "600".
        QCOMPARE(stored("max"), QStringLiteral("False"));
        QCOMPARE(stored("width"), QStringLiteral("600"));
    }

    // The second window must build its page from the language loaded now, not reuse the first
    // one's.
    void reopeningRebuildsThePage()
    {
        setBundle(kShipped, {});
        frmHelp::instance()->show();
        QVERIFY(pageText().contains(QLatin1String("Drop files here.")));
        frmHelp::existing()->close();
        QTRY_VERIFY(!frmHelp::existing());
        QVERIFY(!QFileInfo::exists(programFile(QStringLiteral("temphelp.html"))));

        loadLanguage(QStringLiteral("German - Deutsch"), {});
        frmHelp::instance()->show();
        QVERIFY(pageText().contains(QLatin1String("Ziehen Sie Dateien")));
    }

    // Whatever language the system or the user picks, the shipped files give a page: the
    // language's own help where the shipped language file has it, else the English help.
    void everyLanguageShowsAHelpPage_data()
    {
        QTest::addColumn<QString>("locale"); // the system's language at the first start
        QTest::addColumn<QString>("typed");  // a name kept from the language window, or none
        QTest::addColumn<QString>("text");   // a sentence of the page shown
        // These sentences come from the shipped language and help files, not from fixtures.
        const QString english = QStringLiteral("Quendrel renames many files and folders in one go.");
        const QString german = QStringLiteral("Quendrel benennt viele Dateien und Ordner in einem Durchgang um.");
        QTest::newRow("Italian system") << "it_IT" << "" << english;
        QTest::newRow("Dutch system") << "nl_NL" << "" << english;
        QTest::newRow("Japanese system") << "ja_JP" << "" << english;
        QTest::newRow("English system") << "en_US" << "" << english;
        QTest::newRow("German system") << "de_DE" << "" << german;
        // A stored name that is only the language's first word, in lower case, still selects
        // German. An unknown name such as "Italiano" falls back to English.
        QTest::newRow("typed first word") << "en_US" << "german" << german;
        QTest::newRow("typed unknown name") << "en_US" << "Italiano" << english;
    }
    void everyLanguageShowsAHelpPage()
    {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(QString, text);
        // Drops the scratch folder set by earlier tests, so the shipped resources are used.
        bundle::setResourcesFolder(QString());
        const QLocale before;
        // The default locale is changed only around startUpWith, so the first-start language
        // choice sees the row's locale. It is then restored for everything after.
        QLocale::setDefault(QLocale(locale));
        QList<QPair<QString, QString>> settings;
        if (!typed.isEmpty())
            settings.append({QStringLiteral("Language"), typed});
        data = testsupport::startUpWith(settings);
        QLocale::setDefault(before);

        frmHelp::instance()->show();
        QVERIFY(seam->asked.isEmpty());
        QVERIFY2(pageText().contains(text), qPrintable(ml::strLang + QLatin1Char('\n') + pageText()));
        // No row may fall through to the empty-page notice.
        QVERIFY(!pageText().contains(ml::getCaption(QStringLiteral("MSG_HELPEMPTY"))));
        // Loads English through the normal path, leaving the language state as later tests expect.
        ml::LoadLang(QStringLiteral("English - English"));
    }

    // A page file of a fixed name could be a link placed there to make the program write
    // elsewhere: no page file is written, so such a link leads nowhere.
    void linkNamedLikeThePageFileLeavesItsTargetAlone()
    {
        setBundle(kShipped, {});
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath(QStringLiteral("precious.txt"));
        QVERIFY(testsupport::writeFile(target, "keep me"));
        const QString link = programFile(QStringLiteral("temphelp.html"));
        // A link named like the page file, pointing outside the program folder.
        QVERIFY(QFile::link(target, link));
        const QDir folder(modUsefulFunctions::getProgramFolder());
        const auto entries = [&folder] { return folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot); };
        // The folder's entries before showing, plus the Localization.xml that showing writes.
        // Duplicates are removed in case it already existed, and the list is sorted to match
        // entryList's name order.
        QStringList expected = entries() << QStringLiteral("Localization.xml");
        expected.removeDuplicates();
        expected.sort();

        frmHelp* window = frmHelp::instance();
        window->show();
        QVERIFY(pageText().contains(QLatin1String("Drop files here.")));
        // Nothing besides Localization.xml appears, so no page file is written anywhere in the
        // folder.
        QCOMPARE(entries(), expected);
        window->close();
        QTRY_VERIFY(!frmHelp::existing());

        // The target's content, the link itself and the other folder's listing are all unchanged
        // after show and close.
        QCOMPARE(testsupport::readFile(target), QByteArray("keep me"));
        QCOMPARE(QFileInfo(link).symLinkTarget(), target);
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("precious.txt")});
        QCOMPARE(entries(), expected);
    }

    // A page that comes out empty says so, in the loaded language's words shown as plain text.
    void emptyPageSaysSo_data()
    {
        QTest::addColumn<QByteArray>("localization");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("notice");
        // With no bundle files and no items, the built-in English notice is shown.
        QTest::newRow("English without any help text")
            << QByteArray() << "English - English" << QStringList() << "No help text could be found.";
        QTest::newRow("shipped file without help, caption with markup")
            << languageDocument("1.2", languageGroup("de", "German - Deutsch", "<FRMHELP_CAPTION>Hilfe</FRMHELP_CAPTION>"))
            << "German - Deutsch"
            << QStringList{QStringLiteral("<MSG_HELPEMPTY><img src=\"/nonexistent/red.png\"> <b>Keine</b> Hilfe</MSG_HELPEMPTY>")}
            << "<img src=\"/nonexistent/red.png\"> <b>Keine</b> Hilfe";
    }
    void emptyPageSaysSo()
    {
        QFETCH(QByteArray, localization);
        QFETCH(QString, language);
        QFETCH(QStringList, items);
        QFETCH(QString, notice);
        setBundle(localization, {});
        loadLanguage(language, items);
        frmHelp::instance()->show();
        QVERIFY(seam->asked.isEmpty());
        // An empty page leaves strHelpFile empty rather than holding the notice.
        QCOMPARE(ml::strHelpFile, QString());
        QCOMPARE(pageText(), notice);
    }

    void maximisedWindowKeepsItsFrame()
    {
        setBundle(kShipped, {});
        frmHelp* window = frmHelp::instance();
        window->show();
        window->resize(700, 500);
        window->close();
        QTRY_VERIFY(!frmHelp::existing());
        QCOMPARE(stored("width"), QStringLiteral("700"));

        window = frmHelp::instance();
        // A new window takes the 700×500 stored when the last one closed.
        QCOMPARE(window->size(), QSize(700, 500));
        window->show();
        window->showMaximized();
        // bMax follows the window state only after events are processed, hence the polling.
        QTRY_VERIFY(window->geometry->bMax);
        // Width is overwritten while maximised. Closing maximised must leave it at "650", so a
        // maximised close stores only max.
        modVantrel::savePrefsData(QStringLiteral("QuendrelFRMHELPwidth"), QStringLiteral("650"));
        window->close();
        QTRY_VERIFY(!frmHelp::existing());
        QCOMPARE(stored("max"), QStringLiteral("True"));
        QCOMPARE(stored("width"), QStringLiteral("650"));

        window = frmHelp::instance();
        // A window closed maximised is built maximised again.
        QVERIFY(window->windowState() & Qt::WindowMaximized);
        window->show();
        window->showNormal();
        QTRY_VERIFY(!window->geometry->bMax);
        window->close();
        QTRY_VERIFY(!frmHelp::existing());
        QCOMPARE(stored("max"), QStringLiteral("False"));
        // Closing unmaximised writes the width again, replacing the "650" set earlier.
        QVERIFY(stored("width") != QLatin1String("650"));
    }
};

// A full GUI application is needed, since the test builds and shows windows.
QTEST_MAIN(FrmHelpTest)
#include "tst_frmhelp.moc"
