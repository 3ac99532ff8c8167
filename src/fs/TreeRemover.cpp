// The removal of a tree deepest first: the walk down it and back up, what each entry must still
// be to go, the batches of each folder's entries, and the report of what stays.

#include "fs/TreeRemover.h"

#include "fs/EntryPaths.h"
#include "fs/SystemThreadCall.h"
#include "fs/VolumeKind.h"

#include "platform/Threads.h"

#include <QFile>
#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace fs {
namespace {

// No file system in use keeps a time coarser than this, its tick included: a source's time
// older than this when its copy began cannot hide a change made since, whatever its volume.
constexpr std::int64_t kLongestSameTime = 3000000000;

// The most entries of a folder that one hand-over to the removal's system thread takes: a folder
// of more goes in several, so that the worker's share of each (deciding what each entry must
// still be) takes a bounded time whatever the count. A Stop that ends a copy of many files has
// its clean-up begin so, and the window answers at once.
constexpr std::size_t kMostInOneBatch = 1024;

std::int64_t nanosecondsOf(const struct timespec& time)
{
    return std::int64_t(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// The removal of a tree: the entry top, there named topName in the walk's folder, and first, for a
// folder, the entries given as its children, deepest first. It goes in three steps: the walk down
// the tree and back up (walk), what each entry must still be to go (decide), and the removal of
// the entries of a folder that may go, together (removeBatch). A folder that still holds anything
// when its turn comes (what was kept of its entries, or what came since) stays untouched: the
// removal looks at it first. What it leaves it reports.
class TreeRemover {
public:
    // A copied source's entries where copyPath is given, the path of its top entry's copy; a
    // failed copy's otherwise.
    TreeRemover(FolderWalk& walk, const QByteArray& topName, const CopiedEntry& top,
                const std::optional<QByteArray>& copyPath)
        : walk_(walk), topName_(topName), top_(top),
          whose_(copyPath ? EntriesOf::CopiedSource : EntriesOf::FailedCopy),
          copyName_(copyPath ? nameOf(*copyPath) : QByteArray()),
          copies_(copyPath ? offTheWindow([&] { return std::make_unique<FolderWalk>(folderOf(*copyPath)); })
                           : nullptr)
    {
    }

    // Goes down and back up the tree, one folder open at a time; its place in the tree is kept
    // here, as each folder entered with the index of its next child. An entry goes into the batch
    // of the folder it is in, a folder with entries once the walk has come back up from it.
    // Returns what the removal left.
    RemovalReport walk() &&
    {
        for (const CopiedEntry* entry = &top_; entry; entry = next()) {
            FolderWalk::Entry judged = decide(*entry);
            if (judged.recorded.identity.type == S_IFDIR && !entry->children.empty())
                enter(*entry, judged);
            else if (judged.recorded.identity.type != 0)
                addToBatch(std::move(judged), Holds::NothingKept);
        }
        removeBatch();
        return std::move(report_);
    }

private:
    // Whether a folder holds what the removal kept of its own entries: it stays for them, which is
    // told as its reason.
    enum class Holds { NothingKept, KeptEntries };

    // Whether the walk of the copy's side came down into the folder beside the source's, or
    // stayed in the folder above.
    enum class CopyWalk { StayedAbove, CameDownToo };

    // Each folder entered, with the index of its next child, and what it holds of what the
    // removal kept.
    struct Entered {
        const CopiedEntry* folder;
        size_t next;
        Holds holds;
    };

    // What the removal must find of the entry for it to go: the rule of what is unchanged. A
    // copied source's entry goes while it is still as the copy read it, since one changed since
    // then has no copy. A copied source's file whose later time lies within the span of its
    // volume's clock of when its copy began to read it goes only while it holds its copy's bytes,
    // as a change within that span leaves its times as they were; the span of each volume is
    // learnt the first time such a file is met there. On a volume whose status-change time shows
    // no edit (FUSE), every file goes only while it holds its copy's bytes. A failed copy's entry goes only where it is
    // the very entry made, proven so: another program's entry may have taken its number since.
    // No type where it is not to be removed (a failed copy's entry that it did not make, or
    // cannot tell from another). A copied source's entry has its copy, which must stand at the
    // target as the copy made it: one the copy could not tell as its own has no type, and keeps
    // its source.
    FolderWalk::Entry decide(const CopiedEntry& entry)
    {
        const QByteArray name = nameOnDisk(entry);
        if (whose_ == EntriesOf::FailedCopy)
            return {name, RecordedEntry{entry.made, std::nullopt, true}, std::nullopt};
        const bool isFolder = entry.type == S_IFDIR;
        FolderWalk::Entry judged{name, sourceRecord(entry),
                                 CopyOfEntry{copyNameOf(entry), entry.made, isFolder ? 0 : entry.size, false}};
        if (entry.type != S_IFREG || entry.made.type == 0)
            return judged;
        judged.copy->sameBytes = goesWithItsCopysBytes(entry);
        judged.copy->severalNames = entry.links > 1;
        return judged;
    }

    // Whether a copied source's file goes only while it holds its copy's very bytes.
    bool goesWithItsCopysBytes(const CopiedEntry& entry)
    {
        // A later name of a file under several names within the item: the removal of its first
        // name moved its status-change time, so it goes only with its copy's bytes (FolderWalk).
        if (entry.links > 1 && !namesMet_.insert({entry.device, entry.inode}).second)
            return true;
        // Where the volume's status-change time shows no edit, only the bytes do, whenever it
        // came: during the copy or after it.
        auto shows = changeTimeShows_.find(entry.device);
        if (shows == changeTimeShows_.end()) {
            const bool showsEdits = offTheWindow([&] { return VolumeKind::of(walk_.folder()).changeTimeShowsEdits(); });
            shows = changeTimeShows_.emplace(entry.device, showsEdits).first;
        }
        if (!shows->second)
            return true;
        // The later of its two times: a volume that keeps the status-change time to the second
        // leaves it as it was for an edit within that second.
        const std::int64_t age =
            nanosecondsOf(entry.readFrom) - std::max(nanosecondsOf(entry.modified), nanosecondsOf(entry.statusChanged));
        if (age >= kLongestSameTime)
            return false;
        auto span = sameTimeSpans_.find(entry.device);
        if (span == sameTimeSpans_.end()) {
            const std::int64_t sameTime = offTheWindow([&] { return sameTimeSpan(walk_.folder()); });
            span = sameTimeSpans_.emplace(entry.device, sameTime).first;
        }
        return age < span->second;
    }

    // Goes down into the folder, where it is still the one decided on, and for a copied source's,
    // into its copy beside it; where the folder cannot be entered, notes what keeps it out, and
    // where its copy cannot, comes back up and notes the folder kept whole for its copy. The
    // entries waiting in the folder above go first.
    void enter(const CopiedEntry& folder, const FolderWalk::Entry& judged)
    {
        removeBatch();
        // Each step of the walk between folders looks at the volume: on the system thread, as the
        // removals are.
        if (std::optional<RemovalOutcome> kept = offTheWindow([&] {
                return walk_.enter(judged.name, judged.recorded.identity,
                                   whose_ == EntriesOf::FailedCopy ? FolderAccess::OpenedToOwner : FolderAccess::AsItIs,
                                   judged.recorded.needsProof ? Proof::Needed : Proof::NotNeeded);
            })) {
            // A failed copy's top folder that nothing stands for under its name was moved
            // elsewhere before its removal began.
            if (whose_ == EntriesOf::FailedCopy && entered_.empty() && kept->what == RemovalOutcome::Gone)
                kept = RemovalOutcome{RemovalOutcome::Kept, RemovalOutcome::Moved, 0, {}, 0};
            note(judged.name, *kept, Holds::NothingKept);
            return;
        }
        const std::optional<RemovalOutcome> copyKept =
            copies_
                ? offTheWindow([&] { return copies_->enter(copyNameOf(folder), folder.made, FolderAccess::AsItIs); })
                : std::nullopt;
        if (!copyKept) {
            entered_.push_back({&folder, 0, Holds::NothingKept});
            return;
        }
        if (backUp(CopyWalk::StayedAbove) == Back::There)
            note(judged.name, keptForItsCopy(*copyKept), Holds::NothingKept);
    }

    // The entry the walk goes to next: the next child of the folder it is in; where that folder
    // has none left, the walk comes back up from it (leave) and looks in the folder above. Nothing
    // once it is back at the top, or has lost its way.
    const CopiedEntry* next()
    {
        while (!entered_.empty()) {
            Entered& current = entered_.back();
            if (current.next < current.folder->children.size())
                return &current.folder->children[current.next++];
            if (!leave())
                return nullptr;
        }
        return nullptr;
    }

    // Where the walk came back up to the folder above the one it was in: there, with that folder
    // where it was; with that folder gone or moved away meanwhile; or nowhere, having lost its
    // way, and then the walk ends.
    enum class Back { There, Away, Lost };

    // Comes back up from the folder the walk is in, and notes where that folder went meanwhile,
    // or where the walk finds no way back up, what is above stays, the folder it could not come
    // back to first. Its copy's side, where it came down beside it, comes back up too; where
    // that cannot, the entries that need it say so, each kept for its copy.
    Back backUp(CopyWalk copyWalk)
    {
        const QByteArray here = walk_.path();
        const std::optional<RemovalOutcome> away = offTheWindow([&] {
            if (copies_ && copyWalk == CopyWalk::CameDownToo)
                copies_->leave();
            return walk_.leave();
        });
        if (!away)
            return Back::There;
        report_.note(here, {}, *away, whose_);
        if (walk_.valid())
            return Back::Away;
        report_.note(walk_.path(), {}, walk_.lost(), whose_);
        entered_.clear();
        return Back::Lost;
    }

    // Removes the waiting entries of the folder the walk is in, comes back up from it (backUp),
    // and adds the folder to the batch of the folder above. A folder moved or removed meanwhile
    // is not there to remove; where the walk finds no way back up, it ends: false.
    bool leave()
    {
        removeBatch();
        const CopiedEntry& emptied = *entered_.back().folder;
        const Holds holds = entered_.back().holds;
        entered_.pop_back();
        const Back back = backUp(CopyWalk::CameDownToo);
        if (back == Back::There)
            addToBatch(decide(emptied), holds);
        return back != Back::Lost;
    }

    // The entries of the folder the walk is in that wait for their removal, in order: they go
    // together, in one hand-over to the system thread (kMostInOneBatch at most), before the walk
    // leaves the folder or goes down from it, each with what it holds of what the removal kept.
    void addToBatch(FolderWalk::Entry entry, Holds holds)
    {
        batch_.push_back(std::move(entry));
        batchHolds_.push_back(holds);
        if (batch_.size() >= kMostInOneBatch)
            removeBatch();
    }

    // Removes the waiting entries, notes what became of each, and yields after them.
    void removeBatch()
    {
        if (batch_.empty())
            return;
        std::vector<QByteArray> names;
        names.reserve(batch_.size());
        for (const FolderWalk::Entry& entry : batch_)
            names.push_back(entry.name);
        Q_ASSERT(batchHolds_.size() == batch_.size());
        const std::vector<Holds> holds = std::exchange(batchHolds_, {});
        const std::vector<RemovalOutcome> outcomes = walk_.removeEach(std::exchange(batch_, {}), copies_.get());
        Q_ASSERT(outcomes.size() == names.size());
        for (size_t i = 0; i < names.size(); ++i)
            note(names[i], outcomes[i], holds[i]);
        platform::YieldToNextThread();
    }

    // Notes what the removal did with the entry name of the folder the walk is in; an entry it
    // kept keeps that folder too. A failed copy's top entry, which it made, is not under its
    // name where another entry is found there: someone moved it elsewhere, and it is named, for
    // the user to find it.
    void note(const QByteArray& name, RemovalOutcome outcome, Holds holds)
    {
        using Outcome = RemovalOutcome;
        // What went is not told, and its paths are not made: most entries of a removal go.
        if (outcome.what == Outcome::Removed || outcome.what == Outcome::Gone)
            return;
        if (!entered_.empty())
            entered_.back().holds = Holds::KeptEntries;
        if (whose_ == EntriesOf::FailedCopy && entered_.empty() && outcome.what == Outcome::Kept
            && outcome.why == Outcome::Changed)
            outcome.why = Outcome::Moved;
        if (holds == Holds::KeptEntries && whose_ == EntriesOf::CopiedSource && outcome.what == Outcome::Kept
            && outcome.why == Outcome::NotEmpty)
            outcome.why = Outcome::HoldsKept;
        report_.note(walk_.pathOf(name), walk_.pathOf(outcome.asideName), outcome, whose_);
    }

    QByteArray nameOnDisk(const CopiedEntry& entry) const { return &entry == &top_ ? topName_ : entry.name; }
    QByteArray copyNameOf(const CopiedEntry& entry) const { return &entry == &top_ ? copyName_ : entry.name; }

    FolderWalk& walk_;
    const QByteArray& topName_;
    const CopiedEntry& top_;
    const EntriesOf whose_;
    const QByteArray copyName_; // a copied source's: the name of its top entry's copy
    RemovalReport report_;
    // A copied source's: the walk of the copy's side, in the copy of the folder the walk is in.
    std::unique_ptr<FolderWalk> copies_;
    std::map<dev_t, std::int64_t> sameTimeSpans_; // learnt per volume (sameTimeSpan)
    std::map<dev_t, bool> changeTimeShows_;       // learnt per volume (VolumeKind)
    std::set<std::pair<dev_t, ino_t>> namesMet_;  // the files under several names met so far
    std::vector<Entered> entered_;
    std::vector<FolderWalk::Entry> batch_;
    std::vector<Holds> batchHolds_;
};

} // namespace

void RemovalReport::note(const QByteArray& path, const QByteArray& asidePath, const RemovalOutcome& outcome,
                         EntriesOf whose)
{
    using Outcome = RemovalOutcome;
    switch (outcome.what) {
    case Outcome::Removed:
    case Outcome::Gone:
        return;
    case Outcome::SetAside:
    case Outcome::TwoNames:
        setAside.push_back({QFile::decodeName(path), QFile::decodeName(asidePath), outcome.what == Outcome::TwoNames,
                            outcome.why, outcome.error, outcome.nameError});
        return;
    case Outcome::Kept:
        if (whose == EntriesOf::CopiedSource || outcome.why != Outcome::Changed)
            leftBehind.push_back({QFile::decodeName(path), outcome.why, outcome.error});
        return;
    }
}

void RemovalReport::append(RemovalReport&& later)
{
    std::move(later.setAside.begin(), later.setAside.end(), std::back_inserter(setAside));
    std::move(later.leftBehind.begin(), later.leftBehind.end(), std::back_inserter(leftBehind));
}

RemovalReport removeCopiedSource(FolderWalk& walk, const QByteArray& topName, const CopiedEntry& top,
                                 const QByteArray& copyPath)
{
    return TreeRemover(walk, topName, top, copyPath).walk();
}

RemovalReport removeFailedCopy(FolderWalk& walk, const QByteArray& topName, const CopiedEntry& top)
{
    return TreeRemover(walk, topName, top, std::nullopt).walk();
}

} // namespace fs
