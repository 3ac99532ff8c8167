// The copy of an item: its top entry (EntryCopy.cpp), and for a folder its tree, walked with a
// stack of its own; the listing of a source folder, the making of a folder's copy, proven the one
// made, and what it gets of its source once filled; and where the copy fails or a Stop ends it,
// the removal of what it made (CopyCleanUp.cpp).

#include "fs/CallSeams.h"
#include "fs/CopyRun.h"
#include "fs/EntryPaths.h"
#include "fs/FolderEntries.h"
#include "fs/SourceTraits.h"
#include "fs/VolumeKind.h"
#include "platform/Threads.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace fs {
namespace {

CallSeam<FolderMadeCall> folderMadeSeam;

// A source folder as the copy read it: how its listing ended, the folder, held open, what it
// keeps (read before the listing, which may move its access time) and its entries, in name order
// (byte order), as every listing of the program.
struct FolderListing {
    DiskOutcome outcome = DiskOutcome::ok();
    Descriptor folder{-1};
    std::optional<SourceTraits> traits;
    std::vector<ListedEntry> entries;
};

// Opens the source folder by its name in the folder held above it, never through a link, checks
// that it is the entry recorded, takes its handle from the open folder where asked, and lists
// it; it stays open in the listing, for the copy to go into.
FolderListing listFolderHere(const Place& source, CopiedEntry& entry, Handle handle)
{
    FolderListing listing;
    // A failed listing holds no folder, and no entries.
    const auto failed = [](DiskOutcome outcome) { return FolderListing{std::move(outcome), Descriptor(-1), {}, {}}; };
    // O_NOFOLLOW: a folder swapped for a link since it was looked at is not walked into. It, or
    // one swapped for a file, changed: it is not named as an entry the copy could not read.
    listing.folder.reset(::openat(source.folder, source.name(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const int folder = listing.folder.get();
    if (folder < 0)
        return failed(errno == ELOOP || errno == ENOTDIR ? DiskOutcome::sourceFailed(errno)
                                                         : sourceStopped(source.path, errno));
    const EntryLook look = readEntry(folder, "", Handle::Skipped);
    if (look.error != 0)
        return failed(sourceStopped(source.path, look.error));
    const struct stat& st = look.status;
    EntryIdentity read = look.identity;
    if (handle == Handle::Read)
        read.handle = handleOf(folder, "");
    if (!isRecordedUnchanged(sourceRecord(entry), st, read))
        return failed(DiskOutcome::sourceFailed(0));
    entry.handle = read.handle;
    listing.traits.emplace(folder, st);
    FolderEntries listed = FolderEntries::ofOpen(folder);
    while (const std::optional<FolderEntry> found = listed.next())
        listing.entries.push_back({QByteArray(found->name), found->type});
    if (listed.error() != 0)
        return failed(sourceStopped(source.path, listed.error()));
    std::sort(listing.entries.begin(), listing.entries.end());
    return listing;
}

// Lists the source folder (listFolderHere) on a system thread, its sort included: a folder of
// many entries, or a volume that stalls, holds neither the window nor its Stop.
FolderListing listFolder(const Place& source, CopiedEntry& entry, Handle handle)
{
    return offTheWindow([&] { return listFolderHere(source, entry, handle); });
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
// so that the folder's offset stays at its start; a listing that fails shows nothing empty.
bool holdsNothing(int folder)
{
    FolderEntries listed = FolderEntries::open(folder, ".");
    return !listed.next() && listed.error() == 0;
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
    if (!volume.known() || !holdsNothing(folder))
        return false;
    if (!volume.keepsOwnersAndBirthTimes())
        return true;
    const EntryLook opened = readEntry(folder, "", Handle::Skipped);
    return opened.error == 0 && opened.status.st_uid == ::geteuid()
           && (!opened.identity.born.known() || opened.identity.born.nanoseconds >= made);
}

// A folder's copy as makeFolder made it: how the making ended, and the copy, open, for the copy
// to go into.
struct MadeFolder {
    DiskOutcome outcome = DiskOutcome::ok();
    Descriptor made{-1};
};

// Makes the folder's copy in the folder held above it, records it, opens it, never through a
// link, and gives it the source's group (with its sticky and setgid bits) and user attributes
// before anything is in it. It is open to its owner alone while it fills: nobody else can look
// into it or put anything into it meanwhile, and a read-only source folder does not keep its own
// entries out.
MadeFolder makeFolder(const Place& target, CopiedEntry& entry, CopyRun& run, SourceTraits& traits)
{
    MadeFolder folder;
    const auto failed = [](DiskOutcome outcome) { return MadeFolder{std::move(outcome), Descriptor(-1)}; };
    const std::int64_t making = beforeMaking();
    if (::mkdirat(target.folder, target.name(), 0700) != 0)
        return failed(madeFailure(errno, target));
    if (const auto told = folderMadeSeam.current())
        (*told)(target.path);
    if (DiskOutcome recorded = recordMadeAt(entry, run, target); !recorded.done)
        return failed(std::move(recorded));
    run.madeFolders.insert({*run.madeDevice, entry.made.inode});
    Descriptor& made = folder.made;
    made.reset(::openat(target.folder, target.name(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!made.valid())
        return failed(DiskOutcome::targetFailed(errno));
    // The folder opened is the one made, not one put in its place.
    const EntryLook opened = readEntry(made.get(), "");
    if (opened.error != 0)
        return failed(DiskOutcome::targetFailed(opened.error));
    if (!sameIdentity(entry.made, opened.identity))
        return failed(DiskOutcome::targetFailed(0));
    if (!provenMade(made.get(), making)) {
        // Another folder, put in the place of the one made before its first look: hers, or one
        // of the user's own, and the clean-up leaves it; the one made was moved elsewhere, and is
        // named.
        entry.made = {};
        run.cleanUp.leftBehind.push_back({QFile::decodeName(target.path), RemovalOutcome::Moved, 0});
        return failed(DiskOutcome::targetFailed(0));
    }
    if (const int error = traits.giveGroupAndAttributes(made.get()))
        return failed(DiskOutcome::targetFailed(error));
    return folder;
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
        Level level{&entry, listFolder(source, entry, run_.sourceGoesNext() ? Handle::Read : Handle::Skipped), 0,
                    source.path.size(), target.path.size()};
        if (!level.listing.outcome.done)
            return level.listing.outcome;
        MadeFolder copy = apart([&] { return makeFolder(target, entry, run_, *level.listing.traits); });
        if (!copy.outcome.done)
            return copy.outcome;
        entry.children.reserve(level.listing.entries.size());
        Descriptor listed = std::move(level.listing.folder);
        levels_.push_back(std::move(level));
        run_.sources.enter(std::move(listed), sourceRecord(entry).identity);
        run_.targets.enter(std::move(copy.made), entry.made);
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
            const FilesCopied files = copyFolderFiles(sourcePath_, targetPath_, *level.entry, listed, level.next, run_);
            level.next += files.taken;
            if (!files.outcome.done || files.taken > 0)
                return files.outcome;
        }
        const ListedEntry& child = listed[level.next++];
        CopiedEntry& copied = level.entry->children.emplace_back();
        // The folders held now: a folder copied before may have let them go and opened them
        // again.
        const Place source{run_.sources.current(), childOf(sourcePath_, child.name)};
        const Place target{run_.targets.current(), childOf(targetPath_, child.name)};
        const DiskOutcome outcome = copyEntry(source, target, copied, run_, EntryOf::Folder, child.type);
        if (!outcome.done)
            return outcome;
        if (copied.type == S_IFDIR)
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
        const QByteArray sourceName = nameOf(sourcePath_);
        const QByteArray targetName = nameOf(targetPath_);
        Descriptor made(-1);
        DiskOutcome outcome = apart([&] {
            const HeldFolders::Left listed = run_.sources.leave(sourceName.constData());
            HeldFolders::Left copy = run_.targets.leave(targetName.constData());
            made = std::move(copy.folder);
            if (!copy.still)
                return DiskOutcome::targetFailed(copy.error);
            return listed.still ? DiskOutcome::ok() : DiskOutcome::sourceFailed(listed.error);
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
    const DiskOutcome outcome = copyEntry(source, target, item, run, EntryOf::Item, DT_UNKNOWN);
    if (!outcome.done || item.type != S_IFDIR)
        return outcome;
    return TreeCopy(run).copy(source, target, item);
}

} // namespace

void setFolderMadeCall(FolderMadeCall call)
{
    folderMadeSeam.set(std::move(call));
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
        if (run.madeDevice)
            run.cleanUp.append(removeMadeByFailedCopy(folder.get(), to, copy.source));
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

} // namespace fs
