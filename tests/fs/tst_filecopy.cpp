#include "ScratchFileSystem.h"
#include "TestFolders.h"
#include "TimerGaps.h"
#include "Unprivileged.h"

#include "fs/CallSeams.h"
#include "fs/DiskActions.h"
#include "fs/FileCopy.h"
#include "platform/Threads.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

using fs::copyFile;
using fs::DestinationStep;

namespace {

// The copy of the source to the destination, for a test that reads why it failed.
fs::CopyResult copyTelling(const QString& source, const QString& destination)
{
    return copyFile({.source = QFile::encodeName(source), .destination = QFile::encodeName(destination)});
}

// The copy of a file named by its path's bytes, as a folder copy names its entries.
bool copyByBytes(const QByteArray& source, const QByteArray& destination)
{
    return copyFile({.source = source, .destination = destination}).copied;
}

QByteArray noise(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(static_cast<quint32>(size));
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(generator.generate() & 0xff);
    return bytes;
}

// The extents of the file's blocks, as the file system tells them once the file is on the disk.
std::vector<fiemap_extent> extentsOf(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    constexpr unsigned most = 256;
    std::vector<char> buffer(sizeof(fiemap) + most * sizeof(fiemap_extent));
    auto* map = reinterpret_cast<fiemap*>(buffer.data());
    map->fm_length = FIEMAP_MAX_OFFSET;
    map->fm_flags = FIEMAP_FLAG_SYNC;
    map->fm_extent_count = most;
    const bool told = ::ioctl(fd, FS_IOC_FIEMAP, map) == 0;
    ::close(fd);
    return told ? std::vector<fiemap_extent>(map->fm_extents, map->fm_extents + map->fm_mapped_extents)
                : std::vector<fiemap_extent>();
}

// Puts a stand-in for the kernel's copy in place while it lives: the first `served` calls go to
// the system, and each later one is refused with the error number refusal (or, for 0, moves
// nothing, as the kernel does for a file whose length it does not know). calls counts them all.
// With served INT_MAX it only counts.
class KernelRefusing {
public:
    KernelRefusing(int served, int refusal)
    {
        fs::setKernelCopyCall([this, served, refusal](int from, off_t* fromOffset, int to,
                                                                      off_t* toOffset, size_t length) -> ssize_t {
            if (calls++ < served)
                return ::copy_file_range(from, fromOffset, to, toOffset, length, 0);
            errno = refusal;
            return refusal == 0 ? 0 : -1;
        });
    }
    ~KernelRefusing() { fs::setKernelCopyCall({}); }
    KernelRefusing(const KernelRefusing&) = delete;
    KernelRefusing& operator=(const KernelRefusing&) = delete;

    int calls = 0;
};

// Stands in for a slow disk while it lives: each call that moves a copy's bytes (the kernel's
// copy, or where kernel is false its refusal and then each write of the read/write loop) is
// made, then held as long as its bytes take at rate bytes a second. calls tells how many began,
// how many are under way, when the last ended, the longest hold, and whether one was made on the
// window's thread.
class SlowDisk {
public:
    struct Calls {
        std::atomic<int> begun = 0;
        std::atomic<int> underWay = 0;
        std::atomic<int> pastTheHead = 0; // kernel calls begun that move a byte past cachedHead
        std::atomic<bool> onTheWindowsThread = false;
        std::atomic<std::chrono::steady_clock::rep> lastEnded = 0;
        std::atomic<qint64> longestHeldNs = 0; // as the rate gives it, however long the sleep took
    };

    // cachedHead: the bytes of the source before it stand in the page cache, and the kernel's
    // copy moves them at once; only those after it take the disk's time.
    SlowDisk(qint64 rate, bool kernel, qint64 cachedHead = 0) : calls(std::make_shared<Calls>())
    {
        // By value: each call is made on a system thread, where a copy under way keeps the call it
        // began with after this stand-in has gone.
        const auto held = [calls = calls, rate, window = std::this_thread::get_id()](const std::function<ssize_t()>& call,
                                                                                     qint64 cachedBytes) {
            ++calls->begun;
            ++calls->underWay;
            if (std::this_thread::get_id() == window)
                calls->onTheWindowsThread = true;
            const ssize_t moved = call();
            const int error = errno;
            if (moved > cachedBytes) {
                const qint64 held = (qint64(moved) - cachedBytes) * 1000000000 / rate;
                for (qint64 longest = calls->longestHeldNs; held > longest;)
                    calls->longestHeldNs.compare_exchange_weak(longest, held);
                std::this_thread::sleep_for(std::chrono::nanoseconds(held));
            }
            calls->lastEnded = std::chrono::steady_clock::now().time_since_epoch().count();
            --calls->underWay;
            errno = error;
            return moved;
        };
        fs::setKernelCopyCall([held, kernel, cachedHead, calls = calls](int from, off_t* fromOffset, int to,
                                                                        off_t* toOffset, size_t length) -> ssize_t {
            if (!kernel) {
                errno = ENOSYS;
                return -1;
            }
            const qint64 start = *fromOffset;
            if (start + qint64(length) > cachedHead)
                ++calls->pastTheHead;
            return held([&] { return ::copy_file_range(from, fromOffset, to, toOffset, length, 0); },
                        std::max<qint64>(0, cachedHead - start));
        });
        fs::setDestinationCall([held](DestinationStep step, const fs::SystemDestinationCall& system) {
            return step == DestinationStep::Write ? held(system, 0) : system();
        });
    }
    ~SlowDisk()
    {
        fs::setKernelCopyCall({});
        fs::setDestinationCall({});
    }
    SlowDisk(const SlowDisk&) = delete;
    SlowDisk& operator=(const SlowDisk&) = delete;

    const std::shared_ptr<Calls> calls;
};

// A file of that many MiB, for copies that take a while.
bool writeMiB(const QString& path, int mib)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray block = noise(1 << 20);
    for (int i = 0; i < mib; ++i) {
        if (file.write(block) != block.size())
            return false;
    }
    return true;
}

// How many bytes of the open file from offset on, length of them, stand in the page cache.
qint64 cachedOf(int fd, qint64 offset, qint64 length)
{
    const long page = ::sysconf(_SC_PAGESIZE);
    const qint64 start = offset / page * page;
    const size_t span = size_t(offset + length - start);
    void* const mapped = ::mmap(nullptr, span, PROT_READ, MAP_SHARED, fd, start);
    if (mapped == MAP_FAILED)
        return 0;
    std::vector<unsigned char> pages((span + size_t(page) - 1) / size_t(page));
    const bool told = ::mincore(mapped, span, pages.data()) == 0;
    ::munmap(mapped, span);
    qint64 cached = 0;
    for (std::size_t i = 0; told && i < pages.size(); ++i) {
        const qint64 from = std::max(offset, start + qint64(i) * page);
        const qint64 to = std::min(offset + length, start + qint64(i + 1) * page);
        cached += (pages[i] & 1) ? to - from : 0;
    }
    return cached;
}

// Leaves the first head bytes of the file in the page cache and drops the rest, as a viewer
// that read its start leaves it; with readAhead, as the kernel's read-ahead leaves them, which
// reads on past the head while the viewer reads it. False where the file system keeps the file in
// memory alone (a memory file system), or cannot tell what it holds there.
bool cacheHeadOnly(const QString& path, qint64 head, bool readAhead = false)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const auto closed = qScopeGuard([fd] { ::close(fd); });
    // Without readAhead, the head alone is read.
    if (::fsync(fd) != 0 || ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) != 0
        || ::posix_fadvise(fd, 0, 0, readAhead ? POSIX_FADV_NORMAL : POSIX_FADV_RANDOM) != 0)
        return false;
    std::vector<char> block(1 << 20);
    for (qint64 read = 0; read < head;) {
        const ssize_t got = ::pread(fd, block.data(), size_t(std::min<qint64>(qint64(block.size()), head - read)), read);
        if (got <= 0)
            return false;
        read += got;
    }
    const off_t length = ::lseek(fd, 0, SEEK_END);
    return length > 0 && cachedOf(fd, length - 1, 1) == 0 && (head == 0 || cachedOf(fd, 0, 1) == 1);
}

} // namespace

class FileCopyTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;
    QString path(const QString& name) const { return folder_.filePath(name); }

private slots:
    void initTestCase() { QVERIFY(folder_.isValid()); }
    void cleanupTestCase() { testsupport::removeTree(folder_.path()); }

    void copiesByteIdentical_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::newRow("empty") << qsizetype(0);
        QTest::newRow("one chunk") << qsizetype(20480);
        QTest::newRow("one chunk and a byte") << qsizetype(20481);
        QTest::newRow("50 MB") << qsizetype(50) * 1024 * 1024;
    }
    void copiesByteIdentical()
    {
        QFETCH(qsizetype, size);
        const QByteArray bytes = noise(size);
        const QString source = path(QStringLiteral("source-%1").arg(size));
        const QString destination = path(QStringLiteral("copy-%1").arg(size));
        QVERIFY(testsupport::writeFile(source, bytes));
        QVERIFY(QFile::setPermissions(source, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        QVERIFY(copyFile(source, destination));
        QCOMPARE(QFileInfo(destination).size(), qint64(size));
        QCOMPARE(QFileInfo(destination).permissions(), QFileInfo(source).permissions());
        QVERIFY(testsupport::readFile(destination) == bytes);
        QVERIFY(testsupport::readFile(source) == bytes);
        QFile::remove(source);
        QFile::remove(destination);
    }

    // The copy keeps what the file is: its modification and access times to the nanosecond, as
    // they were before the copy read it, and its user attributes, which a read-only file's copy
    // takes while it is still its owner's alone. As a plain user (root may write anything).
    void keepsTimesAndUserAttributes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("0644 file") << 0644;
        QTest::newRow("read-only file") << 0400;
    }
    void keepsTimesAndUserAttributes()
    {
        QFETCH(int, mode);
        QTemporaryDir shared;
        QCOMPARE(::chmod(QFile::encodeName(shared.path()).constData(), 0777), 0);
        const QByteArray source = QFile::encodeName(shared.filePath(QStringLiteral("source")));
        const QByteArray destination = QFile::encodeName(shared.filePath(QStringLiteral("copy")));
        const QByteArray bytes = noise(50000);
        QVERIFY(testsupport::writeFile(source, bytes));
        if (::setxattr(source.constData(), "user.xdg.tags", "red,blue", 8, 0) != 0)
            QSKIP("the temporary folder's file system takes no user attributes");
        QCOMPARE(::setxattr(source.constData(), "user.xdg.comment", "", 0, 0), 0);
        QVERIFY(::geteuid() != 0 || ::chown(source.constData(), testsupport::nobodyId, testsupport::nobodyId) == 0);
        QCOMPARE(::chmod(source.constData(), mode_t(mode)), 0);
        // Read long ago, so that reading it now would move its access time.
        const struct timespec times[2] = {{1000000000, 123456789}, {1100000000, 987654321}};
        QCOMPARE(::utimensat(AT_FDCWD, source.constData(), times, 0), 0);

        QVERIFY(testsupport::runUnprivileged([&] { return copyByBytes(source, destination); }));
        struct stat copy {};
        QCOMPARE(::stat(destination.constData(), &copy), 0);
        QCOMPARE(copy.st_atim.tv_sec, times[0].tv_sec);
        QCOMPARE(copy.st_atim.tv_nsec, times[0].tv_nsec);
        QCOMPARE(copy.st_mtim.tv_sec, times[1].tv_sec);
        QCOMPARE(copy.st_mtim.tv_nsec, times[1].tv_nsec);
        char value[16] = {};
        QCOMPARE(::getxattr(destination.constData(), "user.xdg.tags", value, sizeof value), ssize_t(8));
        QCOMPARE(QByteArray(value), QByteArray("red,blue"));
        QCOMPARE(::getxattr(destination.constData(), "user.xdg.comment", value, sizeof value), ssize_t(0));
        QCOMPARE(int(copy.st_mode & 07777), mode);
        QVERIFY(testsupport::readFile(QFile::decodeName(destination)) == bytes);
    }

    // Of the extended attributes, only the user namespace's are carried over: the trusted ones
    // are an administrator's (root may set them) and the security ones the system's (a file's
    // capabilities, which root may give and which would make the copy run with more rights).
    // A plain user, who may not set them, copies a file that carries them.
    void carriesUserAttributesAlone_data()
    {
        QTest::addColumn<bool>("plainUser");
        QTest::newRow("copied by root") << false;
        QTest::newRow("copied by a plain user") << true;
    }
    void carriesUserAttributesAlone()
    {
        QFETCH(bool, plainUser);
        if (::geteuid() != 0)
            QSKIP("needs root: to give the source trusted and security attributes");
        QTemporaryDir shared;
        QCOMPARE(::chmod(QFile::encodeName(shared.path()).constData(), 0777), 0);
        const QByteArray source = QFile::encodeName(shared.filePath(QStringLiteral("source")));
        const QByteArray destination = QFile::encodeName(shared.filePath(QStringLiteral("copy")));
        QVERIFY(testsupport::writeFile(source, "#!/bin/sh\n"));
        QCOMPARE(::chown(source.constData(), testsupport::nobodyId, testsupport::nobodyId), 0);
        QCOMPARE(::chmod(source.constData(), 0755), 0);
        if (::setxattr(source.constData(), "user.xdg.tags", "red", 3, 0) != 0)
            QSKIP("the temporary folder's file system takes no user attributes");
        QCOMPARE(::setxattr(source.constData(), "trusted.zorvane", "kept out", 8, 0), 0);
        // The capability to bind a low port: revision 2, then the permitted and inheritable
        // sets, two words each, little-endian.
        const unsigned char capability[20] = {0, 0, 0, 2, 0, 4, 0, 0};
        QCOMPARE(::setxattr(source.constData(), "security.capability", capability, sizeof capability, 0), 0);
        const auto copy = [&] { return copyByBytes(source, destination); };
        QVERIFY(plainUser ? testsupport::runUnprivileged(copy) : copy());
        char names[1024] = {};
        const ssize_t length = ::listxattr(destination.constData(), names, sizeof names);
        QVERIFY(length >= 0);
        QStringList carried;
        for (ssize_t at = 0; at < length; at += ssize_t(std::strlen(names + at)) + 1)
            carried << QString::fromLatin1(names + at);
        QCOMPARE(carried, QStringList{"user.xdg.tags"});
    }

    // A value another program makes longer between the copy's question for its size and its
    // read is asked for again: the copy carries the value as it was at one moment or another,
    // never as many zero bytes as it had grown by.
    void valueGrowingDuringTheCopyIsReadWhole()
    {
        const QByteArray source = QFile::encodeName(path(QStringLiteral("growing")));
        const QByteArray destination = QFile::encodeName(path(QStringLiteral("growing copy")));
        QVERIFY(testsupport::writeFile(source, "contents"));
        // Short, but not empty: the size asked for is then room given, which the longer value
        // no longer fits (ERANGE).
        const QByteArray shortValue("short");
        if (::setxattr(source.constData(), "user.xdg.comment", shortValue.constData(), size_t(shortValue.size()), 0) != 0)
            QSKIP("the temporary folder's file system takes no user attributes");
        const QByteArray grown(200, 'g');
        std::atomic<bool> copying{true};
        std::thread writer([&] {
            while (copying) {
                ::setxattr(source.constData(), "user.xdg.comment", shortValue.constData(), size_t(shortValue.size()), 0);
                ::setxattr(source.constData(), "user.xdg.comment", grown.constData(), size_t(grown.size()), 0);
            }
        });
        QByteArray wrong;
        for (int i = 0; i < 5000 && wrong.isNull(); ++i) {
            if (!copyByBytes(source, destination)) {
                wrong = "the copy failed";
                break;
            }
            char value[256];
            const ssize_t size = ::getxattr(destination.constData(), "user.xdg.comment", value, sizeof value);
            const QByteArray carried(value, size < 0 ? 0 : size);
            if (carried != shortValue && carried != grown)
                wrong = QByteArray::number(size) + " bytes carried, beginning " + carried.left(8).toHex();
            ::unlink(destination.constData());
        }
        copying = false;
        writer.join();
        QVERIFY2(wrong.isNull(), wrong.constData());
    }

    // A copy that fails leaves nothing behind, so a retry finds the name free: here the disk
    // is full (a small tmpfs, root alone) once a part of the file is written.
    void failedCopyLeavesNothing()
    {
        const testsupport::ScratchFileSystem small(QStringLiteral("tmpfs"), {}, QStringLiteral("size=64k"));
        if (!small.mounted())
            QSKIP(qPrintable(small.reason()));
        const QString source = path(QStringLiteral("larger than the disk"));
        const QString destination = small.path() + QStringLiteral("/copy");
        QVERIFY(testsupport::writeFile(source, noise(1 << 20)));
        const fs::CopyResult copy = copyTelling(source, destination);
        QVERIFY(!copy.copied);
        const fs::CopyFailure& failure = copy.failure;
        QCOMPARE(failure.error, ENOSPC);
        QVERIFY(failure.atMadeFile);
        QVERIFY(QDir(small.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        QVERIFY(testsupport::readFile(source) == noise(1 << 20));
    }

    // Whatever has the destination's name already stays as it is: a file, even a longer one,
    // is not replaced.
    void neverReplacesADestination()
    {
        const QString source = path(QStringLiteral("exclusive-source"));
        const QString taken = path(QStringLiteral("exclusive-taken"));
        const QString fresh = path(QStringLiteral("exclusive-fresh"));
        QVERIFY(testsupport::writeFile(source, "source"));
        const QByteArray someoneElses = noise(100000);
        QVERIFY(testsupport::writeFile(taken, someoneElses));
        const fs::CopyResult copy = copyTelling(source, taken);
        QVERIFY(!copy.copied);
        const fs::CopyFailure& failure = copy.failure;
        QCOMPARE(failure.error, EEXIST);
        QVERIFY(failure.atMadeFile);
        QVERIFY(testsupport::readFile(taken) == someoneElses);
        QVERIFY(copyFile(source, fresh));
        QCOMPARE(testsupport::readFile(fresh), QByteArray("source"));
    }

    // Paths given as bytes: a name that is not text is read and written as itself, never as
    // the sibling really named with the text it would turn into.
    void copiesANameThatIsNotText()
    {
        const QByteArray folder = QFile::encodeName(path(QStringLiteral("not text")));
        QVERIFY(QDir().mkpath(path(QStringLiteral("not text/out"))));
        QVERIFY(testsupport::writeFile(folder + "/caf\xe9.txt", "latin-1 name"));
        QVERIFY(testsupport::writeFile(folder + "/caf\xef\xbf\xbd.txt", "replacement character"));
        QVERIFY(copyByBytes(folder + "/caf\xe9.txt", folder + "/out/caf\xe9.txt"));
        const auto copied = testsupport::treeSnapshot(path(QStringLiteral("not text/out")));
        QCOMPARE(copied.keys(), QStringList{"caf%E9.txt"});
        QCOMPARE(copied.first(), testsupport::treeSnapshot(path(QStringLiteral("not text"))).value("caf%E9.txt"));
    }

    void refusesWhatCannotBeCopied_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("destination");
        const QString file = path(QStringLiteral("plain"));
        QTest::newRow("no source") << QString() << path(QStringLiteral("out1"));
        QTest::newRow("no destination") << file << QString();
        QTest::newRow("missing source") << path(QStringLiteral("absent")) << path(QStringLiteral("out2"));
        QTest::newRow("source is a folder") << folder_.path() << path(QStringLiteral("out3"));
        QTest::newRow("destination folder missing") << file << path(QStringLiteral("nowhere/out4"));
        QTest::newRow("destination is a folder") << file << folder_.path();
    }
    void refusesWhatCannotBeCopied()
    {
        QFETCH(QString, source);
        QFETCH(QString, destination);
        QVERIFY(testsupport::writeFile(path(QStringLiteral("plain")), "plain"));
        const fs::CopyResult copy = copyTelling(source, destination);
        QVERIFY(!copy.copied);
        const fs::CopyFailure& failure = copy.failure;
        // Only a refused destination is the destination's failure.
        QCOMPARE(failure.atMadeFile, QByteArray(QTest::currentDataTag()).startsWith("destination"));
        QCOMPARE(testsupport::readFile(path(QStringLiteral("plain"))), QByteArray("plain"));
        if (!destination.isEmpty() && destination != folder_.path())
            QVERIFY(!QFileInfo::exists(destination));
    }

    void refusesToCopyAFileOntoItself_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("same path") << QStringLiteral("same");
        QTest::newRow("hard link") << QStringLiteral("hard");
        QTest::newRow("symbolic link to the source") << QStringLiteral("symbolic");
        QTest::newRow("path through dot") << QStringLiteral("dot");
    }
    void refusesToCopyAFileOntoItself()
    {
        QFETCH(QString, how);
        const QString source = path(QStringLiteral("self-") + how);
        const QByteArray bytes = noise(30000);
        QVERIFY(testsupport::writeFile(source, bytes));
        QString destination = source;
        if (how == QLatin1String("hard")) {
            destination = source + QStringLiteral("-hard");
            QCOMPARE(::link(QFile::encodeName(source).constData(), QFile::encodeName(destination).constData()), 0);
        } else if (how == QLatin1String("symbolic")) {
            destination = source + QStringLiteral("-link");
            QVERIFY(QFile::link(source, destination));
        } else if (how == QLatin1String("dot")) {
            destination = folder_.path() + QStringLiteral("/./self-dot");
        }
        QVERIFY(!copyFile(source, destination));
        QVERIFY(testsupport::readFile(source) == bytes);
    }

    void refusesToWriteThroughASymbolicLink()
    {
        const QString source = path(QStringLiteral("link-source"));
        const QString victim = path(QStringLiteral("link-victim"));
        const QString destination = path(QStringLiteral("link-destination"));
        QVERIFY(testsupport::writeFile(source, "source"));
        QVERIFY(testsupport::writeFile(victim, "untouched"));
        QVERIFY(QFile::link(victim, destination));
        QVERIFY(!copyFile(source, destination));
        QCOMPARE(testsupport::readFile(victim), QByteArray("untouched"));
    }

    // A FIFO at the destination would block the open until a reader comes, or swallow the
    // bytes into a pipe: either way nothing is copied, and the copy must say so at once.
    void refusesADestinationThatIsNoRegularFile_data()
    {
        QTest::addColumn<bool>("reader");
        QTest::newRow("FIFO without a reader") << false;
        QTest::newRow("FIFO with a reader") << true;
    }
    void refusesADestinationThatIsNoRegularFile()
    {
        QFETCH(bool, reader);
        const QString source = path(QStringLiteral("fifo-source"));
        const QString fifo = path(QStringLiteral("fifo-%1").arg(reader));
        QVERIFY(testsupport::writeFile(source, "source"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const int readEnd = reader ? ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK) : -1;
        QVERIFY(!reader || readEnd >= 0);
        QVERIFY(!copyFile(source, fifo));
        if (readEnd >= 0)
            ::close(readEnd);
        QCOMPARE(testsupport::readFile(source), QByteArray("source"));
    }

    void unwritableFolderGivesFalse()
    {
        QTemporaryDir shared;
        const QString source = shared.filePath(QStringLiteral("source"));
        const QString locked = shared.filePath(QStringLiteral("locked"));
        QVERIFY(testsupport::writeFile(source, "source"));
        const QString open = shared.filePath(QStringLiteral("open"));
        QVERIFY(QDir().mkpath(locked));
        QVERIFY(QDir().mkpath(open));
        QVERIFY(QFile::setPermissions(open, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                          | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                          | QFile::WriteOther | QFile::ExeOther));
        const auto readable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
            | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        QVERIFY(QFile::setPermissions(shared.path(), readable));
        QVERIFY(QFile::setPermissions(source, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        QVERIFY(QFile::setPermissions(locked, readable & ~QFile::WriteOwner));
        const QString destination = locked + QStringLiteral("/copy");
        // The same user can copy the source elsewhere: only the folder's permission stops it.
        QVERIFY(testsupport::runUnprivileged([&] {
            const fs::CopyResult copy = copyTelling(source, destination);
            return !copy.copied && copy.failure.error == EACCES
                   && copy.failure.atMadeFile && copyFile(source, open + QStringLiteral("/copy"));
        }));
        QVERIFY(!QFileInfo::exists(destination));
    }

    // The copy runs on a worker and yields after every piece, so a timer of the
    // user-interface thread keeps firing while a large file is copied: at every yield, here,
    // where the kernel copies the whole file within one time slice, and where the copy reads and
    // writes it.
    void timerKeepsFiringDuringALargeCopy_data()
    {
        QTest::addColumn<bool>("kernel");
        QTest::newRow("moved by the kernel") << true;
        QTest::newRow("read and written") << false;
    }
    void timerKeepsFiringDuringALargeCopy()
    {
        QFETCH(bool, kernel);
        std::optional<KernelRefusing> oldKernel;
        if (!kernel)
            oldKernel.emplace(0, ENOSYS);
        platform::setTimeSlice(std::chrono::milliseconds(0));
        const auto usualSlice = qScopeGuard([] { platform::setTimeSlice(std::chrono::milliseconds(10)); });
        const QString source = folder_.filePath(QStringLiteral("large.bin"));
        const QString destination = folder_.filePath(QStringLiteral("large-copy.bin"));
        QByteArray block(1 << 20, 'z');
        {
            QFile f(source);
            QVERIFY(f.open(QIODevice::WriteOnly));
            for (int i = 0; i < 64; ++i)
                QCOMPARE(f.write(block), qint64(block.size()));
        }
        int ticks = 0;
        int ticksDuringCopy = -1;
        bool done = false;
        bool copied = false;
        QTimer timer;
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        platform::Thread worker;
        worker.setRunHandler([&] {
            const int before = ticks;
            copied = copyFile(source, destination);
            ticksDuringCopy = ticks - before;
            done = true;
        });
        timer.start();
        worker.Run();
        QVERIFY(platform::waitUntil([&] { return done; }, 120000));
        QVERIFY(copied);
        QCOMPARE(QFileInfo(destination).size(), QFileInfo(source).size());
        QVERIFY2(ticksDuringCopy > 0, "the timer never fired during the copy");
        QFile::remove(source);
        QFile::remove(destination);
    }

    // Where the copy reads and writes, it does so 128 KiB at a time at most, each write on a
    // system thread, never on the window's: a file of 128 KiB is one write, a byte more two, and
    // a hole after a data range ends the piece there (the ranges here, of 140,000 bytes, are no
    // multiple of it), so the hole stays a hole.
    void readAndWrittenInPiecesOf128KiB_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("sparse"); // three data ranges of 140,000 bytes, 1 MiB apart
        QTest::addColumn<int>("pieces");
        QTest::addColumn<bool>("halfOnce"); // the first write takes half its bytes, without an error
        QTest::newRow("128 KiB less a byte") << qint64((128 << 10) - 1) << false << 1 << false;
        QTest::newRow("128 KiB") << qint64(128 << 10) << false << 1 << false;
        QTest::newRow("128 KiB and a byte") << qint64((128 << 10) + 1) << false << 2 << false;
        QTest::newRow("three ranges of 140,000 bytes") << qint64((2 << 20) + 140000) << true << 6 << false;
        QTest::newRow("a first write taken half") << qint64((128 << 10) + 1) << false << 3 << true;
    }
    void readAndWrittenInPiecesOf128KiB()
    {
        QFETCH(qint64, size);
        QFETCH(bool, sparse);
        QFETCH(int, pieces);
        QFETCH(bool, halfOnce);
        const QString source = path(QStringLiteral("pieces source"));
        const QString destination = path(QStringLiteral("pieces copy"));
        QFile::remove(source);
        QFile::remove(destination);
        constexpr qint64 range = 140000;
        const QByteArray bytes = noise(sparse ? range : size);
        {
            QFile file(source);
            QVERIFY(file.open(QIODevice::WriteOnly));
            for (int i = 0; i < (sparse ? 3 : 1); ++i) {
                QVERIFY(file.seek(qint64(i) << 20));
                QCOMPARE(file.write(bytes), qint64(bytes.size()));
            }
        }
        if (sparse) {
            struct stat st {};
            QCOMPARE(::stat(QFile::encodeName(source).constData(), &st), 0);
            if (st.st_blocks * 512 >= size)
                QSKIP("the temporary folder's file system keeps no holes");
        }
        const KernelRefusing oldKernel(0, ENOSYS);
        std::atomic<int> writes = 0;
        std::atomic<int> writesOnTheWindowsThread = 0;
        const std::thread::id window = std::this_thread::get_id();
        fs::setDestinationCall([&](DestinationStep step, const fs::SystemDestinationCall& system) -> ssize_t {
            if (step != DestinationStep::Write)
                return system();
            if (std::this_thread::get_id() == window)
                ++writesOnTheWindowsThread;
            if (++writes == 1 && halfOnce) {
                // The first half of the bytes asked for, as a volume that takes part of a write.
                const QByteArray whole = testsupport::readFile(source);
                const QFileInfo copy(destination);
                return copy.size() == 0 && testsupport::writeFile(destination, whole.left(64 << 10)) ? ssize_t(64 << 10)
                                                                                                     : ssize_t(-1);
            }
            return system();
        });
        const auto systemCall = qScopeGuard([] { fs::setDestinationCall({}); });
        bool done = false;
        bool copied = false;
        platform::Thread worker;
        worker.setRunHandler([&] {
            copied = copyFile(source, destination);
            done = true;
        });
        worker.Run();
        QVERIFY(platform::waitUntil([&] { return done; }, 20000));
        QVERIFY(copied);
        QCOMPARE(writes.load(), pieces);
        QCOMPARE(writesOnTheWindowsThread.load(), 0);
        QVERIFY(testsupport::readFile(destination) == testsupport::readFile(source));
        if (sparse) {
            struct stat copy {};
            QCOMPARE(::stat(QFile::encodeName(destination).constData(), &copy), 0);
            QVERIFY2(copy.st_blocks * 512 <= 3 * range + (64 << 10),
                     qPrintable(QStringLiteral("the copy takes %1 KiB").arg(copy.st_blocks / 2)));
        }
    }

    // On a slow disk (here one of 1 MiB a second, where the first piece, of 1 MiB, takes a second)
    // every call that moves a copy's bytes runs on a system thread, the worker parked meanwhile:
    // the window's turns go on, and no wait of a 10 ms timer on its thread comes near the second a
    // piece would hold it (TimerGaps); whether the kernel moves the bytes or the copy reads and
    // writes them.
    void slowDiskKeepsTheWindowsTurns_data()
    {
        QTest::addColumn<bool>("kernel");
        QTest::newRow("moved by the kernel") << true;
        QTest::newRow("read and written") << false;
    }
    void slowDiskKeepsTheWindowsTurns()
    {
        QFETCH(bool, kernel);
        const QString source = path(QStringLiteral("slow source"));
        const QString destination = path(QStringLiteral("slow copy"));
        QFile::remove(destination);
        QVERIFY(writeMiB(source, 2));
        const qint64 bound = testsupport::TimerGaps::waitBound(1000);
        const SlowDisk disk(1 << 20, kernel);
        bool done = false;
        bool copied = false;
        platform::Thread worker;
        worker.setRunHandler([&] {
            copied = copyFile(source, destination);
            done = true;
        });
        const testsupport::TimerGaps gaps;
        worker.Run();
        QVERIFY(platform::waitUntil([&] { return done; }, 60000));
        QVERIFY2(gaps.longest() < bound, qPrintable(QStringLiteral("the window waited %1 ms for a turn, against %2")
                                                        .arg(gaps.longest())
                                                        .arg(bound)));
        QVERIFY(!disk.calls->onTheWindowsThread);
        QVERIFY(disk.calls->begun > 1);
        QVERIFY(copied);
        QVERIFY(testsupport::readFile(destination) == testsupport::readFile(source));
        QFile::remove(source);
        QFile::remove(destination);
    }

    // A Stop while a slow disk (16 MiB a second) holds a piece of the copy waits for that piece
    // alone, then removes the copy: the pieces are sized to take a small part of a tenth of a
    // second at the rate the earlier ones went, so the copy has ended, its last call and its
    // clean-up included, within a quarter of a second of the Stop (ten pieces' time: the rest is
    // room for a loaded machine; the file's remaining piece would take two seconds), and has left
    // nothing.
    void stopDuringASlowPieceEndsTheCopyAtOnce_data()
    {
        QTest::addColumn<bool>("kernel");
        QTest::newRow("moved by the kernel") << true;
        QTest::newRow("read and written") << false;
    }
    void stopDuringASlowPieceEndsTheCopyAtOnce()
    {
        using Clock = std::chrono::steady_clock;
        QFETCH(bool, kernel);
        const QString folder = path(QStringLiteral("stopped slow ") + QTest::currentDataTag());
        QVERIFY(QDir().mkpath(folder));
        const QString source = folder + QStringLiteral("/source");
        QVERIFY(writeMiB(source, 32));
        const SlowDisk disk(16 << 20, kernel);
        bool returned = false;
        Clock::rep finished = 0;
        platform::Thread worker;
        QObject::connect(&worker, &platform::Thread::finished,
                         [&finished] { finished = Clock::now().time_since_epoch().count(); });
        worker.setRunHandler([&] {
            copyFile(source, folder + QStringLiteral("/copy"));
            returned = true;
        });
        worker.Run();
        QVERIFY(platform::waitUntil([&] { return disk.calls->begun >= 4; }, 20000));
        const Clock::rep stoppedAt = Clock::now().time_since_epoch().count();
        worker.Kill();
        QVERIFY(platform::waitUntil(
            [&] { return worker.State() == platform::ThreadState::NotRunning && disk.calls->underWay == 0; }, 10000));
        const auto ended = std::chrono::duration_cast<std::chrono::milliseconds>(
            Clock::duration(std::max<Clock::rep>(finished, disk.calls->lastEnded) - stoppedAt));
        QVERIFY2(ended.count() < 250, qPrintable(QStringLiteral("the copy ended %1 ms after the Stop").arg(ended.count())));
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("source")});
        QCOMPARE(QFileInfo(source).size(), qint64(32) << 20);
        QVERIFY(!returned);
    }

    // No byte of a small file moves on the window's thread: a file copied alone from a worker
    // moves in one hand-over to a system thread, and a folder's many small files (empty ones too)
    // copy back to back there, opened there too, many in one hand-over, not one each.
    void smallFilesMoveOffTheWindowsThread_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("many"); // by a ManyFilesCopy, else each by copyFile
        QTest::newRow("a file of 1 KiB") << 1 << 1024 << false;
        QTest::newRow("a file of 64 KiB") << 1 << (64 << 10) << false;
        QTest::newRow("200 files of 1 KiB") << 200 << 1024 << true;
        QTest::newRow("200 empty files") << 200 << 0 << true;
    }
    void smallFilesMoveOffTheWindowsThread()
    {
        QFETCH(int, files);
        QFETCH(int, size);
        QFETCH(bool, many);
        const QString folder = path(QStringLiteral("small ") + QTest::currentDataTag());
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/copies")));
        const QByteArray bytes = noise(size);
        std::vector<fs::FileOfMany> requests;
        for (int i = 0; i < files; ++i) {
            const QString name = QStringLiteral("/f%1").arg(i);
            QVERIFY(testsupport::writeFile(folder + name, bytes));
            fs::FileOfMany& file = requests.emplace_back();
            file.request.source = QFile::encodeName(folder + name);
            file.request.destination = QFile::encodeName(folder + QStringLiteral("/copies") + name);
            file.request.smallOnly = true;
        }
        std::atomic<int> onTheWindowsThread = 0;
        std::atomic<int> opensOnTheWindowsThread = 0;
        const std::thread::id window = std::this_thread::get_id();
        fs::setSourceOpenCall([&](const QByteArray&) {
            if (std::this_thread::get_id() == window)
                ++opensOnTheWindowsThread;
        });
        fs::setKernelCopyCall([&](int from, off_t* fromOffset, int to, off_t* toOffset, size_t length) -> ssize_t {
            if (std::this_thread::get_id() == window)
                ++onTheWindowsThread;
            return ::copy_file_range(from, fromOffset, to, toOffset, length, 0);
        });
        const auto systemCalls = qScopeGuard([] {
            fs::setSourceOpenCall({});
            fs::setKernelCopyCall({});
        });
        int handOvers = 0;
        bool done = false;
        platform::Thread worker;
        worker.setRunHandler([&] {
            if (many) {
                fs::ManyFilesCopy copy(std::move(requests));
                while (copy.goesOn()) {
                    copy.start();
                    copy.wait();
                    ++handOvers;
                }
                requests.clear();
                for (std::size_t i = 0; i < copy.handled(); ++i)
                    requests.push_back(copy.file(i));
            } else {
                for (fs::FileOfMany& file : requests) {
                    file.result = copyFile(file.request);
                    file.copied = file.result.copied;
                }
            }
            done = true;
        });
        worker.Run();
        QVERIFY(platform::waitUntil([&] { return done; }, 20000));
        QCOMPARE(onTheWindowsThread.load(), 0);
        QCOMPARE(requests.size(), std::size_t(files));
        for (const fs::FileOfMany& file : requests) {
            QVERIFY(file.copied);
            QVERIFY(testsupport::readFile(QFile::decodeName(file.request.destination)) == bytes);
        }
        // A hand-over ends after a piece's time, so a loaded machine, on which each file takes
        // longer, makes more of them; but never one a file.
        if (many) {
            QCOMPARE(opensOnTheWindowsThread.load(), 0);
            QVERIFY2(handOvers < files * 3 / 4, qPrintable(QStringLiteral("%1 hand-overs for %2 files").arg(handOvers).arg(files)));
        }
    }

    // A hand-over ends after a file whose copy failed (here its name is taken at the target): the
    // files after it are left untouched, for the caller, whose copy has failed, to stop at it.
    void handOverEndsAfterAFailedFile()
    {
        const QString folder = path(QStringLiteral("failed hand-over"));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/copies")));
        std::vector<fs::FileOfMany> files;
        for (int i = 0; i < 4; ++i) {
            const QString name = QStringLiteral("/f%1").arg(i);
            QVERIFY(testsupport::writeFile(folder + name, "bytes"));
            fs::FileOfMany& file = files.emplace_back();
            file.request.source = QFile::encodeName(folder + name);
            file.request.destination = QFile::encodeName(folder + QStringLiteral("/copies") + name);
        }
        QVERIFY(testsupport::writeFile(folder + QStringLiteral("/copies/f1"), "taken"));
        fs::ManyFilesCopy copy(std::move(files));
        QVERIFY(copy.goesOn());
        copy.start();
        copy.wait();
        QCOMPARE(copy.handled(), std::size_t(2));
        QVERIFY(copy.file(0).copied);
        QVERIFY(!copy.file(1).copied);
        QCOMPARE(copy.file(1).result.failure.error, EEXIST);
        QVERIFY(!copy.goesOn());
        QCOMPARE(QDir(folder + QStringLiteral("/copies")).entryList(QDir::Files), (QStringList{"f0", "f1"}));
        QCOMPARE(testsupport::readFile(folder + QStringLiteral("/copies/f1")), QByteArray("taken"));
    }

    // A Stop while a hand-over copies a file (held by a slow disk, 1 MiB a second) returns from the
    // wait only once that file is done and counted: the caller's clean-up, which removes each copy
    // counted, then leaves nothing at the target, nor does the hand-over after it.
    void stopWaitsForTheHandOversFileUnderWay()
    {
        const QString folder = path(QStringLiteral("stopped hand-over"));
        const QString copies = folder + QStringLiteral("/copies");
        QVERIFY(QDir().mkpath(copies));
        std::vector<fs::FileOfMany> files;
        for (int i = 0; i < 4; ++i) {
            const QString name = QStringLiteral("/f%1").arg(i);
            QVERIFY(testsupport::writeFile(folder + name, noise(256 << 10)));
            fs::FileOfMany& file = files.emplace_back();
            file.request.source = QFile::encodeName(folder + name);
            file.request.destination = QFile::encodeName(copies + name);
        }
        const SlowDisk disk(1 << 20, true);
        QStringList uncounted;
        bool caught = false;
        platform::Thread worker;
        worker.setRunHandler([&] {
            fs::ManyFilesCopy copy(std::move(files));
            try {
                copy.start();
                copy.wait();
            } catch (...) {
                caught = true;
                // As the folder copy's clean-up: each copy counted goes.
                uncounted = QDir(copies).entryList(QDir::Files);
                for (std::size_t i = 0; i < copy.handled(); ++i) {
                    if (copy.file(i).copied) {
                        uncounted.removeOne(QFileInfo(QFile::decodeName(copy.file(i).request.destination)).fileName());
                        QFile::remove(QFile::decodeName(copy.file(i).request.destination));
                    }
                }
                throw;
            }
        });
        worker.Run();
        QVERIFY(platform::waitUntil([&] { return disk.calls->underWay > 0; }, 20000));
        worker.Kill();
        QVERIFY(platform::waitUntil([&] { return worker.State() == platform::ThreadState::NotRunning; }, 20000));
        QVERIFY(platform::waitUntil([&] { return disk.calls->underWay == 0; }, 20000));
        QVERIFY(caught);
        QVERIFY2(uncounted.isEmpty(), qPrintable(QStringLiteral("not counted at the Stop: ") + uncounted.join(", ")));
        QCOMPARE(QDir(copies).entryList(QDir::Files), QStringList());
    }

    // A hand-over's file copies on the system thread that took the hand-over, each of its pieces
    // too, while the worker meanwhile goes on (here it runs on without a yield until a piece has
    // begun): that thread is no worker, so it hands no piece over again.
    void handOversPiecesStayOnItsSystemThread()
    {
        const QString source = path(QStringLiteral("handed over in pieces"));
        QVERIFY(writeMiB(source, 4));
        struct Threads {
            std::mutex lock;
            std::thread::id opener;
            std::vector<std::thread::id> pieces;
            std::atomic<bool> pieceBegun = false;
        };
        const auto threads = std::make_shared<Threads>();
        fs::setSourceOpenCall([threads](const QByteArray&) {
            const std::lock_guard<std::mutex> hold(threads->lock);
            threads->opener = std::this_thread::get_id();
        });
        fs::setKernelCopyCall([threads](int from, off_t* fromOffset, int to, off_t* toOffset, size_t length) -> ssize_t {
            {
                const std::lock_guard<std::mutex> hold(threads->lock);
                threads->pieces.push_back(std::this_thread::get_id());
            }
            threads->pieceBegun = true;
            return ::copy_file_range(from, fromOffset, to, toOffset, length, 0);
        });
        const auto systemCalls = qScopeGuard([] {
            fs::setSourceOpenCall({});
            fs::setKernelCopyCall({});
        });
        std::vector<fs::FileOfMany> files(1);
        files[0].request.source = QFile::encodeName(source);
        files[0].request.destination = QFile::encodeName(source + QStringLiteral(" copy"));
        bool copied = false;
        bool done = false;
        platform::Thread worker;
        worker.setRunHandler([&] {
            fs::ManyFilesCopy copy(std::move(files));
            copy.start();
            QElapsedTimer waited;
            waited.start();
            while (!threads->pieceBegun && waited.elapsed() < 10000) {
            }
            copy.wait();
            copied = copy.handled() == 1 && copy.file(0).copied;
            done = true;
        });
        worker.Run();
        QVERIFY(platform::waitUntil([&] { return done; }, 20000));
        QVERIFY(copied);
        const std::lock_guard<std::mutex> hold(threads->lock);
        QVERIFY(threads->pieces.size() > 1);
        for (const std::thread::id piece : threads->pieces)
            QVERIFY(piece == threads->opener);
        QVERIFY(testsupport::readFile(source + QStringLiteral(" copy")) == testsupport::readFile(source));
    }

    // On a disk of 4 MiB a second a Stop ends the copy within half a second, however much of the
    // source the page cache holds: pieces grown over a cached head ask the disk for no more than
    // the slowest rate seen moves in their time, or before any was seen, for 1 MiB.
    void stopOnASlowDiskEndsTheCopyWithinHalfASecond_data()
    {
        QTest::addColumn<int>("cachedMiB"); // of the source's 16
        QTest::newRow("nothing cached") << 0;
        QTest::newRow("its head cached") << 12;
    }
    void stopOnASlowDiskEndsTheCopyWithinHalfASecond()
    {
        using Clock = std::chrono::steady_clock;
        QFETCH(int, cachedMiB);
        const QString folder = path(QStringLiteral("stopped with cache ") + QTest::currentDataTag());
        QVERIFY(QDir().mkpath(folder));
        const QString source = folder + QStringLiteral("/source");
        QVERIFY(writeMiB(source, 16));
        if (!cacheHeadOnly(source, qint64(cachedMiB) << 20))
            QSKIP("the temporary folder's file system keeps its files in memory");
        const SlowDisk disk(4 << 20, true, qint64(cachedMiB) << 20);
        platform::Thread worker;
        worker.setRunHandler([&] { copyFile(source, folder + QStringLiteral("/copy")); });
        worker.Run();
        QVERIFY(platform::waitUntil([&] { return disk.calls->pastTheHead > 0; }, 20000));
        const Clock::time_point stoppedAt = Clock::now();
        worker.Kill();
        QVERIFY(platform::waitUntil(
            [&] { return worker.State() == platform::ThreadState::NotRunning && disk.calls->underWay == 0; }, 20000));
        const auto ended = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - stoppedAt);
        QVERIFY2(ended.count() < 500, qPrintable(QStringLiteral("the copy ended %1 ms after the Stop").arg(ended.count())));
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("source")});
    }

    // A file that the page cache holds moves in pieces as large as the cache lets them grow, however
    // slow its disk was seen to be: the copy asks the cache what it holds before each piece. Here
    // the run saw the disk at 1 MiB a second, whose pieces of a piece's time (25 ms) would take
    // over 300 calls for 8 MiB; from the cache, a tenth of that at most.
    void cachedFileMovesInPiecesOfTheCache()
    {
        const QString source = path(QStringLiteral("cached source"));
        const QString destination = path(QStringLiteral("cached copy"));
        QVERIFY(writeMiB(source, 8));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(source).constData(), &st), 0);
        const int fd = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        const qint64 cached = cachedOf(fd, 0, qint64(st.st_size));
        ::close(fd);
        if (cached != qint64(st.st_size))
            QSKIP("the page cache did not keep the file");
        fs::CopyWays ways;
        ways.rateSeen(st.st_dev, st.st_dev, 1 << 20);
        const KernelRefusing counted(std::numeric_limits<int>::max(), 0);
        QVERIFY(copyFile({.source = QFile::encodeName(source), .destination = QFile::encodeName(destination), .ways = &ways})
                    .copied);
        if (counted.calls == 0)
            QSKIP("the temporary folder's file system clones");
        QVERIFY2(counted.calls <= 32, qPrintable(QStringLiteral("%1 calls").arg(counted.calls)));
        QVERIFY(testsupport::readFile(destination) == testsupport::readFile(source));
        QFile::remove(source);
        QFile::remove(destination);
    }

    // A small file costs no call it does not need: the page cache is asked what it holds of a
    // source only where it is no small file (ManyFilesCopy's), or longer than a piece takes from
    // the disk at the slowest rate seen.
    void smallFileAsksThePageCacheNothing_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("slowestKiBPerSecond"); // 0: none seen yet
        QTest::addColumn<bool>("asked");
        QTest::newRow("1 KiB") << 1024 << 0 << false;
        QTest::newRow("64 KiB") << (64 << 10) << 0 << false;
        QTest::newRow("64 KiB, a piece of 16 KiB seen") << (64 << 10) << 640 << true;
        QTest::newRow("16 KiB, a piece of 16 KiB seen") << (16 << 10) << 640 << false;
        QTest::newRow("64 KiB and a byte") << (64 << 10) + 1 << 0 << true;
    }
    void smallFileAsksThePageCacheNothing()
    {
        QFETCH(int, size);
        QFETCH(int, slowestKiBPerSecond);
        QFETCH(bool, asked);
        const QString source = path(QStringLiteral("small source"));
        const QString destination = path(QStringLiteral("small copy"));
        const auto removed = qScopeGuard([&] {
            QFile::remove(source);
            QFile::remove(destination);
        });
        QVERIFY(testsupport::writeFile(source, noise(size)));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(source).constData(), &st), 0);
        fs::CopyWays ways;
        ways.cloneRefused(st.st_dev, st.st_dev, EOPNOTSUPP);
        if (slowestKiBPerSecond > 0)
            ways.rateSeen(st.st_dev, st.st_dev, double(slowestKiBPerSecond) * 1024);
        std::atomic<int> questions = 0;
        fs::setPageCacheAskedCall([&](off_t, off_t) { ++questions; });
        const auto seamGone = qScopeGuard([] { fs::setPageCacheAskedCall({}); });
        QVERIFY(copyFile({.source = QFile::encodeName(source), .destination = QFile::encodeName(destination), .ways = &ways})
                    .copied);
        QVERIFY(testsupport::readFile(destination) == testsupport::readFile(source));
        QCOMPARE(questions > 0, asked);
    }

    // Pieces are sized by the slowest rate that the run's copies saw from a disk, not by a faster
    // one: once a copy from this disk went at 2 MiB a second, after one at 32, a file whose head
    // the page cache holds asks the disk, past its head, for what 2 MiB a second moves in a piece's
    // time (25 ms), not for what 32 MiB did (400 ms at the slower rate). No call is held longer than
    // four pieces' time at the rate of the disk (its bytes past the head at that rate).
    void piecesPastACachedHeadTakeTheSlowestRate()
    {
        struct Copy {
            QString source;
            int mib;
            qint64 rate;
            qint64 head;
        };
        const QString folder = path(QStringLiteral("slowest rate"));
        QVERIFY(QDir().mkpath(folder));
        const Copy copies[] = {{folder + QStringLiteral("/fast"), 2, 32 << 20, 0},
                               {folder + QStringLiteral("/slow"), 1, 2 << 20, 0},
                               {folder + QStringLiteral("/cached head"), 9, 2 << 20, 8 << 20}};
        fs::CopyWays ways;
        qint64 longest = 0;
        for (const Copy& copy : copies) {
            QVERIFY(writeMiB(copy.source, copy.mib));
            if (!cacheHeadOnly(copy.source, copy.head))
                QSKIP("the temporary folder's file system keeps its files in memory");
            const SlowDisk disk(copy.rate, true, copy.head);
            bool copied = false;
            bool done = false;
            platform::Thread worker;
            worker.setRunHandler([&] {
                copied = copyFile({.source = QFile::encodeName(copy.source),
                                   .destination = QFile::encodeName(copy.source + QStringLiteral(" copy")),
                                   .ways = &ways})
                             .copied;
                done = true;
            });
            worker.Run();
            QVERIFY(platform::waitUntil([&] { return done; }, 60000));
            QVERIFY(copied);
            longest = disk.calls->longestHeldNs;
        }
        QVERIFY2(longest <= 100000000, qPrintable(QStringLiteral("a call was held %1 ms").arg(longest / 1000000)));
    }

    // On a slow disk (a loop device whose reads the block layer holds to 8 MiB a second) no call
    // of the kernel's copy asks the disk for more than a first piece, 1 MiB, however much of the
    // source the page cache holds before it: here its first 16 MiB, read as a viewer reads them,
    // so that the kernel's read-ahead ran past them, all but one page the system took back, as it
    // does under memory pressure. The pages past that one, fast from the cache, are no measure of
    // the disk: a piece that took them for the disk's grew its next one, over the head, to ask the
    // disk for seconds' worth. What a call asks of the disk is what its range holds that the page
    // cache did not as it began; each run stops the copy once it has gone 4 MiB past the head. 20
    // runs (root alone: a loop mount and a control group).
    void noCallReachesFarPastACachedHead()
    {
        using Clock = std::chrono::steady_clock;
        constexpr qint64 head = 16 << 20;
        constexpr qint64 firstPiece = 1 << 20;
        const testsupport::ScratchFileSystem disk(QStringLiteral("ext4"), {QStringLiteral("-q")}, {}, {}, 64 << 20);
        if (!disk.mounted())
            QSKIP(qPrintable(disk.reason()));
        testsupport::DiskThrottle slow(disk);
        if (!slow.usable())
            QSKIP(qPrintable(slow.reason()));
        QVERIFY(slow.setRate(8 << 20));
        const QString source = disk.path() + QStringLiteral("/source");
        const QString copy = disk.path() + QStringLiteral("/copy");
        QVERIFY(writeMiB(source, 24));
        struct Calls {
            std::mutex lock;
            qint64 mostAsked = 0;     // of the disk, by one call
            double longestMs = 0;
            std::atomic<qint64> reached = 0; // the end of the last call
        };
        const auto calls = std::make_shared<Calls>();
        fs::setKernelCopyCall([calls](int from, off_t* fromOffset, int to, off_t* toOffset, size_t length) -> ssize_t {
            const qint64 asked = qint64(length) - cachedOf(from, *fromOffset, qint64(length));
            const Clock::time_point start = Clock::now();
            const ssize_t moved = ::copy_file_range(from, fromOffset, to, toOffset, length, 0);
            const int error = errno;
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            {
                const std::lock_guard<std::mutex> hold(calls->lock);
                calls->mostAsked = std::max(calls->mostAsked, asked);
                calls->longestMs = std::max(calls->longestMs, ms);
            }
            calls->reached = *fromOffset;
            errno = error;
            return moved;
        });
        const auto systemCall = qScopeGuard([] { fs::setKernelCopyCall({}); });
        for (int run = 0; run < 20; ++run) {
            QVERIFY(slow.off());
            QVERIFY(cacheHeadOnly(source, head, true));
            const int fd = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
            QVERIFY(fd >= 0);
            QCOMPARE(::posix_fadvise(fd, (3 << 20) / 2, 4096, POSIX_FADV_DONTNEED), 0);
            ::close(fd);
            calls->reached = 0;
            QVERIFY(slow.on());
            bool ended = false;
            platform::Thread worker;
            QObject::connect(&worker, &platform::Thread::finished, [&ended] { ended = true; });
            worker.setRunHandler([&] { copyFile(source, copy); });
            worker.Run();
            QVERIFY(platform::waitUntil([&] { return ended || calls->reached >= head + (4 << 20); }, 60000));
            worker.Kill();
            QVERIFY(platform::waitUntil([&] { return ended; }, 60000));
            QVERIFY(slow.off());
            QFile::remove(copy);
            const std::lock_guard<std::mutex> hold(calls->lock);
            QVERIFY2(calls->mostAsked <= firstPiece,
                     qPrintable(QStringLiteral("run %1: a call asked the disk for %2 KiB, and the longest took %3 ms")
                                    .arg(run)
                                    .arg(calls->mostAsked >> 10)
                                    .arg(calls->longestMs, 0, 'f', 0)));
        }
    }

    // A Stop ends the copy after the call under way: no call moves a byte after it, and the copy
    // stays until that call has returned, so that its clean-up removes a copy that nothing writes
    // to any more. At the copy's first call or deep in it, moved by the kernel (here 64 KiB a
    // call) or read and written.
    void stopEndsTheCopyAfterItsCallUnderWay_data()
    {
        QTest::addColumn<bool>("kernel");
        QTest::addColumn<int>("heldCall"); // the call under way at the Stop, counted from 1
        QTest::newRow("the kernel's first call") << true << 1;
        QTest::newRow("a later call of the kernel") << true << 300;
        QTest::newRow("the first write") << false << 1;
        QTest::newRow("a later write") << false << 300;
    }
    void stopEndsTheCopyAfterItsCallUnderWay()
    {
        QFETCH(bool, kernel);
        QFETCH(int, heldCall);
        const QString folder = path(QStringLiteral("stopped at a call ") + QTest::currentDataTag());
        QVERIFY(QDir().mkpath(folder));
        const QString source = folder + QStringLiteral("/source");
        const QString copy = folder + QStringLiteral("/copy");
        QVERIFY(writeMiB(source, 48));
        struct Held {
            std::atomic<int> calls = 0;
            std::atomic<int> afterTheStop = 0;
            std::atomic<bool> holding = false;
            std::atomic<bool> stopped = false;
            std::atomic<bool> copyStayed = false;
        };
        const auto held = std::make_shared<Held>();
        const auto hold = [held, heldCall, copy](const std::function<ssize_t()>& call) {
            if (held->stopped)
                ++held->afterTheStop;
            const ssize_t moved = call();
            const int error = errno;
            if (++held->calls == heldCall) {
                held->holding = true;
                while (!held->stopped)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                held->copyStayed = QFileInfo::exists(copy);
            }
            errno = error;
            return moved;
        };
        fs::setKernelCopyCall([hold, kernel](int from, off_t* fromOffset, int to, off_t* toOffset, size_t length) -> ssize_t {
            if (!kernel) {
                errno = ENOSYS;
                return -1;
            }
            return hold([&] {
                return ::copy_file_range(from, fromOffset, to, toOffset, std::min<size_t>(length, 64 << 10), 0);
            });
        });
        fs::setDestinationCall([hold](DestinationStep step, const fs::SystemDestinationCall& system) {
            return step == DestinationStep::Write ? hold(system) : system();
        });
        const auto systemCalls = qScopeGuard([] {
            fs::setKernelCopyCall({});
            fs::setDestinationCall({});
        });
        platform::Thread worker;
        worker.setRunHandler([&] { copyFile(source, copy); });
        worker.Run();
        QVERIFY(platform::waitUntil([&] { return held->holding.load(); }, 20000));
        worker.Kill();
        held->stopped = true;
        QVERIFY(platform::waitUntil([&] { return worker.State() == platform::ThreadState::NotRunning; }, 20000));
        QVERIFY2(held->copyStayed, "the copy was removed while a call still moved its bytes");
        QCOMPARE(held->afterTheStop.load(), 0);
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("source")});
    }

    // A hole in the source, which has no blocks, stays a hole in the copy, also at its end, where
    // the copy's length alone makes it: a sparse file of 64 MiB with 2.5 MiB of data takes no more
    // room as a copy. Whether the kernel moves the bytes or the copy reads and writes them.
    void keepsHoles_data()
    {
        QTest::addColumn<bool>("kernel");
        QTest::newRow("moved by the kernel") << true;
        QTest::newRow("read and written") << false;
    }
    void keepsHoles()
    {
        QFETCH(bool, kernel);
        constexpr qint64 size = 64 << 20;
        constexpr qint64 data = 10 * (256 << 10);
        const QString source = path(QStringLiteral("sparse ") + QTest::currentDataTag());
        const QString destination = source + QStringLiteral(" copy");
        {
            QFile file(source);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(size));
            for (int i = 0; i < 10; ++i) {
                QVERIFY(file.seek(qint64(i) * (6 << 20) + (i % 2) * 4096));
                QCOMPARE(file.write(noise((256 << 10) + i).left(256 << 10)), qint64(256 << 10));
            }
        }
        struct stat sourceInfo {};
        QCOMPARE(::stat(QFile::encodeName(source).constData(), &sourceInfo), 0);
        if (sourceInfo.st_blocks * 512 > data + (64 << 10))
            QSKIP("the temporary folder's file system keeps no holes");
        std::optional<KernelRefusing> oldKernel;
        if (!kernel)
            oldKernel.emplace(0, ENOSYS);

        QVERIFY(copyFile(source, destination));
        struct stat copy {};
        QCOMPARE(::stat(QFile::encodeName(destination).constData(), &copy), 0);
        QCOMPARE(qint64(copy.st_size), size);
        QVERIFY2(copy.st_blocks * 512 <= data + (64 << 10),
                 qPrintable(QStringLiteral("the copy takes %1 KiB").arg(copy.st_blocks / 2)));
        QVERIFY(testsupport::readFile(destination) == testsupport::readFile(source));
        QFile::remove(source);
        QFile::remove(destination);
    }

    // A full FAT volume through FUSE refuses a write with EPERM, not ENOSPC: where the volume
    // shows less room than the rest of the copy needs, that is a full disk, told so, and the copy
    // that failed leaves nothing: neither the file it filled in part, nor a complete file it made
    // before it in the same folder, which fusefat stamps with the time of the rename that sets it
    // aside for its removal (here a file of 2001, whose copy keeps that time). A FAT image through
    // FUSE of the test's own (root alone).
    void fullFusefatVolumeRefusingAWriteIsAFullDisk_data()
    {
        QTest::addColumn<bool>("folder"); // else a file alone
        QTest::newRow("a file") << false;
        QTest::newRow("a folder holding a complete file before it") << true;
    }
    void fullFusefatVolumeRefusingAWriteIsAFullDisk()
    {
        QFETCH(bool, folder);
        const testsupport::ScratchFileSystem fat(QStringLiteral("fusefat"));
        if (!fat.mounted())
            QSKIP(qPrintable(fat.reason()));
        const QString item = path(QStringLiteral("full fusefat item"));
        testsupport::removeTree(item);
        const QString large = folder ? item + QStringLiteral("/b.bin") : item;
        if (folder) {
            QVERIFY(QDir().mkpath(item));
            QVERIFY(writeMiB(item + QStringLiteral("/a.bin"), 2));
            const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(item + QStringLiteral("/a.bin")).constData(), old, 0), 0);
        }
        QVERIFY(writeMiB(large, 4));
        QVERIFY(fat.fillUp(fat.path() + QStringLiteral("/filler"), (folder ? 3 : 1) << 20));
        const QString target = fat.path() + QStringLiteral("/copy");
        fs::ItemCopy copy;
        bool done = false;
        platform::Thread worker;
        worker.setRunHandler([&] {
            copy = fs::copyItem(item, target, {});
            done = true;
        });
        worker.Run();
        QVERIFY(platform::waitUntil([&] { return done; }, 60000));
        QVERIFY(!copy.outcome.done);
        QCOMPARE(copy.outcome.error, ENOSPC);
        QVERIFY(copy.outcome.writeRefused);
        QVERIFY(copy.cleanUp.leftBehind.empty());
        QVERIFY(copy.cleanUp.setAside.empty());
        QCOMPARE(QDir(fat.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("filler")});
    }

    // Where the file system can, the copy is a clone, made at once, not piece by piece: it shares
    // the source's blocks until either is written, and takes no room of its own. It still takes its
    // source's access and attributes (btrfs, on an image of the test's own: root alone).
    void clonesWhereTheFileSystemCan()
    {
        const testsupport::ScratchFileSystem btrfs(QStringLiteral("btrfs"), {QStringLiteral("-q"), QStringLiteral("--mixed")});
        if (!btrfs.mounted())
            QSKIP(qPrintable(btrfs.reason()));
        const QString source = btrfs.path() + QStringLiteral("/source");
        const QString destination = btrfs.path() + QStringLiteral("/copy");
        const QByteArray bytes = noise(4 << 20);
        QVERIFY(testsupport::writeFile(source, bytes));
        QCOMPARE(::chmod(QFile::encodeName(source).constData(), 0640), 0);
        QCOMPARE(::setxattr(QFile::encodeName(source).constData(), "user.xdg.tags", "red", 3, 0), 0);
        const KernelRefusing counted(std::numeric_limits<int>::max(), 0);
        QVERIFY(copyFile(source, destination));
        QCOMPARE(counted.calls, 0);
        const std::vector<fiemap_extent> extents = extentsOf(destination);
        QVERIFY(!extents.empty());
        quint64 shared = 0;
        for (const fiemap_extent& extent : extents)
            shared += (extent.fe_flags & FIEMAP_EXTENT_SHARED) ? extent.fe_length : 0;
        QCOMPARE(shared, quint64(bytes.size()));
        QVERIFY(testsupport::readFile(destination) == bytes);
        struct stat copy {};
        QCOMPARE(::stat(QFile::encodeName(destination).constData(), &copy), 0);
        QCOMPARE(int(copy.st_mode & 07777), 0640);
        char tags[8] = {};
        QCOMPARE(::getxattr(QFile::encodeName(destination).constData(), "user.xdg.tags", tags, sizeof tags), ssize_t(3));
    }

    // Where the kernel's copy does not serve, the copy reads and writes, from the first piece the
    // kernel does not move to the end: a source whose length its file system does not know
    // (/proc's files tell 0), another file system (a memory file system of the test's own: any copy
// across file systems, root alone),
    // a kernel without the call, and one that stops serving in the middle of a file, with an error
    // or with a piece of nothing. It is not asked again for the rest of that file.
    void fallsBackWhereTheKernelServesNot_data()
    {
        QTest::addColumn<QString>("where"); // "proc", "tmpfs", or "kernel" for the kernel below
        QTest::addColumn<int>("served");    // pieces the kernel moves before it stops serving
        QTest::addColumn<int>("refusal");   // its error number then, 0 for a piece of nothing
        QTest::newRow("a length of 0: /proc/version") << "proc" << 0 << 0;
        QTest::newRow("another file system") << "tmpfs" << 0 << 0;
        QTest::newRow("a kernel without the call") << "kernel" << 0 << ENOSYS;
        QTest::newRow("refused after a piece") << "kernel" << 1 << EOPNOTSUPP;
        QTest::newRow("refused after two pieces") << "kernel" << 2 << EXDEV;
        QTest::newRow("a piece of nothing after a piece") << "kernel" << 1 << 0;
    }
    void fallsBackWhereTheKernelServesNot()
    {
        QFETCH(QString, where);
        QFETCH(int, served);
        QFETCH(int, refusal);
        QString source = path(QStringLiteral("fallback source"));
        QString destination = path(QStringLiteral("fallback copy"));
        std::optional<testsupport::ScratchFileSystem> other;
        QByteArray bytes = noise((10 << 20) + 12345);
        if (where == QLatin1String("proc")) {
            source = QStringLiteral("/proc/version");
            QFile proc(source);
            QVERIFY(proc.open(QIODevice::ReadOnly));
            bytes = proc.readAll();
            QVERIFY(!bytes.isEmpty());
            QCOMPARE(QFileInfo(source).size(), qint64(0));
        } else {
            if (where == QLatin1String("tmpfs")) {
                other.emplace(QStringLiteral("tmpfs"));
                if (!other->mounted())
                    QSKIP(qPrintable(other->reason()));
                destination = other->path() + QStringLiteral("/copy");
            }
            QVERIFY(testsupport::writeFile(source, bytes));
        }
        std::optional<KernelRefusing> kernel;
        if (where == QLatin1String("kernel"))
            kernel.emplace(served, refusal);

        QVERIFY(copyFile(source, destination));
        QVERIFY(testsupport::readFile(destination) == bytes);
        if (kernel) {
            if (kernel->calls == 0)
                QSKIP("the temporary folder's file system clones");
            QCOMPARE(kernel->calls, served + 1);
        }
        QFile::remove(destination);
        QFile::remove(path(QStringLiteral("fallback source")));
    }

    // Each call on the copy that the system may refuse fails the copy, and the copy then leaves
    // nothing behind: a write that answers 0 (a disk with no room, as cp takes it; asked again,
    // it would answer the same for ever), a write that fails, the setting of its times, its
    // close (which may report a write that failed late), and a copy whose length another program
    // changed right after its close. The writes go through the loop where the kernel's copy does
    // not serve. From a worker, the system thread that moves the bytes holds a descriptor of its
    // own for the copy, and closes it after its last byte: the first close is that one's.
    void refusedCallOnTheCopyFailsIt_data()
    {
        using fs::DestinationStep;
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("error"); // the errno of the refusal; 0 for a write of nothing, or a
                                        // copy changed after its close
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("once");   // only the first such call is refused
        QTest::addColumn<bool>("worker"); // copied from a worker, else on the main stack
        QTest::newRow("a write of nothing") << int(DestinationStep::Write) << 0 << ENOSPC << false << false;
        QTest::newRow("a write that fails") << int(DestinationStep::Write) << EIO << EIO << false << false;
        QTest::newRow("the times refused") << int(DestinationStep::Times) << EPERM << EPERM << false << false;
        QTest::newRow("the close failing") << int(DestinationStep::Close) << EIO << EIO << false << false;
        QTest::newRow("the first close failing, its bytes' own") << int(DestinationStep::Close) << EIO << EIO << true
                                                                 << true;
        QTest::newRow("longer after its close") << int(DestinationStep::Close) << 0 << 0 << false << false;
    }
    void refusedCallOnTheCopyFailsIt()
    {
        using fs::DestinationStep;
        QFETCH(int, step);
        QFETCH(int, error);
        QFETCH(int, expected);
        QFETCH(bool, once);
        QFETCH(bool, worker);
        const QString source = path(QStringLiteral("refused source"));
        const QString destination = path(QStringLiteral("refused copy"));
        const QByteArray bytes = noise(300000);
        QVERIFY(testsupport::writeFile(source, bytes));
        const KernelRefusing kernel(0, ENOSYS);
        std::atomic<int> calls = 0;
        fs::setDestinationCall([&](DestinationStep made, const fs::SystemDestinationCall& system) -> ssize_t {
            if (int(made) != step)
                return system();
            if (++calls > 1 && once)
                return system();
            if (made == DestinationStep::Write && error == 0) {
                // Nothing written, for long enough that a copy asking again would end, whole.
                return calls < 1000 ? 0 : system();
            }
            if (made == DestinationStep::Close && error == 0) {
                const ssize_t closed = system();
                QFile grown(destination);
                return grown.open(QIODevice::Append) && grown.write("more", 4) == 4 ? closed : -1;
            }
            if (made == DestinationStep::Close)
                system();
            errno = error;
            return -1;
        });
        const auto systemCall = qScopeGuard([] { fs::setDestinationCall({}); });
        fs::CopyResult copy;
        if (worker) {
            bool done = false;
            platform::Thread thread;
            thread.setRunHandler([&] {
                copy = copyTelling(source, destination);
                done = true;
            });
            thread.Run();
            QVERIFY(platform::waitUntil([&] { return done; }, 20000));
        } else {
            copy = copyTelling(source, destination);
        }
        QVERIFY(!copy.copied);
        const fs::CopyFailure& failure = copy.failure;
        QVERIFY(calls > 0);
        QCOMPARE(failure.error, expected);
        QVERIFY(failure.atMadeFile);
        QCOMPARE(failure.cleanUp.what, fs::RemovalOutcome::Removed);
        QVERIFY(!QFileInfo::exists(destination));
        QVERIFY(testsupport::readFile(source) == bytes);
    }

    // A call put in a seam runs on with all it holds where a test takes it away meanwhile (here
    // from within the call itself); the copies after that make the system's call.
    void callTakenAwayWhileItRunsRunsOn()
    {
        const QString source = path(QStringLiteral("seam source"));
        QVERIFY(testsupport::writeFile(source, "bytes"));
        int told = 0;
        QByteArray held;
        fs::setSourceOpenCall([&told, &held, own = QByteArray(4096, 'h')](const QByteArray&) {
            fs::setSourceOpenCall({});
            ++told;
            held = own;
        });
        const auto systemCall = qScopeGuard([] { fs::setSourceOpenCall({}); });
        QVERIFY(copyTelling(source, path(QStringLiteral("seam copy"))).copied);
        QVERIFY(copyTelling(source, path(QStringLiteral("seam copy again"))).copied);
        QCOMPARE(told, 1);
        QCOMPARE(held, QByteArray(4096, 'h'));
    }
};

QTEST_GUILESS_MAIN(FileCopyTest)
#include "tst_filecopy.moc"
