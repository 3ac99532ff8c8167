// The rename that never replaces, on real volumes of the test's own (root alone; skipped where
// they cannot be mounted): a change of case alone on volumes that ignore case, which find the new
// name taken by the entry itself; a second name whose old name cannot go, and the rename in
// place that takes it back without removing what another program saved under it; and which FUSE
// volumes count as ones whose rename may lose what it renames.

#include "DiskEntries.h"
#include "EditorSave.h"
#include "ScratchFileSystem.h"
#include "TestFolders.h"

#include "fs/CallSeams.h"
#include "fs/DiskActions.h"
#include "fs/FileDescriptor.h"
#include "fs/NoReplaceRename.h"
#include "fs/VolumeKind.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using testsupport::native;

class tst_NoReplaceRename : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> folder;
    // "exFAT through FUSE" and "fusefat" ignore case; "bindfs" passes a folder through FUSE under
    // a type of its own, and "bindfs refusing deletes" takes a second name but lets no name go.
    testsupport::ScratchFileSystems fileSystems{{
        {QStringLiteral("exFAT through FUSE"), {.type = QStringLiteral("exfat"), .mountType = QStringLiteral("exfat-fuse")}},
        {QStringLiteral("bindfs"), {.type = QStringLiteral("bindfs"), .options = QStringLiteral("subtype=bindfs")}},
        {QStringLiteral("bindfs refusing deletes"),
         {.type = QStringLiteral("bindfs"), .options = QStringLiteral("subtype=bindfs,delete-deny")}},
    }};

    // A folder of the row's own on the kind of volume ("" for the temporary folder's).
    QString rowFolder(const QString& kind)
    {
        return kind.isEmpty() ? folder->path() : fileSystems.rowFolder(kind);
    }

private slots:
    void init()
    {
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
    }

    void cleanup() { fs::setNoReplaceRenameCall({}); }

    void cleanupTestCase() { fileSystems.clear(); }

    // A name that differs from the entry's own only by case is taken by the entry itself on a
    // volume that ignores case: the entry is renamed to it, a folder with all it holds, and the
    // volume holds it under its new name once mounted again. A name that differs from another
    // entry's only by case stays refused there, and so does one held by another entry, or by a
    // second name of the entry, on a volume that tells case apart: nothing moves.
    void caseOnlyRename_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("entries"); // made first: "dir/" a folder, "=a.txt" a second name of a.txt
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("error");
        QTest::addColumn<QStringList>("after");
        for (const QString& kind : {QStringLiteral("exFAT through FUSE"), QStringLiteral("fusefat")}) {
            QTest::addRow("%s, a file", qPrintable(kind))
                << kind << QStringList{"a.txt", "b.txt"} << "a.txt" << "A.txt" << 0 << QStringList{"A.txt", "b.txt"};
            QTest::addRow("%s, another file's name but for case", qPrintable(kind))
                << kind << QStringList{"a.txt", "B.txt"} << "a.txt" << "b.txt" << EEXIST << QStringList{"B.txt", "a.txt"};
        }
        // fusefat empties a folder it renames: the run moves folders there by a copy.
        QTest::newRow("exFAT through FUSE, a folder")
            << "exFAT through FUSE" << QStringList{"album/", "album/01.txt"} << "album" << "Album" << 0
            << QStringList{"Album", "Album/01.txt"};
        QTest::newRow("a volume that tells case apart, another file")
            << "" << QStringList{"a.txt", "A.txt"} << "a.txt" << "A.txt" << EEXIST << QStringList{"A.txt", "a.txt"};
        QTest::newRow("a volume that tells case apart, a second name")
            << "" << QStringList{"a.txt", "=A.txt"} << "a.txt" << "A.txt" << EEXIST << QStringList{"A.txt", "a.txt"};
    }
    void caseOnlyRename()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, entries);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, error);
        QFETCH(QStringList, after);
        const QString at = rowFolder(kind);
        if (at.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(kind)));
        for (const QString& entry : entries) {
            const QString path = at + QLatin1Char('/') + entry;
            if (entry.endsWith(QLatin1Char('/')))
                QVERIFY(QDir().mkpath(path));
            else if (entry.startsWith(QLatin1Char('=')))
                QCOMPARE(::link(native(at + QStringLiteral("/a.txt")).constData(),
                                native(at + QLatin1Char('/') + entry.mid(1)).constData()),
                         0);
            else
                QVERIFY(testsupport::writeFile(path, entry.toUtf8()));
        }
        const auto before = testsupport::treeSnapshot(at);
        const QByteArray source = native(at + QLatin1Char('/') + from);
        const QByteArray target = native(at + QLatin1Char('/') + to);
        QCOMPARE(fs::takenByItself(AT_FDCWD, source.constData(), AT_FDCWD, target.constData()), error == 0);

        const fs::NoReplaceRename renamed = fs::renameNoReplaceAt(AT_FDCWD, source.constData(), AT_FDCWD,
                                                                  target.constData(), fs::RenameFallback::FreeNameLook);
        QCOMPARE(renamed.error, error);
        QVERIFY(!renamed.bothNames);
        if (!kind.isEmpty())
            QVERIFY(fileSystems.get(kind).remount());
        const auto now = testsupport::treeSnapshot(at);
        QCOMPARE(now.keys(), after);
        for (const QString& name : after) {
            const QString was = error == 0 && name.startsWith(to) ? from + name.mid(to.size()) : name;
            QCOMPARE(now.value(name), before.value(was));
        }
    }

    // A change of case whose second step (from the fresh name to the new one) the volume refuses
    // leaves the entry under its own name again, not under the fresh name it passed through, and
    // tells the refusal: a file, and a folder with what it holds.
    void caseChangeRefusedAtItsSecondStepLeavesTheEntryAsItWas_data()
    {
        QTest::addColumn<QString>("entry"); // "dir/" a folder holding 01.txt
        QTest::newRow("a file") << "a.txt";
        QTest::newRow("a folder") << "album/";
    }
    void caseChangeRefusedAtItsSecondStepLeavesTheEntryAsItWas()
    {
        QFETCH(QString, entry);
        const QString kind = QStringLiteral("exFAT through FUSE");
        const QString at = rowFolder(kind);
        if (at.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(kind)));
        const bool folderEntry = entry.endsWith(QLatin1Char('/'));
        const QString name = folderEntry ? entry.chopped(1) : entry;
        QVERIFY(testsupport::writeFile(at + QLatin1Char('/') + name + (folderEntry ? QStringLiteral("/01.txt") : QString()), "a"));
        const auto before = testsupport::treeSnapshot(at);
        const QByteArray target = native(at + QLatin1Char('/') + name.toUpper());
        int refused = 0;
        fs::setNoReplaceRenameCall([&](int, const char* from, int, const char* to, const fs::SystemNoReplaceRename& system) {
            if (QByteArray(to) != target || !QByteArray(from).contains(fs::kCaseChangePrefix))
                return system();
            ++refused;
            return fs::NoReplaceRename{EIO, false};
        });
        const auto systemRename = qScopeGuard([] { fs::setNoReplaceRenameCall({}); });
        const fs::NoReplaceRename renamed = fs::renameNoReplaceAt(
            AT_FDCWD, native(at + QLatin1Char('/') + name).constData(), AT_FDCWD, target.constData(),
            fs::RenameFallback::FreeNameLook);
        QCOMPARE(refused, 1);
        QCOMPARE(renamed.error, EIO);
        QVERIFY(!renamed.bothNames);
        QCOMPARE(testsupport::treeSnapshot(at), before);
    }

    // Whether a rename in place may lose what it renames goes by the driver: a FUSE volume of
    // another driver than fusefat, with a type of its own in the table of mounts, renames.
    void renameLosesItemsOfNoOtherFuseDriver()
    {
        const QString at = fileSystems.rowFolder(QStringLiteral("bindfs"));
        if (at.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(QStringLiteral("bindfs"))));
        QVERIFY(QDir().mkpath(at + QStringLiteral("/album")));
        QVERIFY(!fs::renameLosesItems(native(at + QStringLiteral("/album")).constData()));
    }

    // Where the file system has no no-replace rename, a file takes its new name as a second name
    // and then loses the old one; where the old name cannot go, the outcome says the file stands
    // under both, with the reason.
    void secondNameWhoseOldNameStays()
    {
        const QString kind = QStringLiteral("bindfs refusing deletes");
        const QString at = fileSystems.rowFolder(kind);
        if (at.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(kind)));
        QVERIFY(testsupport::writeFile(at + QStringLiteral("/a.txt"), "a"));
        const fs::NoReplaceRename renamed =
            fs::renameNoReplaceAt(AT_FDCWD, native(at + QStringLiteral("/a.txt")).constData(), AT_FDCWD,
                                  native(at + QStringLiteral("/b.txt")).constData(), fs::RenameFallback::SecondName);
        QVERIFY(renamed.bothNames);
        QCOMPARE(renamed.error, EPERM);
        QCOMPARE(testsupport::readFile(at + QStringLiteral("/a.txt")), QByteArray("a"));
        QCOMPARE(testsupport::readFile(at + QStringLiteral("/b.txt")), QByteArray("a"));
    }

    // A rename in place whose file took its new name as a second name and could not lose its
    // old one takes the new name back and fails with the reason: the file stands under its old
    // name alone. Where another program saved a file under the new name meanwhile, that file
    // stays there, untouched, and nothing is left under a name of the rename's own.
    void secondNameTakenBackByARenameInPlace_data()
    {
        QTest::addColumn<bool>("savedOver");
        QTest::newRow("nothing meanwhile") << false;
        QTest::newRow("saved over the new name meanwhile") << true;
    }
    void secondNameTakenBackByARenameInPlace()
    {
        QFETCH(bool, savedOver);
        const QString at = folder->path();
        QVERIFY(testsupport::writeFile(at + QStringLiteral("/a.txt"), "a"));
        const QByteArray target = native(at + QStringLiteral("/b.txt"));
        const fs::FileDescriptor held(::open(native(at).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        QVERIFY(held.valid());
        // The second name made, the old one refused, as a volume that lets no name go does.
        fs::setNoReplaceRenameCall([&](int fromFolder, const char* from, int toFolder, const char* to,
                                       const fs::SystemNoReplaceRename& system) {
            if (QByteArray(to) != target || !QByteArray(from).endsWith("/a.txt"))
                return system();
            if (::linkat(fromFolder, from, toFolder, to, 0) != 0)
                return fs::NoReplaceRename{errno, false};
            if (savedOver && !testsupport::saveOver(held.get(), "b.txt", "saved"))
                return fs::NoReplaceRename{EIO, false};
            return fs::NoReplaceRename{EPERM, true};
        });
        const fs::DiskOutcome outcome = fs::renameNoReplace(at + QStringLiteral("/a.txt"), at + QStringLiteral("/b.txt"));
        QVERIFY(!outcome.done);
        QCOMPARE(outcome.error, EPERM);
        const auto now = testsupport::treeSnapshot(at);
        QCOMPARE(now.keys(), savedOver ? (QStringList{"a.txt", "b.txt"}) : QStringList{"a.txt"});
        QCOMPARE(testsupport::readFile(at + QStringLiteral("/a.txt")), QByteArray("a"));
        if (savedOver)
            QCOMPARE(testsupport::readFile(at + QStringLiteral("/b.txt")), QByteArray("saved"));
    }
};

QTEST_GUILESS_MAIN(tst_NoReplaceRename)
#include "tst_noreplacerename.moc"
