#include "app/FileCopy.h"

#include "platform/CheckedRemoval.h"
#include "platform/EntryPaths.h"
#include "platform/FileDescriptor.h"
#include "platform/SourceTraits.h"
#include "platform/Threads.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <vector>

namespace modUsefulFunctions {

namespace {

// Records why a copy failed, where failure is given: error is the errno of the call just made,
// or 0. Always false, for the caller to return.
bool fail(CopyFailure* failure, int error, bool atDestination)
{
    if (failure)
        *failure = CopyFailure{error, atDestination};
    return false;
}

DestinationCall destinationCall;

// Makes the step's call by the system's way, or where a call is put in its place, by that.
template <typename System>
ssize_t onDestination(DestinationStep step, const System& system)
{
    return destinationCall ? destinationCall(step, SystemDestinationCall(system)) : system();
}

bool writeAllAt(int fd, const char* data, ssize_t length, off_t offset)
{
    while (length > 0) {
        const ssize_t written = onDestination(DestinationStep::Write, [&] {
            return ::pwrite(fd, data, static_cast<size_t>(length), offset);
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
        length -= written;
        offset += written;
    }
    return true;
}

// The kernel moves a copy's bytes in pieces of this size at most, with a yield after each: about
// a millisecond from the page cache, so Stop and redraws go on during a large copy.
constexpr off_t kKernelPiece = 4 << 20;
// Where the kernel does not serve, the bytes go through this buffer, read and written as cp does.
constexpr size_t kLoopChunk = 128 << 10;

KernelCopyCall kernelCopyCall;
SourceOpenCall sourceOpenCall;

ssize_t kernelCopy(int from, off_t* fromOffset, int to, off_t* toOffset, size_t length)
{
    return kernelCopyCall ? kernelCopyCall(from, fromOffset, to, toOffset, length)
                          : ::copy_file_range(from, fromOffset, to, toOffset, length, 0);
}

// The bytes of the copy where the kernel does not serve. On the heap: the copy runs on a worker's
// own stack, which is kept small. Made when first needed, which most copies never are.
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

// Whether the kernel still serves a copy between two file systems (from and to, their devices),
// and what the copy's run learns of them when it does not (ways; none where no run keeps it).
struct KernelCopy {
    bool serves;
    CopyWays* ways;
    dev_t from;
    dev_t to;

    void refused(int error)
    {
        serves = false;
        if (ways)
            ways->kernelCopyRefused(from, to, error);
    }
};

// Copies the source's bytes from offset up to end to the same offsets of the copy: inside the
// kernel while it serves, and from the first piece it does not serve (it refuses, fails, or moves
// nothing) to the end of the copy by reads and writes, which tell which side fails, if either
// does. A source that ends before end is shorter than it said, which fails the copy. An end of -1
// is where the source ends, read as it gives its bytes; offset then ends where the copy ends.
bool copyRange(int from, int to, off_t& offset, off_t end, KernelCopy& kernel, LoopBuffer& buffer,
               CopyFailure* failure)
{
    const bool untilItEnds = end < 0;
    while (untilItEnds || offset < end) {
        if (kernel.serves) {
            off_t fromOffset = offset;
            off_t toOffset = offset;
            const size_t piece = size_t(std::min(end - offset, kKernelPiece));
            const ssize_t moved = kernelCopy(from, &fromOffset, to, &toOffset, piece);
            if (moved < 0 && errno == EINTR)
                continue;
            if (moved > 0) {
                offset += moved;
                platform::YieldToNextThread();
                continue;
            }
            if (moved < 0)
                kernel.refused(errno);
            kernel.serves = false;
        }
        const size_t wanted = untilItEnds ? kLoopChunk : size_t(std::min<off_t>(end - offset, kLoopChunk));
        const ssize_t got = untilItEnds ? ::read(from, buffer.data(), wanted)
                                        : ::pread(from, buffer.data(), wanted, offset);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return fail(failure, errno, false);
        }
        if (got == 0)
            return untilItEnds || fail(failure, 0, false);
        if (!writeAllAt(to, buffer.data(), got, offset))
            return fail(failure, errno, true);
        offset += got;
        platform::YieldToNextThread();
    }
    return true;
}

// Puts the source's bytes into the new, empty copy. length: the source's length when the copy
// began; on success, the length the copy has now. Where the file system can, the copy is a clone
// of the source, made at once. Else each range of data is copied on its own, so a hole in the
// source, which has no blocks, stays a hole in the copy; a hole at its end is the copy's length
// alone. A length of 0 may be a file system's way of not knowing it (/proc's files): such a
// source is read until it ends. fromDevice and toDevice: the file systems of the two; ways, what
// the caller's run knows of them, where it keeps that.
bool copyBytes(int from, int to, off_t& length, bool mayHaveHoles, dev_t fromDevice, dev_t toDevice, CopyWays* ways,
               CopyFailure* failure)
{
    LoopBuffer buffer;
    KernelCopy kernel{length > 0 && (!ways || ways->mayCopyInKernel(fromDevice, toDevice)), ways, fromDevice, toDevice};
    if (length <= 0)
        return copyRange(from, to, length, -1, kernel, buffer, failure);
    // Any refusal (another file system, one that cannot clone, blocks that do not line up) leaves
    // the copy as empty as it was.
    if (!ways || ways->mayClone(fromDevice, toDevice)) {
        if (::ioctl(to, FICLONE, from) == 0)
            return true;
        if (ways)
            ways->cloneRefused(fromDevice, toDevice, errno);
    }
    // A source whose blocks cover its length has no hole to look for, as cp judges it: its bytes
    // go in one range, without asking the file system where its data lies.
    if (!mayHaveHoles) {
        off_t offset = 0;
        return copyRange(from, to, offset, length, kernel, buffer, failure);
    }
    off_t offset = 0;
    while (offset < length) {
        off_t data = ::lseek(from, offset, SEEK_DATA);
        off_t end = length;
        if (data < 0) {
            // Nothing but a hole is left; a file system that cannot tell has data throughout.
            if (errno == ENXIO)
                break;
            data = offset;
        } else {
            if (data >= length)
                break;
            const off_t hole = ::lseek(from, data, SEEK_HOLE);
            if (hole >= 0)
                end = std::min(hole, length);
        }
        if (!copyRange(from, to, data, end, kernel, buffer, failure))
            return false;
        offset = end;
    }
    if (offset < length && ::ftruncate(to, length) != 0)
        return fail(failure, errno, true);
    return true;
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

FlushCall flushCall;

int flushWith(int descriptor, SystemFlush system)
{
    const FlushCall call = flushCall ? flushCall : FlushCall(systemFlush);
    return platform::runOnSystemThread(descriptor, [call, system](int own) { return call(own, system); });
}

// Removes the file a failed copy made, where its name still names that very file, proven so:
// whatever another program has put in its place stays (platform::FolderWalk::remove). failure
// tells what became of it.
void removeMadeFile(const QByteArray& path, const platform::EntryIdentity& made, CopyFailure* failure)
{
    platform::FolderWalk folder(platform::folderOf(path));
    platform::RemovalOutcome removal = folder.remove(platform::nameOf(path), {made, std::nullopt, true});
    if (!removal.asideName.isEmpty())
        removal.asideName = folder.pathOf(removal.asideName);
    if (failure)
        failure->cleanUp = std::move(removal);
}

// Records in made when the copy open as out last changed, where the file system gives neither a
// handle nor a birth time: that alone then tells the copy from a file made later under its number.
void recordLastChange(int out, platform::EntryIdentity& made)
{
    struct stat st {};
    if (!made.handle && !made.born.known() && ::fstat(out, &st) == 0)
        made.changed = st.st_ctim;
}

// Fills the copy just made (out, named destinationName, made as made, with the status madeInfo)
// from the open source (in, as sourceInfo was when it was opened), closes it, and checks that its
// name still names it (its device, number and birth time), now with the length the source had and,
// unless the caller checks the source itself (sourceChecked), still has.
bool fillCopy(int in, const struct stat& sourceInfo, bool sourceChecked, platform::SourceTraits& traits,
              platform::FileDescriptor& out, const struct stat& madeInfo, const QByteArray& destinationName,
              platform::EntryIdentity& made, CopyFlush flush, CopyWays* ways, CopyFailure* failure)
{
    if (const int error = traits.giveGroupAndAttributes(out.get(), madeInfo))
        return fail(failure, error, true);
    if (const int error = traits.giveAccess(out.get()))
        return fail(failure, error, true);
    off_t length = sourceInfo.st_size;
    if (!copyBytes(in, out.get(), length, sourceInfo.st_blocks * 512 < length, sourceInfo.st_dev, madeInfo.st_dev, ways,
                   failure))
        return false;
    // Every write moved the copy's times. Set before the flush, so that it writes them too.
    const ssize_t timed = onDestination(DestinationStep::Times, [&] {
        const int error = traits.giveTimes(out.get());
        errno = error;
        return error ? ssize_t(-1) : 0;
    });
    if (timed != 0)
        return fail(failure, errno, true);
    recordLastChange(out.get(), made);
    if (flush == CopyFlush::Disk) {
        if (const int error = flushToDisk(out.get()))
            return fail(failure, error, true);
    }
    if (onDestination(DestinationStep::Close, [&] { return out.close() ? 0 : ssize_t(-1); }) != 0)
        return fail(failure, errno, true);

    struct stat copied {};
    platform::EntryIdentity named;
    if (!platform::readEntry(AT_FDCWD, destinationName.constData(), copied, named))
        return fail(failure, errno, true);
    if (!platform::sameIdentity(made, named))
        return fail(failure, 0, true);
    struct stat original {};
    if (!sourceChecked && ::fstat(in, &original) != 0)
        return fail(failure, errno, false);
    if (!sourceChecked && original.st_size != sourceInfo.st_size)
        return fail(failure, 0, false);
    if (copied.st_size != length)
        return fail(failure, 0, true);
    return true;
}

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

void CopyWays::kernelCopyRefused(dev_t from, dev_t to, int error)
{
    if (error == EOPNOTSUPP || error == EXDEV || error == ENOSYS)
        refused_[{from, to}].kernel = true;
}

void setDestinationCall(DestinationCall call)
{
    destinationCall = std::move(call);
}

void setFlushCall(FlushCall call)
{
    flushCall = std::move(call);
}

void setKernelCopyCall(KernelCopyCall call)
{
    kernelCopyCall = std::move(call);
}

void setSourceOpenCall(SourceOpenCall call)
{
    sourceOpenCall = std::move(call);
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
    struct statfs system {};
    return ::fstatfs(descriptor, &system) == 0 && system.f_type != FUSE_SUPER_MAGIC;
}

bool CopyFileToBinary(const QString& source, const QString& destination, CopyFailure* failure)
{
    return CopyFileToBinary(QFile::encodeName(source), QFile::encodeName(destination), failure);
}

bool CopyFileToBinary(const QByteArray& source, const QByteArray& destinationName, CopyFailure* failure,
                      CopyFlush flush, platform::EntryIdentity* made, const platform::RecordedEntry* recorded,
                      SourceRead* read, CopyWays* ways)
{
    using platform::FileDescriptor;
    if (source.isEmpty() || destinationName.isEmpty())
        return fail(failure, 0, false);

    if (sourceOpenCall)
        sourceOpenCall(source);
    // Non-blocking so that a FIFO given as the source cannot hang the open; it is refused
    // below like any other item that is not a regular file. Where nothing recorded tells what the
    // name stood for, a link there is not followed.
    const bool recordsAsItOpens = read && read->recordAsItOpens && !recorded;
    FileDescriptor in(::open(source.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (recordsAsItOpens ? O_NOFOLLOW : 0)));
    if (!in.valid())
        return fail(failure, errno, false);
    struct stat sourceInfo {};
    platform::EntryIdentity opened;
    if (!platform::readEntry(in.get(), "", sourceInfo, opened, false))
        return fail(failure, errno, false);
    if (read && read->withHandle)
        opened.handle = platform::handleOf(in.get(), "");
    if (!S_ISREG(sourceInfo.st_mode))
        return fail(failure, 0, false);
    // The file opened is the one recorded, as it was: not one that another program exchanged
    // with it in between, whose copy a move would take for its source's before deleting that.
    if (recorded && !platform::isRecordedUnchanged(*recorded, sourceInfo, opened))
        return fail(failure, 0, false);
    // Of the flags that can change, it was opened with O_NONBLOCK alone.
    if (::fcntl(in.get(), F_SETFL, 0) != 0)
        return fail(failure, errno, false);
    // Read before the first byte: reading may move the source's access time.
    platform::SourceTraits traits(in.get(), sourceInfo);

    // O_EXCL: a new regular file or nothing. Whatever has the name already (a file, the source
    // itself, a link, a FIFO) stays as it is, and a link is not followed. Open to its owner alone
    // from the start, it takes the source's group, attributes, list and permission bits before a
    // byte is in it: a private file's copy is never readable by others, not even while it fills.
    FileDescriptor out(::open(destinationName.constData(), O_WRONLY | O_CLOEXEC | O_CREAT | O_EXCL, 0600));
    if (!out.valid())
        return fail(failure, errno, true);
    struct stat madeInfo {};
    platform::EntryIdentity copy;
    const bool madeRead = platform::readEntry(out.get(), "", madeInfo, copy);
    const int madeError = madeRead ? 0 : errno;

    // A copy that fails, or is stopped (a Stop unwinds the worker from a yield), leaves nothing
    // behind, so that a retry finds the name free; once begun, the removal finishes before a Stop
    // takes effect. Closed first: a FUSE file system only hides a file removed while it is open,
    // under a name of its own, until the close reaches its program. The file made is known by the
    // descriptor the copy holds: where its status could not be read (a FUSE volume's program that
    // refuses it, a pulled disk), it is read again through it, and where it still cannot be, the
    // file stays, named as what the copy could not remove.
    const auto leaveNothing = [&] {
        const platform::StopsHeld finishFirst;
        if (out.valid()) {
            struct stat again {};
            if (copy.type == 0)
                platform::readEntry(out.get(), "", again, copy);
            recordLastChange(out.get(), copy);
            out.close();
        }
        if (copy.type == 0) {
            if (failure)
                failure->cleanUp = {platform::RemovalOutcome::Kept, platform::RemovalOutcome::Refused, madeError, {}, 0};
            return;
        }
        removeMadeFile(destinationName, copy, failure);
    };
    if (!madeRead) {
        fail(failure, madeError, true);
        leaveNothing();
        return false;
    }
    bool filled = false;
    try {
        filled = fillCopy(in.get(), sourceInfo, recorded != nullptr || recordsAsItOpens, traits, out, madeInfo,
                          destinationName, copy, flush, ways, failure);
    } catch (...) {
        leaveNothing();
        throw;
    }
    if (!filled)
        leaveNothing();
    else if (made)
        *made = copy;
    if (filled && read) {
        read->identity = opened;
        read->status = sourceInfo;
    }
    return filled;
}

} // namespace modUsefulFunctions
