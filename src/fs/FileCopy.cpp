#include "fs/FileCopy.h"

#include "fs/CallSeams.h"
#include "fs/CheckedRemoval.h"
#include "fs/EntryPaths.h"
#include "fs/FileDescriptor.h"
#include "fs/SourceTraits.h"
#include "fs/SystemThreadCall.h"
#include "platform/Threads.h"

#include <QFile>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <linux/fs.h>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace fs {

namespace {

// Records why a copy failed: error is the errno of the call just made, or 0. Always false, for
// the caller to return.
bool fail(CopyFailure& failure, int error, bool atDestination)
{
    failure = CopyFailure{error, atDestination};
    return false;
}

CallSeam<DestinationCall> destinationSeam;

// Makes the step's call by the system's way, or where a call is put in its place, by that.
template <typename System>
ssize_t onDestination(const std::shared_ptr<const DestinationCall>& call, DestinationStep step, const System& system)
{
    return call ? (*call)(step, SystemDestinationCall(system)) : system();
}

template <typename System>
ssize_t onDestination(DestinationStep step, const System& system)
{
    return onDestination(destinationSeam.current(), step, system);
}

CallSeam<KernelCopyCall> kernelCopySeam;
CallSeam<SourceOpenCall> sourceOpenSeam;
CallSeam<PageCacheAskedCall> pageCacheAskedSeam;

using Clock = std::chrono::steady_clock;

// The bytes of a copy move in pieces, on a system thread while the worker that copies waits,
// parked: a slow disk (an SD card, a USB stick) may hold a call for as long as its bytes take,
// and the window goes on meanwhile. A piece is sized to take about this long at the rate the
// pieces before it went, so that a Stop, which waits for the piece under way, ends the copy
// within a tenth of a second; a piece that took long makes the next smaller.
constexpr Clock::duration kPieceTime = std::chrono::milliseconds(25);
// The first piece, before anything tells the rate; the smallest, which a slow disk of a few
// hundred KiB a second still moves in about that time; and the largest, which the page cache
// moves in a few milliseconds, as few calls as cp makes for a large file.
constexpr off_t kFirstPiece = 1 << 20;
constexpr off_t kLeastPiece = 16 << 10;
constexpr off_t kMostPiece = 64 << 20;
// A hand-over to the system thread moves pieces for this long at most, starting with one piece
// and twice as long each time. Each costs a wake of the window's thread, which under load waits
// for a processor: a large file from the page cache goes in a few, not one per piece. A Stop does
// not wait for a hand-over to end, only for its piece under way.
constexpr Clock::duration kLongestHandOver = std::chrono::milliseconds(200);
// A disk whose pieces came at this rate or faster reads ahead of them: its read-ahead takes a
// few tens of milliseconds.
constexpr double kReadAheadRate = 64 << 20;
// Where the kernel does not serve, the bytes go through a buffer of this size at most, read and
// written as cp does.
constexpr size_t kLoopChunk = 128 << 10;

// A piece tells the disk's rate only where it took this long at least: one that came sooner came
// from what stood ready below it (bytes the kernel's read-ahead already had, a throttle's
// allowance, a disk's own cache), not at the rate the disk goes.
constexpr Clock::duration kTellingTime = kPieceTime / 5;

// What the page cache holds of the open file from offset on, of length at most, page by page
// (mincore): those bytes a piece moves at the cache's speed, whatever the disk behind it. A page
// that the kernel's read-ahead still reads stands in it already. Where the file system cannot tell
// (a file it does not map), it holds nothing, as far as this knows, and known() is false.
class CachedPages {
public:
    CachedPages(int descriptor, off_t offset, off_t length) : offset_(offset), end_(offset + length)
    {
        const off_t start = offset / kPage * kPage;
        const size_t span = size_t(end_ - start);
        void* const mapped = ::mmap(nullptr, span, PROT_READ, MAP_SHARED, descriptor, start);
        if (mapped == MAP_FAILED)
            return;
        pages_.resize(size_t((off_t(span) + kPage - 1) / kPage));
        if (::mincore(mapped, span, pages_.data()) != 0)
            pages_.clear();
        ::munmap(mapped, span);
        start_ = start;
    }

    bool known() const { return !pages_.empty(); }
    // How many bytes from offset on stand in the cache one after another.
    off_t head() const
    {
        const auto firstOut = std::find_if(pages_.begin(), pages_.end(), [](unsigned char in) { return !(in & 1); });
        return known() ? std::clamp<off_t>(start_ + off_t(firstOut - pages_.begin()) * kPage - offset_, 0, end_ - offset_) : 0;
    }
    // How many of the bytes from `from` on, `length` of them, stood in the cache, wherever they lie;
    // those beyond what was asked count as standing in it: nothing tells that they came from the
    // disk.
    off_t within(off_t from, off_t length) const
    {
        if (!known())
            return 0;
        const off_t to = from + length;
        off_t in = std::max<off_t>(0, to - std::max(from, end_)) + std::max<off_t>(0, std::min(to, offset_) - from);
        for (off_t page = std::max(from, offset_) / kPage * kPage; page < std::min(to, end_); page += kPage) {
            if (pages_[size_t((page - start_) / kPage)] & 1)
                in += std::min({page + kPage, to, end_}) - std::max({page, from, offset_});
        }
        return in;
    }

private:
    static inline const off_t kPage = off_t(::sysconf(_SC_PAGESIZE));
    const off_t offset_;
    const off_t end_;
    off_t start_ = 0;
    std::vector<unsigned char> pages_;
};

// The length of a copy's next piece, learnt from how long the pieces before it took: at most
// twice the last one. A piece from the page cache tells nothing of the disk behind it, so of the
// bytes that are not in the cache a piece takes no more than the slowest rate seen on these
// volumes moves in kPieceTime, or before any was seen, kFirstPiece: a file whose head was read
// before grows its pieces over the head, and the first piece past it would otherwise ask the
// disk for as much as the cache gave in that time.
// A rate is learnt only from a piece whose bytes all came from the disk, none of them from the
// cache as it began, and that took long enough to tell it (kTellingTime). The time of a piece
// that the cache served in part is the cache's as much as the disk's: counted as the disk's, a
// page the cache held beyond one it had not made a cached head look like a disk as fast as the
// cache, and a few pages it had not, in a piece it held, made a disk of a gigabyte a second look
// like one of a megabyte, whose pieces then took thousands of calls.
class PieceLength {
public:
    // slowest: the slowest rate the run has seen between these volumes, in bytes a second; 0 for
    // none yet.
    explicit PieceLength(double slowest) : slowest_(slowest) {}

    // The next piece, where the first cached bytes of it stand in the page cache.
    off_t next(off_t cached) const
    {
        const off_t piece = std::min(length_, cached + fromTheDisk());
        Q_ASSERT(piece > 0 && piece <= kMostPiece);
        return piece;
    }
    off_t most() const { return length_; }
    // The most bytes a piece takes of those the cache does not hold.
    off_t fromTheDisk() const
    {
        if (slowest_ <= 0)
            return kFirstPiece;
        return std::max(kLeastPiece, off_t(slowest_ * std::chrono::duration<double>(kPieceTime).count()));
    }
    // A piece of bytes has taken time, and cached of them stood in the page cache as it began.
    void took(off_t bytes, off_t cached, Clock::duration time)
    {
        if (bytes <= 0)
            return;
        const double ticks = double(std::max<Clock::rep>(time.count(), 1));
        const double ideal = double(bytes) * double(kPieceTime.count()) / ticks;
        length_ = off_t(std::clamp(ideal, double(kLeastPiece), double(std::min(2 * length_, kMostPiece))));
        Q_ASSERT(length_ >= kLeastPiece && length_ <= kMostPiece);
        if (time < kTellingTime || cached > 0)
            return;
        const double rate = double(bytes) * double(Clock::period::den) / ticks;
        if (slowest_ <= 0 || rate < slowest_)
            slowest_ = rate;
    }
    double slowest() const { return slowest_; }

private:
    off_t length_ = kFirstPiece;
    double slowest_;
};

// The bytes of the copy where the kernel does not serve. On the heap, and made when first needed,
// which most copies never are.
class LoopBuffer {
public:
    char* data()
    {
        if (bytes_.empty())
            bytes_.resize(kLoopChunk);
        return bytes_.data();
    }

private:
    std::vector<char> bytes_;
};

// The bytes of one copy: the open source and the new, empty copy, and what the copy read of the
// source before its first byte.
struct ByteCopy {
    int from = -1;
    int to = -1;
    // The source's length when the copy began; 0 where it is read until it ends.
    off_t length = 0;
    // Its blocks cover less than its length: it may have holes to keep.
    bool mayHaveHoles = false;
    // The file systems of the two.
    dev_t fromDevice = 0;
    dev_t toDevice = 0;
};

// The ways a copy's bytes may go between its two file systems, as the copies of the run before it
// found them: whether a clone may be tried, and the kernel's copy, and the slowest rate in bytes a
// second that bytes went from the one's disk (0 for none seen yet).
struct WaysOpen {
    bool clone = true;
    bool kernel = true;
    double slowestRate = 0;
};

// The moving of one copy's bytes, piece by piece (movePiece), the pieces' system calls made on a
// system thread while the worker waits for them, parked (movePieces). For that it owns all it uses
// (ownDescriptors): descriptors of its own for the two files, and the calls put in place of the
// system's when the copy began, as a Stop unwinds the worker's wait at once: abandoned, the piece
// under way ends after its call under way. What it learnt of the two file systems it tells the
// worker, which keeps what the run knows of them.
class ByteMover {
public:
    // Without descriptors of its own it uses the caller's, and moves the bytes where it is called.
    ByteMover(const ByteCopy& bytes, const WaysOpen& ways, bool ownDescriptors)
        : length(bytes.length),
          ownFrom_(ownDescriptors ? ::fcntl(bytes.from, F_DUPFD_CLOEXEC, 0) : -1),
          ownTo_(ownDescriptors ? ::fcntl(bytes.to, F_DUPFD_CLOEXEC, 0) : -1),
          from_(ownDescriptors ? ownFrom_.get() : bytes.from),
          to_(ownDescriptors ? ownTo_.get() : bytes.to),
          kernelCall_(kernelCopySeam.current()),
          destinationCall_(destinationSeam.current()),
          pageCacheAsked_(pageCacheAskedSeam.current()),
          mayHaveHoles_(bytes.mayHaveHoles),
          mayClone_(ways.clone),
          kernelServes_(ways.kernel && bytes.length > 0),
          pieces_(ways.slowestRate)
    {
        if (from_ < 0 || to_ < 0)
            unopened_ = errno;
    }

    // Moves pieces of the source's bytes into the new copy for as long as a hand-over may take,
    // one piece at least (kLongestHandOver); done then tells that the copy has ended.
    void movePieces()
    {
        // Marked under way here, where the pieces run, not where they are handed over: a Stop
        // may unwind the hand-over before it starts them, and its wait would then never end. One
        // that comes first finds the copy abandoned at its first step.
        {
            const std::lock_guard<std::mutex> hold(lock_);
            pieceUnderWay_ = true;
        }
        const struct Ended {
            ByteMover& mover;
            ~Ended() { mover.pieceEnded(); }
        } ended{*this};
        const Clock::time_point start = Clock::now();
        do
            movePiece();
        while (!done && Clock::now() - start < handOver_);
        handOver_ = std::min(2 * handOver_ + kPieceTime, kLongestHandOver);
    }

    // Moves the next piece of the source's bytes into the new copy, and with the last one closes
    // its own descriptors; done then tells that the copy has ended, moved whether all its bytes
    // are in it, failure why not. The first piece tries a clone; each moves bytes for about
    // kPieceTime, and looks for the next range of data where a range ends. Before each step,
    // the clone's included, it looks whether the copy was abandoned: a Stop ends it there, after
    // the call under way, as a copy that failed.
    void movePiece()
    {
        const Clock::time_point start = Clock::now();
        off_t left = -1;
        std::optional<CachedPages> cache;
        // Whether the cache was asked where the piece began. Bytes it was not asked of may have
        // come from it: they count as cached, which tells no rate.
        bool asked = true;
        off_t cached = 0;
        off_t movedNow = 0;
        while (!done) {
            if (abandoned) {
                fail(0, false);
                break;
            }
            if (!begun_) {
                begun_ = true;
                begin();
            } else if (left < 0) {
                // Where the rest of a small file is no longer than a piece takes from the disk at
                // the slowest rate, no cached head can carry a piece further than that: the cache
                // is not asked (a map, a look and an unmap, each small file's cost). Its bytes
                // then tell no rate, which a larger file's first piece learns.
                const off_t rest = length - offset_;
                if (!untilItEnds_ && (rest > kSmallFile || rest > pieces_.fromTheDisk())) {
                    const off_t span = std::min(pieces_.most(), length - offset_);
                    if (pageCacheAsked_)
                        (*pageCacheAsked_)(offset_, span);
                    cache.emplace(from_, offset_, span);
                }
                asked = cache.has_value();
                left = pieces_.next(cache ? cache->head() : 0);
            } else if (left == 0) {
                break;
            } else if (!inRange()) {
                nextRange();
            } else if (const off_t at = offset_; const off_t step = moveStep(left)) {
                Q_ASSERT(step > 0 && step <= left);
                left -= step;
                movedNow += step;
                cached += !asked ? step : cache ? cache->within(at, step) : 0;
            }
        }
        pieces_.took(movedNow, cached, Clock::now() - start);
        if (!done && length > kFirstPiece)
            readAhead(pieces_.slowest() >= kReadAheadRate);
    }

    // Waits, on whichever thread, until the pieces handed over (movePieces) have returned (or
    // thrown): abandoned first, after the call under way, or at once where none has begun.
    void waitForPiece()
    {
        std::unique_lock<std::mutex> hold(lock_);
        pieceEndedSignal_.wait(hold, [this] { return !pieceUnderWay_; });
    }

    std::atomic<bool> abandoned{false};
    // Told by the pieces: whether the copy has ended; whether the copy then holds the source's
    // bytes, and its length; else why not. Where the file system refused a clone, or the kernel
    // its copy, the error.
    bool done = false;
    bool moved = false;
    off_t length;
    CopyFailure failure;
    int cloneRefusal = 0;
    int kernelRefusal = 0;
    // The slowest rate the pieces went from the disk, in bytes a second, the run's before included.
    double slowestRate() const { return pieces_.slowest(); }

private:
    void pieceEnded()
    {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            pieceUnderWay_ = false;
        }
        pieceEndedSignal_.notify_all();
    }

    // Ends the copy, as moved or not; false for the caller to return.
    bool finish(bool whole)
    {
        done = true;
        moved = whole && closeOwnDescriptors();
        return moved;
    }
    bool fail(int error, bool atDestination) { return finish(fs::fail(failure, error, atDestination)); }

    // The copy's own descriptor is closed here, where a write failure that the file system
    // tells only at a close (NFS) comes out: the close that reports it consumes it.
    bool closeOwnDescriptors()
    {
        if (!ownTo_.valid())
            return true;
        ownFrom_.close();
        return onDestination(destinationCall_, DestinationStep::Close, [this] { return ownTo_.close() ? 0 : ssize_t(-1); }) == 0
               || fs::fail(failure, errno, true);
    }

    // Where the file system can, the copy is a clone of the source, made at once. Else each range
    // of data is copied on its own, so a hole in the source, which has no blocks, stays a hole in
    // the copy; a hole at its end is the copy's length alone. A length of 0 may be a file
    // system's way of not knowing it (/proc's files): such a source is read until it ends.
    // False where the copy has ended.
    bool begin()
    {
        if (from_ < 0 || to_ < 0)
            return fail(unopened_, from_ >= 0);
        // The read ahead of a file no longer than a first piece ends at its end.
        if (length > kFirstPiece)
            readAhead(pieces_.slowest() >= kReadAheadRate);
        if (length <= 0) {
            untilItEnds_ = true;
            offset_ = 0;
            return true;
        }
        // Any refusal (another file system, one that cannot clone, blocks that do not line up)
        // leaves the copy as empty as it was.
        if (mayClone_) {
            if (::ioctl(to_, FICLONE, from_) == 0)
                return finish(true);
            cloneRefusal = errno;
        }
        // A source whose blocks cover its length has no hole to look for, as cp judges it: its
        // bytes go in one range, without asking the file system where its data lies.
        if (!mayHaveHoles_) {
            offset_ = 0;
            rangeEnd_ = length;
            searchedTo_ = length;
        }
        return true;
    }

    // Whether the kernel reads ahead of what a piece asks of the source. A read ahead of the
    // piece takes the disk's time before the piece's own bytes come: several MiB, whole seconds
    // on a slow disk. So until a piece from the disk has shown it fast, a piece reads its own
    // bytes alone.
    void readAhead(bool ahead)
    {
        if (readingAhead_ == ahead)
            return;
        readingAhead_ = ahead;
        ::posix_fadvise(from_, 0, 0, ahead ? POSIX_FADV_NORMAL : POSIX_FADV_RANDOM);
    }

    bool inRange() const { return untilItEnds_ || offset_ < rangeEnd_; }

    // Finds the next range of data after the last, or where none is left, ends the copy.
    void nextRange()
    {
        if (searchedTo_ >= length) {
            finish(true);
            return;
        }
        off_t data = ::lseek(from_, searchedTo_, SEEK_DATA);
        off_t end = length;
        if (data < 0) {
            // Nothing but a hole is left; a file system that cannot tell has data throughout.
            if (errno == ENXIO) {
                finishWithHole();
                return;
            }
            data = searchedTo_;
        } else {
            if (data >= length) {
                finishWithHole();
                return;
            }
            const off_t hole = ::lseek(from_, data, SEEK_HOLE);
            if (hole >= 0)
                end = std::min(hole, length);
        }
        offset_ = data;
        rangeEnd_ = end;
        searchedTo_ = end;
    }

    void finishWithHole()
    {
        if (::ftruncate(to_, length) != 0)
            failToWrite(errno);
        else
            finish(true);
    }

    // Ends the copy on a write to it that failed with error. A volume without room for the rest
    // of the copy may refuse a write for another reason than room (fusefat answers EPERM once it
    // is full): where the room it shows this user is less than the rest of the copy needs, the
    // refusal is a full disk.
    void failToWrite(int error)
    {
        struct statvfs room {};
        const off_t rest = std::max<off_t>(length - offset_, 1);
        if (error == EPERM && ::fstatvfs(to_, &room) == 0 && off_t(room.f_bavail) * off_t(room.f_frsize) < rest)
            error = ENOSPC;
        fail(error, true);
    }

    // Moves bytes of the range from offset_ on to the same offsets of the copy, most at most: by
    // one call of the kernel's copy while it serves, and from the first call it does not serve
    // (it refuses, fails, or moves nothing) to the end of the copy by a read and its writes, which
    // tell which side fails, if either does. A source that ends before the range does is shorter
    // than it said, which fails the copy. Read until it ends, the source's end ends the copy, and
    // length is then where it ends. The bytes moved, or 0.
    off_t moveStep(off_t most)
    {
        // A step moves some of the piece, within the range of data it is in, which ends no later
        // than the file's length.
        Q_ASSERT(most > 0);
        Q_ASSERT(untilItEnds_ || (offset_ < rangeEnd_ && rangeEnd_ <= length));
        if (kernelServes_) {
            off_t fromOffset = offset_;
            off_t toOffset = offset_;
            const size_t size = size_t(std::min(rangeEnd_ - offset_, most));
            const ssize_t stepped = kernelCall_ ? (*kernelCall_)(from_, &fromOffset, to_, &toOffset, size)
                                              : ::copy_file_range(from_, &fromOffset, to_, &toOffset, size, 0);
            if (stepped > 0) {
                offset_ += stepped;
                return stepped;
            }
            if (stepped < 0 && errno == EINTR)
                return 0;
            if (stepped < 0)
                kernelRefusal = errno;
            kernelServes_ = false;
        }
        // The source was opened non-blocking, so that a FIFO put in its place could not hang the
        // open. A clone and the kernel's copy read a regular file whatever its flags; a read
        // passes them to the file system (a FUSE volume's program hears them, a file of /proc
        // may answer that it has nothing yet), so the loop reads it blocking.
        if (!readsBlocking_) {
            if (::fcntl(from_, F_SETFL, 0) != 0) {
                fail(errno, false);
                return 0;
            }
            readsBlocking_ = true;
        }
        const off_t chunk = std::min<off_t>(most, kLoopChunk);
        const size_t wanted = size_t(untilItEnds_ ? chunk : std::min(rangeEnd_ - offset_, chunk));
        const ssize_t got = untilItEnds_ ? ::read(from_, buffer_.data(), wanted)
                                         : ::pread(from_, buffer_.data(), wanted, offset_);
        if (got < 0) {
            if (errno != EINTR)
                fail(errno, false);
            return 0;
        }
        if (got == 0) {
            if (!untilItEnds_)
                fail(0, false);
            else {
                length = offset_;
                finish(true);
            }
            return 0;
        }
        if (!writeAllAt(buffer_.data(), got, offset_)) {
            failToWrite(errno);
            return 0;
        }
        offset_ += got;
        return got;
    }

    bool writeAllAt(const char* data, ssize_t size, off_t offset)
    {
        while (size > 0) {
            const ssize_t written = onDestination(destinationCall_, DestinationStep::Write, [&] {
                return ::pwrite(to_, data, static_cast<size_t>(size), offset);
            });
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            // Nothing written and no error: the disk has no room, as cp takes it. Asked again, it
            // would answer the same for ever.
            if (written == 0) {
                errno = ENOSPC;
                return false;
            }
            data += written;
            size -= written;
            offset += written;
        }
        return true;
    }

    FileDescriptor ownFrom_;
    FileDescriptor ownTo_;
    const int from_;
    const int to_;
    const std::shared_ptr<const KernelCopyCall> kernelCall_;
    const std::shared_ptr<const DestinationCall> destinationCall_;
    const std::shared_ptr<const PageCacheAskedCall> pageCacheAsked_;
    const bool mayHaveHoles_;
    const bool mayClone_;
    bool kernelServes_;
    int unopened_ = 0; // the error of a descriptor of its own that could not be made
    bool begun_ = false;
    bool untilItEnds_ = false;
    bool readsBlocking_ = false;
    std::optional<bool> readingAhead_;
    off_t offset_ = 0;     // the next byte to move
    off_t rangeEnd_ = 0;   // the end of the range of data offset_ lies in
    off_t searchedTo_ = 0; // where the next range of data is looked for
    PieceLength pieces_;
    Clock::duration handOver_{0};
    LoopBuffer buffer_;
    std::mutex lock_;
    std::condition_variable pieceEndedSignal_;
    bool pieceUnderWay_ = false;
};

// Puts the source's bytes into the new, empty copy (ByteMover), piece by piece: from a worker,
// the pieces' system calls on a system thread while the worker waits, parked, and the other
// threads get a turn after each hand-over; elsewhere (a system thread that copies many small
// files for a worker, or the main stack) right here. ways: what the caller's run knows of the two
// file systems, where it keeps that, and learns from this copy. The length the copy has now, or
// where it failed, nothing and failure says why.
std::optional<off_t> copyBytes(const ByteCopy& bytes, CopyWays* ways, CopyFailure& failure)
{
    const dev_t fromDevice = bytes.fromDevice;
    const dev_t toDevice = bytes.toDevice;
    const bool handedOver = platform::inWorker();
    const WaysOpen open = ways ? WaysOpen{ways->mayClone(fromDevice, toDevice), ways->mayCopyInKernel(fromDevice, toDevice),
                                          ways->slowestRate(fromDevice, toDevice)}
                               : WaysOpen{};
    const auto mover = std::make_shared<ByteMover>(bytes, open, handedOver);
    while (!mover->done) {
        if (!handedOver) {
            mover->movePiece();
            continue;
        }
        try {
            platform::runOnSystemThread([mover] { mover->movePieces(); });
        } catch (...) {
            // A Stop unwinds the wait at once. The piece under way ends before the clean-up
            // removes the copy, so that nothing writes to the copy once it is gone, nor
            // changes its status-change time, which tells it from a later file where nothing
            // finer does.
            mover->abandoned = true;
            const platform::StopsHeld finishFirst;
            platform::runOnSystemThread([mover] { mover->waitForPiece(); });
            throw;
        }
        platform::YieldToNextThread();
    }
    if (ways && mover->cloneRefusal)
        ways->cloneRefused(fromDevice, toDevice, mover->cloneRefusal);
    if (ways && mover->kernelRefusal)
        ways->kernelCopyRefused(fromDevice, toDevice, mover->kernelRefusal);
    if (ways)
        ways->rateSeen(fromDevice, toDevice, mover->slowestRate());
    if (!mover->moved) {
        fail(failure, mover->failure.error, mover->failure.destination);
        return std::nullopt;
    }
    return mover->length;
}

// The system calls of the flushes: fsync writes a copy's attributes (its length, group, list and
// permission bits) with its data. fdatasync would leave all but the length to the file system's
// own time, so a crash right after a move could find the copy without them. syncfs writes a whole
// file system so, with every folder's entries.
constexpr SystemFlush kSystemFlush = &::fsync;
constexpr SystemFlush kFileSystemFlush = &::syncfs;

int systemFlush(int descriptor, SystemFlush system)
{
    return system(descriptor) == 0 ? 0 : errno;
}

CallSeam<FlushCall> flushSeam;

int flushWith(int descriptor, SystemFlush system)
{
    return runOnSystemThread(descriptor, [call = flushSeam.current(), system](int own) {
        return call ? (*call)(own, system) : systemFlush(own, system);
    });
}

// Removes the file a failed copy made, where its name still names that very file, proven so:
// whatever another program has put in its place stays (FolderWalk::remove). failure
// tells what became of it.
void removeMadeFile(const QByteArray& path, const EntryIdentity& made, CopyFailure& failure)
{
    FolderWalk folder(folderOf(path));
    RemovalOutcome removal = folder.remove(nameOf(path), {made, std::nullopt, true});
    if (!removal.asideName.isEmpty())
        removal.asideName = folder.pathOf(removal.asideName);
    failure.cleanUp = std::move(removal);
}

// Records in made when the copy open as out last changed, where the file system gives neither a
// handle nor a birth time: that alone then tells the copy from a file made later under its number.
void recordLastChange(int out, EntryIdentity& made)
{
    struct stat st {};
    if (!made.handle && !made.born.known() && ::fstat(out, &st) == 0)
        made.lastOwnChange = st.st_ctim;
}

// Where a call reaches a request's file: by its last name in its folder's descriptor, where the
// caller holds one, else by its whole path.
struct Reached {
    int folder;
    const char* name;
};

Reached reached(int folder, const QByteArray& path)
{
    if (folder < 0)
        return {AT_FDCWD, path.constData()};
    return {folder, path.constData() + path.lastIndexOf('/') + 1};
}

// One file's copy, from its request to its result: it opens the source (openSource), makes the
// destination (makeDestination), fills it (fill), and where any step fails, or a Stop unwinds
// it, leaves nothing (leaveNothing).
class FileCopy {
public:
    FileCopy(const CopyRequest& request, CopyResult& result)
        : request_(request),
          result_(result),
          recordsAsItOpens_(request.recordAsItOpens && !request.recorded),
          source_(reached(request.sourceFolder, request.source)),
          destination_(reached(request.destinationFolder, request.destination))
    {
    }
    // The source is closed off the window's thread too: a FUSE volume's program hears of the
    // close, and may pause in it.
    ~FileCopy()
    {
        if (!in_ || !in_->valid())
            return;
        const platform::StopsHeld closeFirst;
        offTheWindow([&] { in_.reset(); });
    }
    FileCopy(const FileCopy&) = delete;
    FileCopy& operator=(const FileCopy&) = delete;

    bool run()
    {
        if (request_.source.isEmpty() || request_.destination.isEmpty())
            return fail(result_.failure, 0, false);
        // The source's open and looks run on a system thread, as do the copy's last steps; the
        // bytes' pieces and the flush are handed over on their own (copyBytes, flushToDisk). The
        // copy is made and given its access right here, back to back: no other worker's turn
        // comes between the two.
        if (!offTheWindow([&] { return openSource(); }))
            return false;
        if (!makeDestination()) {
            leaveNothing();
            return false;
        }
        bool filled = false;
        try {
            filled = fill();
        } catch (...) {
            leaveNothing();
            throw;
        }
        if (!filled) {
            leaveNothing();
            return false;
        }
        result_.made = copy_;
        result_.read = opened_;
        result_.readStatus = sourceInfo_;
        return true;
    }

private:
    // Opens the source, checks that it is a regular file (and the one recorded, unchanged), and
    // reads what its copy keeps of it. Nothing is made yet: a failure leaves nothing to remove.
    bool openSource()
    {
        CopyFailure& failure = result_.failure;
        if (const auto opening = sourceOpenSeam.current())
            (*opening)(request_.source);
        // Non-blocking so that a FIFO given as the source cannot hang the open; it is refused
        // below like any other item that is not a regular file. Where nothing recorded tells what
        // the name stood for, a link there is not followed.
        in_.emplace(::openat(source_.folder, source_.name,
                             O_RDONLY | O_CLOEXEC | O_NONBLOCK | (recordsAsItOpens_ ? O_NOFOLLOW : 0)));
        // A link there now is a source that changed since its folder was listed, not one that
        // could not be read: told with no error, as any other change.
        if (!in_->valid())
            return fail(failure, recordsAsItOpens_ && errno == ELOOP ? 0 : errno, false);
        if (!readEntry(in_->get(), "", sourceInfo_, opened_, false))
            return fail(failure, errno, false);
        if (request_.withHandle)
            opened_.handle = handleOf(in_->get(), "");
        if (!S_ISREG(sourceInfo_.st_mode))
            return fail(failure, 0, false);
        if (request_.smallOnly && sourceInfo_.st_size > kSmallFile) {
            result_.tooLong = true;
            return fail(failure, 0, false);
        }
        // The file opened is the one recorded, as it was: not one that another program exchanged
        // with it in between, whose copy a move would take for its source's before deleting that.
        if (request_.recorded && !isRecordedUnchanged(*request_.recorded, sourceInfo_, opened_))
            return fail(failure, 0, false);
        if (request_.namedElsewhere && sourceInfo_.st_nlink > 1) {
            result_.read = opened_;
            result_.readStatus = sourceInfo_;
            if (request_.namedElsewhere()) {
                result_.severalNames = true;
                return fail(failure, 0, false);
            }
        }
        // Read before the first byte: reading may move the source's access time.
        traits_.emplace(in_->get(), sourceInfo_);
        return true;
    }

    // O_EXCL: a new regular file or nothing. Whatever has the name already (a file, the source
    // itself, a link, a FIFO) stays as it is, and a link is not followed. Open to its owner alone
    // from the start, it takes the source's group, attributes, list and permission bits before a
    // byte is in it: a private file's copy is never readable by others, not even while it fills.
    // False where nothing was made, or what was made could not be read.
    bool makeDestination()
    {
        out_.emplace(::openat(destination_.folder, destination_.name, O_WRONLY | O_CLOEXEC | O_CREAT | O_EXCL, 0600));
        if (!out_->valid())
            return fail(result_.failure, errno, true);
        made_ = true;
        if (readEntry(out_->get(), "", madeInfo_, copy_))
            return true;
        madeError_ = errno;
        return fail(result_.failure, madeError_, true);
    }

    // Fills the copy just made from the open source, closes it, and checks that its name still
    // names it (its device, number and birth time), now with the length the source had and,
    // unless the caller checks the source itself, still has.
    bool fill()
    {
        CopyFailure& failure = result_.failure;
        SourceTraits& traits = *traits_;
        if (const int error = traits.giveGroupAndAttributes(out_->get(), madeInfo_))
            return fail(failure, error, true);
        if (const int error = traits.giveAccess(out_->get()))
            return fail(failure, error, true);
        const off_t sourceLength = sourceInfo_.st_size;
        const std::optional<off_t> length = copyBytes({.from = in_->get(),
                                                       .to = out_->get(),
                                                       .length = sourceLength,
                                                       .mayHaveHoles = sourceInfo_.st_blocks * 512 < sourceLength,
                                                       .fromDevice = sourceInfo_.st_dev,
                                                       .toDevice = madeInfo_.st_dev},
                                                      request_.ways, failure);
        if (!length)
            return false;
        // Every write moved the copy's times. Set before the flush, so that it writes them too.
        const ssize_t timed = offTheWindow([&] {
            const ssize_t set = onDestination(DestinationStep::Times, [&] {
                const int error = traits.giveTimes(out_->get());
                errno = error;
                return error ? ssize_t(-1) : 0;
            });
            if (set == 0)
                recordLastChange(out_->get(), copy_);
            return set;
        });
        if (timed != 0)
            return fail(failure, errno, true);
        // A Stop during the flush takes effect at once: the flush holds a descriptor of its own,
        // and ends on its own.
        if (request_.flush == CopyFlush::Disk) {
            if (const int error = flushToDisk(out_->get()))
                return fail(failure, error, true);
        }
        return offTheWindow([&] { return closeAndCheck(*length); });
    }

    // Closes the copy filled to length and checks that its name still names it, with that length.
    bool closeAndCheck(off_t length)
    {
        CopyFailure& failure = result_.failure;
        if (onDestination(DestinationStep::Close, [&] { return out_->close() ? 0 : ssize_t(-1); }) != 0)
            return fail(failure, errno, true);

        // Its birth time, where the volume keeps one, tells it from a file put under its name
        // since as well as its handle would: another program's file made there within the same
        // tick of the volume's clock is one it could as well have put there right after this
        // look. Its handle, read from the descriptor, stays in its identity for every removal.
        struct stat copied {};
        EntryIdentity named;
        if (!readEntry(destination_.folder, destination_.name, copied, named, !copy_.born.known()))
            return fail(failure, errno, true);
        if (!sameIdentity(copy_, named))
            return fail(failure, 0, true);
        const bool sourceChecked = request_.recorded || recordsAsItOpens_;
        struct stat original {};
        if (!sourceChecked && ::fstat(in_->get(), &original) != 0)
            return fail(failure, errno, false);
        if (!sourceChecked && original.st_size != sourceInfo_.st_size)
            return fail(failure, 0, false);
        if (copied.st_size != length)
            return fail(failure, 0, true);
        return true;
    }

    // A copy that fails, or is stopped (a Stop unwinds the worker from a yield), leaves nothing
    // behind, so that a retry finds the name free; once begun, the removal finishes before a Stop
    // takes effect. Closed first: a FUSE file system only hides a file removed while it is open,
    // under a name of its own, until the close reaches its program. The file made is known by the
    // descriptor the copy holds: where its status could not be read (a FUSE volume's program that
    // refuses it, a pulled disk), it is read again through it, and where it still cannot be, the
    // file stays, named as what the copy could not remove.
    void leaveNothing()
    {
        if (!made_)
            return;
        const platform::StopsHeld finishFirst;
        offTheWindow([&] {
            if (out_->valid()) {
                struct stat again {};
                if (copy_.type == 0)
                    readEntry(out_->get(), "", again, copy_);
                recordLastChange(out_->get(), copy_);
                out_->close();
            }
            if (copy_.type == 0) {
                result_.failure.cleanUp = {RemovalOutcome::Kept, RemovalOutcome::Refused, madeError_, {}, 0};
                return;
            }
            result_.made = copy_;
            removeMadeFile(request_.destination, copy_, result_.failure);
        });
    }

    const CopyRequest& request_;
    CopyResult& result_;
    const bool recordsAsItOpens_;
    const Reached source_;
    const Reached destination_;
    std::optional<FileDescriptor> in_;
    struct stat sourceInfo_ {};
    EntryIdentity opened_;
    std::optional<SourceTraits> traits_;
    std::optional<FileDescriptor> out_;
    bool made_ = false;
    struct stat madeInfo_ {};
    EntryIdentity copy_;
    int madeError_ = 0;
};

} // namespace

CopyWays::Refused CopyWays::refused(dev_t from, dev_t to) const
{
    const auto known = refused_.find({from, to});
    return known == refused_.end() ? Refused{} : known->second;
}

void CopyWays::cloneRefused(dev_t from, dev_t to, int error)
{
    // No clones on that file system, or none across the two; EINVAL and the like are the file's.
    if (error == EOPNOTSUPP || error == ENOTTY || error == EXDEV || error == ENOSYS)
        refused_[{from, to}].clone = true;
}

double CopyWays::slowestRate(dev_t from, dev_t to) const
{
    const auto known = slowest_.find({from, to});
    return known == slowest_.end() ? 0.0 : known->second;
}

void CopyWays::rateSeen(dev_t from, dev_t to, double bytesPerSecond)
{
    if (bytesPerSecond <= 0)
        return;
    double& slowest = slowest_[{from, to}];
    if (slowest <= 0 || bytesPerSecond < slowest)
        slowest = bytesPerSecond;
}

void CopyWays::kernelCopyRefused(dev_t from, dev_t to, int error)
{
    if (error == EOPNOTSUPP || error == EXDEV || error == ENOSYS)
        refused_[{from, to}].kernel = true;
}

void setDestinationCall(DestinationCall call)
{
    destinationSeam.set(std::move(call));
}

void setFlushCall(FlushCall call)
{
    flushSeam.set(std::move(call));
}

void setKernelCopyCall(KernelCopyCall call)
{
    kernelCopySeam.set(std::move(call));
}

void setSourceOpenCall(SourceOpenCall call)
{
    sourceOpenSeam.set(std::move(call));
}

void setPageCacheAskedCall(PageCacheAskedCall call)
{
    pageCacheAskedSeam.set(std::move(call));
}

// The files of a ManyFilesCopy, shared by the worker and the system thread that copies them: a
// Stop unwinds the worker's wait at once, and the worker then waits for the file under way,
// abandoned first.
struct ManyFilesCopy::Shared {
    Shared(std::vector<FileOfMany>&& many, NamesOfOneFile* namesOf) : files(std::move(many)), names(namesOf)
    {
        if (!names)
            return;
        for (std::size_t i = 0; i < files.size(); ++i)
            files[i].request.namedElsewhere = [this, i] { return names->madeName(i, files[i]); };
    }

    // One hand-over, from the file first on. Counts in handedOver the files it handled.
    void copy(std::size_t first)
    {
        handedOver = 0;
        const Clock::time_point start = Clock::now();
        for (std::size_t i = first; i < files.size() && !abandoned; ++i) {
            FileOfMany& file = files[i];
            if (!copyOrName(i, file))
                return;
            ++handedOver;
            if (!file.copied || Clock::now() - start >= kPieceTime)
                return;
        }
    }

    // Copies the file, or where it has several names, has names make it a name of a copy made
    // before (namedElsewhere), or else tells names of its copy, its first. False for a file left
    // as too long.
    bool copyOrName(std::size_t i, FileOfMany& file)
    {
        ::clock_gettime(CLOCK_REALTIME, &file.begun);
        const bool copied = copyFile(file.request, file.result);
        file.named = file.result.severalNames;
        if (file.named)
            return true;
        file.copied = copied;
        if (copied && names && file.result.readStatus.st_nlink > 1)
            names->copied(i, file);
        return !file.result.tooLong;
    }

    std::vector<FileOfMany> files;
    NamesOfOneFile* const names;
    // Written by the system thread during a hand-over; read by the worker once it has waited.
    std::size_t handedOver = 0;
    std::atomic<bool> abandoned{false};
};

ManyFilesCopy::ManyFilesCopy(std::vector<FileOfMany> files, NamesOfOneFile* names)
    : shared_(std::make_shared<Shared>(std::move(files), names))
{
}

ManyFilesCopy::~ManyFilesCopy()
{
    try {
        stopAndWait();
    } catch (...) {
        // What the hand-over threw is the caller's no more: it has gone.
    }
}

const FileOfMany& ManyFilesCopy::file(std::size_t i) const
{
    Q_ASSERT(i < handled_);
    return shared_->files[i];
}

bool ManyFilesCopy::goesOn() const
{
    const std::vector<FileOfMany>& files = shared_->files;
    if (shared_->abandoned || handled_ >= files.size() || files[handled_].result.tooLong)
        return false;
    return handled_ == 0 || files[handled_ - 1].copied;
}

void ManyFilesCopy::start()
{
    Q_ASSERT(!underWay_.pending());
    underWay_ = platform::startOnSystemThread([shared = shared_, first = handled_] { shared->copy(first); });
}

void ManyFilesCopy::wait()
{
    if (!underWay_.pending())
        return;
    try {
        underWay_.wait();
    } catch (...) {
        if (underWay_.pending()) {
            shared_->abandoned = true;
            const platform::StopsHeld finishFirst;
            underWay_.wait();
        }
        handled_ += shared_->handedOver;
        throw;
    }
    handled_ += shared_->handedOver;
}

void ManyFilesCopy::stopAndWait()
{
    shared_->abandoned = true;
    const platform::StopsHeld finishFirst;
    wait();
}

int flushToDisk(int descriptor)
{
    return flushWith(descriptor, kSystemFlush);
}

int flushFileSystemToDisk(int descriptor)
{
    return flushWith(descriptor, kFileSystemFlush);
}

bool fileSystemFlushReachesDisk(int descriptor)
{
    return runByTheKernel(descriptor);
}

bool copyFile(const CopyRequest& request, CopyResult& result)
{
    return FileCopy(request, result).run();
}

bool copyFile(const QString& source, const QString& destination)
{
    CopyResult result;
    return copyFile(CopyRequest{.source = QFile::encodeName(source), .destination = QFile::encodeName(destination)},
                    result);
}

} // namespace fs
