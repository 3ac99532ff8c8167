// Moves a folder of small files across file systems as the renaming run's carry-out moves it (the
// copy, its flush to the disk, then the delete of what was copied, in a worker thread), next to
// `mv` followed by a sync of the target's file system, on a folder of its own made alike. Two
// cases: 20,000 files of 1 KiB and 2,000 files of 4 KiB, by default from the memory file system
// where Linux keeps its shared memory (/dev/shm) to the temporary folder, which is on a disk.
// Each case runs five rounds, ours and the peer's in turn so that both meet the same load, each
// on fresh folders and after a sync; the best of each side is kept, the peer's less a process's
// start-up (two: mv and sync). Also printed: the longest time the window waited for a turn.
// Target: within 1.5x mv + sync.
//     build/bin/bench_engine_folder_move [the folder to move from, on another file system] [rounds]

#include "../common/GapMeter.h"
#include "../common/InWorker.h"
#include "../common/Processes.h"
#include "fs/DiskActions.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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
qint64 ourMove(const QString& item, const QString& target, qint64& longestGap, qint64& removalShare)
{
    ::sync();
    bool whole = false;
    const bench::Measured measured = bench::measure([&] {
        bench::inWorker([&] {
            const fs::ItemCopy move = fs::moveItem(item, target, {});
            if (!move.outcome.done || move.renamed)
                return;
            QElapsedTimer removalTime;
            removalTime.start();
            const fs::RemovalReport removal = fs::deleteCopiedSource(item, target, move.source);
            removalShare = removalTime.nsecsElapsed();
            whole = removal.leftBehind.empty() && removal.setAside.empty();
        });
    });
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
    qint64 ours = std::numeric_limits<qint64>::max();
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
    std::printf("  ratio to mv + sync:      %.2fx, target 1.5x: %s\n", ratio, ratio <= 1.5 ? "met" : "MISSED");
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QString from = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/dev/shm");
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    QTemporaryDir sources(from + QStringLiteral("/bench_engine_folder_move-XXXXXX"));
    QTemporaryDir targets;
    struct stat here {};
    struct stat there {};
    if (!sources.isValid() || !targets.isValid() || ::stat(QFile::encodeName(sources.path()).constData(), &here) != 0
        || ::stat(QFile::encodeName(targets.path()).constData(), &there) != 0 || here.st_dev == there.st_dev) {
        std::printf("skipped: %s is no other file system than %s\n", qUtf8Printable(from),
                    qUtf8Printable(QDir::tempPath()));
        return 0;
    }
    std::printf("moved from %s to %s\n", qUtf8Printable(from), qUtf8Printable(QDir::tempPath()));
    const qint64 start = bench::startUp();
    oneCase(sources, targets, 20000, 1024, rounds, start);
    oneCase(sources, targets, 2000, 4096, rounds, start);
    return 0;
}
