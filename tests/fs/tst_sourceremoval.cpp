// The removal that ends a move across volumes, and the clean-up of a failed copy, on real volumes
// of the test's own (root alone; skipped where they cannot be mounted): a source goes only while
// its copy stands at the target as the copy made it, and one whose copy another program removed,
// replaced or made unreadable meanwhile stays under its own name, named at the run's end with
// what became of its copy; a failed or stopped copy removes every name it made of a file under
// several names; a move off a libfuse 2 volume, whose program gives a second name a node number
// of its own and has no rename that refuses a taken name, completes, and keeps a source edited
// after its copy, and one saved over, or written to through a descriptor opened before, right
// while its set-aside goes, and a failed copy onto one leaves nothing there; a file of two names
// copies onto FUSE volumes as one file under both, and moves off them with no false change; links
// move onto a volume that cannot set their own times, and no file takes a link's times.

#include "CarryOutWindow.h"
#include "DiskEntries.h"
#include "EditorSave.h"
#include "MovesAcrossFileSystems.h"
#include "ScratchFileSystem.h"
#include "TestFolders.h"
#include "Unprivileged.h"

#include "app/BundleResources.h"
#include "fs/CallSeams.h"
#include "fs/CheckedRemoval.h"
#include "fs/DiskActions.h"
#include "fs/FileDescriptor.h"
#include "mainwindow/frmMain.h"
#include "platform/ListControl.h"
#include "platform/Threads.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using testsupport::native;
using testsupport::treeSnapshot;

namespace {

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Every path under the folder that names an entry a removal set aside.
QStringList asideNamesIn(const QString& folder)
{
    QStringList aside;
    const QStringList all = treeSnapshot(folder).keys();
    for (const QString& path : all) {
        if (QFileInfo(path).fileName().startsWith(QLatin1String("aside-")))
            aside << path;
    }
    return aside;
}

// The message for the sources of moves kept for their copies, with its lines.
QString keptForTheirCopiesMessage(const QStringList& lines)
{
    return QStringLiteral("message: These originals of moved items were copied but could not be removed. They stay "
                          "where they are, each for the reason given; where the reason is its copy's, the copy is not "
                          "(or no longer) at the target as the move made it.\n")
           + lines.join(QLatin1Char('\n'));
}

} // namespace

class tst_SourceRemoval : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> folder;
    // The volumes the items are moved off: "tmpfs", "bindfs" (a folder passed through FUSE, whose
    // files are compared byte for byte with their copies before they go) and "fuse2 passthrough"
    // (the tests' own libfuse 2 volume).
    testsupport::ScratchFileSystems fileSystems{{
        {QStringLiteral("bindfs"), {.type = QStringLiteral("bindfs")}},
        {QStringLiteral("fuse2 passthrough"), {.type = QStringLiteral("fuse2 passthrough")}},
    }};
    testsupport::CarryOutWindow carrying;

private slots:
    void init()
    {
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
    }

    void cleanup()
    {
        fs::setRemovalCheckedCall({});
        fs::setRenameStepCall({});
        fs::setRemovalBatchCall({});
        fs::setFlushCall({});
        fs::setCopyMadeCall({});
        platform::setTimeSlice(10ms);
        folder.reset();
    }

    void cleanupTestCase()
    {
        carrying.reset();
        fileSystems.clear();
    }

    // A move's source goes only while its copy stands at the target as the copy made it. Another
    // program, at the moment right before the source's removal, removes its copy, puts another
    // file of the same bytes in its copy's place, makes the copy's folder one its user may not
    // search, or (where the source is compared byte for byte with its copy) makes the copy one
    // she may not read: the source stays under its own name (never under a name it was set
    // aside under), and the run's end names it with what became of its copy, not as a source
    // that could not be removed. A copy cut short or rewritten shorter in place (the same file) is
    // no longer as the copy made it either. A file, and a folder whose second file's copy meets it (its first
    // goes, and it holds what was kept). Moved by a plain user off tmpfs, where the source is not
    // read again, and off bindfs, where it is compared byte for byte, into the temporary folder.
    void sourceStaysWhereItsCopyIsNoLongerAsMade_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("folderItem");
        QTest::addColumn<QString>("meanwhile");
        for (const char* kind : {"tmpfs", "bindfs"}) {
            for (const bool folderItem : {false, true}) {
                QStringList meanwhile{"its copy removed", "its copy replaced by a file of the same bytes",
                                      "its copy's folder made unsearchable", "its copy cut short in place",
                                      "its copy rewritten shorter in place"};
                if (QByteArray(kind) == "bindfs")
                    meanwhile << "its copy made unreadable";
                for (const QString& what : meanwhile)
                    QTest::addRow("%s, a %s, %s", kind, folderItem ? "folder" : "file", qPrintable(what))
                        << QString::fromLatin1(kind) << folderItem << what;
            }
        }
    }
    void sourceStaysWhereItsCopyIsNoLongerAsMade()
    {
        QFETCH(QString, kind);
        QFETCH(bool, folderItem);
        QFETCH(QString, meanwhile);
        const QString items = fileSystems.rowFolder(kind);
        if (items.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(kind)));
        QCOMPARE(::chmod(native(folder->path()).constData(), 0777), 0);
        const QString out = folder->filePath(QStringLiteral("out"));
        const QString item = items + (folderItem ? QStringLiteral("/album") : QStringLiteral("/photo.jpg"));
        const QString target = out + QLatin1Char('/') + QFileInfo(item).fileName();
        const QString kept = folderItem ? item + QStringLiteral("/b.jpg") : item;
        const QString copy = folderItem ? target + QStringLiteral("/b.jpg") : target;
        const QByteArray bytes(3000, 'b');
        carrying.window();

        QStringList rows;
        QStringList asked;
        bool done = false;
        {
            std::optional<testsupport::ActingAsNobody> nobody;
            if (::geteuid() == 0)
                QVERIFY(nobody.emplace().acting());
            QVERIFY(QDir().mkpath(out));
            if (folderItem)
                QVERIFY(testsupport::writeFile(item + QStringLiteral("/a.jpg"), "a"));
            QVERIFY(testsupport::writeFile(kept, bytes));
            // Past the tick of the volume's clock: a time that close to the copy would have the
            // source compared with its copy anyway.
            std::this_thread::sleep_for(50ms);
            const QString copyFolder = QFileInfo(copy).path();
            fs::setRemovalCheckedCall([&](int, const QByteArray& name, bool) {
                if (done || name != native(QFileInfo(kept).fileName()))
                    return;
                const QByteArray at = native(copy);
                if (meanwhile == QLatin1String("its copy removed")) {
                    done = ::unlink(at.constData()) == 0;
                } else if (meanwhile.contains(QLatin1String("same bytes"))) {
                    done = testsupport::writeFile(copy + QStringLiteral(".new"), bytes)
                           && ::rename(native(copy + QStringLiteral(".new")).constData(), at.constData()) == 0;
                } else if (meanwhile.contains(QLatin1String("in place"))) {
                    // The same file, its number and birth kept: only its length tells the change.
                    const bool rewrite = meanwhile.contains(QLatin1String("rewritten"));
                    const int file = ::open(at.constData(), O_WRONLY | O_CLOEXEC);
                    done = file >= 0 && ::ftruncate(file, rewrite ? 0 : off_t(bytes.size() / 2)) == 0
                           && (!rewrite || ::pwrite(file, "other", 5, 0) == 5);
                    if (file >= 0)
                        ::close(file);
                } else if (meanwhile.contains(QLatin1String("unsearchable"))) {
                    done = ::chmod(native(copyFolder).constData(), 0600) == 0;
                } else {
                    done = ::chmod(at.constData(), 0) == 0;
                }
            });
            rows = carrying.renameInto({item}, out, true, &asked);
            ::chmod(native(copyFolder).constData(), 0755);
            ::chmod(native(copy).constData(), 0644);
        }
        QVERIFY(done);
        // The copy was whole and checked when its source's removal began.
        QCOMPARE(rows, QStringList{"ok " + target});
        const QString why = meanwhile == QLatin1String("its copy removed") ? QStringLiteral("Its copy is no longer at the target")
                            : meanwhile.contains(QLatin1String("same bytes")) || meanwhile.contains(QLatin1String("in place"))
                                ? QStringLiteral("Another file or folder stands in its copy's place at the target, or "
                                                 "its copy is no longer as it was made")
                                : QStringLiteral("Its copy at the target could not be checked (Permission denied)");
        QStringList lines{kept + QStringLiteral(": ") + why};
        if (folderItem)
            lines << item + QStringLiteral(": It holds files or folders that could not be removed");
        QCOMPARE(asked, QStringList{keptForTheirCopiesMessage(lines)});
        QCOMPARE(testsupport::readFile(kept), bytes);
        QCOMPARE(asideNamesIn(items), QStringList());
        if (folderItem) {
            QCOMPARE(entriesOf(item), QStringList{QStringLiteral("b.jpg")});
            QCOMPARE(testsupport::readFile(target + QStringLiteral("/a.jpg")), QByteArray("a"));
        }
        QCOMPARE(QFileInfo::exists(copy), meanwhile != QLatin1String("its copy removed"));
        // The item's Before row points where it stands whole: at its source where that stayed
        // for its own copy, at the target where the folder's copy stands and a file inside it
        // stayed.
        const frmMain& window = carrying.window();
        QCOMPARE(window.lstBefore->List(0), folderItem ? target : item);
        QCOMPARE(window.lstBefore->RowPicture(0).cacheKey(),
                 folderItem ? bundle::imgCheck().cacheKey() : bundle::imgX().cacheKey());
    }

    // A move's sources go in batches, a folder's entries at a time. Between two batches another
    // user who may rename entries in the target folder moves the copy's top folder into a folder
    // of hers: every source entry left stays, under its own name, named at the run's end as one
    // whose copy is no longer at the target; what went before stays gone, its copy whole where
    // she put it.
    void sourceStaysOnceItsCopysTopIsMovedAway()
    {
        const QString items = fileSystems.rowFolder(QStringLiteral("tmpfs"));
        if (items.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(QStringLiteral("tmpfs"))));
        const QString out = folder->filePath(QStringLiteral("out"));
        const QString hers = folder->filePath(QStringLiteral("hers"));
        const QString item = items + QStringLiteral("/album");
        const QString target = out + QStringLiteral("/album");
        QVERIFY(QDir().mkpath(out));
        QVERIFY(QDir().mkpath(hers));
        for (const char* name : {"/a/a1.jpg", "/b/b1.jpg", "/b/b2.jpg", "/c.jpg"})
            QVERIFY(testsupport::writeFile(item + QLatin1String(name), QByteArray("item's ") + name));
        // Past the tick of the volume's clock: a time that close to the copy would have the
        // source compared with its copy anyway.
        std::this_thread::sleep_for(50ms);
        int batches = 0;
        bool moved = false;
        fs::setRemovalBatchCall([&](std::size_t) {
            if (++batches == 2)
                moved = ::rename(native(target).constData(), native(hers + QStringLiteral("/album")).constData()) == 0;
        });
        const auto noCall = qScopeGuard([] { fs::setRemovalBatchCall({}); });
        QStringList asked;
        const QStringList rows = carrying.renameInto({item}, out, true, &asked);
        QVERIFY(moved);
        QCOMPARE(rows, QStringList{"ok " + target});
        // The first batch, the first subfolder's file, went before.
        QStringList lines;
        for (const char* kept : {"/a", "/b/b1.jpg", "/b/b2.jpg", "/b", "/c.jpg", ""})
            lines << item + QLatin1String(kept) + QStringLiteral(": Its copy is no longer at the target");
        QCOMPARE(asked, QStringList{keptForTheirCopiesMessage(lines)});
        QCOMPARE(treeSnapshot(item).keys(), (QStringList{"a", "b", "b/b1.jpg", "b/b2.jpg", "c.jpg"}));
        QCOMPARE(asideNamesIn(items), QStringList());
        QCOMPARE(treeSnapshot(hers + QStringLiteral("/album")).keys(),
                 (QStringList{"a", "a/a1.jpg", "b", "b/b1.jpg", "b/b2.jpg", "c.jpg"}));
    }

    // A moved folder's subfolder stays whole where the removal cannot go down into its copy
    // beside it: another program moved that copy away, or put another folder in its place, right
    // before: it is named at the run's end with what became of its copy, and the folder above
    // holds it; what the removal met before it goes.
    void sourceFolderStaysWholeWhereItsCopyCannotBeEntered_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("why");
        QTest::newRow("its copy moved away") << "moved away" << "Its copy is no longer at the target";
        QTest::newRow("another folder in its copy's place")
            << "replaced" << "Another file or folder stands in its copy's place at the target, or its copy is no longer as it was made";
    }
    void sourceFolderStaysWholeWhereItsCopyCannotBeEntered()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QString, why);
        const QString items = fileSystems.rowFolder(QStringLiteral("tmpfs"));
        if (items.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(QStringLiteral("tmpfs"))));
        const QString item = items + QStringLiteral("/album");
        const QString out = folder->filePath(QStringLiteral("out"));
        const QString target = out + QStringLiteral("/album");
        QVERIFY(testsupport::writeFile(item + QStringLiteral("/a.jpg"), "a"));
        QVERIFY(testsupport::writeFile(item + QStringLiteral("/sub/c.jpg"), "c"));
        QVERIFY(QDir().mkpath(out));
        bool done = false;
        fs::setRemovalCheckedCall([&](int, const QByteArray& name, bool) {
            if (done || name != "a.jpg")
                return;
            const QByteArray sub = native(target + QStringLiteral("/sub"));
            done = ::rename(sub.constData(), native(out + QStringLiteral("/elsewhere")).constData()) == 0
                   && (meanwhile != QLatin1String("replaced") || ::mkdir(sub.constData(), 0755) == 0);
        });
        QStringList asked;
        QCOMPARE(carrying.renameInto({item}, out, true, &asked), QStringList{"ok " + target});
        QVERIFY(done);
        QCOMPARE(asked, QStringList{keptForTheirCopiesMessage(
                            {item + QStringLiteral("/sub: ") + why,
                             item + QStringLiteral(": It holds files or folders that could not be removed")})});
        QCOMPARE(entriesOf(item), QStringList{QStringLiteral("sub")});
        QCOMPARE(testsupport::readFile(item + QStringLiteral("/sub/c.jpg")), QByteArray("c"));
        QCOMPARE(asideNamesIn(items), QStringList());
    }

    // A failed or stopped copy removes every name it made, a later name of a file of several
    // names too: a folder holding a.jpg, b.jpg (a second name of it) and a FIFO, which fails the
    // copy, leaves nothing at the target and says nothing of what it made, copied or moved
    // across volumes, so that the same run goes through once the FIFO is gone; and so does a
    // Stop once both names are made, at the subfolder after them.
    void failedCopyRemovesEveryNameItMade_data()
    {
        QTest::addColumn<bool>("move");
        QTest::addColumn<bool>("stopped");
        for (const bool stopped : {false, true}) {
            for (const bool move : {false, true})
                QTest::addRow("%s, %s", stopped ? "a Stop" : "a FIFO", move ? "moved" : "copied") << move << stopped;
        }
    }
    void failedCopyRemovesEveryNameItMade()
    {
        QFETCH(bool, move);
        QFETCH(bool, stopped);
        const QString item = folder->filePath(QStringLiteral("items/album"));
        const QString out = folder->filePath(QStringLiteral("out"));
        const QString target = out + QStringLiteral("/album");
        QVERIFY(testsupport::writeFile(item + QStringLiteral("/a.jpg"), "photo"));
        QCOMPARE(::link(native(item + QStringLiteral("/a.jpg")).constData(), native(item + QStringLiteral("/b.jpg")).constData()), 0);
        const QString fifo = item + QStringLiteral("/c.fifo");
        if (stopped)
            QVERIFY(testsupport::writeFile(item + QStringLiteral("/z/e.txt"), "e"));
        else
            QCOMPARE(::mkfifo(native(fifo).constData(), 0600), 0);
        QVERIFY(QDir().mkpath(out));
        // Within the temporary folder's file system, a move would rename.
        const testsupport::MovesAcrossFileSystems across;
        const auto before = treeSnapshot(folder->filePath(QStringLiteral("items")));
        QStringList cleanUp;
        const auto named = [&cleanUp](const fs::RemovalReport& report) {
            for (const fs::LeftBehind& left : report.leftBehind)
                cleanUp << left.path;
            for (const fs::SetAside& aside : report.setAside)
                cleanUp << aside.now;
        };

        if (!stopped) {
            QStringList asked;
            QCOMPARE(carrying.renameInto({item}, out, move, &asked), QStringList{"error Write Error: " + target});
            QCOMPARE(asked, QStringList{QStringLiteral("message: These files and folders could not be copied, each for "
                                                       "the reason given. Each ended the copy of its item, which failed "
                                                       "and left the item as it was:\n")
                                        + fifo
                                        + QStringLiteral(": It is not a file, folder or link but a pipe, socket or "
                                                         "device, which cannot be copied")});
        } else {
            // The Stop is asked for once the subfolder after both names is made, and takes
            // effect at the copy's next yield.
            std::atomic<bool> stopAsked{false};
            std::atomic<bool> bothNamesMade{false};
            fs::setCopyMadeCall([&](int descriptor) {
                struct stat made {};
                struct stat second {};
                if (stopAsked || ::fstat(descriptor, &made) != 0 || !S_ISDIR(made.st_mode)
                    || ::lstat(native(target + QStringLiteral("/z")).constData(), &made) != 0)
                    return;
                bothNamesMade = ::lstat(native(target + QStringLiteral("/b.jpg")).constData(), &second) == 0
                                && second.st_nlink == 2;
                stopAsked = true;
            });
            const auto noCall = qScopeGuard([] { fs::setCopyMadeCall({}); });
            platform::setTimeSlice(0ms);
            fs::ItemCopy copy;
            platform::Thread worker;
            worker.setRunHandler([&] { copy = move ? fs::moveItem(item, target, {}) : fs::copyItem(item, target, {}); });
            worker.Run();
            bool killed = false;
            QVERIFY(platform::waitUntil(
                [&] {
                    if (stopAsked && !killed) {
                        worker.Kill();
                        killed = true;
                    }
                    return worker.State() == platform::ThreadState::NotRunning;
                },
                60000));
            QVERIFY(bothNamesMade);
            QVERIFY(copy.stopped);
            named(copy.cleanUp);
        }
        QCOMPARE(cleanUp, QStringList());
        QVERIFY(!QFileInfo::exists(target));
        QCOMPARE(entriesOf(out), QStringList());
        QCOMPARE(treeSnapshot(folder->filePath(QStringLiteral("items"))), before);
        // Nothing of it stands in the way of the same run.
        if (!stopped)
            QVERIFY(QFile::remove(fifo));
        QCOMPARE(carrying.renameInto({item}, out, move), QStringList{"ok " + target});
        struct stat first {};
        struct stat second {};
        QCOMPARE(::lstat(native(target + QStringLiteral("/a.jpg")).constData(), &first), 0);
        QCOMPARE(::lstat(native(target + QStringLiteral("/b.jpg")).constData(), &second), 0);
        QCOMPARE(second.st_ino, first.st_ino);
    }

    // A move off a libfuse 2 volume (as sshfs without use_ino is: no rename that refuses a taken
    // name, and a node number of its own for a second name) completes: each source is set aside
    // by a plain rename onto a fresh name, which keeps its node, and goes once its bytes are
    // found to be its copy's. An edit made there after the
    // copy, of the same length and with the time put back, keeps it, named as changed. A file,
    // and a folder of three files.
    void moveOffALibfuse2VolumeCompletes_data()
    {
        QTest::addColumn<bool>("folderItem");
        QTest::addColumn<bool>("edited");
        for (const bool edited : {false, true}) {
            for (const bool folderItem : {false, true})
                QTest::addRow("a %s%s", folderItem ? "folder" : "file", edited ? ", edited after its copy" : "")
                    << folderItem << edited;
        }
    }
    void moveOffALibfuse2VolumeCompletes()
    {
        QFETCH(bool, folderItem);
        QFETCH(bool, edited);
        const QString kind = QStringLiteral("fuse2 passthrough");
        const QString items = fileSystems.rowFolder(kind);
        if (items.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(kind)));
        const QString item = items + (folderItem ? QStringLiteral("/album") : QStringLiteral("/photo.jpg"));
        const QStringList files = folderItem ? QStringList{"/a.jpg", "/b.jpg", "/sub/c.jpg"} : QStringList{""};
        const QByteArray bytes(20000, 'p');
        for (const QString& file : files)
            QVERIFY(testsupport::writeFile(item + file, bytes));
        // A time long before the copy, which alone would never have it read again.
        const QByteArray edit = native(item + files.last());
        const struct timespec old[2] = {{1500000000, 0}, {1500000000, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, edit.constData(), old, 0), 0);
        const QString out = folder->filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        struct stat outInfo {};
        QCOMPARE(::stat(native(out).constData(), &outInfo), 0);
        // Once the copy is whole: the flush of the target's folder is the move's last step.
        bool changed = false;
        fs::setFlushCall([&](int descriptor, fs::SystemFlush system) {
            struct stat st {};
            if (edited && !changed && ::fstat(descriptor, &st) == 0 && st.st_ino == outInfo.st_ino
                && st.st_dev == outInfo.st_dev) {
                const fs::FileDescriptor file(::open(edit.constData(), O_WRONLY | O_CLOEXEC));
                changed = file.valid() && ::pwrite(file.get(), "P", 1, 0) == 1 && ::futimens(file.get(), old) == 0;
            }
            return system(descriptor) == 0 ? 0 : errno;
        });

        QStringList asked;
        const QString target = out + QLatin1Char('/') + QFileInfo(item).fileName();
        QCOMPARE(carrying.renameInto({item}, out, true, &asked), QStringList{"ok " + target});
        QCOMPARE(changed, edited);
        for (const QString& file : files)
            QCOMPARE(testsupport::readFile(target + file), bytes);
        QCOMPARE(asideNamesIn(items), QStringList());
        if (!edited) {
            QCOMPARE(asked, QStringList());
            QVERIFY(!QFileInfo::exists(item));
            return;
        }
        QStringList lines{QFile::decodeName(edit) + QStringLiteral(": It changed after it was copied")};
        if (folderItem)
            lines << item + QStringLiteral("/sub: It holds files or folders that could not be removed")
                  << item + QStringLiteral(": It holds files or folders that could not be removed");
        QCOMPARE(asked, QStringList{QStringLiteral("message: These originals of moved items were copied but could "
                                                   "not be removed. The copies are complete; the originals stay where "
                                                   "they are.\n")
                                    + lines.join(QLatin1Char('\n'))});
        QByteArray now = bytes;
        now[0] = 'P';
        QCOMPARE(testsupport::readFile(QFile::decodeName(edit)), now);
    }

    // On a libfuse 2 volume (no rename that refuses a taken name), a move's source is set aside
    // in two steps. Another program that, right between the two, saves a newer version over the
    // source, or appends to it through a descriptor it opened before the run, keeps its edit: the
    // newer version, or the source with what was appended, stays under the source's name, nothing
    // is left aside, and the run's end names the source as changed (the copy, made before, is
    // whole).
    void editBetweenTheSetAsideStepsOnALibfuse2VolumeIsKept_data()
    {
        QTest::addColumn<bool>("savedOver"); // else appended to
        QTest::newRow("saved over") << true;
        QTest::newRow("appended to through a descriptor opened before") << false;
    }
    void editBetweenTheSetAsideStepsOnALibfuse2VolumeIsKept()
    {
        QFETCH(bool, savedOver);
        const QString kind = QStringLiteral("fuse2 passthrough");
        const QString items = fileSystems.rowFolder(kind);
        if (items.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(kind)));
        const QString item = items + QStringLiteral("/photo.jpg");
        const QByteArray bytes(20000, 'p');
        QVERIFY(testsupport::writeFile(item, bytes));
        fs::FileDescriptor opened(savedOver ? -1 : ::open(native(item).constData(), O_WRONLY | O_APPEND | O_CLOEXEC));
        QVERIFY(savedOver || opened.valid());
        const QString out = folder->filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        bool edited = false;
        fs::setRenameStepCall([&](int fromFolder, const char* from, int, const char* to) {
            if (edited || !QByteArray(to).startsWith(fs::kAsideNamePrefix))
                return;
            edited = savedOver ? testsupport::saveOver(fromFolder, from, "version 2")
                               : ::write(opened.get(), "appended", 8) == 8;
        });

        QStringList asked;
        const QString target = out + QStringLiteral("/photo.jpg");
        QCOMPARE(carrying.renameInto({item}, out, true, &asked), QStringList{"ok " + target});
        QVERIFY(edited);
        QCOMPARE(testsupport::readFile(target), bytes);
        QCOMPARE(testsupport::readFile(item), savedOver ? QByteArray("version 2") : bytes + "appended");
        // The volume's program keeps a removed name of a file still open under a hidden one until
        // its close.
        opened.reset();
        QCOMPARE(entriesOf(items), QStringList{QStringLiteral("photo.jpg")});
        QCOMPARE(asked, QStringList{QStringLiteral("message: These originals of moved items were copied but could "
                                                   "not be removed. The copies are complete; the originals stay where "
                                                   "they are.\n")
                                    + item + QStringLiteral(": It changed after it was copied")});
    }

    // A failed copy onto a libfuse 2 volume leaves nothing there: its clean-up sets each entry it
    // made aside by a plain rename onto a fresh name, which keeps its node, and removes it as the
    // entry made. A folder
    // whose FIFO fails the copy after two files and a subfolder's file are made.
    void failedCopyOntoALibfuse2VolumeLeavesNothing()
    {
        const QString kind = QStringLiteral("fuse2 passthrough");
        const QString out = fileSystems.rowFolder(kind);
        if (out.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(kind)));
        const QString item = folder->filePath(QStringLiteral("album"));
        for (const char* file : {"/a.jpg", "/b.jpg", "/sub/c.jpg"})
            QVERIFY(testsupport::writeFile(item + QLatin1String(file), QByteArray(5000, 'p')));
        QCOMPARE(::mkfifo(native(item + QStringLiteral("/z.fifo")).constData(), 0600), 0);
        const auto before = treeSnapshot(item);
        const fs::ItemCopy copy = fs::copyItem(item, out + QStringLiteral("/album"), {});
        QVERIFY(!copy.outcome.done);
        QVERIFY(copy.cleanUp.leftBehind.empty() && copy.cleanUp.setAside.empty());
        QCOMPARE(entriesOf(out), QStringList());
        QCOMPARE(treeSnapshot(item), before);
    }

    // A file of two names copies onto a FUSE volume as cp -a and mv copy it, one file under both
    // names there, where the volume gives the later name a node of its own (the libfuse 2
    // volume: a number of its own; bindfs: the same number, a handle of its own): a folder
    // holding p.jpg and q.jpg, copied and moved from the temporary folder. A copy that fails
    // after both names are made (a FIFO after them) leaves nothing there: its clean-up, which
    // comes after the volume's cache of the names expired, knows each by what it recorded of it.
    void fileOfTwoNamesCopiesOntoFuse_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("move");
        QTest::addColumn<bool>("fails");
        for (const char* kind : {"fuse2 passthrough", "bindfs"}) {
            QTest::addRow("%s, copied", kind) << QString::fromLatin1(kind) << false << false;
            QTest::addRow("%s, moved", kind) << QString::fromLatin1(kind) << true << false;
            QTest::addRow("%s, a failed copy", kind) << QString::fromLatin1(kind) << false << true;
        }
    }
    void fileOfTwoNamesCopiesOntoFuse()
    {
        QFETCH(QString, kind);
        QFETCH(bool, move);
        QFETCH(bool, fails);
        const QString out = fileSystems.rowFolder(kind);
        if (out.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(kind)));
        const QString item = folder->filePath(QStringLiteral("album"));
        const QByteArray bytes(20000, 'p');
        QVERIFY(testsupport::writeFile(item + QStringLiteral("/p.jpg"), bytes));
        QCOMPARE(::link(native(item + QStringLiteral("/p.jpg")).constData(), native(item + QStringLiteral("/q.jpg")).constData()), 0);
        if (fails)
            QCOMPARE(::mkfifo(native(item + QStringLiteral("/z.fifo")).constData(), 0600), 0);
        const auto before = treeSnapshot(item);
        const QString target = out + QStringLiteral("/album");

        if (fails) {
            // The clean-up comes past the volume's cache of what the names showed as they were
            // made (a second): the FIFO is looked at after a wait.
            fs::setCopyEntryCall([](const QByteArray& source) {
                if (source.endsWith("/z.fifo"))
                    std::this_thread::sleep_for(1200ms);
            });
            const auto noCall = qScopeGuard([] { fs::setCopyEntryCall({}); });
            const fs::ItemCopy copy = fs::copyItem(item, target, {});
            QVERIFY(!copy.outcome.done);
            QVERIFY(copy.outcome.stoppedBy);
            QCOMPARE(copy.outcome.stoppedBy->path, item + QStringLiteral("/z.fifo"));
            QVERIFY(copy.cleanUp.leftBehind.empty() && copy.cleanUp.setAside.empty());
            QCOMPARE(entriesOf(out), QStringList());
            QCOMPARE(treeSnapshot(item), before);
            return;
        }
        QStringList asked;
        QCOMPARE(carrying.renameInto({item}, QFileInfo(out).absoluteFilePath(), move, &asked), QStringList{"ok " + target});
        QCOMPARE(asked, QStringList());
        QCOMPARE(QFileInfo::exists(item), !move);
        QCOMPARE(entriesOf(target), (QStringList{"p.jpg", "q.jpg"}));
        QCOMPARE(asideNamesIn(out), QStringList());
        for (const char* name : {"/p.jpg", "/q.jpg"}) {
            QCOMPARE(testsupport::readFile(target + QLatin1String(name)), bytes);
            struct stat st {};
            QCOMPARE(::lstat(native(target + QLatin1String(name)).constData(), &st), 0);
            QCOMPARE(st.st_nlink, nlink_t(2));
        }
        // One file under both names: a write through one shows under the other.
        {
            const fs::FileDescriptor file(::open(native(target + QStringLiteral("/p.jpg")).constData(), O_WRONLY | O_CLOEXEC));
            QVERIFY(file.valid());
            QCOMPARE(::pwrite(file.get(), "P", 1, 0), ssize_t(1));
        }
        QCOMPARE(testsupport::readFile(target + QStringLiteral("/q.jpg")).left(2), QByteArray("Pp"));
    }

    // A file of two names moved off a FUSE volume goes with its copies' bytes under each name,
    // not with a status-change time or a handle: on the libfuse 2 volume the set-aside and
    // removal of p.jpg move the time both names share, which q.jpg shows once the volume's cache
    // of it expires (its look comes over a second after its copy); on bindfs q.jpg has a handle
    // of its own. Neither is a change: the move completes. An edit through q.jpg after the copy,
    // of the same length and with the time put back, keeps both names, as changed.
    void fileOfTwoNamesMovesOffFuse_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("edited");
        for (const char* kind : {"fuse2 passthrough", "bindfs"}) {
            for (const bool edited : {false, true})
                QTest::addRow("%s%s", kind, edited ? ", edited after its copy" : "") << QString::fromLatin1(kind) << edited;
        }
    }
    void fileOfTwoNamesMovesOffFuse()
    {
        QFETCH(QString, kind);
        QFETCH(bool, edited);
        const QString items = fileSystems.rowFolder(kind);
        if (items.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(kind)));
        const QString item = items + QStringLiteral("/album");
        const QByteArray bytes(20000, 'p');
        QVERIFY(testsupport::writeFile(item + QStringLiteral("/p.jpg"), bytes));
        const QByteArray later = native(item + QStringLiteral("/q.jpg"));
        QCOMPARE(::link(native(item + QStringLiteral("/p.jpg")).constData(), later.constData()), 0);
        const struct timespec old[2] = {{1500000000, 0}, {1500000000, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, later.constData(), old, 0), 0);
        const QString out = folder->filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        struct stat outInfo {};
        QCOMPARE(::stat(native(out).constData(), &outInfo), 0);
        // Once the copy is whole (the flush of the target's folder is the move's last step): the
        // edit, where asked.
        bool changed = false;
        fs::setFlushCall([&](int descriptor, fs::SystemFlush system) {
            struct stat st {};
            if (edited && !changed && ::fstat(descriptor, &st) == 0 && st.st_ino == outInfo.st_ino
                && st.st_dev == outInfo.st_dev) {
                const fs::FileDescriptor file(::open(later.constData(), O_WRONLY | O_CLOEXEC));
                changed = file.valid() && ::pwrite(file.get(), "P", 1, 0) == 1 && ::futimens(file.get(), old) == 0;
            }
            return system(descriptor) == 0 ? 0 : errno;
        });
        // q.jpg is looked at past the volume's cache of what its copy read of it (a second):
        // the wait comes once p.jpg is set aside, right before p.jpg's removal.
        fs::setRemovalCheckedCall([](int, const QByteArray& name, bool) {
            if (name == "p.jpg")
                std::this_thread::sleep_for(1200ms);
        });

        QStringList asked;
        const QString target = out + QStringLiteral("/album");
        QCOMPARE(carrying.renameInto({item}, out, true, &asked), QStringList{"ok " + target});
        QCOMPARE(changed, edited);
        for (const char* name : {"/p.jpg", "/q.jpg"})
            QCOMPARE(testsupport::readFile(target + QLatin1String(name)), bytes);
        QCOMPARE(asideNamesIn(items), QStringList());
        if (!edited) {
            QCOMPARE(asked, QStringList());
            QVERIFY(!QFileInfo::exists(item));
            return;
        }
        QCOMPARE(asked, QStringList{QStringLiteral("message: These originals of moved items were copied but could "
                                                   "not be removed. The copies are complete; the originals stay where "
                                                   "they are.\n")
                                    + item + QStringLiteral("/p.jpg: It changed after it was copied\n") + item
                                    + QStringLiteral("/q.jpg: It changed after it was copied\n") + item
                                    + QStringLiteral(": It holds files or folders that could not be removed")});
        QByteArray now = bytes;
        now[0] = 'P';
        QCOMPARE(testsupport::readFile(item + QStringLiteral("/p.jpg")), now);
        QCOMPARE(testsupport::readFile(QFile::decodeName(later)), now);
    }

    // A folder holding links moves onto a FUSE volume whose server cannot set a link's own times
    // (as sftp: it sets the times of what the link reaches, and fails where that is nothing yet,
    // or answers that it takes no such call): the move completes, each link as it was, and no
    // file takes a link's times. album holds a.jpg (of 2001), "link" to it and "later" to
    // sub/x.txt (of 2002), both links of 2017.
    void linksMoveOntoAVolumeThatCannotSetTheirTimes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("refusal"); // 0: the server sets what the link reaches
        for (const char* kind : {"fuse2 passthrough", "bindfs"}) {
            QTest::addRow("%s, as sftp", kind) << QString::fromLatin1(kind) << 0;
            QTest::addRow("%s, not supported", kind) << QString::fromLatin1(kind) << int(EOPNOTSUPP);
        }
    }
    void linksMoveOntoAVolumeThatCannotSetTheirTimes()
    {
        QFETCH(QString, kind);
        QFETCH(int, refusal);
        const QString out = fileSystems.rowFolder(kind);
        if (out.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(kind)));
        const QString item = folder->filePath(QStringLiteral("album"));
        const std::map<QString, time_t> files{{QStringLiteral("/a.jpg"), 978307200},
                                              {QStringLiteral("/sub/x.txt"), 1009843200}};
        for (const auto& [file, time] : files) {
            QVERIFY(testsupport::writeFile(item + file, "bytes"));
            const struct timespec times[2] = {{time, 0}, {time, 0}};
            QCOMPARE(::utimensat(AT_FDCWD, native(item + file).constData(), times, 0), 0);
        }
        const struct timespec linkTimes[2] = {{1500000000, 0}, {1500000000, 0}};
        for (const auto& [link, to] : {std::pair{"/link", "a.jpg"}, std::pair{"/later", "sub/x.txt"}}) {
            QCOMPARE(::symlink(to, native(item + QLatin1String(link)).constData()), 0);
            QCOMPARE(::utimensat(AT_FDCWD, native(item + QLatin1String(link)).constData(), linkTimes, AT_SYMLINK_NOFOLLOW), 0);
        }
        fs::setLinkTimesCall([refusal](int folderFd, const char* name, const struct timespec* times) {
            if (refusal != 0) {
                errno = refusal;
                return -1;
            }
            return ::utimensat(folderFd, name, times, 0);
        });
        const auto noCall = qScopeGuard([] { fs::setLinkTimesCall({}); });

        QStringList asked;
        const QString target = out + QStringLiteral("/album");
        QCOMPARE(carrying.renameInto({item}, out, true, &asked), QStringList{"ok " + target});
        QCOMPARE(asked, QStringList());
        QVERIFY(!QFileInfo::exists(item));
        QCOMPARE(QFile::symLinkTarget(target + QStringLiteral("/link")), target + QStringLiteral("/a.jpg"));
        QCOMPARE(QFile::symLinkTarget(target + QStringLiteral("/later")), target + QStringLiteral("/sub/x.txt"));
        for (const auto& [file, time] : files) {
            struct stat st {};
            QCOMPARE(::lstat(native(target + file).constData(), &st), 0);
            QCOMPARE(st.st_mtim.tv_sec, time);
            QCOMPARE(st.st_atim.tv_sec, time);
            QCOMPARE(testsupport::readFile(target + file), QByteArray("bytes"));
        }
    }
};

QTEST_MAIN(tst_SourceRemoval)
#include "tst_sourceremoval.moc"
