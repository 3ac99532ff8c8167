// The strategy of a copy's bytes (ByteMover: the clone, the kernel's copy, the read/write loop,
// the pieces, the rates learnt, the page-cache question) and the hand-over of its pieces to a
// system thread (PieceHandOver).

#include "fs/ByteMover.h"

#include "fs/FileDescriptor.h"
#include "fs/VolumeKind.h"
#include "platform/Threads.h"

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <linux/fs.h>
#include <mutex>
#include <optional>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace fs {
namespace {

CallSeam<DestinationCall> destinationSeam;
CallSeam<KernelCopyCall> kernelCopySeam;
CallSeam<PageCacheAskedCall> pageCacheAskedSeam;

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

// The bytes of the copy where the kernel does not serve, size of them. On the heap, and made when
// first needed, which most copies never are.
class LoopBuffer {
public:
    explicit LoopBuffer(size_t size) : size_(size) {}
    char* data()
    {
        if (bytes_.empty())
            bytes_.resize(size_);
        return bytes_.data();
    }
    size_t size() const { return size_; }

private:
    size_t size_;
    std::vector<char> bytes_;
};

// The ways a copy's bytes may go between its two file systems, as the copies of the run before it
// found them: whether a clone may be tried, and the kernel's copy, and the slowest rate in bytes a
// second that bytes went from the one's disk (0 for none seen yet).
struct WaysOpen {
    bool clone = true;
    bool kernel = true;
    double slowestRate = 0;
};

// Where the kernel does not serve, the bytes of a file no longer than the loop's buffer go
// through one a byte longer than the file, as cp sizes it for a small file; a source read until
// it ends through the whole of kLoopChunk.
size_t loopBufferSize(off_t length)
{
    return length > 0 && length < off_t(kLoopChunk) ? size_t(length) + 1 : kLoopChunk;
}

// The strategy of one copy's bytes: it moves them piece by piece (movePiece), by a clone, the
// kernel's copy, or reads and writes, each piece sized by what the pieces before it took and by
// what the page cache holds of the source, and learns the disk's rate as it goes. It makes its
// calls where it is called, on the descriptors it is given.
class ByteMover {
public:
    ByteMover(const ByteCopy& bytes, const WaysOpen& ways)
        : from_(bytes.from),
          to_(bytes.to),
          kernelCall_(kernelCopySeam.current()),
          destinationCall_(destinationSeam.current()),
          pageCacheAsked_(pageCacheAskedSeam.current()),
          mayHaveHoles_(bytes.mayHaveHoles),
          mayClone_(ways.clone),
          kernelServes_(ways.kernel && bytes.length > 0),
          pieces_(ways.slowestRate),
          buffer_(loopBufferSize(bytes.length))
    {
        moved_.length = bytes.length;
    }

    // Moves the next piece of the source's bytes into the new copy; done() then tells that the
    // copy has ended, result() how. The first piece tries a clone; each moves bytes for about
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
        while (!done_) {
            if (abandoned_) {
                fail(CopyFailure::ofSource(0));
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
                const off_t rest = length() - offset_;
                if (!untilItEnds_ && (rest > kSmallFile || rest > pieces_.fromTheDisk())) {
                    const off_t span = std::min(pieces_.most(), length() - offset_);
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
        if (!done_ && length() > kFirstPiece)
            readAhead(pieces_.slowest() >= kReadAheadRate);
    }

    // Makes the copy end, as a failure, before its next step: from any thread, while a piece runs
    // on another.
    void abandon() { abandoned_ = true; }
    bool done() const { return done_; }
    // Where the copy ended with all its bytes in, but the descriptor they went through could not
    // be closed (error: a write failure that a file system such as NFS tells only at a close),
    // the copy failed.
    void notClosed(int error)
    {
        Q_ASSERT(done_ && moved_.moved);
        fail(CopyFailure::ofMadeFile(error));
    }
    BytesMoved result() const
    {
        BytesMoved moved = moved_;
        moved.slowestRate = pieces_.slowest();
        return moved;
    }

private:
    off_t length() const { return moved_.length; }

    // Ends the copy, as moved or not.
    void finish(bool whole)
    {
        done_ = true;
        moved_.moved = whole;
    }
    void fail(const CopyFailure& failure)
    {
        moved_.failure = failure;
        finish(false);
    }

    // Where the file system can, the copy is a clone of the source, made at once. Else each range
    // of data is copied on its own, so a hole in the source, which has no blocks, stays a hole in
    // the copy; a hole at its end is the copy's length alone. A length of 0 may be a file
    // system's way of not knowing it (/proc's files): such a source is read until it ends.
    void begin()
    {
        // The read ahead of a file no longer than a first piece ends at its end.
        if (length() > kFirstPiece)
            readAhead(pieces_.slowest() >= kReadAheadRate);
        if (length() <= 0) {
            untilItEnds_ = true;
            offset_ = 0;
            return;
        }
        // Any refusal (another file system, one that cannot clone, blocks that do not line up)
        // leaves the copy as empty as it was.
        if (mayClone_) {
            if (::ioctl(to_, FICLONE, from_) == 0) {
                finish(true);
                return;
            }
            moved_.cloneRefusal = errno;
        }
        // A source whose blocks cover its length has no hole to look for, as cp judges it: its
        // bytes go in one range, without asking the file system where its data lies.
        if (!mayHaveHoles_) {
            offset_ = 0;
            rangeEnd_ = length();
            searchedTo_ = length();
        }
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
        if (searchedTo_ >= length()) {
            finish(true);
            return;
        }
        off_t data = ::lseek(from_, searchedTo_, SEEK_DATA);
        off_t end = length();
        if (data < 0) {
            // Nothing but a hole is left; a file system that cannot tell has data throughout.
            if (errno == ENXIO) {
                finishWithHole();
                return;
            }
            data = searchedTo_;
        } else {
            if (data >= length()) {
                finishWithHole();
                return;
            }
            const off_t hole = ::lseek(from_, data, SEEK_HOLE);
            if (hole >= 0)
                end = std::min(hole, length());
        }
        offset_ = data;
        rangeEnd_ = end;
        searchedTo_ = end;
    }

    void finishWithHole()
    {
        if (::ftruncate(to_, length()) != 0)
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
        fail(CopyFailure::ofMadeFile(asFullDisk(error, to_, std::max<off_t>(length() - offset_, 1))));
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
        Q_ASSERT(untilItEnds_ || (offset_ < rangeEnd_ && rangeEnd_ <= length()));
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
                moved_.kernelRefusal = errno;
            kernelServes_ = false;
        }
        // The source was opened non-blocking, so that a FIFO put in its place could not hang the
        // open. A clone and the kernel's copy read a regular file whatever its flags; a read
        // passes them to the file system (a FUSE volume's program hears them, a file of /proc
        // may answer that it has nothing yet), so the loop reads it blocking.
        if (!readsBlocking_) {
            if (::fcntl(from_, F_SETFL, 0) != 0) {
                fail(CopyFailure::ofSource(errno));
                return 0;
            }
            readsBlocking_ = true;
        }
        const off_t chunk = std::min<off_t>(most, off_t(buffer_.size()));
        const size_t wanted = size_t(untilItEnds_ ? chunk : std::min(rangeEnd_ - offset_, chunk));
        const ssize_t got = untilItEnds_ ? ::read(from_, buffer_.data(), wanted)
                                         : ::pread(from_, buffer_.data(), wanted, offset_);
        if (got < 0) {
            if (errno != EINTR)
                fail(CopyFailure::ofSource(errno));
            return 0;
        }
        if (got == 0) {
            if (!untilItEnds_)
                fail(CopyFailure::ofSource(0));
            else {
                moved_.length = offset_;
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


    const int from_;
    const int to_;
    const std::shared_ptr<const KernelCopyCall> kernelCall_;
    const std::shared_ptr<const DestinationCall> destinationCall_;
    const std::shared_ptr<const PageCacheAskedCall> pageCacheAsked_;
    const bool mayHaveHoles_;
    const bool mayClone_;
    bool kernelServes_;
    std::atomic<bool> abandoned_{false};
    bool done_ = false;
    BytesMoved moved_;
    bool begun_ = false;
    bool untilItEnds_ = false;
    bool readsBlocking_ = false;
    std::optional<bool> readingAhead_;
    off_t offset_ = 0;     // the next byte to move
    off_t rangeEnd_ = 0;   // the end of the range of data offset_ lies in
    off_t searchedTo_ = 0; // where the next range of data is looked for
    PieceLength pieces_;
    LoopBuffer buffer_;
};

// The hand-over of a copy's pieces (ByteMover) to a system thread while the worker waits for
// them, parked (movePieces). For that it owns all the pieces use: descriptors of its own for the
// two files, and the calls put in place of the system's when the copy began, as a Stop unwinds
// the worker's wait at once: abandoned, the piece under way ends after its call under way.
class PieceHandOver {
public:
    PieceHandOver(const ByteCopy& bytes, const WaysOpen& ways)
        : ownFrom_(::fcntl(bytes.from, F_DUPFD_CLOEXEC, 0)),
          ownTo_(::fcntl(bytes.to, F_DUPFD_CLOEXEC, 0)),
          unopened_(ownFrom_.valid() && ownTo_.valid() ? 0 : errno),
          destinationCall_(destinationSeam.current()),
          mover_(withOwnDescriptors(bytes), ways)
    {
    }

    // The error of a descriptor of its own that could not be made, on the source's side where
    // fromUnopened(); 0 where both were.
    int unopened() const { return unopened_; }
    bool fromUnopened() const { return !ownFrom_.valid(); }

    // Moves pieces of the source's bytes into the new copy for as long as a hand-over may take,
    // one piece at least (kLongestHandOver); with the last one it closes its own descriptors.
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
            PieceHandOver& handOver;
            ~Ended() { handOver.pieceEnded(); }
        } ended{*this};
        const Clock::time_point start = Clock::now();
        do
            mover_.movePiece();
        while (!mover_.done() && Clock::now() - start < handOver_);
        handOver_ = std::min(2 * handOver_ + kPieceTime, kLongestHandOver);
        if (mover_.done() && mover_.result().moved)
            closeOwnDescriptors();
    }

    // Makes the pieces stop before their next step (ByteMover::abandon).
    void abandon() { mover_.abandon(); }
    // Waits, on whichever thread, until the pieces handed over (movePieces) have returned (or
    // thrown): abandoned first, after the call under way, or at once where none has begun.
    void waitForPiece()
    {
        std::unique_lock<std::mutex> hold(lock_);
        pieceEndedSignal_.wait(hold, [this] { return !pieceUnderWay_; });
    }

    const ByteMover& mover() const { return mover_; }

private:
    ByteCopy withOwnDescriptors(ByteCopy bytes) const
    {
        bytes.from = ownFrom_.get();
        bytes.to = ownTo_.get();
        return bytes;
    }

    void pieceEnded()
    {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            pieceUnderWay_ = false;
        }
        pieceEndedSignal_.notify_all();
    }

    // The copy's own descriptor is closed here, where a write failure that the file system
    // tells only at a close (NFS) comes out: the close that reports it consumes it.
    void closeOwnDescriptors()
    {
        ownFrom_.close();
        if (onDestination(destinationCall_, DestinationStep::Close, [this] { return ownTo_.close() ? 0 : ssize_t(-1); })
            != 0)
            mover_.notClosed(errno);
    }

    FileDescriptor ownFrom_;
    FileDescriptor ownTo_;
    const int unopened_;
    const std::shared_ptr<const DestinationCall> destinationCall_;
    ByteMover mover_;
    Clock::duration handOver_{0};
    std::mutex lock_;
    std::condition_variable pieceEndedSignal_;
    bool pieceUnderWay_ = false;
};

} // namespace

BytesMoved copyBytes(const ByteCopy& bytes, CopyWays* ways)
{
    const dev_t fromDevice = bytes.fromDevice;
    const dev_t toDevice = bytes.toDevice;
    const WaysOpen open = ways ? WaysOpen{ways->mayClone(fromDevice, toDevice), ways->mayCopyInKernel(fromDevice, toDevice),
                                          ways->slowestRate(fromDevice, toDevice)}
                               : WaysOpen{};
    BytesMoved moved;
    if (!platform::inWorker()) {
        ByteMover mover(bytes, open);
        while (!mover.done())
            mover.movePiece();
        moved = mover.result();
    } else {
        const auto handOver = std::make_shared<PieceHandOver>(bytes, open);
        if (const int error = handOver->unopened()) {
            return BytesMoved{.failure = handOver->fromUnopened() ? CopyFailure::ofSource(error)
                                                                  : CopyFailure::ofMadeFile(error)};
        }
        while (!handOver->mover().done()) {
            try {
                platform::runOnSystemThread([handOver] { handOver->movePieces(); });
            } catch (...) {
                // A Stop unwinds the wait at once. The piece under way ends before the clean-up
                // removes the copy, so that nothing writes to the copy once it is gone, nor
                // changes its status-change time, which tells it from a later file where nothing
                // finer does.
                handOver->abandon();
                const platform::StopsHeld finishFirst;
                platform::runOnSystemThread([handOver] { handOver->waitForPiece(); });
                throw;
            }
            platform::YieldToNextThread();
        }
        moved = handOver->mover().result();
    }
    if (ways && moved.cloneRefusal)
        ways->cloneRefused(fromDevice, toDevice, moved.cloneRefusal);
    if (ways && moved.kernelRefusal)
        ways->kernelCopyRefused(fromDevice, toDevice, moved.kernelRefusal);
    if (ways)
        ways->rateSeen(fromDevice, toDevice, moved.slowestRate);
    return moved;
}

std::shared_ptr<const DestinationCall> destinationCall()
{
    return destinationSeam.current();
}

void setDestinationCall(DestinationCall call)
{
    destinationSeam.set(std::move(call));
}

void setKernelCopyCall(KernelCopyCall call)
{
    kernelCopySeam.set(std::move(call));
}

void setPageCacheAskedCall(PageCacheAskedCall call)
{
    pageCacheAskedSeam.set(std::move(call));
}

} // namespace fs
