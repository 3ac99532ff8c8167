/*
 * Exercises the preferences store: an SQLite file named by modVantrel::DBPrefs, with one prefs
 * table of Name and Value text columns. Most tests point DBPrefs at a new file through
 * freshDatabase, go through savePrefsData and getPrefsData, and then check the file directly with
 * the test-support helpers and raw sqlite3 calls. Other tests write broken, locked, read-only or
 * missing files. They check that reads give empty text, that writes change nothing, and that
 * repairDatabase moves aside only files that hold no usable store. ScriptedInteraction records
 * every message the code would show. DBPrefs is global, so each test sets it before use.
 */
#include "ScriptedInteraction.h"
#include "TestFolders.h"
#include "Unprivileged.h"

#include "app/modDoOrvask.h"
#include "app/modUsefulFunctions.h"
#include "app/modVantrel.h"
#include "lang/modLanguages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

class SettingsStoreTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;

    // The static counter gives each call its own file (prefs1.rsd, prefs2.rsd, ...), so no test
    // sees another test's rows, and createDatabase always starts on a path where nothing exists
    // yet.
    QString freshDatabase()
    {
        static int count = 0;
        modVantrel::DBPrefs = folder_.filePath(QStringLiteral("prefs%1.rsd").arg(++count));
        modVantrel::createDatabase();
        return modVantrel::DBPrefs;
    }

private slots:
    void initTestCase()
    {
        // Runs once before all tests: setMessages fills the message tables whose text the failure
        // tests compare.
        QVERIFY(folder_.isValid());
        modDoOrvask::doOrvask();
        modLanguages::setMessages();
    }

    void firstStartCreatesFolderAndTable()
    {
        QTemporaryDir data;
        // Points the per-user data folder at an empty temporary folder, so setDBPaths places
        // DBPrefs at <data>/Quendrel/prefs.rsd.
        qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
        ScriptedInteraction seam;
        modVantrel::setDBPaths();
        const QString programFolder = data.filePath(QStringLiteral("Quendrel"));
        QCOMPARE(modVantrel::DBPrefs, programFolder + QStringLiteral("/prefs.rsd"));
        QVERIFY(QFileInfo(programFolder).isDir());
        // setDBPaths makes the program folder but not the store. Until createDatabase runs, a read
        // gives empty text rather than the default it was given.
        QVERIFY(!QFileInfo::exists(modVantrel::DBPrefs));
        QCOMPARE(modVantrel::getPrefsData(QStringLiteral("Language"), QStringLiteral("x")), QString());

        modVantrel::createDatabase();
        QCOMPARE(testsupport::databaseRows(modVantrel::DBPrefs, "select sql from sqlite_master"),
                 QStringList{QStringLiteral("CREATE TABLE prefs ( Name TEXT, Value TEXT)")});
        QCOMPARE(testsupport::databaseRows(modVantrel::DBPrefs, "select count(*) from prefs"), QStringList{QStringLiteral("0")});
        // A first start asks the user nothing.
        QVERIFY(seam.asked.isEmpty());
    }

    void createDatabaseLeavesAnExistingFile()
    {
        const QString path = freshDatabase();
        modVantrel::savePrefsData(QStringLiteral("kept"), QStringLiteral("yes"));
        const QByteArray before = testsupport::readFile(path);
        // A second createDatabase on an existing store must leave its bytes and rows as they are.
        modVantrel::createDatabase();
        QCOMPARE(testsupport::readFile(path), before);
        QCOMPARE(modVantrel::getPrefsData(QStringLiteral("kept"), {}), QStringLiteral("yes"));
    }

    void failedCreationShowsTheMessageTwiceAndLeavesNoFile()
    {
        ScriptedInteraction seam;
        // The folder in this path does not exist, so the file cannot be created.
        modVantrel::DBPrefs = folder_.filePath(QStringLiteral("missing-folder/prefs.rsd"));
        modVantrel::createDatabase();
        const QString text = QStringLiteral("Unable to create a preferences database.  Your preferences will not be saved.");
        // The one failed call shows the same message twice, and it has a single button.
        QCOMPARE(seam.asked, QStringList({QStringLiteral("message: ") + text, QStringLiteral("message: ") + text}));
        QVERIFY(!seam.messages.at(0).twoButtons);
        QVERIFY(!QFileInfo::exists(modVantrel::DBPrefs));
        // With no store, a save creates no file, and a read gives empty text rather than the
        // default.
        modVantrel::savePrefsData(QStringLiteral("a"), QStringLiteral("b"));
        QVERIFY(!QFileInfo::exists(modVantrel::DBPrefs));
        QCOMPARE(modVantrel::getPrefsData(QStringLiteral("a"), QStringLiteral("default")), QString());
    }

    void valuesAndNamesRoundTrip_data()
    {
        // Names and values that would break SQL built by pasting text together must come back
        // exactly. The rows also cover line breaks, non-ASCII text, an embedded NUL and a
        // 200000-character value.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::newRow("single quote") << QStringLiteral("lastFolder") << QStringLiteral("/home/o'brien/it's");
        QTest::newRow("double quote") << QStringLiteral("sProxyUser") << QStringLiteral("say \"hi\"");
        QTest::newRow("line breaks") << QStringLiteral("multi") << QStringLiteral("one\ntwo\r\nthree");
        QTest::newRow("non-ASCII") << QStringLiteral("Language") << QStringLiteral("Japanese - 日本語 Ελληνικά");
        QTest::newRow("quote in name") << QStringLiteral("it's") << QStringLiteral("x");
        QTest::newRow("injection in name") << QStringLiteral("x' OR '1'='1") << QStringLiteral("y");
        QTest::newRow("non-ASCII name") << QStringLiteral("Größe") << QStringLiteral("1");
        // Three UTF-16 units with a NUL in the middle; the NUL must survive the round trip.
        QTest::newRow("NUL inside") << QStringLiteral("nul") << QString::fromUtf16(u"a\0b", 3);
        QTest::newRow("long value") << QStringLiteral("long") << QString(200000, QLatin1Char('v'));
        QTest::newRow("SQL in value") << QStringLiteral("sql") << QStringLiteral("'); drop table prefs; --");
    }
    void valuesAndNamesRoundTrip()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        freshDatabase();
        // A row saved first must keep its value, and the table must end up with exactly two rows,
        // so the save touched only its own name.
        modVantrel::savePrefsData(QStringLiteral("other"), QStringLiteral("untouched"));
        modVantrel::savePrefsData(name, value);
        QCOMPARE(modVantrel::getPrefsData(name, QStringLiteral("default")), value);
        QCOMPARE(modVantrel::getPrefsData(QStringLiteral("other"), {}), QStringLiteral("untouched"));
        QCOMPARE(testsupport::databaseRows(modVantrel::DBPrefs, "select count(*) from prefs"), QStringList{QStringLiteral("2")});
    }

    void twoSavesOfOneNameLeaveOneRow()
    {
        freshDatabase();
        modVantrel::savePrefsData(QStringLiteral("iWarn"), QStringLiteral("100"));
        // Saving a name that already exists replaces its value instead of adding a second row.
        modVantrel::savePrefsData(QStringLiteral("iWarn"), QStringLiteral("250"));
        QCOMPARE(testsupport::databaseRows(modVantrel::DBPrefs, "select Value from prefs where Name='iWarn'"),
                 QStringList{QStringLiteral("250")});
        QCOMPARE(modVantrel::getPrefsData(QStringLiteral("iWarn"), QStringLiteral("100")), QStringLiteral("250"));
    }

    void defaultsAndEmptyValues()
    {
        freshDatabase();
        // A name that was never saved gives the default.
        QCOMPARE(modVantrel::getPrefsData(QStringLiteral("never"), QStringLiteral("0.0")), QStringLiteral("0.0"));
        QVERIFY(modVantrel::getPrefsData(QStringLiteral("never"), QString()).isEmpty());
        modVantrel::savePrefsData(QStringLiteral("blank"), QString());
        // A stored empty value counts as found, so it wins over the default.
        QCOMPARE(modVantrel::getPrefsData(QStringLiteral("blank"), QStringLiteral("default")), QString());
        // Names keep their letter case.
        modVantrel::savePrefsData(QStringLiteral("Case"), QStringLiteral("upper"));
        // Names compare with case, so "case" does not find "Case".
        QCOMPARE(modVantrel::getPrefsData(QStringLiteral("case"), QStringLiteral("default")), QStringLiteral("default"));

        // With DBPrefs empty, the read gives the default. In the failure cases above, a read gives
        // empty text instead.
        modVantrel::DBPrefs.clear();
        QCOMPARE(modVantrel::getPrefsData(QStringLiteral("blank"), QStringLiteral("early")), QStringLiteral("early"));
    }

    void booleansAndNumbersComeBack()
    {
        freshDatabase();
        modVantrel::savePrefsData(QStringLiteral("AutoTest"), QStringLiteral("True"));
        modVantrel::savePrefsData(QStringLiteral("left"), QString::number(-40));
        // Values are stored as text; cBool and cInt turn "True" and "-40" back into a bool and an
        // int.
        QVERIFY(modUsefulFunctions::cBool(modVantrel::getPrefsData(QStringLiteral("AutoTest"), QStringLiteral("False"))));
        QCOMPARE(modUsefulFunctions::cInt(modVantrel::getPrefsData(QStringLiteral("left"), {})), -40);
    }

    void removedFileReadsEmptyAndStaysRemoved()
    {
        const QString path = freshDatabase();
        modVantrel::savePrefsData(QStringLiteral("a"), QStringLiteral("1"));
        // The file is deleted while the program uses it. A read then gives empty text, and a save
        // must create neither a new file nor a journal.
        QVERIFY(QFile::remove(path));
        QCOMPARE(modVantrel::getPrefsData(QStringLiteral("a"), QStringLiteral("default")), QString());
        modVantrel::savePrefsData(QStringLiteral("a"), QStringLiteral("2"));
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(!QFileInfo::exists(path + QStringLiteral("-journal")));
    }

    void unusableFileReadsEmptyAndIgnoresWrites_data()
    {
        QTest::addColumn<QByteArray>("contents");
        // Three files SQLite cannot use as a database: plain text, zero bytes, and the 16-byte
        // header string alone.
        QTest::newRow("not a database") << QByteArray("Localization text, not a database\n").repeated(200);
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("truncated header") << QByteArray("SQLite format 3\0", 16);
    }
    void unusableFileReadsEmptyAndIgnoresWrites()
    {
        QFETCH(QByteArray, contents);
        modVantrel::DBPrefs = folder_.filePath(QStringLiteral("bad.rsd"));
        QVERIFY(testsupport::writeFile(modVantrel::DBPrefs, contents));
        QCOMPARE(modVantrel::getPrefsData(QStringLiteral("a"), QStringLiteral("default")), QString());
        modVantrel::savePrefsData(QStringLiteral("a"), QStringLiteral("1"));
        // The write is dropped, and the file keeps exactly the bytes written above.
        QCOMPARE(testsupport::readFile(modVantrel::DBPrefs), contents);
        QCOMPARE(modVantrel::getPrefsData(QStringLiteral("a"), QStringLiteral("default")), QString());
    }

    void databaseWithoutTheTable()
    {
        modVantrel::DBPrefs = folder_.filePath(QStringLiteral("notable.rsd"));
        sqlite3* db = nullptr;
        // Builds a valid SQLite file whose only table is "other".
        QCOMPARE(sqlite3_open(QFile::encodeName(modVantrel::DBPrefs).constData(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, "CREATE TABLE other (x TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        QCOMPARE(modVantrel::getPrefsData(QStringLiteral("a"), QStringLiteral("default")), QString());
        modVantrel::savePrefsData(QStringLiteral("a"), QStringLiteral("1"));
        // The save must not create the prefs table, so "other" stays the only entry.
        QCOMPARE(testsupport::databaseRows(modVantrel::DBPrefs, "select name from sqlite_master"), QStringList{QStringLiteral("other")});
    }

    // What the start-up finds in "prefs.rsd" and whether it is set aside for a fresh store.
    void repairSetsAsideOnlyWhatIsNoStore_data()
    {
        // setAside says whether repairDatabase must move the file to prefs.rsd.damaged. Empty
        // contents with a schema means an SQLite file made by running that schema. Only a prefs
        // table with both Name and Value counts as a store.
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("schema");
        QTest::addColumn<bool>("setAside");
        QTest::newRow("random bytes") << QByteArray("\x13\x37 not a database \xff").repeated(300) << "" << true;
        QTest::newRow("0 bytes") << QByteArray() << "" << true;
        QTest::newRow("torn header") << QByteArray("SQLite format 3\0", 16) << "" << true;
        QTest::newRow("database without the table") << QByteArray() << "CREATE TABLE other (x TEXT)" << true;
        QTest::newRow("table without Value") << QByteArray() << "CREATE TABLE prefs (Name TEXT)" << true;
        QTest::newRow("a good store") << QByteArray() << "CREATE TABLE prefs ( Name TEXT, Value TEXT)" << false;
    }
    void repairSetsAsideOnlyWhatIsNoStore()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, schema);
        QFETCH(bool, setAside);
        QTemporaryDir dir;
        modVantrel::DBPrefs = dir.filePath(QStringLiteral("prefs.rsd"));
        QVERIFY(testsupport::writeFile(modVantrel::DBPrefs, contents));
        // sqlite3_open on the empty file written above makes it a database, and the schema is then
        // run in it.
        if (!schema.isEmpty()) {
            sqlite3* db = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(modVantrel::DBPrefs).constData(), &db), SQLITE_OK);
            QCOMPARE(sqlite3_exec(db, schema.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        // Owner read and write only, so the test can check that the fresh file's permissions carry
        // over.
        QVERIFY(QFile::setPermissions(modVantrel::DBPrefs, QFile::ReadOwner | QFile::WriteOwner));
        const QByteArray before = testsupport::readFile(modVantrel::DBPrefs);
        ScriptedInteraction seam;

        modVantrel::repairDatabase();

        QVERIFY(seam.asked.isEmpty());
        const QString aside = modVantrel::DBPrefs + QStringLiteral(".damaged");
        QCOMPARE(QFileInfo::exists(aside), setAside);
        if (setAside) {
            QCOMPARE(testsupport::readFile(aside), before);
            QCOMPARE(testsupport::databaseRows(modVantrel::DBPrefs, "select sql from sqlite_master"),
                     QStringList{QStringLiteral("CREATE TABLE prefs ( Name TEXT, Value TEXT)")});
            // The store's permissions carry over to the fresh file.
            QCOMPARE(QFile::permissions(modVantrel::DBPrefs) & 0x0077, QFileDevice::Permissions());
        } else {
            QCOMPARE(testsupport::readFile(modVantrel::DBPrefs), before);
        }
        // Whether the file was moved aside or kept, the store at DBPrefs must accept a save and
        // give it back.
        modVantrel::savePrefsData(QStringLiteral("UserAgreement2"), QStringLiteral("True"));
        QCOMPARE(modVantrel::getPrefsData(QStringLiteral("UserAgreement2"), {}), QStringLiteral("True"));
    }

    void repairTakesTheNextFreeNameAndLeavesNoJournal()
    {
        QTemporaryDir dir;
        modVantrel::DBPrefs = dir.filePath(QStringLiteral("prefs.rsd"));
        // A damaged store with a stale journal, where the first two set-aside names are already
        // taken.
        QVERIFY(testsupport::writeFile(modVantrel::DBPrefs, "third damaged file"));
        QVERIFY(testsupport::writeFile(modVantrel::DBPrefs + QStringLiteral("-journal"), "its journal"));
        QVERIFY(testsupport::writeFile(modVantrel::DBPrefs + QStringLiteral(".damaged"), "first"));
        QVERIFY(testsupport::writeFile(modVantrel::DBPrefs + QStringLiteral(".damaged1"), "second"));
        modVantrel::repairDatabase();
        QCOMPARE(testsupport::readFile(modVantrel::DBPrefs + QStringLiteral(".damaged")), QByteArray("first"));
        QCOMPARE(testsupport::readFile(modVantrel::DBPrefs + QStringLiteral(".damaged1")), QByteArray("second"));
        // The damaged file takes the next free name, .damaged2, and the earlier copies keep their
        // contents.
        QCOMPARE(testsupport::readFile(modVantrel::DBPrefs + QStringLiteral(".damaged2")),
                 QByteArray("third damaged file"));
        // The stale journal never meets the fresh store.
        QVERIFY(!QFileInfo::exists(modVantrel::DBPrefs + QStringLiteral("-journal")));
        modVantrel::savePrefsData(QStringLiteral("a"), QStringLiteral("1"));
        // The fresh store holds just the one saved row.
        QCOMPARE(testsupport::databaseRows(modVantrel::DBPrefs, "select Value from prefs"), QStringList{QStringLiteral("1")});
    }

    // A store another program holds locked may be perfectly good: it is never set aside.
    void repairLeavesALockedStore()
    {
        QTemporaryDir dir;
        modVantrel::DBPrefs = dir.filePath(QStringLiteral("prefs.rsd"));
        modVantrel::createDatabase();
        modVantrel::savePrefsData(QStringLiteral("kept"), QStringLiteral("yes"));
        sqlite3* holder = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(modVantrel::DBPrefs).constData(), &holder), SQLITE_OK);
        // A second connection holds an exclusive transaction, so the store cannot be read while
        // repairDatabase runs.
        QCOMPARE(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        ScriptedInteraction seam;
        modVantrel::repairDatabase();
        // The lock is released before the checks, so the read below can get through.
        sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(holder);
        QVERIFY(seam.asked.isEmpty());
        QVERIFY(!QFileInfo::exists(modVantrel::DBPrefs + QStringLiteral(".damaged")));
        QCOMPARE(modVantrel::getPrefsData(QStringLiteral("kept"), {}), QStringLiteral("yes"));
    }

    // Unreadable or not renamable: the file stays untouched; only the failed rename speaks.
    void repairWithoutRightsLeavesTheFile()
    {
        // Two cases share one folder: a file nobody may read, and a damaged prefs.rsd that anyone
        // may read and write. The folder allows no writes, so the damaged file cannot be renamed.
        QTemporaryDir shared;
        const QString unreadable = shared.filePath(QStringLiteral("unreadable.rsd"));
        QVERIFY(testsupport::writeFile(unreadable, "random bytes, but nobody may read them"));
        const QString damaged = shared.filePath(QStringLiteral("prefs.rsd"));
        QVERIFY(testsupport::writeFile(damaged, "random bytes in a folder nobody else may write"));
        QVERIFY(QFile::setPermissions(damaged, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther
                                          | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup));
        // Rights taken from the owner too, so the check holds as root (run as "nobody") and as
        // the plain user who made them; given back below for the checks and the clean-up.
        const auto folderRights = [&shared](QFile::Permissions writable) {
            return QFile::setPermissions(shared.path(), writable | QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther
                                                            | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
        };
        // Both files stay in place, but the folder loses every write bit.
        QVERIFY(QFile::setPermissions(unreadable, {}));
        QVERIFY(folderRights({}));

        // The checks inside return a bool rather than using test macros. Rights are given back
        // before QVERIFY(behaved), so even a failure leaves a folder the clean-up can delete.
        const bool behaved = testsupport::runUnprivileged([&] {
            ScriptedInteraction seam;
            modVantrel::DBPrefs = unreadable;
            modVantrel::repairDatabase();
            // The unreadable file produces no message.
            const bool unreadableSilent = seam.asked.isEmpty();
            modVantrel::DBPrefs = damaged;
            // The damaged file cannot be renamed, and this yields exactly one failure message.
            modVantrel::repairDatabase();
            return unreadableSilent
                && seam.asked == QStringList{QStringLiteral("message: Unable to create a preferences database.  "
                                                            "Your preferences will not be saved.")};
        });
        QVERIFY(folderRights(QFile::WriteOwner));
        QVERIFY(QFile::setPermissions(unreadable, QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(behaved);
        QCOMPARE(testsupport::readFile(unreadable), QByteArray("random bytes, but nobody may read them"));
        QCOMPARE(testsupport::readFile(damaged), QByteArray("random bytes in a folder nobody else may write"));
        // No .damaged copy and no fresh store remain beside the two original files.
        QCOMPARE(QDir(shared.path()).entryList(QDir::Files, QDir::Name),
                 QStringList({QStringLiteral("prefs.rsd"), QStringLiteral("unreadable.rsd")}));
    }

    void readOnlyFileAnswersReadsAndDropsWrites()
    {
        QTemporaryDir shared;
        // Only the owner may write the folder; everyone may read and enter it.
        QVERIFY(QFile::setPermissions(shared.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                          | QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup));
        modVantrel::DBPrefs = shared.filePath(QStringLiteral("prefs.rsd"));
        modVantrel::createDatabase();
        modVantrel::savePrefsData(QStringLiteral("kept"), QStringLiteral("stored"));
        // The store itself becomes read-only for everyone.
        QVERIFY(QFile::setPermissions(modVantrel::DBPrefs, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        const QByteArray before = testsupport::readFile(modVantrel::DBPrefs);

        // With lowered rights the store can be read but not written: both saves are dropped, the
        // old value and the default come back, and the file's bytes stay the same.
        const bool behaved = testsupport::runUnprivileged([] {
            modVantrel::savePrefsData(QStringLiteral("kept"), QStringLiteral("changed"));
            modVantrel::savePrefsData(QStringLiteral("new"), QStringLiteral("x"));
            return modVantrel::getPrefsData(QStringLiteral("kept"), {}) == QLatin1String("stored")
                && modVantrel::getPrefsData(QStringLiteral("new"), QStringLiteral("default")) == QLatin1String("default");
        });
        QVERIFY(behaved);
        QCOMPARE(testsupport::readFile(modVantrel::DBPrefs), before);
    }
};

QTEST_GUILESS_MAIN(SettingsStoreTest)
#include "tst_settingsstore.moc"
