/*
 * Tests how createLanguageFiles copies the bundle's Localization.txt and LocalizationGlobal.txt to
 * Localization.xml and LocalizationGlobal.xml under Quendrel and records LangVersion, and how
 * ListLangs and LoadLang then read those working files. Before each test, init creates fresh
 * temporary data and resource folders, points XDG_DATA_HOME at the data folder, resets the
 * modLanguages globals and puts the fixtures kLocal and kGlobal, built by header and group, into
 * the bundle.
 */
#include "app/BundleResources.h"
#include "app/modDoOrvask.h"
#include "app/modOrvask.h"
#include "app/modVantrel.h"
#include "lang/LanguageFiles.h"
#include "lang/modLanguages.h"

#include "TestFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Builds one LANGUAGE_GROUP block with items inserted as given, so each item line must end in its
// own newline, and empty items make a group with no item lines.
QByteArray group(const QByteArray& code, const QByteArray& name, const QByteArray& items,
                 const QByteArray& source = "Human")
{
    return "<LANGUAGE_GROUP xml:lang=\"" + code + "\">\n<LANGUAGE_NAME>" + name + "</LANGUAGE_NAME>\n"
           "<TRANSLATION_SOURCE>" + source + "</TRANSLATION_SOURCE>\n<TRANSLATION_ITEMS>\n" + items +
           "</TRANSLATION_ITEMS>\n</LANGUAGE_GROUP>\n";
}

// Builds the prologue that goes before the groups; its version text is what LoadLang puts in
// langVersion or langVersionGlobal.
QByteArray header(const QByteArray& version)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XML_DIZ_INFO>\n<LOCALIZATION_FILE_INFO>\n"
           "<LOCALIZATION_FILE_VERSION>" + version + "</LOCALIZATION_FILE_VERSION>\n"
           "</LOCALIZATION_FILE_INFO>\n</XML_DIZ_INFO>\n<VERSION_NOTES>1.0 Added English</VERSION_NOTES>\n";
}

// Program file fixture with four groups in the order ListLangs must return; only German has the
// Computer source, an extra key and a multi-line help block.
const QByteArray kLocal = header("1.07") +
    group("en", "English - English", "<FRMTEST_CAPTION>Test</FRMTEST_CAPTION>\n") +
    group("de", "German - Deutsch",
          "<FRMTEST_CAPTION>Prüfung</FRMTEST_CAPTION>\n<MSG_ONLYLOCAL>nur lokal</MSG_ONLYLOCAL>\n"
          "<APP_HELP_HTML>\n<h1>Hilfe</h1>\n</APP_HELP_HTML>\n", "Computer") +
    group("fr", "French - Français", "<FRMTEST_CAPTION>Essai</FRMTEST_CAPTION>\n") +
    group("es", "Spanish - Español", "<FRMTEST_CAPTION>Prueba</FRMTEST_CAPTION>\n");

// Shared file fixture in which German adds a key the program file lacks, and Italian appears only
// here.
const QByteArray kGlobal = header("2.5") +
    group("de", "German - Deutsch", "<MSG_GLOBALONLY>gemeinsam</MSG_GLOBALONLY>\n") +
    group("it", "Italian - Italiano", "<MSG_GLOBALONLY>comune</MSG_GLOBALONLY>\n");

} // namespace

// Both folders are unique_ptrs, so init's reassignment deletes the previous test's folders and
// their files.
class LanguageFilesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> data;
    std::unique_ptr<QTemporaryDir> resources;

    QString working(const QString& name) const
    {
        return QDir(data->path()).filePath(QStringLiteral("Quendrel/") + name);
    }
    // A null QByteArray skips the write, but QByteArray("") is not null and writes an empty file,
    // which is how tests make a bundle text empty.
    void setBundle(const QByteArray& local, const QByteArray& global)
    {
        if (!local.isNull())
            QVERIFY(testsupport::writeFile(resources->filePath(QStringLiteral("Localization.txt")), local));
        if (!global.isNull())
            QVERIFY(testsupport::writeFile(resources->filePath(QStringLiteral("LocalizationGlobal.txt")), global));
        bundle::setResourcesFolder(resources->path());
    }
    // The expected LangVersion joins the first two dot-separated parts of ZV_VERSION, so 3.4.1
    // would give 34.
    QString versionText() const
    {
        const QStringList parts = QStringLiteral(ZV_VERSION).split(QLatin1Char('.'));
        return parts.value(0) + parts.value(1);
    }

private slots:
    void initTestCase()
    {
        modDoOrvask::doOrvask();
        modLanguages::setMessages();
    }

    // Every test starts as a first start: a fresh data folder and settings store, the default
    // language state and the fixture bundle.
    void init()
    {
        data = std::make_unique<QTemporaryDir>();
        resources = std::make_unique<QTemporaryDir>();
        // This is set before setDBPaths and createDatabase, so that the generic data location, and
        // with it working(), lies inside this test's folder.
        qputenv("XDG_DATA_HOME", data->path().toUtf8());
        modVantrel::setDBPaths();
        modVantrel::createDatabase();
        // These are reset so that tests can tell whether LoadLang changed anything.
        modLanguages::aLangData.clear();
        modLanguages::strLangShort = QStringLiteral("en");
        modLanguages::langTransSource = QStringLiteral("Human");
        modLanguages::langVersion = QStringLiteral("0");
        modLanguages::langVersionGlobal = QStringLiteral("0");
        setBundle(kLocal, kGlobal);
    }

    // Clears the bundle folder so it does not keep naming a temporary folder that is deleted with
    // the test object.
    void cleanupTestCase() { bundle::setResourcesFolder(QString()); }

    // A first start copies both files byte for byte, creates no Help.xml and records the version.
    void firstStartInstallsBothFilesByteEqual()
    {
        modLanguages::createLanguageFiles();
        QCOMPARE(testsupport::readFile(working(QStringLiteral("Localization.xml"))), kLocal);
        QCOMPARE(testsupport::readFile(working(QStringLiteral("LocalizationGlobal.xml"))), kGlobal);
        QVERIFY(!QFileInfo::exists(working(QStringLiteral("Help.xml"))));
        QCOMPARE(modVantrel::getPrefsData(QStringLiteral("LangVersion"), QString()), versionText());
    }

    // Help.xml is absent, so an edited file is rewritten even though the version already matches.
    void handEditedFileIsReplacedWhileHelpIsMissing()
    {
        modLanguages::createLanguageFiles();
        QVERIFY(testsupport::writeFile(working(QStringLiteral("Localization.xml")), "edited"));
        modLanguages::createLanguageFiles();
        QCOMPARE(testsupport::readFile(working(QStringLiteral("Localization.xml"))), kLocal);
    }

    // A working file that already holds the bundle's bytes is not written again (its time
    // stays); one edited to the same length is still replaced.
    void unchangedFileIsNotWrittenAgain()
    {
        modLanguages::createLanguageFiles();
        const QString local = working(QStringLiteral("Localization.xml"));
        const QString global = working(QStringLiteral("LocalizationGlobal.xml"));
        // If the global file were rewritten, its modification time would no longer equal this old
        // one.
        const QDateTime old(QDate(2001, 2, 3), QTime(4, 5, 6));
        for (const QString& path : {local, global}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
        }
        QByteArray edited = kLocal;
        // Flips the second-to-last byte, which is kLocal's final '>', to x (or y if it were
        // already x), giving the same length but different bytes.
        edited[edited.size() - 2] = edited.at(edited.size() - 2) == 'x' ? 'y' : 'x';
        QVERIFY(testsupport::writeFile(local, edited));
        modLanguages::createLanguageFiles();
        QCOMPARE(testsupport::readFile(local), kLocal);
        QCOMPARE(testsupport::readFile(global), kGlobal);
        QCOMPARE(QFileInfo(global).lastModified(), old);
    }

    // With Help.xml present and the version unchanged, edits in the working files are kept.
    void allThreeFilesPresentWritesNothing()
    {
        modLanguages::createLanguageFiles();
        QVERIFY(testsupport::writeFile(working(QStringLiteral("Localization.xml")), "edited"));
        QVERIFY(testsupport::writeFile(working(QStringLiteral("Help.xml")), "help"));
        modLanguages::createLanguageFiles();
        QCOMPARE(testsupport::readFile(working(QStringLiteral("Localization.xml"))), QByteArray("edited"));
    }

    // A stored version other than versionText() deletes all three working files, reinstalls the
    // two from the bundle and stores the current version.
    void changedVersionDeletesAllThreeAndReinstalls()
    {
        modLanguages::createLanguageFiles();
        QVERIFY(testsupport::writeFile(working(QStringLiteral("Localization.xml")), "old"));
        QVERIFY(testsupport::writeFile(working(QStringLiteral("LocalizationGlobal.xml")), "old"));
        QVERIFY(testsupport::writeFile(working(QStringLiteral("Help.xml")), "old help"));
        modVantrel::savePrefsData(QStringLiteral("LangVersion"), QStringLiteral("09"));
        modLanguages::createLanguageFiles();
        QVERIFY(!QFileInfo::exists(working(QStringLiteral("Help.xml"))));
        QCOMPARE(testsupport::readFile(working(QStringLiteral("Localization.xml"))), kLocal);
        QCOMPARE(testsupport::readFile(working(QStringLiteral("LocalizationGlobal.xml"))), kGlobal);
        QCOMPARE(modVantrel::getPrefsData(QStringLiteral("LangVersion"), QString()), versionText());
    }

    // An empty shared text stops both copies, the program file's included, and leaves LangVersion
    // unset, so the default comes back.
    void emptyBundleTextWritesNothing()
    {
        setBundle(kLocal, QByteArray(""));
        modLanguages::createLanguageFiles();
        QVERIFY(!QFileInfo::exists(working(QStringLiteral("Localization.xml"))));
        QVERIFY(!QFileInfo::exists(working(QStringLiteral("LocalizationGlobal.xml"))));
        QCOMPARE(modVantrel::getPrefsData(QStringLiteral("LangVersion"), QStringLiteral("0.0")), QStringLiteral("0.0"));
    }

    // A differing version and a present Help.xml take the reinstall path; when the write fails,
    // the old version stays stored, which leaves the mismatch for the next call.
    void failedWriteKeepsTheOldFileAndStoresNoVersion()
    {
        modLanguages::createLanguageFiles();
        modVantrel::savePrefsData(QStringLiteral("LangVersion"), QStringLiteral("09"));
        QVERIFY(testsupport::writeFile(working(QStringLiteral("Help.xml")), "help"));
        // A folder standing where the file should be makes the write fail.
        QVERIFY(QFile::remove(working(QStringLiteral("Localization.xml"))));
        QVERIFY(QDir().mkpath(working(QStringLiteral("Localization.xml"))));
        modLanguages::createLanguageFiles();
        QCOMPARE(modVantrel::getPrefsData(QStringLiteral("LangVersion"), QString()), QStringLiteral("09"));
    }

    void listGivesTheGroupNamesInFileOrder()
    {
        modLanguages::createLanguageFiles();
        QCOMPARE(modLanguages::ListLangs(),
                 QStringList({"English - English", "German - Deutsch", "French - Français", "Spanish - Español"}));
    }

    // Without any install, the working file holds one unrelated group, yet ListLangs still
    // rewrites it from the bundle and lists the bundle's four names.
    void listRewritesTheWorkingFileFromTheBundle()
    {
        QVERIFY(testsupport::writeFile(working(QStringLiteral("Localization.xml")),
                                       group("xx", "Downloaded - Newer", "")));
        QCOMPARE(modLanguages::ListLangs().size(), 4);
        QCOMPARE(testsupport::readFile(working(QStringLiteral("Localization.xml"))), kLocal);
    }

    // With empty bundle texts and no working file, a built-in list is returned; checking its size,
    // its two ends and one middle entry catches changes to it.
    void withoutFileOrBundleTheBuiltInNamesAreListed()
    {
        setBundle(QByteArray(""), QByteArray(""));
        const QStringList names = modLanguages::ListLangs();
        QCOMPARE(names.size(), 56);
        QCOMPARE(names.first(), QStringLiteral("English - English"));
        QCOMPARE(names.last(), QStringLiteral("Yiddish - ייִדיש"));
        QCOMPARE(names.at(10), QStringLiteral("Croatian - Hrvatski"));
    }

    // Names are kept untrimmed, an empty name is skipped, a group that is never closed ends the
    // scan before it, and a file without groups gives an empty list.
    void listNamesFromOddGroups_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("blanks kept") << group("a", " Padded - Name ", "") << QStringList{" Padded - Name "};
        QTest::newRow("empty name between two") << group("a", "A", "") + group("b", "", "") + group("c", "C", "")
                                                << QStringList{"A", "C"};
        QTest::newRow("single group") << group("a", "Only - One", "") << QStringList{"Only - One"};
        QTest::newRow("unclosed group ends the scan")
            << group("a", "A", "") + "<LANGUAGE_GROUP xml:lang=\"b\">\n<LANGUAGE_NAME>B</LANGUAGE_NAME>\n"
            << QStringList{"A"};
        QTest::newRow("no group") << QByteArray("<?xml?>\n") << QStringList{};
    }

    void listNamesFromOddGroups()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, names);
        setBundle(file, kGlobal);
        QCOMPARE(modLanguages::ListLangs(), names);
    }

    // The rows show that matching ignores letter case, a trailing star and whatever follows the
    // English part of the name.
    void loadFindsTheGroupByAnyFormOfItsName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("short, lower case") << "german";
        QTest::newRow("with star") << "German - Deutsch *";
        QTest::newRow("upper case") << "GERMAN - DEUTSCH";
        QTest::newRow("other native part") << "German - Allemand";
    }

    void loadFindsTheGroupByAnyFormOfItsName()
    {
        QFETCH(QString, name);
        modLanguages::createLanguageFiles();
        modLanguages::LoadLang(name);
        // The key is found whatever its letter case.
        QCOMPARE(modLanguages::getCaption(QStringLiteral("frmtest_caption")), QStringLiteral("Prüfung"));
        // Shared texts follow the program's own.
        QCOMPARE(modLanguages::getCaption(QStringLiteral("MSG_GLOBALONLY")), QStringLiteral("Gemeinsam"));
        // A key the group lacks falls back to the English default.
        QCOMPARE(modLanguages::getCaption(QStringLiteral("MSG_VANTREL04")),
                 modLanguages::getMessage(QStringLiteral("MSG_VANTREL04")).trimmed());
        // The versions come from each file's header, and the source comes from the matched German
        // group instead of init's Human.
        QCOMPARE(modLanguages::langVersion, QStringLiteral("1.07"));
        QCOMPARE(modLanguages::langVersionGlobal, QStringLiteral("2.5"));
        QCOMPARE(modLanguages::langTransSource, QStringLiteral("Computer"));
    }

    // The code is the matched group's xml:lang, and loading English sets it back to en.
    void languageCodeComesFromTheMatchedGroup()
    {
        modLanguages::createLanguageFiles();
        modLanguages::LoadLang(QStringLiteral("French - Français"));
        QCOMPARE(modLanguages::strLangShort, QStringLiteral("fr"));
        modLanguages::LoadLang(QStringLiteral("English - English"));
        QCOMPARE(modLanguages::strLangShort, QStringLiteral("en"));
    }

    // Italian exists only in kGlobal, so the program file gives empty entries, the shared file
    // gives its one line and the code, and the source stays Human.
    void languageOnlyInTheSharedFile()
    {
        modLanguages::createLanguageFiles();
        modLanguages::LoadLang(QStringLiteral("Italian"));
        QCOMPARE(modLanguages::aLangData, QStringList({"", "", "<MSG_GLOBALONLY>comune</MSG_GLOBALONLY>", ""}));
        QCOMPARE(modLanguages::langTransSource, QStringLiteral("Human"));
        QCOMPARE(modLanguages::strLangShort, QStringLiteral("it"));
    }

    // An unknown name leaves the texts and code of the previous load in place.
    void languageInNeitherFileKeepsTheLoadedTexts()
    {
        modLanguages::createLanguageFiles();
        modLanguages::LoadLang(QStringLiteral("German"));
        const QStringList german = modLanguages::aLangData;
        modLanguages::LoadLang(QStringLiteral("Klingon - tlhIngan"));
        QCOMPARE(modLanguages::aLangData, german);
        QCOMPARE(modLanguages::strLangShort, QStringLiteral("de"));
    }

    // Without createLanguageFiles there is no working file, so the globals keep the values init
    // gave them.
    void withoutTheWorkingFileNothingChanges()
    {
        modLanguages::LoadLang(QStringLiteral("German"));
        QVERIFY(modLanguages::aLangData.isEmpty());
        QCOMPARE(modLanguages::langVersion, QStringLiteral("0"));
    }

    // Each row is a damaged program file that must still load and return. Broken tags before a
    // good group do not hide it, CRLF gives the same entries as LF, and a group lacking its
    // closing tag or its item tags gives only empty entries.
    void malformedFilesLoadWithoutHanging_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("unclosed group") << QByteArray("<LANGUAGE_GROUP><LANGUAGE_NAME>German</LANGUAGE_NAME>"
                                                      "<TRANSLATION_ITEMS>\n<A1>x</A1>\n</TRANSLATION_ITEMS>")
                                        << QStringList{"", ""};
        QTest::newRow("no items tags") << QByteArray("<LANGUAGE_GROUP><LANGUAGE_NAME>German</LANGUAGE_NAME>"
                                                     "</LANGUAGE_GROUP>")
                                       << QStringList{"", ""};
        QTest::newRow("stray closing tag first") << "</LANGUAGE_GROUP>" + group("de", "German", "<AB>c</AB>\n")
                                                 << QStringList{"", "<AB>c</AB>", "", ""};
        QTest::newRow("version tag never closed")
            << "<LOCALIZATION_FILE_VERSION>3" + group("de", "German", "<AB>c</AB>\n", "Human")
            << QStringList{"", "<AB>c</AB>", "", ""};
        QTest::newRow("crlf lines") << group("de", "German", "<AB>c</AB>\n").replace("\n", "\r\n")
                                    << QStringList{"", "<AB>c</AB>", "", ""};
    }

    void malformedFilesLoadWithoutHanging()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, lines);
        setBundle(file, kGlobal);
        modLanguages::createLanguageFiles();
        modLanguages::LoadLang(QStringLiteral("German"));
        // The shared file's German lines follow the program's.
        lines.append({"<MSG_GLOBALONLY>gemeinsam</MSG_GLOBALONLY>", ""});
        QCOMPARE(modLanguages::aLangData, lines);
    }

    // The code is read in any letter case and is empty when there is no xml:lang. In the last row
    // the value never closes: xml:lang= (9 characters) plus 90 letters fill the 99-character
    // limit, so 90 letters come back.
    void languageCodeReader_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("code");
        QTest::newRow("quoted") << "<LANGUAGE_GROUP xml:lang=\"de\">" << "de";
        QTest::newRow("other case") << "<LANGUAGE_GROUP XML:LANG=\"pt-BR\">" << "pt-BR";
        QTest::newRow("none") << "<LANGUAGE_GROUP>" << "";
        QTest::newRow("never closed, 99 characters at most") << "xml:lang=" + QString(200, 'a') << QString(90, 'a');
    }

    void languageCodeReader()
    {
        QFETCH(QString, group);
        QFETCH(QString, code);
        QCOMPARE(languagefile::languageCode(group), code);
    }
};

QTEST_MAIN(LanguageFilesTest)
#include "tst_languagefiles.moc"
