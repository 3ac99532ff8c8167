// Copies a file from a slow disk as the rename run copies it (fs::copyFile, in a worker
// thread), beside itself on that disk and onto the memory file system (/dev/shm), next to cp at
// the same rate. The slow disk is an ext4 image on a loop device whose reads and writes the block
// layer holds to a rate (cgroup v2's io.max, or v1's blkio throttle, which holds only the reads
// that go through the page cache), for this program and the cp it starts alone. The source's
// pages are dropped from the page cache before each copy, so each copy reads it from the disk.
// Printed for each rate (8 and 16 MiB/s) and target: the longest time the window waited for a
// turn, the copy's time beside cp's (less a process's start-up), and the rate the copy learnt of
// the disk (the slowest of its pieces that came from the disk and took long enough to tell it).
// Targets: a wait of at most 0.1 s, a time within 1.1x cp's, a rate learnt of at least half the
// disk's (a rate learnt from pieces too short to tell it makes the disk look far slower than it
// is, and each later piece needlessly small; one above the disk's comes of the throttle's
// allowance, which a real disk's cache gives too). Then at 4 MiB/s: a folder of 1,500 files of 60 KiB copied onto
// /dev/shm, the window's longest wait (target 0.1 s); and with the file's head in the page cache
// or none of it, a Stop part-way: how long the copy took to end after it (target 0.5 s). Root alone (a loop mount, a cgroup); skipped with a message
// where a step is refused.
//     build/bin/bench_engine_slow_copy [MiB of the file, 48 by default]

#include "../common/GapMeter.h"
#include "../common/InWorker.h"
#include "../common/LargeFile.h"
#include "../common/Processes.h"
#include "ScratchFileSystem.h"
#include "fs/DiskActions.h"
#include "fs/FileCopy.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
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

bool writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.flush();
}

// Writes the file out and drops its pages from the page cache, so the next copy reads the disk.
bool dropFromCache(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool dropped = ::fsync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    ::close(fd);
    return dropped;
}

// Removes the copy and writes out what is left of it, so the next copy meets an idle disk.
void removeCopy(const QString& path)
{
    QFile::remove(path);
    ::sync();
}

// The request of a plain copy of source to target that learns the disks' rates into ways.
fs::CopyRequest requestFor(const QString& source, const QString& target, fs::CopyWays& ways)
{
    return fs::CopyRequest{
        .source = QFile::encodeName(source), .destination = QFile::encodeName(target), .ways = &ways};
}

// The device the entry at path lies on; 0 where it cannot be looked at.
dev_t deviceOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_dev : 0;
}

void oneCase(const QString& source, const QString& target, const QString& where, qint64 start, int mibPerSecond)
{
    removeCopy(target);
    dropFromCache(source);
    bool copied = false;
    fs::CopyWays ways;
    const bench::Measured ours = bench::measure([&] {
        bench::inWorker([&] {
            copied = fs::copyFile(requestFor(source, target, ways)).copied;
        });
    });
    const double learnt =
        ways.slowestRate(deviceOf(source), deviceOf(QFileInfo(target).path())) / double(1 << 20) / mibPerSecond;
    const bool whole = copied && QFileInfo(target).size() == QFileInfo(source).size();
    removeCopy(target);
    dropFromCache(source);
    QElapsedTimer timer;
    timer.start();
    const bool cpCopied = bench::runProcess(QStringLiteral("cp"), {source, target});
    const qint64 cp = std::max<qint64>(1, timer.nsecsElapsed() - start);
    removeCopy(target);
    const double ratio = double(ours.ms) * 1e6 / double(cp);
    std::printf("  %-22s longest wait %4lld ms (target 100: %s), copy %7.1f ms, cp %7.1f ms, %.2fx cp (target 1.1x: "
                "%s), rate learnt %.2fx the disk's (target at least 0.5x: %s)%s\n",
                qUtf8Printable(where), static_cast<long long>(ours.longestGapMs), ours.longestGapMs <= 100 ? "met" : "MISSED",
                double(ours.ms), double(cp) / 1e6, ratio, ratio <= 1.1 ? "met" : "MISSED", learnt,
                learnt >= 0.5 ? "met" : "MISSED", whole && cpCopied ? "" : " (A COPY FAILED)");
}

// Reads the first bytes of the file into the page cache, as a player or a viewer that opened it
// before leaves them.
bool readHead(const QString& path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 done = 0; done < bytes;) {
        const qint64 got = file.read(block.data(), std::min<qint64>(block.size(), bytes - done));
        if (got <= 0)
            return false;
        done += got;
    }
    return true;
}

// Copies the file, its first head bytes in the page cache, and stops the copy after stopAfterMs:
// how long the Stop itself took, and how long after it the copy had ended, its clean-up included.
// Target: the copy ends within 0.5 s, and leaves nothing.
void stoppedCase(const QString& source, const QString& target, qint64 head, int stopAfterMs)
{
    removeCopy(target);
    dropFromCache(source);
    if (!readHead(source, head)) {
        std::printf("  skipped: the head of the file could not be read\n");
        return;
    }
    bool returned = false;
    platform::Thread thread;
    thread.setRunHandler([&] {
        fs::copyFile(source, target);
        returned = true;
    });
    bench::GapMeter gap;
    gap.start();
    thread.Run();
    QEventLoop loop;
    QTimer::singleShot(stopAfterMs, &loop, &QEventLoop::quit);
    loop.exec();
    QElapsedTimer stop;
    stop.start();
    thread.Kill();
    const qint64 stopReturned = stop.elapsed();
    platform::waitUntil([&thread] { return thread.State() == platform::ThreadState::NotRunning; });
    const qint64 ended = stop.elapsed();
    const qint64 longest = gap.stop();
    std::printf("  head of %3lld MiB cached, Stop after %4d ms: the Stop returned in %3lld ms, the copy ended %5lld ms "
                "after it (target 500: %s), longest wait %4lld ms%s%s\n",
                static_cast<long long>(head >> 20), stopAfterMs, static_cast<long long>(stopReturned),
                static_cast<long long>(ended), ended <= 500 ? "met" : "MISSED", static_cast<long long>(longest),
                returned ? " (THE COPY ENDED BEFORE THE STOP)" : "",
                QFileInfo::exists(target) ? " (THE COPY WAS LEFT)" : "");
    removeCopy(target);
}

// Copies a folder of many small files from the slow disk onto /dev/shm as the rename run copies a
// folder item (fs::copyItem, in a worker thread), every file's pages dropped from the page cache
// first: the longest time the window waited for a turn (target 0.1 s), and the copy's time.
void smallFilesCase(const QString& folder, const QString& target)
{
    QDir(target).removeRecursively();
    const QStringList names = QDir(folder).entryList(QDir::Files);
    for (const QString& name : names)
        dropFromCache(folder + QLatin1Char('/') + name);
    fs::ItemCopy copy;
    const bench::Measured ours = bench::measure([&] {
        bench::inWorker([&] { copy = fs::copyItem(folder, target, {}, fs::CopyFlush::None, nullptr); });
    });
    std::printf("  %lld files of 60 KiB onto /dev/shm: longest wait %4lld ms (target 100: %s), copy %7.1f ms%s\n",
                static_cast<long long>(names.size()), static_cast<long long>(ours.longestGapMs),
                ours.longestGapMs <= 100 ? "met" : "MISSED", double(ours.ms),
                copy.outcome.done ? "" : " (THE COPY FAILED)");
    QDir(target).removeRecursively();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const qint64 size = qint64(argc > 1 ? std::max(1, atoi(argv[1])) : 48) << 20;
    QTemporaryDir memory(QStringLiteral("/dev/shm/bench_engine_slow_copy-XXXXXX"));
    if (!memory.isValid()) {
        std::printf("skipped: no temporary folder in /dev/shm\n");
        return 0;
    }
    const testsupport::ScratchFileSystem disk(QStringLiteral("ext4"), {QStringLiteral("-q"), QStringLiteral("-F")}, {},
                                              {}, 3 * size + (160 << 20));
    if (!disk.mounted()) {
        std::printf("skipped: %s\n", qUtf8Printable(disk.reason()));
        return 0;
    }
    const QString source = disk.path() + QStringLiteral("/source.bin");
    if (!bench::makeFile(source, size)) {
        std::printf("skipped: could not make the file on the image\n");
        return 0;
    }
    const QString smallFiles = disk.path() + QStringLiteral("/small");
    QDir().mkpath(smallFiles);
    const QByteArray smallFile(60 << 10, 's');
    for (int i = 0; i < 1500; ++i) {
        if (!writeText(smallFiles + QStringLiteral("/file%1").arg(i, 4, 10, QLatin1Char('0')), smallFile)) {
            std::printf("skipped: could not make the small files on the image\n");
            return 0;
        }
    }
    testsupport::DiskThrottle throttle(disk);
    if (!throttle.usable() || !throttle.on()) {
        std::printf("skipped: %s\n", qUtf8Printable(throttle.usable() ? QStringLiteral("the throttled group was refused")
                                                                     : throttle.reason()));
        return 0;
    }
    const qint64 start = bench::startUp();
    std::printf("a file of %lld MiB read from an ext4 image held to a rate (%s); cp less %.1f ms of start-up\n",
                static_cast<long long>(size >> 20), qUtf8Printable(throttle.kind()), double(start) / 1e6);
    for (const int mib : {8, 16}) {
        if (!throttle.setRate(qint64(mib) << 20)) {
            std::printf("skipped: the rate of %d MiB/s was refused\n", mib);
            continue;
        }
        std::printf("at %d MiB/s\n", mib);
        oneCase(source, disk.path() + QStringLiteral("/copy.bin"), QStringLiteral("beside itself:"), start, mib);
        oneCase(source, memory.filePath(QStringLiteral("copy.bin")), QStringLiteral("onto /dev/shm:"), start, mib);
    }
    if (throttle.setRate(qint64(4) << 20)) {
        std::printf("at 4 MiB/s\n");
        smallFilesCase(smallFiles, memory.filePath(QStringLiteral("small")));
        std::printf("at 4 MiB/s, beside itself, a Stop during the copy\n");
        for (const int stopAfterMs : {300, 1500})
            for (const qint64 head : {qint64(0), size / 2})
                stoppedCase(source, disk.path() + QStringLiteral("/copy.bin"), head, stopAfterMs);
    }
    return 0;
}
