#pragma once
// Which entry a name stands for, and whether it is still the entry that was recorded, unchanged:
// the rule that a copy applies to its source before it counts as complete, and that a removal
// applies before it takes an entry away.

#include <cstdint>
#include <ctime>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <sys/types.h>

namespace platform {

// When the file system made an entry, in nanoseconds since 1970 (saturated outside about 1678 to
// 2262). A file system may hand a freed entry number out again at once (ext4 does), so a new
// entry under the old number is told from the old one by its birth. Unknown where the file
// system keeps none, or does not say.
struct BirthTime {
    static constexpr std::int64_t kUnknown = std::numeric_limits<std::int64_t>::min();
    std::int64_t nanoseconds = kUnknown;
    bool known() const { return nanoseconds != kUnknown; }
};

// Which entry a name stands for: its type, device and number, and what tells it from a later
// entry under the same number. That is its birth time where the file system keeps one; else the
// generation that ext2, ext3 and ext4 with small inodes give each entry made under a number
// (read from a file or folder that can be opened, on a file system not run by a program of its
// own); else only what changes whenever an entry is made: its status-change time, which serves
// where the recorder took it after its own last change to the entry.
struct EntryIdentity {
    mode_t type = 0; // S_IFREG, S_IFDIR, S_IFLNK, ...; 0 for none
    dev_t device = 0;
    ino_t inode = 0;
    BirthTime born;
    std::optional<std::uint32_t> generation; // read only where there is no birth time
    // The status-change time, where the recorder took it after its own last change to the entry
    // (readEntry and identityOf leave it empty; the status they give has it).
    std::optional<struct timespec> changed;
};

// Whether the entry found is the one recorded: the same type, device and number, the same birth
// where the recorded one has one (a found one without is then another), else the same generation
// where both have one. The status-change time is isRecordedUnchanged's.
bool sameIdentity(const EntryIdentity& recorded, const EntryIdentity& found);

// Reads the entry name of folder (AT_FDCWD for a path; an empty name for the open entry folder
// itself) without following a link: its status as lstat gives it, and its identity with its
// birth time, or where there is none its generation. False, with errno set, on failure.
bool readEntry(int folder, const char* name, struct stat& status, EntryIdentity& identity);
// The same for its identity alone.
std::optional<EntryIdentity> identityOf(int folder, const char* name);

// An entry as it was recorded: which entry it is and, for one that must also be as it was (the
// source of a copy, which has no copy once it changed), its length and modification time. A
// folder's own change with its entries, so they count for no folder.
struct RecordedEntry {
    EntryIdentity identity;
    struct Contents {
        off_t size = 0;
        struct timespec modified {};
    };
    std::optional<Contents> unchanged;
};

// Whether the entry read (status and found, as readEntry gives them) is the recorded entry,
// unchanged where it must be; where neither a birth time nor a generation tells, also with the
// status-change time the recorder kept. A rename may move an entry's times, so this is a check
// of an entry under the name it was recorded under.
bool isRecordedUnchanged(const RecordedEntry& recorded, const struct stat& status, const EntryIdentity& found);

} // namespace platform
