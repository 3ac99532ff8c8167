// Prints what CopyFileToBinary costs, each figure next to cp's on the same file in the same run:
//   1. A file of 1 GiB that is in the page cache, copied within the temporary folder: ours called
//      in a worker thread, as the rename run calls it, cp run as a process less a process's
//      start-up (the best run of `true`); the best of three runs each. Target: at least 0.9x cp's speed.
//   2. The room a copy of a sparse file takes (64 MiB long, 2.5 MiB of data in ten ranges, a hole
//      at its end; ours in a worker thread, as in 1 and 3), next to cp -a's copy. Target: no more than cp -a's copy plus 64 KiB.
//   3. On btrfs, a file system that clones (an image of the bench's own on a loop device: root
//      alone, with mkfs.btrfs), the time and the room a copy of the large file takes, next to
//      cp's. Target: at most 0.1 s, and no room taken.
//   4. A folder of 20,000 files of 1 KiB copied within the memory file system where Linux keeps
//      its shared memory (/dev/shm), as the rename run copies a folder item (fs::copyItem, in
//      a worker thread), next to cp -a less its start-up; five rounds of one run each, taken in
//      turn so that both meet the same load, the best of each kept. Target: at least 0.9x cp
//      -a's speed.
//     build/bin/bench_services_copy [MiB of the large file] [the memory file system's folder]

#include "../common/InWorker.h"
#include "../common/LargeFile.h"
#include "../common/Processes.h"
#include "ScratchFileSystem.h"
#include "app/modUsefulFunctions.h"
#include "fs/DiskActions.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// The best of three runs, in nanoseconds; before each run, prepare (not timed).
qint64 bestOfThree(const std::function<void()>& prepare, const std::function<bool()>& run, bool* failed)
{
    qint64 best = std::numeric_limits<qint64>::max();
    for (int i = 0; i < 3; ++i) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        if (!run())
            *failed = true;
        best = std::min(best, timer.nsecsElapsed());
    }
    return best;
}

// Runs the program to its end, its output dropped.
qint64 bytesOnDisk(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? qint64(st.st_blocks) * 512 : -1;
}

qint64 freeBytes(const QString& folder)
{
    ::sync();
    struct statvfs info {};
    return ::statvfs(QFile::encodeName(folder).constData(), &info) == 0 ? qint64(info.f_bfree) * qint64(info.f_frsize)
                                                                       : -1;
}

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

void oneLargeFile(const QTemporaryDir& folder, qint64 size)
{
    const QString source = folder.filePath(QStringLiteral("source.bin"));
    const QString destination = folder.filePath(QStringLiteral("copy.bin"));
    if (!bench::makeFile(source, size)) {
        std::printf("1. could not make the file\n");
        return;
    }
    const auto fresh = [&destination] { QFile::remove(destination); };
    bool failed = false;
    const qint64 ours = bestOfThree(
        fresh,
        [&] {
            bool copied = false;
            bench::inWorker([&] { copied = modUsefulFunctions::CopyFileToBinary(source, destination); });
            return copied;
        },
        &failed);
    const qint64 startUp = bestOfThree([] {}, [] { return bench::runProcess(QStringLiteral("true"), {}); }, &failed);
    const qint64 cp = bestOfThree(fresh, [&] { return bench::runProcess(QStringLiteral("cp"), {source, destination}); }, &failed) - startUp;
    fresh();
    QFile::remove(source);
    const double mib = double(size) / double(1 << 20);
    std::printf("1. a file of %.0f MiB in the page cache, best of 3 runs%s\n", mib, failed ? " (A RUN FAILED)" : "");
    std::printf("   CopyFileToBinary: %6.0f MiB/s (%6.1f ms)\n", mib / (double(ours) / 1e9), ms(ours));
    std::printf("   cp:               %6.0f MiB/s (%6.1f ms, less %.1f ms of start-up)\n", mib / (double(cp) / 1e9),
                ms(cp), ms(startUp));
    const double ratio = double(cp) / double(ours);
    std::printf("   ratio to cp:      %.2fx, target 0.9x: %s\n", ratio, ratio >= 0.9 ? "met" : "MISSED");
}

void sparseFile(const QTemporaryDir& folder)
{
    const QString source = folder.filePath(QStringLiteral("sparse.bin"));
    const QString ours = folder.filePath(QStringLiteral("sparse ours"));
    const QString theirs = folder.filePath(QStringLiteral("sparse cp"));
    QFile file(source);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(64 << 20)) {
        std::printf("2. could not make the sparse file\n");
        return;
    }
    const QByteArray range(256 << 10, 's');
    for (int i = 0; i < 10; ++i) {
        file.seek(qint64(i) * (6 << 20));
        file.write(range);
    }
    file.close();
    bool copied = false;
    bench::inWorker([&] { copied = modUsefulFunctions::CopyFileToBinary(source, ours); });
    const bool cpCopied = bench::runProcess(QStringLiteral("cp"), {QStringLiteral("-a"), source, theirs});
    const qint64 our = bytesOnDisk(ours);
    const qint64 their = bytesOnDisk(theirs);
    std::printf("\n2. a sparse file of 64 MiB with 2.5 MiB of data (%lld KiB on the disk)%s\n",
                static_cast<long long>(bytesOnDisk(source) >> 10), copied && cpCopied ? "" : " (A COPY FAILED)");
    std::printf("   CopyFileToBinary's copy: %8lld KiB\n   cp -a's copy:            %8lld KiB\n",
                static_cast<long long>(our >> 10), static_cast<long long>(their >> 10));
    std::printf("   target, cp -a's + 64 KiB: %s\n", our <= their + (64 << 10) ? "met" : "MISSED");
}

void cloneOnBtrfs(qint64 size)
{
    const testsupport::ScratchFileSystem btrfs(QStringLiteral("btrfs"), {QStringLiteral("-q")}, {}, {}, 2 * size + (512 << 20));
    if (!btrfs.mounted()) {
        std::printf("\n3. skipped, no btrfs: %s\n", qUtf8Printable(btrfs.reason()));
        return;
    }
    const QString source = btrfs.path() + QStringLiteral("/source.bin");
    if (!bench::makeFile(source, size)) {
        std::printf("\n3. could not make the file on btrfs\n");
        return;
    }
    qint64 before = freeBytes(btrfs.path());
    QElapsedTimer timer;
    timer.start();
    bool copied = false;
    bench::inWorker([&] { copied = modUsefulFunctions::CopyFileToBinary(source, btrfs.path() + QStringLiteral("/ours.bin")); });
    const qint64 ours = timer.nsecsElapsed();
    const qint64 ourRoom = before - freeBytes(btrfs.path());
    before = freeBytes(btrfs.path());
    timer.restart();
    const bool cpCopied = bench::runProcess(QStringLiteral("cp"), {source, btrfs.path() + QStringLiteral("/cp.bin")});
    const qint64 cp = timer.nsecsElapsed();
    const qint64 cpRoom = before - freeBytes(btrfs.path());
    std::printf("\n3. a file of %.0f MiB copied on btrfs%s\n", double(size) / double(1 << 20),
                copied && cpCopied ? "" : " (A COPY FAILED)");
    std::printf("   CopyFileToBinary: %7.1f ms, %7lld KiB of new room\n", ms(ours), static_cast<long long>(ourRoom >> 10));
    std::printf("   cp:               %7.1f ms, %7lld KiB of new room (with its start-up)\n", ms(cp),
                static_cast<long long>(cpRoom >> 10));
    std::printf("   target 100 ms and a clone: %s\n", ours <= 100000000 && ourRoom < (size >> 4) ? "met" : "MISSED");
}

void manySmallFiles(const QString& memory)
{
    constexpr int count = 20000;
    const QTemporaryDir folder(memory + QStringLiteral("/bench_services_copy-XXXXXX"));
    if (!folder.isValid()) {
        std::printf("\n4. skipped: no folder in %s\n", qUtf8Printable(memory));
        return;
    }
    const QString source = folder.filePath(QStringLiteral("small files"));
    const QString ours = folder.filePath(QStringLiteral("small ours"));
    const QString theirs = folder.filePath(QStringLiteral("small cp"));
    if (!QDir().mkpath(source)) {
        std::printf("4. could not make the folder\n");
        return;
    }
    const QByteArray kib(1024, 'k');
    for (int i = 0; i < count; ++i) {
        QFile file(source + QStringLiteral("/file %1.txt").arg(i, 5, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly) || file.write(kib) != kib.size()) {
            std::printf("4. could not make the files\n");
            return;
        }
    }
    const auto removed = [](const QString& path) { return [path] { QDir(path).removeRecursively(); }; };
    bool failed = false;
    const qint64 startUp = bestOfThree([] {}, [] { return bench::runProcess(QStringLiteral("true"), {}); }, &failed);
    qint64 ourTime = std::numeric_limits<qint64>::max();
    qint64 cpTime = std::numeric_limits<qint64>::max();
    for (int round = 0; round < 5; ++round) {
        const auto timed = [&failed](const std::function<bool()>& run) {
            QElapsedTimer timer;
            timer.start();
            failed = !run() || failed;
            return timer.nsecsElapsed();
        };
        removed(ours)();
        ourTime = std::min(ourTime, timed([&] {
            bool done = false;
            bench::inWorker([&] { done = fs::copyItem(source, ours, {}).outcome.done; });
            return done;
        }));
        removed(theirs)();
        cpTime = std::min(cpTime, timed([&] { return bench::runProcess(QStringLiteral("cp"), {"-a", source, theirs}); }) - startUp);
    }
    removed(ours)();
    removed(theirs)();
    removed(source)();
    std::printf("\n4. a folder of %d files of 1 KiB in %s, best of 5 rounds%s\n", count, qUtf8Printable(memory),
                failed ? " (A RUN FAILED)" : "");
    std::printf("   copyItem: %7.1f ms\n   cp -a:    %7.1f ms (less %.1f ms of start-up)\n", ms(ourTime), ms(cpTime),
                ms(startUp));
    const double ratio = double(cpTime) / double(ourTime);
    std::printf("   ratio to cp -a: %.2fx, target 0.9x: %s\n", ratio, ratio >= 0.9 ? "met" : "MISSED");
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const qint64 size = qint64(argc > 1 ? std::max(1, atoi(argv[1])) : 1024) << 20;
    const QString memory = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("/dev/shm");
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    oneLargeFile(folder, size);
    sparseFile(folder);
    cloneOnBtrfs(size);
    manySmallFiles(memory);
    return 0;
}
