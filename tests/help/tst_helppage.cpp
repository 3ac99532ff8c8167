// The help page builder: the exact page for a help text, finding the language's help in each
// of the three sources, the version, and what an empty or missing source leaves.

#include "LanguageFixtures.h"
#include "TestFolders.h"
#include "Unprivileged.h"
#include "app/BundleResources.h"
#include "app/modDoOrvask.h"
#include "app/modOrvask.h"
#include "app/modUsefulFunctions.h"
#include "help/HelpPage.h"
#include "lang/modLanguages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

namespace ml = modLanguages;
using testsupport::languageDocument;
using testsupport::languageGroup;

// Every page is wrapped in this head and tail, so each expected page below only spells out its
// body.
const QString kHead = QStringLiteral("<HTML><HEAD><meta Content-Type: text/html; charset=utf-8></HEAD><BODY>");
const QString kTail = QStringLiteral("</BODY></HTML>");

// A help document with an English, a German and a Japanese help text, and a language whose
// help text is blank.
const QByteArray kHelpDocument = languageDocument(
    "2.5",
    languageGroup("en", "English - English", "<APP_HELP_HTML>Lead<h1>Start</h1>one</APP_HELP_HTML>") +
    languageGroup("de", "German - Deutsch",
          "<APP_HELP_HTML>Über [ProgramName]<h1>Dateien hinzufügen</h1>Ziehen Sie Dateien.</APP_HELP_HTML>") +
    languageGroup("ja", "Japanese - 日本語", "<APP_HELP_HTML><h1>ファイルの追加</h1>名前を変更します。</APP_HELP_HTML>") +
    languageGroup("nl", "Dutch - Nederlands", "\n<APP_HELP_HTML>\n</APP_HELP_HTML>\n"));

} // namespace

// Tests write help documents into the program folder or the resource bundle and check what the
// load functions leave in strHelpFile and helpVersion.
class HelpPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> data;
    // Serves as the bundle's resource folder; setBundle rewrites both of its files for each test.
    QTemporaryDir resources;

    // Help.xml and Localization.xml are read from and written to the program folder.
    QString programFile(const QString& name) const
    {
        return QDir(modUsefulFunctions::getProgramFolder()).filePath(name);
    }
    // Empty texts are written too, so a bundle from an earlier test cannot survive; the bundle is
    // then pointed at this folder.
    void setBundle(const QByteArray& localization, const QByteArray& helpEN)
    {
        QVERIFY(testsupport::writeFile(resources.filePath(QStringLiteral("Localization.txt")), localization));
        QVERIFY(testsupport::writeFile(resources.filePath(QStringLiteral("helpEN.txt")), helpEN));
        bundle::setResourcesFolder(resources.path());
    }

private slots:
    // Runs once before all tests; the placeholder rows depend on the values set up by these two
    // calls.
    void initTestCase()
    {
        modDoOrvask::doOrvask();
        modLanguages::setMessages();
    }

    // Each test starts from a new settings store, a recognisable previous page and version, no
    // loaded captions and an empty bundle, so any load that changes nothing can be told apart.
    void init()
    {
        data = testsupport::newSettingsStore();
        ml::strHelpFile = QStringLiteral("previous page");
        ml::helpVersion = QStringLiteral("1");
        // Clearing aLangData keeps captions loaded by another test out of the page.
        ml::aLangData.clear();
        setBundle({}, {});
    }

    void pageLayout_data()
    {
        QTest::addColumn<QString>("help");
        QTest::addColumn<bool>("framed");
        QTest::addColumn<QString>("page");
        // The contents heading is always English and appears even when the text has no sections.
        const QString toc = QStringLiteral("<H1>Table of Contents</H1>");
        QTest::newRow("no section") << "just text" << false << kHead + toc + "just text" + kTail;
        // Each lower-case h1 starts a section: its title becomes a link, followed by BR, after the
        // heading, and a named anchor is put just before its h1; text before the first section
        // stays where it is.
        QTest::newRow("two sections")
            << "lead<h1>One</h1>a<h1>Two</h1>b" << false
            << kHead + toc + "<a href='#One'>One</a><BR><a href='#Two'>Two</a><BR>"
                   + "lead<a name='One'></a><h1>One</h1>a<a name='Two'></a><h1>Two</h1>b" + kTail;
        // When framed, the link list and heading are wrapped in a Helvetica font and an h3; the
        // anchors are unchanged.
        QTest::newRow("framed contents")
            << "<h1>One</h1>a" << true
            << kHead + "<font face='Helvetica'><h3>" + toc + "<a href='#One'>One</a><BR></h3></font>"
                   + "<a name='One'></a><h1>One</h1>a" + kTail;
        // A section that never closes its title has the empty one: an empty link to "#".
        QTest::newRow("section without closing tag")
            << "<h1>open title" << false
            << kHead + toc + "<a href='#'></a><BR><a name=''></a><h1>open title" + kTail;
        // Every placeholder, in any letter case, also in titles and so in links and anchors.
        QTest::newRow("placeholders")
            << "[programname] by [CompanyName]<h1>About [ProgramName]</h1>[Website] [WebsiteURL]" << false
            << kHead + toc + "<a href='#About Quendrel'>About Quendrel</a><BR>"
                   + "Quendrel by Quendrel, Ltd.<a name='About Quendrel'></a><h1>About Quendrel</h1>"
                   + "Visit Quendrel https://www.quendrel.invalid/" + kTail;
        // Only the lower-case tag opens a section, so an upper-case one stays plain text with no
        // link or anchor.
        QTest::newRow("upper-case H1 is no section")
            << "<H1>Big</H1>" << false << kHead + toc + "<H1>Big</H1>" + kTail;
    }
    void pageLayout()
    {
        QFETCH(QString, help);
        QFETCH(bool, framed);
        QFETCH(QString, page);
        // The second argument is false in every row; only framing varies.
        QCOMPARE(helppage::buildPage(help, false, framed), page);
    }

    void contentsTitleStaysEnglish()
    {
        // A German contents caption is loaded, yet the page still uses the English heading.
        ml::aLangData = QStringList{QStringLiteral("<MSG_TOC>Inhaltsverzeichnis</MSG_TOC>")};
        QVERIFY(helppage::buildPage(QStringLiteral("<h1>A</h1>"), false, false)
                    .contains(QLatin1String("<H1>Table of Contents</H1>")));
    }

    void loadHelpFindsTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");
        // LoadHelp builds framed pages, and the placeholder in the lead text is replaced.
        const QString germanPage = kHead + "<font face='Helvetica'><h3><H1>Table of Contents</H1>"
                                           "<a href='#Dateien hinzufügen'>Dateien hinzufügen</a><BR></h3></font>"
                                           "Über Quendrel<a name='Dateien hinzufügen'></a><h1>Dateien hinzufügen</h1>"
                                           "Ziehen Sie Dateien." + kTail;
        QTest::newRow("German") << "German - Deutsch" << germanPage;
        // The lookup ignores a leading star and letter case.
        QTest::newRow("star and letter case") << "*german - DEUTSCH" << germanPage;
        // Japanese titles go unchanged into both the link and the anchor.
        QTest::newRow("Japanese") << "Japanese - 日本語"
                                  << kHead + "<font face='Helvetica'><h3><H1>Table of Contents</H1>"
                                         "<a href='#ファイルの追加'>ファイルの追加</a><BR></h3></font>"
                                         "<a name='ファイルの追加'></a><h1>ファイルの追加</h1>名前を変更します。" + kTail;
        // A name typed in the language window loads its captions by its first word; the help
        // follows them.
        QTest::newRow("first word only") << " german" << germanPage;
        // A language the document lacks gets the document's English help.
        const QString englishPage = kHead + "<font face='Helvetica'><h3><H1>Table of Contents</H1>"
                                            "<a href='#Start'>Start</a><BR></h3></font>"
                                            "Lead<a name='Start'></a><h1>Start</h1>one" + kTail;
        QTest::newRow("missing language") << "Italian - Italiano" << englishPage;
        // A help block holding only line ends counts as no help, so English is used as well.
        QTest::newRow("language without help text") << "Dutch - Nederlands" << englishPage;
    }
    void loadHelpFindsTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, expected);
        // The document is written for each row, so every row reads the same file.
        QVERIFY(testsupport::writeFile(programFile(QStringLiteral("Help.xml")), kHelpDocument));
        ml::LoadHelp(language);
        QCOMPARE(ml::strHelpFile, expected);
        // The version is taken even when the language is missing.
        QCOMPARE(ml::helpVersion, QStringLiteral("2.5"));
    }

    void loadHelpWithoutUsableDocument()
    {
        // No "Help.xml": nothing changes.
        ml::LoadHelp(QStringLiteral("English - English"));
        // With no file, both the page and the version keep their earlier values.
        QCOMPARE(ml::strHelpFile, QStringLiteral("previous page"));
        QCOMPARE(ml::helpVersion, QStringLiteral("1"));

        // An empty one: no group, so the page empties.
        QVERIFY(testsupport::writeFile(programFile(QStringLiteral("Help.xml")), ""));
        ml::LoadHelp(QStringLiteral("English - English"));
        // An empty document has no group at all, not even English, so the page is emptied rather
        // than kept.
        QCOMPARE(ml::strHelpFile, QString());

        // One without a version tag keeps the version read before.
        ml::helpVersion = QStringLiteral("3.1");
        QVERIFY(testsupport::writeFile(programFile(QStringLiteral("Help.xml")),
                                       languageDocument({}, languageGroup("en", "English - English", "<h1>A</h1>"))));
        ml::LoadHelp(QStringLiteral("English - English"));
        QCOMPARE(ml::helpVersion, QStringLiteral("3.1"));
        // The group's text has no help markers, yet its section still reaches the page.
        QVERIFY(ml::strHelpFile.contains(QLatin1String("<a href='#A'>A</a>")));
    }

    void loadHelpLocalPrefersTheLooseDocument()
    {
        // With no loose document, the bundle's English help text is used; it has no sections, so
        // only the heading comes before it.
        setBundle({}, languageDocument("1.00", languageGroup("en", "English - English", "<APP_HELP_HTML>bundle</APP_HELP_HTML>")));
        ml::LoadHelpLocal();
        QCOMPARE(ml::strHelpFile, kHead + "<H1>Table of Contents</H1>bundle" + kTail);
        QCOMPARE(ml::helpVersion, QStringLiteral("1.00"));

        // A HelpEN.xml in the default folder takes over once present; its lower-case group name
        // still matches, and its version replaces the bundle's.
        const QString loose = QDir(modUsefulFunctions::getDefaultFolder()).filePath(QStringLiteral("HelpEN.xml"));
        QVERIFY(testsupport::writeFile(loose, languageDocument("4", languageGroup("en", "english - english", "loose"))));
        ml::LoadHelpLocal();
        QCOMPARE(ml::strHelpFile, kHead + "<H1>Table of Contents</H1>loose" + kTail);
        QCOMPARE(ml::helpVersion, QStringLiteral("4"));
    }

    void loadHelpLocalWithEmptyBundleChangesNothing()
    {
        // Unlike LoadHelp with an empty file, an empty bundle leaves both values as they were.
        ml::LoadHelpLocal();
        QCOMPARE(ml::strHelpFile, QStringLiteral("previous page"));
        QCOMPARE(ml::helpVersion, QStringLiteral("1"));
    }

    void loadHelpLocalNewRewritesTheLanguageFile()
    {
        const QByteArray shipped = languageDocument(
            "1.07",
            languageGroup("en", "English - English", "<MSG_X>x</MSG_X>\n<APP_HELP_HTML><h1>Start</h1></APP_HELP_HTML>\n") +
            languageGroup("de", "German - Deutsch", "<MSG_X>y</MSG_X>\n<APP_HELP_HTML>Hallo<h1>Anfang</h1>ä</APP_HELP_HTML>\n<MSG_Z>z</MSG_Z>") +
            languageGroup("fr", "French - Français", "<MSG_X>z</MSG_X>"));
        setBundle(shipped, {});
        // An older working copy, which the call must overwrite with the bundle's text byte for
        // byte.
        QVERIFY(testsupport::writeFile(programFile(QStringLiteral("Localization.xml")), "an older download"));

        // The trailing star on the name does not stop the match.
        ml::LoadHelpLocalNew(QStringLiteral("German - Deutsch*"));
        QCOMPARE(testsupport::readFile(programFile(QStringLiteral("Localization.xml"))), shipped);
        // Only the help block: neither the items around it nor its markers.
        QCOMPARE(ml::strHelpFile, kHead + "<H1>Table of Contents</H1><a href='#Anfang'>Anfang</a><BR>"
                                      "Hallo<a name='Anfang'></a><h1>Anfang</h1>ä" + kTail);
        QCOMPARE(ml::helpVersion, QStringLiteral("1.07"));

        // A language without a help block, or missing altogether, gets the English help.
        const QString english = kHead + "<H1>Table of Contents</H1><a href='#Start'>Start</a><BR>"
                                        "<a name='Start'></a><h1>Start</h1>" + kTail;
        // The French group has captions but no help block.
        ml::LoadHelpLocalNew(QStringLiteral("French - Français"));
        QCOMPARE(ml::strHelpFile, english);
        ml::LoadHelpLocalNew(QStringLiteral("Klingon"));
        QCOMPARE(ml::strHelpFile, english);

        // Without English help either, the page empties.
        setBundle(languageDocument("1.07", languageGroup("fr", "French - Français", "<MSG_X>z</MSG_X>")), {});
        ml::LoadHelpLocalNew(QStringLiteral("French - Français"));
        QCOMPARE(ml::strHelpFile, QString());
    }

    // The page comes from the bundle text itself: a data folder that cannot be written, with no
    // working copy in it, still gives the language's help.
    void loadHelpLocalNewWithReadOnlyDataFolder()
    {
        setBundle(languageDocument("1.07", languageGroup("de", "German - Deutsch",
                                                         "<APP_HELP_HTML><h1>Anfang</h1>Hallo</APP_HELP_HTML>")),
                  {});
        // Makes sure the bundle really has text, so the page can only come from it.
        QVERIFY(!bundle::LocalizationLocal().isEmpty());
        const QString folder = modUsefulFunctions::getProgramFolder();
        // Removed first so the page cannot come from a working copy left by another test.
        QFile::remove(programFile(QStringLiteral("Localization.xml")));
        QVERIFY(!QFile::exists(programFile(QStringLiteral("Localization.xml"))));
        // Read and execute bits only, with no write bit for anyone.
        const auto readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                            | QFile::ReadOther | QFile::ExeOther;
        QVERIFY(QFile::setPermissions(data->path(), readOnly));
        QVERIFY(QFile::setPermissions(folder, readOnly));
        // Run without privileges, so the read-only folders actually block writing.
        const bool shown = testsupport::runUnprivileged([] {
            ml::LoadHelpLocalNew(QStringLiteral("German - Deutsch"));
            return ml::strHelpFile.contains(QLatin1String("<h1>Anfang</h1>Hallo"));
        });
        // Write permission is restored before any further check, so a failed check still leaves
        // folders the temporary directories can remove.
        QVERIFY(QFile::setPermissions(folder, readOnly | QFile::WriteOwner));
        QVERIFY(QFile::setPermissions(data->path(), readOnly | QFile::WriteOwner));
        QVERIFY(shown);
        // The failed write leaves no working copy behind.
        QVERIFY(!QFile::exists(programFile(QStringLiteral("Localization.xml"))));
    }

    void loadHelpLocalNewWithoutBundleKeepsTheWorkingFile()
    {
        QVERIFY(testsupport::writeFile(programFile(QStringLiteral("Localization.xml")), kHelpDocument));
        // The bundle is still empty from init.
        ml::LoadHelpLocalNew(QStringLiteral("German - Deutsch"));
        QCOMPARE(ml::strHelpFile, QStringLiteral("previous page"));
        // Without bundle text, the working file keeps its bytes and the page is unchanged.
        QCOMPARE(testsupport::readFile(programFile(QStringLiteral("Localization.xml"))), kHelpDocument);
    }
};

QTEST_MAIN(HelpPageTest)
#include "tst_helppage.moc"
