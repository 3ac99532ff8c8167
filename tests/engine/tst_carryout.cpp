// The renaming run's carry-out of an item, on real folders: its choice of how an item goes (a
// folder or a file renamed in place on fusefat, whose rename may lose it, is moved by a copy
// instead), its rows and its tally (what the kernel refused between two file systems is learnt
// once a run), and the run's end messages: a full disk told as such, and in its own words for
// each entry what a move could not remove, what a removal left under a new name or under a
// second name, and the reason each removal met. The other file systems are small ones of the
// test's own (root alone; skipped where they cannot be mounted).

#include "CarryOutWindow.h"
#include "DiskEntries.h"
#include "EditorSave.h"
#include "MovesAcrossFileSystems.h"
#include "RunEndMessages.h"
#include "ScratchFileSystem.h"
#include "TestFolders.h"
#include "Unprivileged.h"

#include "app/BundleResources.h"
#include "engine/CarryOut.h"
#include "engine/RemovalMessages.h"
#include "filters/FilterSetFile.h"
#include "fs/CallSeams.h"
#include "fs/CheckedRemoval.h"
#include "fs/DiskActions.h"
#include "fs/FileCopy.h"
#include "fs/FileDescriptor.h"
#include "fs/NoReplaceRename.h"
#include "mainwindow/frmMain.h"
#include "platform/ListControl.h"
#include "platform/Threads.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <climits>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <map>
#include <optional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using testsupport::makeLink;
using testsupport::native;
using testsupport::notRemovedMessage;
using testsupport::treeSnapshot;

class tst_CarryOut : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> folder;
    // The file systems the rows work on, each mounted by the first test that needs it: "tmpfs"
    // (made read-only under a removal), "fusefat" (whose rename empties folders) and "bindfs" (a
    // folder passed through FUSE by another driver, under a type of its own).
    testsupport::ScratchFileSystems fileSystems{{
        {QStringLiteral("bindfs"), {.type = QStringLiteral("bindfs"), .options = QStringLiteral("subtype=bindfs")}},
    }};
    testsupport::CarryOutWindow carrying; // its window made by the first renaming run
    QString pathOf(const QString& name) const { return folder->filePath(name); }

private slots:
    void init()
    {
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
    }

    void cleanup()
    {
        folder.reset();
    }

    void cleanupTestCase()
    {
        carrying.reset();
        fileSystems.clear();
    }
    // What the kernel refused between two file systems is learnt once a renaming run, not once an
    // item: 20 files copied in one run ask it once where it cannot copy between them.
    void kernelCopyRefusalIsLearntOncePerRun()
    {
        QStringList items;
        for (int i = 0; i < 20; ++i) {
            items << pathOf(QStringLiteral("photo-%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
            QVERIFY(testsupport::writeFile(items.last(), QByteArray(5000, char('a' + i))));
        }
        const QString out = pathOf(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        int calls = 0;
        fs::setKernelCopyCall([&](int, off_t*, int, off_t*, size_t) -> ssize_t {
            ++calls;
            errno = EXDEV;
            return -1;
        });
        const auto systemCopy = qScopeGuard([] { fs::setKernelCopyCall({}); });
        const QStringList rows = carrying.renameInto(items, out, false);
        QCOMPARE(rows.size(), 20);
        for (const QString& row : rows)
            QVERIFY2(row.startsWith(QLatin1String("ok ")), qPrintable(row));
        QCOMPARE(calls, 1);
        QCOMPARE(testsupport::readFile(out + QStringLiteral("/photo-19.jpg")), QByteArray(5000, char('a' + 19)));
    }

    // The run's end names what a move could not remove, in its own words for each entry. Where
    // another program saved a newer version over a source once it was copied, the newer version
    // stays untouched where it is, and the run names it as changed after its copy, with the folder
    // that still holds it. Where another program saved over a source after the removal looked at
    // it, and yet another saved under its name while the removal looked at that newer version set
    // aside, the newer version cannot get its name back: it stays under its new name, and the run
    // names where it now is. Each message names at most its first 500 entries and counts the rest.
    void runEndNamesWhatAMoveCouldNotRemove_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<int>("files"); // in a moved folder; 0 for a moved file
        QTest::newRow("a file changed after its copy") << "after the copy" << 0;
        QTest::newRow("a folder of files changed after their copy") << "after the copy" << 3;
        QTest::newRow("a file set aside") << "after the look" << 0;
        QTest::newRow("a folder of 501 files set aside, one more than the message names") << "after the look" << 501;
    }
    void runEndNamesWhatAMoveCouldNotRemove()
    {
        QFETCH(QString, saved);
        QFETCH(int, files);
        const bool afterTheLook = saved == QLatin1String("after the look");
        const testsupport::MovesAcrossFileSystems across;
        const QString items = pathOf(QStringLiteral("items"));
        const QString item = items + (files ? QStringLiteral("/album") : QStringLiteral("/photo.jpg"));
        const QString holder = files ? item : items; // the folder of the files saved over
        QStringList names;
        for (int i = 1; i <= files; ++i)
            names << QStringLiteral("f%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
        if (!files)
            names << QStringLiteral("photo.jpg");
        const auto version = [](int number, const QString& name) {
            return QStringLiteral("version %1 of %2").arg(number).arg(name).toUtf8();
        };
        for (const QString& name : names)
            QVERIFY(testsupport::writeFile(holder + QLatin1Char('/') + name, version(1, name)));
        const QString out = pathOf(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        struct stat outInfo {};
        QCOMPARE(::stat(native(out).constData(), &outInfo), 0);
        const fs::FileDescriptor holderFolder(::open(native(holder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        QVERIFY(holderFolder.valid());
        // The flush of the target's folder, or of its file system, comes after the copy, before
        // the source goes.
        fs::setFlushCall([&](int descriptor, fs::SystemFlush system) {
            struct stat st {};
            if (!afterTheLook && ::fstat(descriptor, &st) == 0 && st.st_ino == outInfo.st_ino) {
                for (const QString& name : names)
                    testsupport::saveOver(holderFolder.get(), native(name), version(2, name));
            }
            return system(descriptor) == 0 ? 0 : errno;
        });
        const auto systemFlush = qScopeGuard([] { fs::setFlushCall({}); });
        fs::setRemovalLookedCall([&](int folderFd, const QByteArray& name, bool recorded) {
            if (afterTheLook && recorded && name != "album")
                testsupport::saveOver(folderFd, name, version(2, QFile::decodeName(name)));
        });
        fs::setRemovalCheckedCall([&](int folderFd, const QByteArray& name, bool recorded) {
            if (!recorded && name != "album")
                testsupport::saveOver(folderFd, name, version(3, QFile::decodeName(name)));
        });
        const auto noCall = qScopeGuard([] {
            fs::setRemovalLookedCall({});
            fs::setRemovalCheckedCall({});
        });

        QStringList asked;
        const QString target = out + QLatin1Char('/') + QFileInfo(item).fileName();
        QCOMPARE(carrying.renameInto({item}, out, true, &asked), QStringList{"ok " + target});
        std::map<QString, QString> asideOf;
        for (const QString& entry : QDir(holder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            if (names.contains(entry))
                continue;
            QVERIFY2(entry.contains(QRegularExpression(QStringLiteral("^aside-[0-9a-f]{16}$"))), qPrintable(entry));
            const QByteArray contents = testsupport::readFile(holder + QLatin1Char('/') + entry);
            const QString name = QString::fromUtf8(contents).section(QLatin1Char(' '), -1);
            QCOMPARE(contents, version(2, name));
            asideOf[name] = holder + QLatin1Char('/') + entry;
        }
        QCOMPARE(asideOf.size(), size_t(afterTheLook ? names.size() : 0));
        QStringList lines;
        for (const QString& name : names) {
            QCOMPARE(testsupport::readFile(holder + QLatin1Char('/') + name), version(afterTheLook ? 3 : 2, name));
            QCOMPARE(testsupport::readFile((files ? target : out) + QLatin1Char('/') + name), version(1, name));
            if (lines.size() == 500)
                continue;
            lines << (afterTheLook ? QStringLiteral("%1/%2 is now %3. Another program had put it in the place of what "
                                                    "was being removed. Its name has been taken again.")
                                         .arg(holder, name, asideOf[name])
                                   : QStringLiteral("%1/%2: It changed after it was copied").arg(holder, name));
        }
        if (names.size() > 500)
            lines << QStringLiteral("And %1 more.").arg(names.size() - 500);
        const QString setAside = QStringLiteral(
            "message: Some files or folders that this run set aside while it removed them (the originals of moved "
            "items, or what a failed copy had made) were not deleted. Each still stands under a new name in the folder "
            "where it stood, some under their own name as well.\n");
        const QString leftBehind = QStringLiteral("message: These originals of moved items were copied but could not be "
                                                  "removed. The copies are complete; the originals stay where they are.\n");
        // A folder that still holds what could not be removed stays too.
        const QString folderLine = item + QStringLiteral(": It holds files or folders that could not be removed");
        QStringList expected;
        if (afterTheLook) {
            expected << setAside + lines.join(QLatin1Char('\n'));
            if (files)
                expected << leftBehind + folderLine;
        } else {
            if (files)
                lines << folderLine;
            expected << leftBehind + lines.join(QLatin1Char('\n'));
        }
        QCOMPARE(asked, expected);
    }

    // A copy refused for lack of room, on a full disk or over a quota, is told at the run's end
    // as a full disk; one refused by an input/output error, at a write or at the flush of a
    // move's copy, as that, in the system's words; any other refusal of a write keeps the
    // write-error text. The source stays.
    void fullDiskIsToldAsAFullDisk_data()
    {
        QTest::addColumn<int>("refusal");
        QTest::addColumn<bool>("flush"); // refused at the flush of a move's copy, else at a write
        QTest::addColumn<QString>("text");
        const QString full = QStringLiteral("There was an error writing the new files to your disk: the disk is full. "
                                            "Please make room on it and try again.");
        const QString io = testsupport::ioErrorText(EIO);
        QTest::newRow("no room") << ENOSPC << false << full;
        QTest::newRow("over the quota") << EDQUOT << false << full;
        QTest::newRow("an input/output error") << EIO << false << io;
        QTest::newRow("an input/output error at the flush") << EIO << true << io;
        QTest::newRow("a read-only disk") << EROFS << false << QString::fromLatin1(filters::kWritePermissionMessage);
    }
    void fullDiskIsToldAsAFullDisk()
    {
        QFETCH(int, refusal);
        QFETCH(bool, flush);
        QFETCH(QString, text);
        const QString item = pathOf(QStringLiteral("photo.jpg"));
        QVERIFY(testsupport::writeFile(item, "photo"));
        const QString out = pathOf(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        fs::setDestinationCall([refusal, flush](fs::DestinationStep step,
                                                         const fs::SystemDestinationCall& system) -> ssize_t {
            if (step != fs::DestinationStep::Write || flush)
                return system();
            errno = refusal;
            return -1;
        });
        fs::setFlushCall([refusal, flush](int descriptor, fs::SystemFlush system) {
            return flush ? refusal : (system(descriptor) == 0 ? 0 : errno);
        });
        // Its bytes go by writes, not inside the kernel.
        fs::setKernelCopyCall([](int, off_t*, int, off_t*, size_t) -> ssize_t {
            errno = ENOSYS;
            return -1;
        });
        const auto systemCalls = qScopeGuard([] {
            fs::setDestinationCall({});
            fs::setFlushCall({});
            fs::setKernelCopyCall({});
        });
        const testsupport::MovesAcrossFileSystems across;
        QStringList asked;
        const QString target = out + QStringLiteral("/photo.jpg");
        QCOMPARE(carrying.renameInto({item}, out, flush, &asked), QStringList{"error Write Error: " + target});
        QCOMPARE(asked, QStringList{"message: " + text});
        QVERIFY(!QFileInfo::exists(target));
        QCOMPARE(testsupport::readFile(item), QByteArray("photo"));
    }

    // A copy ended by an entry of its source that it cannot copy (a FIFO, or for a plain user a
    // file or folder she may not read: the item itself, or one inside it, copied on its own or
    // with the small files handed over together) fails with the item's write-failure row, as any
    // failed copy, and the run's end names that entry with the reason; nothing of the source is
    // lost, a move's source stays whole, and nothing of the copy stays. A source that another
    // program writes to while it is copied, or replaces by a link as the copy opens it, fails the
    // copy too, and is told as today: no entry is named. As root (as in CI) permission bits stop
    // nothing: those rows run as "nobody".
    void copyStoppedBySourceEntryNamesIt_data()
    {
        QTest::addColumn<QString>("stop"); // the entry that stops the copy, below the items' folder
        QTest::addColumn<QString>("what"); // "fifo", "mode 000", "written to" or "made a link"
        QTest::addColumn<bool>("move");
        QTest::addColumn<QString>("reason"); // none where nothing is named
        const QString special =
            QStringLiteral("It is not a file, folder or link but a pipe, socket or device, which cannot be copied");
        const QString unread = QStringLiteral("It could not be read (Permission denied)");
        for (const bool move : {false, true}) {
            const char* how = move ? "moved" : "copied";
            QTest::addRow("a folder item holding a FIFO, %s", how) << "album/pipe" << "fifo" << move << special;
            QTest::addRow("a file of mode 000 as a plain user, %s", how) << "photo.jpg" << "mode 000" << move << unread;
            QTest::addRow("a file of mode 000 in a folder item as a plain user, %s", how)
                << "album/b.txt" << "mode 000" << move << unread;
            QTest::addRow("a folder of mode 000 in a folder item as a plain user, %s", how)
                << "album/locked" << "mode 000" << move << unread;
            QTest::addRow("a file written to while it is copied, %s", how) << "photo.jpg" << "written to" << move
                                                                           << QString();
            QTest::addRow("a file in a folder item made a link as it is opened, %s", how)
                << "album/b.txt" << "made a link" << move << QString();
        }
    }
    void copyStoppedBySourceEntryNamesIt()
    {
        QFETCH(QString, stop);
        QFETCH(QString, what);
        QFETCH(bool, move);
        QFETCH(QString, reason);
        const bool plainUser = what == QLatin1String("mode 000");
        const bool writtenTo = what == QLatin1String("written to");
        const testsupport::MovesAcrossFileSystems across;
        const QString items = pathOf(QStringLiteral("items"));
        QVERIFY(testsupport::writeFile(items + QStringLiteral("/photo.jpg"), "photo"));
        QVERIFY(testsupport::writeFile(items + QStringLiteral("/album/a.txt"), "a"));
        QVERIFY(testsupport::writeFile(items + QStringLiteral("/album/b.txt"), "b"));
        QVERIFY(testsupport::writeFile(items + QStringLiteral("/album/locked/c.txt"), "c"));
        const QString stopping = items + QLatin1Char('/') + stop;
        if (plainUser)
            QCOMPARE(::chmod(native(stopping).constData(), 0), 0);
        if (what == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(native(stopping).constData(), 0644), 0);
        const auto readable = qScopeGuard([&] {
            if (plainUser)
                ::chmod(native(stopping).constData(), 0700);
        });
        const QString out = pathOf(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        QVERIFY(QFile::setPermissions(folder->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                          | QFile::ReadOther | QFile::ExeOther));
        QCOMPARE(::chmod(native(out).constData(), 0777), 0);
        const QString item = items + QLatin1Char('/') + stop.section(QLatin1Char('/'), 0, 0);
        const QString target = out + QLatin1Char('/') + QFileInfo(item).fileName();
        auto before = treeSnapshot(items);
        // Another program writes to the source as its copy's first bytes go in, by writes.
        if (writtenTo) {
            fs::setKernelCopyCall([](int, off_t*, int, off_t*, size_t) -> ssize_t {
                errno = ENOSYS;
                return -1;
            });
            fs::setDestinationCall([&](fs::DestinationStep step, const fs::SystemDestinationCall& system) {
                if (step == fs::DestinationStep::Write && testsupport::readFile(stopping) == "photo")
                    testsupport::writeFile(stopping, "photo, edited");
                return system();
            });
            QVERIFY(testsupport::writeFile(stopping, "photo, edited"));
            before = treeSnapshot(items);
            QVERIFY(testsupport::writeFile(stopping, "photo"));
        }
        if (what == QLatin1String("made a link")) {
            const auto makeItALink = [stopping] {
                return QFile::remove(stopping) && makeLink(QStringLiteral("a.txt"), stopping);
            };
            fs::setSourceOpenCall([=](const QByteArray& source) {
                if (source == native(stopping))
                    makeItALink();
            });
            QVERIFY(makeItALink());
            before = treeSnapshot(items);
            QVERIFY(QFile::remove(stopping) && testsupport::writeFile(stopping, "b"));
        }
        const auto systemCalls = qScopeGuard([] {
            fs::setKernelCopyCall({});
            fs::setDestinationCall({});
            fs::setSourceOpenCall({});
        });
        carrying.window();

        const QStringList rows{"error Write Error: " + target};
        const QStringList told{QStringLiteral("message: These files and folders could not be copied, each for the "
                                              "reason given. Each ended the copy of its item, which failed and left "
                                              "the item as it was:\n")
                               + stopping + QStringLiteral(": ") + reason};
        QStringList asked;
        QStringList got;
        {
            std::optional<testsupport::ActingAsNobody> nobody;
            if (plainUser)
                QVERIFY(nobody.emplace().acting());
            got = carrying.renameInto({item}, out, move, &asked);
        }
        QCOMPARE(got, rows);
        QCOMPARE(asked, reason.isEmpty() ? QStringList() : told);
        QCOMPARE(treeSnapshot(items), before);
        QVERIFY(QDir(out).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    }

    // The run's end gives the reason the removal of a moved source really met, whatever another
    // program did once the source was copied: a subfolder replaced by a file or a link changed
    // (the system's "Not a directory" is no reason), and its folder holds what could not be
    // removed; a source whose folder was moved away is
    // elsewhere; a subfolder another program removed, before the removal, as it looked at it or
    // while it was in it, leaves its folder empty, which goes (it is no folder the system refused
    // to remove, nor one that holds what was not moved); one moved away while the removal was in
    // it is elsewhere, and its folder goes; a folder that gained a file holds what was not moved;
    // on a volume made read-only (a memory file system of the test's own, root alone), the
    // system's own words for each file, and its folders hold what could not be removed.
    void runEndGivesTheReasonTheRemovalMet_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QStringList>("lines"); // paths below the items' folder
        const QString notMoved = QStringLiteral("album: It holds files or folders that were not moved");
        const QString holdsKept = QStringLiteral("album: It holds files or folders that could not be removed");
        const QString subChanged = QStringLiteral("album/sub: It changed after it was copied");
        const QString readOnly = QStringLiteral(": It could not be removed (Read-only disk)");
        QTest::newRow("its subfolder replaced by a file") << "sub replaced by a file" << QStringList{subChanged, holdsKept};
        QTest::newRow("its subfolder replaced by a link") << "sub replaced by a link" << QStringList{subChanged, holdsKept};
        QTest::newRow("its folder moved away") << "items moved" << QStringList{"album: It was moved elsewhere meanwhile"};
        QTest::newRow("its subfolder removed") << "sub removed" << QStringList();
        QTest::newRow("its subfolder removed as the removal looks at it") << "sub removed at its look" << QStringList();
        QTest::newRow("its subfolder removed while the removal is in it") << "sub removed at b's look" << QStringList();
        QTest::newRow("its subfolder moved away while the removal is in it")
            << "sub moved at b's look" << QStringList{"album/sub: It was moved elsewhere meanwhile"};
        QTest::newRow("a file saved into it") << "a file saved into it" << QStringList{notMoved};
        QTest::newRow("its volume made read-only")
            << "read-only"
            << QStringList{"album/a.txt" + readOnly, "album/sub/b.txt" + readOnly,
                           "album/sub: It holds files or folders that could not be removed", holdsKept};
    }
    void runEndGivesTheReasonTheRemovalMet()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QStringList, lines);
        const bool readOnly = meanwhile == QLatin1String("read-only");
        const QString base = readOnly ? fileSystems.rowFolder(QStringLiteral("tmpfs")) : folder->path();
        if (base.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(QStringLiteral("tmpfs"))));
        const QByteArray volume = native(fileSystems.get(QStringLiteral("tmpfs")).path());
        const auto writable = qScopeGuard([&] {
            if (readOnly)
                ::mount(nullptr, volume.constData(), nullptr, MS_REMOUNT, nullptr);
        });
        const testsupport::MovesAcrossFileSystems across;
        const QString items = base + QStringLiteral("/items");
        const QString album = items + QStringLiteral("/album");
        const QString sub = album + QStringLiteral("/sub");
        QVERIFY(testsupport::writeFile(album + QStringLiteral("/a.txt"), "a"));
        QVERIFY(testsupport::writeFile(sub + QStringLiteral("/b.txt"), "b"));
        const QString out = pathOf(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        struct stat outInfo {};
        QCOMPARE(::stat(native(out).constData(), &outInfo), 0);
        bool done = false;
        fs::setFlushCall([&](int descriptor, fs::SystemFlush system) {
            struct stat st {};
            if (!done && ::fstat(descriptor, &st) == 0 && st.st_ino == outInfo.st_ino) {
                done = true;
                if (meanwhile == QLatin1String("sub removed") || meanwhile.startsWith(QLatin1String("sub replaced")))
                    testsupport::removeTree(sub);
                if (meanwhile == QLatin1String("sub replaced by a file"))
                    testsupport::writeFile(sub, "a file now");
                if (meanwhile == QLatin1String("sub replaced by a link"))
                    makeLink(QStringLiteral("a.txt"), sub);
                if (meanwhile == QLatin1String("items moved"))
                    QDir().rename(items, items + QStringLiteral(" elsewhere"));
                if (meanwhile == QLatin1String("a file saved into it"))
                    testsupport::writeFile(album + QStringLiteral("/new.txt"), "new");
                if (readOnly && ::mount(nullptr, volume.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
                    return errno;
            }
            return system(descriptor) == 0 ? 0 : errno;
        });
        fs::setRemovalLookedCall([&](int, const QByteArray& name, bool) {
            if (meanwhile == QLatin1String("sub removed at its look") && name == "sub")
                QDir().rmdir(sub);
            if (meanwhile == QLatin1String("sub removed at b's look") && name == "b.txt")
                testsupport::removeTree(sub);
            if (meanwhile == QLatin1String("sub moved at b's look") && name == "b.txt")
                QDir().rename(sub, items + QStringLiteral("/sub elsewhere"));
        });
        const auto calls = qScopeGuard([] {
            fs::setFlushCall({});
            fs::setRemovalLookedCall({});
        });

        QStringList asked;
        QCOMPARE(carrying.renameInto({album}, out, true, &asked), QStringList{"ok " + out + QStringLiteral("/album")});
        QVERIFY(done);
        QCOMPARE(testsupport::readFile(out + QStringLiteral("/album/a.txt")), QByteArray("a"));
        QCOMPARE(testsupport::readFile(out + QStringLiteral("/album/sub/b.txt")), QByteArray("b"));
        QStringList named;
        for (const QString& line : std::as_const(lines))
            named << items + QLatin1Char('/') + line;
        QCOMPARE(asked, named.isEmpty() ? QStringList() : QStringList{notRemovedMessage(named)});
        if (meanwhile.startsWith(QLatin1String("sub removed")) || meanwhile.startsWith(QLatin1String("sub moved")))
            QVERIFY(!QFileInfo::exists(album));
        if (meanwhile == QLatin1String("items moved"))
            QCOMPARE(testsupport::readFile(items + QStringLiteral(" elsewhere/album/sub/b.txt")), QByteArray("b"));
    }

    // Where the file system leaves an entry under both names when it gives the entry its name back
    // by a second name (the old one refused), the run's end names the second one too, which would
    // otherwise stay unseen: here a newer version another program saved over a moved source once
    // the removal had looked at it.
    void runEndNamesASecondNameLeftBeside()
    {
        const testsupport::MovesAcrossFileSystems across;
        const QString item = pathOf(QStringLiteral("photo.jpg"));
        QVERIFY(testsupport::writeFile(item, "version 1"));
        const QString out = pathOf(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        fs::setRemovalLookedCall([](int folderFd, const QByteArray& name, bool recorded) {
            if (recorded)
                testsupport::saveOver(folderFd, name, "version 2");
        });
        // The name back as a second name; the name it was set aside under refused.
        fs::setNoReplaceRenameCall([](int fromFolder, const char* from, int toFolder, const char* to,
                                            const fs::SystemNoReplaceRename& system) {
            if (!QByteArray(from).startsWith(fs::kAsideNamePrefix))
                return system();
            return ::linkat(fromFolder, from, toFolder, to, 0) == 0 ? fs::NoReplaceRename{EPERM, true}
                                                                   : fs::NoReplaceRename{errno, false};
        });
        const auto noCall = qScopeGuard([] {
            fs::setRemovalLookedCall({});
            fs::setNoReplaceRenameCall({});
        });
        QStringList asked;
        QCOMPARE(carrying.renameInto({item}, out, true, &asked), QStringList{"ok " + out + QStringLiteral("/photo.jpg")});
        const QStringList aside = QDir(folder->path()).entryList({QStringLiteral("aside-*")}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(testsupport::readFile(item), QByteArray("version 2"));
        struct stat named {};
        struct stat secondName {};
        QCOMPARE(::stat(native(item).constData(), &named), 0);
        QCOMPARE(::stat(native(pathOf(aside.first())).constData(), &secondName), 0);
        QCOMPARE(secondName.st_ino, named.st_ino);
        QCOMPARE(asked, QStringList{QStringLiteral("message: Some files or folders that this run set aside while it removed "
                                                   "them (the originals of moved items, or what a failed copy had made) "
                                                   "were not deleted. Each still stands under a new name in the folder "
                                                   "where it stood, some under their own name as well.\n%1 also has the "
                                                   "name %2. Another program had put it in the place of what was being "
                                                   "removed. That second name could not be removed (Operation not "
                                                   "permitted).")
                                        .arg(item, pathOf(aside.first()))});
    }

    // Each reason a removal meets has its words in the run's end messages, one place for all.
    void endMessagesGiveEachReason_data()
    {
        using Why = fs::RemovalOutcome::Why;
        QTest::addColumn<QString>("list"); // "sources", "copies", "set aside" or "stopped"
        QTest::addColumn<int>("why");
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("twoNames");
        QTest::addColumn<int>("nameError");
        QTest::addColumn<QString>("line"); // after "/a/photo.jpg" (and for those set aside, "/a/aside-1")
        QTest::newRow("a source changed") << "sources" << int(Why::Changed) << 0 << false << 0 << ": It changed after it was copied";
        QTest::newRow("a source folder not empty") << "sources" << int(Why::NotEmpty) << 0 << false << 0
                                                   << ": It holds files or folders that were not moved";
        QTest::newRow("a source moved") << "sources" << int(Why::Moved) << 0 << false << 0 << ": It was moved elsewhere meanwhile";
        QTest::newRow("permission denied") << "sources" << int(Why::Refused) << EACCES << false << 0
                                           << ": It could not be removed (Permission denied)";
        QTest::newRow("not permitted") << "sources" << int(Why::Refused) << EPERM << false << 0
                                       << ": It could not be removed (Operation not permitted)";
        QTest::newRow("read-only") << "sources" << int(Why::Refused) << EROFS << false << 0
                                   << ": It could not be removed (Read-only disk)";
        QTest::newRow("another refusal, the system's words") << "sources" << int(Why::Refused) << EIO << false << 0
                                                             << ": It could not be removed (Input/output error)";
        QTest::newRow("a copy's entry not proven its own") << "copies" << int(Why::Unproven) << 0 << false << 0
            << ": Nothing its disk keeps tells it from a file or folder that another program may have put in its place";
        QTest::newRow("a copy's folder not empty") << "copies" << int(Why::NotEmpty) << 0 << false << 0
            << ": It holds files or folders that the copy did not make or could not remove";
        QTest::newRow("a copy's entry refused") << "copies" << int(Why::Refused) << EACCES << false << 0
                                                << ": It could not be removed (Permission denied)";
        QTest::newRow("a copy's folder moved") << "copies" << int(Why::Moved) << 0 << false << 0
                                               << ": It was moved elsewhere meanwhile";
        QTest::newRow("a source entry not read, the system's words") << "stopped" << 0 << EIO << false << 0
                                                                     << ": It could not be read (Input/output error)";
        QTest::newRow("a source entry with no contents") << "stopped" << 0 << 0 << false << 0
            << ": It is not a file, folder or link but a pipe, socket or device, which cannot be copied";
        QTest::newRow("set aside, another's, name taken") << "set aside" << int(Why::Changed) << 0 << false << EEXIST
            << " is now /a/aside-1. Another program had put it in the place of what was being removed. Its name has been taken again.";
        QTest::newRow("set aside, not removed, not given back") << "set aside" << int(Why::NotEmpty) << 0 << false << EACCES
            << " is now /a/aside-1. It could not be removed. Its name could not be given back (Permission denied).";
        QTest::newRow("set aside, refused") << "set aside" << int(Why::Refused) << EPERM << false << EEXIST
            << " is now /a/aside-1. It could not be removed (Operation not permitted). Its name has been taken again.";
        QTest::newRow("under two names") << "set aside" << int(Why::Changed) << 0 << true << EPERM
            << " also has the name /a/aside-1. Another program had put it in the place of what was being removed. "
               "That second name could not be removed (Operation not permitted).";
    }
    void endMessagesGiveEachReason()
    {
        QFETCH(QString, list);
        QFETCH(int, why);
        QFETCH(int, error);
        QFETCH(bool, twoNames);
        QFETCH(int, nameError);
        QFETCH(QString, line);
        carrying.window();
        const auto reason = fs::RemovalOutcome::Why(why);
        const QString path = QStringLiteral("/a/photo.jpg");
        engine::ListMessage message;
        if (list == QLatin1String("set aside"))
            message = engine::setAsideMessage({{path, QStringLiteral("/a/aside-1"), twoNames, reason, error, nameError}});
        else if (list == QLatin1String("copies"))
            message = engine::copyLeftMessage({{path, reason, error}});
        else if (list == QLatin1String("stopped"))
            message = engine::copyStoppedMessage({{path, error}});
        else
            message = engine::leftBehindMessage({{path, reason, error}});
        QCOMPARE(message.lines, QStringList{path + line});
    }

    // fusefat empties a folder that it renames: a folder renamed in place there is moved by a copy
    // instead, flushed and checked before its source goes, so that it stands under its new name
    // with all it held, as the volume shows once it is mounted again (not what its driver keeps in
    // memory). A FAT image through FUSE of the test's own (root alone).
    void folderRenamedInPlaceOnFusefatKeepsItsFiles()
    {
        const QString disk = fileSystems.rowFolder(QStringLiteral("fusefat"));
        if (disk.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(QStringLiteral("fusefat"))));
        const QString album = disk + QStringLiteral("/album");
        QVERIFY(testsupport::writeFile(album + QStringLiteral("/a.txt"), "a"));
        QVERIFY(testsupport::writeFile(album + QStringLiteral("/sub/b.txt"), "b"));
        const std::optional<engine::RunItem> item = engine::resolveItem(album);
        QVERIFY(item);
        engine::RunTally tally;
        const QString target = disk + QStringLiteral("/new-album");
        QCOMPARE(carrying.carryOut({0, *item, {engine::TargetCheck::Passed, disk, QStringLiteral("new-album"), target}},
                                   engine::RunOptions{{true, disk}, true}, tally),
                 QStringList{"ok new-album"});
        QVERIFY(tally.leftBehind.empty() && tally.setAside.empty());

        QVERIFY(fileSystems.get(QStringLiteral("fusefat")).remount());
        QCOMPARE(treeSnapshot(disk).keys(), (QStringList{"new-album", "new-album/a.txt", "new-album/sub", "new-album/sub/b.txt"}));
        QCOMPARE(testsupport::readFile(target + QStringLiteral("/a.txt")), QByteArray("a"));
        QCOMPARE(testsupport::readFile(target + QStringLiteral("/sub/b.txt")), QByteArray("b"));
    }

    // A change of case alone on fusefat moves a folder by two copies, through a fresh name beside
    // it. Where an entry of the item stops the second copy, the item goes back under its own name,
    // and the run's end names that entry there, not under the fresh name it stood at meanwhile.
    // The entry's first look in the second copy is refused, as a failing disk may refuse it.
    void caseChangeStoppedByAnEntryNamesItWhereItStands()
    {
        const QString disk = fileSystems.rowFolder(QStringLiteral("fusefat"));
        if (disk.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(QStringLiteral("fusefat"))));
        const QString album = disk + QStringLiteral("/album");
        QVERIFY(testsupport::writeFile(album + QStringLiteral("/inner.txt"), "inner"));
        const std::optional<engine::RunItem> item = engine::resolveItem(album);
        QVERIFY(item);
        // The first copy is done once its source is gone from the volume's listing: the second
        // then copies from the fresh name.
        const auto firstCopyDone = [&] {
            return !QDir(disk).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).contains(QStringLiteral("album"));
        };
        std::atomic<bool> refused{false};
        fs::setStatusCall([&](int folderFd, const char* name, int flags, unsigned mask, struct statx* status) {
            if (!refused && firstCopyDone()) {
                char at[PATH_MAX] = {};
                const QByteArray link = "/proc/self/fd/" + QByteArray::number(folderFd);
                const ssize_t length = ::readlink(link.constData(), at, sizeof at - 1);
                const QByteArray path = QByteArray(at, length > 0 ? int(length) : 0) + (*name ? "/" + QByteArray(name) : "");
                if (path.contains("/.rename-") && path.endsWith("/inner.txt")) {
                    refused = true;
                    errno = EIO;
                    return -1;
                }
            }
            return ::statx(folderFd, name, flags, mask, status);
        });
        const auto systemCalls = qScopeGuard([] { fs::setStatusCall({}); });
        engine::RunTally tally;
        const QString target = disk + QStringLiteral("/ALBUM");
        QCOMPARE(carrying.carryOut({0, *item, {engine::TargetCheck::Passed, disk, QStringLiteral("ALBUM"), target}},
                                   engine::RunOptions{{true, disk}, true}, tally),
                 QStringList{"error Write Error: " + target});
        QVERIFY(refused);
        QCOMPARE(tally.copyStoppedBy.size(), std::size_t(1));
        QCOMPARE(tally.copyStoppedBy.front().path, album + QStringLiteral("/inner.txt"));
        QCOMPARE(tally.copyStoppedBy.front().error, EIO);
        QVERIFY(tally.setAside.empty());

        QVERIFY(fileSystems.get(QStringLiteral("fusefat")).remount());
        QCOMPARE(treeSnapshot(disk).keys(), (QStringList{"album", "album/inner.txt"}));
        QCOMPARE(testsupport::readFile(album + QStringLiteral("/inner.txt")), QByteArray("inner"));
    }

    // A change of case alone on fusefat moves a file by two copies, through a fresh name beside
    // it. Where the second copy is made whole but the file at the fresh name cannot be removed,
    // nothing goes back under the old name: the file at the fresh name stays, named at the run's
    // end. Where the disk refuses to set it aside, the item stands complete under its new name,
    // which its Before row names. Where another program removes the copy right before the file at
    // the fresh name goes, that file is the item, whole, and its Before row names it there with
    // the failure picture, as it names a moved source kept for its copy.
    void caseChangeWhoseSecondMoveKeepsItsSource_data()
    {
        QTest::addColumn<bool>("copyRemoved"); // else the set-aside refused
        QTest::newRow("its set-aside refused") << false;
        QTest::newRow("its copy removed meanwhile") << true;
    }
    void caseChangeWhoseSecondMoveKeepsItsSource()
    {
        QFETCH(bool, copyRemoved);
        const QString disk = fileSystems.rowFolder(QStringLiteral("fusefat"));
        if (disk.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(QStringLiteral("fusefat"))));
        const QString photo = disk + QStringLiteral("/photo.jpg");
        const QString target = disk + QStringLiteral("/PHOTO.jpg");
        QVERIFY(testsupport::writeFile(photo, "photo"));
        const std::optional<engine::RunItem> item = engine::resolveItem(photo);
        QVERIFY(item);
        fs::setNoReplaceRenameCall([copyRemoved](int, const char* from, int, const char* to,
                                                 const fs::SystemNoReplaceRename& system) {
            if (!copyRemoved && QByteArray(from).startsWith(fs::kCaseChangePrefix)
                && QByteArray(to).startsWith(fs::kAsideNamePrefix))
                return fs::NoReplaceRename{EIO, false};
            return system();
        });
        bool removed = false;
        fs::setRemovalCheckedCall([&](int, const QByteArray& name, bool recorded) {
            if (copyRemoved && recorded && !removed && name.startsWith(fs::kCaseChangePrefix))
                removed = ::unlink(native(target).constData()) == 0;
        });
        const auto systemCalls = qScopeGuard([] {
            fs::setNoReplaceRenameCall({});
            fs::setRemovalCheckedCall({});
        });
        engine::RunTally tally;
        QCOMPARE(carrying.carryOut({0, *item, {engine::TargetCheck::Passed, disk, QStringLiteral("PHOTO.jpg"), target}},
                                   engine::RunOptions{{true, disk}, true}, tally),
                 QStringList{"ok PHOTO.jpg"});
        QCOMPARE(removed, copyRemoved);
        QVERIFY(tally.setAside.empty() && tally.copyLeft.empty());
        QCOMPARE(tally.leftBehind.size(), std::size_t(1));
        const QString fresh = tally.leftBehind.front().path;
        QVERIFY2(fresh.startsWith(disk + QLatin1Char('/') + QLatin1String(fs::kCaseChangePrefix)), qPrintable(fresh));
        QCOMPARE(tally.leftBehind.front().why, copyRemoved ? fs::RemovalOutcome::CopyGone : fs::RemovalOutcome::Refused);
        QCOMPARE(tally.leftBehind.front().error, copyRemoved ? 0 : EIO);
        const frmMain& window = carrying.window();
        QCOMPARE(window.lstBefore->List(0), copyRemoved ? fresh : target);
        QCOMPARE(window.lstBefore->RowPicture(0).cacheKey(),
                 copyRemoved ? bundle::imgX().cacheKey() : bundle::imgCheck().cacheKey());

        QVERIFY(fileSystems.get(QStringLiteral("fusefat")).remount());
        QStringList standing{fresh.mid(disk.size() + 1)};
        if (!copyRemoved)
            standing << QStringLiteral("PHOTO.jpg");
        QCOMPARE(treeSnapshot(disk).keys(), standing);
        if (!copyRemoved)
            QCOMPARE(testsupport::readFile(target), QByteArray("photo"));
        QCOMPARE(testsupport::readFile(fresh), QByteArray("photo"));
    }

    // A run that outlasts the time a test gives it is stopped and waited for: none of it goes on
    // into the next run, which gets its own rows. The kernel takes its time over each piece of
    // the copy, so the run cannot end in the time given.
    void renameIntoStopsARunThatOutlastsItsTime()
    {
        const QString slow = pathOf(QStringLiteral("slow.bin"));
        QVERIFY(testsupport::writeFile(slow, QByteArray(4 << 20, 's')));
        const QString out = pathOf(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        fs::setKernelCopyCall([](int from, off_t* fromOffset, int to, off_t* toOffset, size_t length) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return ::copy_file_range(from, fromOffset, to, toOffset, std::min<size_t>(length, 64 << 10), 0);
        });
        const auto systemCopy = qScopeGuard([] { fs::setKernelCopyCall({}); });
        carrying.setRunTimeout(200);
        const auto timeAgain = qScopeGuard([this] { carrying.setRunTimeout(60000); });
        QCOMPARE(carrying.renameInto({slow}, out, false), QStringList{"the run did not end"});
        QCOMPARE(carrying.window().thrRename->State(), platform::ThreadState::NotRunning);
        QVERIFY(QDir(out).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));

        fs::setKernelCopyCall({});
        carrying.setRunTimeout(60000);
        const QString small = pathOf(QStringLiteral("small.txt"));
        QVERIFY(testsupport::writeFile(small, "small"));
        QCOMPARE(carrying.renameInto({small}, out, false), QStringList{"ok " + out + QStringLiteral("/small.txt")});
    }

    // A FUSE volume of another driver than fusefat renames what it renames whole: a folder renamed
    // in place there is renamed, the same entry under its new name, not moved by a copy.
    void folderRenamedInPlaceOnAnotherFuseVolumeIsRenamed()
    {
        const QString disk = fileSystems.rowFolder(QStringLiteral("bindfs"));
        if (disk.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(QStringLiteral("bindfs"))));
        const QString album = disk + QStringLiteral("/album");
        QVERIFY(testsupport::writeFile(album + QStringLiteral("/a.txt"), "a"));
        struct stat was {};
        QCOMPARE(::stat(native(album).constData(), &was), 0);
        const std::optional<engine::RunItem> item = engine::resolveItem(album);
        QVERIFY(item);
        engine::RunTally tally;
        const QString target = disk + QStringLiteral("/new-album");
        QCOMPARE(carrying.carryOut({0, *item, {engine::TargetCheck::Passed, disk, QStringLiteral("new-album"), target}},
                                   engine::RunOptions{{true, disk}, true}, tally),
                 QStringList{"ok new-album"});
        struct stat now {};
        QCOMPARE(::stat(native(target).constData(), &now), 0);
        QCOMPARE(now.st_ino, was.st_ino);
        QCOMPARE(testsupport::readFile(target + QStringLiteral("/a.txt")), QByteArray("a"));
    }

    // On a full fusefat volume whose folder has no room left in its listing, the driver's rename
    // of a file to a longer name takes the old name away before it fails for room for the new
    // one. A file renamed in place there is moved by a copy instead, which fails for lack of
    // room, told as a full disk (the driver refuses the copy's new file as not permitted): the
    // row is an error, and the file stays as it was, as the volume shows once it is
    // mounted again. A file moved off such a volume is copied whole; its set-aside, refused, takes
    // it away all the same, and the run's end does not call it a source that could not be
    // removed. A FAT image through FUSE of the test's own (root alone).
    void fileOnAFullFusefatVolumeIsNotLost_data()
    {
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("renamed in place") << true;
        QTest::newRow("moved off") << false;
    }
    void fileOnAFullFusefatVolumeIsNotLost()
    {
        QFETCH(bool, inPlace);
        const QString disk = fileSystems.rowFolder(QStringLiteral("fusefat"));
        if (disk.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(QStringLiteral("fusefat"))));
        const QString album = disk + QStringLiteral("/album");
        const QString item = album + QStringLiteral("/a.txt");
        QVERIFY(testsupport::writeFile(item, "photo"));
        const QString filler = disk + QStringLiteral("/filler");
        QVERIFY(fileSystems.get(QStringLiteral("fusefat")).fillUp(filler, 0));
        const auto emptied = qScopeGuard([&] { QFile::remove(filler); });
        // The listing's last free slots taken by short names, which need one each.
        int tight = 0;
        while (tight < 4096 && testsupport::writeFile(album + QStringLiteral("/t%1").arg(tight), QByteArray()))
            ++tight;
        QVERIFY(tight > 0 && tight < 4096);
        const QString out = inPlace ? album : pathOf(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        const QString newName = QStringLiteral("a file renamed to a longer name.txt");
        const QString target = out + QLatin1Char('/') + newName;
        const std::optional<engine::RunItem> source = engine::resolveItem(item);
        QVERIFY(source);
        engine::RunTally tally;
        const QStringList rows = carrying.carryOut({0, *source, {engine::TargetCheck::Passed, out, newName, target}},
                                                   engine::RunOptions{{inPlace, out}, true}, tally);
        QVERIFY(tally.leftBehind.empty() && tally.setAside.empty() && tally.copyLeft.empty());
        if (inPlace) {
            QCOMPARE(rows, QStringList{"error Write Error: " + target});
            QVERIFY(tally.diskFull);
            QVERIFY(fileSystems.get(QStringLiteral("fusefat")).remount());
            QCOMPARE(testsupport::readFile(item), QByteArray("photo"));
            QVERIFY(!QFileInfo::exists(target));
        } else {
            QCOMPARE(rows, QStringList{"ok " + target});
            QCOMPARE(testsupport::readFile(target), QByteArray("photo"));
        }
    }

    // A copy that fails at its target for a reason that is no refusal of the disk to write (its
    // folder gone since the checks, a file or a loop of links put in that folder's place) keeps
    // the write-failure row but is not told as a permission problem: the run's end names the
    // target with the system's words.
    void targetFailureIsToldInTheSystemsWords_data()
    {
        QTest::addColumn<QString>("inPlaceOfFolder"); // "nothing", "a file" or "a loop"
        QTest::addColumn<int>("error");
        QTest::newRow("its folder gone") << "nothing" << int(ENOENT);
        QTest::newRow("a file in its folder's place") << "a file" << int(ENOTDIR);
        QTest::newRow("a loop of links in its folder's place") << "a loop" << int(ELOOP);
    }
    void targetFailureIsToldInTheSystemsWords()
    {
        QFETCH(QString, inPlaceOfFolder);
        QFETCH(int, error);
        const QString item = pathOf(QStringLiteral("photo.jpg"));
        QVERIFY(testsupport::writeFile(item, "photo"));
        const QString out = pathOf(QStringLiteral("out"));
        if (inPlaceOfFolder == QLatin1String("a file"))
            QVERIFY(testsupport::writeFile(out, "not a folder"));
        else if (inPlaceOfFolder == QLatin1String("a loop"))
            QCOMPARE(::symlink("out", native(out).constData()), 0);
        const QString target = out + QStringLiteral("/photo.jpg");
        const std::optional<engine::RunItem> source = engine::resolveItem(item);
        QVERIFY(source);
        engine::RunTally tally;
        QCOMPARE(carrying.carryOut({0, *source, {engine::TargetCheck::Passed, out, QStringLiteral("photo.jpg"), target}},
                                   engine::RunOptions{{false, out}, false}, tally),
                 QStringList{"error Write Error: " + target});
        QVERIFY(!tally.writeFailure && !tally.diskFull && tally.ioError == 0);
        QCOMPARE(tally.targetRefused.size(), size_t(1));
        QCOMPARE(tally.targetRefused[0].path, target);
        QCOMPARE(tally.targetRefused[0].error, error);
        const engine::ListMessage message = engine::targetRefusedMessage(tally.targetRefused);
        QCOMPARE(message.text, QStringLiteral("These files and folders could not be made, each for the reason the "
                                              "system gave. Each item stays as it was:"));
        QCOMPARE(message.lines, QStringList{target + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error))});
        QCOMPARE(testsupport::readFile(item), QByteArray("photo"));
    }
};

QTEST_MAIN(tst_CarryOut)
#include "tst_carryout.moc"
