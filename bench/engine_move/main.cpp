// Moves and copies by the renaming run ("Delete originals" ticked, into a folder beside the
// items), next to the tools a user would otherwise reach for, each side on fresh items of its
// own in the same run:
//   1. Moved on one file system (the temporary folder), next to `mv`: a file of 1 GB and a
//      folder of 10,000 files of 4 KB; then a file of 256 MB, a file with two names and a folder
//      of 2,000 files, each checked to arrive as the same entries with its owner, times and
//      user attributes. Target: under 0.6 s + 3 times mv's time each.
//   2. Copied and moved across file systems (the temporary folder to another one, by default
//      /dev/shm, where Linux keeps its shared memory), next to `cp -a` and `cp -a` + `sync`: the
//      file of 256 MB and the folder of 2,000 files, each checked to keep its times and user
//      attributes.
// Every run prints its wall and processor time and the longest gap between two ticks of a
// 10 ms timer on the user-interface thread.
//     build/bin/bench_engine_move [MB of the large file] [files in the large folder] [another file system's folder]

#include "../common/GapMeter.h"
#include "../common/PrivateData.h"
#include "mainwindow/frmMain.h"
#include "platform/ListControl.h"
#include "platform/Threads.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

qint64 timedShell(const QString& script, const QString& first, const QString& second)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral("bash"), {QStringLiteral("-c"), script, QStringLiteral("bash"), first, second});
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        std::printf("bash -c '%s' failed\n", qUtf8Printable(script));
        return -1;
    }
    return clock.elapsed();
}

// Gives the entry the times and the user attribute that a move must keep.
bool markEntry(const QString& path, int index)
{
    const QByteArray native = QFile::encodeName(path);
    const QByteArray tag = "bench " + QByteArray::number(index);
    const struct timespec times[2] = {{1000000000 + index, 111111111}, {1200000000 + index, 999999999 - index}};
    return ::setxattr(native.constData(), "user.xdg.tags", tag.constData(), size_t(tag.size()), 0) == 0
           && ::utimensat(AT_FDCWD, native.constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

bool makeFile(const QString& path, qint64 bytes, int index)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(qsizetype(std::min<qint64>(bytes, 1 << 20)), Qt::Uninitialized);
    for (qint64 written = 0; written < bytes; written += block.size()) {
        std::fill(block.begin(), block.end(), char(written >> 20));
        if (file.write(block.constData(), std::min<qint64>(block.size(), bytes - written)) < 0)
            return false;
    }
    file.close();
    return markEntry(path, index);
}

// A folder of files of 4 KB, each with its own times and attribute, and then the folder's.
bool makeFolder(const QString& path, int files)
{
    if (!QDir().mkpath(path))
        return false;
    for (int i = 0; i < files; ++i) {
        if (!makeFile(path + QStringLiteral("/file%1.jpg").arg(i, 6, 10, QLatin1Char('0')), 4096, i))
            return false;
    }
    return markEntry(path, files);
}

// Every entry of an item, by relative path ("" for the item itself). Listing a folder may move
// its access time.
QStringList entriesOf(const QString& item)
{
    QStringList paths{QString()};
    for (QDirIterator it(item, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
         it.hasNext();)
        paths << it.next().mid(item.size());
    return paths;
}

// What an entry is besides its bytes, for each of the entries of an item, by relative path.
struct Kept {
    dev_t device;
    ino_t inode;
    uid_t owner;
    nlink_t links;
    struct timespec accessed;
    struct timespec modified;
    QByteArray tags;
};
std::map<QString, Kept> keptOf(const QString& item, const QStringList& entries)
{
    std::map<QString, Kept> kept;
    for (const QString& entry : entries) {
        const QByteArray native = QFile::encodeName(item + entry);
        struct stat st {};
        if (::lstat(native.constData(), &st) != 0)
            continue;
        char tags[64] = {};
        const ssize_t size = ::lgetxattr(native.constData(), "user.xdg.tags", tags, sizeof tags);
        kept[entry] = Kept{st.st_dev,  st.st_ino,  st.st_uid,
                           st.st_nlink, st.st_atim, st.st_mtim,
                           QByteArray(tags, int(std::max<ssize_t>(size, 0)))};
    }
    return kept;
}

bool sameTime(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// "same entries, owner, times and attributes" when a move renamed the item; "new entries,
// times and attributes kept" when it was copied; else what went missing. The target's entries
// are looked at before they are listed, which could move its folders' access times.
QString whatArrived(const std::map<QString, Kept>& before, const QString& target)
{
    QStringList paths;
    for (const auto& entry : before)
        paths << entry.first;
    const std::map<QString, Kept> after = keptOf(target, paths);
    if (entriesOf(target).size() != paths.size())
        return QStringLiteral("OTHER ENTRIES (%1 for %2)").arg(entriesOf(target).size()).arg(paths.size());
    bool sameEntries = true;
    bool newEntries = true;
    for (const auto& [path, was] : before) {
        const auto found = after.find(path);
        if (found == after.end())
            return QStringLiteral("MISSING ") + path;
        const Kept& now = found->second;
        if (!sameTime(now.modified, was.modified) || !sameTime(now.accessed, was.accessed) || now.tags != was.tags)
            return QStringLiteral("TIMES OR ATTRIBUTES LOST at \"%1\"").arg(path);
        const bool same = now.device == was.device && now.inode == was.inode && now.owner == was.owner
                          && now.links == was.links;
        sameEntries = sameEntries && same;
        newEntries = newEntries && !(now.device == was.device && now.inode == was.inode);
    }
    return sameEntries ? QStringLiteral("same entries, owner, links, times and attributes")
           : newEntries ? QStringLiteral("new entries, times and attributes kept")
                        : QStringLiteral("SOME ENTRIES RENAMED, SOME COPIED");
}

// One renaming run of the item into the folder; what it cost, and what arrived.
qint64 renamingRun(frmMain& window, const QString& item, const QString& into, bool move, const char* label)
{
    const std::map<QString, Kept> before = keptOf(item, entriesOf(item));
    window.lstBefore->DeleteAllRows();
    window.lstBefore->AddRow(item);
    window.fSaveAs = into;
    window.chkDelete->setChecked(move);
    ::sync();
    bench::settle();
    const bench::Measured m = bench::measure([&window] {
        window.doRename(true);
        platform::waitUntil([&window] { return window.thrRename->State() != platform::ThreadState::Running; });
    });
    const QString target = into + QLatin1Char('/') + QFileInfo(item).fileName();
    std::printf("%-40s %6lld ms (processor %6lld ms)   longest UI gap %4lld ms\n%-40s %s; \"%s\"\n", label,
                static_cast<long long>(m.ms), static_cast<long long>(m.processorMs),
                static_cast<long long>(m.longestGapMs), "", qUtf8Printable(whatArrived(before, target)),
                qUtf8Printable(window.txtStatus->text().section(QStringLiteral(" - Time"), 0, 0)));
    if (move == QFileInfo::exists(item))
        std::printf("%-40s THE SOURCE %s\n", "", move ? "IS STILL THERE" : "IS GONE");
    return m.ms;
}

// The item moved by the run and by mv, each made fresh by make in a folder of its own.
void moveHere(frmMain& window, const char* what, const std::function<bool(const QString&)>& make, bool target)
{
    QTemporaryDir work;
    const QString ours = work.filePath(QStringLiteral("ours/item"));
    const QString theirs = work.filePath(QStringLiteral("theirs/item"));
    for (const QString& folder : {QStringLiteral("ours"), QStringLiteral("theirs"), QStringLiteral("ours-moved"),
                                  QStringLiteral("theirs-moved")})
        QDir().mkpath(work.filePath(folder));
    if (!make(ours) || !make(theirs)) {
        std::printf("%s: could not make the items\n", what);
        return;
    }
    ::sync();
    const qint64 mv = timedShell(QStringLiteral("mv \"$1\" \"$2/\""), theirs, work.filePath(QStringLiteral("theirs-moved")));
    std::printf("%-40s %6lld ms\n", qUtf8Printable(QStringLiteral("mv, %1").arg(QLatin1String(what))),
                static_cast<long long>(mv));
    const qint64 ms = renamingRun(window, ours, work.filePath(QStringLiteral("ours-moved")), true,
                                  qUtf8Printable(QStringLiteral("Rename, %1 moved").arg(QLatin1String(what))));
    if (target)
        std::printf("%-40s target 600 + 3 x %lld = %lld ms: %s\n", "", static_cast<long long>(mv),
                    static_cast<long long>(600 + 3 * mv), ms < 600 + 3 * mv ? "met" : "MISSED");
}

// The item copied, and moved, by the run into the other file system, next to cp -a (and a sync).
void acrossFileSystems(frmMain& window, const QString& other, const char* what,
                       const std::function<bool(const QString&)>& make)
{
    QTemporaryDir work;
    QTemporaryDir there(other + QStringLiteral("/bench_engine_move-XXXXXX"));
    if (!there.isValid()) {
        std::printf("could not make a folder in %s\n", qUtf8Printable(other));
        return;
    }
    const QString item = work.filePath(QStringLiteral("item"));
    if (!make(item)) {
        std::printf("%s: could not make the item\n", what);
        return;
    }
    for (const QString& folder : {QStringLiteral("cp"), QStringLiteral("cp-sync"), QStringLiteral("copied"),
                                  QStringLiteral("moved")})
        QDir().mkpath(there.filePath(folder));
    ::sync();
    const qint64 cp = timedShell(QStringLiteral("cp -a \"$1\" \"$2/\""), item, there.filePath(QStringLiteral("cp")));
    const qint64 cpSync =
        timedShell(QStringLiteral("cp -a \"$1\" \"$2/\" && sync"), item, there.filePath(QStringLiteral("cp-sync")));
    std::printf("%-40s %6lld ms\n%-40s %6lld ms\n", qUtf8Printable(QStringLiteral("cp -a, %1").arg(QLatin1String(what))),
                static_cast<long long>(cp),
                qUtf8Printable(QStringLiteral("cp -a + sync, %1").arg(QLatin1String(what))),
                static_cast<long long>(cpSync));
    renamingRun(window, item, there.filePath(QStringLiteral("copied")), false,
                qUtf8Printable(QStringLiteral("Rename, %1 copied across").arg(QLatin1String(what))));
    renamingRun(window, item, there.filePath(QStringLiteral("moved")), true,
                qUtf8Printable(QStringLiteral("Rename, %1 moved across").arg(QLatin1String(what))));
}

} // namespace

int main(int argc, char** argv)
{
    bench::PrivateData home;
    QApplication app(argc, argv);
    const int largeMb = argc > 1 ? std::max(1, atoi(argv[1])) : 1024;
    const int folderFiles = argc > 2 ? std::max(1, atoi(argv[2])) : 10000;
    const QString other = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("/dev/shm");
    bench::startServices();

    frmMain window;
    window.bAutoTest = false;
    window.show();
    window.chkSaveFiles->setChecked(false);

    const auto largeFile = [largeMb](const QString& path) { return makeFile(path, qint64(largeMb) << 20, 0); };
    const auto file256 = [](const QString& path) { return makeFile(path, qint64(256) << 20, 0); };
    const auto twoNames = [](const QString& path) {
        return makeFile(path, 1 << 20, 0)
               && ::link(QFile::encodeName(path).constData(), QFile::encodeName(path + QStringLiteral(" 2")).constData()) == 0;
    };
    const auto largeFolder = [folderFiles](const QString& path) { return makeFolder(path, folderFiles); };
    const auto folder2000 = [](const QString& path) { return makeFolder(path, 2000); };

    std::printf("1. moved on one file system (%s)\n", qUtf8Printable(QDir::tempPath()));
    moveHere(window, qUtf8Printable(QStringLiteral("a file of %1 MB").arg(largeMb)), largeFile, false);
    moveHere(window, qUtf8Printable(QStringLiteral("a folder of %1 files").arg(folderFiles)), largeFolder, false);
    moveHere(window, "a file of 256 MB", file256, true);
    moveHere(window, "a file with two names", twoNames, true);
    moveHere(window, "a folder of 2,000 files", folder2000, true);

    struct stat here {};
    struct stat there {};
    if (::stat(QFile::encodeName(QDir::tempPath()).constData(), &here) != 0
        || ::stat(QFile::encodeName(other).constData(), &there) != 0 || here.st_dev == there.st_dev) {
        std::printf("\n2. skipped: %s is no other file system than %s\n", qUtf8Printable(other),
                    qUtf8Printable(QDir::tempPath()));
        return 0;
    }
    std::printf("\n2. across file systems (%s to %s)\n", qUtf8Printable(QDir::tempPath()), qUtf8Printable(other));
    acrossFileSystems(window, other, "a file of 256 MB", file256);
    acrossFileSystems(window, other, "a folder of 2,000 files", folder2000);
    return 0;
}
