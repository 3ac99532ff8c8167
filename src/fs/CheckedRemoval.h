#pragma once
// Removes an entry only while it is the very entry that was recorded, never one that another
// program has put under its name meanwhile (an editor saves by renaming a new file over the old
// one), and walks down a tree of folders of any depth holding a bounded number of descriptors.
//
// An entry is looked at under its own name first, and left untouched unless it is the recorded
// entry, unchanged. Then it is renamed aside in its own folder under a fresh name that nobody can
// know in advance, so nobody can have put anything under it (another may still rename entries of
// that folder, the entry set aside included), found there to be the entry looked at, and removed,
// all on one thread, back to back: whatever arrives under its freed name meanwhile stays. The
// source of a copy goes only while its copy stands at the target as the copy made it.

#include "fs/EntryIdentity.h"
#include "fs/FileDescriptor.h"

#include <QByteArray>

#include <memory>
#include <optional>
#include <vector>

namespace fs {

// Every name an entry is set aside under begins with this, followed by 16 random hexadecimal
// digits.
inline constexpr char kAsideNamePrefix[] = "aside-";

// What a removal did with an entry, and why it left what it left: the one account of it that
// every caller turns into what it reports.
struct RemovalOutcome {
    enum What {
        Removed,
        Gone, // nothing was under its name any more
        // Still under its name, as why says; given back there where it had been set aside.
        Kept,
        // Under asideName in the same folder: it proved another's, or could not go, only once it
        // was aside, and its name could not be given back (nameError: EEXIST where it was taken
        // again).
        SetAside,
        // Under its name, and also under asideName, a second name it could not lose (nameError
        // says why): its name came back, or stayed, as a second name.
        TwoNames,
    } what = Kept;
    enum Why {
        Changed,  // another entry, or not as it was recorded
        NotEmpty, // a folder that holds something
        HoldsKept, // a folder that holds what the removal kept of its own entries (told by its caller)
        Refused,  // the system refused to set it aside, remove it or read it (error)
        Unproven, // nothing finer than its number and a time to the second shows it the recorded
                  // entry, where only a proven one may go
        Moved,    // the folder it was in is no longer where the removal looked for it
        // The source of a copy, kept for what became of its copy at the target, which must stand
        // there as the copy made it for the source to go:
        CopyGone,     // nothing is under the copy's name any more, or the folder it was in left
        CopyReplaced, // another entry stands there, or it is not as the copy made it
        CopyRefused,  // the system refused to let it be looked at or read (error)
    } why = Changed;
    int error = 0; // why the system refused it, for Refused and CopyRefused
    QByteArray asideName;
    int nameError = 0; // for SetAside and TwoNames

    // Whether the reason is what became of the entry's copy, not of the entry.
    static bool aboutTheCopy(Why reason) { return reason == CopyGone || reason == CopyReplaced || reason == CopyRefused; }
};

// The copy of an entry to remove, which must stand at the target as the copy made it for the
// entry to go: its name in the folder of the copies (the walk given to removeEach), which entry
// the copy made there is, and for all but a folder its length.
struct CopyOfEntry {
    QByteArray name;
    EntryIdentity made;
    off_t size = 0;
    // Whether the entry, a file, goes only while it holds its copy's very bytes: its times cannot
    // show a change made since its copy read it.
    bool sameBytes = false;
    // Whether the file had other names when its copy read it: the removal of another of them
    // moves its status-change time.
    bool severalNames = false;
};

// What keeps the source of a copy whose copy a walk of the copy's side could not reach, as that
// walk told it of the copy (Gone, or Kept as Moved, Changed, Unproven or Refused): its copy is
// gone, replaced, or could not be looked at.
RemovalOutcome keptForItsCopy(const RemovalOutcome& copy);

// What a walk's removals did with the first name met of each file under several names
// (CheckedRemoval.cpp).
struct EarlierNames;

// A walk down a tree of folders that holds one folder open at a time, whatever the depth: it
// enters a folder by its name, checked to be the folder recorded, and comes back up through the
// folder's "..", checked to be the folder it came down from, so it knows where it is without
// holding a descriptor per level. The path it came down by is kept as names in memory.
// A walk holds at most two descriptors of its own at once (the folder it is in, and on its way
// back up, the one it leaves); a removal adds, for its time, its system thread's own of the
// folder and of the folder of copies, the entry it holds, and the two files it compares (or a
// folder's listing): seven at most, whatever the depth, and two more where a walk of the copy's
// side goes beside it.
class FolderWalk {
public:
    // Starts in the folder at path (links on the way followed). valid() is false, with errno
    // set, where it cannot be opened; every entry is then kept, as Moved where nothing is at that
    // path any more.
    explicit FolderWalk(const QByteArray& folderPath);
    // Starts in the open folder (of any kind, O_PATH too; the walk holds a descriptor of its own),
    // whose path is folderPath, without looking that path up again: a link put in the place of a
    // folder on it since the folder was opened sends the walk nowhere else. The path names the
    // entries in what the removal tells, and leads back up where a folder's ".." does not.
    FolderWalk(int folder, const QByteArray& folderPath);
    FolderWalk(const FolderWalk&) = delete;
    FolderWalk& operator=(const FolderWalk&) = delete;

    bool valid() const { return current_.valid(); }

    // Goes down into the current folder's entry name, where it is the folder recorded (a link
    // is not followed), and where needsProof, proven so (IdentityMatch). With openToOwner, a
    // folder whose owner may not read, write or search it (a failed copy's folder that already
    // had its source's bits: read-only ones, or another's that let its owner neither search nor
    // write) is opened to her again, also without the search right she lacks, so that what is
    // in it can go. Nothing once it is in; otherwise it stays where it is, and what keeps it out
    // is said as a removal of that folder would say it: Gone, or Kept as Changed (another entry:
    // another folder, a file, a link), Unproven or Refused.
    std::optional<RemovalOutcome> enter(const QByteArray& name, const EntryIdentity& recorded, bool openToOwner,
                                        bool needsProof = false);
    // Comes back up to the folder it entered the current one from, through the current folder's
    // "..", checked to be that folder. Where it is not (the current folder was moved or removed
    // meanwhile), or cannot be looked at, the folder is looked for by the path the walk came
    // down, checked the same way. Nothing where the folder left is where the walk came down
    // through it, or where only the look was refused; otherwise what became of it: Gone where it
    // was removed, Kept as Moved where it was moved. Where neither way leads back, the walk ends:
    // it is no longer valid, and keeps every entry as lost() says: Moved, or Refused where the
    // folder above could not be looked at, which the folder left then stays for too.
    std::optional<RemovalOutcome> leave();
    // What the walk says of every entry once it is not valid.
    const RemovalOutcome& lost() const { return lost_; }
    // Where the walk has gone down into a folder: whether the first folder it entered still
    // stands under its name in the folder it started in, as the folder it entered (identity), and
    // that folder still at the path the walk started at: nothing where it does; otherwise what
    // became of it: Kept as Moved, or Refused where it could not be looked at.
    std::optional<RemovalOutcome> topStands() const;

    // Removes the current folder's entry name (a file, a link, an empty folder, ...) where it is
    // the entry recorded, unchanged, and for a folder, empty; where the record needs proof, a
    // proven one alone. One that is not stays untouched; so does a folder that cannot be listed,
    // for the system's refusal. Where copy is given, the entry goes only while its copy stands in
    // the current folder of copies (a walk of the copy's side) as the copy made it: its type,
    // device, number and, but for a folder, length, looked at right before the entry goes. One
    // whose copy is gone, replaced or cannot be looked at is kept for that (CopyGone,
    // CopyReplaced, CopyRefused), under its own name. A file whose copy has sameBytes goes only
    // while it holds the very bytes of that copy: a change made to it within a tick of its
    // volume's clock after its copy read it leaves its time as it was; a copy that cannot be
    // opened or read keeps it for the copy's reason.
    // A file under several names is the same file under each: where the walk kept the first name
    // it met of it, a later name stays for the same reason; where it removed that name, whose
    // set-aside and unlink moved the file's status-change time, a later name of a recorded source
    // goes only with a copy whose bytes it holds, and all else (its bits, owner, length and
    // modification time) as the look under the first name found it; a later name of what a
    // failed copy made goes as the first did, proven the entry made. On a volume whose
    // status-change time shows no edit (FUSE), a file that had several names when its copy read
    // it goes with its copy's bytes, whatever that time says: there the removal of another name
    // moves it, where the walk may not know that name for the same file.
    // Otherwise it is set aside, checked and removed, a folder once it is found empty there too.
    // The set-aside is a rename that keeps the entry's node (where the file system has no
    // rename that refuses a taken name, a plain rename onto its fresh name, looked at free
    // first), never a second name and the loss of its own: the entry is found aside by its
    // number, and a file saved over its name, or written through a descriptor opened before,
    // right then, is seen as what it is.
    // Where the set-aside is refused, its name is looked at again: an entry no longer there (a
    // driver that took its name away before it failed) is Gone. Where it was refused for room (a
    // full disk, a quota), the entry is checked again and removed under its name, back to back.
    // What proves another, or cannot go, once aside goes back under its name:
    // by a rename that refuses a taken name, a second name, or where the file system has neither,
    // a plain rename right after a look that the name is free; where that name is taken, it stays
    // aside. All of it on a system thread while a worker waits parked
    // (platform::runOnSystemThread), since the file system takes a while to free a large file's
    // blocks.
    RemovalOutcome remove(const QByteArray& name, const RecordedEntry& recorded,
                          const std::optional<CopyOfEntry>& copy = std::nullopt, const FolderWalk* copies = nullptr);
    // An entry of the current folder to remove, as remove() takes it.
    struct Entry {
        QByteArray name;
        RecordedEntry recorded;
        std::optional<CopyOfEntry> copy;
    };
    // Removes each of the current folder's entries given, in their order, each as remove()
    // removes one, one right after the other on one system thread: a folder's entries cost the
    // worker one wait, where one each would cost a hand-over to that thread and back per entry.
    // copies: the walk that stands in the folder of the entries' copies, for those given one;
    // where it is not valid, or none is given, each of those is kept for its copy
    // (keptForItsCopy of what that walk says). Before each call, where that walk has gone down
    // into the copy of a folder item, the copy's top is looked for at the target (topStands):
    // once it is not there, this call and every later one of the walk keep every entry for it,
    // as the copy is no longer where the user will look for it. The outcomes come in the same
    // order.
    std::vector<RemovalOutcome> removeEach(std::vector<Entry> entries, const FolderWalk* copies = nullptr);

    // The current folder, open as an entry alone (O_PATH), for a call about its volume.
    int folder() const { return current_.get(); }
    // The path of the current folder, and of its entry name, as the walk came down to it.
    QByteArray path() const;
    QByteArray pathOf(const QByteArray& name) const;

private:
    // Takes the folder opened as the current one for the walk's start, or where it could not be
    // opened, what every entry is kept for.
    void begin();

    FileDescriptor current_{-1};
    QByteArray top_;                     // the path the walk started at
    std::vector<QByteArray> names_;      // the folders entered, from the top down
    std::vector<EntryIdentity> parents_; // the folder each was entered from
    EntryIdentity here_;                 // the current folder's
    // What every entry is kept for once the copy's top was found elsewhere (removeEach).
    std::optional<RemovalOutcome> copyTopLost_;
    // Owned together with the system thread's call that removes entries, as what it uses.
    std::shared_ptr<EarlierNames> earlierNames_;
    // What a walk that is not valid says of every entry: it could not open its folder, or lost
    // it (Moved).
    RemovalOutcome lost_{RemovalOutcome::Kept, RemovalOutcome::Moved, 0, {}, 0};
};

} // namespace fs
