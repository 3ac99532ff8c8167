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

// Which entry a name stands for.
struct EntryIdentity {
    mode_t type = 0; // S_IFREG, S_IFDIR, S_IFLNK, ...; 0 for none
    dev_t device = 0;
    ino_t inode = 0;
    BirthTime born;
};

// Whether the entry found is the one recorded: the same type, device and number, and the same
// birth where the recorded one has one (a found one without is then another).
bool sameIdentity(const EntryIdentity& recorded, const EntryIdentity& found);

// Reads the entry name of folder (AT_FDCWD for a path; an empty name for the open entry folder
// itself) without following a link: its status as lstat gives it, and its identity with its
// birth time, in one call. False, with errno set, on failure.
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
// unchanged where it must be.
bool isRecordedUnchanged(const RecordedEntry& recorded, const struct stat& status, const EntryIdentity& found);

} // namespace platform
