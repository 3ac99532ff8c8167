#include "fs/TreeRemover.h"

#include "fs/SystemThreadCall.h"
#include "fs/VolumeKind.h"

#include "platform/Threads.h"

#include <QFile>
#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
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
// removal looks at it first. What it leaves goes to report.
class TreeRemover {
public:
    TreeRemover(FolderWalk& walk, const QByteArray& topName, const CopiedEntry& top, const TreeRemoval& how,
                RemovalReport& report)
        : walk_(walk), topName_(topName), top_(top), how_(how), report_(report),
          copies_(how.kind == Removal::Copied
                      ? offTheWindow([&] { return std::make_unique<FolderWalk>(how.copyFolder); })
                      : nullptr)
    {
    }

    // Goes down and back up the tree, one folder open at a time; its place in the tree is kept
    // here, as each folder entered with the index of its next child. An entry goes into the batch
    // of the folder it is in, a folder with entries once the walk has come back up from it.
    void walk()
    {
        for (const CopiedEntry* entry = &top_; entry; entry = next()) {
            FolderWalk::Entry judged = decide(*entry);
            if (judged.recorded.identity.type == S_IFDIR && !entry->children.empty())
                enter(*entry, judged);
            else if (judged.recorded.identity.type != 0)
                addToBatch(std::move(judged), false);
        }
        removeBatch();
    }

private:
    // Each folder entered, with the index of its next child, and whether the removal kept any of
    // its own entries: such a folder stays for them, which is told as its reason.
    struct Entered {
        const CopiedEntry* folder;
        size_t next;
        bool keptSome;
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
        if (how_.kind == Removal::Made)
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
                return walk_.enter(judged.name, judged.recorded.identity, how_.kind == Removal::Made,
                                   judged.recorded.needsProof);
            })) {
            // A failed copy's top folder that nothing stands for under its name was moved
            // elsewhere before its removal began.
            if (how_.kind == Removal::Made && entered_.empty() && kept->what == RemovalOutcome::Gone)
                kept = RemovalOutcome{RemovalOutcome::Kept, RemovalOutcome::Moved, 0, {}, 0};
            note(judged.name, *kept, false);
            return;
        }
        const std::optional<RemovalOutcome> copyKept =
            copies_ ? offTheWindow([&] { return copies_->enter(copyNameOf(folder), folder.made, false); })
                    : std::nullopt;
        if (!copyKept) {
            entered_.push_back({&folder, 0, false});
            return;
        }
        if (backUp(false) == Back::There)
            note(judged.name, keptForItsCopy(*copyKept), false);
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
    // back to first. Its copy's side, where it came down beside it (withCopy), comes back up too;
    // where that cannot, the entries that need it say so, each kept for its copy.
    Back backUp(bool withCopy)
    {
        const QByteArray here = walk_.path();
        const std::optional<RemovalOutcome> away = offTheWindow([&] {
            if (copies_ && withCopy)
                copies_->leave();
            return walk_.leave();
        });
        if (!away)
            return Back::There;
        noteOutcome(report_, here, {}, *away, how_.kind);
        if (walk_.valid())
            return Back::Away;
        noteOutcome(report_, walk_.path(), {}, walk_.lost(), how_.kind);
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
        const bool keptSome = entered_.back().keptSome;
        entered_.pop_back();
        const Back back = backUp(true);
        if (back == Back::There)
            addToBatch(decide(emptied), keptSome);
        return back != Back::Lost;
    }

    // The entries of the folder the walk is in that wait for their removal, in order: they go
    // together, in one hand-over to the system thread (kMostInOneBatch at most), before the walk
    // leaves the folder or goes down from it. holdsKept: a folder that holds what the removal
    // kept of its own entries.
    void addToBatch(FolderWalk::Entry entry, bool holdsKept)
    {
        batch_.push_back(std::move(entry));
        batchHoldsKept_.push_back(holdsKept);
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
        Q_ASSERT(batchHoldsKept_.size() == batch_.size());
        const std::vector<bool> holdsKept = std::exchange(batchHoldsKept_, {});
        const std::vector<RemovalOutcome> outcomes = walk_.removeEach(std::exchange(batch_, {}), copies_.get());
        Q_ASSERT(outcomes.size() == names.size());
        for (size_t i = 0; i < names.size(); ++i)
            note(names[i], outcomes[i], holdsKept[i]);
        platform::YieldToNextThread();
    }

    // Notes what the removal did with the entry name of the folder the walk is in; an entry it
    // kept keeps that folder too. A failed copy's top entry, which it made, is not under its
    // name where another entry is found there: someone moved it elsewhere, and it is named, for
    // the user to find it.
    void note(const QByteArray& name, RemovalOutcome outcome, bool holdsKept)
    {
        using Outcome = RemovalOutcome;
        if (outcome.what != Outcome::Removed && outcome.what != Outcome::Gone && !entered_.empty())
            entered_.back().keptSome = true;
        if (how_.kind == Removal::Made && entered_.empty() && outcome.what == Outcome::Kept
            && outcome.why == Outcome::Changed)
            outcome.why = Outcome::Moved;
        if (holdsKept && how_.kind == Removal::Copied && outcome.what == Outcome::Kept
            && outcome.why == Outcome::NotEmpty)
            outcome.why = Outcome::HoldsKept;
        noteOutcome(report_, walk_.pathOf(name), walk_.pathOf(outcome.asideName), outcome, how_.kind);
    }

    QByteArray nameOnDisk(const CopiedEntry& entry) const { return &entry == &top_ ? topName_ : entry.name; }
    QByteArray copyNameOf(const CopiedEntry& entry) const { return &entry == &top_ ? how_.copyName : entry.name; }

    FolderWalk& walk_;
    const QByteArray& topName_;
    const CopiedEntry& top_;
    const TreeRemoval& how_;
    RemovalReport& report_;
    // A copied source's: the walk of the copy's side, in the copy of the folder the walk is in.
    std::unique_ptr<FolderWalk> copies_;
    std::map<dev_t, std::int64_t> sameTimeSpans_; // learnt per volume (sameTimeSpan)
    std::map<dev_t, bool> changeTimeShows_;       // learnt per volume (VolumeKind)
    std::set<std::pair<dev_t, ino_t>> namesMet_;  // the files under several names met so far
    std::vector<Entered> entered_;
    std::vector<FolderWalk::Entry> batch_;
    std::vector<bool> batchHoldsKept_;
};

} // namespace

// The source entry as the copy read it: a delete removes it, and a copy counts as complete, only
// while it is still this entry, unchanged (a folder's own length and time change with its
// entries, so only its identity counts; what is in it is looked at entry by entry).
RecordedEntry sourceRecord(const CopiedEntry& entry)
{
    return {{entry.type, entry.device, entry.inode, entry.born, entry.handle, std::nullopt},
            RecordedEntry::Contents{entry.size, entry.modified, entry.statusChanged}, false};
}

// Notes what a removal did with the entry at path (asidePath: where it stands set aside) in the
// report: every entry it set aside, and every entry it left where it was, with the reason the
// removal met; of a failed copy's, only what may still be the copy's own (an entry found to be
// another is another program's).
void noteOutcome(RemovalReport& report, const QByteArray& path, const QByteArray& asidePath,
                 const RemovalOutcome& outcome, Removal removal)
{
    using Outcome = RemovalOutcome;
    switch (outcome.what) {
    case Outcome::Removed:
    case Outcome::Gone:
        return;
    case Outcome::SetAside:
    case Outcome::TwoNames:
        report.setAside.push_back({QFile::decodeName(path), QFile::decodeName(asidePath),
                                   outcome.what == Outcome::TwoNames, outcome.why, outcome.error, outcome.nameError});
        return;
    case Outcome::Kept:
        if (removal == Removal::Copied || outcome.why != Outcome::Changed)
            report.leftBehind.push_back({QFile::decodeName(path), outcome.why, outcome.error});
        return;
    }
}

// Removes the entry top of the walk's folder, there named topName, and its tree (TreeRemover).
void removeTree(FolderWalk& walk, const QByteArray& topName, const CopiedEntry& top, const TreeRemoval& how,
                RemovalReport& report)
{
    TreeRemover(walk, topName, top, how, report).walk();
}

} // namespace fs
