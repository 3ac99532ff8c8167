// The exchange with the translation-document service against a server the test starts on
// 127.0.0.1: the requests sent, which answers replace a working file and which leave it byte
// for byte, the combined update, and the links for the outside translator.

#include "LoopbackHttp.h"
#include "ScriptedInteraction.h"
#include "TestFolders.h"
#include "app/modDoOrvask.h"
#include "app/modOrvask.h"
#include "app/modUsefulFunctions.h"
#include "help/TranslationService.h"
#include "lang/modLanguages.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

namespace ml = modLanguages;

// The CRLF line ends are part of the bytes compared after a refusal, so any rewrite of the file,
// even one that only changes line ends, would be caught.
const QByteArray kOldFile = "<?xml version=\"1.0\"?>\r\nthe old file\r\n";

} // namespace

// Downloads run against a loopback server whose answer each test scripts; the server records every
// request, so the paths asked for can be checked.
class TranslationServiceTest : public QObject {
    Q_OBJECT

    QTemporaryDir fixtures;
    // Started once in initTestCase, serving from the fixtures folder, and kept for every test.
    testsupport::LoopbackServer server;
    std::unique_ptr<QTemporaryDir> data;

    QString programFile(const QString& name) const
    {
        return QDir(modUsefulFunctions::getProgramFolder()).filePath(name);
    }
    // Returns only the path with its query, in the order the server received the requests.
    QStringList requestedPaths() const
    {
        QStringList paths;
        for (const QJsonObject& request : server.requests())
            paths << request.value(QStringLiteral("path")).toString();
        return paths;
    }

private slots:
    void initTestCase()
    {
        modDoOrvask::doOrvask();
        modLanguages::setMessages();
        QVERIFY(fixtures.isValid());
        QVERIFY2(server.start(fixtures.path()), "the loopback server did not start");
    }

    void init()
    {
        data = testsupport::newSettingsStore();
        // Every request goes to the scripted path, which is why all expected paths start with it.
        modOrvask::rbServiceAddress = server.url(QStringLiteral("/scripted/"));
        ml::langVersion = QStringLiteral("0");
        ml::langVersionGlobal = QStringLiteral("0");
        // The help version goes into the help request's version field.
        ml::helpVersion = QStringLiteral("1");
        // Requests from earlier tests are dropped, so each test's list starts empty.
        server.clearRequests();
    }

    void acceptedDocumentIsStoredTrimmed()
    {
        // The declaration in capitals after other text still counts; everything but the white
        // space around the answer is kept, and no line end is added.
        server.setScriptedAnswer(200, QStringLiteral("\n\n  junk before <?XML version=\"1.0\"?>\n<LANGUAGE_GROUP>ü</LANGUAGE_GROUP>\n\n \n"));
        QVERIFY(testsupport::writeFile(programFile(QStringLiteral("Help.xml")), kOldFile));
        QVERIFY(ml::DownloadLanguageHelp());
        QCOMPARE(testsupport::readFile(programFile(QStringLiteral("Help.xml"))),
                 QByteArray("junk before <?XML version=\"1.0\"?>\n<LANGUAGE_GROUP>\xc3\xbc</LANGUAGE_GROUP>"));
        // Help is asked for as document 86 with the current help version.
        QCOMPARE(requestedPaths(), QStringList{QStringLiteral("/scripted/view.asp?doc_id=86&version=1")});
    }

    void refusedAnswerLeavesTheFile_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("reachable");
        // Refused: a non-200 status even with a declaration, a 200 without a declaration, an empty
        // 200, and no connection at all.
        QTest::newRow("404 with a document") << 404 << "<?xml version=\"1.0\"?><x/>" << true;
        QTest::newRow("200 without declaration") << 200 << "<html>service error</html>" << true;
        QTest::newRow("200 empty") << 200 << "" << true;
        QTest::newRow("no connection") << 200 << "<?xml ?>" << false;
    }
    void refusedAnswerLeavesTheFile()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(bool, reachable);
        server.setScriptedAnswer(status, body);
        // A closed port makes the connection fail before any answer arrives.
        if (!reachable)
            modOrvask::rbServiceAddress = QStringLiteral("http://127.0.0.1:%1/").arg(testsupport::closedPort());
        for (const QString& name : {QStringLiteral("Localization.xml"), QStringLiteral("LocalizationGlobal.xml"),
                                    QStringLiteral("Help.xml")})
            QVERIFY(testsupport::writeFile(programFile(name), kOldFile));
        QVERIFY(!ml::DownloadLanguageLocal());
        QVERIFY(!ml::downloadLanguageShared());
        QVERIFY(!ml::DownloadLanguageHelp());
        for (const QString& name : {QStringLiteral("Localization.xml"), QStringLiteral("LocalizationGlobal.xml"),
                                    QStringLiteral("Help.xml")})
            QCOMPARE(testsupport::readFile(programFile(name)), kOldFile);
        // The folder holds four files, hidden ones counted, so no refused download leaves a file
        // behind.
        QCOMPARE(QDir(modUsefulFunctions::getProgramFolder()).entryList(QDir::Files | QDir::Hidden).size(), 4);
    }

    void documentIdZeroWritesPlaceholder()
    {
        QVERIFY(testsupport::writeFile(programFile(QStringLiteral("Help.xml")), kOldFile));
        // Document 0 asks the service nothing, writes a single space and still reports success.
        QVERIFY(ml::downloadDocument(0, QStringLiteral("1"), QStringLiteral("Help.xml")));
        QCOMPARE(testsupport::readFile(programFile(QStringLiteral("Help.xml"))), QByteArray(" "));
        QCOMPARE(server.requests().size(), 0);
    }

    void combinedUpdateFetchesHelpOnlyWhenMissing()
    {
        server.setScriptedAnswer(200, QStringLiteral("<?xml version=\"1.0\"?>new"));
        ml::langVersion = QStringLiteral("1.07");
        // This version holds a space, an ampersand, an equals sign and a hash, which must all be
        // encoded in the query.
        ml::langVersionGlobal = QStringLiteral("2 beta&x=1#");
        // Help.xml is missing here, so three requests are made, help first.
        QVERIFY(ml::downloadLanguageFiles());
        QCOMPARE(requestedPaths(), (QStringList{
            QStringLiteral("/scripted/view.asp?doc_id=86&version=1"),
            QStringLiteral("/scripted/view.asp?doc_id=88&version=1.07"),
            QStringLiteral("/scripted/view.asp?doc_id=100&version=2%20beta%26x%3D1%23"),
        }));
        for (const QString& name : {QStringLiteral("Localization.xml"), QStringLiteral("LocalizationGlobal.xml"),
                                    QStringLiteral("Help.xml")})
            QCOMPARE(testsupport::readFile(programFile(name)), QByteArray("<?xml version=\"1.0\"?>new"));

        // With "Help.xml" present: two requests, and the result depends on those two only.
        server.clearRequests();
        server.setScriptedAnswer(404, QStringLiteral("gone"));
        // Help.xml now exists, so only two requests are made, and the 404 fails them both.
        QVERIFY(!ml::downloadLanguageFiles());
        QCOMPARE(requestedPaths().size(), 2);
        server.setScriptedAnswer(200, QStringLiteral("<?xml?>"));
        QVERIFY(testsupport::writeFile(programFile(QStringLiteral("Help.xml")), "junk"));
        server.clearRequests();
        QVERIFY(ml::downloadLanguageFiles());
        QCOMPARE(requestedPaths().size(), 2);
        // Both requests succeed, so the result is true while Help.xml keeps its junk, because help
        // was not fetched.
        QCOMPARE(testsupport::readFile(programFile(QStringLiteral("Help.xml"))), QByteArray("junk"));
    }

    void requestAddresses()
    {
        modOrvask::rbServiceAddress = QStringLiteral("https://svc.invalid/");
        // Both addresses are formed by appending to the service address.
        QCOMPARE(ml::versionCheckAddress(88, QStringLiteral("0")),
                 QStringLiteral("https://svc.invalid/checkvers.asp?doc_id=88&vers=0"));
        ml::strLangShort = QStringLiteral("en");
        // The contribution address carries only the document id, not the language code set just
        // before.
        QCOMPARE(ml::contributionAddress(88), QStringLiteral("https://svc.invalid/addtrans.asp?doc_id=88"));
    }

    void languageFragment_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("website");
        QTest::addColumn<QString>("fragment");
        const QString maker = QStringLiteral("https://www.QUENDREL.INVALID/start");
        // English in any letter case, or no code at all, gives no fragment.
        QTest::newRow("English in capitals") << "EN" << maker << "";
        QTest::newRow("no code") << "" << maker << "";
        QTest::newRow("German, maker's site") << "de" << maker << "#googtrans/en/de";
        // A site whose host contains the name inside a longer word still matches, ignoring letter
        // case; an unrelated site does not.
        QTest::newRow("German, second word") << "de" << "http://quendrelsoft.invalid" << "#googtrans/en/de";
        QTest::newRow("German, other site") << "de" << "https://example.org/" << "";
        QTest::newRow("code kept as held") << "zh-TW" << maker << "#googtrans/en/zh-TW";
        // The code is kept as held, with a space and a hash percent-encoded.
        QTest::newRow("code encoded") << "d e#x" << maker << "#googtrans/en/d%20e%23x";
    }
    void languageFragment()
    {
        QFETCH(QString, code);
        QFETCH(QString, website);
        QFETCH(QString, fragment);
        ml::strLangShort = code;
        modOrvask::rbWebsiteURL = website;
        QCOMPARE(ml::googleLangString(), fragment);
        // Running doOrvask again and resetting the code undo this row's changes for later tests.
        modDoOrvask::doOrvask();
        ml::strLangShort = QStringLiteral("en");
    }

    void translatorOpensTheSameAddress()
    {
        ScriptedInteraction seam;
        // The argument makes no difference: both calls record the same translator address.
        ml::LaunchTransWindows(QString());
        ml::LaunchTransWindows(QStringLiteral("anything"));
        const QString expected = QStringLiteral("url: ") + modOrvask::rbTranslatorURL;
        QCOMPARE(seam.asked, (QStringList{expected, expected}));
    }
};

// QTEST_MAIN creates the application object and runs every private slot as a test.
QTEST_MAIN(TranslationServiceTest)
#include "tst_translationservice.moc"
