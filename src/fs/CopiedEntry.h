#pragma once
// The record a copy keeps of each entry of the tree it copied: its source as the copy read it,
// and the entry the copy made of it. The copy checks its source against it before the copy counts
// as complete; the removal compares with it before it takes a copied source or a failed copy's
// entry away.

#include "fs/EntryIdentity.h"

#include <QByteArray>

#include <cstdint>
#include <ctime>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace fs {

// An entry of a copied tree: its source as it was when the copy read it, and the entry the copy
// made of it, with the children the copy went to. A delete of the source removes an entry only
// while it is still exactly the one read; the clean-up of a failed copy only the very entry made.
struct CopiedEntry {
    QByteArray name; // the source's name on disk, and its copy's (the top entry's copy has the target's)
    mode_t type = 0; // S_IFREG, S_IFLNK, S_IFDIR, ... (the source's and its copy's)
    // The source.
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified {};
    // Its status-change time, which no program can set back: an edit that puts the modification
    // time back after it rewrote the file still moves it (a file's, from the descriptor its copy
    // read).
    struct timespec statusChanged {};
    BirthTime born;
    nlink_t links = 1; // how many names the source had, where the copy read them
    // Its handle, beside its birth time (some volumes stamp birth times from a coarse clock),
    // where the source goes next (a move, whose removal compares it): a file's or folder's read
    // from the descriptor the copy held, a link's by its path; a copy that keeps its source reads
    // none but a link's.
    std::optional<std::uint64_t> handle;
    // When the copy began to read a file's bytes: a change made within a tick of the volume's
    // clock after that would leave its times as modified and statusChanged say, so a source whose
    // later time lies that close is compared byte for byte with its copy before it goes.
    struct timespec readFrom {};
    // The copy, on the device of the copy's top entry: no type where nothing was made, or where
    // what was made could not be told from what may have taken its name since (it then stays).
    // For all but a folder (whose entries change it), its status-change time after the copy's
    // last change to it: where neither a birth time nor a handle is known, it tells the copy's
    // entry from one made later under its number.
    EntryIdentity made;
    std::vector<CopiedEntry> children;

    CopiedEntry() = default;
    CopiedEntry(const CopiedEntry&) = default;
    CopiedEntry(CopiedEntry&&) noexcept = default;
    CopiedEntry& operator=(const CopiedEntry&) = default;
    CopiedEntry& operator=(CopiedEntry&&) noexcept = default;
    // Frees the tree below it level by level, from a list of its own: a tree of any depth takes
    // the room of one level on the thread's stack.
    ~CopiedEntry();
};

// The source entry as the copy read it: a delete removes it, and a copy counts as complete, only
// while it is still this entry, unchanged (a folder's own length and time change with its
// entries, so only its identity counts; what is in it is looked at entry by entry).
inline RecordedEntry sourceRecord(const CopiedEntry& entry)
{
    return {{entry.type, entry.device, entry.inode, entry.born, entry.handle, std::nullopt},
            RecordedEntry::Contents{entry.size, entry.modified, entry.statusChanged}, false};
}

} // namespace fs
