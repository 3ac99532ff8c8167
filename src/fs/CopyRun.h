#pragma once
// One copy of an item as its steps share it, within the copy's own files: the folders the copy
// holds on each side, the first copies of files of several names, and the steps the copy of one
// entry (EntryCopy.cpp), the many-files copy of a folder's files (FolderFilesCopy.cpp), the
// tree's walk (TreeCopy.cpp) and the clean-ups (CopyCleanUp.cpp) call on one another. The
// callers outside see DiskActions.h alone.

#include "fs/CopiedEntry.h"
#include "fs/DiskActions.h"
#include "fs/EntryIdentity.h"
#include "fs/EntryPaths.h"
#include "fs/FileCopy.h"
#include "fs/FileDescriptor.h"
#include "fs/SystemThreadCall.h"
#include "fs/TreeRemover.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace fs {

using Descriptor = FileDescriptor;

// The path as the bytes the system takes.
QByteArray native(const QString& path);

// An open handle of the folder an absolute path's entry is in.
int openFolderOf(const QByteArray& path);

// Makes a step's calls on the volumes on a system thread (offTheWindow).
template <typename Step>
auto apart(Step&& step)
{
    return offTheWindow(step);
}

// Records the source of the entry as the copy reads it.
void readSource(CopiedEntry& entry, const QByteArray& name, const struct stat& st, const EntryIdentity& identity);

// The failure of a copy at an entry of its source that it could not copy: a call on it that was
// refused (error), or an entry with no contents to copy (0). The entry is named, beside the
// failure.
DiskOutcome sourceStopped(const QByteArray& source, int error);

// The failure of the call that made the entry at target. A volume without room left for this user
// may refuse a new entry for another reason than room (fusefat answers EPERM once it is full):
// where its free space for her shows none, the refusal is a full disk.
DiskOutcome madeFailure(int error, const Place& target);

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

    // A folder come back up from: its descriptor, and whether it still stood under its name in
    // the folder above, itself still the one held before; where not, the error number of the
    // call that failed, or 0 where either is another folder now (moved, or another entry put in
    // its place).
    struct Left {
        Descriptor folder{-1};
        bool still = true;
        int error = 0;
    };

    // Comes back up from the current folder, there named name, opening the folder above again
    // where it was let go.
    Left leave(const char* name)
    {
        Q_ASSERT(levels_.size() >= 2);
        const std::size_t above = levels_.size() - 2;
        Left left;
        if (!levels_[above].folder.valid()) {
            Descriptor again(::openat(current(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            left.error = again.valid() ? stillHeld(again.get(), "", levels_[above].identity) : errno;
            left.still = again.valid() && left.error == kHeld;
            if (left.still) {
                levels_[above].folder = std::move(again);
                firstOpen_ = above;
            }
        }
        if (left.still) {
            left.error = stillHeld(levels_[above].folder.get(), name, levels_.back().identity);
            left.still = left.error == kHeld;
        }
        if (left.still)
            left.error = 0;
        left.folder = std::move(levels_.back().folder);
        drop();
        return left;
    }

    // Comes back up from the current folder without a look: the copy has failed, or a Stop ends it.
    void drop()
    {
        levels_.pop_back();
        firstOpen_ = std::max(kAlwaysHeld, std::min(firstOpen_, levels_.size()));
    }

private:
    static constexpr std::size_t kAlwaysHeld = 2;

    // What stillHeld gives for the folder held before.
    static constexpr int kHeld = -1;

    // Whether the entry name of the folder (the folder itself for an empty name) is the folder
    // held before (kHeld); where not, the look's error number, or 0 for another entry.
    static int stillHeld(int folder, const char* name, const EntryIdentity& held)
    {
        const EntryLook look = readEntry(folder, name, held.handle ? Handle::Read : Handle::Skipped);
        if (look.error != 0)
            return look.error;
        return sameIdentity(held, look.identity) ? kHeld : 0;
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
    // Hashed: asked once for each name of a file met (many thousands in a folder of small files),
    // and its entries stay in place as it grows (namesOf hands one out).
    struct Hash {
        std::size_t operator()(const std::pair<dev_t, ino_t>& key) const noexcept
        {
            return std::hash<ino_t>{}(key.second) ^ (std::hash<dev_t>{}(key.first) * 0x9e3779b97f4a7c15ull);
        }
    };
    mutable std::mutex lock_;
    std::unordered_map<std::pair<dev_t, ino_t>, Entry, Hash> copies_;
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
    // Whether the target's volume is run by the kernel, which sets a link's own times and gives a
    // file's names one handle: learnt at the first link copied or later name made.
    std::optional<bool> targetRunByTheKernel{};

    // A copy that is flushed to the disk is a move's: its source is removed next, and that
    // removal compares each source entry's handle.
    bool sourceGoesNext() const { return flush == CopyFlush::Disk; }
};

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

// Records what the copy has just made at the place as the entry's copy, before any call that
// may fail (lookAtMade, recordMadeLook).
DiskOutcome recordMadeAt(CopiedEntry& entry, CopyRun& run, const Place& place);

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

// An entry of a folder's listing: its name and, where the file system tells it, its type.
struct ListedEntry {
    QByteArray name;
    unsigned char type;
    bool operator<(const ListedEntry& other) const { return name < other.name; }
};

// Whether the source of a file entry is recorded before its copy (Given, by a look at it), or
// not yet (a folder's listing told it a file) and recorded as the copy opens it, which opens no
// link (AsItOpens).
enum class SourceRecord { Given, AsItOpens };

// What the file copy is asked for a file entry of the item, reached by its name in the two
// folders held.
CopyRequest fileRequest(const Place& source, const Place& target, CopyFlush flush, const CopiedEntry& entry,
                        const CopyRun& run, SourceRecord record);

// Notes what the clean-up of a file copy that failed, or that a Stop ended, left of the file it
// made. The item's own file that is no longer under its name (nothing is, or another entry) was
// moved elsewhere before its clean-up came, as the top of a folder's copy may be (in a folder
// where another user may rename entries, perhaps into a folder of hers, her file put in its
// place): it is named, for the user to find it. Where the entry under its name has the copy's
// number, the copy was removed (no two entries of a volume share a number): nothing is named. A
// file inside a folder's copy lies in a folder open to its owner alone while it fills.
void noteFileCleanUp(const CopyRequest& request, const CopyResult& result, CopyRun& run);

// A file of several names copied by the request, as its later names are linked to it.
FirstCopies::Known firstCopyOf(const CopyRequest& request, const CopyResult& result, const QByteArray& top);

// Takes what the file copy of a file entry did: where it failed, what its clean-up left, and
// where the source could not be opened or read, names it; where it is complete, the file it read
// and the copy it made. The copy is recorded once it stands complete at the target: a file copy
// that fails removes what it made itself.
DiskOutcome takeFileCopy(const CopyRequest& request, bool copied, const CopyResult& result, CopiedEntry& entry,
                         CopyRun& run, SourceRecord record);

// Makes the file's name at target (the file's status read as source, just now) a second name of
// its first copy (first), reached within the item's own copy (itemCopy, held open since it was
// made: no other user can rename anything in it while it fills), as cp -a and mv keep a file's
// names: its copy is then the same file as the first one's. A file that changed since its first
// name was copied fails the copy, as one that changed while it was copied, and nothing is made.
// Only calls on the disk: the system thread that copies many small files makes it too.
// targetRunByTheKernel: whether the item's copy lies on a volume run by the kernel, asked once
// per caller (unknown until the first link made).
LaterName linkLaterName(int itemCopy, const FirstCopies::Known& first, const Place& target, const struct stat& source,
                        std::optional<bool>& targetRunByTheKernel);

// Takes a later name made (linkLaterName) as the entry's copy: recorded, so that a clean-up
// removes it, and where it stands whole, one of the names of its first copy, whose bytes were
// read once, for its first name, and whose handle is that name's where the source's volume
// gives all names of a file one handle (sourceFolder: the folder the source name is in); where
// it gives each name its own (a FUSE volume), the later name has none recorded, and its removal
// goes with its copy's bytes, as every file's there does. Each of its names takes the
// status-change time the new name gave it.
DiskOutcome takeLaterName(CopiedEntry& entry, CopyRun& run, const Place& target, const LaterName& later,
                          int sourceFolder);

// Writes a folder's entries to the disk: an entry made in it is there after a crash.
DiskOutcome flushFolder(int folder);

// Writes the whole file system the folder lies on to the disk, a copied tree with it, however many
// entries it has: one journal commit where a flush of each entry would make one each.
DiskOutcome flushFileSystem(int folder);

// Whether the source of a copied entry is still the entry it was when the copy began, as a look
// at its name after its copy found it (after): a file written to meanwhile has no complete copy.
// Its handle is left to the removal of the source, which compares it again.
DiskOutcome sourceAsLooked(const QByteArray& source, const CopiedEntry& entry, const EntryLook& after);

// Whether an entry copied is the item itself, or an entry inside a folder's copy: one inside is
// told to the progress, and goes without a flush of its own where the folder's file system is
// flushed whole.
enum class EntryOf { Item, Folder };

// Copies one entry, whatever its kind, and checks afterwards that the source is still the
// entry it was when the copy began: a file written to meanwhile has no complete copy. entry: the
// source as it was read and the copy made of it; what it made is left for the caller to remove
// should the copy fail. listed: the entry's type as its folder's listing gave it (DT_UNKNOWN where
// none did). A folder is only looked at and recorded here (its record's type S_IFDIR, done): its
// tree is the walk's (TreeCopy).
DiskOutcome copyEntry(const Place& source, const Place& target, CopiedEntry& entry, CopyRun& run, EntryOf of,
                      unsigned char listed);

// How a run of a folder's files was copied: how it ended, and how many of its files became the
// folder entry's children (copied, or left for the clean-up where it failed).
struct FilesCopied {
    DiskOutcome outcome = DiskOutcome::ok();
    std::size_t taken = 0;
};

// Copies the run of the listed entries from at on that the listing tells files (FolderFilesCopy).
FilesCopied copyFolderFiles(const QByteArray& source, const QByteArray& target, CopiedEntry& entry,
                            const std::vector<ListedEntry>& listed, std::size_t at, CopyRun& run);

// What a failed or stopped copy made, removed from the target's folder (held open since the copy
// began) by the copy's record of it (made), deepest first, each entry while it is still the one
// the copy made; it returns what stayed. Finished before a Stop takes effect.
RemovalReport removeMadeByFailedCopy(int folder, const QByteArray& target, const CopiedEntry& made);

} // namespace fs
