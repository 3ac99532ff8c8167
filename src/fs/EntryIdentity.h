#pragma once
// Which entry a name stands for, and whether it is still the entry that was recorded, unchanged:
// the rule that a copy applies to its source before it counts as complete, and that a removal
// applies before it takes an entry away.

#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <sys/types.h>

namespace fs {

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
// entry under the same number.
// - The file system's own handle of the entry (what name_to_handle_at gives, kept as a digest of
//   its bytes). ext2/3/4, XFS, btrfs and tmpfs put in it the entry's generation, drawn anew
//   whenever a number is handed out again; FUSE its node and the node's generation, which its
//   programs never give two entries while the volume is mounted. It tells a later entry however
//   soon it came, where a birth time does not: ext2 and ext3 stamp it from a clock that ticks
//   every few milliseconds. It is read without opening the entry, so also for one its user may
//   not open.
// - Its birth time, where the file system keeps one.
// - Where neither is known, only what changes whenever an entry is made: its status-change time,
//   which serves where the recorder took it after its own last change to the entry, and which
//   proves nothing where the volume keeps it to the second (ext with 128-byte inodes).
struct EntryIdentity {
    mode_t type = 0; // S_IFREG, S_IFDIR, S_IFLNK, ...; 0 for none
    dev_t device = 0;
    ino_t inode = 0;
    BirthTime born;
    std::optional<std::uint64_t> handle;
    // The status-change time, where the recorder took it after its own last change to the entry
    // (readEntry leaves it empty; the status a look gives has it).
    std::optional<struct timespec> lastOwnChange;
};

// How far an entry found is shown to be one recorded.
enum class IdentityMatch {
    Another,  // another type, device or number, or a handle, birth or status change of its own
    Proven,   // the same handle or birth time, or status change to a fraction of a second
    Unproven, // nothing finer than its number and a time to the second tells it from a later
              // entry under that number
};

// How the entry found stands to the one recorded. changed: the found entry's status-change time,
// where the caller read it; compared only where the recorded identity keeps one.
IdentityMatch matchIdentity(const EntryIdentity& recorded, const EntryIdentity& found,
                            const struct timespec* changed = nullptr);
// Whether the entry found may be the one recorded: not another.
bool sameIdentity(const EntryIdentity& recorded, const EntryIdentity& found);

// Whether two times of an entry are equal to the nanosecond.
bool sameTime(const struct timespec& a, const struct timespec& b);

// Whether a look at an entry reads its handle too: a caller that takes it where it holds the
// entry open skips it.
enum class Handle { Read, Skipped };

// An entry as a look at its name found it: its status and identity, or why the look failed.
struct EntryLook {
    int error = 0; // the look's error number; 0 where it found the entry
    struct stat status {};
    EntryIdentity identity;
};

// Looks at the entry name of folder (AT_FDCWD for a path; an empty name for the open entry
// folder itself) without following a link: its status as lstat gives it, and its identity with
// its birth time and, unless handle is Skipped, its handle, where the file system has them.
EntryLook readEntry(int folder, const char* name, Handle handle = Handle::Read);
// The same for its handle alone; empty where the file system gives none.
std::optional<std::uint64_t> handleOf(int folder, const char* name);

// An entry as it was recorded: which entry it is and, for one that must also be as it was (the
// source of a copy, which has no copy once it changed), its length, modification time and
// status-change time. A program may set a modification time back after it rewrote a file (a tag
// editor that keeps the file's time); the status-change time no program can set, so it shows
// that edit. A folder's own change with its entries, so they count for no folder.
struct RecordedEntry {
    EntryIdentity identity;
    struct Contents {
        off_t size = 0;
        struct timespec modified {};
        struct timespec statusChanged {};
    };
    std::optional<Contents> unchanged;
    // Whether only an entry proven the recorded one counts as it (what a failed copy made, which
    // another program's entry may have replaced under the same number), not one merely unproven.
    bool needsProof = false;
};

// How the entry read (status and found, as readEntry gives them) stands to the recorded one: the
// recorded entry, unchanged where it must be (proven or unproven), or another. A rename may move
// an entry's times, so this is a check of an entry under the name it was recorded under.
IdentityMatch matchRecorded(const RecordedEntry& recorded, const struct stat& status, const EntryIdentity& found);
// Whether it is the recorded entry, unchanged: proven, or unproven where the record allows it.
bool isRecordedUnchanged(const RecordedEntry& recorded, const struct stat& status, const EntryIdentity& found);

// The span within which two changes of a file on the volume of the open folder may leave it the
// same modification time, in nanoseconds: the step in which the volume keeps times, learnt by
// writing a time to an unnamed file made there and reading it back (the system cuts a time down
// to that step), plus a tick of the system's coarse clock, which stamps them. Where no such file
// can be made (FUSE, a full disk, a folder its user may not write to), 2 s stands for the step,
// the coarsest of the volumes in use (FAT).
std::int64_t sameTimeSpan(int folder);

} // namespace fs
