// The copy of one file, from its request to its result: the source's open and checks, the making
// of the copy and what it keeps of its source, its bytes (handed to ByteMover), its times, flush,
// close and last look, and the removal of what a failed copy made; the copy of many small files
// in hand-overs of their own (ManyFilesCopy); what a run learns of the ways between two file
// systems (CopyWays); the flushes.

#include "fs/FileCopy.h"

#include "fs/ByteMover.h"
#include "fs/CallSeams.h"
#include "fs/CheckedRemoval.h"
#include "fs/EntryPaths.h"
#include "fs/FileDescriptor.h"
#include "fs/SourceTraits.h"
#include "fs/SystemThreadCall.h"
#include "platform/Threads.h"

#include <QFile>
#include <QtGlobal>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs {

namespace {

CallSeam<SourceOpenCall> sourceOpenSeam;

template <typename System>
ssize_t onDestination(DestinationStep step, const System& system)
{
    return onDestination(destinationCall(), step, system);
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
// tells what became of it. Where the copy made it through a folder it holds (folder; -1 for
// none), the removal goes through that folder too, never by the path: a link put in the place of
// a folder above it since would send the removal elsewhere, and the file, still at its own name,
// would be told moved away and stay.
void removeMadeFile(int folder, const QByteArray& path, const EntryIdentity& made, CopyFailure& failure)
{
    std::optional<FolderWalk> walk;
    if (folder >= 0)
        walk.emplace(folder, folderOf(path));
    else
        walk.emplace(folderOf(path));
    RemovalOutcome removal = walk->remove(nameOf(path), {made, std::nullopt, true});
    if (!removal.asideName.isEmpty())
        removal.asideName = walk->pathOf(removal.asideName);
    failure.cleanUp = std::move(removal);
}

// When the copy open as out, whose identity is made, last changed, where the file system gives
// neither a handle nor a birth time: that alone then tells the copy from a file made later under
// its number. None where something finer tells it, or its status cannot be read.
std::optional<struct timespec> lastChangeOf(int out, const EntryIdentity& made)
{
    struct stat st {};
    if (!made.handle && !made.born.known() && ::fstat(out, &st) == 0)
        return st.st_ctim;
    return std::nullopt;
}

// One file's copy, from its request to its result: it opens the source (openSource), makes the
// destination (makeDestination), fills it (fill), and where any step fails, or a Stop unwinds
// it, leaves nothing (leaveNothing).
class FileCopy {
public:
    explicit FileCopy(const CopyRequest& request)
        : request_(request),
          recordsAsItOpens_(request.recordAsItOpens && !request.recorded),
          source_(Place::of(request.sourceFolder, request.source)),
          destination_(Place::of(request.destinationFolder, request.destination))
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

    CopyResult run()
    {
        result_.copied = copy();
        return std::move(result_);
    }

private:
    // Records why the copy failed; false, for the caller to return.
    bool fail(const CopyFailure& failure)
    {
        result_.failure = failure;
        return false;
    }

    bool copy()
    {
        if (request_.source.isEmpty() || request_.destination.isEmpty())
            return fail(CopyFailure::ofSource(0));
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
            if (request_.stopped)
                request_.stopped(result_);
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

    // Opens the source, checks that it is a regular file (and the one recorded, unchanged), and
    // reads what its copy keeps of it. Nothing is made yet: a failure leaves nothing to remove.
    bool openSource()
    {
        if (const auto opening = sourceOpenSeam.current())
            (*opening)(request_.source);
        // Non-blocking so that a FIFO given as the source cannot hang the open; it is refused
        // below like any other item that is not a regular file. Where nothing recorded tells what
        // the name stood for, a link there is not followed.
        in_.emplace(::openat(source_.folder, source_.name(),
                             O_RDONLY | O_CLOEXEC | O_NONBLOCK | (recordsAsItOpens_ ? O_NOFOLLOW : 0)));
        // A link there now is a source that changed since its folder was listed, not one that
        // could not be read: told with no error, as any other change.
        if (!in_->valid())
            return fail(CopyFailure::ofSource(recordsAsItOpens_ && errno == ELOOP ? 0 : errno));
        const EntryLook opened = readEntry(in_->get(), "", Handle::Skipped);
        if (opened.error != 0)
            return fail(CopyFailure::ofSource(opened.error));
        sourceInfo_ = opened.status;
        opened_ = opened.identity;
        if (request_.withHandle)
            opened_.handle = handleOf(in_->get(), "");
        if (!S_ISREG(sourceInfo_.st_mode))
            return fail(CopyFailure::ofSource(0));
        if (request_.smallOnly && sourceInfo_.st_size > kSmallFile) {
            result_.tooLong = true;
            return fail(CopyFailure::ofSource(0));
        }
        // The file opened is the one recorded, as it was: not one that another program exchanged
        // with it in between, whose copy a move would take for its source's before deleting that.
        if (request_.recorded && !isRecordedUnchanged(*request_.recorded, sourceInfo_, opened_))
            return fail(CopyFailure::ofSource(0));
        if (request_.namedElsewhere && sourceInfo_.st_nlink > 1) {
            result_.read = opened_;
            result_.readStatus = sourceInfo_;
            if (request_.namedElsewhere(opened_, sourceInfo_)) {
                result_.severalNames = true;
                return fail(CopyFailure::ofSource(0));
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
        out_.emplace(::openat(destination_.folder, destination_.name(), O_WRONLY | O_CLOEXEC | O_CREAT | O_EXCL, 0600));
        if (!out_->valid())
            return fail(CopyFailure::ofMadeFile(errno));
        made_ = true;
        const EntryLook made = readEntry(out_->get(), "");
        if (made.error == 0) {
            madeInfo_ = made.status;
            copy_ = made.identity;
            return true;
        }
        madeError_ = made.error;
        return fail(CopyFailure::ofMadeFile(madeError_));
    }

    // Fills the copy just made from the open source, closes it, and checks that its name still
    // names it (its device, number and birth time), now with the length the source had and,
    // unless the caller checks the source itself, still has.
    bool fill()
    {
        SourceTraits& traits = *traits_;
        if (const int error = traits.giveGroupAndAttributes(out_->get(), madeInfo_))
            return fail(CopyFailure::ofMadeFile(error));
        if (const int error = traits.giveAccess(out_->get()))
            return fail(CopyFailure::ofMadeFile(error));
        const off_t sourceLength = sourceInfo_.st_size;
        const BytesMoved moved = copyBytes({.from = in_->get(),
                                            .to = out_->get(),
                                            .length = sourceLength,
                                            .mayHaveHoles = sourceInfo_.st_blocks * 512 < sourceLength,
                                            .fromDevice = sourceInfo_.st_dev,
                                            .toDevice = madeInfo_.st_dev},
                                           request_.ways);
        if (!moved.moved)
            return fail(moved.failure);
        // Every write moved the copy's times. Set before the flush, so that it writes them too.
        const int timesError = offTheWindow([&] {
            // The step's call tells its failure as a system call does, by -1 and errno.
            const ssize_t set = onDestination(DestinationStep::Times, [&] {
                const int error = traits.giveTimes(out_->get());
                errno = error;
                return error ? ssize_t(-1) : 0;
            });
            if (set != 0)
                return errno;
            if (const auto changed = lastChangeOf(out_->get(), copy_))
                copy_.lastOwnChange = changed;
            return 0;
        });
        if (timesError)
            return fail(CopyFailure::ofMadeFile(timesError));
        // A Stop during the flush takes effect at once: the flush holds a descriptor of its own,
        // and ends on its own.
        if (request_.flush == CopyFlush::Disk) {
            if (const int error = flushToDisk(out_->get()))
                return fail(CopyFailure::ofMadeFile(error));
        }
        return offTheWindow([&] { return closeAndCheck(moved.length); });
    }

    // Closes the copy filled to length and checks that its name still names it, with that length.
    bool closeAndCheck(off_t length)
    {
        if (onDestination(DestinationStep::Close, [&] { return out_->close() ? 0 : ssize_t(-1); }) != 0)
            return fail(CopyFailure::ofMadeFile(errno));

        // Its birth time, where the volume keeps one, tells it from a file put under its name
        // since as well as its handle would: another program's file made there within the same
        // tick of the volume's clock is one it could as well have put there right after this
        // look. Its handle, read from the descriptor, stays in its identity for every removal.
        const EntryLook named =
            readEntry(destination_.folder, destination_.name(), copy_.born.known() ? Handle::Skipped : Handle::Read);
        if (named.error != 0)
            return fail(CopyFailure::ofMadeFile(named.error));
        if (!sameIdentity(copy_, named.identity))
            return fail(CopyFailure::ofMadeFile(0));
        const bool sourceChecked = request_.recorded || recordsAsItOpens_;
        struct stat original {};
        if (!sourceChecked && ::fstat(in_->get(), &original) != 0)
            return fail(CopyFailure::ofSource(errno));
        if (!sourceChecked && original.st_size != sourceInfo_.st_size)
            return fail(CopyFailure::ofSource(0));
        if (named.status.st_size != length)
            return fail(CopyFailure::ofMadeFile(0));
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
                if (copy_.type == 0) {
                    if (const EntryLook made = readEntry(out_->get(), ""); made.error == 0)
                        copy_ = made.identity;
                }
                if (const auto changed = lastChangeOf(out_->get(), copy_))
                    copy_.lastOwnChange = changed;
                out_->close();
            }
            if (copy_.type == 0) {
                result_.failure.cleanUp = {RemovalOutcome::Kept, RemovalOutcome::Refused, madeError_, {}, 0};
                return;
            }
            result_.made = copy_;
            removeMadeFile(request_.destinationFolder, request_.destination, copy_, result_.failure);
        });
    }

    const CopyRequest& request_;
    CopyResult result_;
    const bool recordsAsItOpens_;
    // Where calls reach the request's two files.
    const Place source_;
    const Place destination_;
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

void setFlushCall(FlushCall call)
{
    flushSeam.set(std::move(call));
}

void setSourceOpenCall(SourceOpenCall call)
{
    sourceOpenSeam.set(std::move(call));
}

// The files of a ManyFilesCopy, shared by the worker and the system thread that copies them: a
// Stop unwinds the worker's wait at once, and the worker then waits for the file under way,
// abandoned first.
struct ManyFilesCopy::Shared {
    Shared(std::vector<FileOfMany>&& many, NamesOfOneFile* namesOf) : files(std::move(many)), names(namesOf)
    {
        if (!names)
            return;
        // The namer reads the file as it was opened in its result, which the copy returns only
        // once it has ended.
        for (std::size_t i = 0; i < files.size(); ++i) {
            files[i].request.namedElsewhere = [this, i](const EntryIdentity& read, const struct stat& readStatus) {
                files[i].result.read = read;
                files[i].result.readStatus = readStatus;
                return names->madeName(i, files[i]);
            };
        }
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
        file.result = copyFile(file.request);
        file.named = file.result.severalNames;
        if (file.named)
            return true;
        file.copied = file.result.copied;
        if (file.copied && names && file.result.readStatus.st_nlink > 1)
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

CopyResult copyFile(const CopyRequest& request)
{
    return FileCopy(request).run();
}

bool copyFile(const QString& source, const QString& destination)
{
    return copyFile(CopyRequest{.source = QFile::encodeName(source), .destination = QFile::encodeName(destination)})
        .copied;
}

} // namespace fs
