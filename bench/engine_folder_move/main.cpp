// Moves a folder of small files across file systems as the renaming run's carry-out moves it (the
// copy, its flush to the disk, then the delete of what was copied, in a worker thread), next to
// `mv` followed by a sync of the target's file system, on a folder of its own made alike. Three
// cases: 20,000 files of 1 KiB, 2,000 files of 4 KiB and 2,000 files of 64 KiB, by default from
// the memory file system where Linux keeps its shared memory (/dev/shm) to the temporary folder,
// which is on a disk; the folder to move into may be given (a FUSE volume's, say).
// Each case runs five rounds, ours and the peer's in turn so that both meet the same load, each
// on fresh folders and after a sync; the best of each side is kept, the peer's less a process's
// start-up (two: mv and sync). Also printed: the longest time the window waited for a turn.
// Target: within 1.1x mv + sync.
//     build/bin/bench_engine_folder_move [the folder to move from] [rounds] [the folder to move into]
//
// What the flush costs: with ZV_BENCH_FLUSH_VARIANTS=1 in the environment, each round also moves
// the folder with the copy's flushes skipped (through the test seam of the flush), once with no
// flush at all and once with one flush at the end (a sync of the target's file system and an
// fsync of one copied file), and prints those times too. mv's sync -f is no flush on a FUSE
// volume: the kernel asks no FUSE program but virtiofs to sync its file system, so mv + sync
// there is mv alone, as cp -a && rm -r.
// The promise the flush keeps: a crash right after a move never leaves an empty copy and no
// source. On a volume the kernel runs, one sync of the file system once the last entry is in
// keeps it (that is what the copy does for a folder). On a FUSE volume, a sync of the file system
// reaches nothing, and an fsync reaches the volume's program for that one file or folder: sshfs
// sends it to the server for that file alone, a passthrough such as bindfs syncs that one file
// underneath, and a folder's fsync writes its entries, not its files' bytes. A
// flush per folder there can leave the names on the disk with their files empty (a passthrough
// over ext4 allocates a file's blocks late) while the sources are gone, so it does not keep the
// promise. exfat-fuse happens to write out every node and the whole device on any fsync of a
// file or folder (one fsync of its block device each), so one fsync per volume would keep it
// there, and that is also why the flush per file costs most of a move of small files onto it;
// but the kernel tells nobody what a FUSE program does on an fsync, and no other program is
// known to do it: the copy flushes each file and folder as it is made on every FUSE volume.

#include "../common/GapMeter.h"
#include "../common/InWorker.h"
#include "../common/Processes.h"
#include "fs/CallSeams.h"
#include "fs/DiskActions.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How the copy of a move goes to the disk: as the program flushes it, not at all, or once at the
// end, by a sync of the target's file system and an fsync of one copied file.
enum class Flush { AsTheCopyDoes, None, OnceAtTheEnd };

// A folder of that many files of that size.
bool makeFolder(const QString& path, int files, int size)
{
    if (!QDir().mkpath(path))
        return false;
    const QByteArray bytes(size, 'f');
    for (int i = 0; i < files; ++i) {
        QFile file(path + QStringLiteral("/file%1.jpg").arg(i, 6, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
    }
    return true;
}

// The move as the run makes it, in nanoseconds; -1 where it did not move the folder whole by a
// copy. longestGap: the longest wait of the window for a turn meanwhile, in ms; removalShare: the
// part of the time the removal of the sources took, in ns.
qint64 ourMove(const QString& item, const QString& target, qint64& longestGap, qint64& removalShare,
               Flush flush = Flush::AsTheCopyDoes)
{
    ::sync();
    if (flush != Flush::AsTheCopyDoes)
        fs::setFlushCall([](int, fs::SystemFlush) { return 0; });
    bool whole = false;
    const bench::Measured measured = bench::measure([&] {
        bench::inWorker([&] {
            const fs::ItemCopy move = fs::moveItem(item, target, {});
            if (!move.outcome.done || move.renamed)
                return;
            if (flush == Flush::OnceAtTheEnd) {
                const QByteArray first = QFile::encodeName(target + QStringLiteral("/file000000.jpg"));
                const int file = ::open(first.constData(), O_RDONLY | O_CLOEXEC);
                if (file < 0 || ::syncfs(file) != 0 || ::fsync(file) != 0) {
                    if (file >= 0)
                        ::close(file);
                    return;
                }
                ::close(file);
            }
            QElapsedTimer removalTime;
            removalTime.start();
            const fs::RemovalReport removal = fs::deleteCopiedSource(item, target, move.source);
            removalShare = removalTime.nsecsElapsed();
            whole = removal.leftBehind.empty() && removal.setAside.empty();
        });
    });
    fs::setFlushCall({});
    longestGap = std::max(longestGap, measured.longestGapMs);
    return whole && !QFileInfo::exists(item) ? measured.ms * 1000000 : -1;
}

qint64 mvAndSync(const QString& item, const QString& into)
{
    ::sync();
    QElapsedTimer timer;
    timer.start();
    if (!bench::runProcess(QStringLiteral("mv"), {item, into}) || !bench::runProcess(QStringLiteral("sync"), {QStringLiteral("-f"), into}))
        return -1;
    return timer.nsecsElapsed();
}

void oneCase(const QTemporaryDir& sources, const QTemporaryDir& targets, int files, int size, int rounds, qint64 start)
{
    const bool variants = qEnvironmentVariableIntValue("ZV_BENCH_FLUSH_VARIANTS") != 0;
    qint64 ours = std::numeric_limits<qint64>::max();
    qint64 unflushed = std::numeric_limits<qint64>::max();
    qint64 flushedOnce = std::numeric_limits<qint64>::max();
    qint64 theirs = std::numeric_limits<qint64>::max();
    qint64 longestGap = 0;
    qint64 removalShare = 0;
    bool failed = false;
    for (int round = 0; round < rounds; ++round) {
        const QString mine = sources.filePath(QStringLiteral("ours"));
        const QString peer = sources.filePath(QStringLiteral("theirs"));
        const QString mineMoved = targets.filePath(QStringLiteral("ours"));
        const QString peerMoved = targets.filePath(QStringLiteral("theirs"));
        QDir(mineMoved).removeRecursively();
        QDir(peerMoved).removeRecursively();
        if (!makeFolder(mine, files, size) || !makeFolder(peer, files, size)) {
            std::printf("could not make the folders\n");
            return;
        }
        qint64 removal = 0;
        const qint64 our = ourMove(mine, mineMoved, longestGap, removal);
        const qint64 their = mvAndSync(peer, targets.path());
        failed = failed || our < 0 || their < 0
                 || QDir(mineMoved).entryList(QDir::Files).size() != files;
        if (our >= 0 && our < ours) {
            ours = our;
            removalShare = removal;
        }
        if (their >= 0)
            theirs = std::min(theirs, their - 2 * start);
        for (const Flush flush : {Flush::None, Flush::OnceAtTheEnd}) {
            if (!variants)
                break;
            QDir(mineMoved).removeRecursively();
            if (!makeFolder(mine, files, size)) {
                std::printf("could not make the folders\n");
                return;
            }
            qint64 ignored = 0;
            const qint64 moved = ourMove(mine, mineMoved, longestGap, ignored, flush);
            failed = failed || moved < 0;
            qint64& best = flush == Flush::None ? unflushed : flushedOnce;
            if (moved >= 0)
                best = std::min(best, moved);
        }
        QDir(mine).removeRecursively();
        QDir(peer).removeRecursively();
    }
    QDir(targets.filePath(QStringLiteral("ours"))).removeRecursively();
    QDir(targets.filePath(QStringLiteral("theirs"))).removeRecursively();
    std::printf("a folder of %d files of %d KiB, best of %d rounds%s\n", files, size / 1024, rounds,
                failed ? " (A MOVE FAILED)" : "");
    std::printf("  mv + sync -f:            %8.1f ms (less %.1f ms of start-up)\n", double(theirs) / 1e6,
                2 * double(start) / 1e6);
    std::printf("  moveItem + delete:       %8.1f ms (the delete %.1f ms), longest wait of the window %lld ms\n",
                double(ours) / 1e6, double(removalShare) / 1e6, static_cast<long long>(longestGap));
    const double ratio = double(ours) / double(theirs);
    std::printf("  ratio to mv + sync:      %.2fx, target 1.1x: %s\n", ratio, ratio <= 1.1 ? "met" : "MISSED");
    if (!variants)
        return;
    std::printf("  the same, no flush:      %8.1f ms, %.2fx mv + sync (the flush as the copy makes it: %.1f ms)\n",
                double(unflushed) / 1e6, double(unflushed) / double(theirs), double(ours - unflushed) / 1e6);
    std::printf("  one flush at the end:    %8.1f ms, %.2fx mv + sync\n", double(flushedOnce) / 1e6,
                double(flushedOnce) / double(theirs));
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QString from = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/dev/shm");
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    const QString into = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QDir::tempPath();
    QTemporaryDir sources(from + QStringLiteral("/bench_engine_folder_move-XXXXXX"));
    QTemporaryDir targets(into + QStringLiteral("/bench_engine_folder_move-XXXXXX"));
    struct stat here {};
    struct stat there {};
    if (!sources.isValid() || !targets.isValid() || ::stat(QFile::encodeName(sources.path()).constData(), &here) != 0
        || ::stat(QFile::encodeName(targets.path()).constData(), &there) != 0 || here.st_dev == there.st_dev) {
        std::printf("skipped: %s is no other file system than %s\n", qUtf8Printable(from), qUtf8Printable(into));
        return 0;
    }
    std::printf("moved from %s to %s\n", qUtf8Printable(from), qUtf8Printable(into));
    const qint64 start = bench::startUp();
    oneCase(sources, targets, 20000, 1024, rounds, start);
    oneCase(sources, targets, 2000, 4096, rounds, start);
    oneCase(sources, targets, 2000, 64 << 10, rounds, start);
    if (qEnvironmentVariableIntValue("ZV_BENCH_FLUSH_VARIANTS") != 0)
        std::printf("The promise of the flush, no empty copy and no source after a crash, is kept by one flush at\n"
                    "the end on a volume the kernel runs; on a FUSE volume only by a flush per file, unless its\n"
                    "program writes out the whole volume on any fsync, as exfat-fuse does; a flush per folder\n"
                    "writes the folder's entries alone there.\n");
    return 0;
}
