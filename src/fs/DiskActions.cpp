#include "fs/DiskActions.h"

#include "fs/CallSeams.h"
#include "fs/CheckedRemoval.h"
#include "fs/EntryPaths.h"
#include "fs/FileDescriptor.h"
#include "fs/NoReplaceRename.h"
#include "fs/SourceTraits.h"
#include "fs/SystemThreadCall.h"
#include "fs/TreeRemover.h"
#include "fs/VolumeKind.h"
#include "platform/Threads.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace fs {
namespace {

using Descriptor = FileDescriptor;

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// An open handle of the folder an absolute path's entry is in.
int openFolderOf(const QByteArray& path)
{
    return ::open(folderOf(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

CallSeam<CopyEntryCall> copyEntrySeam;
CallSeam<FolderMadeCall> folderMadeSeam;
CallSeam<LinkLookedCall> linkLookedSeam;
CallSeam<SourceFolderLookedCall> sourceFolderLookedSeam;
CallSeam<SourceFolderStatusCall> sourceFolderStatusSeam;

// Where an entry of a copy stands: the folder it is in, held open by the copy, and its whole
// path, whose last name is its name in that folder. Every call on the entry is made through the
// folder; the path names it in what the copy reports, and leads the clean-up of a failed copy.
struct Place {
    int folder;
    QByteArray path;
    const char* name() const { return path.constData() + path.lastIndexOf('/') + 1; }
};

// Makes a step's calls on the volumes on a system thread (offTheWindow).
template <typename Step>
auto apart(Step&& step)
{
    return offTheWindow(step);
}

// Records the source of the entry as the copy reads it.
void readSource(CopiedEntry& entry, const QByteArray& name, const struct stat& st, const EntryIdentity& identity)
{
    entry.name = name;
    entry.type = st.st_mode & S_IFMT;
    entry.device = st.st_dev;
    entry.inode = st.st_ino;
    entry.size = st.st_size;
    entry.modified = st.st_mtim;
    entry.statusChanged = st.st_ctim;
    entry.born = identity.born;
    entry.links = st.st_nlink;
    entry.handle = identity.handle;
}

// The failure of a copy at an entry of its source that it could not copy: a call on it that was
// refused (error), or an entry with no contents to copy (0). The entry is named, beside the
// failure.
DiskOutcome sourceStopped(const QByteArray& source, int error)
{
    DiskOutcome stopped = DiskOutcome::sourceFailed(error);
    stopped.stoppedBy = SourceStop{QFile::decodeName(source), error};
    return stopped;
}

// The failure of the call that made the entry at target. A volume without room left for this user
// may refuse a new entry for another reason than room (fusefat answers EPERM once it is full):
// where its free space for her shows none, the refusal is a full disk.
DiskOutcome madeFailure(int error, const Place& target)
{
    return DiskOutcome::targetFailed(asFullDisk(error, target.folder));
}

std::optional<QByteArray> readLink(const Place& place, off_t sizeHint)
{
    QByteArray contents(std::max<off_t>(sizeHint, 64) + 1, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::readlinkat(place.folder, place.name(), contents.data(), size_t(contents.size()));
        if (got < 0)
            return std::nullopt;
        if (got < contents.size()) {
            contents.truncate(got);
            return contents;
        }
        contents.resize(contents.size() * 2);
    }
}

// The folders a copy stands in on one side, from the folder its item lies in down to the one it
// copies now, each proven the folder listed (or made) as the copy went into it. Every step of the
// copy is made relative to one of them, so that another user who renames a folder of the item, or
// puts a link in its place, sends no step elsewhere. A tree of any depth is copied within a
// bounded number of descriptors: the first two levels (the item's folder and the item itself)
// stay open, and of the rest the deepest ones; a folder let go is opened again on the way back
// up, through the ".." of the folder below it, and proven the one held before.
class HeldFolders {
public:
    // The descriptors one side holds at most.
    static constexpr std::size_t kMostHeld = 16;

    // Holds folder, the one the item lies in, as the first level.
    void holdFirst(Descriptor folder)
    {
        Q_ASSERT(levels_.empty());
        levels_.push_back({std::move(folder), {}});
    }

    int current() const { return levels_.back().folder.get(); }
    std::size_t depth() const { return levels_.size(); }
    // The item's own folder, once the copy has gone into it.
    int item() const { return levels_.at(1).folder.get(); }

    // Goes down into folder, the current folder's entry just opened and proven the one recorded
    // (identity). Past the bound, the shallowest folder held below the item's own is let go.
    void enter(Descriptor folder, const EntryIdentity& identity)
    {
        levels_.push_back({std::move(folder), identity});
        if (levels_.size() - firstOpen_ + kAlwaysHeld > kMostHeld && firstOpen_ + 1 < levels_.size())
            levels_[firstOpen_++].folder.reset();
    }

    // Comes back up from the current folder, there named name: the current folder's descriptor
    // goes to left. True where it still stands under that name in the folder above, itself still
    // the one held before (opened again where it was let go); else false, with errno set, or 0
    // where either is another folder now (moved, or another entry put in its place).
    bool leave(const char* name, Descriptor& left)
    {
        Q_ASSERT(levels_.size() >= 2);
        const std::size_t above = levels_.size() - 2;
        bool still = true;
        if (!levels_[above].folder.valid()) {
            Descriptor again(::openat(current(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            still = again.valid() && stillHeld(again.get(), "", levels_[above].identity);
            if (still) {
                levels_[above].folder = std::move(again);
                firstOpen_ = above;
            }
        }
        still = still && stillHeld(levels_[above].folder.get(), name, levels_.back().identity);
        const int error = errno;
        left = std::move(levels_.back().folder);
        drop();
        errno = error;
        return still;
    }

    // Comes back up from the current folder without a look: the copy has failed, or a Stop ends it.
    void drop()
    {
        levels_.pop_back();
        firstOpen_ = std::max(kAlwaysHeld, std::min(firstOpen_, levels_.size()));
    }

private:
    static constexpr std::size_t kAlwaysHeld = 2;

    // Whether the entry name of the folder (the folder itself for an empty name) is the folder
    // held before. False, with errno set (0 for another entry), where not.
    static bool stillHeld(int folder, const char* name, const EntryIdentity& held)
    {
        struct stat st {};
        EntryIdentity found;
        if (!readEntry(folder, name, st, found, held.handle.has_value()))
            return false;
        errno = 0;
        return sameIdentity(held, found);
    }

    struct Level {
        Descriptor folder;
        EntryIdentity identity;
    };
    std::vector<Level> levels_;
    // The levels from the third up to this one are let go.
    std::size_t firstOpen_ = kAlwaysHeld;
};

// The first copy of each file of several names met so far in an item, by the source's device
// and number: a later name of the file becomes a name of that copy. Shared by the copy's worker
// and the system thread that copies a folder's small files for it, each under the lock.
class FirstCopies {
public:
    // A first copy as both threads know it.
    struct Known {
        QByteArray within;   // its path within the item's copy
        EntryIdentity made;  // the copy
        RecordedEntry::Contents source; // the file as the copy read it
    };

    bool empty() const
    {
        const std::lock_guard<std::mutex> hold(lock_);
        return copies_.empty();
    }
    std::optional<Known> find(dev_t device, ino_t inode) const
    {
        const std::lock_guard<std::mutex> hold(lock_);
        const auto found = copies_.find({device, inode});
        return found == copies_.end() ? std::nullopt : std::make_optional(found->second.known);
    }
    // Records the copy of a file as its first where none is recorded yet.
    void add(dev_t device, ino_t inode, Known known)
    {
        const std::lock_guard<std::mutex> hold(lock_);
        copies_.try_emplace({device, inode}, Entry{std::move(known), {}});
    }
    // The entries of the item that name the file's first copy, the first name's first; the
    // worker's alone. Null where none is recorded.
    std::vector<CopiedEntry*>* namesOf(dev_t device, ino_t inode)
    {
        const std::lock_guard<std::mutex> hold(lock_);
        const auto found = copies_.find({device, inode});
        return found == copies_.end() ? nullptr : &found->second.names;
    }

private:
    struct Entry {
        Known known;
        std::vector<CopiedEntry*> names;
    };
    mutable std::mutex lock_;
    std::map<std::pair<dev_t, ino_t>, Entry> copies_;
};

// One copy of an item: who hears of each file, whether it is flushed to disk, the device of
// what it makes, the folders it has made so far and those it stands in, and what its clean-up
// left.
struct CopyRun {
    const CopyProgress& progress;
    CopyFlush flush;
    // A copied folder's entries are flushed together once its last one is in, by one flush of the
    // target's file system (copyItem); where that flush does not reach the disk, each file and
    // folder is flushed as it is made.
    bool flushEachEntry = false;
    std::optional<dev_t> madeDevice; // the device of the copy's top entry, once made
    // A copied folder met again inside the source is the copy itself (a target inside the
    // source): walking it would copy the copy without end.
    std::set<std::pair<dev_t, ino_t>> madeFolders;
    RemovalReport cleanUp; // what a clean-up of a failed file copy left
    // What the file copies have learnt of the file systems: the renaming run's, kept for all its
    // items, or where the caller keeps none, this copy's own.
    CopyWays* ways = nullptr;
    FirstCopies firstCopies;
    // The folders the copy stands in, on the source's side and on the target's.
    HeldFolders sources;
    HeldFolders targets;
    // The path of the item's copy, which the paths within it begin with.
    QByteArray top;
    // Whether a file's names share one handle on the source's volume, learnt per device where a
    // later name is met: a FUSE program may give each name a handle of its own (bindfs).
    std::map<dev_t, bool> namesShareHandles{};
    // Whether the target's volume is run by the kernel, which sets a link's own times: learnt at
    // the first link copied.
    std::optional<bool> targetRunByTheKernel{};

    // A copy that is flushed to the disk is a move's: its source is removed next, and that
    // removal compares each source entry's handle.
    bool sourceGoesNext() const { return flush == CopyFlush::Disk; }
};

// Keeps the identity of what the copy made as the entry's copy. One on another device than the
// copy's top entry (something mounted onto a folder the copy made) is not known as the copy's:
// the clean-up leaves it.
void keepMadeIdentity(CopiedEntry& entry, CopyRun& run, const EntryIdentity& made)
{
    if (!run.madeDevice)
        run.madeDevice = made.device;
    if (made.device == *run.madeDevice)
        entry.made = made;
}

// What the copy has just made at the place (of type), as a look at its name tells it, by a call
// that needs no descriptor. Where that look is refused (a FUSE volume's program that refused it
// once, a disk that failed a read), through a descriptor that stands for the entry alone: the
// copy still fails then (lookError), but its clean-up knows the entry, and removes it. None where
// neither serves, or something else stands there: nothing tells the entry made from one that may
// have taken its name meanwhile.
struct MadeLook {
    std::optional<EntryIdentity> made;
    int lookError = 0; // why the look by its name failed; 0 where it did not, or found another type
    bool looked = false; // false where nothing was made, and nothing looked at
};

MadeLook lookAtMade(const Place& place, mode_t type)
{
    MadeLook look{identityOf(place.folder, place.name()), 0, true};
    if (!look.made) {
        look.lookError = errno;
        if (look.lookError != ENOENT) {
            const Descriptor made(::openat(place.folder, place.name(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
            look.made = made.valid() ? identityOf(made.get(), "") : std::nullopt;
        }
    }
    if (look.made && look.made->type != type)
        look.made.reset();
    return look;
}

// Records what a look at the entry's copy at the place found (lookAtMade): the clean-up of a
// failed copy removes it by this. Where its status could not be read even through a
// descriptor, it stays, named with the reason; where nothing, or another entry, stands under its
// name right after it was made, someone moved it elsewhere (another user, where the folder lets
// her rename its entries), and it is named for the user to find it. False, with errno set (0 for
// another entry), where the look does not show the copy whole.
bool recordMadeLook(CopiedEntry& entry, CopyRun& run, const Place& place, const MadeLook& look)
{
    if (look.made)
        keepMadeIdentity(entry, run, *look.made);
    else if (look.lookError != 0 && look.lookError != ENOENT)
        run.cleanUp.leftBehind.push_back({QFile::decodeName(place.path), RemovalOutcome::Refused, look.lookError});
    else if (look.looked)
        run.cleanUp.leftBehind.push_back({QFile::decodeName(place.path), RemovalOutcome::Moved, 0});
    errno = look.lookError;
    return look.made && look.lookError == 0;
}

// Records what the copy has just made at the place as the entry's copy, before any call that
// may fail (lookAtMade, recordMadeLook).
bool recordMadeAt(CopiedEntry& entry, CopyRun& run, const Place& place)
{
    return recordMadeLook(entry, run, place, lookAtMade(place, entry.type));
}

// Records when the copy's entry at the place (a link, or a later name of a file) last changed,
// while its name still names it, where the file system gives neither a handle nor a birth time:
// that alone then tells it from an entry made later under its number.
void recordChangeOfMade(CopiedEntry& entry, const Place& place)
{
    struct stat st {};
    if (entry.made.type != 0 && !entry.made.handle && !entry.made.born.known()
        && ::fstatat(place.folder, place.name(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_ino == entry.made.inode)
        entry.made.lastOwnChange = st.st_ctim;
}

// st: the link's status, read before its contents (reading them may move its access time).
DiskOutcome copyLink(const Place& source, const Place& target, const struct stat& st, CopiedEntry& entry,
                     CopyRun& run)
{
    if (const auto told = linkLookedSeam.current())
        (*told)(source.path);
    const std::optional<QByteArray> contents = readLink(source, st.st_size);
    // One that is a link no more (EINVAL: another entry took its name since the look) changed: it
    // is not named as an entry the copy could not read.
    if (!contents)
        return errno == EINVAL ? DiskOutcome::sourceFailed(errno) : sourceStopped(source.path, errno);
    // symlinkat refuses a taken name: nothing is replaced, and nothing is followed.
    if (::symlinkat(contents->constData(), target.folder, target.name()) != 0)
        return madeFailure(errno, target);
    if (!recordMadeAt(entry, run, target))
        return DiskOutcome::targetFailed(errno);
    recordChangeOfMade(entry, target);
    const std::optional<QByteArray> copied = readLink(target, st.st_size);
    if (!copied)
        return DiskOutcome::targetFailed(errno);
    if (*copied != *contents)
        return DiskOutcome::targetFailed(0);
    if (!run.targetRunByTheKernel)
        run.targetRunByTheKernel = VolumeKind::of(target.folder).runByTheKernel();
    const int error = giveLinkTimes(target.folder, target.name(), st, *run.targetRunByTheKernel);
    recordChangeOfMade(entry, target);
    return error ? DiskOutcome::targetFailed(error) : DiskOutcome::ok();
}

// What the file copy is asked for a file entry of the item, reached by its name in the two
// folders held. recordOnOpen: the source is not recorded yet (a folder's listing told it a file),
// and is recorded as the copy opens it, which opens no link.
CopyRequest fileRequest(const Place& source, const Place& target, CopyFlush flush, const CopiedEntry& entry,
                        const CopyRun& run, bool recordOnOpen)
{
    return CopyRequest{.source = source.path,
                       .destination = target.path,
                       .flush = flush,
                       .recorded = recordOnOpen ? std::nullopt : std::make_optional(sourceRecord(entry)),
                       .withHandle = run.sourceGoesNext(),
                       .recordAsItOpens = recordOnOpen,
                       .ways = run.ways,
                       .sourceFolder = source.folder,
                       .destinationFolder = target.folder};
}

// Notes what the clean-up of a file copy that failed, or that a Stop ended, left of the file it
// made. The item's own file that is no longer under its name (nothing is, or another entry) was
// moved elsewhere before its clean-up came, as the top of a folder's copy may be (in a folder
// where another user may rename entries, perhaps into a folder of hers, her file put in its
// place): it is named, for the user to find it. Where the entry under its name has the copy's
// number, the copy was removed (no two entries of a volume share a number): nothing is named. A
// file inside a folder's copy lies in a folder open to its owner alone while it fills.
void noteFileCleanUp(const CopyRequest& request, const CopyResult& result, CopyRun& run)
{
    const RemovalOutcome& cleanUp = result.failure.cleanUp;
    const auto numberReused = [&] {
        struct stat now {};
        const bool held = request.destinationFolder >= 0;
        const char* name = held ? request.destination.constData() + request.destination.lastIndexOf('/') + 1
                                : request.destination.constData();
        return ::fstatat(held ? request.destinationFolder : AT_FDCWD, name, &now, AT_SYMLINK_NOFOLLOW) == 0
               && now.st_dev == result.made.device && now.st_ino == result.made.inode;
    };
    const bool notUnderItsName =
        cleanUp.what == RemovalOutcome::Gone
        || (cleanUp.what == RemovalOutcome::Kept && cleanUp.why == RemovalOutcome::Changed && !numberReused());
    if (request.destination == run.top && notUnderItsName) {
        run.cleanUp.leftBehind.push_back({QFile::decodeName(request.destination), RemovalOutcome::Moved, 0});
        return;
    }
    noteOutcome(run.cleanUp, request.destination, cleanUp.asideName, cleanUp, Removal::Made);
}

// A file of several names copied by the request, as its later names are linked to it.
FirstCopies::Known firstCopyOf(const CopyRequest& request, const CopyResult& result, const QByteArray& top)
{
    const struct stat& read = result.readStatus;
    return {request.destination.mid(top.size() + 1), result.made, {read.st_size, read.st_mtim, read.st_ctim}};
}

// Takes what the file copy of a file entry did: where it failed, what its clean-up left, and
// where the source could not be opened or read, names it; where it is complete, the file it read
// and the copy it made. The copy is recorded once it stands complete at the target: a file copy
// that fails removes what it made itself.
DiskOutcome takeFileCopy(const CopyRequest& request, bool copied, const CopyResult& result, CopiedEntry& entry,
                         CopyRun& run, bool recordOnOpen)
{
    if (!copied) {
        noteFileCleanUp(request, result, run);
        const int error = result.failure.error;
        if (result.failure.atMadeFile)
            return madeFailure(error, Place{request.destinationFolder, request.destination});
        return error ? sourceStopped(request.source, error) : DiskOutcome::sourceFailed(0);
    }
    // The handle and status-change time of the very file read, from the descriptor the copy held.
    if (recordOnOpen) {
        readSource(entry, entry.name, result.readStatus, result.read);
    } else {
        entry.handle = result.read.handle;
        entry.statusChanged = result.readStatus.st_ctim;
    }
    keepMadeIdentity(entry, run, result.made);
    // A file under several names: its later names within the item become names of this copy.
    if (result.readStatus.st_nlink > 1 && entry.made.type != 0 && request.destination.size() > run.top.size()) {
        run.firstCopies.add(entry.device, entry.inode, firstCopyOf(request, result, run.top));
        std::vector<CopiedEntry*>* names = run.firstCopies.namesOf(entry.device, entry.inode);
        if (names->empty())
            names->push_back(&entry);
    }
    return DiskOutcome::ok();
}

// Copies a file entry of the item through the file copy (fileRequest, takeFileCopy).
DiskOutcome copyFileEntry(const Place& source, const Place& target, CopyFlush flush, CopiedEntry& entry,
                          CopyRun& run, bool recordOnOpen)
{
    CopyRequest request = fileRequest(source, target, flush, entry, run, recordOnOpen);
    // A Stop that ends it: what its clean-up left, or could not give back its name, is still to
    // be told.
    request.stopped = [&](const CopyResult& soFar) { noteFileCleanUp(request, soFar, run); };
    ::clock_gettime(CLOCK_REALTIME, &entry.readFrom);
    const CopyResult result = copyFile(request);
    return takeFileCopy(request, result.copied, result, entry, run, recordOnOpen);
}

// What became of a later name of a file of several names (linkLaterName): the outcome, and what
// a look at the name made found there; nothing made where the target's volume takes no second
// names (linksTaken false). changed: the copy's status-change time after the new name, where
// it tells the copy from a later file (a volume with neither handles nor birth times).
// ownNode: the volume gives each name a node of its own, which the look at the new name found.
struct LaterName {
    bool linksTaken = true;
    DiskOutcome outcome = DiskOutcome::ok();
    MadeLook look;
    std::optional<struct timespec> changed;
    bool ownNode = false;
};

// Whether the file under the new name at target, a second name of the first copy (first, within
// the item's copy) on a volume that gives each name a node of its own, is that copy as far as
// the volume keeps anything of it: its type, bits, owner, length and modification time, on the
// same device. Nothing else is told on such a volume: a FUSE program numbers its nodes by their
// names (libfuse 2 volumes, sshfs), or gives each name a handle of its own (bindfs).
bool keepsWhatItsFirstCopyKeeps(int itemCopy, const FirstCopies::Known& first, const Place& target)
{
    struct stat made {};
    struct stat named {};
    return ::fstatat(itemCopy, first.within.constData(), &made, AT_SYMLINK_NOFOLLOW) == 0
           && ::fstatat(target.folder, target.name(), &named, AT_SYMLINK_NOFOLLOW) == 0
           && made.st_dev == first.made.device && named.st_dev == made.st_dev && S_ISREG(named.st_mode)
           && named.st_mode == made.st_mode && named.st_uid == made.st_uid && named.st_gid == made.st_gid
           && named.st_size == made.st_size && sameTime(named.st_mtim, made.st_mtim);
}

// Makes the file's name at target (the file's status read as source, just now) a second name of
// its first copy (first), reached within the item's own copy (itemCopy, held open since it was
// made: no other user can rename anything in it while it fills), as cp -a and mv keep a file's
// names: its copy is then the same file as the first one's. A file that changed since its first
// name was copied fails the copy, as one that changed while it was copied, and nothing is made.
// Only calls on the disk: the system thread that copies many small files makes it too.
LaterName linkLaterName(int itemCopy, const FirstCopies::Known& first, const Place& target, const struct stat& source)
{
    LaterName later;
    if (source.st_size != first.source.size || !sameTime(source.st_mtim, first.source.modified)
        || !sameTime(source.st_ctim, first.source.statusChanged)) {
        later.outcome = DiskOutcome::sourceFailed(0);
        return later;
    }
    if (::linkat(itemCopy, first.within.constData(), target.folder, target.name(), 0) != 0) {
        const int error = errno;
        later.linksTaken = !secondNamesRefused(error);
        later.outcome = madeFailure(error, target);
        return later;
    }
    later.look = lookAtMade(target, S_IFREG);
    if (!later.look.made || later.look.lookError != 0) {
        later.outcome = DiskOutcome::targetFailed(later.look.lookError);
    } else if (!sameIdentity(first.made, *later.look.made)) {
        // A volume that gives each name a node of its own shows the new name as another entry:
        // there it is judged by what the volume keeps, and known for the clean-up by its own
        // identity (its handle, which FUSE gives each node; where nothing proves it, the
        // clean-up leaves it and names it).
        later.ownNode = !VolumeKind::of(target.folder).secondNameKeepsItsNumber()
                        && keepsWhatItsFirstCopyKeeps(itemCopy, first, target);
        if (!later.ownNode)
            later.outcome = DiskOutcome::targetFailed(0);
    }
    // The new name moved the copy's status-change time, which tells it, where nothing finer does,
    // from a file made later under its number.
    struct stat st {};
    if (later.outcome.done && !later.ownNode && first.made.lastOwnChange
        && ::fstatat(target.folder, target.name(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_ino == first.made.inode)
        later.changed = st.st_ctim;
    return later;
}

// Takes a later name made (linkLaterName) as the entry's copy: recorded, so that a clean-up
// removes it, and where it stands whole, one of the names of its first copy, whose bytes were
// read once, for its first name, and whose handle is that name's where the source's volume
// gives all names of a file one handle (sourceFolder: the folder the source name is in); where
// it gives each name its own (a FUSE volume), the later name has none recorded, and its removal
// goes with its copy's bytes, as every file's there does. Each of its names takes the
// status-change time the new name gave it.
DiskOutcome takeLaterName(CopiedEntry& entry, CopyRun& run, const Place& target, const LaterName& later,
                          int sourceFolder)
{
    if (!later.linksTaken)
        return later.outcome;
    if (!recordMadeLook(entry, run, target, later.look) && later.outcome.done)
        return DiskOutcome::targetFailed(errno);
    std::vector<CopiedEntry*>* names = run.firstCopies.namesOf(entry.device, entry.inode);
    if (!later.outcome.done || !names || names->empty())
        return later.outcome.done ? DiskOutcome::targetFailed(0) : later.outcome;
    entry.readFrom = names->front()->readFrom;
    auto shared = run.namesShareHandles.find(entry.device);
    if (shared == run.namesShareHandles.end())
        shared = run.namesShareHandles.emplace(entry.device, VolumeKind::of(sourceFolder).runByTheKernel()).first;
    entry.handle = shared->second ? names->front()->handle : std::nullopt;
    names->push_back(&entry);
    if (later.changed) {
        for (CopiedEntry* name : *names)
            name->made.lastOwnChange = later.changed;
    }
    return DiskOutcome::ok();
}

// Copies a file entry (st, its status), or where it is a file met again under another name, makes
// it a second name of its first copy (linkLaterName); where the target's volume takes no second
// names, it is copied as any other file.
DiskOutcome copyFileOrName(const Place& source, const Place& target, const struct stat& st, CopyFlush flush,
                           CopiedEntry& entry, CopyRun& run)
{
    if (st.st_nlink > 1) {
        if (const std::optional<FirstCopies::Known> first = run.firstCopies.find(st.st_dev, st.st_ino)) {
            const int itemCopy = run.targets.item();
            const LaterName later = apart([&] { return linkLaterName(itemCopy, *first, target, st); });
            if (later.linksTaken)
                return takeLaterName(entry, run, target, later, source.folder);
        }
    }
    return copyFileEntry(source, target, flush, entry, run, false);
}

// Writes a folder's entries to the disk: an entry made in it is there after a crash.
DiskOutcome flushFolder(int folder)
{
    if (const int error = flushToDisk(folder))
        return DiskOutcome::targetFailed(error);
    return DiskOutcome::ok();
}

// Writes the whole file system the folder lies on to the disk, a copied tree with it, however many
// entries it has: one journal commit where a flush of each entry would make one each.
DiskOutcome flushFileSystem(int folder)
{
    if (const int error = flushFileSystemToDisk(folder))
        return DiskOutcome::targetFailed(error);
    return DiskOutcome::ok();
}

// An entry as a look at its name found it: its status and identity, or why the look failed.
struct EntryLook {
    int error = 0; // the look's error number; 0 where it found the entry
    struct stat status {};
    EntryIdentity identity;
};

// Whether the source of a copied entry is still the entry it was when the copy began, as a look
// at its name after its copy found it (after): a file written to meanwhile has no complete copy.
// Its handle is left to the removal of the source, which compares it again.
DiskOutcome sourceAsLooked(const QByteArray& source, const CopiedEntry& entry, const EntryLook& after)
{
    if (after.error != 0)
        return sourceStopped(source, after.error);
    if (!isRecordedUnchanged(sourceRecord(entry), after.status, after.identity))
        return DiskOutcome::sourceFailed(0);
    return DiskOutcome::ok();
}

// The same, by a look at the source's name now.
DiskOutcome sourceAsRead(const Place& source, const CopiedEntry& entry)
{
    EntryLook after;
    if (!readEntry(source.folder, source.name(), after.status, after.identity, false))
        after.error = errno;
    return sourceAsLooked(source.path, entry, after);
}

// An entry of a folder's listing: its name and, where the file system tells it, its type.
struct ListedEntry {
    QByteArray name;
    unsigned char type;
    bool operator<(const ListedEntry& other) const { return name < other.name; }
};

// A source folder as the copy read it: the folder, held open, what it keeps (read before the
// listing, which may move its access time) and its entries, in name order (byte order), as every
// listing of the program.
struct FolderListing {
    Descriptor folder{-1};
    std::optional<SourceTraits> traits;
    std::vector<ListedEntry> entries;
};

// Opens the source folder by its name in the folder held above it, never through a link, checks
// that it is the entry recorded, takes its handle from the open folder where asked (withHandle),
// and lists it; it stays open in listing, for the copy to go into.
DiskOutcome listFolderHere(const Place& source, CopiedEntry& entry, FolderListing& listing, bool withHandle)
{
    // O_NOFOLLOW: a folder swapped for a link since it was looked at is not walked into. It, or
    // one swapped for a file, changed: it is not named as an entry the copy could not read.
    listing.folder.reset(::openat(source.folder, source.name(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const int folder = listing.folder.get();
    if (folder < 0)
        return errno == ELOOP || errno == ENOTDIR ? DiskOutcome::sourceFailed(errno) : sourceStopped(source.path, errno);
    struct stat st {};
    EntryIdentity read;
    if (!readEntry(folder, "", st, read, false))
        return sourceStopped(source.path, errno);
    if (withHandle)
        read.handle = handleOf(folder, "");
    if (!isRecordedUnchanged(sourceRecord(entry), st, read))
        return DiskOutcome::sourceFailed(0);
    entry.handle = read.handle;
    listing.traits.emplace(folder, st);
    const int listed = ::dup(folder);
    if (listed < 0)
        return sourceStopped(source.path, errno);
    DIR* dir = ::fdopendir(listed);
    if (!dir) {
        const int error = errno;
        ::close(listed);
        return sourceStopped(source.path, error);
    }
    errno = 0;
    while (const dirent* found = ::readdir(dir)) {
        const QByteArray name(found->d_name);
        if (name != "." && name != "..")
            listing.entries.push_back({name, found->d_type});
    }
    const int listError = errno;
    ::closedir(dir);
    if (listError != 0)
        return sourceStopped(source.path, listError);
    std::sort(listing.entries.begin(), listing.entries.end());
    return DiskOutcome::ok();
}

// Lists the source folder (listFolderHere) on a system thread, its sort included: a folder of
// many entries, or a volume that stalls, holds neither the window nor its Stop.
DiskOutcome listFolder(const Place& source, CopiedEntry& entry, FolderListing& listing, bool withHandle)
{
    return offTheWindow([&] { return listFolderHere(source, entry, listing, withHandle); });
}

// The time a folder is made no earlier than, read right before its mkdirat from the clock the
// kernel stamps new entries with (the coarse one: a finer clock may stand ahead of it).
std::int64_t beforeMaking()
{
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Whether the open folder holds nothing but "." and "..". Read through a descriptor of its own,
// so that the folder's offset stays at its start.
bool holdsNothing(int folder)
{
    const Descriptor listed(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listed.valid())
        return false;
    alignas(8) char entries[1024];
    while (true) {
        const ssize_t got = ::getdents64(listed.get(), entries, sizeof entries);
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(entries + at);
            const char* name = entry->d_name;
            if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
                return false;
            at += entry->d_reclen;
        }
    }
}

// Whether the open folder, just made by the copy (its mkdirat begun no earlier than made), is
// the one it made, and not one put in its place between its making and its first look (in a
// folder where another user may rename entries, she could put a folder of hers there, or one of
// the user's own that lay beside it): it holds nothing, and where the volume keeps owners and
// birth times (VolumeKind), it is this user's and was born no earlier than its making began.
// Elsewhere it need only be empty.
bool provenMade(int folder, std::int64_t made)
{
    const VolumeKind volume = VolumeKind::of(folder);
    struct stat st {};
    if (!volume.known() || ::fstat(folder, &st) != 0 || !holdsNothing(folder))
        return false;
    if (!volume.keepsOwnersAndBirthTimes())
        return true;
    if (st.st_uid != ::geteuid())
        return false;
    const std::optional<EntryIdentity> opened = identityOf(folder, "");
    return opened && (!opened->born.known() || opened->born.nanoseconds >= made);
}

// Makes the folder's copy in the folder held above it, records it, opens it (made, for the copy
// to go into), never through a link, and gives it the source's group (with its sticky and setgid
// bits) and user attributes before anything is in it. It is open to its owner alone while it
// fills: nobody else can look into it or put anything into it meanwhile, and a read-only source
// folder does not keep its own entries out.
DiskOutcome makeFolder(const Place& target, CopiedEntry& entry, CopyRun& run, SourceTraits& traits, Descriptor& made)
{
    const std::int64_t making = beforeMaking();
    if (::mkdirat(target.folder, target.name(), 0700) != 0)
        return madeFailure(errno, target);
    if (const auto told = folderMadeSeam.current())
        (*told)(target.path);
    if (!recordMadeAt(entry, run, target))
        return DiskOutcome::targetFailed(errno);
    run.madeFolders.insert({*run.madeDevice, entry.made.inode});
    made.reset(::openat(target.folder, target.name(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!made.valid())
        return DiskOutcome::targetFailed(errno);
    // The folder opened is the one made, not one put in its place.
    const std::optional<EntryIdentity> opened = identityOf(made.get(), "");
    if (!opened)
        return DiskOutcome::targetFailed(errno);
    if (!sameIdentity(entry.made, *opened))
        return DiskOutcome::targetFailed(0);
    if (!provenMade(made.get(), making)) {
        // Another folder, put in the place of the one made before its first look: hers, or one
        // of the user's own, and the clean-up leaves it; the one made was moved elsewhere, and is
        // named.
        entry.made = {};
        run.cleanUp.leftBehind.push_back({QFile::decodeName(target.path), RemovalOutcome::Moved, 0});
        return DiskOutcome::targetFailed(0);
    }
    if (const int error = traits.giveGroupAndAttributes(made.get()))
        return DiskOutcome::targetFailed(error);
    return DiskOutcome::ok();
}

// The files of a folder handed to the system thread at most at once: a folder of many more
// builds their requests in turns.
constexpr std::size_t kFilesListedAtOnce = 4096;

// The copy of a run of a folder's listed entries that the listing tells files, from at on, back
// to back on a system thread (ManyFilesCopy), many in one hand-over, with a yield after each
// hand-over. Each file is reached by its name in the two folders the copy holds, which stay open
// until the system thread is done with them: the copy returns, or a Stop unwinds it, only once no
// hand-over is under way. Each file done becomes the entry's child, as copyEntry makes it, told
// to the progress and checked against its source as copyEntry checks it (take), while the next
// hand-over already copies: the window's thread and the system thread work side by side. A file
// too long for a hand-over is left at at, for copyEntry. The first that fails ends the walk, and
// the files the hand-over beside it copied meanwhile become children too, for the clean-up to
// remove (endAll). A file met again under another name becomes a name of its first copy on the
// system thread, where that copy is known already (madeName), and is taken as such (take).
class FolderFilesCopy final : private NamesOfOneFile {
public:
    FolderFilesCopy(const QByteArray& source, const QByteArray& target, CopiedEntry& entry,
                    const std::vector<ListedEntry>& listed, std::size_t& at, CopyRun& run)
        : entry_(entry),
          listed_(listed),
          at_(at),
          run_(run),
          itemCopy_(run.targets.depth() > 1 ? run.targets.item() : -1),
          laterNames_(std::min(listed.size() - at, kFilesListedAtOnce)),
          copy_(requests(source, target), itemCopy_ >= 0 ? this : nullptr)
    {
    }

    // Copies the files; at then stands past each file done.
    DiskOutcome run()
    {
        try {
            copy_.start();
            while (true) {
                copy_.wait();
                // The next hand-over copies while this one's files are taken. A file too long
                // for a hand-over ends the run (copyEntry copies it in pieces), and so does one
                // that failed, or that has several names: each file after it is looked at first,
                // to know it again under another name (copyFileOrName).
                const bool more = copy_.goesOn();
                if (more)
                    copy_.start();
                const DiskOutcome outcome = take();
                if (!outcome.done) {
                    endAll();
                    return outcome;
                }
                if (!more)
                    break;
                platform::YieldToNextThread();
            }
        } catch (...) {
            endAll();
            throw;
        }
        at_ += taken_;
        return DiskOutcome::ok();
    }

private:
    std::vector<FileOfMany> requests(const QByteArray& source, const QByteArray& target) const
    {
        const CopyFlush flush = run_.flushEachEntry ? run_.flush : CopyFlush::None;
        const int sourceFolder = run_.sources.current();
        const int targetFolder = run_.targets.current();
        std::vector<FileOfMany> files;
        files.reserve(std::min(listed_.size() - at_, kFilesListedAtOnce));
        for (std::size_t i = at_; i < listed_.size() && listed_[i].type == DT_REG && files.size() < kFilesListedAtOnce;
             ++i) {
            const QByteArray& name = listed_[i].name;
            CopyRequest request = fileRequest(Place{sourceFolder, childOf(source, name)},
                                              Place{targetFolder, childOf(target, name)}, flush, CopiedEntry{}, run_,
                                              true);
            request.smallOnly = true;
            files.push_back({std::move(request), {}, false, {}});
        }
        return files;
    }

    // Makes the entry's child of each file handled not taken yet: recorded, where copied, so
    // that a clean-up removes it, told to the progress and checked against its source; told,
    // where not copied, what its own clean-up left. The first that fails ends it.
    DiskOutcome take()
    {
        DiskOutcome outcome = DiskOutcome::ok();
        const std::size_t first = taken_;
        const std::vector<EntryLook> looks = lookAtSources();
        for (; taken_ < copy_.handled() && outcome.done; ++taken_) {
            const FileOfMany& file = copy_.file(taken_);
            if (run_.progress) {
                const QString shown = QFile::decodeName(listed_[at_ + taken_].name);
                run_.progress(shown, shown);
            }
            CopiedEntry& child = childFor(file);
            outcome = takeFile(file, child);
            if (outcome.done)
                outcome = sourceAsLooked(file.request.source, child, looks[taken_ - first]);
        }
        return outcome;
    }

    // Looks again at the source of each file handled and not taken yet that was copied or named,
    // by its name, on a system thread beside the next hand-over's copies: the window's thread
    // makes no call on the disk per file.
    std::vector<EntryLook> lookAtSources() const
    {
        const std::size_t from = taken_;
        const std::size_t to = copy_.handled();
        return offTheWindow([&] {
            std::vector<EntryLook> looks(to - from);
            for (std::size_t i = from; i < to; ++i) {
                const FileOfMany& file = copy_.file(i);
                if (!file.copied)
                    continue;
                const Place source{file.request.sourceFolder, file.request.source};
                EntryLook& look = looks[i - from];
                look.error = readEntry(source.folder, source.name(), look.status, look.identity, false) ? 0 : errno;
            }
            return looks;
        });
    }

    // Takes what became of the file, copied or made a name of a first copy, as its child.
    DiskOutcome takeFile(const FileOfMany& file, CopiedEntry& child)
    {
        if (!file.named)
            return takeFileCopy(file.request, file.copied, file.result, child, run_, true);
        readSource(child, child.name, file.result.readStatus, file.result.read);
        return takeLaterName(child, run_, Place{file.request.destinationFolder, file.request.destination},
                             laterNames_[taken_], file.request.sourceFolder);
    }

    // On the system thread: a file of several names whose first copy is known becomes a name of
    // it; what became of it waits for take.
    bool madeName(std::size_t index, FileOfMany& file) override
    {
        const struct stat& read = file.result.readStatus;
        const std::optional<FirstCopies::Known> first = run_.firstCopies.find(read.st_dev, read.st_ino);
        if (!first)
            return false;
        LaterName& later = laterNames_[index];
        later = linkLaterName(itemCopy_, *first, Place{file.request.destinationFolder, file.request.destination}, read);
        if (!later.linksTaken)
            return false;
        file.copied = later.outcome.done;
        return true;
    }

    // On the system thread: a file of several names copied is known as its first copy at once,
    // for its later names in this hand-over and the next.
    void copied(std::size_t, const FileOfMany& file) override
    {
        const struct stat& read = file.result.readStatus;
        if (read.st_nlink > 1 && file.result.made.device == madeDevice_)
            run_.firstCopies.add(read.st_dev, read.st_ino, firstCopyOf(file.request, file.result, run_.top));
    }

    // After a Stop or a failure while a hand-over is under way: waits for its file under way and
    // makes a child of each file copied not taken yet, recorded for the clean-up to remove, or
    // told what its own clean-up left; nothing more.
    void endAll()
    {
        copy_.stopAndWait();
        for (; taken_ < copy_.handled(); ++taken_) {
            const FileOfMany& file = copy_.file(taken_);
            takeFile(file, childFor(file));
        }
        at_ += taken_;
    }

    CopiedEntry& childFor(const FileOfMany& file)
    {
        entry_.children.emplace_back();
        CopiedEntry& child = entry_.children.back();
        child.name = listed_[at_ + taken_].name;
        child.readFrom = file.begun;
        return child;
    }

    CopiedEntry& entry_;
    const std::vector<ListedEntry>& listed_;
    std::size_t& at_;
    CopyRun& run_;
    // What the system thread reads beside the files: the item's own copy, where later names are
    // linked from, and its device, which a first copy must be on to be known as the copy's.
    const int itemCopy_;
    const dev_t madeDevice_ = run_.madeDevice.value_or(0);
    // What became of each file made a name of its first copy, by its index: written by the
    // system thread during a hand-over, read by the worker once it has waited.
    std::vector<LaterName> laterNames_;
    ManyFilesCopy copy_;
    std::size_t taken_ = 0; // the files handled that are the entry's children
};

// Copies the run of the listed entries from at on that the listing tells files (FolderFilesCopy).
DiskOutcome copyFolderFiles(const QByteArray& source, const QByteArray& target, CopiedEntry& entry,
                            const std::vector<ListedEntry>& listed, std::size_t& at, CopyRun& run)
{
    return FolderFilesCopy(source, target, entry, listed, at, run).run();
}

// Gives the filled copy its source's lists, permission bits and, last (each entry put in moved
// them), times; then, where each entry is flushed as it is made, flushes it. Still its owner's
// alone until then, so that the source's permission bits cannot keep the copy from reading it for
// the flush.
DiskOutcome finishFolder(int made, const SourceTraits& traits, const CopyRun& run)
{
    const int error = offTheWindow([&] {
        const int refused = traits.giveAccess(made);
        return refused ? refused : traits.giveTimes(made);
    });
    if (error)
        return DiskOutcome::targetFailed(error);
    // A Stop during the flush takes effect at once: the flush holds a descriptor of its own.
    return run.flushEachEntry ? flushFolder(made) : DiskOutcome::ok();
}

// Copies one entry, whatever its kind, and checks afterwards that the source is still the
// entry it was when the copy began: a file written to meanwhile has no complete copy. entry: the
// source as it was read and the copy made of it; what it made is left for the caller to remove
// should the copy fail. listed: the entry's type as its folder's listing gave it (DT_UNKNOWN where
// none did). A folder is only looked at and recorded here (folder set): its tree is the walk's
// (TreeCopy).
DiskOutcome copyEntry(const Place& source, const Place& target, CopiedEntry& entry, CopyRun& run, bool inFolder,
                      unsigned char listed, bool& folder)
{
    if (inFolder) {
        if (const auto told = copyEntrySeam.current())
            (*told)(source.path);
    }
    const CopyFlush fileFlush = inFolder && !run.flushEachEntry ? CopyFlush::None : run.flush;
    const auto tellProgress = [&] {
        if (inFolder && run.progress)
            run.progress(QFile::decodeName(entry.name), QFile::decodeName(target.name()));
    };
    DiskOutcome outcome;
    // Once a file under several names was met, each file is looked at before its copy, to know it
    // again under another name.
    if (listed == DT_REG && run.firstCopies.empty()) {
        // A file by its folder's listing is recorded as its copy opens it, where a look at it
        // first would read its status twice. Should it be a file no more, the copy fails.
        entry.name = source.name();
        tellProgress();
        outcome = copyFileEntry(source, target, fileFlush, entry, run, true);
    } else {
        // A file's or folder's handle, where it is asked at all, is taken where the copy opens it;
        // a link is not opened.
        struct stat st {};
        EntryIdentity identity;
        const bool read = apart([&] {
            if (!readEntry(source.folder, source.name(), st, identity, false))
                return false;
            if (S_ISLNK(st.st_mode))
                identity.handle = handleOf(source.folder, source.name());
            return true;
        });
        if (!read)
            return sourceStopped(source.path, errno);
        if (S_ISDIR(st.st_mode)) {
            if (const auto told = sourceFolderStatusSeam.current())
                (*told)(source.path, st);
        }
        readSource(entry, source.name(), st, identity);
        switch (st.st_mode & S_IFMT) {
        case S_IFREG:
            tellProgress();
            outcome = copyFileOrName(source, target, st, fileFlush, entry, run);
            break;
        case S_IFLNK:
            outcome = apart([&] { return copyLink(source, target, st, entry, run); });
            break;
        case S_IFDIR:
            if (const auto told = sourceFolderLookedSeam.current())
                (*told)(source.path);
            folder = true;
            return DiskOutcome::ok();
        default:
            // A FIFO, socket or device has no contents to copy.
            return sourceStopped(source.path, 0);
        }
    }
    if (!outcome.done)
        return outcome;
    return apart([&] { return sourceAsRead(source, entry); });
}

// The copy of a folder's tree, walked with a stack of its own rather than the thread's: a tree of
// any depth takes the room of one level there. Each level is a folder gone into on both sides
// (HeldFolders), its listing and the next of its entries to copy; each entry is reached by its
// name in the two folders the copy holds, with a yield after each, or after each hand-over of
// many files (FolderFilesCopy). A folder is listed, its copy made and gone into; once its entries
// are in, each of the two must still stand under its name (a folder moved meanwhile, or exchanged
// for a link or another folder, fails the copy as a change), and the copy gets what its source
// keeps. The first entry that fails ends the walk: the copy has failed, and all it made goes.
// Only the paths of the folder copied now are kept, once; each level's is a length of them.
// A folder met again among the folders it lies in (a volume that lists a folder inside itself, a
// folder mounted within itself) is a tree without end: the copy fails there, and names it (ELOOP).
// So does a folder that the copy made itself, met again inside the source (a target inside its
// own source), unnamed: walking it would copy the copy without end.
class TreeCopy {
public:
    explicit TreeCopy(CopyRun& run) : run_(run) {}
    // Where the copy failed or a Stop ends it, comes back up from each folder without a look.
    ~TreeCopy()
    {
        for (std::size_t level = 0; level < levels_.size(); ++level) {
            run_.sources.drop();
            run_.targets.drop();
        }
    }
    TreeCopy(const TreeCopy&) = delete;
    TreeCopy& operator=(const TreeCopy&) = delete;

    // Copies the folder at source, looked at and recorded as entry (copyEntry), to target.
    DiskOutcome copy(const Place& source, const Place& target, CopiedEntry& entry)
    {
        DiskOutcome outcome = enter(source, target, entry);
        while (outcome.done && !levels_.empty())
            outcome = step();
        return outcome;
    }

private:
    struct Level {
        // Its children are reserved for every entry listed: none moves while the walk is below it.
        CopiedEntry* entry;
        FolderListing listing; // its folder held in HeldFolders while the walk is in it
        std::size_t next = 0;  // the listed entry copied next
        // The lengths of its paths, the source's and the copy's, in those of the walk.
        qsizetype sourceLength = 0;
        qsizetype targetLength = 0;
    };

    // Lists the folder, makes its copy and goes into both.
    DiskOutcome enter(const Place& source, const Place& target, CopiedEntry& entry)
    {
        const std::pair<dev_t, ino_t> identity{entry.device, entry.inode};
        if (walkedIn_.count(identity)) {
            DiskOutcome loop = sourceStopped(source.path, ELOOP);
            loop.stoppedBy->withinItself = true;
            return loop;
        }
        if (run_.madeFolders.count(identity))
            return DiskOutcome::sourceFailed(ELOOP);
        Level level{&entry, {}, 0, source.path.size(), target.path.size()};
        DiskOutcome outcome = listFolder(source, entry, level.listing, run_.sourceGoesNext());
        Descriptor made(-1);
        if (outcome.done)
            outcome = apart([&] { return makeFolder(target, entry, run_, *level.listing.traits, made); });
        if (!outcome.done)
            return outcome;
        entry.children.reserve(level.listing.entries.size());
        Descriptor listed = std::move(level.listing.folder);
        levels_.push_back(std::move(level));
        run_.sources.enter(std::move(listed), sourceRecord(entry).identity);
        run_.targets.enter(std::move(made), entry.made);
        walkedIn_.insert(identity);
        sourcePath_ = source.path;
        targetPath_ = target.path;
        return DiskOutcome::ok();
    }

    // Copies the next of the current folder's entries, or the run of files from it on; where none
    // is left, comes back up from the folder.
    DiskOutcome step()
    {
        Level& level = levels_.back();
        const std::vector<ListedEntry>& listed = level.listing.entries;
        if (level.next == listed.size())
            return leave();
        if (listed[level.next].type == DT_REG) {
            const std::size_t before = level.next;
            const DiskOutcome outcome =
                copyFolderFiles(sourcePath_, targetPath_, *level.entry, listed, level.next, run_);
            if (!outcome.done || level.next > before)
                return outcome;
        }
        const ListedEntry& child = listed[level.next++];
        CopiedEntry& copied = level.entry->children.emplace_back();
        // The folders held now: a folder copied before may have let them go and opened them
        // again.
        const Place source{run_.sources.current(), childOf(sourcePath_, child.name)};
        const Place target{run_.targets.current(), childOf(targetPath_, child.name)};
        bool folder = false;
        const DiskOutcome outcome = copyEntry(source, target, copied, run_, true, child.type, folder);
        if (!outcome.done)
            return outcome;
        if (folder)
            return enter(source, target, copied);
        platform::YieldToNextThread();
        return outcome;
    }

    // Comes back up from the current folder and its copy, where each still stands under its
    // name in the folder above (a change where either does not), and gives the copy what its
    // source keeps.
    DiskOutcome leave()
    {
        const Level left = std::move(levels_.back());
        levels_.pop_back();
        walkedIn_.erase({left.entry->device, left.entry->inode});
        const Place source{-1, sourcePath_};
        const Place target{-1, targetPath_};
        Descriptor made(-1);
        DiskOutcome outcome = apart([&] {
            Descriptor listed(-1);
            const bool sourceStill = run_.sources.leave(source.name(), listed);
            const int sourceError = errno;
            if (!run_.targets.leave(target.name(), made))
                return DiskOutcome::targetFailed(errno);
            return sourceStill ? DiskOutcome::ok() : DiskOutcome::sourceFailed(sourceError);
        });
        if (!levels_.empty()) {
            sourcePath_.truncate(levels_.back().sourceLength);
            targetPath_.truncate(levels_.back().targetLength);
        }
        if (outcome.done)
            outcome = finishFolder(made.get(), *left.listing.traits, run_);
        if (outcome.done && !levels_.empty())
            platform::YieldToNextThread();
        return outcome;
    }

    CopyRun& run_;
    std::vector<Level> levels_;
    // The source folders the walk is in, by device and number.
    std::set<std::pair<dev_t, ino_t>> walkedIn_;
    // The paths of the folder copied now.
    QByteArray sourcePath_;
    QByteArray targetPath_;
};

// Copies the item, an entry of any kind (copyEntry), a folder with its tree (TreeCopy).
DiskOutcome copyTree(const Place& source, const Place& target, CopiedEntry& item, CopyRun& run)
{
    bool folder = false;
    const DiskOutcome outcome = copyEntry(source, target, item, run, false, DT_UNKNOWN, folder);
    if (!outcome.done || !folder)
        return outcome;
    return TreeCopy(run).copy(source, target, item);
}

// The no-replace rename, or where the file system lacks it, for anything but a folder, a second
// name and then the loss of the old one: either fails on a taken name, so nothing is replaced.
// Where the file system offers neither, nothing is renamed and the outcome is ENOTSUP.
DiskOutcome renameAtOnce(const QByteArray& from, const QByteArray& to, RenameFallback fallback)
{
    const NoReplaceRename renamed =
        renameNoReplaceAt(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), fallback);
    if (renamed.bothNames) {
        // The old name comes back alone when it cannot go: the new one is taken back, never
        // removed by that name, under which another program may have saved a file meanwhile.
        dropSecondName(AT_FDCWD, from.constData(), AT_FDCWD, to.constData());
        return DiskOutcome::targetFailed(renamed.error);
    }
    if (renamed.error == 0)
        return DiskOutcome::ok();
    // The source's own disappearance is no refusal of the disk, nor is a file system without
    // such a rename.
    return renamed.error == ENOENT || renamed.error == ENOTSUP ? DiskOutcome::sourceFailed(renamed.error)
                                                               : DiskOutcome::targetFailed(renamed.error);
}

} // namespace

DiskOutcome renameNoReplace(const QString& source, const QString& target)
{
    // Where no atomic way is left, a look that the target is free comes just before the rename.
    // Something made at the target in between would be replaced, so only the rename in place goes
    // this way; a move copies instead, since its copy's create is exclusive (moveItem).
    return offTheWindow([&] { return renameAtOnce(native(source), native(target), RenameFallback::FreeNameLook); });
}

namespace {

CallSeam<MoveRenameCall> moveRenameSeam;

// Where a move's rename was refused, but a copy may still serve: the target's folder is on
// another file system, or the source's side refuses the rename (a folder she may not write, a
// sticky folder of another user, a file system mounted read-only, a mount point), or the file
// system offers no rename that refuses a taken target (ENOTSUP: many FUSE and network file
// systems). On the target's side these refuse the copy as well, which then fails as a copy.
bool copyMayServe(int error)
{
    return error == EXDEV || error == EACCES || error == EPERM || error == EROFS || error == EBUSY
           || error == ENOTSUP;
}

} // namespace

void setMoveRenameCall(MoveRenameCall call)
{
    moveRenameSeam.set(std::move(call));
}

void setCopyEntryCall(CopyEntryCall call)
{
    copyEntrySeam.set(std::move(call));
}

void setFolderMadeCall(FolderMadeCall call)
{
    folderMadeSeam.set(std::move(call));
}

void setLinkLookedCall(LinkLookedCall call)
{
    linkLookedSeam.set(std::move(call));
}

void setSourceFolderLookedCall(SourceFolderLookedCall call)
{
    sourceFolderLookedSeam.set(std::move(call));
}

void setSourceFolderStatusCall(SourceFolderStatusCall call)
{
    sourceFolderStatusSeam.set(std::move(call));
}

ItemCopy moveItem(const QString& source, const QString& target, const CopyProgress& progress,
                  CopyWays* ways)
{
    // fusefat's rename may lose what it renames (a folder's entries, a file on a full volume):
    // there an item is copied, as it would be to another volume.
    const QByteArray from = native(source);
    if (offTheWindow([&] { return renameLosesItems(from.constData()); }))
        return copyItem(source, target, progress, CopyFlush::Disk, ways);
    ItemCopy move;
    const auto rename = moveRenameSeam.current();
    move.outcome = rename ? (*rename)(source, target) : offTheWindow([&] {
        return renameAtOnce(from, native(target), RenameFallback::SecondName);
    });
    if (!move.outcome.done)
        return copyMayServe(move.outcome.error) ? copyItem(source, target, progress, CopyFlush::Disk, ways) : move;
    move.renamed = true;
    return move;
}

DiskOutcome flushMovedItem(const QString& source, const QString& target)
{
    DiskOutcome outcome = DiskOutcome::ok();
    const QByteArray to = native(target);
    const QByteArray from = native(source);
    std::vector<QByteArray> items{to};
    if (folderOf(from) != folderOf(to))
        items.push_back(from);
    for (const QByteArray& item : items) {
        // The open on a system thread; a Stop during the flush takes effect at once, the flush
        // holding a descriptor of its own.
        Descriptor folder(offTheWindow([&] { return openFolderOf(item); }));
        const DiskOutcome flushed = folder.valid() ? flushFolder(folder.get()) : DiskOutcome::targetFailed(errno);
        if (!flushed.done && outcome.error == 0) {
            outcome.error = flushed.error;
            outcome.writeRefused = true;
        }
    }
    return outcome;
}

ItemCopy copyItem(const QString& source, const QString& target, const CopyProgress& progress, CopyFlush flush,
                  CopyWays* ways)
{
    ItemCopy copy;
    const QByteArray from = native(source);
    const QByteArray to = native(target);
    // The folders the item lies in and its copy goes to, held from the start: each step of the
    // copy is made through them, and through the folders it goes into from them. The target's
    // is opened before anything is written: a flush of the file system through it tells of
    // every write there that failed since. Where it may not be read (a folder others may only
    // put entries in), it serves the copy as an entry alone, and cannot be flushed.
    Descriptor folder(-1);
    Descriptor sourceFolder(-1);
    int folderError = 0;
    int targetError = 0;
    int sourceError = 0;
    bool flushReachesDisk = true;
    offTheWindow([&] {
        folder.reset(openFolderOf(to));
        folderError = folder.valid() ? 0 : errno;
        if (!folder.valid())
            folder.reset(::open(folderOf(to).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        targetError = folder.valid() ? 0 : errno;
        sourceFolder.reset(::open(folderOf(from).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        sourceError = sourceFolder.valid() ? 0 : errno;
        if (folder.valid() && folderError == 0 && flush == CopyFlush::Disk)
            flushReachesDisk = VolumeKind::of(folder.get()).fileSystemFlushReachesDisk();
    });
    if (!sourceFolder.valid()) {
        copy.outcome = sourceStopped(from, sourceError);
        return copy;
    }
    if (!folder.valid()) {
        copy.outcome = DiskOutcome::targetFailed(targetError);
        return copy;
    }
    const Place itemPlace{sourceFolder.get(), from};
    const Place copyPlace{folder.get(), to};
    CopyWays ownWays;
    CopyRun run{progress, flush, false, {}, {}, {}, ways ? ways : &ownWays, {}, {}, {}, to};
    run.flushEachEntry = flush == CopyFlush::Disk && folderError == 0 && !flushReachesDisk;
    run.sources.holdFirst(std::move(sourceFolder));
    run.targets.holdFirst(Descriptor(::fcntl(folder.get(), F_DUPFD_CLOEXEC, 0)));
    // A copy that fails leaves nothing behind, and so does one that a Stop ends at a yield: the
    // target holds what it held before, and a retry finds the name free. Its removal, on the
    // worker's stack with the worker's turns, is finished once begun: a Stop meanwhile waits
    // for its end, so that nothing is left half removed. A copy whose own top entry no longer
    // stands under its name (another user moved it, perhaps putting a link in its place) cannot
    // be reached there: the removal names it, for the user to find it. The removal starts in the
    // target's folder held since the copy began, not at its path: a link put in the place of a
    // folder on that path meanwhile sends it nowhere else.
    const auto removeMade = [&] {
        if (!run.madeDevice)
            return;
        const platform::StopsHeld finishFirst;
        std::optional<FolderWalk> walk;
        offTheWindow([&] { walk.emplace(folder.get(), folderOf(to)); });
        removeTree(*walk, nameOf(to), copy.source, {Removal::Made, {}, {}}, run.cleanUp);
    };
    try {
        copy.outcome = copyTree(itemPlace, copyPlace, copy.source, run);
        // Last, the folder that names the copy: without it a crash could leave the copy whole on
        // the disk and no entry for it. A copied folder's entries wait in the page cache until its
        // last one is in, and then go to the disk together with that folder, in one flush of the
        // file system.
        if (copy.outcome.done && flush == CopyFlush::Disk) {
            const bool wholeFileSystem = copy.source.type == S_IFDIR && !run.flushEachEntry;
            copy.outcome = folderError != 0 ? DiskOutcome::targetFailed(folderError)
                           : wholeFileSystem ? flushFileSystem(folder.get())
                                             : flushFolder(folder.get());
        }
    } catch (...) {
        // A Stop at one of the copy's yields ends it as a failed copy, which is told to the
        // caller with what its clean-up left; any other error goes on once all is removed.
        removeMade();
        if (!platform::isStop(std::current_exception()))
            throw;
        copy.outcome = DiskOutcome::sourceFailed(0);
        copy.stopped = true;
    }
    if (!copy.outcome.done && !copy.stopped)
        removeMade();
    copy.cleanUp = std::move(run.cleanUp);
    return copy;
}

CopiedEntry::~CopiedEntry()
{
    // Each folder's list of children is taken whole from its entry before the list goes, so
    // that an entry freed with it holds none of its own left: the pending lists, one per folder
    // not freed yet, are all that grows with the tree, a few words each.
    std::vector<std::vector<CopiedEntry>> pending;
    if (!children.empty())
        pending.push_back(std::move(children));
    while (!pending.empty()) {
        std::vector<CopiedEntry> freed = std::move(pending.back());
        pending.pop_back();
        for (CopiedEntry& child : freed) {
            if (!child.children.empty())
                pending.push_back(std::move(child.children));
        }
    }
}

RemovalReport deleteCopiedSource(const QString& source, const QString& target, const CopiedEntry& copied)
{
    const QByteArray path = native(source);
    // The caller gives the path it copied from: anything else removes nothing, and says so.
    Q_ASSERT(path.startsWith('/') && copied.name == nameOf(path));
    if (!path.startsWith('/') || copied.name != nameOf(path))
        return RemovalReport{{}, {{source, RemovalOutcome::Refused, EINVAL}}};
    // The copy is whole and verified: the move is finished before a Stop takes effect, so that no
    // source is left half removed.
    const platform::StopsHeld finishFirst;
    std::optional<FolderWalk> walk;
    offTheWindow([&] { walk.emplace(folderOf(path)); });
    RemovalReport report;
    const QByteArray copy = native(target);
    removeTree(*walk, copied.name, copied, {Removal::Copied, folderOf(copy), nameOf(copy)}, report);
    return report;
}

} // namespace fs
