// The rename run's work on disk, on real folders: a rename never replaces a taken target; a
// copy reproduces a tree (hidden entries, links as links, permission bits), refuses a taken
// target, fails on what it cannot copy and on a source that changed while it was copied; a
// delete after a copy removes only what was copied as it was copied; a folder whose target
// lies inside it stops; a folder the user may not write to is a refusal of the disk.

#include "TestFolders.h"
#include "ThreadTesting.h"
#include "Unprivileged.h"

#include "engine/DiskActions.h"
#include "platform/Threads.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace std::chrono_literals;
using testsupport::treeSnapshot;

namespace {

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

bool setMode(const QString& path, mode_t mode)
{
    return ::chmod(native(path).constData(), mode) == 0;
}

bool makeLink(const QString& target, const QString& link)
{
    return ::symlink(native(target).constData(), native(link).constData()) == 0;
}

bool isLink(const QString& path)
{
    struct stat st {};
    return ::lstat(native(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

} // namespace

// Qt Test runs each private slot as a test, calls init before and cleanup after each one, and
// feeds every slot ending in _data to the slot of the same name without that suffix, once per row.
class tst_DiskActions : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> folder;
    // Joins a name onto the temporary folder of the current test, which init makes fresh each
    // time, so no test sees another's files.
    QString pathOf(const QString& name) const { return folder->filePath(name); }

    // A tree with what a faithful copy must keep: hidden entries, permission bits, links
    // (relative, absolute, dangling, to a folder), an empty folder and a nested hidden folder.
    QString makeTree(const QString& name)
    {
        // The root is not created here; the writes and mkpath below make it along with the entries
        // inside it.
        const QString root = pathOf(name);
        // QVERIFY expands to a bare return on failure, which cannot compile in makeTree since it
        // returns a QString; inside a void lambda it can, and the same reason wraps the steps
        // below in lambdas called at once.
        const auto file = [&](const QString& relative, const QByteArray& bytes, mode_t mode) {
            QVERIFY(testsupport::writeFile(root + QLatin1Char('/') + relative, bytes));
            QVERIFY(setMode(root + QLatin1Char('/') + relative, mode));
        };
        file(QStringLiteral(".hidden"), "hidden", 0600);
        file(QStringLiteral("run.sh"), "#!/bin/sh\n", 0755);
        file(QStringLiteral("readonly.txt"), QByteArray(50000, 'r'), 0444);
        // A hidden file inside a hidden folder, 20481 bytes of non-zero data with its own mode, so
        // both hidden folders and odd sizes must survive a copy.
        file(QStringLiteral("sub/.dot/inner.bin"), QByteArray(20481, '\1'), 0640);
        file(QStringLiteral("sub/empty.txt"), QByteArray(), 0644);
        [&] { QVERIFY(QDir().mkpath(root + QStringLiteral("/sub/deep/empty"))); }();
        // Set after the writes inside sub, so that 0750 is what a copy of sub must show.
        [&] { QVERIFY(setMode(root + QStringLiteral("/sub"), 0750)); }();
        [&] {
            QVERIFY(makeLink(QStringLiteral("run.sh"), root + QStringLiteral("/link-relative")));
            // Points outside the tree, at outside.txt, which several tests read afterwards to
            // prove that a link was copied or moved as a link and never followed.
            QVERIFY(makeLink(pathOf(QStringLiteral("outside.txt")), root + QStringLiteral("/link-absolute")));
            // Dangling on purpose: a copy that followed links would fail here or make nothing,
            // whereas a faithful copy reproduces the link as it stands.
            QVERIFY(makeLink(QStringLiteral("nowhere"), root + QStringLiteral("/link-dangling")));
            QVERIFY(makeLink(QStringLiteral("sub"), root + QStringLiteral("/link-folder")));
        }();
        return root;
    }

private slots:
    void init()
    {
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
        // A file beside each test's items that tests check after renaming, copying or deleting
        // near links to it.
        QVERIFY(testsupport::writeFile(pathOf(QStringLiteral("outside.txt")), "outside"));
    }

    void cleanup()
    {
        // Restores the time slice that sourceChangedDuringTheCopy sets to zero, so the next test
        // starts with 10ms whatever the last one did.
        platform::setTimeSlice(10ms);
        // Deleting the QTemporaryDir removes the folder and everything left in it.
        folder.reset();
    }

    void renameNeverReplaces_data()
    {
        QTest::addColumn<QString>("source"); // "file", "folder", "link", "dangling" or "missing"
        QTest::addColumn<QString>("taken");  // what is at the target: "", "file", "folder", "dangling"
        QTest::addColumn<bool>("done");
        QTest::addColumn<int>("error");
        QTest::newRow("file to a free name") << "file" << "" << true << 0;
        QTest::newRow("folder to a free name") << "folder" << "" << true << 0;
        QTest::newRow("link item, renamed as the link") << "link" << "" << true << 0;
        QTest::newRow("dangling link item") << "dangling" << "" << true << 0;
        QTest::newRow("file onto a file") << "file" << "file" << false << EEXIST;
        QTest::newRow("file onto a folder") << "file" << "folder" << false << EEXIST;
        QTest::newRow("file onto a dangling link") << "file" << "dangling" << false << EEXIST;
        QTest::newRow("folder onto a folder") << "folder" << "folder" << false << EEXIST;
        QTest::newRow("missing source") << "missing" << "" << false << ENOENT;
    }
    // Each row builds one source kind at "from" and one occupant at "to", renames, then checks the
    // whole temporary folder: unchanged on failure, or moved exactly on success.
    void renameNeverReplaces()
    {
        QFETCH(QString, source);
        QFETCH(QString, taken);
        QFETCH(bool, done);
        QFETCH(int, error);
        const QString from = pathOf(QStringLiteral("from"));
        const QString to = pathOf(QStringLiteral("to"));
        // "missing" matches no branch, so nothing exists at from and the rename must report
        // ENOENT.
        if (source == QLatin1String("file"))
            QVERIFY(testsupport::writeFile(from, "source"));
        else if (source == QLatin1String("folder"))
            QVERIFY(testsupport::writeFile(from + QStringLiteral("/inner"), "inner"));
        else if (source == QLatin1String("link"))
            QVERIFY(makeLink(pathOf(QStringLiteral("outside.txt")), from));
        else if (source == QLatin1String("dangling"))
            QVERIFY(makeLink(QStringLiteral("nowhere"), from));
        if (taken == QLatin1String("file"))
            QVERIFY(testsupport::writeFile(to, "taken"));
        else if (taken == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(to + QStringLiteral("/kept")));
        else if (taken == QLatin1String("dangling"))
            QVERIFY(makeLink(QStringLiteral("elsewhere"), to));
        // Snapshots the whole temporary folder, not just from and to, so any stray entry made or
        // removed anywhere shows up.
        const auto before = treeSnapshot(folder->path());

        const engine::DiskOutcome outcome = engine::renameNoReplace(from, to);
        QCOMPARE(outcome.done, done);
        QCOMPARE(outcome.error, error);
        // No row involves permissions, so a refusal to write must never be reported here, not even
        // for EEXIST or ENOENT.
        QVERIFY(!outcome.writeRefused);
        if (!done) {
            // A failed rename must leave everything as it was: a taken target keeps its contents,
            // such as the folder's "kept" entry or the dangling link to "elsewhere".
            QCOMPARE(treeSnapshot(folder->path()), before);
            return;
        }
        auto expected = before;
        // Builds the expected tree by moving every snapshot entry under "from" to the same path
        // under "to".
        for (const QString& key : before.keys()) {
            if (key == QLatin1String("from") || key.startsWith(QLatin1String("from/")))
                expected.insert(QStringLiteral("to") + key.mid(4), expected.take(key));
        }
        QCOMPARE(treeSnapshot(folder->path()), expected);
        // Renaming the link item must move the link, not touch the file it points at.
        QCOMPARE(testsupport::readFile(pathOf(QStringLiteral("outside.txt"))), QByteArray("outside"));
    }

    // Flushed to disk or not (a copy whose source is deleted next), the copy is the same.
    void copyReproducesATree_data()
    {
        QTest::addColumn<modUsefulFunctions::CopyFlush>("flush");
        QTest::newRow("left in the page cache") << modUsefulFunctions::CopyFlush::None;
        QTest::newRow("flushed to disk") << modUsefulFunctions::CopyFlush::Disk;
    }
    // The copy's snapshot must equal the source's taken beforehand, and the source must still
    // equal it afterwards, so copying neither loses anything nor alters the original.
    void copyReproducesATree()
    {
        QFETCH(modUsefulFunctions::CopyFlush, flush);
        const QString source = makeTree(QStringLiteral("tree"));
        // The root gets its own unusual mode, which the permissions comparison below checks, since
        // the snapshot is compared root against root.
        QVERIFY(setMode(source, 0711));
        const auto before = treeSnapshot(source);
        QStringList told;
        const engine::ItemCopy copy = engine::copyItem(
            source, pathOf(QStringLiteral("copy")),
            [&told](const QString& name, const QString& copyName) { told << name + QStringLiteral(" > ") + copyName; },
            flush);
        QVERIFY(copy.outcome.done);
        QCOMPARE(treeSnapshot(pathOf(QStringLiteral("copy"))), before);
        QCOMPARE(treeSnapshot(source), before);
        QCOMPARE(QFileInfo(pathOf(QStringLiteral("copy"))).permissions(), QFileInfo(source).permissions());
        // Files only, in name order, hidden ones included.
        QCOMPARE(told, (QStringList{".hidden > .hidden", "readonly.txt > readonly.txt", "run.sh > run.sh",
                                    "inner.bin > inner.bin", "empty.txt > empty.txt"}));
        QCOMPARE(testsupport::readFile(pathOf(QStringLiteral("outside.txt"))), QByteArray("outside"));
    }

    void copyOfOneItem_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("empty file") << "empty";
        QTest::newRow("file of two chunks") << "file";
        QTest::newRow("link to a file") << "link";
        QTest::newRow("dangling link") << "dangling";
        QTest::newRow("empty folder") << "folder";
    }
    // Copies one item of each kind and checks that the copy matches the source entry; links must
    // stay links, dangling or not.
    void copyOfOneItem()
    {
        QFETCH(QString, kind);
        const QString source = pathOf(QStringLiteral("item"));
        const QString target = pathOf(QStringLiteral("out/item copy"));
        // The target's parent is made beforehand so the copy only has to create the item itself.
        QVERIFY(QDir().mkpath(pathOf(QStringLiteral("out"))));
        if (kind == QLatin1String("empty"))
            QVERIFY(testsupport::writeFile(source, QByteArray()));
        else if (kind == QLatin1String("file"))
            QVERIFY(testsupport::writeFile(source, QByteArray(40000, 'x')));
        else if (kind == QLatin1String("link"))
            QVERIFY(makeLink(pathOf(QStringLiteral("outside.txt")), source));
        else if (kind == QLatin1String("dangling"))
            QVERIFY(makeLink(QStringLiteral("nowhere"), source));
        else
            QVERIFY(QDir().mkpath(source));
        int told = 0;
        const engine::ItemCopy copy = engine::copyItem(source, target, [&told](const QString&, const QString&) { ++told; });
        QVERIFY(copy.outcome.done);
        // The callback fires for files found inside a copied folder; a single file or link copied
        // directly reports nothing.
        QCOMPARE(told, 0); // the caller says what a single item's copy is
        // Both entries are read from snapshots of the same folder, so the copy and its source are
        // described in the same terms.
        QCOMPARE(treeSnapshot(folder->path()).value(QStringLiteral("out/item copy")),
                 treeSnapshot(folder->path()).value(QStringLiteral("item")));
        QCOMPARE(isLink(target), isLink(source));
    }

    void copyRefusesATakenTarget_data()
    {
        QTest::addColumn<bool>("folderSource");
        QTest::addColumn<QString>("taken");
        QTest::newRow("file onto a file") << false << "file";
        QTest::newRow("file onto a link") << false << "link";
        QTest::newRow("folder onto a folder") << true << "folder";
        QTest::newRow("folder onto a dangling link") << true << "dangling";
    }
    // Every row puts something at the target; the copy must fail with EEXIST and the whole
    // temporary folder must stay as it was.
    void copyRefusesATakenTarget()
    {
        QFETCH(bool, folderSource);
        QFETCH(QString, taken);
        const QString source = folderSource ? makeTree(QStringLiteral("tree")) : pathOf(QStringLiteral("file"));
        if (!folderSource)
            QVERIFY(testsupport::writeFile(source, "source"));
        const QString target = pathOf(QStringLiteral("taken"));
        if (taken == QLatin1String("file"))
            QVERIFY(testsupport::writeFile(target, "someone's"));
        else if (taken == QLatin1String("link"))
            QVERIFY(makeLink(pathOf(QStringLiteral("outside.txt")), target));
        else if (taken == QLatin1String("dangling"))
            QVERIFY(makeLink(pathOf(QStringLiteral("would-be-made")), target));
        else
            QVERIFY(testsupport::writeFile(target + QStringLiteral("/kept"), "kept"));
        const auto before = treeSnapshot(folder->path());
        const engine::ItemCopy copy = engine::copyItem(source, target, {});
        QVERIFY(!copy.outcome.done);
        QCOMPARE(copy.outcome.error, EEXIST);
        QVERIFY(!copy.outcome.writeRefused);
        QCOMPARE(treeSnapshot(folder->path()), before);
    }

    // Entries without contents fail the copy; the rest is still copied, and the source stays
    // whole.
    void copyFailsOnWhatItCannotCopy_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("socket") << "socket";
    }
    // A FIFO or socket is placed deep inside the tree; the copy must fail, yet every other entry
    // must still be copied and the source left intact.
    void copyFailsOnWhatItCannotCopy()
    {
        QFETCH(QString, kind);
        const QString source = makeTree(QStringLiteral("tree"));
        // Placed inside sub, so the failure happens partway through the walk, after other entries
        // have already been copied.
        const QString odd = source + QStringLiteral("/sub/odd");
        if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(native(odd).constData(), 0600), 0);
        } else {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            QVERIFY(fd >= 0);
            // Zero-initialized, so the path copied below without its terminating zero still ends
            // in one, as the size check guarantees room for it.
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            const QByteArray name = native(odd);
            QVERIFY(size_t(name.size()) < sizeof address.sun_path);
            std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
            // Binding makes the socket entry appear on disk; closing the descriptor afterwards
            // leaves the entry in place.
            QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            ::close(fd);
        }
        const auto before = treeSnapshot(source);
        const engine::ItemCopy copy = engine::copyItem(source, pathOf(QStringLiteral("copy")), {});
        QVERIFY(!copy.outcome.done);
        QVERIFY(!copy.outcome.writeRefused);
        QCOMPARE(treeSnapshot(source), before);
        auto copied = treeSnapshot(pathOf(QStringLiteral("copy")));
        auto expected = before;
        // The entry that cannot be copied is missing from the copy; everything else must match the
        // source.
        expected.remove(QStringLiteral("sub/odd"));
        // Still open to its owner alone: its entries were not all copied.
        expected.insert(QStringLiteral("sub"), QStringLiteral("dir 0750"));
        QCOMPARE(copied, expected);
        // Nor is a single FIFO item copied.
        QVERIFY(!engine::copyItem(odd, pathOf(QStringLiteral("odd copy")), {}).outcome.done);
        QVERIFY(!QFileInfo::exists(pathOf(QStringLiteral("odd copy"))));
    }

    // The target lies inside the source: the walk meets its own copy and stops there.
    void copyIntoItsOwnSubfolderEnds()
    {
        // The target lies under sub, so a walk of the source would find the copy it is making and,
        // without stopping, copy it into itself again and again.
        const QString source = makeTree(QStringLiteral("tree"));
        const auto before = treeSnapshot(source);
        const engine::ItemCopy copy = engine::copyItem(source, source + QStringLiteral("/sub/copy"), {});
        QVERIFY(!copy.outcome.done);
        const auto after = treeSnapshot(source);
        // Every entry that existed beforehand is unchanged; entries the partial copy added under
        // sub/copy are allowed.
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QCOMPARE(after.value(it.key()), it.value());
        // No second level of copy-inside-copy, which shows the walk did not descend into its own
        // output.
        QVERIFY(!after.contains(QStringLiteral("sub/copy/sub/copy")));
    }

    // A file written to while it is copied has no complete copy.
    void sourceChangedDuringTheCopy()
    {
        const QString source = pathOf(QStringLiteral("growing.bin"));
        // About a million bytes, enough for the copy to still be running when the main thread
        // writes to the source.
        QVERIFY(testsupport::writeFile(source, QByteArray(20480 * 50, 'g')));
        // Made a while ago, so that the write below moves its modification time.
        const struct timespec longAgo[2] = {{1000000000, 0}, {1000000000, 0}};
        // Sets both access and modification time to one fixed past value, so the write below gives
        // the file a modification time that differs from the one the copy saw when it started.
        QCOMPARE(::utimensat(AT_FDCWD, native(source).constData(), longAgo, 0), 0);
        platform::setTimeSlice(0ms);
        bool done = false;
        engine::DiskOutcome outcome;
        platform::Thread worker;
        // The copy runs on a worker thread so that this thread can write to the source while it is
        // still running; outcome and done are read here only after done turns true.
        worker.setRunHandler([&] {
            outcome = engine::copyItem(source, pathOf(QStringLiteral("copy.bin")), {}).outcome;
            done = true;
        });
        worker.Run();
        // Written to once the copy is under way.
        QVERIFY(platform::waitUntil([&] { return QFileInfo(pathOf(QStringLiteral("copy.bin"))).size() > 0; }, 20000));
        // If the copy had already finished, the write would come too late and the test would prove
        // nothing.
        QVERIFY(!done);
        {
            QFile file(source);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Overwrites seven bytes in the middle, leaving the size the same, so only the
            // contents and the modification time show the change.
            file.seek(100);
            file.write("changed");
        }
        QVERIFY(platform::waitUntil([&] { return done; }, 20000));
        QVERIFY(!outcome.done);
        QVERIFY(!outcome.writeRefused);
    }

    // Only what was copied, as it was copied, goes; what appeared or changed since stays, with
    // the folders that hold it.
    void deleteRemovesOnlyWhatWasCopied()
    {
        // The copy made here supplies copy.source, the record of what was copied, which
        // deleteCopiedSource then compares with the current state of the tree.
        const QString source = makeTree(QStringLiteral("tree"));
        engine::ItemCopy copy = engine::copyItem(source, pathOf(QStringLiteral("copy")), {});
        QVERIFY(copy.outcome.done);
        QVERIFY(testsupport::writeFile(source + QStringLiteral("/sub/deep/new.txt"), "new"));
        QVERIFY(testsupport::writeFile(source + QStringLiteral("/run.sh"), "#!/bin/sh\nchanged\n"));
        QVERIFY(QFile::remove(source + QStringLiteral("/.hidden")));
        // Removed and written again with the same bytes: a new entry that was never copied, so it
        // must stay even though its contents match.
        QVERIFY(testsupport::writeFile(source + QStringLiteral("/.hidden"), "hidden"));
        engine::deleteCopiedSource(source, copy.source);
        const auto left = treeSnapshot(source);
        // Only the changed, new and recreated entries remain, along with sub and sub/deep, which
        // hold new.txt; every other file, link and empty folder is gone.
        QCOMPARE(left.keys(), (QStringList{".hidden", "run.sh", "sub", "sub/deep", "sub/deep/new.txt"}));
        QCOMPARE(testsupport::readFile(pathOf(QStringLiteral("outside.txt"))), QByteArray("outside"));

        // Unchanged, everything goes; a link to a folder goes as a link, its folder elsewhere
        // stays.
        const QString other = makeTree(QStringLiteral("other"));
        // A link inside the tree pointing at the earlier copy; deleting it must remove the link,
        // not the folder it points to.
        QVERIFY(makeLink(pathOf(QStringLiteral("copy")), other + QStringLiteral("/link-out")));
        copy = engine::copyItem(other, pathOf(QStringLiteral("other copy")), {});
        QVERIFY(copy.outcome.done);
        engine::deleteCopiedSource(other, copy.source);
        QVERIFY(!QFileInfo::exists(other));
        // QFileInfo::exists follows links, so this also checks that no link is left at the root's
        // path.
        QVERIFY(!isLink(other));
        // A file deep inside the folder that link-out pointed to is still there.
        QVERIFY(QFileInfo::exists(pathOf(QStringLiteral("copy/sub/.dot/inner.bin"))));
    }

    // As a user without the right to write there (CI runs as root, which nothing stops).
    void unwritableFolderIsARefusalOfTheDisk()
    {
        // The items live under "shared" with open modes, so the user the test switches to can
        // reach and read them while locked stays closed to writing.
        const QString shared = pathOf(QStringLiteral("shared"));
        const QString locked = shared + QStringLiteral("/locked");
        QVERIFY(QDir().mkpath(locked));
        QVERIFY(testsupport::writeFile(shared + QStringLiteral("/tree/a.txt"), "a"));
        QVERIFY(testsupport::writeFile(shared + QStringLiteral("/tree/secret.txt"), "secret"));
        QVERIFY(testsupport::writeFile(shared + QStringLiteral("/file.txt"), "file"));
        // QTemporaryDir makes its folder 0700; opening it to 0755 lets another user get through it
        // to shared.
        QVERIFY(setMode(folder->path(), 0755));
        QVERIFY(setMode(shared, 0777));
        QVERIFY(setMode(shared + QStringLiteral("/tree"), 0777));
        QVERIFY(setMode(shared + QStringLiteral("/tree/a.txt"), 0644));
        QVERIFY(setMode(shared + QStringLiteral("/tree/secret.txt"), 0600));
        QVERIFY(setMode(shared + QStringLiteral("/file.txt"), 0644));
        // Readable and searchable for all, writable by none, so copying or renaming into it must
        // be refused.
        QVERIFY(setMode(locked, 0555));
        // Only a user other than the owner is kept out of the 0600 file.
        const bool root = ::geteuid() == 0;
        // Runs the lambda as another user and returns its verdict; each check is folded into one
        // bool for that reason.
        const bool asExpected = testsupport::runUnprivileged([&] {
            const engine::DiskOutcome intoLocked =
                engine::copyItem(shared + QStringLiteral("/file.txt"), locked + QStringLiteral("/file.txt"), {}).outcome;
            const engine::DiskOutcome renamed =
                engine::renameNoReplace(shared + QStringLiteral("/file.txt"), locked + QStringLiteral("/moved.txt"));
            // An unreadable source is no refusal to write.
            const engine::DiskOutcome unreadable =
                engine::copyItem(shared + QStringLiteral("/tree"), shared + QStringLiteral("/tree copy"), {}).outcome;
            // Copying into locked must fail with EACCES and be flagged as a refusal to write; the
            // rename into locked must be flagged the same way, while the unreadable-source copy is
            // checked only when the test started as root.
            return !intoLocked.done && intoLocked.writeRefused && intoLocked.error == EACCES && !renamed.done
                   && renamed.writeRefused && (!root || (!unreadable.done && !unreadable.writeRefused));
        });
        QVERIFY(asExpected);
        // Whatever the unprivileged runs did, file.txt must still hold its original contents.
        QCOMPARE(testsupport::readFile(shared + QStringLiteral("/file.txt")), QByteArray("file"));
        // locked must stay empty, hidden and system entries included, so nothing was copied or
        // moved into it.
        QVERIFY(QDir(locked).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    }
};

// Builds a main function without a GUI application that runs every test slot of tst_DiskActions;
// the moc include below is needed because a Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_DiskActions)
#include "tst_diskactions.moc"
