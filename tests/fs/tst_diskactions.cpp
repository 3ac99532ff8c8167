// The rename run's work on disk, on real folders: a rename never replaces a taken target; a
// copy reproduces a tree (hidden entries, links as links, permission bits), refuses a taken
// target, fails on what it cannot copy, on a full disk, on an attribute the target refuses, on a
// source that changed while it was copied or was exchanged before it was opened, and then leaves
// nothing it made behind, and nothing it did not make is removed; a file system that keeps no
// modes (FAT through FUSE) takes a copy without them; a delete after a copy removes only what was
// copied as it was copied. Both remove each entry only once it was set aside and checked: a newer
// version saved over a source while a move deletes it stays, and so do entries another program
// puts in place of a failed copy's (one under a reused entry number too, told by the volume's
// handle where a birth time does not tell, or left and named where nothing finer than a time to
// the second would), and the run's end names what stays; a source whose time cannot show a
// change since its copy began goes only with its copy's bytes; a file under two names in a moved
// folder goes under both, since its removal knows the status change it made itself, unless
// another program changed it in between; and both go to any depth under the usual limit of open
// files. A folder whose target lies inside it stops; a folder the user may not write to is a
// refusal of the disk. A move on one file system is a rename that keeps the very entries; a copy,
// and a move across file systems or out of a folder that refuses the rename, keeps each entry's
// times and user attributes, but those the target's file system does not take; through the
// renaming run and its rows, or, as a plain user, through the disk actions themselves. Where the
// file system has no rename that refuses a taken name (exFAT through FUSE), a move copies, and
// only the rename in place renames after a look at the target. Who may use a copy is judged
// person by person, by the system's own access check: nobody may do more with a copy or a move
// than with its source, also where the copy cannot take its source's group or keep its setgid
// bit, also with an entry made in it later, and also on a file system without access lists. A
// folder copy needs no /proc. The other file systems are small ones of the test's own (root
// alone; skipped where they cannot be mounted).

#include "CarryOutWindow.h"
#include "ChildProcess.h"
#include "DiskEntries.h"
#include "EditorSave.h"
#include "MovesAcrossFileSystems.h"
#include "RunEndMessages.h"
#include "ScratchFileSystem.h"
#include "TestFolders.h"
#include "TightFolder.h"
#include "Unprivileged.h"

#include "app/BundleResources.h"
#include "engine/RemovalMessages.h"
#include "engine/RunItem.h"
#include "filters/FilterSetFile.h"
#include "lang/modLanguages.h"
#include "fs/CallSeams.h"
#include "fs/CheckedRemoval.h"
#include "fs/DiskActions.h"
#include "fs/FileDescriptor.h"
#include "fs/NoReplaceRename.h"
#include "fs/SourceTraits.h"
#include "mainwindow/frmMain.h"
#include "platform/ListControl.h"
#include "platform/Threads.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <acl/libacl.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <sched.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using testsupport::copyLeftMessage;
using testsupport::makeLink;
using testsupport::native;
using testsupport::notRemovedMessage;
using testsupport::treeSnapshot;

namespace {

bool setMode(const QString& path, mode_t mode)
{
    return ::chmod(native(path).constData(), mode) == 0;
}

// A chain of levels folders, each named "d" in the one above, below top, which is made too; the
// deepest holds the file "p" with contents. Made through descriptors: its paths pass the system's
// limit for one.
bool makeChain(const QString& top, int levels, const QByteArray& contents)
{
    if (::mkdir(native(top).constData(), 0755) != 0)
        return false;
    int folder = ::open(native(top).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; folder >= 0 && level < levels; ++level) {
        const int below = ::mkdirat(folder, "d", 0755) == 0 ? ::openat(folder, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        ::close(folder);
        folder = below;
    }
    if (folder < 0)
        return false;
    const int file = ::openat(folder, "p", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    const bool written = file >= 0 && ::write(file, contents.constData(), size_t(contents.size())) == contents.size();
    if (file >= 0)
        ::close(file);
    ::close(folder);
    return written;
}

// The levels of the chain below top, as makeChain makes it, and the contents of its deepest
// folder's file "p" (null where there is none).
std::pair<int, QByteArray> readChain(const QString& top)
{
    int levels = 0;
    int folder = ::open(native(top).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int below; folder >= 0 && (below = ::openat(folder, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) >= 0; ++levels) {
        ::close(folder);
        folder = below;
    }
    QByteArray contents;
    const int file = folder >= 0 ? ::openat(folder, "p", O_RDONLY | O_CLOEXEC) : -1;
    if (file >= 0) {
        char buffer[256];
        const ssize_t got = ::read(file, buffer, sizeof buffer);
        contents = got >= 0 ? QByteArray(buffer, got) : QByteArray();
        ::close(file);
    }
    if (folder >= 0)
        ::close(folder);
    return {levels, contents};
}

// Removes a chain that makeChain made, whatever is left of it, deepest first, through
// descriptors (a removal by paths stops at the system's limit for one).
void removeChain(const QString& top)
{
    int folder = ::open(native(top).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int levels = 0;
    for (int below; folder >= 0 && (below = ::openat(folder, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) >= 0; ++levels) {
        ::close(folder);
        folder = below;
    }
    if (folder >= 0)
        ::unlinkat(folder, "p", 0);
    for (; folder >= 0 && levels > 0; --levels) {
        const int above = ::openat(folder, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(folder);
        folder = above;
        if (folder >= 0)
            ::unlinkat(folder, "d", AT_REMOVEDIR);
    }
    if (folder >= 0)
        ::close(folder);
    ::rmdir(native(top).constData());
}

bool isLink(const QString& path)
{
    struct stat st {};
    return ::lstat(native(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Whether this process holds a descriptor open on an entry of the folder (open as folder) that a
// removal has set aside. One that only stands for its entry (O_PATH) opens nothing on the file
// system's side, so a FUSE file system does not know of it and removes the entry outright.
bool asideEntryIsOpen(int folder)
{
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    const QString aside = QFile::symLinkTarget(descriptors.filePath(QString::number(folder))) + QStringLiteral("/aside-");
    const QStringList open = descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    return std::any_of(open.cbegin(), open.cend(), [&](const QString& descriptor) {
        if (!QFile::symLinkTarget(descriptors.filePath(descriptor)).startsWith(aside))
            return false;
        QFile info(QStringLiteral("/proc/self/fdinfo/") + descriptor);
        if (!info.open(QIODevice::ReadOnly))
            return true;
        const QByteArray flags = info.readAll().split('\n').value(1).mid(sizeof("flags:") - 1).trimmed();
        return !(flags.toUInt(nullptr, 8) & O_PATH);
    });
}

bool setList(const QString& path, acl_type_t type, const QString& text)
{
    acl_t list = ::acl_from_text(text.toLatin1().constData());
    const bool set = list && ::acl_set_file(native(path).constData(), type, list) == 0;
    ::acl_free(list);
    return set;
}

// Gives an entry its access: a list ("u::rw-,g::---,o::r--") or permission bits in octal.
bool setAccess(const QString& path, const QString& access)
{
    return access.contains(QLatin1Char(':')) ? setList(path, ACL_TYPE_ACCESS, access)
                                             : setMode(path, mode_t(access.toUInt(nullptr, 8)));
}

// Someone as the system's access check sees them: a user and her group (no account needed).
struct Person {
    const char* who;
    uid_t user;
    gid_t group;
};

// What the person may do with the entry, by the system's own access check in a child process
// that acts as her: 4 read, 2 write, 1 search or run. The folders on the way count: one she may
// not search leaves her nothing.
int rightsOf(const Person& person, const QString& path)
{
    const QByteArray entry = native(path);
    return testsupport::runAs(person.user, person.group, {}, [&entry] {
        return (::access(entry.constData(), R_OK) == 0 ? 4 : 0) | (::access(entry.constData(), W_OK) == 0 ? 2 : 0)
               | (::access(entry.constData(), X_OK) == 0 ? 1 : 0);
    });
}

// Makes a file as a user would, later (the mode 0666 asked for): what it lets others do comes
// from its folder's default list, or else from her file-mode mask, 007, which shares her new
// files with their group alone, so that the group a later entry takes decides who reads it.
bool makeLaterEntry(uid_t user, gid_t group, const std::vector<gid_t>& groups, const QString& path)
{
    const QByteArray entry = native(path);
    return testsupport::runAs(user, group, groups, [&entry] {
               ::umask(007);
               const int fd = ::open(entry.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
               return fd >= 0 && ::close(fd) == 0 ? 0 : 1;
           })
           == 0;
}

// What an entry is besides its bytes: which entry it is, whose, by how many names, its times
// and its extended attributes of the user namespace (name and value).
struct EntryKept {
    dev_t device = 0;
    ino_t inode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    nlink_t links = 0;
    struct timespec accessed {};
    struct timespec modified {};
    QMap<QByteArray, QByteArray> attributes;
};

std::optional<EntryKept> keptOf(const QString& path)
{
    const QByteArray entry = native(path);
    struct stat st {};
    if (::lstat(entry.constData(), &st) != 0)
        return std::nullopt;
    EntryKept kept{st.st_dev, st.st_ino, st.st_uid, st.st_gid, st.st_nlink, st.st_atim, st.st_mtim, {}};
    // As large as the system lets a list or a value be.
    std::vector<char> names(65536);
    std::vector<char> value(65536);
    const ssize_t length = ::llistxattr(entry.constData(), names.data(), names.size());
    for (ssize_t at = 0; at < length; at += ssize_t(std::strlen(names.data() + at)) + 1) {
        const QByteArray name(names.data() + at);
        const ssize_t size = ::lgetxattr(entry.constData(), name.constData(), value.data(), value.size());
        if (name.startsWith("user.") && size >= 0)
            kept.attributes.insert(name, QByteArray(value.data(), size));
    }
    return kept;
}

bool sameTime(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

QString timeText(const struct timespec& time)
{
    return QStringLiteral("%1.%2").arg(time.tv_sec).arg(time.tv_nsec, 9, 10, QLatin1Char('0'));
}

// Waits until the system's clock has just begun a new span of step seconds (counted from 1970),
// so that what a row does next falls within one tick of a volume that keeps times that coarsely.
void waitForAFreshSpan(int step)
{
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const long long left = (step - now.tv_sec % step) * 1000000000LL - now.tv_nsec;
    std::this_thread::sleep_for(std::chrono::nanoseconds(left + 20000000));
}

// Puts another program's file (mode 0000, which even its owner may not open) in place of the
// entry at path at once, as a program that saves by deleting first does: the volume may hand it
// the number just freed.
void replaceByAnotherProgramsFile(const QByteArray& path)
{
    if (::unlink(path.constData()) != 0)
        return;
    const int made = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0000);
    if (made >= 0) {
        (void)!::write(made, "another program's", 17);
        ::close(made);
    }
}

// As ext4 is made for a disk, but with no blocks kept for root, who runs CI: the rows fill it up
// as anyone would.
const testsupport::ScratchKind ext4{.type = QStringLiteral("ext4"),
                                    .makeArguments = {"-q", "-m", "0", "-b", "4096", "-I", "256"}};

} // namespace

class tst_DiskActions : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> folder;
    // A libfuse 2 volume whose folders "album" and "tree/inner" cannot be listed.
    std::unique_ptr<testsupport::ScratchFileSystem> failingListings;
    // The file systems the rows copy onto or from, by what they are, each mounted by the first
    // test that needs it: "without lists" (btrfs), "ext4" (whose attributes share one block),
    // "full ext4" (for the rows that fill it), "tmpfs" (which takes attributes of 64 KB),
    // "ramfs" (without user attributes), "fusefat" (whose chmod is not implemented) and "exFAT
    // through FUSE" (with neither the no-replace rename nor a second name for a file).
    testsupport::ScratchFileSystems fileSystems{{
        {QStringLiteral("without lists"),
         {.type = QStringLiteral("btrfs"), .makeArguments = {"-q", "--mixed"}, .options = QStringLiteral("noacl")}},
        {QStringLiteral("ext4"), ext4},
        {QStringLiteral("full ext4"), ext4},
        // Older volumes, whose inodes have no room for a birth time.
        {QStringLiteral("ext4 with 128-byte inodes"), {.type = QStringLiteral("ext4"), .makeArguments = {"-q", "-I", "128"}}},
        {QStringLiteral("ext2 with 128-byte inodes"), {.type = QStringLiteral("ext2"), .makeArguments = {"-q", "-I", "128"}}},
        // Volumes with birth times, stamped from the kernel's coarse clock.
        {QStringLiteral("ext2 with 256-byte inodes"), {.type = QStringLiteral("ext2"), .makeArguments = {"-q", "-I", "256"}}},
        {QStringLiteral("ext3 with 256-byte inodes"), {.type = QStringLiteral("ext3"), .makeArguments = {"-q", "-I", "256"}}},
        // Everything on it is the plain user's, as on a memory card the desktop mounts for her.
        {QStringLiteral("exFAT through FUSE"),
         {.type = QStringLiteral("exfat"),
          .options = QStringLiteral("uid=%1,gid=%1").arg(testsupport::nobodyId),
          .mountType = QStringLiteral("exfat-fuse")}},
    }};
    testsupport::CarryOutWindow carrying; // its window made by the first renaming run
    QString pathOf(const QString& name) const { return folder->filePath(name); }

    // Carries one item out into the save folder as a renaming run does ("Original location"
    // clear, "Delete originals" as asked), by the disk actions themselves, as the user "nobody" in
    // a child process where the suite runs as root, whom no folder refuses: a copy, or a move,
    // after which a move by rename flushes its folders and a copied source is deleted. Called on
    // the test's own stack, not in a worker, so that the flushes and deletes run right here: a
    // child has none of its parent's system threads. True when it succeeded where it should
    // (succeeds) and else failed; and, where removed is given, it finds what the delete of the
    // copied source left as it should.
    bool copyOrMoveAsAPlainUser(const QString& item, const QString& saveFolder, bool deleteOriginals, bool succeeds,
                              const std::function<bool(const fs::RemovalReport&)>& removed = {})
    {
        const QString target = saveFolder + QLatin1Char('/') + QFileInfo(item).fileName();
        return testsupport::runUnprivileged([&] {
            const fs::ItemCopy copy = deleteOriginals ? fs::moveItem(item, target, {}) : fs::copyItem(item, target, {});
            fs::RemovalReport removal;
            if (copy.outcome.done && copy.renamed)
                fs::flushMovedItem(item, target);
            else if (copy.outcome.done && deleteOriginals)
                removal = fs::deleteCopiedSource(item, target, copy.source);
            return copy.outcome.done == succeeds && (!removed || removed(removal));
        });
    }

    // An item with what a move must keep, and what it is made of ("" for the item itself): a
    // file with a second name beside it, or a folder tree (files, a subfolder, a link). Each entry
    // has its own times to the nanosecond, and each file and folder its own user attributes; as
    // root each belongs to another user and group. Empty where the temporary folder's file
    // system takes no user attributes.
    QStringList makeKeptItem(const QString& item, bool folderItem)
    {
        const QStringList entries = folderItem ? QStringList{"/one.txt", "/sub/two.txt", "/sub/link", "/sub", ""}
                                               : QStringList{""};
        bool made = true;
        if (folderItem) {
            made = testsupport::writeFile(item + QStringLiteral("/one.txt"), "one")
                   && testsupport::writeFile(item + QStringLiteral("/sub/two.txt"), "two")
                   && makeLink(QStringLiteral("two.txt"), item + QStringLiteral("/sub/link"));
        } else {
            made = testsupport::writeFile(item, QByteArray(30000, 'k'))
                   && ::link(native(item).constData(), native(item + QStringLiteral(" second name")).constData()) == 0;
        }
        if (!made)
            return {};
        // Inner entries first: what is made in a folder moves its times.
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const QByteArray path = native(item + entries[i]);
            if (!entries[i].endsWith(QLatin1String("link"))) {
                const QByteArray tag = "tag " + QByteArray::number(i);
                if (::setxattr(path.constData(), "user.xdg.tags", tag.constData(), size_t(tag.size()), 0) != 0
                    || ::setxattr(path.constData(), "user.xdg.origin.url", "https://example.org/x", 21, 0) != 0)
                    return {};
            }
            if (::geteuid() == 0 && ::lchown(path.constData(), 4105, 4106) != 0)
                return {};
            const struct timespec times[2] = {{1000000000 + i, 100000001 + i}, {1200000000 + i, 900000009 + i}};
            if (::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW) != 0)
                return {};
        }
        return entries;
    }

    // A tree with what a faithful copy must keep: hidden entries, permission bits, links
    // (relative, absolute, dangling, to a folder), an empty folder and a nested hidden folder.
    QString makeTree(const QString& name)
    {
        const QString root = pathOf(name);
        const auto file = [&](const QString& relative, const QByteArray& bytes, mode_t mode) {
            QVERIFY(testsupport::writeFile(root + QLatin1Char('/') + relative, bytes));
            QVERIFY(setMode(root + QLatin1Char('/') + relative, mode));
        };
        file(QStringLiteral(".hidden"), "hidden", 0600);
        file(QStringLiteral("run.sh"), "#!/bin/sh\n", 0755);
        file(QStringLiteral("readonly.txt"), QByteArray(50000, 'r'), 0444);
        file(QStringLiteral("sub/.dot/inner.bin"), QByteArray(20481, '\1'), 0640);
        file(QStringLiteral("sub/empty.txt"), QByteArray(), 0644);
        [&] { QVERIFY(QDir().mkpath(root + QStringLiteral("/sub/deep/empty"))); }();
        [&] { QVERIFY(setMode(root + QStringLiteral("/sub"), 0750)); }();
        [&] {
            QVERIFY(makeLink(QStringLiteral("run.sh"), root + QStringLiteral("/link-relative")));
            QVERIFY(makeLink(pathOf(QStringLiteral("outside.txt")), root + QStringLiteral("/link-absolute")));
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
        QVERIFY(testsupport::writeFile(pathOf(QStringLiteral("outside.txt")), "outside"));
    }

    void cleanup()
    {
        platform::setTimeSlice(10ms);
        folder.reset();
    }

    void cleanupTestCase()
    {
        carrying.reset();
        fileSystems.clear();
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
    void renameNeverReplaces()
    {
        QFETCH(QString, source);
        QFETCH(QString, taken);
        QFETCH(bool, done);
        QFETCH(int, error);
        const QString from = pathOf(QStringLiteral("from"));
        const QString to = pathOf(QStringLiteral("to"));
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
        const auto before = treeSnapshot(folder->path());

        const fs::DiskOutcome outcome = fs::renameNoReplace(from, to);
        QCOMPARE(outcome.done, done);
        QCOMPARE(outcome.error, error);
        QVERIFY(!outcome.writeRefused);
        if (!done) {
            QCOMPARE(treeSnapshot(folder->path()), before);
            return;
        }
        auto expected = before;
        for (const QString& key : before.keys()) {
            if (key == QLatin1String("from") || key.startsWith(QLatin1String("from/")))
                expected.insert(QStringLiteral("to") + key.mid(4), expected.take(key));
        }
        QCOMPARE(treeSnapshot(folder->path()), expected);
        QCOMPARE(testsupport::readFile(pathOf(QStringLiteral("outside.txt"))), QByteArray("outside"));
    }

    // Flushed to disk or not (a copy whose source is deleted next), the copy is the same.
    void copyReproducesATree_data()
    {
        QTest::addColumn<fs::CopyFlush>("flush");
        QTest::newRow("left in the page cache") << fs::CopyFlush::None;
        QTest::newRow("flushed to disk") << fs::CopyFlush::Disk;
    }
    void copyReproducesATree()
    {
        QFETCH(fs::CopyFlush, flush);
        const QString source = makeTree(QStringLiteral("tree"));
        QVERIFY(setMode(source, 0711));
        const auto before = treeSnapshot(source);
        QStringList told;
        const fs::ItemCopy copy = fs::copyItem(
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
    void copyOfOneItem()
    {
        QFETCH(QString, kind);
        const QString source = pathOf(QStringLiteral("item"));
        const QString target = pathOf(QStringLiteral("out/item copy"));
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
        const fs::ItemCopy copy = fs::copyItem(source, target, [&told](const QString&, const QString&) { ++told; });
        QVERIFY(copy.outcome.done);
        QCOMPARE(told, 0); // the caller says what a single item's copy is
        QCOMPARE(treeSnapshot(folder->path()).value(QStringLiteral("out/item copy")),
                 treeSnapshot(folder->path()).value(QStringLiteral("item")));
        QCOMPARE(isLink(target), isLink(source));
    }

    // What a move's copy read is recorded with the volume's handle of it, beside its birth time,
    // where the volume gives one: the removal of the source tells by it a later entry under the
    // same number, where a coarse clock gave both the same birth time.
    void copiedSourceIsRecordedWithItsHandle()
    {
        const QString source = pathOf(QStringLiteral("album"));
        QVERIFY(testsupport::writeFile(source + QStringLiteral("/a.jpg"), "a"));
        if (!fs::handleOf(AT_FDCWD, native(source).constData()))
            QSKIP("the temporary folder's volume gives no handles");
        const fs::ItemCopy copy =
            fs::copyItem(source, pathOf(QStringLiteral("copy")), {}, fs::CopyFlush::Disk);
        QVERIFY(copy.outcome.done);
        QCOMPARE(copy.source.handle, fs::handleOf(AT_FDCWD, native(source).constData()));
        QCOMPARE(copy.source.children.size(), size_t(1));
        QCOMPARE(copy.source.children[0].handle, fs::handleOf(AT_FDCWD, native(source + QStringLiteral("/a.jpg")).constData()));
    }

    // The files of a folder copy ask the kernel to copy between the two file systems until it
    // says it cannot at all, or not between them: then the rest go by reads and writes without
    // asking again. A refusal that is the file's own (EINVAL), or a copy of nothing, is asked
    // again for the next file. Every file is copied whole either way.
    void kernelCopyRefusalIsLearntOncePerFileSystems_data()
    {
        QTest::addColumn<int>("refusal");
        QTest::addColumn<int>("asked");
        QTest::newRow("not across these file systems") << int(EXDEV) << 1;
        QTest::newRow("not on this file system") << int(EOPNOTSUPP) << 1;
        QTest::newRow("the file's own refusal") << int(EINVAL) << 3;
        QTest::newRow("nothing moved") << 0 << 3;
    }
    void kernelCopyRefusalIsLearntOncePerFileSystems()
    {
        QFETCH(int, refusal);
        QFETCH(int, asked);
        const QString source = pathOf(QStringLiteral("album"));
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            QVERIFY(testsupport::writeFile(source + QLatin1Char('/') + QLatin1String(name), QByteArray(5000, *name)));
        int calls = 0;
        fs::setKernelCopyCall([&](int, off_t*, int, off_t*, size_t) -> ssize_t {
            ++calls;
            errno = refusal;
            return refusal == 0 ? 0 : -1;
        });
        const auto systemCopy = qScopeGuard([] { fs::setKernelCopyCall({}); });
        const auto before = treeSnapshot(source);
        QVERIFY(fs::copyItem(source, pathOf(QStringLiteral("copy")), {}).outcome.done);
        QCOMPARE(calls, asked);
        QCOMPARE(treeSnapshot(pathOf(QStringLiteral("copy"))), before);
    }

    // A file by its folder's listing is recorded as its copy opens it: one that another program
    // put a link in the place of, right before that, fails the copy, which leaves nothing; the
    // link and what it names stay as they are.
    void fileOfTheListingSwappedForALinkFailsTheCopy()
    {
        const QString source = pathOf(QStringLiteral("album"));
        QVERIFY(testsupport::writeFile(source + QStringLiteral("/photo.jpg"), "photo"));
        QVERIFY(testsupport::writeFile(pathOf(QStringLiteral("private.txt")), "private"));
        const QByteArray swapped = native(source + QStringLiteral("/photo.jpg"));
        fs::setSourceOpenCall([&](const QByteArray& opened) {
            if (opened == swapped && ::unlink(swapped.constData()) == 0)
                QVERIFY(makeLink(pathOf(QStringLiteral("private.txt")), source + QStringLiteral("/photo.jpg")));
        });
        const auto noCall = qScopeGuard([] { fs::setSourceOpenCall({}); });
        QVERIFY(!fs::copyItem(source, pathOf(QStringLiteral("copy")), {}).outcome.done);
        QVERIFY(!QFileInfo::exists(pathOf(QStringLiteral("copy"))));
        QVERIFY(isLink(source + QStringLiteral("/photo.jpg")));
        QCOMPARE(testsupport::readFile(pathOf(QStringLiteral("private.txt"))), QByteArray("private"));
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
        const fs::ItemCopy copy = fs::copyItem(source, target, {});
        QVERIFY(!copy.outcome.done);
        QCOMPARE(copy.outcome.error, EEXIST);
        QVERIFY(!copy.outcome.writeRefused);
        QCOMPARE(treeSnapshot(folder->path()), before);
    }

    // A copy that fails leaves nothing behind: the file it made, or every entry of the folder it
    // made, is removed again, so the target's folder holds what it held before and a retry finds
    // the name free. The source stays whole, and the run gives the write-failure row, with the
    // Before row naming the source. As a copy, and as a move onto another file system (where
    // the target is on one of its own) or as though onto one. The failures: an entry without
    // contents (a FIFO, a socket: the item itself, or one deep in the folder), a disk that fills
    // up (a small ext4 image), a user attribute that the target refuses (an input/output error:
    // a folder, sticky or setgid too, fails at its own first step, before anything is in it), and
    // the flush of the target's folder, the move's last step, after everything was made.
    void failedCopyLeavesNothing_data()
    {
        // "fifo", "socket", "full disk", "attribute refused", "attribute refused, 01755" (the
        // folder's mode), "attribute refused, 02755" or "flush"
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("folderItem");
        QTest::addColumn<bool>("move");
        for (const char* failure : {"fifo", "socket", "full disk", "attribute refused", "attribute refused, 01755",
                                    "attribute refused, 02755", "flush"}) {
            for (const bool folderItem : {false, true}) {
                for (const bool move : {false, true}) {
                    // Only a move waits for the disk; only a folder has a sticky or setgid bit to keep.
                    if ((!move && QByteArray(failure) == "flush") || (!folderItem && QByteArray(failure).contains(',')))
                        continue;
                    QTest::addRow("%s, %s, %s", failure, folderItem ? "folder" : "file", move ? "moved" : "copied")
                        << QString::fromLatin1(failure) << folderItem << move;
                }
            }
        }
    }
    void failedCopyLeavesNothing()
    {
        QFETCH(QString, failure);
        QFETCH(bool, folderItem);
        QFETCH(bool, move);
        const bool odd = failure == QLatin1String("fifo") || failure == QLatin1String("socket");
        QString out = pathOf(QStringLiteral("out"));
        const bool attributeRefused = failure.startsWith(QLatin1String("attribute refused"));
        const QString kind = failure == QLatin1String("full disk") ? QStringLiteral("full ext4") : QString();
        if (!kind.isEmpty()) {
            out = fileSystems.rowFolder(kind);
            if (out.isEmpty())
                QSKIP(qPrintable(fileSystems.reason(kind)));
        }
        QVERIFY(QDir().mkpath(out));
        // Within the temporary folder's file system, a move would rename.
        std::optional<testsupport::MovesAcrossFileSystems> across;
        if (kind.isEmpty())
            across.emplace();
        const QString item = folderItem ? makeTree(QStringLiteral("tree")) : pathOf(QStringLiteral("photo.jpg"));
        const QString failing = folderItem ? item + QStringLiteral("/sub/odd") : item;
        if (failure.contains(QLatin1Char(',')))
            QVERIFY(setMode(item, mode_t(failure.section(QLatin1Char(' '), -1).toUInt(nullptr, 8))));
        if (failure == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(native(failing).constData(), 0600), 0);
        } else if (failure == QLatin1String("socket")) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            QVERIFY(fd >= 0);
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            const QByteArray name = native(failing);
            QVERIFY(size_t(name.size()) < sizeof address.sun_path);
            std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
            QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            ::close(fd);
        } else {
            // Larger than what the full disk has left, and copied after much else of a folder.
            QVERIFY(testsupport::writeFile(failing, QByteArray(1 << 20, 'p')));
        }
        if (attributeRefused) {
            QCOMPARE(::setxattr(native(item).constData(), "user.xdg.tags", "red", 3, 0), 0);
            fs::setAttributeCall([](const fs::AttributeRequest& request, const fs::SystemAttributeCall& system) {
                if (request.call != fs::AttributeRequest::Call::Set || std::strcmp(request.name, "user.xdg.tags") != 0)
                    return system();
                errno = EIO;
                return ssize_t(-1);
            });
        }
        const auto systemAttributes = qScopeGuard([] { fs::setAttributeCall({}); });
        const QString filler = out + QStringLiteral("/filler");
        if (failure == QLatin1String("full disk"))
            QVERIFY(fileSystems.get(kind).fillUp(filler, 256 << 10));
        const auto emptied = qScopeGuard([&] { QFile::remove(filler); });
        std::atomic<bool> flushFailed{false};
        if (failure == QLatin1String("flush")) {
            fs::setFlushCall([&](int descriptor, fs::SystemFlush system) {
                struct stat st {};
                struct stat outInfo {};
                if (::fstat(descriptor, &st) == 0 && ::stat(native(out).constData(), &outInfo) == 0
                    && st.st_ino == outInfo.st_ino) {
                    flushFailed = true;
                    return EIO;
                }
                return system(descriptor) == 0 ? 0 : errno;
            });
        }
        const auto systemFlush = qScopeGuard([] { fs::setFlushCall({}); });
        // A file removed while still open is only hidden by a FUSE file system, under a name of its own.
        std::atomic<bool> removedWhileOpen{false};
        fs::setRemovalCheckedCall([&](int parent, const QByteArray&, bool) {
            if (asideEntryIsOpen(parent))
                removedWhileOpen = true;
        });
        const auto noCheckCall = qScopeGuard([] { fs::setRemovalCheckedCall({}); });
        const auto items = treeSnapshot(folder->path());
        const auto outBefore = treeSnapshot(out);

        const QString target = out + QLatin1Char('/') + QFileInfo(item).fileName();
        QCOMPARE(carrying.renameInto({item}, out, move), QStringList{"error Write Error: " + target});
        QCOMPARE(carrying.window().lstBefore->List(0), item);
        QCOMPARE(carrying.window().lstBefore->RowPicture(0).cacheKey(), bundle::imgX().cacheKey());
        QCOMPARE(flushFailed.load(), failure == QLatin1String("flush"));
        QVERIFY(!QFileInfo::exists(target) && !isLink(target));
        QVERIFY(!removedWhileOpen);
        QCOMPARE(treeSnapshot(out), outBefore);
        // The other file system's folder is no entry of the temporary folder.
        QCOMPARE(treeSnapshot(folder->path()), items);
        if (odd)
            return;
        // Once the cause is gone, the same copy goes through.
        fs::setFlushCall({});
        fs::setAttributeCall({});
        QFile::remove(filler);
        QCOMPARE(carrying.renameInto({item}, out, false), QStringList{"ok " + target});
    }

    // As a plain user, whom permission bits stop: a folder the failed copy made and already gave
    // its source's bits is opened to her again, so that what she made inside can go: her own
    // read-only folder, and another's that she reads and searches as one of its "others", whose
    // copy is hers with its owner's bits, which let her neither search nor write it.
    void failedCopyOfAPlainUserLeavesNothing_data()
    {
        QTest::addColumn<bool>("hers");
        QTest::addColumn<int>("mode");
        QTest::newRow("her read-only folder") << true << 0555;
        QTest::newRow("another's folder that lets its owner read and write") << false << 0605;
    }
    void failedCopyOfAPlainUserLeavesNothing()
    {
        QFETCH(bool, hers);
        QFETCH(int, mode);
        if (!hers && ::geteuid() != 0)
            QSKIP("needs root: to give the folder to another user");
        const QString out = fileSystems.rowFolder(QStringLiteral("full ext4"));
        if (out.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(QStringLiteral("full ext4"))));
        const QString items = pathOf(QStringLiteral("items"));
        const QString item = items + QStringLiteral("/album");
        QVERIFY(testsupport::writeFile(item + QStringLiteral("/a read-only/inside.txt"), "inside"));
        QVERIFY(testsupport::writeFile(item + QStringLiteral("/b large.bin"), QByteArray(1 << 20, 'l')));
        QVERIFY(setMode(folder->path(), 0755));
        const QString kept = item + QStringLiteral("/a read-only");
        for (const QString& entry : {items, item, kept, kept + QStringLiteral("/inside.txt"), item + QStringLiteral("/b large.bin")}) {
            if (hers || !entry.startsWith(kept))
                QVERIFY(::geteuid() != 0 || ::chown(native(entry).constData(), testsupport::nobodyId, testsupport::nobodyId) == 0);
        }
        QVERIFY(setMode(kept + QStringLiteral("/inside.txt"), 0644));
        QVERIFY(setMode(kept, mode_t(mode)));
        const QString filler = out + QStringLiteral("/filler");
        QVERIFY(fileSystems.get(QStringLiteral("full ext4")).fillUp(filler, 256 << 10));
        const auto emptied = qScopeGuard([&] { QFile::remove(filler); });
        const auto before = treeSnapshot(items);
        const auto outBefore = treeSnapshot(out);
        const bool failed = copyOrMoveAsAPlainUser(item, out, false, false);
        const auto outAfter = treeSnapshot(out);
        const auto itemsAfter = treeSnapshot(items);
        // With room on the disk, the same copy of hers goes through.
        QFile::remove(filler);
        const bool copied = copyOrMoveAsAPlainUser(item, out, false, true);
        setMode(kept, 0755);
        setMode(out + QStringLiteral("/album/a read-only"), 0755);
        QVERIFY(failed);
        QCOMPARE(outAfter, outBefore);
        QCOMPARE(itemsAfter, before);
        QVERIFY(copied);
    }

    // What a failed copy removes is each entry it made, known by its identity: an entry that
    // another program put into a folder the copy made stays, and with it the folders that hold
    // it; a file put in the place of the copy stays, and so does the copy, moved aside, and named
    // at the run's end. One as long as its source fails the copy too, and a move keeps its source.
    void failedCopyLeavesWhatItDidNotMake_data()
    {
        QTest::addColumn<QString>("met"); // where the copy meets another program's entry
        QTest::newRow("a file put in the place of the copied file") << "file";
        QTest::newRow("a file put in the place of the moved file") << "moved";
        QTest::newRow("a file put into the copied folder") << "copy";
        QTest::newRow("a file put into a copied subfolder") << "copy/sub";
        QTest::newRow("a file put in the place of a file the folder copy made") << "copy/.hidden";
    }
    void failedCopyLeavesWhatItDidNotMake()
    {
        QFETCH(QString, met);
        const bool moved = met == QLatin1String("moved");
        const bool folderItem = met != QLatin1String("file") && !moved;
        const QString source = folderItem ? makeTree(QStringLiteral("tree")) : pathOf(QStringLiteral("photo.jpg"));
        const QString copied = moved ? QStringLiteral("out/photo.jpg") : QStringLiteral("copy");
        const QString target = pathOf(copied);
        // The path the system gives an open entry: the temporary folder's own, its links followed.
        const QString canonical = QDir(folder->path()).canonicalPath() + QLatin1Char('/');
        if (folderItem)
            QCOMPARE(::mkfifo(native(source + QStringLiteral("/zz fifo")).constData(), 0600), 0);
        else
            QVERIFY(testsupport::writeFile(source, QByteArray(50000, 'p')));
        fs::setCopyMadeCall([&](int descriptor) {
            const QString made = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(descriptor));
            // A file is put in the place of the file being copied, or of one copied whole before
            // the entry made now; or into a folder as it is made.
            const bool replacing = !folderItem || met == QLatin1String("copy/.hidden");
            const QString replaced = folderItem ? pathOf(met) : target;
            if (replacing && made == canonical + (folderItem ? QStringLiteral("copy/readonly.txt") : copied)) {
                QVERIFY(QFile::rename(replaced, replaced + QStringLiteral(" aside")));
                // As long as the source, so that only the copy's identity tells the two apart.
                QVERIFY(testsupport::writeFile(replaced, folderItem ? QByteArray("another program's") : QByteArray(50000, 'a')));
            } else if (!replacing && made == canonical + met) {
                const int foreign = ::openat(descriptor, "foreign", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                QVERIFY(foreign >= 0 && ::close(foreign) == 0);
            }
        });
        const auto noCall = qScopeGuard([] { fs::setCopyMadeCall({}); });
        // The copy of a file item, moved aside with another's file put in its place, is named
        // where its clean-up no longer found it under its name.
        const QStringList movedAway{copyLeftMessage({target + QStringLiteral(": It was moved elsewhere meanwhile")})};
        if (moved) {
            QVERIFY(QDir().mkpath(pathOf(QStringLiteral("out"))));
            const testsupport::MovesAcrossFileSystems across;
            QStringList asked;
            QCOMPARE(carrying.renameInto({source}, pathOf(QStringLiteral("out")), true, &asked),
                     QStringList{"error Write Error: " + target});
            QCOMPARE(asked, movedAway);
        } else {
            const fs::ItemCopy copy = fs::copyItem(source, target, {});
            QVERIFY(!copy.outcome.done);
            if (!folderItem) {
                QCOMPARE(copy.cleanUp.leftBehind.size(), std::size_t(1));
                QCOMPARE(copy.cleanUp.leftBehind.front().path, target);
                QCOMPARE(copy.cleanUp.leftBehind.front().why, fs::RemovalOutcome::Moved);
            }
        }
        if (!folderItem) {
            QCOMPARE(testsupport::readFile(source), QByteArray(50000, 'p'));
            QCOMPARE(testsupport::readFile(target), QByteArray(50000, 'a'));
            QCOMPARE(testsupport::readFile(target + QStringLiteral(" aside")), QByteArray(50000, 'p'));
            return;
        }
        const QStringList left = treeSnapshot(target).keys();
        const QStringList foreign = met == QLatin1String("copy")       ? QStringList{"foreign"}
                                    : met == QLatin1String("copy/sub") ? QStringList{"sub", "sub/foreign"}
                                                                       : QStringList{".hidden", ".hidden aside"};
        QCOMPARE(left, foreign);
        if (met == QLatin1String("copy/.hidden"))
            QCOMPARE(testsupport::readFile(pathOf(met)), QByteArray("another program's"));
    }

    // The target lies inside the source: the walk meets its own copy and stops there, at once
    // (ELOOP), rather than copying the copy until the path grows too long.
    void copyIntoItsOwnSubfolderEnds()
    {
        const QString source = makeTree(QStringLiteral("tree"));
        const auto before = treeSnapshot(source);
        const fs::ItemCopy copy = fs::copyItem(source, source + QStringLiteral("/sub/copy"), {});
        QVERIFY(!copy.outcome.done);
        QCOMPARE(copy.outcome.error, ELOOP);
        const auto after = treeSnapshot(source);
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QCOMPARE(after.value(it.key()), it.value());
        QVERIFY(!after.contains(QStringLiteral("sub/copy/sub/copy")));
    }

    // A file written to while it is copied has no complete copy.
    void sourceChangedDuringTheCopy_data()
    {
        QTest::addColumn<bool>("inFolder");
        QTest::newRow("a file") << false;
        QTest::newRow("a file in a folder") << true;
    }
    void sourceChangedDuringTheCopy()
    {
        QFETCH(bool, inFolder);
        const QString item = pathOf(inFolder ? QStringLiteral("album") : QStringLiteral("growing.bin"));
        const QString source = inFolder ? item + QStringLiteral("/growing.bin") : item;
        QVERIFY(testsupport::writeFile(source, QByteArray(20480 * 50, 'g')));
        // Made a while ago, so that the write below moves its modification time.
        const struct timespec longAgo[2] = {{1000000000, 0}, {1000000000, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, native(source).constData(), longAgo, 0), 0);
        platform::setTimeSlice(0ms);
        bool done = false;
        fs::DiskOutcome outcome;
        platform::Thread worker;
        worker.setRunHandler([&] {
            outcome = fs::copyItem(item, pathOf(QStringLiteral("copy.bin")), {}).outcome;
            done = true;
        });
        worker.Run();
        // Written to once the copy is under way.
        const QString copied = pathOf(inFolder ? QStringLiteral("copy.bin/growing.bin") : QStringLiteral("copy.bin"));
        QVERIFY(platform::waitUntil([&] { return QFileInfo(copied).size() > 0; }, 20000));
        QVERIFY(!done);
        {
            QFile file(source);
            QVERIFY(file.open(QIODevice::ReadWrite));
            file.seek(100);
            file.write("changed");
        }
        QVERIFY(platform::waitUntil([&] { return done; }, 20000));
        QVERIFY(!outcome.done);
        QVERIFY(!outcome.writeRefused);
        // Nor is any copy left behind.
        QVERIFY(!QFileInfo::exists(pathOf(QStringLiteral("copy.bin"))));
    }

    // A folder's small files copy on a system thread, many in one hand-over, and are checked
    // against their sources while the next hand-over copies: one found changed there fails the
    // copy, and what the copy made goes with the rest, the files after it in its hand-over and
    // those the next one copied beside the check. Its first file is changed right after its bytes
    // are in (as its copy's times are set), before its check, while thousands are still to copy.
    void fileChangedAmongManyLeavesNothing_data()
    {
        QTest::addColumn<bool>("move");
        QTest::newRow("copied") << false;
        QTest::newRow("moved") << true;
    }
    void fileChangedAmongManyLeavesNothing()
    {
        QFETCH(bool, move);
        const QString item = pathOf(QStringLiteral("many"));
        QVERIFY(QDir().mkpath(item));
        for (int i = 0; i < 3000; ++i)
            QVERIFY(testsupport::writeFile(item + QStringLiteral("/f%1").arg(i, 4, 10, QLatin1Char('0')), "small"));
        const QByteArray first = native(item + QStringLiteral("/f0000"));
        const struct timespec longAgo[2] = {{1000000000, 0}, {1000000000, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, first.constData(), longAgo, 0), 0);
        std::optional<testsupport::MovesAcrossFileSystems> across;
        if (move)
            across.emplace();
        const QString target = pathOf(QStringLiteral("copy"));
        std::atomic<bool> changed = false;
        std::atomic<int> timesSet = 0;
        fs::setDestinationCall([&](fs::DestinationStep step, const fs::SystemDestinationCall& system) -> ssize_t {
            if (step == fs::DestinationStep::Times && ++timesSet == 1)
                changed = ::utimensat(AT_FDCWD, first.constData(), nullptr, 0) == 0;
            return system();
        });
        const auto systemCall = qScopeGuard([] { fs::setDestinationCall({}); });
        const fs::CopyProgress progress;
        const auto before = treeSnapshot(item);
        platform::setTimeSlice(0ms);
        bool done = false;
        fs::DiskOutcome outcome;
        platform::Thread worker;
        worker.setRunHandler([&] {
            outcome = move ? fs::moveItem(item, target, progress).outcome : fs::copyItem(item, target, progress).outcome;
            done = true;
        });
        worker.Run();
        QVERIFY(platform::waitUntil([&] { return done; }, 60000));
        QVERIFY(changed);
        QVERIFY(!outcome.done);
        QVERIFY(!outcome.writeRefused);
        QVERIFY(!QFileInfo::exists(target));
        const auto after = treeSnapshot(item);
        QCOMPARE(after.size(), before.size());
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (it.key() != QLatin1String("f0000"))
                QCOMPARE(after.value(it.key()), it.value());
        }
    }

    // Only what was copied, as it was copied, goes; what appeared or changed since stays, with
    // the folders that hold it.
    void deleteRemovesOnlyWhatWasCopied()
    {
        const QString source = makeTree(QStringLiteral("tree"));
        fs::ItemCopy copy = fs::copyItem(source, pathOf(QStringLiteral("copy")), {});
        QVERIFY(copy.outcome.done);
        QVERIFY(testsupport::writeFile(source + QStringLiteral("/sub/deep/new.txt"), "new"));
        QVERIFY(testsupport::writeFile(source + QStringLiteral("/run.sh"), "#!/bin/sh\nchanged\n"));
        QVERIFY(QFile::remove(source + QStringLiteral("/.hidden")));
        QVERIFY(testsupport::writeFile(source + QStringLiteral("/.hidden"), "hidden"));
        fs::deleteCopiedSource(source, pathOf(QStringLiteral("copy")), copy.source);
        const auto left = treeSnapshot(source);
        QCOMPARE(left.keys(), (QStringList{".hidden", "run.sh", "sub", "sub/deep", "sub/deep/new.txt"}));
        QCOMPARE(testsupport::readFile(pathOf(QStringLiteral("outside.txt"))), QByteArray("outside"));

        // Unchanged, everything goes; a link to a folder goes as a link, its folder elsewhere
        // stays.
        const QString other = makeTree(QStringLiteral("other"));
        QVERIFY(makeLink(pathOf(QStringLiteral("copy")), other + QStringLiteral("/link-out")));
        copy = fs::copyItem(other, pathOf(QStringLiteral("other copy")), {});
        QVERIFY(copy.outcome.done);
        fs::deleteCopiedSource(other, pathOf(QStringLiteral("other copy")), copy.source);
        QVERIFY(!QFileInfo::exists(other));
        QVERIFY(!isLink(other));
        QVERIFY(QFileInfo::exists(pathOf(QStringLiteral("copy/sub/.dot/inner.bin"))));
    }

    // A folder gets its source's permission bits only once its entries are in: a plain user
    // (whom permission bits stop, unlike root) copies and moves a read-only tree.
    void readOnlyTreeIsCopiedByAPlainUser_data()
    {
        QTest::addColumn<bool>("move");
        QTest::newRow("copied") << false;
        QTest::newRow("moved") << true;
    }
    void readOnlyTreeIsCopiedByAPlainUser()
    {
        QFETCH(bool, move);
        const bool root = ::geteuid() == 0;
        const QString items = pathOf(QStringLiteral("items"));
        const QString source = items + QStringLiteral("/read-only");
        const QString target = pathOf(QStringLiteral("out/read-only"));
        QVERIFY(testsupport::writeFile(source + QStringLiteral("/file.txt"), "read only"));
        QVERIFY(QDir().mkpath(pathOf(QStringLiteral("out"))));
        QVERIFY(setMode(folder->path(), 0755));
        QVERIFY(setMode(pathOf(QStringLiteral("out")), 0777));
        for (const QString& entry : {items, source, source + QStringLiteral("/file.txt")})
            QVERIFY(!root || ::chown(native(entry).constData(), testsupport::nobodyId, testsupport::nobodyId) == 0);
        QVERIFY(setMode(source + QStringLiteral("/file.txt"), 0444));
        QVERIFY(setMode(source, 0555));
        const auto before = treeSnapshot(source);
        const bool copied = testsupport::runUnprivileged([&] {
            const fs::ItemCopy copy = fs::copyItem(
                source, target, {}, move ? fs::CopyFlush::Disk : fs::CopyFlush::None);
            if (copy.outcome.done && move)
                fs::deleteCopiedSource(source, target, copy.source);
            return copy.outcome.done;
        });
        struct stat made {};
        const bool madeRead = ::stat(native(target).constData(), &made) == 0;
        const auto copiedTree = treeSnapshot(target);
        // Writable again, so that the temporary folder can go.
        setMode(source, 0755);
        setMode(target, 0755);
        QVERIFY(copied);
        QVERIFY(madeRead);
        QCOMPARE(made.st_mode & 07777, mode_t(0555));
        QCOMPARE(copiedTree, before);
    }

    // Who may do what with a copy, judged person by person by the system's own access check,
    // against what the same person may do with the source: never more. The copy is made by a
    // plain user ("nobody") who owns the source but is no member of its group (unless the row
    // gives the source her own group, or another group of hers), so the copy cannot take that
    // group: the group's members become "others" of the copy. The copies go into a folder whose
    // default list opens every new entry, and an entry made later in a copied folder is judged
    // against one made in its source. Where that folder is setgid and of the source's group
    // ("handed out"), a copied folder gets the group without her, but the system takes its
    // setgid bit away from her: an entry made in it later takes her group, not the source's.
    // The copy's mode shows that it also gives no less than the rule allows. A move across file
    // systems is the engine's copy, flush and delete.
    void copyLetsNoPersonDoMore_data()
    {
        QTest::addColumn<QStringList>("entries"); // "path access": the item first; "item/" is a folder
        QTest::addColumn<QString>("defaultList"); // a folder item's own default list
        QTest::addColumn<QString>("group");       // the source's: "refused", "handed out", "hers" or "one of hers"
        QTest::addColumn<int>("copyMode");        // the item's copy's mode bits
        QTest::addColumn<bool>("move");
        struct Row {
            const char* name;
            QStringList entries;
            const char* defaultList;
            const char* group;
            int copyMode;
        };
        const Row rows[] = {
            {"0604 file", {"item 0604"}, "", "refused", 0600},
            {"0644 file", {"item 0644"}, "", "refused", 0604},
            {"file shutting out its group, open to others",
             {"item u::rw-,u:4102:r--,g::---,m::r--,o::r--"}, "", "refused", 0640},
            {"file whose mask shuts out its group", {"item u::rw-,u:4102:rw-,g::r--,m::-w-,o::r--"}, "", "refused", 0620},
            {"0705 folder holding a 0604 file", {"item/ 0705", "item/inside 0604"}, "", "refused", 0700},
            {"1777 folder", {"item/ 1777", "item/inside 0644"}, "", "refused", 01707},
            {"1777 folder of her own group", {"item/ 1777", "item/inside 0644"}, "", "hers", 01777},
            {"folder whose default list keeps new entries private", {"item/ 0755"}, "u::rwx,g::---,o::---", "refused",
             0705},
            {"2755 folder whose default list shuts out its group", {"item/ 2755"}, "u::rwx,g::---,o::r-x", "refused",
             0705},
            {"2775 folder of another group of hers", {"item/ 2775"}, "", "one of hers", 02775},
            {"2755 folder into a folder that hands out its group", {"item/ 2755"}, "u::rwx,g::r-x,o::---", "handed out",
             0755},
        };
        for (const Row& row : rows) {
            for (const bool move : {false, true})
                QTest::addRow("%s, %s", row.name, move ? "moved" : "copied")
                    << row.entries << QString::fromLatin1(row.defaultList) << QString::fromLatin1(row.group)
                    << row.copyMode << move;
        }
    }
    void copyLetsNoPersonDoMore()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, defaultList);
        QFETCH(QString, group);
        QFETCH(int, copyMode);
        QFETCH(bool, move);
        if (::geteuid() != 0)
            QSKIP("needs root: to give the source a group its owner is no member of, and to act as other people");
        const uid_t copier = testsupport::nobodyId;
        const gid_t copierGroup = testsupport::nobodyId;
        const gid_t sourceGroup = group == QLatin1String("hers") ? copierGroup : 4100;
        const std::vector<gid_t> copierGroups =
            group == QLatin1String("one of hers") ? std::vector<gid_t>{sourceGroup} : std::vector<gid_t>{};
        const Person people[] = {{"the owner", copier, copierGroup},
                                 {"a member of the source's group", 4101, sourceGroup},
                                 {"the user the list names", 4102, 4102},
                                 {"a stranger", 4103, 4103},
                                 {"a member of the copier's group", 4104, copierGroup}};

        QVERIFY(setMode(folder->path(), 0755));
        const QString items = pathOf(QStringLiteral("items"));
        const QString out = pathOf(QStringLiteral("out"));
        for (const QString& made : {items, out}) {
            QVERIFY(QDir().mkpath(made));
            QCOMPARE(::chown(native(made).constData(), copier, copierGroup), 0);
        }
        if (group == QLatin1String("handed out")) {
            QCOMPARE(::chown(native(out).constData(), copier, sourceGroup), 0);
            QVERIFY(setMode(out, 02755));
        }
        QVERIFY(setList(out, ACL_TYPE_DEFAULT, QStringLiteral("u::rwx,u:4102:rwx,g::rwx,m::rwx,o::rwx")));
        const bool folderItem = entries.first().startsWith(QLatin1String("item/ "));
        QStringList names;
        for (const QString& entry : entries) {
            const QString name = entry.section(QLatin1Char(' '), 0, 0);
            const QString path = items + QLatin1Char('/') + name;
            if (name.endsWith(QLatin1Char('/')))
                QVERIFY(QDir().mkpath(path));
            else
                QVERIFY(testsupport::writeFile(path, "contents"));
            QCOMPARE(::chown(native(path).constData(), copier, sourceGroup), 0);
            QVERIFY(setAccess(path, entry.section(QLatin1Char(' '), 1)));
            names << QDir::cleanPath(name);
        }
        const QString source = items + QStringLiteral("/item");
        const QString target = out + QStringLiteral("/item");
        if (!defaultList.isEmpty())
            QVERIFY(setList(source, ACL_TYPE_DEFAULT, defaultList));
        struct stat sourceInfo {};
        QCOMPARE(::stat(native(source).constData(), &sourceInfo), 0);

        // The later entry in the source is made, judged and taken away before the copy.
        struct Judged {
            QString name;
            const Person& person;
            int rights;
        };
        std::vector<Judged> before;
        if (folderItem)
            QVERIFY(makeLaterEntry(copier, copierGroup, copierGroups, source + QStringLiteral("/later")));
        for (const QString& name : names + (folderItem ? QStringList{"item/later"} : QStringList{})) {
            for (const Person& person : people) {
                before.push_back({name, person, rightsOf(person, items + '/' + name)});
                QVERIFY(before.back().rights >= 0);
            }
        }
        if (folderItem)
            QVERIFY(QFile::remove(source + QStringLiteral("/later")));

        const int copied = testsupport::runAs(copier, copierGroup, copierGroups, [&] {
            const fs::ItemCopy copy = fs::copyItem(
                source, target, {}, move ? fs::CopyFlush::Disk : fs::CopyFlush::None);
            if (!copy.outcome.done)
                return 1;
            if (move)
                fs::deleteCopiedSource(source, target, copy.source);
            return QFileInfo::exists(source) == move ? 2 : 0;
        });
        QCOMPARE(copied, 0);
        if (folderItem)
            QVERIFY(makeLaterEntry(copier, copierGroup, copierGroups, target + QStringLiteral("/later")));

        for (const Judged& judged : before) {
            const int rights = rightsOf(judged.person, out + '/' + judged.name);
            QVERIFY(rights >= 0);
            QVERIFY2((rights & ~judged.rights) == 0,
                     qPrintable(QStringLiteral("%1 may do %2 with the copy of %3, %4 with the source")
                                    .arg(QLatin1String(judged.person.who))
                                    .arg(rights)
                                    .arg(judged.name)
                                    .arg(judged.rights)));
        }
        struct stat copyInfo {};
        QCOMPARE(::stat(native(target).constData(), &copyInfo), 0);
        QCOMPARE(int(copyInfo.st_mode & 07777), copyMode);
        if (group != QLatin1String("refused"))
            QCOMPARE(copyInfo.st_gid, sourceInfo.st_gid);
    }

    // On a file system without access lists a copy gets its source's permission bits where they
    // say as much as its list does, and stays open to its owner alone where the list says more.
    // Copied from such a file system, where the permission bits are the whole list, it gets them.
    void copyOntoAFileSystemWithoutLists_data()
    {
        QTest::addColumn<bool>("folderItem");
        QTest::addColumn<QString>("access");
        QTest::addColumn<QString>("defaultList");
        QTest::addColumn<int>("mode"); // the copy's
        QTest::addColumn<bool>("fromIt"); // the source lies there, and the copy where lists are
        QTest::newRow("plain file") << false << "0640" << "" << 0640 << false;
        QTest::newRow("file with a list") << false << "u::rw-,u:4102:r--,g::r--,m::r--,o::---" << "" << 0600 << false;
        QTest::newRow("plain folder") << true << "0750" << "" << 0750 << false;
        QTest::newRow("folder with a list") << true << "u::rwx,u:4102:r-x,g::---,m::r-x,o::---" << "" << 0700 << false;
        QTest::newRow("1777 folder") << true << "1777" << "" << 01777 << false;
        QTest::newRow("folder with a default list") << true << "0750" << "u::rwx,g::---,o::---" << 0750 << false;
        QTest::newRow("plain file from it") << false << "0640" << "" << 0640 << true;
        QTest::newRow("plain folder from it") << true << "0750" << "" << 0750 << true;
    }
    void copyOntoAFileSystemWithoutLists()
    {
        QFETCH(bool, folderItem);
        QFETCH(QString, access);
        QFETCH(QString, defaultList);
        QFETCH(int, mode);
        QFETCH(bool, fromIt);
        const QString other = fileSystems.rowFolder(QStringLiteral("without lists"));
        if (other.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(QStringLiteral("without lists"))));
        const QString source = (fromIt ? other : folder->path()) + QStringLiteral("/item");
        if (folderItem)
            QVERIFY(testsupport::writeFile(source + QStringLiteral("/inside.txt"), "inside"));
        else
            QVERIFY(testsupport::writeFile(source, "contents"));
        if (!setAccess(source, access) || (!defaultList.isEmpty() && !setList(source, ACL_TYPE_DEFAULT, defaultList))) {
            if (errno == ENOTSUP || errno == EOPNOTSUPP)
                QSKIP("the temporary folder's file system has no access lists either");
            QFAIL("could not give the source its access");
        }
        const QString target = (fromIt ? folder->path() : other) + QStringLiteral("/copy");
        const fs::ItemCopy copy = fs::copyItem(source, target, {});
        QVERIFY(copy.outcome.done);
        struct stat st {};
        QCOMPARE(::stat(native(target).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), mode);
        if (folderItem)
            QCOMPARE(testsupport::readFile(target + QStringLiteral("/inside.txt")), QByteArray("inside"));
    }

    // A move on one file system renames the item: the very entries arrive, with their owner,
    // their other names, times and user attributes, and nothing is copied. A copy, and a move onto
    // or from another file system (a small btrfs image, root alone), makes new entries, each with
    // its source's times to the nanosecond (a link its own) and user attributes. All through the
    // renaming run: its one success row, and the Before row naming the target.
    void itemKeepsWhatItIs_data()
    {
        QTest::addColumn<bool>("folderItem");
        QTest::addColumn<bool>("move");
        QTest::addColumn<QString>("where"); // the other file system: "" none, "onto" the target, "from" the source
        for (const bool folderItem : {false, true}) {
            const char* item = folderItem ? "folder tree" : "file with two names";
            QTest::addRow("%s, moved", item) << folderItem << true << "";
            QTest::addRow("%s, copied", item) << folderItem << false << "";
            QTest::addRow("%s, moved onto another file system", item) << folderItem << true << "onto";
            QTest::addRow("%s, moved from another file system", item) << folderItem << true << "from";
        }
    }
    void itemKeepsWhatItIs()
    {
        QFETCH(bool, folderItem);
        QFETCH(bool, move);
        QFETCH(QString, where);
        QString items = pathOf(QStringLiteral("items"));
        QString out = pathOf(QStringLiteral("out"));
        if (!where.isEmpty()) {
            const QString other = fileSystems.rowFolder(QStringLiteral("without lists"));
            if (other.isEmpty())
                QSKIP(qPrintable(fileSystems.reason(QStringLiteral("without lists"))));
            (where == QLatin1String("onto") ? out : items) = other;
        }
        QVERIFY(QDir().mkpath(items));
        QVERIFY(QDir().mkpath(out));
        const QString name = folderItem ? QStringLiteral("album") : QStringLiteral("photo.jpg");
        const QString item = items + QLatin1Char('/') + name;
        const QStringList entries = makeKeptItem(item, folderItem);
        if (entries.isEmpty())
            QSKIP("the temporary folder's file system takes no user attributes");
        QMap<QString, EntryKept> before;
        for (const QString& entry : entries)
            before.insert(entry, *keptOf(item + entry));

        const QString target = out + QLatin1Char('/') + name;
        QCOMPARE(carrying.renameInto({item}, out, move), QStringList{"ok " + target});
        QCOMPARE(carrying.window().lstBefore->List(0), target);
        QCOMPARE(keptOf(item).has_value(), !move);
        const bool renamed = move && where.isEmpty();
        for (const QString& entry : entries) {
            const std::optional<EntryKept> kept = keptOf(target + entry);
            QVERIFY2(kept, qPrintable(entry));
            const EntryKept& was = before[entry];
            QVERIFY2(sameTime(kept->modified, was.modified) && sameTime(kept->accessed, was.accessed),
                     qPrintable(QStringLiteral("%1: modified %2, accessed %3; the source's %4 and %5")
                                    .arg(entry, timeText(kept->modified), timeText(kept->accessed),
                                         timeText(was.modified), timeText(was.accessed))));
            QCOMPARE(kept->attributes, was.attributes);
            QCOMPARE(kept->device == was.device && kept->inode == was.inode, renamed);
            if (renamed) {
                QCOMPARE(kept->owner, was.owner);
                QCOMPARE(kept->group, was.group);
                QCOMPARE(kept->links, was.links);
            }
        }
        if (!folderItem) {
            // The file's second name stays beside its old first one: one of two names still, but
            // where a move across file systems left it alone.
            const std::optional<EntryKept> second = keptOf(item + QStringLiteral(" second name"));
            QVERIFY(second);
            QCOMPARE(second->links, nlink_t(move && !renamed ? 1 : 2));
        }
    }

    // An attribute that the target's file system does not take is left out, and the copy goes
    // on, as "cp -a" does: ramfs takes no user attributes, ext4 none larger than what is left of
    // the one block that all of an entry's share (4 KB), tmpfs values of up to 64 KB. Values of
    // several KB that it takes arrive whole. From tmpfs, as a copy, as a move onto another file
    // system, through the renaming run and its rows, and as a copy by a plain user.
    void attributesTheTargetCannotTakeAreLeftOut_data()
    {
        QTest::addColumn<QString>("onto"); // the target's file system
        QTest::addColumn<bool>("folderItem");
        QTest::addColumn<QString>("how"); // "copied", "moved" or "copied by a plain user"
        for (const char* onto : {"ext4", "ramfs", "tmpfs"}) {
            for (const bool folderItem : {false, true}) {
                for (const char* how : {"copied", "moved", "copied by a plain user"})
                    QTest::addRow("%s onto %s, %s", folderItem ? "folder" : "file", onto, how)
                        << QString::fromLatin1(onto) << folderItem << QString::fromLatin1(how);
            }
        }
    }
    void attributesTheTargetCannotTakeAreLeftOut()
    {
        QFETCH(QString, onto);
        QFETCH(bool, folderItem);
        QFETCH(QString, how);
        const QString from = fileSystems.rowFolder(QStringLiteral("tmpfs"));
        const QString to = fileSystems.rowFolder(onto);
        if (from.isEmpty() || to.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(from.isEmpty() ? QStringLiteral("tmpfs") : onto)));
        const QString items = from + QStringLiteral("/items");
        const QString out = to + QStringLiteral("/out");
        const QString item = items + (folderItem ? QStringLiteral("/album") : QStringLiteral("/photo.jpg"));
        const QStringList entries = folderItem ? QStringList{"/inside.txt", ""} : QStringList{""};
        QVERIFY(testsupport::writeFile(item + entries.first(), "contents"));
        QVERIFY(QDir().mkpath(out));
        const QByteArray several(3000, 's');
        const QByteArray large(6000, 'l');
        const bool plainUser = how == QLatin1String("copied by a plain user");
        if (plainUser) {
            QStringList hers{items, out};
            for (const QString& entry : entries)
                hers << item + entry;
            for (const QString& path : hers)
                QCOMPARE(::chown(native(path).constData(), testsupport::nobodyId, testsupport::nobodyId), 0);
        }
        for (const QString& entry : entries) {
            const QByteArray path = native(item + entry);
            QCOMPARE(::setxattr(path.constData(), "user.xdg.tags", "red", 3, 0), 0);
            QCOMPARE(::setxattr(path.constData(), "user.xdg.comment", several.constData(), size_t(several.size()), 0), 0);
            QCOMPARE(::setxattr(path.constData(), "user.large", large.constData(), size_t(large.size()), 0), 0);
            const struct timespec times[2] = {{1000000000, 123456789}, {1100000000, 987654321}};
            QCOMPARE(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
        }
        QMap<QString, EntryKept> before;
        for (const QString& entry : entries)
            before.insert(entry, *keptOf(item + entry));

        const QString target = out + QLatin1Char('/') + QFileInfo(item).fileName();
        if (plainUser)
            QVERIFY(copyOrMoveAsAPlainUser(item, out, false, true));
        else
            QCOMPARE(carrying.renameInto({item}, out, how == QLatin1String("moved")), QStringList{"ok " + target});
        QCOMPARE(QFileInfo::exists(item), how != QLatin1String("moved"));
        for (const QString& entry : entries) {
            const std::optional<EntryKept> kept = keptOf(target + entry);
            QVERIFY2(kept, qPrintable(entry));
            QVERIFY2(sameTime(kept->modified, before[entry].modified) && sameTime(kept->accessed, before[entry].accessed),
                     qPrintable(QStringLiteral("%1: modified %2, accessed %3; the source's %4 and %5")
                                    .arg(entry, timeText(kept->modified), timeText(kept->accessed),
                                         timeText(before[entry].modified), timeText(before[entry].accessed))));
            QMap<QByteArray, QByteArray> expected;
            if (onto != QLatin1String("ramfs"))
                expected = {{"user.xdg.tags", "red"}, {"user.xdg.comment", several}};
            if (onto == QLatin1String("tmpfs"))
                expected.insert("user.large", large);
            QCOMPARE(kept->attributes, expected);
        }
        // Read once its times were looked at: reading moves its access time.
        QCOMPARE(testsupport::readFile(target + entries.first()), QByteArray("contents"));
    }

    // A move by rename writes both its folders to the disk once the item stands at its target,
    // so that after a crash it stands under one of its names; either order does that. A flush
    // that fails, of either folder, leaves the item moved, named by its success row and its
    // Before row, and the run's end tells of the disk's refusal.
    void moveByRenameFlushesBothFolders_data()
    {
        QTest::addColumn<QString>("refusing"); // the folder whose flush fails: "", "out" or "items"
        QTest::newRow("flushed") << "";
        QTest::newRow("the target's folder refuses") << "out";
        QTest::newRow("the source's folder refuses") << "items";
        // Removed by another program right after the move: it cannot be opened for its flush.
        QTest::newRow("the source's folder gone") << "gone";
    }
    void moveByRenameFlushesBothFolders()
    {
        QFETCH(QString, refusing);
        const QString item = pathOf(QStringLiteral("items/photo.jpg"));
        const QString out = pathOf(QStringLiteral("out"));
        const QString target = out + QStringLiteral("/photo.jpg");
        QVERIFY(testsupport::writeFile(item, "photo"));
        QVERIFY(QDir().mkpath(out));
        struct stat outInfo {};
        struct stat itemsInfo {};
        QCOMPARE(::stat(native(out).constData(), &outInfo), 0);
        QCOMPARE(::stat(native(pathOf(QStringLiteral("items"))).constData(), &itemsInfo), 0);
        const ino_t inode = keptOf(item)->inode;
        // Flushes run on a system thread: what they saw is read once the run has ended. Each is
        // told as its folder, with " too early" where the item did not yet stand at its target
        // alone.
        std::mutex lock;
        QStringList flushed;
        fs::setFlushCall([&](int descriptor, fs::SystemFlush system) {
            struct stat st {};
            ::fstat(descriptor, &st);
            const QString which = st.st_ino == outInfo.st_ino ? QStringLiteral("out")
                                  : st.st_ino == itemsInfo.st_ino ? QStringLiteral("items")
                                                                  : QStringLiteral("another");
            const bool moved = QFileInfo::exists(target) && !QFileInfo::exists(item);
            const std::lock_guard<std::mutex> locked(lock);
            flushed << (moved ? which : which + QStringLiteral(" too early"));
            return which == refusing ? EIO : (system(descriptor) == 0 ? 0 : errno);
        });
        const auto systemFlush = qScopeGuard([] { fs::setFlushCall({}); });
        if (refusing == QLatin1String("gone")) {
            fs::setMoveRenameCall([](const QString& from, const QString& to) {
                const bool moved = ::rename(native(from).constData(), native(to).constData()) == 0
                                   && ::rmdir(native(QFileInfo(from).path()).constData()) == 0;
                return moved ? fs::DiskOutcome::ok() : fs::DiskOutcome::targetFailed(errno);
            });
        }
        const auto systemRename = qScopeGuard([] { fs::setMoveRenameCall({}); });
        QStringList asked;
        QCOMPARE(carrying.renameInto({item}, out, true, &asked), QStringList{"ok " + target});
        QCOMPARE(carrying.window().lstBefore->List(0), target);
        QCOMPARE(keptOf(target)->inode, inode);
        const std::lock_guard<std::mutex> locked(lock);
        flushed.sort();
        QCOMPARE(flushed, refusing == QLatin1String("gone") ? QStringList{"out"} : (QStringList{"items", "out"}));
        QCOMPARE(asked.size(), refusing.isEmpty() ? 0 : 1);
    }

    // Where the source's folder refuses the rename (a folder she may not write, a sticky folder
    // of another user), the move copies, as across file systems, and the delete that follows is
    // refused too: the copy stands, with the source's times and user attributes, and so does the
    // source. As a plain user (CI runs as root, whom nothing refuses), by the move and delete.
    void moveOutOfAFolderThatRefusesIt_data()
    {
        QTest::addColumn<bool>("sticky");
        QTest::newRow("a folder she may not write") << false;
        QTest::newRow("a sticky folder of another user") << true;
    }
    void moveOutOfAFolderThatRefusesIt()
    {
        QFETCH(bool, sticky);
        const bool root = ::geteuid() == 0;
        if (sticky && !root)
            QSKIP("needs root: to give the file to another user");
        const QString items = pathOf(QStringLiteral("items"));
        const QString out = pathOf(QStringLiteral("out"));
        const QString item = items + QStringLiteral("/photo.jpg");
        QVERIFY(QDir().mkpath(out));
        const QStringList entries = makeKeptItem(item, false);
        if (entries.isEmpty())
            QSKIP("the temporary folder's file system takes no user attributes");
        QVERIFY(QFile::remove(item + QStringLiteral(" second name")));
        const EntryKept before = *keptOf(item);
        QVERIFY(setMode(folder->path(), 0755));
        QVERIFY(setMode(out, 0777));
        QVERIFY(setMode(item, 0644));
        if (sticky) {
            QVERIFY(setMode(items, 01777));
        } else {
            QVERIFY(!root || ::chown(native(items).constData(), testsupport::nobodyId, testsupport::nobodyId) == 0);
            QVERIFY(setMode(items, 0555));
        }
        const QString target = out + QStringLiteral("/photo.jpg");
        const bool moved = copyOrMoveAsAPlainUser(item, out, true, true);
        setMode(items, 0755);
        QVERIFY(moved);
        // Looked at before its bytes are read, which moves its access time.
        const EntryKept copy = *keptOf(target);
        QVERIFY(copy.inode != before.inode);
        QVERIFY(sameTime(copy.modified, before.modified) && sameTime(copy.accessed, before.accessed));
        QCOMPARE(copy.attributes, before.attributes);
        QCOMPARE(testsupport::readFile(item), QByteArray(30000, 'k'));
        QCOMPARE(testsupport::readFile(target), QByteArray(30000, 'k'));
    }

    // On a file system with neither the no-replace rename nor a second name for a file (exFAT
    // through FUSE, root alone mounts it), a rename after a look at the target would replace
    // what another program made there in between. A move into another folder copies there
    // instead, every entry created exclusively: new entries arrive, the source goes, and a taken
    // target stays as it was. The rename in place keeps its look: the very entry is renamed, and
    // a taken target refuses it. The move through the renaming run, and by a plain user.
    void noRenameThatRefusesATakenName_data()
    {
        QTest::addColumn<bool>("folderItem");
        QTest::addColumn<bool>("inPlace");
        QTest::addColumn<bool>("plainUser");
        for (const bool folderItem : {false, true}) {
            const char* item = folderItem ? "folder" : "file";
            QTest::addRow("%s moved", item) << folderItem << false << false;
            QTest::addRow("%s moved by a plain user", item) << folderItem << false << true;
            QTest::addRow("%s renamed in place", item) << folderItem << true << false;
        }
    }
    void noRenameThatRefusesATakenName()
    {
        QFETCH(bool, folderItem);
        QFETCH(bool, inPlace);
        QFETCH(bool, plainUser);
        const QString row = fileSystems.rowFolder(QStringLiteral("exFAT through FUSE"));
        if (row.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(QStringLiteral("exFAT through FUSE"))));
        const QString items = row + QStringLiteral("/items");
        const QString out = row + QStringLiteral("/out");
        QVERIFY(QDir().mkpath(items));
        QVERIFY(QDir().mkpath(out));
        const QString name = folderItem ? QStringLiteral("album") : QStringLiteral("photo.jpg");
        const QString item = items + QLatin1Char('/') + name;
        QVERIFY(testsupport::writeFile(folderItem ? item + QStringLiteral("/sub/one.txt") : item, "one"));
        const auto contents = treeSnapshot(items);
        const ino_t inode = keptOf(item)->inode;
        const QString arrived = inPlace ? items + QStringLiteral("/renamed") : out + QLatin1Char('/') + name;
        const QString taken = QFileInfo(arrived).absolutePath() + QStringLiteral("/taken");
        QVERIFY(testsupport::writeFile(taken, "someone's"));

        // The target taken: nothing is replaced, and the item stays.
        const fs::DiskOutcome ontoTaken = inPlace ? fs::renameNoReplace(item, taken)
                                                      : fs::moveItem(item, taken, {}).outcome;
        QVERIFY(!ontoTaken.done);
        QCOMPARE(ontoTaken.error, EEXIST);
        QCOMPARE(testsupport::readFile(taken), QByteArray("someone's"));
        QVERIFY(QFile::remove(taken));
        QCOMPARE(treeSnapshot(items), contents);

        if (inPlace)
            QVERIFY(fs::renameNoReplace(item, arrived).done);
        else if (plainUser)
            QVERIFY(copyOrMoveAsAPlainUser(item, out, true, true));
        else
            QCOMPARE(carrying.renameInto({item}, out, true), QStringList{"ok " + arrived});
        QVERIFY(!QFileInfo::exists(item));
        const std::optional<EntryKept> kept = keptOf(arrived);
        QVERIFY(kept);
        QCOMPARE(kept->inode == inode, inPlace);
        auto expected = contents;
        for (const QString& key : contents.keys()) {
            if (key == name || key.startsWith(name + QLatin1Char('/')))
                expected.insert(QFileInfo(arrived).fileName() + key.mid(name.size()), expected.take(key));
        }
        QCOMPARE(treeSnapshot(inPlace ? items : out), expected);
    }

    // A folder copy reads and sets its lists through descriptors alone: it works where no /proc
    // is mounted (some containers and chroots), and the copy takes its source's default list,
    // entry for entry, with users and groups whose ids take more than 16 bits. A plain user's
    // namespace knows no other users, so only root's list names them.
    void folderCopyNeedsNoProc()
    {
        const QString source = pathOf(QStringLiteral("album"));
        const QString target = pathOf(QStringLiteral("copy"));
        QVERIFY(testsupport::writeFile(source + QStringLiteral("/sub/two.txt"), "two"));
        const QString defaults = ::geteuid() == 0 ? QStringLiteral("u::rwx,u:100000:r-x,g::r-x,g:70000:--x,m::r-x,o::---")
                                                  : QStringLiteral("u::rwx,g::r-x,o::---");
        if (!setList(source + QStringLiteral("/sub"), ACL_TYPE_DEFAULT, defaults)) {
            if (errno == ENOTSUP || errno == EOPNOTSUPP)
                QSKIP("the temporary folder's file system has no access lists");
            QFAIL("could not give the folder its default list");
        }
        QVERIFY(setList(source, ACL_TYPE_ACCESS, QStringLiteral("u::rwx,g::r-x,o::r-x")));
        // 1: /proc could not be taken away (the error number is written to the pipe); 2: the
        // copy failed.
        int pipe[2];
        QCOMPARE(::pipe(pipe), 0);
        const int ended = testsupport::inChild([&] {
            ::close(pipe[0]);
            if (const int refused = testsupport::leaveProc()) {
                const QByteArray reason = QByteArray(std::strerror(refused));
                [[maybe_unused]] const ssize_t written = ::write(pipe[1], reason.constData(), size_t(reason.size()));
                return 1;
            }
            return fs::copyItem(source, target, {}).outcome.done ? 0 : 2;
        });
        ::close(pipe[1]);
        char reason[256] = {};
        [[maybe_unused]] const ssize_t got = ::read(pipe[0], reason, sizeof reason - 1);
        ::close(pipe[0]);
        if (ended == 1)
            QSKIP(qPrintable(QStringLiteral("could not take /proc away: ") + QString::fromLocal8Bit(reason)));
        QCOMPARE(ended, 0);
        QCOMPARE(testsupport::readFile(target + QStringLiteral("/sub/two.txt")), QByteArray("two"));
        const auto defaultsOf = [](const QString& path) {
            acl_t list = ::acl_get_file(native(path).constData(), ACL_TYPE_DEFAULT);
            char* text = list ? ::acl_to_any_text(list, nullptr, ',', TEXT_NUMERIC_IDS) : nullptr;
            const QString result = QString::fromLatin1(text);
            ::acl_free(text);
            ::acl_free(list);
            return result;
        };
        QCOMPARE(defaultsOf(target + QStringLiteral("/sub")), defaultsOf(source + QStringLiteral("/sub")));
        QCOMPARE(defaultsOf(target + QStringLiteral("/sub")).count(QLatin1Char(',')), defaults.count(QLatin1Char(',')));
    }

    // As a user without the right to write there (CI runs as root, which nothing stops).
    void unwritableFolderIsARefusalOfTheDisk()
    {
        const QString shared = pathOf(QStringLiteral("shared"));
        const QString locked = shared + QStringLiteral("/locked");
        QVERIFY(QDir().mkpath(locked));
        QVERIFY(testsupport::writeFile(shared + QStringLiteral("/tree/a.txt"), "a"));
        QVERIFY(testsupport::writeFile(shared + QStringLiteral("/tree/secret.txt"), "secret"));
        QVERIFY(testsupport::writeFile(shared + QStringLiteral("/file.txt"), "file"));
        QVERIFY(setMode(folder->path(), 0755));
        QVERIFY(setMode(shared, 0777));
        QVERIFY(setMode(shared + QStringLiteral("/tree"), 0777));
        QVERIFY(setMode(shared + QStringLiteral("/tree/a.txt"), 0644));
        QVERIFY(setMode(shared + QStringLiteral("/tree/secret.txt"), 0600));
        QVERIFY(setMode(shared + QStringLiteral("/file.txt"), 0644));
        QVERIFY(setMode(locked, 0555));
        // Only a user other than the owner is kept out of the 0600 file.
        const bool root = ::geteuid() == 0;
        const bool asExpected = testsupport::runUnprivileged([&] {
            const fs::DiskOutcome intoLocked =
                fs::copyItem(shared + QStringLiteral("/file.txt"), locked + QStringLiteral("/file.txt"), {}).outcome;
            const fs::DiskOutcome renamed =
                fs::renameNoReplace(shared + QStringLiteral("/file.txt"), locked + QStringLiteral("/moved.txt"));
            // An unreadable source is no refusal to write.
            const fs::DiskOutcome unreadable =
                fs::copyItem(shared + QStringLiteral("/tree"), shared + QStringLiteral("/tree copy"), {}).outcome;
            return !intoLocked.done && intoLocked.writeRefused && intoLocked.error == EACCES && !renamed.done
                   && renamed.writeRefused && (!root || (!unreadable.done && !unreadable.writeRefused));
        });
        QVERIFY(asExpected);
        QCOMPARE(testsupport::readFile(shared + QStringLiteral("/file.txt")), QByteArray("file"));
        QVERIFY(QDir(locked).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    }

    // An editor saves a newer version of a file by writing it beside the old one and renaming it
    // over it. One that saves while a move across file systems deletes the sources never loses
    // the newer version: the removal seam holds the window between each source's check and its
    // removal open and saves right there, and every newer version stays under its name, with the
    // version the move copied at the target and an ok row. Files moved as items and inside a
    // moved folder, which then stays with them; through the run, and by a plain user.
    void newerVersionSavedDuringAMoveStays_data()
    {
        QTest::addColumn<bool>("plainUser");
        QTest::newRow("moved by the run") << false;
        QTest::newRow("moved by a plain user") << true;
    }
    void newerVersionSavedDuringAMoveStays()
    {
        QFETCH(bool, plainUser);
        const testsupport::MovesAcrossFileSystems across;
        const QString items = pathOf(QStringLiteral("items"));
        const QString out = pathOf(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        QStringList moved;
        QStringList files;
        QStringList rows;
        for (int i = 0; i < 10; ++i) {
            files << QStringLiteral("photo-%1.jpg").arg(i) << QStringLiteral("album/page-%1.txt").arg(i);
            moved << items + QStringLiteral("/photo-%1.jpg").arg(i);
            rows << "ok " + out + QStringLiteral("/photo-%1.jpg").arg(i);
        }
        moved << items + QStringLiteral("/album");
        rows << "ok " + out + QStringLiteral("/album");
        for (const QString& file : files)
            QVERIFY(testsupport::writeFile(items + QLatin1Char('/') + file, "version 1 of " + file.toUtf8()));
        if (plainUser) {
            QVERIFY(setMode(folder->path(), 0755));
            for (const QString& path : QStringList{items, items + QStringLiteral("/album"), out} + files)
                QVERIFY(::geteuid() != 0
                        || ::chown(native(path.startsWith(QLatin1Char('/')) ? path : items + QLatin1Char('/') + path).constData(),
                                   testsupport::nobodyId, testsupport::nobodyId)
                               == 0);
        }
        fs::setRemovalCheckedCall([](int folderFd, const QByteArray& name, bool recorded) {
            if (recorded && (name.startsWith("photo-") || name.startsWith("page-")))
                testsupport::saveOver(folderFd, name, "version 2 of " + name);
        });
        const auto noCall = qScopeGuard([] { fs::setRemovalCheckedCall({}); });
        if (plainUser) {
            for (const QString& item : moved)
                QVERIFY2(copyOrMoveAsAPlainUser(item, out, true, true), qPrintable(item));
        } else {
            QCOMPARE(carrying.renameInto(moved, out, true), rows);
        }
        for (const QString& file : files) {
            QCOMPARE(testsupport::readFile(items + QLatin1Char('/') + file), "version 2 of " + QFileInfo(file).fileName().toUtf8());
            QCOMPARE(testsupport::readFile(out + QLatin1Char('/') + file), "version 1 of " + file.toUtf8());
        }
        // Nothing else is left: no entry set aside, no second copy.
        QStringList left = files;
        left << QStringLiteral("album");
        left.sort();
        QCOMPARE(treeSnapshot(items).keys(), left);
    }

    // A failed copy's clean-up removes only what the copy made, also while another program puts
    // its own entries in their places: after the check, under the name the copy's entry left free
    // (the removal seam holds the window open); before the clean-up, in place of the copy's entry,
    // which it moves away, and which the clean-up then leaves untouched; and after the clean-up's
    // look, when the other program's entry is set aside in place of the copy's, and its name taken
    // once more while it is aside, so that it stays aside and the copy says where; the copy's own
    // folders, which then hold another program's entries, stay and are named. The copy fails
    // at a flush, when all it made stands: a file at its own (its own clean-up), a folder at the
    // target's folder's. On exFAT through FUSE, where no birth time tells entries apart, the other
    // program's entry has the very times of the copy's: only its number tells it.
    void entriesPutInPlaceDuringACleanUpStay_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("folderItem");
        QTest::addColumn<QString>("when"); // "after the check", "before the clean-up" or "after the look, and its name taken again"
        for (const bool folderItem : {false, true}) {
            for (const char* when : {"after the check", "before the clean-up", "after the look, and its name taken again"})
                QTest::addRow("%s, %s", folderItem ? "folder" : "file", when) << QString() << folderItem << QString::fromLatin1(when);
            QTest::addRow("exFAT through FUSE, %s, before the clean-up", folderItem ? "folder" : "file")
                << QStringLiteral("exFAT through FUSE") << folderItem << QStringLiteral("before the clean-up");
        }
    }
    void entriesPutInPlaceDuringACleanUpStay()
    {
        QFETCH(QString, kind);
        QFETCH(bool, folderItem);
        QFETCH(QString, when);
        const bool before = when == QLatin1String("before the clean-up");
        const bool takenAgain = when.endsWith(QLatin1String("taken again"));
        const QString out = kind.isEmpty() ? pathOf(QStringLiteral("out")) : fileSystems.rowFolder(kind);
        if (out.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(kind)));
        QVERIFY(QDir().mkpath(out));
        const QString name = folderItem ? QStringLiteral("album") : QStringLiteral("photo.jpg");
        const QString source = pathOf(name);
        // The entries another program puts its own in the place of, and all the copy makes.
        const QStringList replaced = folderItem ? QStringList{"album/a.txt", "album/sub/c.txt"} : QStringList{name};
        const QStringList made = folderItem ? QStringList{"album/a.txt", "album/b.txt", "album/sub/c.txt"} : QStringList{name};
        for (const QString& file : made)
            QVERIFY(testsupport::writeFile(pathOf(file), "the copy's"));
        struct stat outInfo {};
        QCOMPARE(::stat(native(out).constData(), &outInfo), 0);
        fs::setFlushCall([&](int descriptor, fs::SystemFlush system) {
            struct stat st {};
            if (::fstat(descriptor, &st) != 0 || (folderItem ? st.st_ino != outInfo.st_ino : !S_ISREG(st.st_mode)))
                return system(descriptor) == 0 ? 0 : errno;
            for (const QString& file : replaced) {
                const QString path = out + QLatin1Char('/') + file;
                const QString movedAway = path + QStringLiteral(" moved away");
                if (before) {
                    struct stat copy {};
                    if (!QFile::rename(path, movedAway) || !testsupport::writeFile(path, "another program's")
                        || ::stat(native(movedAway).constData(), &copy) != 0)
                        return ENOENT;
                    const struct timespec times[2] = {copy.st_atim, copy.st_mtim};
                    if (::utimensat(AT_FDCWD, native(path).constData(), times, 0) != 0)
                        return ENOENT;
                }
            }
            return EIO;
        });
        const auto systemFlush = qScopeGuard([] { fs::setFlushCall({}); });
        QStringList replacedNames;
        for (const QString& file : replaced)
            replacedNames << QFileInfo(file).fileName();
        QStringList checkedUnderTheirNames;
        fs::setRemovalLookedCall([&](int folderFd, const QByteArray& entry, bool recorded) {
            if (takenAgain && recorded && replacedNames.contains(QFile::decodeName(entry)))
                testsupport::saveOver(folderFd, entry, "another program's");
        });
        fs::setRemovalCheckedCall([&](int folderFd, const QByteArray& entry, bool recorded) {
            checkedUnderTheirNames << QFile::decodeName(entry);
            if (!replacedNames.contains(QFile::decodeName(entry)))
                return;
            if (when == QLatin1String("after the check") && recorded)
                testsupport::saveOver(folderFd, entry, "another program's");
            else if (takenAgain && !recorded)
                testsupport::saveOver(folderFd, entry, "a third program's");
        });
        const auto noCall = qScopeGuard([] {
            fs::setRemovalLookedCall({});
            fs::setRemovalCheckedCall({});
        });

        const fs::ItemCopy copy =
            fs::copyItem(source, out + QLatin1Char('/') + name, {}, fs::CopyFlush::Disk);
        QVERIFY(!copy.outcome.done);
        QCOMPARE(copy.outcome.error, EIO);
        QStringList left = folderItem ? QStringList{"album", "album/sub"} : QStringList();
        for (const QString& file : replaced) {
            QCOMPARE(testsupport::readFile(out + QLatin1Char('/') + file),
                     QByteArray(takenAgain ? "a third program's" : "another program's"));
            left << file;
            if (before) {
                QCOMPARE(testsupport::readFile(out + QLatin1Char('/') + file + QStringLiteral(" moved away")),
                         QByteArray("the copy's"));
                left << file + QStringLiteral(" moved away");
                // Another's entry is left as it is: it is never set aside.
                QVERIFY(!checkedUnderTheirNames.contains(QFileInfo(file).fileName()));
            }
        }
        QCOMPARE(copy.cleanUp.setAside.size(), size_t(takenAgain ? replaced.size() : 0));
        // The copy's own folders stay with what another program put in them, and are named.
        // A file item's copy moved away is named where the clean-up no longer found it.
        QStringList keptFolders;
        for (const fs::LeftBehind& kept : copy.cleanUp.leftBehind) {
            QCOMPARE(kept.why, folderItem ? fs::RemovalOutcome::NotEmpty : fs::RemovalOutcome::Moved);
            keptFolders << kept.path.mid(out.size() + 1);
        }
        QCOMPARE(keptFolders, folderItem ? QStringList({"album/sub", "album"})
                              : before   ? replaced
                                         : QStringList());
        for (const fs::SetAside& aside : copy.cleanUp.setAside) {
            QVERIFY2(replaced.contains(aside.path.mid(out.size() + 1)), qPrintable(aside.path));
            QCOMPARE(QFileInfo(aside.now).absolutePath(), QFileInfo(aside.path).absolutePath());
            QVERIFY2(QFileInfo(aside.now).fileName().contains(QRegularExpression(QStringLiteral("^aside-[0-9a-f]{16}$"))),
                     qPrintable(aside.now));
            QCOMPARE(aside.why, fs::RemovalOutcome::Changed);
            QCOMPARE(aside.nameError, EEXIST);
            QCOMPARE(testsupport::readFile(aside.now), QByteArray("another program's"));
            left << aside.now.mid(out.size() + 1);
        }
        left.sort();
        QCOMPARE(treeSnapshot(out).keys(), left);
    }

    // ext4 hands a freed entry number out again at once: an entry that another program makes in
    // place of one the copy made, right after deleting it, may have the very device and number of
    // the copy's. The volume's handle of it tells it apart, with the generation in it, also for a
    // link, and also on a volume without birth times (ext2, and ext4 with 128-byte inodes): the
    // failed copy's clean-up leaves it. Onto a small image (root alone); the copy fails at the
    // flush of its target's folder.
    void reusedEntryNumberIsNotTheCopysOwn_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("item"); // "file", "folder" or "link"
        for (const char* kind : {"ext4", "ext4 with 128-byte inodes", "ext2 with 128-byte inodes"}) {
            for (const char* item : {"file", "folder"})
                QTest::addRow("%s, %s", kind, item) << QString::fromLatin1(kind) << QString::fromLatin1(item);
        }
        QTest::newRow("ext4 with 128-byte inodes, link") << "ext4 with 128-byte inodes" << "link";
    }
    void reusedEntryNumberIsNotTheCopysOwn()
    {
        QFETCH(QString, kind);
        QFETCH(QString, item);
        const bool folderItem = item == QLatin1String("folder");
        const bool link = item == QLatin1String("link");
        const QString out = fileSystems.rowFolder(kind);
        if (out.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(kind)));
        const QString name = folderItem ? QStringLiteral("album") : QStringLiteral("photo.jpg");
        const QString replaced = out + QLatin1Char('/') + (folderItem ? QStringLiteral("album/a.txt") : name);
        if (folderItem) {
            QVERIFY(testsupport::writeFile(pathOf(QStringLiteral("album/a.txt")), "the copy's"));
            QVERIFY(testsupport::writeFile(pathOf(QStringLiteral("album/b.txt")), "the copy's"));
        } else if (link) {
            QVERIFY(makeLink(QStringLiteral("the copy's"), pathOf(name)));
        } else {
            QVERIFY(testsupport::writeFile(pathOf(name), "the copy's"));
        }
        struct stat outInfo {};
        QCOMPARE(::stat(native(out).constData(), &outInfo), 0);
        ino_t copyNumber = 0;
        ino_t otherNumber = 0;
        fs::setFlushCall([&](int descriptor, fs::SystemFlush system) {
            struct stat st {};
            if (::fstat(descriptor, &st) != 0 || st.st_ino != outInfo.st_ino)
                return system(descriptor) == 0 ? 0 : errno;
            struct stat copy {};
            struct stat other {};
            if (::lstat(native(replaced).constData(), &copy) != 0 || !QFile::remove(replaced))
                return ENOENT;
            // Birth times come from the kernel's clock tick: the other entry is made a few ticks
            // later, within the second, so that on a volume that keeps times to the second only
            // the handle tells it.
            std::this_thread::sleep_for(20ms);
            if (!(link ? makeLink(QStringLiteral("another program's"), replaced)
                       : testsupport::writeFile(replaced, "another program's"))
                || ::lstat(native(replaced).constData(), &other) != 0)
                return ENOENT;
            copyNumber = copy.st_ino;
            otherNumber = other.st_ino;
            return EIO;
        });
        const auto systemFlush = qScopeGuard([] { fs::setFlushCall({}); });
        QCOMPARE(fs::copyItem(pathOf(name), out + QLatin1Char('/') + name, {}, fs::CopyFlush::Disk)
                     .outcome.error,
                 EIO);
        if (copyNumber != otherNumber)
            QSKIP("the file system did not hand the copy's number out again at once");
        if (link)
            QCOMPARE(QFile::symLinkTarget(replaced), QFileInfo(replaced).absolutePath() + QStringLiteral("/another program's"));
        else
            QCOMPARE(testsupport::readFile(replaced), QByteArray("another program's"));
        QCOMPARE(treeSnapshot(out).keys(), folderItem ? (QStringList{"album", "album/a.txt"}) : QStringList{name});
    }

    // A full ext4 disk refuses a new name in a folder whose listing has no room left for it,
    // while a removal needs none: a failed copy of 1 MiB into such a folder (its own name still
    // fits) leaves nothing there, so a retry finds its name free; and a folder moved off such a
    // disk goes whole from it, as mv takes it. A full disk is the usual reason to move.
    void fullFolderIsLeftAsItWas_data()
    {
        QTest::addColumn<bool>("moveOff");
        QTest::newRow("a failed copy into it") << false;
        QTest::newRow("a folder moved off it") << true;
    }
    void fullFolderIsLeftAsItWas()
    {
        QFETCH(bool, moveOff);
        const QString disk = fileSystems.rowFolder(QStringLiteral("full ext4"));
        if (disk.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(QStringLiteral("full ext4"))));
        const QString tight = disk + QStringLiteral("/album");
        QVERIFY(QDir().mkpath(tight));
        const QString item = moveOff ? tight : pathOf(QStringLiteral("a.bin"));
        if (moveOff) {
            for (int i = 0; i < 5; ++i)
                QVERIFY(testsupport::writeFile(tight + QStringLiteral("/photo-%1.jpg").arg(i), QByteArray(8192, char('0' + i))));
        } else {
            QVERIFY(testsupport::writeFile(item, QByteArray(1 << 20, 'b')));
        }
        const testsupport::FilledDisk full(disk);
        QVERIFY(full.filled());
        // Room for the copy's name ("a.bin") alone.
        QVERIFY(testsupport::tightenListing(tight, moveOff ? 0 : 5));
        const auto before = treeSnapshot(moveOff ? disk : tight);
        const QString out = moveOff ? pathOf(QStringLiteral("out")) : tight;
        QVERIFY(QDir().mkpath(out));

        const QString target = out + QLatin1Char('/') + QFileInfo(item).fileName();
        QStringList asked;
        QCOMPARE(carrying.renameInto({item}, out, moveOff, &asked),
                 QStringList{(moveOff ? "ok " : "error Write Error: ") + target});
        // The full disk refused the write, which the run's end tells as a full disk, and nothing
        // was left behind to name.
        QCOMPARE(asked, moveOff ? QStringList()
                                : QStringList{QStringLiteral("message: There was an error writing the new files to your disk: "
                                                             "the disk is full. Please make room on it and try again.")});
        if (moveOff) {
            QVERIFY(!QFileInfo::exists(tight));
            auto copied = treeSnapshot(target);
            for (auto entry = before.cbegin(); entry != before.cend(); ++entry) {
                if (entry.key().startsWith(QLatin1String("album/")))
                    QCOMPARE(copied.value(entry.key().mid(6)), entry.value());
            }
        } else {
            QCOMPARE(treeSnapshot(tight), before);
        }
    }

    // A source rewritten in place once it was copied, its time then set back, has no copy: its
    // length tells, or its time: within the same second its nanoseconds, or a second later with
    // the same nanoseconds, its seconds. The move keeps it, and the run's end names it.
    void sourceRewrittenAfterItsCopyStays_data()
    {
        QTest::addColumn<QByteArray>("rewritten");
        QTest::addColumn<long>("secondsLater");
        QTest::addColumn<long>("nanosecondsLater");
        QTest::newRow("longer, its time set back") << QByteArray("version 1, and more") << 0L << 0L;
        QTest::newRow("as long, within the same second") << QByteArray("version 2") << 0L << 1L;
        QTest::newRow("as long, a second later, the same nanoseconds") << QByteArray("version 2") << 1L << 0L;
    }
    void sourceRewrittenAfterItsCopyStays()
    {
        QFETCH(QByteArray, rewritten);
        QFETCH(long, secondsLater);
        QFETCH(long, nanosecondsLater);
        const testsupport::MovesAcrossFileSystems across;
        const QString item = pathOf(QStringLiteral("photo.jpg"));
        QVERIFY(testsupport::writeFile(item, "version 1"));
        const struct timespec times[2] = {{1500000000, 500000000}, {1500000000, 500000000}};
        QCOMPARE(::utimensat(AT_FDCWD, native(item).constData(), times, 0), 0);
        const QString out = pathOf(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        struct stat outInfo {};
        QCOMPARE(::stat(native(out).constData(), &outInfo), 0);
        fs::setFlushCall([&](int descriptor, fs::SystemFlush system) {
            struct stat st {};
            if (::fstat(descriptor, &st) == 0 && st.st_ino == outInfo.st_ino) {
                // In place: the same entry, written anew, its time set back.
                QFile source(item);
                const struct timespec later[2] = {times[0],
                                                  {times[1].tv_sec + secondsLater, times[1].tv_nsec + nanosecondsLater}};
                if (!source.open(QIODevice::ReadWrite) || source.write(rewritten) != rewritten.size() || !source.flush()
                    || ::futimens(source.handle(), later) != 0)
                    return ENOENT;
            }
            return system(descriptor) == 0 ? 0 : errno;
        });
        const auto systemFlush = qScopeGuard([] { fs::setFlushCall({}); });
        QStringList asked;
        QCOMPARE(carrying.renameInto({item}, out, true, &asked), QStringList{"ok " + out + QStringLiteral("/photo.jpg")});
        QCOMPARE(testsupport::readFile(item), rewritten);
        QCOMPARE(testsupport::readFile(out + QStringLiteral("/photo.jpg")), QByteArray("version 1"));
        QCOMPARE(asked, QStringList{notRemovedMessage({item + QStringLiteral(": It changed after it was copied")})});
    }

    // A move whose source the system will not let go (a folder whose entries nobody may remove,
    // not even root) is an ok row, for its copy is whole, and the run's end names the source with
    // the system's reason in its words, as mv says "cannot remove": "Operation not permitted",
    // which no permission bit would grant. From a small ext4 image of the test's own
    // (root alone), which takes the attribute that keeps a folder's entries.
    void moveNamesTheSourceItCouldNotRemove()
    {
        const QString disk = fileSystems.rowFolder(QStringLiteral("ext4"));
        if (disk.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(QStringLiteral("ext4"))));
        const QString kept = disk + QStringLiteral("/kept");
        const QString item = kept + QStringLiteral("/photo.jpg");
        QVERIFY(testsupport::writeFile(item, "photo"));
        const fs::FileDescriptor keptFolder(::open(native(kept).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        QVERIFY(keptFolder.valid());
        int flags = 0;
        QCOMPARE(::ioctl(keptFolder.get(), FS_IOC_GETFLAGS, &flags), 0);
        const int keeping = flags | FS_IMMUTABLE_FL;
        QCOMPARE(::ioctl(keptFolder.get(), FS_IOC_SETFLAGS, &keeping), 0);
        const auto released = qScopeGuard([&] { ::ioctl(keptFolder.get(), FS_IOC_SETFLAGS, &flags); });
        const QString out = pathOf(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        QStringList asked;
        QCOMPARE(carrying.renameInto({item}, out, true, &asked), QStringList{"ok " + out + QStringLiteral("/photo.jpg")});
        QCOMPARE(testsupport::readFile(item), QByteArray("photo"));
        QCOMPARE(testsupport::readFile(out + QStringLiteral("/photo.jpg")), QByteArray("photo"));
        QCOMPARE(asked, QStringList{notRemovedMessage({item + QStringLiteral(": It could not be removed (Operation not permitted)")})});
    }

    // A tree as deep as the copy goes is removed whole under the desktop's usual limit of 1,024
    // open files: the removal holds no descriptor per level. A failed copy (a FIFO at the bottom)
    // leaves nothing, and a retry, a move across file systems, finds the name free and removes
    // its whole source. Made by paths, so within the system's 4,096 bytes for one: names of one
    // letter, two bytes a level.
    void deepTreeGoesWholeUnderTheLimitOfOpenFiles_data()
    {
        QTest::addColumn<int>("levels");
        QTest::newRow("1,100 levels") << 1100;
        QTest::newRow("1,300 levels") << 1300;
    }
    void deepTreeGoesWholeUnderTheLimitOfOpenFiles()
    {
        QFETCH(int, levels);
        // In memory where it can be had (root alone): a thousand folders come and go faster there
        // than on a disk.
        const QString memory = fileSystems.rowFolder(QStringLiteral("tmpfs"));
        const QString base = memory.isEmpty() ? folder->path() : memory;
        const QString items = base + QStringLiteral("/i");
        const QString out = base + QStringLiteral("/o");
        const QString item = items + QStringLiteral("/t");
        const QString bottom = item + QStringLiteral("/d").repeated(levels) + QStringLiteral("/p");
        const QString copiedBottom = out + bottom.mid(items.size());
        // Removed here, a few descriptors at a time: a removal by QDir holds one per level.
        const auto removed = qScopeGuard([&] {
            testsupport::removeTree(items);
            testsupport::removeTree(out);
        });
        QVERIFY(QDir().mkpath(QFileInfo(bottom).path()));
        QVERIFY(QDir().mkpath(out));
        QCOMPARE(::mkfifo(native(bottom).constData(), 0600), 0);
        struct rlimit was {};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &was), 0);
        const struct rlimit limited {std::min<rlim_t>(1024, was.rlim_max), was.rlim_max};
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &limited), 0);
        const auto restored = qScopeGuard([&] { ::setrlimit(RLIMIT_NOFILE, &was); });

        QVERIFY(!fs::copyItem(item, out + QStringLiteral("/t"), {}).outcome.done);
        QVERIFY(QDir(out).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        QVERIFY(QFile::remove(bottom));
        QVERIFY(testsupport::writeFile(bottom, "bottom"));
        const testsupport::MovesAcrossFileSystems across;
        // The move's flushes are not what is looked at here, and a thousand of them take seconds.
        fs::setFlushCall([](int, fs::SystemFlush) { return 0; });
        const auto systemFlush = qScopeGuard([] { fs::setFlushCall({}); });
        QCOMPARE(carrying.renameInto({item}, out, true), QStringList{"ok " + out + QStringLiteral("/t")});
        QVERIFY(QDir(items).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        QCOMPARE(testsupport::readFile(copiedBottom), QByteArray("bottom"));
    }

    // A tree far deeper than the thread's stack would hold were the walk to call itself for each
    // level (a thousand bytes a level or so against the worker's 8 MiB) is copied whole, and
    // moved: copied across file systems, then its source removed.
    void treeOfAnyDepthIsCopiedAndMoved_data()
    {
        QTest::addColumn<bool>("move");
        QTest::newRow("copied") << false;
        QTest::newRow("moved") << true;
    }
    void treeOfAnyDepthIsCopiedAndMoved()
    {
        QFETCH(bool, move);
        constexpr int kLevels = 10000;
        // In memory where it can be had (root alone): ten thousand folders come and go faster there
        // than on a disk.
        const QString memory = fileSystems.rowFolder(QStringLiteral("tmpfs"));
        const QString base = memory.isEmpty() ? folder->path() : memory;
        const QString items = base + QStringLiteral("/i");
        const QString out = base + QStringLiteral("/o");
        const QString item = items + QStringLiteral("/t");
        const QString target = out + QStringLiteral("/t");
        const auto removed = qScopeGuard([&] {
            removeChain(item);
            removeChain(target);
            ::rmdir(native(items).constData());
            ::rmdir(native(out).constData());
        });
        QVERIFY(QDir().mkpath(items));
        QVERIFY(QDir().mkpath(out));
        QVERIFY(makeChain(item, kLevels, "bottom"));
        if (move) {
            const testsupport::MovesAcrossFileSystems across;
            // The move's flushes are not what is looked at here, and ten thousand of them take long.
            fs::setFlushCall([](int, fs::SystemFlush) { return 0; });
            const auto systemFlush = qScopeGuard([] { fs::setFlushCall({}); });
            // Its source's removal takes a hand-over to the system thread or more at each level:
            // seconds here, a minute under the sanitizers, more under load; the suite's own limit
            // is the one that tells a run that hangs.
            carrying.setRunTimeout(20 * 60 * 1000);
            const auto timeAgain = qScopeGuard([this] { carrying.setRunTimeout(60000); });
            QCOMPARE(carrying.renameInto({item}, out, true), QStringList{"ok " + target});
            QVERIFY(QDir(items).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        } else {
            const fs::ItemCopy copy = fs::copyItem(item, target, {});
            QVERIFY(copy.outcome.done);
            QCOMPARE(readChain(item), std::make_pair(kLevels, QByteArray("bottom")));
        }
        QCOMPARE(readChain(target), std::make_pair(kLevels, QByteArray("bottom")));
    }

    // The clean-up of a failed copy goes through the folders the copy holds, not by their paths:
    // the folder of the copy moved aside and a link to another folder put under its name right as
    // the copy fails (in a folder where another user may rename entries) sends it nowhere else.
    // What the copy made goes whole, nothing is named, and the folder the link leads to is left
    // as it was: the clean-up by whole paths found nothing there and told the copy's file, still at
    // its own name, moved elsewhere.
    void cleanUpGoesThroughTheFoldersHeld_data()
    {
        QTest::addColumn<bool>("folderItem");
        QTest::newRow("a file item") << false;
        QTest::newRow("a folder item") << true;
    }
    void cleanUpGoesThroughTheFoldersHeld()
    {
        QFETCH(bool, folderItem);
        const QString source = pathOf(folderItem ? QStringLiteral("album") : QStringLiteral("photo.jpg"));
        QVERIFY(testsupport::writeFile(folderItem ? source + QStringLiteral("/sub/photo.jpg") : source, "photo"));
        const QString out = pathOf(QStringLiteral("out"));
        const QString movedOut = pathOf(QStringLiteral("out moved"));
        const QString elsewhere = pathOf(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(out));
        QVERIFY(QDir().mkpath(elsewhere));
        if (folderItem)
            QVERIFY(QDir().mkpath(elsewhere + QStringLiteral("/album/sub")));
        std::atomic<bool> swapped = false;
        fs::setDestinationCall([&](fs::DestinationStep step, const fs::SystemDestinationCall& system) -> ssize_t {
            if (step != fs::DestinationStep::Times)
                return system();
            swapped = ::rename(native(out).constData(), native(movedOut).constData()) == 0
                      && ::symlink("elsewhere", native(out).constData()) == 0;
            errno = EIO;
            return -1;
        });
        const auto systemCall = qScopeGuard([] { fs::setDestinationCall({}); });
        const fs::ItemCopy copy = fs::copyItem(source, out + QLatin1Char('/') + QFileInfo(source).fileName(), {});
        QVERIFY(swapped);
        QVERIFY(!copy.outcome.done);
        QCOMPARE(copy.outcome.error, EIO);
        QVERIFY(copy.cleanUp.leftBehind.empty());
        QVERIFY(copy.cleanUp.setAside.empty());
        const auto all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        QVERIFY(QDir(movedOut).isEmpty(all));
        QCOMPARE(QDir(elsewhere).entryList(all), folderItem ? QStringList{"album"} : QStringList{});
        QCOMPARE(testsupport::readFile(folderItem ? source + QStringLiteral("/sub/photo.jpg") : source), QByteArray("photo"));
    }

    // The record of a copied tree goes without a frame of the thread's stack per level: a chain
    // of folders far deeper than a small thread's stack would hold at a frame a level is freed on
    // one.
    void recordOfAnyDepthIsFreedOnASmallStack()
    {
        constexpr int kLevels = 50000;
        auto top = std::make_unique<fs::CopiedEntry>();
        fs::CopiedEntry* deepest = top.get();
        for (int level = 0; level < kLevels; ++level) {
            deepest->type = S_IFDIR;
            deepest = &deepest->children.emplace_back();
        }
        const std::unique_ptr<QThread> freeing(QThread::create([&top] { top.reset(); }));
        freeing->setStackSize(256 << 10);
        freeing->start();
        QVERIFY(freeing->wait());
        QVERIFY(!top);
    }

    // A folder that holds itself, deep in it (a volume that lists a folder inside itself, a folder
    // mounted within itself), as a look answering with the identity of a folder the copy is in
    // shows it: the copy fails there, naming it with a reason of its own, rather than walk a tree
    // without end, and leaves nothing.
    void folderWithinItselfFailsTheCopy_data()
    {
        QTest::addColumn<QString>("ancestor");
        QTest::newRow("the item") << QString();
        QTest::newRow("the folder above") << QStringLiteral("/a/b");
    }
    void folderWithinItselfFailsTheCopy()
    {
        QFETCH(QString, ancestor);
        const QString item = pathOf(QStringLiteral("album"));
        const QString loop = item + QStringLiteral("/a/b/c");
        QVERIFY(testsupport::writeFile(item + QStringLiteral("/a/photo.jpg"), "photo"));
        QVERIFY(testsupport::writeFile(loop + QStringLiteral("/deep.jpg"), "deep"));
        struct stat above {};
        QCOMPARE(::stat(native(item + ancestor).constData(), &above), 0);
        fs::setSourceFolderStatusCall([&](const QByteArray& source, struct stat& status) {
            if (source == native(loop)) {
                status.st_dev = above.st_dev;
                status.st_ino = above.st_ino;
            }
        });
        const auto noCall = qScopeGuard([] { fs::setSourceFolderStatusCall({}); });
        const QString out = pathOf(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        const fs::ItemCopy copy = fs::copyItem(item, out + QStringLiteral("/album"), {});
        QVERIFY(!copy.outcome.done);
        QVERIFY(copy.outcome.stoppedBy);
        QCOMPARE(copy.outcome.stoppedBy->path, loop);
        QCOMPARE(copy.outcome.stoppedBy->error, ELOOP);
        modLanguages::setMessages();
        QCOMPARE(engine::copyStoppedMessage({*copy.outcome.stoppedBy}).lines,
                 QStringList{loop + QStringLiteral(": It is a folder met again inside itself, so its copy would have no end")});
        QVERIFY(QDir(out).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        QCOMPARE(testsupport::readFile(loop + QStringLiteral("/deep.jpg")), QByteArray("deep"));
    }

    // A folder whose source goes next is flushed once its copy is whole, by one flush of the
    // target's file system; a FUSE file system takes that flush as a hand-over of its pages to
    // its program, whose disk it leaves unflushed, so there each file and folder is flushed.
    void folderFlushReachesTheDisk_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("flushes");
        QTest::newRow("the temporary folder") << QString() << QStringList{"whole"};
        QTest::newRow("exFAT through FUSE") << "exFAT through FUSE"
                                          << QStringList{"album/a.txt", "album/sub/b.txt", "album/sub", "album", "."};
    }
    void folderFlushReachesTheDisk()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, flushes);
        const QString out = kind.isEmpty() ? pathOf(QStringLiteral("out")) : fileSystems.rowFolder(kind);
        if (out.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(kind)));
        QVERIFY(QDir().mkpath(out));
        const QString source = pathOf(QStringLiteral("album"));
        QVERIFY(testsupport::writeFile(source + QStringLiteral("/a.txt"), "a"));
        QVERIFY(testsupport::writeFile(source + QStringLiteral("/sub/b.txt"), "b"));
        std::mutex lock;
        QStringList flushed;
        const QString base = QDir(out).canonicalPath();
        fs::setFlushCall([&](int descriptor, fs::SystemFlush system) {
            const QString entry = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(descriptor));
            const std::lock_guard<std::mutex> held(lock);
            flushed << (system == &::syncfs ? QStringLiteral("whole")
                                            : entry == base ? QStringLiteral(".") : entry.mid(base.size() + 1));
            return system(descriptor) == 0 ? 0 : errno;
        });
        const auto systemFlush = qScopeGuard([] { fs::setFlushCall({}); });
        const fs::ItemCopy copy = fs::copyItem(source, out + QStringLiteral("/album"), {},
                                                       fs::CopyFlush::Disk);
        QVERIFY2(copy.outcome.done, qPrintable(QString::fromLocal8Bit(std::strerror(copy.outcome.error))));
        QCOMPARE(flushed, flushes);
    }

    // A program that exchanges a source with a file of its own and back while it is moved
    // (RENAME_EXCHANGE) must not get its file copied in the source's place while the source goes:
    // the file the copy opened is compared with the entry it recorded before its first byte. The
    // item fails, and the source, the program's file and the target's folder stay as they were.
    void sourceExchangedBeforeItsOpenIsKept_data()
    {
        QTest::addColumn<bool>("folderItem");
        QTest::addColumn<bool>("move");
        QTest::newRow("a file copied") << false << false;
        QTest::newRow("a file moved") << false << true;
        QTest::newRow("a file in a moved folder") << true << true;
    }
    void sourceExchangedBeforeItsOpenIsKept()
    {
        QFETCH(bool, folderItem);
        QFETCH(bool, move);
        const QString out = pathOf(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        const QString item = pathOf(folderItem ? QStringLiteral("album") : QStringLiteral("photo.jpg"));
        const QString exchanged = folderItem ? item + QStringLiteral("/photo.jpg") : item;
        const QString theirs = pathOf(QStringLiteral("their.jpg"));
        QVERIFY(testsupport::writeFile(exchanged, QByteArray(50000, 'p')));
        QVERIFY(testsupport::writeFile(theirs, QByteArray(50000, 't')));
        const auto exchange = [&] {
            return ::renameat2(AT_FDCWD, native(exchanged).constData(), AT_FDCWD, native(theirs).constData(),
                               RENAME_EXCHANGE) == 0;
        };
        // Exchanged right before the copy opens the source, and back once a copy of it is made.
        bool swapped = false;
        fs::setSourceOpenCall([&](const QByteArray& source) {
            if (source == native(exchanged) && !swapped)
                swapped = exchange();
        });
        fs::setCopyMadeCall([&](int) {
            if (swapped && exchange())
                swapped = false;
        });
        const auto noCalls = qScopeGuard([] {
            fs::setSourceOpenCall({});
            fs::setCopyMadeCall({});
        });
        const auto before = treeSnapshot(folder->path());
        const testsupport::MovesAcrossFileSystems across;
        const QString target = out + QLatin1Char('/') + QFileInfo(item).fileName();
        const QStringList rows = carrying.renameInto({item}, out, move);
        // The program puts the files back, whether or not the copy went on.
        QVERIFY(!swapped || exchange());
        QCOMPARE(rows, QStringList{"error Write Error: " + target});
        QCOMPARE(testsupport::readFile(exchanged), QByteArray(50000, 'p'));
        QCOMPARE(testsupport::readFile(theirs), QByteArray(50000, 't'));
        QCOMPARE(treeSnapshot(folder->path()), before);
    }

    // Another user who may rename entries in a folder of the item (a shared folder without the
    // sticky bit) exchanges the copy's folder, or its source, with a link of hers between the
    // copies of two subfolders (RENAME_EXCHANGE): the copy goes on in the folders it holds, so
    // nothing is written into her folder and nothing of the folder her link leads to (the
    // owner's private one) is copied; then it finds its folder no longer under its name, and
    // fails as a change. The source stays whole; the copy's folder, where it can no longer be
    // reached, is named in the end message, and where the source moved, all the copy made goes.
    void folderExchangedForALinkSendsTheCopyNowhere_data()
    {
        QTest::addColumn<bool>("targetSide");
        QTest::addColumn<bool>("move");
        QTest::newRow("the copy's folder, copied") << true << false;
        QTest::newRow("the copy's folder, moved") << true << true;
        QTest::newRow("the source, copied") << false << false;
        QTest::newRow("the source, moved") << false << true;
    }
    void folderExchangedForALinkSendsTheCopyNowhere()
    {
        QFETCH(bool, targetSide);
        QFETCH(bool, move);
        QVERIFY(setMode(folder->path(), 0755));
        const QString shared = pathOf(QStringLiteral("shared"));
        QVERIFY(QDir().mkpath(shared));
        QVERIFY(setMode(shared, 0777));
        const QString item = targetSide ? pathOf(QStringLiteral("items/album")) : shared + QStringLiteral("/album");
        const QString out = targetSide ? shared : pathOf(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        for (const char* name : {"/a/one.jpg", "/a/two.jpg", "/b/three.jpg", "/c/four.jpg"})
            QVERIFY(testsupport::writeFile(item + QLatin1String(name), QByteArray("item's ") + name));
        // Her folder, and the owner's private one of the same shape, where her link leads.
        const QString hers = shared + QStringLiteral("/hers");
        const QString privateFolder = pathOf(QStringLiteral("private"));
        for (const char* name : {"/b/secret.txt", "/c/secret.txt"})
            QVERIFY(testsupport::writeFile(privateFolder + QLatin1String(name), "the owner's own"));
        QVERIFY(setMode(privateFolder, 0700));
        const QString link = shared + QStringLiteral("/link");
        const QString exchanged = targetSide ? out + QStringLiteral("/album") : item;
        const auto asHer = [](const std::function<bool()>& act) {
            return ::geteuid() == 0 ? testsupport::runAs(4243, 4243, {}, [&act] { return act() ? 0 : 1; }) == 0 : act();
        };
        QVERIFY(asHer([&] {
            return QDir().mkdir(hers) && makeLink(targetSide ? hers : privateFolder, link);
        }));
        bool swapped = false;
        fs::setCopyEntryCall([&](const QByteArray& source) {
            if (source == native(item + QStringLiteral("/b")) && !swapped)
                swapped = asHer([&] {
                    return ::renameat2(AT_FDCWD, native(link).constData(), AT_FDCWD, native(exchanged).constData(),
                                       RENAME_EXCHANGE) == 0;
                });
        });
        const auto noCall = qScopeGuard([] { fs::setCopyEntryCall({}); });
        const auto itemBefore = treeSnapshot(item);
        const auto privateBefore = treeSnapshot(privateFolder);
        const testsupport::MovesAcrossFileSystems across;
        QStringList asked;
        const QString target = out + QStringLiteral("/album");
        const QStringList rows = carrying.renameInto({item}, out, move, &asked);
        QVERIFY(swapped);
        QCOMPARE(rows, QStringList{"error Write Error: " + target});
        QVERIFY(QDir(hers).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        QCOMPARE(treeSnapshot(privateFolder), privateBefore);
        if (targetSide) {
            QCOMPARE(treeSnapshot(item), itemBefore);
            QCOMPARE(asked, QStringList{copyLeftMessage({target + QStringLiteral(": It was moved elsewhere meanwhile")})});
        } else {
            // The item stands under her link's name now, whole.
            QCOMPARE(treeSnapshot(link), itemBefore);
            QVERIFY(QDir(out).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
            QCOMPARE(asked, QStringList());
        }
    }

    // A link that another entry takes the name of between the copy's look at it and the read of
    // what it leads to (a folder exchanged for it) changed: the copy fails, as for any change,
    // and does not name it as an entry it could not read. A link item, and a link in a folder.
    void linkExchangedForAFolderBeforeItIsReadIsAChange_data()
    {
        QTest::addColumn<bool>("inFolder");
        QTest::addColumn<bool>("move");
        for (const bool inFolder : {false, true}) {
            QTest::addRow("%s, copied", inFolder ? "a link in a folder" : "a link item") << inFolder << false;
            QTest::addRow("%s, moved", inFolder ? "a link in a folder" : "a link item") << inFolder << true;
        }
    }
    void linkExchangedForAFolderBeforeItIsReadIsAChange()
    {
        QFETCH(bool, inFolder);
        QFETCH(bool, move);
        const QString items = pathOf(QStringLiteral("items"));
        const QString item = items + (inFolder ? QStringLiteral("/album") : QStringLiteral("/cover"));
        const QString link = inFolder ? item + QStringLiteral("/cover") : item;
        QVERIFY(testsupport::writeFile(items + QStringLiteral("/album/one.jpg"), "one"));
        QVERIFY(testsupport::writeFile(items + QStringLiteral("/folder/two.jpg"), "two"));
        QVERIFY(makeLink(QStringLiteral("one.jpg"), link));
        bool swapped = false;
        fs::setLinkLookedCall([&](const QByteArray& source) {
            if (source == native(link) && !swapped)
                swapped = ::renameat2(AT_FDCWD, native(items + QStringLiteral("/folder")).constData(), AT_FDCWD,
                                      source.constData(), RENAME_EXCHANGE) == 0;
        });
        const auto noCall = qScopeGuard([] { fs::setLinkLookedCall({}); });
        const QString out = pathOf(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        const testsupport::MovesAcrossFileSystems across;
        QStringList asked;
        const QString target = out + (inFolder ? QStringLiteral("/album") : QStringLiteral("/cover"));
        const QStringList rows = carrying.renameInto({item}, out, move, &asked);
        QVERIFY(swapped);
        QCOMPARE(rows, QStringList{"error Write Error: " + target});
        QCOMPARE(asked, QStringList());
        QVERIFY(QDir(out).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        QCOMPARE(testsupport::readFile(link + QStringLiteral("/two.jpg")), QByteArray("two"));
        QCOMPARE(testsupport::readFile(items + QStringLiteral("/album/one.jpg")), QByteArray("one"));
    }

    // Another user who may rename entries in the folder a copy goes to (a shared folder without
    // the sticky bit) puts a folder of hers, or exchanges a link of hers, in the place of the
    // copy's own right as it is made, before its first look: the copy finds it is not its user's
    // folder and fails. Nothing is written into her folder, nothing of hers is removed, the source
    // stays whole, and the folder made, wherever she put it, is named in the end message.
    void folderPutInPlaceOfTheOneMadeIsLeftAlone_data()
    {
        QTest::addColumn<bool>("move");
        QTest::addColumn<bool>("link");
        QTest::newRow("her folder, copied") << false << false;
        QTest::newRow("her folder, moved") << true << false;
        QTest::newRow("her link, copied") << false << true;
        QTest::newRow("her link, moved") << true << true;
    }
    void folderPutInPlaceOfTheOneMadeIsLeftAlone()
    {
        QFETCH(bool, move);
        QFETCH(bool, link);
        if (::geteuid() != 0 && !link)
            QSKIP("another user is needed to own the folder put in place");
        QVERIFY(setMode(folder->path(), 0755));
        const QString out = pathOf(QStringLiteral("shared"));
        QVERIFY(QDir().mkpath(out));
        QVERIFY(setMode(out, 0777));
        const QString item = pathOf(QStringLiteral("items/album"));
        for (const char* name : {"/one.jpg", "/sub/two.jpg"})
            QVERIFY(testsupport::writeFile(item + QLatin1String(name), QByteArray("item's ") + name));
        const QString target = out + QStringLiteral("/album");
        const QString ours = out + QStringLiteral("/ours");
        const QString hers = out + QStringLiteral("/hers");
        const auto asHer = [](const std::function<bool()>& act) {
            return ::geteuid() == 0 ? testsupport::runAs(4243, 4243, {}, [&act] { return act() ? 0 : 1; }) == 0 : act();
        };
        QVERIFY(asHer([&] { return QDir().mkdir(hers) && (!link || makeLink(hers, ours)); }));
        bool swapped = false;
        fs::setFolderMadeCall([&](const QByteArray& made) {
            if (made != native(target) || swapped)
                return;
            swapped = asHer([&] {
                if (link)
                    return ::renameat2(AT_FDCWD, native(ours).constData(), AT_FDCWD, made.constData(),
                                       RENAME_EXCHANGE) == 0;
                return ::rename(made.constData(), native(ours).constData()) == 0
                       && ::mkdir(made.constData(), 0777) == 0 && ::chmod(made.constData(), 0777) == 0;
            });
        });
        const auto noCall = qScopeGuard([] { fs::setFolderMadeCall({}); });
        const auto itemBefore = treeSnapshot(item);
        const testsupport::MovesAcrossFileSystems across;
        QStringList asked;
        const QStringList rows = carrying.renameInto({item}, out, move, &asked);
        QVERIFY(swapped);
        QCOMPARE(rows, QStringList{"error Write Error: " + target});
        QCOMPARE(QFileInfo(target).isSymLink(), link);
        if (!link) {
            QVERIFY(QFileInfo(target).isDir());
            QCOMPARE(QFileInfo(target).ownerId(), 4243u);
            QVERIFY(QDir(target).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        }
        QVERIFY(QDir(hers).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        QVERIFY(QFileInfo(ours).isDir() && !QFileInfo(ours).isSymLink());
        QCOMPARE(asked, QStringList{copyLeftMessage({target + QStringLiteral(": It was moved elsewhere meanwhile")})});
        QCOMPARE(treeSnapshot(item), itemBefore);
    }

    // A folder of the user's own that lay beside the copy's target (kept from others, 0700) is
    // exchanged into the place of the folder the copy has just made, before its first look, by
    // another user who may rename entries there: it is the user's, so only its being empty and
    // born after the copy's mkdir began tell it from the one made. The copy fails and leaves it
    // as it was (nothing written into it, its mode kept); the folder made, where she put it, is
    // named as moved elsewhere. An empty one (its birth tells it, where the volume keeps births),
    // and one holding a file (its contents tell it, on any volume).
    void folderOfTheUsersOwnPutInPlaceOfTheOneMadeIsLeftAlone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("holding");
        for (const char* kind : {"tmpfs", "ext4", "exFAT through FUSE"}) {
            for (const bool holding : {false, true}) {
                // exFAT keeps no owners, and through FUSE no births: there only what a folder
                // holds tells it.
                if (QByteArray(kind).startsWith("exFAT") && !holding)
                    continue;
                QTest::addRow("%s, %s", kind, holding ? "holding a file" : "empty")
                    << QString::fromLatin1(kind) << holding;
            }
        }
    }
    void folderOfTheUsersOwnPutInPlaceOfTheOneMadeIsLeftAlone()
    {
        QFETCH(QString, kind);
        QFETCH(bool, holding);
        const QString out = fileSystems.rowFolder(kind);
        if (out.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(kind)));
        const QString item = pathOf(QStringLiteral("album"));
        QVERIFY(testsupport::writeFile(item + QStringLiteral("/one.jpg"), "one"));
        const QString target = out + QStringLiteral("/album");
        const QString mine = out + QStringLiteral("/mine");
        QVERIFY(QDir().mkpath(mine));
        if (holding)
            QVERIFY(testsupport::writeFile(mine + QStringLiteral("/private.txt"), "private"));
        // exFAT keeps no modes.
        QVERIFY(setMode(mine, 0700) || kind.startsWith(QLatin1String("exFAT")));
        const struct stat before = [&] {
            struct stat st {};
            ::lstat(native(mine).constData(), &st);
            return st;
        }();
        // Past the tick of the clock the volume stamps births with.
        QTest::qWait(30);
        bool swapped = false;
        fs::setFolderMadeCall([&](const QByteArray& made) {
            if (made != native(target) || swapped)
                return;
            // Where the volume cannot exchange two names, one after the other.
            swapped = ::renameat2(AT_FDCWD, native(mine).constData(), AT_FDCWD, made.constData(), RENAME_EXCHANGE) == 0
                      || (::rename(made.constData(), native(mine + QStringLiteral(" made")).constData()) == 0
                          && ::rename(native(mine).constData(), made.constData()) == 0
                          && ::rename(native(mine + QStringLiteral(" made")).constData(), native(mine).constData()) == 0);
        });
        const auto noCall = qScopeGuard([] { fs::setFolderMadeCall({}); });
        const fs::ItemCopy copy = fs::copyItem(item, target, {});
        QVERIFY(swapped);
        QVERIFY(!copy.outcome.done);
        struct stat after {};
        QCOMPARE(::lstat(native(target).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(treeSnapshot(target).keys(), holding ? QStringList{"private.txt"} : QStringList());
        QCOMPARE(copy.cleanUp.leftBehind.size(), std::size_t(1));
        QCOMPARE(copy.cleanUp.leftBehind.front().path, target);
        QCOMPARE(copy.cleanUp.leftBehind.front().why, fs::RemovalOutcome::Moved);
        QVERIFY(QFileInfo(mine).isDir());
    }

    // Another program puts another folder, or for a moment a link to the folder itself, in the
    // place of a source folder between the copy's look at it and its open: the copy opens
    // neither as the folder it looked at. It fails, copies nothing of the other folder, and
    // leaves both folders as they were. Each swap is put back as the copy goes into the folder
    // opened, so that only the open's own proof (the folder's identity, and for the link the
    // refusal to follow one) can tell it.
    void sourceFolderSwappedBeforeItsOpenIsNotCopied_data()
    {
        QTest::addColumn<bool>("link");
        QTest::newRow("another folder") << false;
        QTest::newRow("a link to the folder itself") << true;
    }
    void sourceFolderSwappedBeforeItsOpenIsNotCopied()
    {
        QFETCH(bool, link);
        const QString item = pathOf(QStringLiteral("album"));
        const QString sub = item + QStringLiteral("/sub");
        const QString other = pathOf(QStringLiteral("other"));
        const QString moved = pathOf(QStringLiteral("sub moved"));
        // Both hold a folder "deeper", which the copy goes into on its own, where the swap is put back.
        QVERIFY(testsupport::writeFile(sub + QStringLiteral("/deeper/two.jpg"), "two"));
        QVERIFY(testsupport::writeFile(other + QStringLiteral("/deeper/secret.jpg"), "secret"));
        const auto subBefore = treeSnapshot(sub);
        const auto otherBefore = treeSnapshot(other);
        bool swapped = false;
        bool back = false;
        const auto swap = [&] {
            if (link)
                return ::rename(native(sub).constData(), native(moved).constData()) == 0 && makeLink(moved, sub);
            return ::renameat2(AT_FDCWD, native(other).constData(), AT_FDCWD, native(sub).constData(), RENAME_EXCHANGE)
                   == 0;
        };
        const auto swapBack = [&] {
            if (link)
                return ::unlink(native(sub).constData()) == 0
                       && ::rename(native(moved).constData(), native(sub).constData()) == 0;
            return ::renameat2(AT_FDCWD, native(other).constData(), AT_FDCWD, native(sub).constData(), RENAME_EXCHANGE)
                   == 0;
        };
        fs::setSourceFolderLookedCall([&](const QByteArray& source) {
            if (source == native(sub) && !swapped)
                swapped = swap();
        });
        fs::setCopyEntryCall([&](const QByteArray& source) {
            if (swapped && !back && source.startsWith(native(sub + QLatin1Char('/'))))
                back = swapBack();
        });
        const auto noCalls = qScopeGuard([] {
            fs::setSourceFolderLookedCall({});
            fs::setCopyEntryCall({});
        });
        const QString target = pathOf(QStringLiteral("copy"));
        const fs::ItemCopy copy = fs::copyItem(item, target, {});
        QVERIFY(swapped);
        QVERIFY(!back);
        QVERIFY(!copy.outcome.done);
        QCOMPARE(copy.outcome.error, link ? ENOTDIR : 0);
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(swapBack());
        QCOMPARE(treeSnapshot(sub), subBefore);
        QCOMPARE(treeSnapshot(other), otherBefore);
    }

    // A tree deeper than the folders a copy holds open: the shallow ones are let go and opened
    // again through ".." on the way back up. Another program moves a folder of the tree, while
    // the copy is deep below it, into another folder that holds a file of the same name as one
    // still to be copied: the folder reached through ".." is not the one let go, and the copy
    // fails rather than take the other folder's files for the item's.
    void folderReopenedDeepInATreeIsTheOneLetGo()
    {
        const QString item = pathOf(QStringLiteral("album"));
        QString deepest = item + QStringLiteral("/l1");
        for (int level = 2; level <= 24; ++level)
            deepest += QStringLiteral("/l%1").arg(level);
        QVERIFY(testsupport::writeFile(deepest + QStringLiteral("/deep.jpg"), "deep"));
        QVERIFY(testsupport::writeFile(item + QStringLiteral("/l1/z.jpg"), "the item's"));
        const QString elsewhere = pathOf(QStringLiteral("elsewhere"));
        QVERIFY(testsupport::writeFile(elsewhere + QStringLiteral("/z.jpg"), "another's"));
        bool moved = false;
        fs::setCopyEntryCall([&](const QByteArray& source) {
            if (!moved && source == native(deepest))
                moved = ::rename(native(item + QStringLiteral("/l1/l2")).constData(),
                                 native(elsewhere + QStringLiteral("/l2")).constData())
                        == 0;
        });
        const auto noCall = qScopeGuard([] { fs::setCopyEntryCall({}); });
        const QString target = pathOf(QStringLiteral("copy"));
        const fs::ItemCopy copy = fs::copyItem(item, target, {});
        QVERIFY(moved);
        QVERIFY(!copy.outcome.done);
        QVERIFY(!QFileInfo::exists(target));
        QCOMPARE(testsupport::readFile(elsewhere + QStringLiteral("/z.jpg")), QByteArray("another's"));
        QCOMPARE(testsupport::readFile(item + QStringLiteral("/l1/z.jpg")), QByteArray("the item's"));
    }

    // FAT through FUSE keeps no modes and answers a chmod that it does not implement it: the copy
    // drops the mode, as cp does, and goes on, onto it and within it.
    void copyOntoAFileSystemWithoutModes_data()
    {
        QTest::addColumn<bool>("folderItem");
        QTest::addColumn<bool>("move");
        QTest::addColumn<bool>("within"); // from a folder on the same FAT
        for (const bool folderItem : {false, true}) {
            for (const char* how : {"copied onto it", "moved onto it", "moved within it"}) {
                QTest::addRow("%s %s", folderItem ? "a folder" : "a file", how)
                    << folderItem << QByteArray(how).startsWith("moved") << QByteArray(how).endsWith("within it");
            }
        }
    }
    void copyOntoAFileSystemWithoutModes()
    {
        QFETCH(bool, folderItem);
        QFETCH(bool, move);
        QFETCH(bool, within);
        const QString fat = fileSystems.rowFolder(QStringLiteral("fusefat"));
        if (fat.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(QStringLiteral("fusefat"))));
        const QString out = fat + QStringLiteral("/out");
        const QString items = within ? fat + QStringLiteral("/items") : pathOf(QStringLiteral("items"));
        QVERIFY(QDir().mkpath(out));
        const QString item = items + (folderItem ? QStringLiteral("/album") : QStringLiteral("/photo.jpg"));
        const QString file = folderItem ? item + QStringLiteral("/sub/photo.jpg") : item;
        QVERIFY(testsupport::writeFile(file, QByteArray(50000, 'p')));
        // FAT takes no mode either.
        QVERIFY(within || setMode(file, 0640));
        std::optional<testsupport::MovesAcrossFileSystems> across;
        if (!within)
            across.emplace();
        const QString target = out + QLatin1Char('/') + QFileInfo(item).fileName();
        QCOMPARE(carrying.renameInto({item}, out, move), QStringList{"ok " + target});
        QCOMPARE(testsupport::readFile(folderItem ? target + QStringLiteral("/sub/photo.jpg") : target),
                 QByteArray(50000, 'p'));
        QCOMPARE(QFileInfo::exists(item), !move);
    }

    // Where a flush of the whole file system does not reach the disk (FUSE), each file and folder
    // of a moved folder is flushed as it is made: a flush that fails, of a file or of a folder,
    // fails the move, which keeps its source and leaves nothing at the target.
    void failedFlushOnFuseFailsTheMove_data()
    {
        QTest::addColumn<QString>("refusing"); // the entry whose flush fails
        QTest::newRow("a file") << "album/sub/b.txt";
        QTest::newRow("a subfolder") << "album/sub";
        QTest::newRow("the folder item") << "album";
    }
    void failedFlushOnFuseFailsTheMove()
    {
        QFETCH(QString, refusing);
        const QString kind = QStringLiteral("exFAT through FUSE");
        const QString out = fileSystems.rowFolder(kind);
        if (out.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(kind)));
        const QString source = pathOf(QStringLiteral("album"));
        QVERIFY(testsupport::writeFile(source + QStringLiteral("/a.txt"), "a"));
        QVERIFY(testsupport::writeFile(source + QStringLiteral("/sub/b.txt"), "b"));
        const auto before = treeSnapshot(folder->path());
        const auto outBefore = treeSnapshot(out);
        const QString refused = QDir(out).canonicalPath() + QLatin1Char('/') + refusing;
        std::atomic<bool> failed{false};
        fs::setFlushCall([&](int descriptor, fs::SystemFlush system) {
            if (QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(descriptor)) == refused) {
                failed = true;
                return EIO;
            }
            return system(descriptor) == 0 ? 0 : errno;
        });
        const auto systemFlush = qScopeGuard([] { fs::setFlushCall({}); });
        const QString target = out + QStringLiteral("/album");
        QCOMPARE(carrying.renameInto({source}, out, true), QStringList{"error Write Error: " + target});
        QVERIFY(failed);
        QCOMPARE(treeSnapshot(folder->path()), before);
        QCOMPARE(treeSnapshot(out), outBefore);
    }

    // Another program puts its own file in the place of each file a folder copy makes, as soon as
    // the copy goes on to the next, and the copy then fails: the volume hands each freed number out
    // again at once. ext2 and ext3 stamp a birth time from the kernel's coarse clock, the same for
    // a file made within its tick; ext4 with 128-byte inodes keeps none, and its status-change
    // times to the second, while the other program's files (mode 0000) are ones a plain user
    // cannot open. The volume's handle of each entry tells them apart: every one of the other
    // program's files stays, and the copy's folder, which holds them, is named. Where the system
    // gives no handles (as a filter on its calls may refuse them), nothing finer than its number
    // tells the copy's folder there from one made later: the clean-up leaves it whole and names
    // it as not proven the copy's. ext4 with 256-byte inodes is the control. Onto small images
    // (root alone).
    void entriesUnderReusedNumbersAreToldApart_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("plainUser");
        QTest::addColumn<bool>("handles");
        for (const char* kind : {"ext2 with 256-byte inodes", "ext3 with 256-byte inodes"}) {
            QTest::addRow("%s", kind) << QString::fromLatin1(kind) << false << true;
            QTest::addRow("%s, a plain user", kind) << QString::fromLatin1(kind) << true << true;
        }
        QTest::newRow("ext4 with 128-byte inodes, a plain user") << "ext4 with 128-byte inodes" << true << true;
        QTest::newRow("ext4 with 128-byte inodes, no handles") << "ext4 with 128-byte inodes" << false << false;
        QTest::newRow("ext4 with 128-byte inodes, a plain user, no handles") << "ext4 with 128-byte inodes" << true << false;
        QTest::newRow("ext4") << "ext4" << false << true;
    }
    void entriesUnderReusedNumbersAreToldApart()
    {
        QFETCH(QString, kind);
        QFETCH(bool, plainUser);
        QFETCH(bool, handles);
        const QString out = fileSystems.rowFolder(kind);
        if (out.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(kind)));
        QVERIFY(setMode(folder->path(), 0755));
        const QString source = pathOf(QStringLiteral("album"));
        const QString target = out + QStringLiteral("/album");
        constexpr int files = 20;
        const auto nameOf = [](int i) { return QStringLiteral("f%1.jpg").arg(i, 2, 10, QLatin1Char('0')); };
        for (int i = 0; i < files; ++i)
            QVERIFY(testsupport::writeFile(source + QLatin1Char('/') + nameOf(i), "the copy's"));
        const auto replace = [&](int i) { replaceByAnotherProgramsFile(native(target + QLatin1Char('/') + nameOf(i))); };
        fs::setSourceOpenCall([&](const QByteArray& opened) {
            const int i = QFileInfo(QFile::decodeName(opened)).completeBaseName().mid(1).toInt();
            if (i > 0)
                replace(i - 1);
        });
        struct stat outInfo {};
        QCOMPARE(::stat(native(out).constData(), &outInfo), 0);
        fs::setFlushCall([&](int descriptor, fs::SystemFlush system) {
            struct stat st {};
            if (::fstat(descriptor, &st) != 0 || st.st_ino != outInfo.st_ino)
                return system(descriptor) == 0 ? 0 : errno;
            replace(files - 1);
            return EIO;
        });
        if (!handles)
            fs::setHandleCall([](int, const char*, struct file_handle*, int*, int) {
                errno = ENOSYS;
                return -1;
            });
        const auto calls = qScopeGuard([] {
            fs::setSourceOpenCall({});
            fs::setFlushCall({});
            fs::setHandleCall({});
        });

        if (!plainUser && !handles) {
            // Through the run, whose end names each entry the clean-up left.
            QStringList asked;
            QCOMPARE(carrying.renameInto({source}, out, true, &asked), QStringList{"error Write Error: " + target});
            QCOMPARE(asked, (QStringList{"message: " + testsupport::ioErrorText(EIO),
                                         copyLeftMessage({target + QStringLiteral(": Nothing its disk keeps tells it from a "
                                                                                  "file or folder that another program may "
                                                                                  "have put in its place")})}));
        }
        // 0: as expected; 1: the copy did not fail at its flush; 2: the clean-up named another
        // entry than the copy's folder, as holding what it did not make, or without handles, as
        // not proven its own.
        const auto copyAndCheck = [&] {
            const fs::ItemCopy copy = fs::copyItem(source, target, {}, fs::CopyFlush::Disk);
            if (copy.outcome.error != EIO)
                return 1;
            const auto why = handles ? fs::RemovalOutcome::NotEmpty : fs::RemovalOutcome::Unproven;
            const bool named = copy.cleanUp.leftBehind.size() == 1 && copy.cleanUp.leftBehind[0].path == target
                               && copy.cleanUp.leftBehind[0].why == why;
            return named && copy.cleanUp.setAside.empty() ? 0 : 2;
        };
        if (plainUser || handles)
            QCOMPARE(plainUser ? testsupport::runAs(testsupport::nobodyId, testsupport::nobodyId, {}, copyAndCheck)
                               : copyAndCheck(),
                     0);
        QStringList left;
        for (int i = 0; i < files; ++i) {
            left << QStringLiteral("album/") + nameOf(i);
            QCOMPARE(testsupport::readFile(target + QLatin1Char('/') + nameOf(i)), QByteArray("another program's"));
        }
        left << QStringLiteral("album");
        left.sort();
        QCOMPARE(treeSnapshot(out).keys(), left);
    }

    // A failed file copy's clean-up where the volume keeps no birth time and its status-change
    // times to the second (ext4 with 128-byte inodes), and the system gives no handles: the file
    // under the copy's name, whether another program's made under the freed number within the
    // second or the copy's own, is not proven the copy's, so it stays, and the clean-up names it.
    // The copy fails at its close (after the descriptor is released). Onto a small image (root
    // alone), as root and as a plain user.
    void unprovenFileOfAFailedCopyStays_data()
    {
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<bool>("plainUser");
        QTest::newRow("another program's under the freed number") << true << false;
        QTest::newRow("another program's under the freed number, a plain user") << true << true;
        QTest::newRow("the copy's own") << false << false;
    }
    void unprovenFileOfAFailedCopyStays()
    {
        QFETCH(bool, replaced);
        QFETCH(bool, plainUser);
        const QString kind = QStringLiteral("ext4 with 128-byte inodes");
        const QString out = fileSystems.rowFolder(kind);
        if (out.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(kind)));
        QVERIFY(setMode(folder->path(), 0755));
        const QString source = pathOf(QStringLiteral("photo.jpg"));
        const QString target = out + QStringLiteral("/photo.jpg");
        QVERIFY(testsupport::writeFile(source, "the copy's"));
        fs::setDestinationCall([&](fs::DestinationStep step,
                                                   const fs::SystemDestinationCall& system) -> ssize_t {
            if (step != fs::DestinationStep::Close)
                return system();
            system();
            if (replaced)
                replaceByAnotherProgramsFile(native(target));
            errno = EIO;
            return -1;
        });
        fs::setHandleCall([](int, const char*, struct file_handle*, int*, int) {
            errno = ENOSYS;
            return -1;
        });
        const auto calls = qScopeGuard([] {
            fs::setDestinationCall({});
            fs::setHandleCall({});
        });
        // Within one second: the status-change times alone are left to tell.
        waitForAFreshSpan(1);
        const auto copyAndCheck = [&] {
            const fs::ItemCopy copy = fs::copyItem(source, target, {});
            const std::vector<fs::LeftBehind>& left = copy.cleanUp.leftBehind;
            return copy.outcome.error == EIO && left.size() == 1 && left[0].path == target
                           && left[0].why == fs::RemovalOutcome::Unproven
                       ? 0
                       : 1;
        };
        QCOMPARE(plainUser ? testsupport::runAs(testsupport::nobodyId, testsupport::nobodyId, {}, copyAndCheck)
                           : copyAndCheck(),
                 0);
        QCOMPARE(testsupport::readFile(target), QByteArray(replaced ? "another program's" : "the copy's"));
    }

    // A failed file copy's clean-up where the volume gives neither handles nor birth times but
    // keeps status-change times to the nanosecond (ramfs): the copy recorded when it last changed
    // the file it made, which proves the file its own, and it goes; nothing is left or named. The
    // copy fails at its close. Onto a memory file system of the test's own (root alone).
    void failedCopyProvesItsFileByItsStatusChange()
    {
        const QString out = fileSystems.rowFolder(QStringLiteral("ramfs"));
        if (out.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(QStringLiteral("ramfs"))));
        const QString source = pathOf(QStringLiteral("photo.jpg"));
        QVERIFY(testsupport::writeFile(source, "photo"));
        fs::setDestinationCall([](fs::DestinationStep step,
                                                  const fs::SystemDestinationCall& system) -> ssize_t {
            if (step != fs::DestinationStep::Close)
                return system();
            system();
            errno = EIO;
            return -1;
        });
        const auto systemCalls = qScopeGuard([] { fs::setDestinationCall({}); });
        const QString target = out + QStringLiteral("/photo.jpg");
        const fs::ItemCopy copy = fs::copyItem(source, target, {});
        QCOMPARE(copy.outcome.error, EIO);
        QVERIFY(copy.cleanUp.leftBehind.empty());
        QVERIFY(copy.cleanUp.setAside.empty());
        QVERIFY(!QFileInfo::exists(target));
    }

    // Where the volume keeps no birth time and its status-change times to the second (ext4 with
    // 128-byte inodes), and the system gives no handles, another program's file made under the
    // freed number of a failed copy's file a second later is told by that time: it is another's,
    // which stays and is not named as the copy's. Onto a small image (root alone).
    void fileUnderTheFreedNumberASecondLaterIsAnothers()
    {
        const QString kind = QStringLiteral("ext4 with 128-byte inodes");
        const QString out = fileSystems.rowFolder(kind);
        if (out.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(kind)));
        const QString source = pathOf(QStringLiteral("photo.jpg"));
        const QString target = out + QStringLiteral("/photo.jpg");
        QVERIFY(testsupport::writeFile(source, "the copy's"));
        ino_t copied = 0;
        ino_t another = 0;
        fs::setDestinationCall([&](fs::DestinationStep step,
                                                   const fs::SystemDestinationCall& system) -> ssize_t {
            if (step != fs::DestinationStep::Close)
                return system();
            system();
            struct stat st {};
            if (::stat(native(target).constData(), &st) == 0)
                copied = st.st_ino;
            waitForAFreshSpan(1);
            replaceByAnotherProgramsFile(native(target));
            if (::stat(native(target).constData(), &st) == 0)
                another = st.st_ino;
            errno = EIO;
            return -1;
        });
        fs::setHandleCall([](int, const char*, struct file_handle*, int*, int) {
            errno = ENOSYS;
            return -1;
        });
        const auto calls = qScopeGuard([] {
            fs::setDestinationCall({});
            fs::setHandleCall({});
        });
        const fs::ItemCopy copy = fs::copyItem(source, target, {});
        if (copied == 0 || copied != another)
            QSKIP("the file system did not hand the copy's number out again at once");
        QCOMPARE(copy.outcome.error, EIO);
        QVERIFY(copy.cleanUp.leftBehind.empty());
        QCOMPARE(testsupport::readFile(target), QByteArray("another program's"));
    }

    // A file rewritten in place (as long, new bytes) once its copy read it, within the tick of its
    // volume's clock, keeps the time it had: ext4 with 128-byte inodes keeps times to the second,
    // exFAT through FUSE to 2 s. A file whose time lies that close to the start of its copy is
    // compared byte for byte with its copy before it goes: the newer version stays, and the
    // run's end names it. ext4 with 256-byte inodes, whose times tell, is the control. Moved off
    // small images of the test's own (root alone), as root and as a plain user.
    void sourceRewrittenWithinItsVolumesTickStays_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("step"); // the volume's tick, in seconds
        QTest::addColumn<bool>("plainUser");
        QTest::newRow("ext4 with 128-byte inodes") << "ext4 with 128-byte inodes" << 1 << false;
        QTest::newRow("ext4 with 128-byte inodes, a plain user") << "ext4 with 128-byte inodes" << 1 << true;
        QTest::newRow("exFAT through FUSE") << "exFAT through FUSE" << 2 << false;
        QTest::newRow("ext4") << "ext4" << 1 << false;
    }
    void sourceRewrittenWithinItsVolumesTickStays()
    {
        QFETCH(QString, kind);
        QFETCH(int, step);
        QFETCH(bool, plainUser);
        const QString items = fileSystems.rowFolder(kind);
        if (items.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(kind)));
        const QString item = items + QStringLiteral("/photo.jpg");
        const QString out = pathOf(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        if (plainUser)
            QVERIFY(setMode(folder->path(), 0777) && setMode(out, 0777));
        struct stat outInfo {};
        QCOMPARE(::stat(native(out).constData(), &outInfo), 0);
        fs::setFlushCall([&](int descriptor, fs::SystemFlush system) {
            struct stat st {};
            if (::fstat(descriptor, &st) == 0 && st.st_ino == outInfo.st_ino) {
                const int rewritten = ::open(native(item).constData(), O_WRONLY | O_CLOEXEC);
                if (rewritten < 0 || ::pwrite(rewritten, "version 2", 9, 0) != 9 || ::close(rewritten) != 0)
                    return ENOENT;
            }
            return system(descriptor) == 0 ? 0 : errno;
        });
        const auto systemFlush = qScopeGuard([] { fs::setFlushCall({}); });
        waitForAFreshSpan(step);
        QVERIFY(testsupport::writeFile(item, "version 1"));
        if (plainUser) {
            QCOMPARE(::chown(native(item).constData(), testsupport::nobodyId, testsupport::nobodyId), 0);
            QVERIFY(copyOrMoveAsAPlainUser(item, out, true, true));
        } else {
            QStringList asked;
            QCOMPARE(carrying.renameInto({item}, out, true, &asked), QStringList{"ok " + out + QStringLiteral("/photo.jpg")});
            QCOMPARE(asked, QStringList{notRemovedMessage({item + QStringLiteral(": It changed after it was copied")})});
        }
        QCOMPARE(testsupport::readFile(item), QByteArray("version 2"));
        QCOMPARE(testsupport::readFile(out + QStringLiteral("/photo.jpg")), QByteArray("version 1"));
    }

    // A tag editor that keeps a file's time rewrites it in place (as long, new bytes) once its
    // copy read it, and sets its modification time back; the status-change time, which no
    // program sets, still moves. ext4 keeps it to the nanosecond: it alone shows the edit of a
    // file whose time lies long before its copy. ext4 with 128-byte inodes keeps it to the
    // second, so an edit within that second leaves it as it was: a file whose status changed that
    // close to its copy is compared byte for byte. A link whose owner changed once it was copied
    // is no longer its copy's either. Each stays, and the run's end names it. Moved off small
    // images of the test's own (root alone).
    void sourceEditedWithItsTimeSetBackStays_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("link");
        QTest::newRow("ext4") << "ext4" << false;
        QTest::newRow("ext4 with 128-byte inodes") << "ext4 with 128-byte inodes" << false;
        QTest::newRow("ext4, a link") << "ext4" << true;
    }
    void sourceEditedWithItsTimeSetBackStays()
    {
        QFETCH(QString, kind);
        QFETCH(bool, link);
        const QString items = fileSystems.rowFolder(kind);
        if (items.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(kind)));
        const QString item = items + (link ? QStringLiteral("/photo-link") : QStringLiteral("/photo.jpg"));
        const QByteArray path = native(item);
        const QString out = pathOf(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        struct stat outInfo {};
        QCOMPARE(::stat(native(out).constData(), &outInfo), 0);
        const struct timespec kept[2] = {{1500000000, 500000000}, {1500000000, 500000000}};
        fs::setFlushCall([&](int descriptor, fs::SystemFlush system) {
            struct stat st {};
            if (::fstat(descriptor, &st) == 0 && st.st_ino == outInfo.st_ino) {
                if (link) {
                    if (::lchown(path.constData(), 4105, 4106) != 0)
                        return ENOENT;
                } else {
                    const int rewritten = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
                    const bool edited = rewritten >= 0 && ::pwrite(rewritten, "version 2", 9, 0) == 9
                                        && ::futimens(rewritten, kept) == 0;
                    if (rewritten >= 0)
                        ::close(rewritten);
                    if (!edited)
                        return ENOENT;
                }
            }
            return system(descriptor) == 0 ? 0 : errno;
        });
        const auto systemFlush = qScopeGuard([] { fs::setFlushCall({}); });
        waitForAFreshSpan(1);
        if (link) {
            QVERIFY(makeLink(QStringLiteral("photo.jpg"), item));
        } else {
            QVERIFY(testsupport::writeFile(item, "version 1"));
            QCOMPARE(::utimensat(AT_FDCWD, path.constData(), kept, 0), 0);
        }
        // Past ext4's tick, within the second of ext4 with 128-byte inodes.
        std::this_thread::sleep_for(100ms);
        QStringList asked;
        const QString target = out + QLatin1Char('/') + QFileInfo(item).fileName();
        QCOMPARE(carrying.renameInto({item}, out, true, &asked), QStringList{"ok " + target});
        QCOMPARE(asked, QStringList{notRemovedMessage({item + QStringLiteral(": It changed after it was copied")})});
        if (link) {
            QVERIFY(isLink(item));
            QVERIFY(isLink(target));
        } else {
            QCOMPARE(testsupport::readFile(item), QByteArray("version 2"));
            QCOMPARE(testsupport::readFile(target), QByteArray("version 1"));
        }
    }

    // A moved folder that holds a file under two names, in one folder or in two sibling ones,
    // loses both once its copy is whole: the removal of the first name moves the file's
    // status-change time by its own set-aside and unlink, which is no edit. A change that another
    // program makes to the file between the removal of its first name and the look at its second
    // (its bits, a tick of the clock later, which its status-change time alone shows) still keeps
    // the second, and the run's end names it. From tmpfs onto the temporary folder's file system.
    void fileUnderTwoNamesGoesUnderBoth_data()
    {
        QTest::addColumn<QString>("first"); // the file's two names, within the moved folder
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("edited");
        for (const bool edited : {false, true}) {
            const char* how = edited ? ", the second name's file changed between the two" : "";
            QTest::addRow("one folder%s", how) << "a.jpg" << "c.jpg" << edited;
            QTest::addRow("sibling folders%s", how) << "a/photo.jpg" << "b/photo.jpg" << edited;
        }
    }
    void fileUnderTwoNamesGoesUnderBoth()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, edited);
        const QString items = fileSystems.rowFolder(QStringLiteral("tmpfs"));
        if (items.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(QStringLiteral("tmpfs"))));
        const QString item = items + QStringLiteral("/album");
        // Another file between the two names, whose removal comes after the first name's and
        // before the look at the second (in sibling folders, the first name's folder is that).
        QVERIFY(testsupport::writeFile(item + QStringLiteral("/b.txt"), "between"));
        QVERIFY(testsupport::writeFile(item + QLatin1Char('/') + first, "photo"));
        QVERIFY(QDir().mkpath(QFileInfo(item + QLatin1Char('/') + second).path()));
        const QByteArray secondPath = native(item + QLatin1Char('/') + second);
        QCOMPARE(::link(native(item + QLatin1Char('/') + first).constData(), secondPath.constData()), 0);
        // Its own removal then moves the file's status-change time past the one its copy read.
        std::this_thread::sleep_for(50ms);
        const QString out = pathOf(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        bool firstGone = false;
        bool changed = false;
        fs::setRemovalCheckedCall([&](int, const QByteArray& name, bool recorded) {
            if (recorded && name == native(QFileInfo(first).fileName()))
                firstGone = true;
        });
        fs::setRemovalLookedCall([&](int, const QByteArray&, bool) {
            if (!edited || !firstGone || changed)
                return;
            // A tick of the clock after the first name's unlink, so that the change shows.
            std::this_thread::sleep_for(20ms);
            changed = ::chmod(secondPath.constData(), 0640) == 0;
        });
        const auto noCall = qScopeGuard([] {
            fs::setRemovalLookedCall({});
            fs::setRemovalCheckedCall({});
        });

        QStringList asked;
        const QString target = out + QStringLiteral("/album");
        QCOMPARE(carrying.renameInto({item}, out, true, &asked), QStringList{"ok " + target});
        QCOMPARE(changed, edited);
        for (const QString& name : {first, second})
            QCOMPARE(testsupport::readFile(target + QLatin1Char('/') + name), QByteArray("photo"));
        QCOMPARE(testsupport::readFile(target + QStringLiteral("/b.txt")), QByteArray("between"));
        if (!edited) {
            QVERIFY(!QFileInfo::exists(item));
            QCOMPARE(asked, QStringList());
            return;
        }
        QVERIFY(!QFileInfo::exists(item + QLatin1Char('/') + first));
        QCOMPARE(testsupport::readFile(item + QLatin1Char('/') + second), QByteArray("photo"));
        QStringList lines{item + QLatin1Char('/') + second + QStringLiteral(": It changed after it was copied")};
        const QString holds = QStringLiteral(": It holds files or folders that could not be removed");
        if (second.contains(QLatin1Char('/')))
            lines << QFileInfo(item + QLatin1Char('/') + second).path() + holds;
        lines << item + holds;
        QCOMPARE(asked, QStringList{notRemovedMessage(lines)});
    }

    // A file under several names within one item stays one file: copied or moved onto another
    // volume, each later name becomes a second name of its first copy, as cp -a and mv keep it;
    // where the target takes no second names (exFAT and FAT through FUSE), each is copied as a
    // file of its own. A move removes every name. From the temporary folder or tmpfs, onto the
    // temporary folder or the FUSE volumes of the test's own.
    void fileUnderSeveralNamesStaysOneFile_data()
    {
        QTest::addColumn<QString>("from"); // "" for the temporary folder
        QTest::addColumn<QString>("onto");
        QTest::addColumn<bool>("move");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<QStringList>("laterNames"); // of a.jpg
        const QStringList two{"sub/c.jpg", "z.jpg"};
        QTest::newRow("copied") << "" << "" << false << true << two;
        QTest::newRow("two names, copied") << "" << "" << false << true << QStringList{"z.jpg"};
        QTest::newRow("two names in two folders, moved off tmpfs") << "tmpfs" << "" << true << true << QStringList{"sub/c.jpg"};
        QTest::newRow("moved off tmpfs") << "tmpfs" << "" << true << true << two;
        QTest::newRow("copied onto exFAT through FUSE") << "" << "exFAT through FUSE" << false << false << two;
        QTest::newRow("moved off tmpfs onto fusefat") << "tmpfs" << "fusefat" << true << false << two;
    }
    void fileUnderSeveralNamesStaysOneFile()
    {
        QFETCH(QString, from);
        QFETCH(QString, onto);
        QFETCH(bool, move);
        QFETCH(bool, linked);
        QFETCH(QStringList, laterNames);
        const QString items = from.isEmpty() ? pathOf(QStringLiteral("items")) : fileSystems.rowFolder(from);
        const QString out = onto.isEmpty() ? pathOf(QStringLiteral("out")) : fileSystems.rowFolder(onto);
        if (items.isEmpty() || out.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(items.isEmpty() ? from : onto)));
        QVERIFY(QDir().mkpath(out));
        const QString item = items + QStringLiteral("/album");
        const QStringList names = QStringList{"a.jpg", "b.txt"} + laterNames;
        QVERIFY(testsupport::writeFile(item + QStringLiteral("/a.jpg"), "photo"));
        QVERIFY(testsupport::writeFile(item + QStringLiteral("/b.txt"), "another file"));
        QVERIFY(QDir().mkpath(item + QStringLiteral("/sub")));
        for (const QString& later : laterNames)
            QCOMPARE(::link(native(item + QStringLiteral("/a.jpg")).constData(), native(item + QLatin1Char('/') + later).constData()), 0);
        const QString target = out + QStringLiteral("/item");
        const fs::ItemCopy copy = move ? fs::moveItem(item, target, {}) : fs::copyItem(item, target, {});
        QVERIFY(copy.outcome.done && !copy.renamed);
        if (move)
            QVERIFY(fs::deleteCopiedSource(item, target, copy.source).leftBehind.empty());
        QCOMPARE(QFileInfo::exists(item), !move);
        QMap<QString, ino_t> numbers;
        for (const QString& name : names) {
            const QString copied = target + QLatin1Char('/') + name;
            QCOMPARE(testsupport::readFile(copied), QByteArray(name == QLatin1String("b.txt") ? "another file" : "photo"));
            struct stat st {};
            QCOMPARE(::stat(native(copied).constData(), &st), 0);
            numbers.insert(name, st.st_ino);
            if (name != QLatin1String("b.txt"))
                QCOMPARE(st.st_nlink, nlink_t(linked ? laterNames.size() + 1 : 1));
        }
        for (const QString& later : laterNames)
            QCOMPARE(numbers.value(later) == numbers.value(QStringLiteral("a.jpg")), linked);
    }

    // A later name of a file is made a name of its first copy only while the file is as that
    // copy read it: one rewritten between the two (the same length, its time put back) fails
    // the copy, which leaves nothing.
    void laterNameOfAFileChangedSinceItsFirstCopyFailsTheCopy()
    {
        const QString item = pathOf(QStringLiteral("album"));
        const QString first = item + QStringLiteral("/a/photo.jpg");
        QVERIFY(testsupport::writeFile(first, "photo"));
        QVERIFY(QDir().mkpath(item + QStringLiteral("/b")));
        QCOMPARE(::link(native(first).constData(), native(item + QStringLiteral("/b/photo.jpg")).constData()), 0);
        const struct timespec old[2] = {{1500000000, 0}, {1500000000, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, native(first).constData(), old, 0), 0);
        bool rewritten = false;
        fs::setCopyEntryCall([&](const QByteArray& source) {
            if (source != native(item + QStringLiteral("/b")) || rewritten)
                return;
            const fs::FileDescriptor file(::open(native(first).constData(), O_WRONLY | O_CLOEXEC));
            rewritten = file.valid() && ::pwrite(file.get(), "PHOTO", 5, 0) == 5 && ::futimens(file.get(), old) == 0;
        });
        const auto noCall = qScopeGuard([] { fs::setCopyEntryCall({}); });
        const QString out = pathOf(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        const fs::ItemCopy copy = fs::copyItem(item, out + QStringLiteral("/album"), {});
        QVERIFY(rewritten);
        QVERIFY(!copy.outcome.done);
        QVERIFY(copy.cleanUp.leftBehind.empty());
        QVERIFY(QDir(out).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    }

    // A later name made beside its first copy among a folder's small files, proven the copy by
    // its birth time (tmpfs), or by its handle where the volume keeps no birth time (ext4 of
    // 128-byte inodes), is known to the clean-up of a copy that fails after it: both names go,
    // and nothing is left or named. Where the volume takes no second names (exFAT through FUSE),
    // the later name is copied as a file of its own within the same hand-over, and goes too.
    void laterNamesMadeAmongSmallFilesGoWithAFailedCopy_data()
    {
        QTest::addColumn<QString>("onto");
        QTest::addColumn<bool>("linked");
        QTest::newRow("tmpfs") << "tmpfs" << true;
        QTest::newRow("ext4 without birth times") << "ext4 with 128-byte inodes" << true;
        QTest::newRow("exFAT through FUSE, no second names") << "exFAT through FUSE" << false;
    }
    void laterNamesMadeAmongSmallFilesGoWithAFailedCopy()
    {
        QFETCH(QString, onto);
        QFETCH(bool, linked);
        const QString out = fileSystems.rowFolder(onto);
        if (out.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(onto)));
        const QString item = pathOf(QStringLiteral("album"));
        QVERIFY(testsupport::writeFile(item + QStringLiteral("/a.jpg"), "photo"));
        QCOMPARE(::link(native(item + QStringLiteral("/a.jpg")).constData(), native(item + QStringLiteral("/b.jpg")).constData()), 0);
        QVERIFY(testsupport::writeFile(item + QStringLiteral("/c.jpg"), "another photo"));
        // Listed after the files, it fails the copy once their hand-over is taken.
        QCOMPARE(::mkfifo(native(item + QStringLiteral("/zz fifo")).constData(), 0600), 0);
        const QString target = out + QStringLiteral("/album");
        nlink_t laterNameLinks = 0;
        fs::setCopyEntryCall([&](const QByteArray& source) {
            struct stat st {};
            if (source.endsWith("/zz fifo") && ::stat(native(target + QStringLiteral("/b.jpg")).constData(), &st) == 0)
                laterNameLinks = st.st_nlink;
        });
        const auto noCall = qScopeGuard([] { fs::setCopyEntryCall({}); });
        const fs::ItemCopy copy = fs::copyItem(item, target, {});
        QVERIFY(!copy.outcome.done);
        QCOMPARE(laterNameLinks, nlink_t(linked ? 2 : 1));
        QVERIFY(copy.cleanUp.leftBehind.empty());
        QVERIFY(copy.cleanUp.setAside.empty());
        QVERIFY(!QFileInfo::exists(target));
    }

    // A look at a source after its copy that the system refuses (an I/O error) fails the copy,
    // which names the entry with the system's reason and leaves nothing: what it cannot see
    // may have changed. A file item, and a file among a folder's small files.
    void refusedLookAfterTheCopyFailsIt_data()
    {
        QTest::addColumn<bool>("folderItem");
        QTest::newRow("a file") << false;
        QTest::newRow("a folder's file") << true;
    }
    void refusedLookAfterTheCopyFailsIt()
    {
        QFETCH(bool, folderItem);
        const QString item = pathOf(folderItem ? QStringLiteral("album") : QStringLiteral("photo.jpg"));
        const QString file = folderItem ? item + QStringLiteral("/photo.jpg") : item;
        QVERIFY(testsupport::writeFile(file, "photo"));
        const QString out = pathOf(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        const QString target = out + (folderItem ? QStringLiteral("/album") : QStringLiteral("/copy.jpg"));
        const QByteArray copied = native(folderItem ? target + QStringLiteral("/photo.jpg") : target);
        struct stat sourceFolder {};
        QCOMPARE(::stat(native(QFileInfo(file).path()).constData(), &sourceFolder), 0);
        bool refused = false;
        fs::setStatusCall([&](int at, const char* name, int flags, unsigned mask, struct statx* status) {
            struct stat at_ {};
            if (std::strcmp(name, "photo.jpg") == 0 && ::fstat(at, &at_) == 0 && at_.st_ino == sourceFolder.st_ino
                && ::access(copied.constData(), F_OK) == 0) {
                refused = true;
                errno = EIO;
                return -1;
            }
            return ::statx(at, name, flags, mask, status);
        });
        const auto systemStatus = qScopeGuard([] { fs::setStatusCall({}); });
        const fs::ItemCopy copy = fs::copyItem(item, target, {});
        QVERIFY(refused);
        QVERIFY(!copy.outcome.done);
        QVERIFY(copy.outcome.stoppedBy);
        QCOMPARE(copy.outcome.stoppedBy->path, file);
        QCOMPARE(copy.outcome.stoppedBy->error, EIO);
        QVERIFY(QDir(out).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    }

    // A folder whose listing the volume refuses (a damaged folder on a failing disk) fails its
    // copy, which names it with the system's reason: a listing that fails is never taken for an
    // empty folder. Nothing is left at the target, and a move keeps its source whole. The item's
    // folder itself, and a folder within it.
    void refusedListingFailsTheCopy_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<bool>("move");
        for (const bool move : {false, true}) {
            QTest::addRow("the item, %s", move ? "moved" : "copied") << "album" << move;
            QTest::addRow("a folder within, %s", move ? "moved" : "copied") << "tree/inner" << move;
        }
    }
    void refusedListingFailsTheCopy()
    {
        QFETCH(QString, failing);
        QFETCH(bool, move);
        if (!failingListings)
            failingListings = std::make_unique<testsupport::ScratchFileSystem>(
                QStringLiteral("fuse2 passthrough"), QStringList(), QStringLiteral("/album/,/tree/inner/"));
        if (!failingListings->mounted())
            QSKIP(qPrintable(failingListings->reason()));
        const QDir volume(failingListings->path());
        const QString item = volume.filePath(failing.section(QLatin1Char('/'), 0, 0));
        // The same files serve every row: a folder that cannot be listed cannot be emptied either.
        const QStringList files{QStringLiteral("a.jpg"), QStringLiteral("inner/b.jpg")};
        for (const QString& file : files)
            QVERIFY(testsupport::writeFile(item + QLatin1Char('/') + file, "photo"));
        const QString out = pathOf(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        const QString target = out + QStringLiteral("/item");
        const fs::ItemCopy copy = move ? fs::moveItem(item, target, {}) : fs::copyItem(item, target, {});
        QVERIFY(!copy.outcome.done);
        QVERIFY(!copy.renamed);
        QVERIFY(copy.outcome.stoppedBy);
        QCOMPARE(copy.outcome.stoppedBy->path, volume.filePath(failing));
        QCOMPARE(copy.outcome.stoppedBy->error, EIO);
        QVERIFY(QDir(out).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        for (const QString& file : files)
            QCOMPARE(testsupport::readFile(item + QLatin1Char('/') + file), QByteArray("photo"));
    }

    // A file of several names keeps a folder's small files going to the system thread many at a
    // time: the files after it are opened there, not on the window's thread, and each later name
    // becomes a name of its first copy there. Counted by the opens of the files copied on the
    // window's thread during a renaming run, as its copy: none. With 200 files of two names each,
    // more than one hand-over takes under the thread checker, the system thread records first
    // copies and looks them up while the worker records those of the hand-over before: the record
    // of first copies read or written there without its lock fails this row.
    void filesOfSeveralNamesCopyOffTheWindowsThread_data()
    {
        QTest::addColumn<bool>("allLinked");
        QTest::newRow("a linked pair in front of 200 files") << false;
        QTest::newRow("200 files of two names each") << true;
    }
    void filesOfSeveralNamesCopyOffTheWindowsThread()
    {
        QFETCH(bool, allLinked);
        const QString item = pathOf(QStringLiteral("album"));
        QVERIFY(testsupport::writeFile(item + QStringLiteral("/a pair.jpg"), "pair"));
        QCOMPARE(::link(native(item + QStringLiteral("/a pair.jpg")).constData(),
                        native(item + QStringLiteral("/b pair.jpg")).constData()), 0);
        for (int i = 0; i < 200; ++i) {
            const QString name = item + QStringLiteral("/c%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
            QVERIFY(testsupport::writeFile(name, QByteArray(1024, char('a' + i % 26))));
            if (allLinked)
                QCOMPARE(::link(native(name).constData(), native(name + QStringLiteral(" second")).constData()), 0);
        }
        std::atomic<int> onTheWindowsThread = 0;
        const std::thread::id window = std::this_thread::get_id();
        fs::setSourceOpenCall([&](const QByteArray&) {
            if (std::this_thread::get_id() == window)
                ++onTheWindowsThread;
        });
        const auto noCall = qScopeGuard([] { fs::setSourceOpenCall({}); });
        const QString out = pathOf(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        QCOMPARE(carrying.renameInto({item}, out, false), QStringList{"ok " + out + QStringLiteral("/album")});
        QCOMPARE(onTheWindowsThread.load(), 0);
        const QString copied = out + QStringLiteral("/album");
        QCOMPARE(treeSnapshot(copied), treeSnapshot(item));
        struct stat pair {};
        QCOMPARE(::stat(native(copied + QStringLiteral("/b pair.jpg")).constData(), &pair), 0);
        QCOMPARE(pair.st_nlink, nlink_t(2));
        struct stat last {};
        QCOMPARE(::stat(native(copied + QStringLiteral("/c199.jpg")).constData(), &last), 0);
        QCOMPARE(last.st_nlink, nlink_t(allLinked ? 2 : 1));
    }

    // The later name of a file whose first name a move removed is no longer as its copy read it:
    // that removal moved the file's status-change time. It goes only once its bytes are found to
    // be its copy's: another program's edit through it in that moment, even one that puts its
    // time back and leaves its length, keeps it, named as changed. Where the first name could not
    // be removed (its folder refused its removal and its name back: it stays set aside), the
    // later name stays for that same reason, untouched. From tmpfs onto the temporary folder.
    void laterNameOfAFileIsJudgedByItsFirst_data()
    {
        QTest::addColumn<QString>("meanwhile"); // "", "rewritten at its look", "first name refused"
        QTest::addColumn<QStringList>("kept");  // with the reason's number and error
        QTest::addColumn<QStringList>("aside");
        const auto why = [](fs::RemovalOutcome::Why reason, int error) {
            return QStringLiteral(": %1 %2").arg(int(reason)).arg(error);
        };
        const QString holds = why(fs::RemovalOutcome::HoldsKept, 0);
        QTest::newRow("untouched") << "" << QStringList{} << QStringList{};
        QTest::newRow("rewritten at its look, its time put back")
            << "rewritten at its look"
            << QStringList{"b/photo.jpg" + why(fs::RemovalOutcome::Changed, 0), "b" + holds, "" + holds} << QStringList{};
        QTest::newRow("the first name's removal refused")
            << "first name refused"
            << QStringList{"a" + holds, "b/photo.jpg" + why(fs::RemovalOutcome::Refused, EPERM), "b" + holds, "" + holds}
            << QStringList{"a/photo.jpg" + why(fs::RemovalOutcome::Refused, EPERM)};
    }
    void laterNameOfAFileIsJudgedByItsFirst()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QStringList, kept);
        QFETCH(QStringList, aside);
        const QString items = fileSystems.rowFolder(QStringLiteral("tmpfs"));
        if (items.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(QStringLiteral("tmpfs"))));
        const QString item = items + QStringLiteral("/album");
        const QByteArray later = native(item + QStringLiteral("/b/photo.jpg"));
        QVERIFY(testsupport::writeFile(item + QStringLiteral("/a/photo.jpg"), "photo"));
        QVERIFY(QDir().mkpath(item + QStringLiteral("/b")));
        QCOMPARE(::link(native(item + QStringLiteral("/a/photo.jpg")).constData(), later.constData()), 0);
        const struct timespec old[2] = {{1500000000, 0}, {1500000000, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, later.constData(), old, 0), 0);
        const QString target = pathOf(QStringLiteral("album"));
        const auto setImmutable = [&](const QString& path, bool on) {
            const fs::FileDescriptor entry(::open(native(path).constData(), O_RDONLY | O_CLOEXEC));
            int flags = 0;
            if (!entry.valid() || ::ioctl(entry.get(), FS_IOC_GETFLAGS, &flags) != 0)
                return false;
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            return ::ioctl(entry.get(), FS_IOC_SETFLAGS, &flags) == 0;
        };
        // The first name's folder refuses every change once its name is set aside and checked.
        bool done = false;
        int looks = 0;
        fs::setRemovalCheckedCall([&](int, const QByteArray& name, bool) {
            if (name == "photo.jpg" && meanwhile == QLatin1String("first name refused") && !done)
                done = setImmutable(item + QStringLiteral("/a"), true);
        });
        fs::setRemovalLookedCall([&](int, const QByteArray& name, bool) {
            if (name != "photo.jpg" || ++looks != 2 || meanwhile != QLatin1String("rewritten at its look"))
                return;
            const int rewritten = ::open(later.constData(), O_WRONLY | O_CLOEXEC);
            done = rewritten >= 0 && ::pwrite(rewritten, "PHOTO", 5, 0) == 5 && ::futimens(rewritten, old) == 0;
            if (rewritten >= 0)
                ::close(rewritten);
        });
        const auto noCalls = qScopeGuard([&] {
            fs::setRemovalCheckedCall({});
            fs::setRemovalLookedCall({});
            setImmutable(item + QStringLiteral("/a"), false);
        });
        const fs::ItemCopy copy = fs::moveItem(item, target, {});
        QVERIFY(copy.outcome.done && !copy.renamed);
        const fs::RemovalReport removal = fs::deleteCopiedSource(item, target, copy.source);
        QCOMPARE(done, !meanwhile.isEmpty());
        QCOMPARE(testsupport::readFile(target + QStringLiteral("/b/photo.jpg")), QByteArray("photo"));
        // By the path within the item ("" for the item itself).
        const auto named = [&](const QString& path, fs::RemovalOutcome::Why why, int error) {
            const QString within = QDir(item).relativeFilePath(path);
            return (within == QLatin1String(".") ? QString() : within) + QStringLiteral(": %1 %2").arg(int(why)).arg(error);
        };
        QStringList keptFound;
        for (const fs::LeftBehind& entry : removal.leftBehind)
            keptFound << named(entry.path, entry.why, entry.error);
        QStringList asideFound;
        for (const fs::SetAside& entry : removal.setAside)
            asideFound << named(entry.path, entry.why, entry.error);
        QCOMPARE(keptFound, kept);
        QCOMPARE(asideFound, aside);
        QCOMPARE(QFileInfo::exists(item), !meanwhile.isEmpty());
        if (QFileInfo::exists(QFile::decodeName(later)))
            QCOMPARE(testsupport::readFile(QFile::decodeName(later)),
                     QByteArray(meanwhile == QLatin1String("rewritten at its look") ? "PHOTO" : "photo"));
    }

    // A source is read a second time only where its time cannot show a change since its copy
    // began: one whose time lies later is compared with its copy, and where the user may no
    // longer read that copy, it stays, named with the system's reason for its copy; one older than the tick of
    // its volume's clock (the temporary folder's, which keeps nanoseconds) goes unread, as before.
    // (A source whose own bits change after its copy has a status change of its own, and stays
    // as changed.) As a plain user, whom the unreadable file stops.
    void onlyASourceAsNewAsItsCopyIsReadAgain_data()
    {
        QTest::addColumn<qint64>("earlier"); // how long before the copy began its time lies, in ms
        QTest::newRow("a time after the copy began") << qint64(-1000);
        QTest::newRow("a time a second and a half before") << qint64(1500);
        QTest::newRow("a time of years before") << qint64(1000) * 3600 * 24 * 365 * 5;
    }
    void onlyASourceAsNewAsItsCopyIsReadAgain()
    {
        QFETCH(qint64, earlier);
        const bool newer = earlier < 0;
        const testsupport::MovesAcrossFileSystems across;
        QVERIFY(setMode(folder->path(), 0777));
        const QString items = pathOf(QStringLiteral("items"));
        const QString item = items + QStringLiteral("/photo.jpg");
        const QString out = pathOf(QStringLiteral("out"));
        QVERIFY(testsupport::writeFile(item, "photo"));
        QVERIFY(QDir().mkpath(out));
        struct timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        const qint64 modified = qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000 - earlier;
        const struct timespec times[2] = {now, {time_t(modified / 1000), long(modified % 1000) * 1000000}};
        QCOMPARE(::utimensat(AT_FDCWD, native(item).constData(), times, 0), 0);
        for (const QString& path : {items, out, item})
            QVERIFY(::geteuid() != 0 || ::chown(native(path).constData(), testsupport::nobodyId, testsupport::nobodyId) == 0);
        // Its status changed last just now (its time set, its owner given): past the tick of the
        // volume's clock, that change too lies before the copy began.
        std::this_thread::sleep_for(50ms);
        struct stat outInfo {};
        QCOMPARE(::stat(native(out).constData(), &outInfo), 0);
        // Once the copy is whole, it is no longer the user's to read.
        fs::setFlushCall([&](int descriptor, fs::SystemFlush system) {
            struct stat st {};
            if (::fstat(descriptor, &st) == 0 && st.st_ino == outInfo.st_ino
                && !setMode(out + QStringLiteral("/photo.jpg"), 0200))
                return ENOENT;
            return system(descriptor) == 0 ? 0 : errno;
        });
        const auto systemFlush = qScopeGuard([] { fs::setFlushCall({}); });
        QVERIFY(copyOrMoveAsAPlainUser(item, out, true, true, [&](const fs::RemovalReport& removal) {
            if (!newer)
                return removal.leftBehind.empty();
            return removal.leftBehind.size() == 1 && removal.leftBehind[0].path == item
                   && removal.leftBehind[0].why == fs::RemovalOutcome::CopyRefused && removal.leftBehind[0].error == EACCES;
        }));
        QCOMPARE(QFileInfo::exists(item), newer);
        // Readable again, for a test that runs as a plain user itself.
        QVERIFY(setMode(out + QStringLiteral("/photo.jpg"), 0600));
        QCOMPARE(testsupport::readFile(out + QStringLiteral("/photo.jpg")), QByteArray("photo"));
    }

    // The status of what a copy just made cannot be read (a FUSE volume's program that refuses
    // it, a pulled disk): the copy fails, and leaves nothing unnamed. What the copy made is known
    // by a descriptor: where a read of its status is refused once, whichever read it is, it is
    // read again through that and goes, so that a retry finds the name free; where it is refused
    // for good, it stays, and the clean-up names it with the system's reason. A folder, and a
    // folder's file of 3 MiB, whose bytes move on the system thread, alike.
    void madeEntryWithoutAStatusIsRemovedOrNamed_data()
    {
        QTest::addColumn<QString>("refusedEntry"); // the copy's entry whose status is refused
        QTest::addColumn<bool>("folderItem");
        QTest::addColumn<int>("firstRefused"); // which read of its status is refused first
        QTest::addColumn<int>("refusals");
        QTest::newRow("a file, refused once") << "" << false << 1 << 1;
        QTest::newRow("a file, refused for good") << "" << false << 1 << 1000;
        QTest::newRow("a folder, refused once") << "" << true << 1 << 1;
        QTest::newRow("a folder, refused for good") << "" << true << 1 << 1000;
        for (int read = 1; read <= 2; ++read)
            QTest::addRow("a folder's file of 3 MiB, its read %d refused once", read) << "/a.jpg" << true << read << 1;
    }
    void madeEntryWithoutAStatusIsRemovedOrNamed()
    {
        QFETCH(QString, refusedEntry);
        QFETCH(bool, folderItem);
        QFETCH(int, firstRefused);
        QFETCH(int, refusals);
        const QString item = pathOf(QStringLiteral("photo"));
        if (folderItem)
            QVERIFY(testsupport::writeFile(item + QStringLiteral("/a.jpg"), QByteArray(3 << 20, 'a')));
        else
            QVERIFY(testsupport::writeFile(item, "photo"));
        const QString out = pathOf(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        const QString target = out + QStringLiteral("/photo");
        const QByteArray made = native(target + refusedEntry);
        int reads = 0;
        int left = refusals;
        fs::setStatusCall([&](int at, const char* name, int flags, unsigned mask, struct statx* status) {
            QByteArray path;
            if (at != AT_FDCWD) {
                path.resize(4096);
                const ssize_t length = ::readlink(("/proc/self/fd/" + QByteArray::number(at)).constData(), path.data(), 4096);
                path.resize(length < 0 ? 0 : length);
            }
            if (*name)
                path = path.isEmpty() ? QByteArray(name) : path + '/' + name;
            if (path == made && ++reads >= firstRefused && left > 0) {
                --left;
                errno = EIO;
                return -1;
            }
            return ::statx(at, name, flags, mask, status);
        });
        const auto systemStatus = qScopeGuard([] { fs::setStatusCall({}); });
        const fs::ItemCopy copy = fs::copyItem(item, target, {});
        QVERIFY(reads >= firstRefused);
        QVERIFY(!copy.outcome.done);
        QCOMPARE(copy.outcome.error, EIO);
        QVERIFY(copy.cleanUp.setAside.empty());
        if (refusals == 1) {
            QCOMPARE(copy.cleanUp.leftBehind.size(), size_t(0));
            QVERIFY(!QFileInfo::exists(target));
            QCOMPARE(fs::copyItem(item, target, {}).outcome.done, true);
        } else {
            QCOMPARE(copy.cleanUp.leftBehind.size(), size_t(1));
            QCOMPARE(copy.cleanUp.leftBehind[0].path, target);
            QCOMPARE(copy.cleanUp.leftBehind[0].why, fs::RemovalOutcome::Refused);
            QCOMPARE(copy.cleanUp.leftBehind[0].error, EIO);
            QVERIFY(QFileInfo::exists(target));
        }
    }

    // A look at an entry that the system refuses during a removal (a FUSE volume's program, a
    // failing disk) shows no change: the entry stays, named with the system's reason, as one that
    // could not be removed. The look at a moved file set aside; the same look in the clean-up of
    // a failed copy's file of 3 MiB (the copy failed by its own refused look), which a failed
    // copy's removal names only where it may be its own; and the look at a moved folder's parent
    // on the way back up, where a second way (by the path come down) still leads back when the
    // first was refused once, and where it is refused for good, names the folders it stops at.
    void refusedLookDuringARemovalIsARefusal_data()
    {
        QTest::addColumn<QString>("refused"); // "aside", "copy, then aside", "parent"
        QTest::addColumn<int>("refusals");
        QTest::addColumn<QStringList>("named"); // relative to the item's folder, or the target's,
                                                 // with the reason
        QTest::newRow("a moved file, its set-aside name") << "aside" << 1 << QStringList{"photo: refused"};
        QTest::newRow("a failed copy's file, its set-aside name")
            << "copy, then aside" << 2 << QStringList{"photo/a.jpg: refused", "photo: not empty"};
        QTest::newRow("a moved folder, its parent once") << "parent" << 1 << QStringList{};
        QTest::newRow("a moved folder, its parent for good")
            << "parent" << 1000 << QStringList{"photo/sub: refused", "photo: refused"};
    }
    void refusedLookDuringARemovalIsARefusal()
    {
        QFETCH(QString, refused);
        QFETCH(int, refusals);
        QFETCH(QStringList, named);
        const bool copyFails = refused == QLatin1String("copy, then aside");
        const QString items = pathOf(QStringLiteral("items"));
        const QString item = items + QStringLiteral("/photo");
        if (refused == QLatin1String("aside"))
            QVERIFY(testsupport::writeFile(item, "photo"));
        else
            QVERIFY(testsupport::writeFile(item + QStringLiteral("/sub/a.jpg"), QByteArray(3 << 20, 'a')));
        if (copyFails)
            QVERIFY(QFile::rename(item + QStringLiteral("/sub/a.jpg"), item + QStringLiteral("/a.jpg")));
        const QString out = pathOf(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        const QString target = out + QStringLiteral("/photo");
        // Which folder's reads are refused, and from when on: the parent's once the walk is in
        // its subfolder, which it leaves after its file went.
        const QByteArray refusedFolder = native(copyFails ? target : refused == QLatin1String("parent") ? item : items);
        int copyReads = 0;
        int left = refusals;
        bool armed = refused != QLatin1String("parent");
        fs::setRemovalCheckedCall([&](int, const QByteArray& name, bool) {
            if (name == "a.jpg")
                armed = true;
        });
        fs::setStatusCall([&](int at, const char* name, int flags, unsigned mask, struct statx* status) {
            QByteArray path;
            if (at != AT_FDCWD) {
                path.resize(4096);
                const ssize_t length = ::readlink(("/proc/self/fd/" + QByteArray::number(at)).constData(), path.data(), 4096);
                path.resize(length < 0 ? 0 : length);
            }
            if (*name)
                path = path.isEmpty() ? QByteArray(name) : path + '/' + name;
            bool refuse = false;
            if (refused == QLatin1String("parent"))
                refuse = armed && path == refusedFolder;
            else if (copyFails && path == refusedFolder + "/a.jpg")
                refuse = ++copyReads == 2;
            else
                refuse = path.startsWith(refusedFolder + '/' + fs::kAsideNamePrefix);
            if (refuse && left > 0) {
                --left;
                errno = EIO;
                return -1;
            }
            return ::statx(at, name, flags, mask, status);
        });
        const auto systemCalls = qScopeGuard([] {
            fs::setStatusCall({});
            fs::setRemovalCheckedCall({});
        });
        const fs::ItemCopy copy = fs::copyItem(item, target, {}, fs::CopyFlush::Disk);
        QCOMPARE(copy.outcome.done, !copyFails);
        const std::vector<fs::LeftBehind> kept = copyFails ? copy.cleanUp.leftBehind
                                                           : fs::deleteCopiedSource(item, target, copy.source).leftBehind;
        QStringList found;
        for (const fs::LeftBehind& entry : kept) {
            const bool refusal = entry.why == fs::RemovalOutcome::Refused && entry.error == EIO;
            found << QDir(copyFails ? out : items).relativeFilePath(entry.path)
                         + (refusal ? QStringLiteral(": refused")
                            : entry.why == fs::RemovalOutcome::NotEmpty ? QStringLiteral(": not empty")
                                                                         : QStringLiteral(": another reason"));
        }
        QCOMPARE(found, named);
        QCOMPARE(QFileInfo::exists(copyFails ? target : item), !named.isEmpty());
    }

    // What a move's copy read is recorded with the volume's handle of it also where the item is
    // a file or a link itself, read without a folder's listing: its removal tells by it a later
    // entry under the same number.
    void movedItemIsRecordedWithItsHandle_data()
    {
        QTest::addColumn<bool>("link");
        QTest::newRow("a file") << false;
        QTest::newRow("a link") << true;
    }
    void movedItemIsRecordedWithItsHandle()
    {
        QFETCH(bool, link);
        const QString source = pathOf(QStringLiteral("item"));
        if (link)
            QVERIFY(makeLink(pathOf(QStringLiteral("outside.txt")), source));
        else
            QVERIFY(testsupport::writeFile(source, "item"));
        const std::optional<std::uint64_t> handle = fs::handleOf(AT_FDCWD, native(source).constData());
        if (!handle)
            QSKIP("the temporary folder's volume gives no handles");
        const fs::ItemCopy copy =
            fs::copyItem(source, pathOf(QStringLiteral("copy")), {}, fs::CopyFlush::Disk);
        QVERIFY(copy.outcome.done);
        QCOMPARE(copy.source.handle, handle);
    }

    // A file system that clones (btrfs) refuses a clone for the file's own reason (EINVAL) where
    // one of the two files is kept without copy-on-write, whose blocks no other file may share:
    // that file's bytes are copied, and the next file of the folder is cloned still, which asks
    // the kernel for no copy of its bytes. Both are copied whole.
    void cloneRefusedForOneFileLeavesTheNextCloned()
    {
        const QString volume = fileSystems.rowFolder(QStringLiteral("without lists"));
        if (volume.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(QStringLiteral("without lists"))));
        const QString source = volume + QStringLiteral("/album");
        QVERIFY(QDir().mkpath(source));
        const QByteArray first = native(source + QStringLiteral("/a.jpg"));
        {
            const fs::FileDescriptor made(::open(first.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
            QVERIFY(made.valid());
            int flags = 0;
            QCOMPARE(::ioctl(made.get(), FS_IOC_GETFLAGS, &flags), 0);
            flags |= FS_NOCOW_FL;
            QCOMPARE(::ioctl(made.get(), FS_IOC_SETFLAGS, &flags), 0);
        }
        QVERIFY(testsupport::writeFile(QFile::decodeName(first), QByteArray(65536, 'a')));
        QVERIFY(testsupport::writeFile(source + QStringLiteral("/b.jpg"), QByteArray(65536, 'b')));
        QStringList asked;
        fs::setKernelCopyCall([&](int from, off_t* fromOffset, int to, off_t* toOffset, size_t length) {
            asked << QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(from))).fileName();
            return ::copy_file_range(from, fromOffset, to, toOffset, length, 0);
        });
        const auto systemCopy = qScopeGuard([] { fs::setKernelCopyCall({}); });
        const auto before = treeSnapshot(source);
        QVERIFY(fs::copyItem(source, volume + QStringLiteral("/copy"), {}).outcome.done);
        QCOMPARE(asked, QStringList{"a.jpg"});
        QCOMPARE(treeSnapshot(volume + QStringLiteral("/copy")), before);
    }

    // A source on a volume that keeps times to 2 s (FAT) whose time lies more than a second, but
    // less than those 2 s, before its copy began may change without a new time: it is compared
    // with its copy, and one rewritten once its copy read it stays, named at the run's end.
    // fusefat gives a file no new time when it is written at all. Moved off a FAT image through
    // FUSE of the test's own (root alone).
    void sourceWithinTwoSecondsOfItsCopyOnFatStays()
    {
        const QString kind = QStringLiteral("fusefat");
        const QString items = fileSystems.rowFolder(kind);
        if (items.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(kind)));
        const QString item = items + QStringLiteral("/photo.jpg");
        const QString out = pathOf(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        struct stat outInfo {};
        QCOMPARE(::stat(native(out).constData(), &outInfo), 0);
        fs::setFlushCall([&](int descriptor, fs::SystemFlush system) {
            struct stat st {};
            if (::fstat(descriptor, &st) == 0 && st.st_ino == outInfo.st_ino) {
                const int rewritten = ::open(native(item).constData(), O_WRONLY | O_CLOEXEC);
                if (rewritten < 0 || ::pwrite(rewritten, "version 2", 9, 0) != 9 || ::close(rewritten) != 0)
                    return ENOENT;
            }
            return system(descriptor) == 0 ? 0 : errno;
        });
        const auto systemFlush = qScopeGuard([] { fs::setFlushCall({}); });
        waitForAFreshSpan(2);
        QVERIFY(testsupport::writeFile(item, "version 1"));
        struct stat written {};
        QCOMPARE(::stat(native(item).constData(), &written), 0);
        // A second and a fifth after the time the volume gave it.
        struct timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        const qint64 age = (qint64(now.tv_sec) - written.st_mtim.tv_sec) * 1000000000 + now.tv_nsec - written.st_mtim.tv_nsec;
        std::this_thread::sleep_for(std::chrono::nanoseconds(std::max<qint64>(1200000000 - age, 0)));
        QStringList asked;
        QCOMPARE(carrying.renameInto({item}, out, true, &asked), QStringList{"ok " + out + QStringLiteral("/photo.jpg")});
        QCOMPARE(asked, QStringList{notRemovedMessage({item + QStringLiteral(": It changed after it was copied")})});
        QCOMPARE(testsupport::readFile(item), QByteArray("version 2"));
        QCOMPARE(testsupport::readFile(out + QStringLiteral("/photo.jpg")), QByteArray("version 1"));
    }

    // A FUSE volume's status-change time shows no edit: exfat-fuse and fusefat give it the
    // modification time, which fusefat does not even move on a write. There every file is compared
    // byte for byte with its copy before it goes: an edit that puts the time back, a plain write,
    // and a write during the copy (of 3 MiB, whose bytes move piece by piece) each keep the
    // source, named at the run's end as changed, and the copy holds what was read (exfat-fuse
    // moves the time of a file written to, so there a write during the copy fails the copy
    // itself, and nothing of it stays). A file and a
    // folder item, moved off the volume, and on fusefat also renamed in place (which copies
    // there). FAT images through FUSE of the test's own (root alone).
    void sourceEditedOnAFuseVolumeStays_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("edit"); // "time put back", "plain write", "write during the copy"
        QTest::addColumn<bool>("folderItem");
        QTest::addColumn<bool>("inPlace");
        for (const char* kind : {"fusefat", "exFAT through FUSE"}) {
            for (const char* edit : {"time put back", "plain write", "write during the copy"}) {
                for (const bool folderItem : {false, true})
                    QTest::addRow("%s, %s, a %s moved off", kind, edit, folderItem ? "folder" : "file")
                        << kind << edit << folderItem << false;
                if (QByteArray(kind) == "fusefat")
                    QTest::addRow("%s, %s, a file renamed in place", kind, edit) << kind << edit << false << true;
            }
        }
    }
    void sourceEditedOnAFuseVolumeStays()
    {
        QFETCH(QString, kind);
        QFETCH(QString, edit);
        QFETCH(bool, folderItem);
        QFETCH(bool, inPlace);
        const QString items = fileSystems.rowFolder(kind);
        if (items.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(kind)));
        // The small volume keeps room for the next rows.
        const auto emptied = qScopeGuard([&] { QDir(items).removeRecursively(); });
        const QString item = items + (folderItem ? QStringLiteral("/album") : QStringLiteral("/photo.jpg"));
        const QString file = folderItem ? item + QStringLiteral("/photo.jpg") : item;
        const QByteArray path = native(file);
        const QByteArray read(3 << 20, 'a');
        QVERIFY(testsupport::writeFile(file, read));
        // A time long before the copy, which alone would never have it read again.
        const struct timespec old[2] = {{1500000000, 0}, {1500000000, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, path.constData(), old, 0), 0);
        const QString out = inPlace ? items : pathOf(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        const QString newName = inPlace ? QStringLiteral("renamed.jpg") : QFileInfo(item).fileName();
        const QString target = out + QLatin1Char('/') + newName;
        bool edited = false;
        const auto editSource = [&] {
            const int rewritten = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
            edited = rewritten >= 0 && ::pwrite(rewritten, QByteArray(4096, 'b').constData(), 4096, 0) == 4096
                     && (edit != QLatin1String("time put back") || ::futimens(rewritten, old) == 0);
            if (rewritten >= 0)
                ::close(rewritten);
        };
        struct stat outInfo {};
        QCOMPARE(::stat(native(out).constData(), &outInfo), 0);
        const bool duringTheCopy = edit == QLatin1String("write during the copy");
        // After the copy's first piece went, before the next; or once the copy is whole.
        std::atomic<int> pieces{0};
        fs::setDestinationCall([&](fs::DestinationStep step, const fs::SystemDestinationCall& system) {
            if (duringTheCopy && step == fs::DestinationStep::Write && ++pieces == 2)
                editSource();
            return system();
        });
        fs::setKernelCopyCall([&](int from, off_t* fromOffset, int to, off_t* toOffset, size_t length) {
            if (duringTheCopy && ++pieces == 2)
                editSource();
            return ::copy_file_range(from, fromOffset, to, toOffset, length, 0);
        });
        fs::setFlushCall([&](int descriptor, fs::SystemFlush system) {
            struct stat st {};
            if (!duringTheCopy && !edited && ::fstat(descriptor, &st) == 0 && st.st_ino == outInfo.st_ino
                && st.st_dev == outInfo.st_dev)
                editSource();
            return system(descriptor) == 0 ? 0 : errno;
        });
        const auto systemCalls = qScopeGuard([] {
            fs::setDestinationCall({});
            fs::setKernelCopyCall({});
            fs::setFlushCall({});
        });
        const std::optional<engine::RunItem> source = engine::resolveItem(item);
        QVERIFY(source);
        engine::RunTally tally;
        const QStringList rows = carrying.carryOut({0, *source, {engine::TargetCheck::Passed, out, newName, target}},
                                                   engine::RunOptions{{inPlace, out}, true}, tally);
        QVERIFY(edited);
        QByteArray now = read;
        now.replace(0, 4096, QByteArray(4096, 'b'));
        QCOMPARE(testsupport::readFile(file), now);
        // exfat-fuse moves the time of a file written to: the copy sees the change itself.
        if (duringTheCopy && kind != QLatin1String("fusefat")) {
            QCOMPARE(rows, QStringList{"error Write Error: " + target});
            QVERIFY(tally.leftBehind.empty() && !QFileInfo::exists(target));
            return;
        }
        QCOMPARE(rows, QStringList{"ok " + (inPlace ? newName : target)});
        QStringList kept;
        for (const fs::LeftBehind& entry : tally.leftBehind)
            kept << entry.path + (entry.why == fs::RemovalOutcome::Changed ? QStringLiteral(": changed") : QString());
        QStringList named{file + QStringLiteral(": changed")};
        if (folderItem)
            named << item;
        QCOMPARE(kept, named);
        QCOMPARE(testsupport::readFile(folderItem ? target + QStringLiteral("/photo.jpg") : target), read);
    }

    // fusefat's rename of a folder empties it: a folder moved on it is copied, also where its
    // driver would take the move's rename (a call that renames as such a driver would), so that
    // it stands in its new folder with all it held, as the volume shows once it is mounted again.
    // A FAT image through FUSE of the test's own (root alone).
    void folderMovedOnFusefatKeepsItsFiles()
    {
        const QString disk = fileSystems.rowFolder(QStringLiteral("fusefat"));
        if (disk.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(QStringLiteral("fusefat"))));
        const QString album = disk + QStringLiteral("/album");
        const QString target = disk + QStringLiteral("/out/album");
        QVERIFY(testsupport::writeFile(album + QStringLiteral("/a.txt"), "a"));
        QVERIFY(testsupport::writeFile(album + QStringLiteral("/sub/b.txt"), "b"));
        QVERIFY(QDir().mkpath(disk + QStringLiteral("/out")));
        fs::setMoveRenameCall([](const QString& from, const QString& to) {
            return ::rename(native(from).constData(), native(to).constData()) == 0 ? fs::DiskOutcome::ok()
                                                                                   : fs::DiskOutcome::targetFailed(errno);
        });
        const auto systemRename = qScopeGuard([] { fs::setMoveRenameCall({}); });
        const fs::ItemCopy moved = fs::moveItem(album, target, {});
        QVERIFY(moved.outcome.done);
        QVERIFY(fileSystems.get(QStringLiteral("fusefat")).remount());
        QCOMPARE(testsupport::readFile(target + QStringLiteral("/a.txt")), QByteArray("a"));
        QCOMPARE(testsupport::readFile(target + QStringLiteral("/sub/b.txt")), QByteArray("b"));
    }

    // A run's calls on the volumes are made off the window's thread: its worker there only hands
    // work over and takes results. Counted through the seams of the looks (statx), the handles and
    // the opens of sources, the window's thread makes none per copied file: a folder of 200 files
    // costs it what one of 20 does, none at all, for a copy, a move across volumes with its
    // source's removal, and files of two names.
    void windowsThreadCallsNoVolumePerFile_data()
    {
        QTest::addColumn<bool>("move");
        QTest::addColumn<bool>("twoNames");
        QTest::newRow("copy") << false << false;
        QTest::newRow("move with its source's removal") << true << false;
        QTest::newRow("files of two names, moved") << true << true;
    }
    void windowsThreadCallsNoVolumePerFile()
    {
        QFETCH(bool, move);
        QFETCH(bool, twoNames);
        const std::thread::id window = std::this_thread::get_id();
        std::atomic<int> onTheWindowsThread = 0;
        const auto counted = [&, window] {
            if (std::this_thread::get_id() == window)
                ++onTheWindowsThread;
        };
        fs::setStatusCall([counted](int folderFd, const char* name, int flags, unsigned mask, struct statx* status) {
            counted();
            return ::statx(folderFd, name, flags, mask, status);
        });
        fs::setHandleCall([counted](int folderFd, const char* name, struct file_handle* handle, int* mount, int flags) {
            counted();
            return ::name_to_handle_at(folderFd, name, handle, mount, flags);
        });
        fs::setSourceOpenCall([counted](const QByteArray&) { counted(); });
        // Another volume, as the copy and removal see it.
        fs::setMoveRenameCall([](const QString&, const QString&) { return fs::DiskOutcome::targetFailed(EXDEV); });
        const auto systemCalls = qScopeGuard([] {
            fs::setStatusCall({});
            fs::setHandleCall({});
            fs::setSourceOpenCall({});
            fs::setMoveRenameCall({});
        });
        for (const int files : {20, 200}) {
            const QString item = pathOf(QStringLiteral("album%1").arg(files));
            for (int i = 0; i < files; ++i) {
                const QString name = item + QStringLiteral("/f%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
                QVERIFY(testsupport::writeFile(name, QByteArray(1024, char('a' + i % 26))));
                if (twoNames)
                    QCOMPARE(::link(native(name).constData(), native(name + QStringLiteral(" second")).constData()), 0);
            }
            const QString out = pathOf(QStringLiteral("out%1").arg(files));
            QVERIFY(QDir().mkpath(out));
            const QString target = out + QStringLiteral("/album%1").arg(files);
            const QMap<QString, QString> before = treeSnapshot(item);
            onTheWindowsThread = 0;
            QCOMPARE(carrying.renameInto({item}, out, move), QStringList{"ok " + target});
            QCOMPARE(treeSnapshot(target), before);
            QCOMPARE(QFileInfo::exists(item), !move);
            QVERIFY2(onTheWindowsThread.load() == 0,
                     qPrintable(QStringLiteral("%1 calls for %2 files").arg(onTheWindowsThread.load()).arg(files)));
        }
    }

    // A source whose look stalls (a network volume whose server pauses; here a seam that holds
    // the look of the item, or of one file of its folder right after its copy, until released)
    // holds neither the window nor its Stop: the window's turns go on while it is held, a Stop
    // meanwhile returns while the look is still held, and once it ends, the stopped copy leaves
    // nothing and the source stays whole.
    void stalledSourceLookHoldsNeitherWindowNorStop_data()
    {
        QTest::addColumn<QByteArray>("stalled"); // the name whose look in the source's folder stalls
        QTest::newRow("the item's look") << QByteArray("album");
        QTest::newRow("a file's look after its copy") << QByteArray("f5.jpg");
    }
    void stalledSourceLookHoldsNeitherWindowNorStop()
    {
        QFETCH(QByteArray, stalled);
        const QString item = pathOf(QStringLiteral("album"));
        for (int i = 0; i < 10; ++i)
            QVERIFY(testsupport::writeFile(item + QStringLiteral("/f%1.jpg").arg(i), QByteArray(1024, 'f')));
        const QMap<QString, QString> before = treeSnapshot(item);
        const QString out = pathOf(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        struct stat where {};
        QCOMPARE(::stat(native(stalled == "album" ? folder->path() : item).constData(), &where), 0);
        struct Stall {
            std::mutex lock;
            std::condition_variable released;
            bool free = false; // released, or held once already: a look after the first goes on
            std::atomic<bool> holding = false;
        };
        const auto stall = std::make_shared<Stall>();
        fs::setStatusCall([stall, stalled, where](int folderFd, const char* name, int flags, unsigned mask,
                                                  struct statx* status) {
            struct stat in {};
            if (stalled == name && ::fstat(folderFd, &in) == 0 && in.st_ino == where.st_ino
                && in.st_dev == where.st_dev) {
                std::unique_lock<std::mutex> held(stall->lock);
                if (!stall->free) {
                    stall->holding = true;
                    stall->released.wait_for(held, 5s, [&] { return stall->free; });
                    stall->holding = false;
                    stall->free = true;
                }
            }
            return ::statx(folderFd, name, flags, mask, status);
        });
        const auto release = [stall] {
            const std::lock_guard<std::mutex> held(stall->lock);
            stall->free = true;
            stall->released.notify_all();
        };
        const auto systemCall = qScopeGuard([release] {
            release();
            fs::setStatusCall({});
        });
        fs::ItemCopy copy;
        platform::Thread worker;
        worker.setRunHandler([&] { copy = fs::moveItem(item, out + QStringLiteral("/album"), {}); });
        fs::setMoveRenameCall([](const QString&, const QString&) { return fs::DiskOutcome::targetFailed(EXDEV); });
        const auto systemRename = qScopeGuard([] { fs::setMoveRenameCall({}); });
        worker.Run();
        QVERIFY(platform::waitUntil([&] { return stall->holding.load(); }, 20000));
        bool turned = false;
        QTimer::singleShot(0, [&] { turned = true; });
        QVERIFY(platform::waitUntil([&] { return turned; }, 20000));
        QVERIFY(stall->holding);
        worker.Kill();
        QVERIFY(stall->holding);
        release();
        QVERIFY(platform::waitUntil([&] { return worker.State() == platform::ThreadState::NotRunning; }, 20000));
        QVERIFY(copy.stopped);
        QVERIFY(!QFileInfo::exists(out + QStringLiteral("/album")));
        QCOMPARE(treeSnapshot(item), before);
    }
};

QTEST_MAIN(tst_DiskActions)
#include "tst_diskactions.moc"
