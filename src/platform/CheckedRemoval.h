#pragma once
// Removes an entry only while it is the very entry that was recorded, never one that another
// program has put under its name meanwhile, and walks down a tree of folders of any depth with
// a bounded number of open descriptors.
//
// A check that an entry is still the one recorded, followed by its removal under its name, is
// not enough: between the two another program may put its own entry under that name (an editor
// saves by writing a new file and renaming it over the old one), and the removal takes that one
// instead. So each entry is first renamed aside, under a fresh unpredictable name in its own
// folder; checked there, where nobody else puts anything; and only then removed, on one thread,
// back to back. Meanwhile its own name is free, and whatever arrives there stays. An entry found
// to be another goes back under its name; where something has taken that name again meanwhile,
// it stays under the name it was set aside under, and the caller is told where.

#include "platform/EntryIdentity.h"

#include <QByteArray>

#include <functional>
#include <vector>

namespace platform {

// Every name an entry is set aside under begins with this, followed by 16 random hexadecimal
// digits.
inline constexpr char kAsideNamePrefix[] = "aside-";

struct RemovalOutcome {
    enum What {
        Removed,
        // Still under its name: gone before the removal came, another entry, a folder that
        // still holds something, or a removal the system refused.
        Kept,
        // Under asideName in the same folder: its own name was taken again while it was aside.
        SetAside,
    } what = Kept;
    QByteArray asideName;
};

// A walk down a tree of folders that holds one folder open at a time, whatever the depth: it
// enters a folder by its name, checked to be the folder recorded, and comes back up through the
// folder's "..", checked to be the folder it came down from, so it knows where it is without
// holding a descriptor per level. The path it came down by is kept as names in memory.
// A walk holds at most three descriptors at once.
class FolderWalk {
public:
    // Starts in the folder at path (links on the way followed). valid() is false, with errno
    // set, where it cannot be opened.
    explicit FolderWalk(const QByteArray& folderPath);
    ~FolderWalk();
    FolderWalk(const FolderWalk&) = delete;
    FolderWalk& operator=(const FolderWalk&) = delete;

    bool valid() const { return current_ >= 0; }

    // Goes down into the current folder's entry name, where it is the folder recorded (a link
    // is not followed). With openToOwner, a folder whose owner may not read, write or search it
    // (a failed copy's folder that already had its source's bits: read-only ones, or another's
    // that let its owner neither search nor write) is opened to its owner again, also without
    // the search right she lacks, so that what is in it can go. False, staying where it is,
    // otherwise.
    bool enter(const QByteArray& name, const EntryIdentity& recorded, bool openToOwner);
    // Comes back up to the folder it entered the current one from. False, ending the walk (it
    // is no longer valid), where the current folder's ".." is no longer that folder: the folder
    // was moved meanwhile, and nothing above it is where the walk left it.
    bool leave();

    // Removes the current folder's entry name (a file, a link, an empty folder, ...) where it is
    // the entry recorded: sets it aside, checks it and removes it, on a system thread while a
    // worker waits parked (platform::runOnSystemThread), since the file system takes a while to
    // free a large file's blocks. Whatever is not the entry recorded, and a folder that still
    // holds anything, goes back under its name, or where that is taken again, stays aside.
    RemovalOutcome remove(const QByteArray& name, const RecordedEntry& recorded);

    // The path of the current folder's entry name, as the walk came down to it.
    QByteArray pathOf(const QByteArray& name) const;

private:
    int current_ = -1;
    QByteArray top_;                     // the path the walk started at
    std::vector<QByteArray> names_;      // the folders entered, from the top down
    std::vector<EntryIdentity> parents_; // the folder each was entered from
    EntryIdentity here_;                 // the current folder's
};

// Told of every removal right after its check, before the removal or the return of the entry
// under its name: the folder's descriptor, the entry's own name (free at that moment) and whether
// the entry set aside is the one recorded. Runs on the thread of the removal. For tests, which
// widen the window between the check and the removal there; an empty call removes it.
using RemovalCheckedCall = std::function<void(int folder, const QByteArray& name, bool recorded)>;
void setRemovalCheckedCall(RemovalCheckedCall call);

} // namespace platform
