/*
 * Reads an entry's status and identity through statx without following links, and judges whether
 * an entry found now is the one recorded earlier. readEntry fills a struct stat from the statx
 * result and builds an EntryIdentity with its birth time and, on request, a digest of its file
 * handle. matchIdentity weighs type, device, number, birth, handle and status-change time in that
 * order, and matchRecorded adds the length and times for records that must be unchanged. Both
 * system calls go through seams that setHandleCall and setStatusCall replace.
 */
#include "fs/EntryIdentity.h"

#include "fs/CallSeams.h"
#include "fs/FileDescriptor.h"

#include <cerrno>
#include <cstddef>
#include <sys/sysmacros.h>

namespace fs {
namespace {

// The fields asked of statx; the kernel may fill fewer, so birthOf checks stx_mask before trusting
// the birth time.
constexpr unsigned kWanted = STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_UID | STATX_GID | STATX_ATIME
                             | STATX_MTIME | STATX_CTIME | STATX_INO | STATX_SIZE | STATX_BLOCKS | STATX_BTIME;

CallSeam<HandleCall> handleSeam;
CallSeam<StatusCall> statusSeam;

BirthTime birthOf(const struct statx& found)
{
    if (!(found.stx_mask & STATX_BTIME))
        return {};
    constexpr std::int64_t billion = 1000000000;
    // Seconds up to highest (9223372035) times a billion plus up to 999999999 nanoseconds stay
    // below the int64 maximum; later births saturate to it.
    constexpr std::int64_t highest = std::numeric_limits<std::int64_t>::max() / billion - 1;
    const std::int64_t seconds = found.stx_btime.tv_sec;
    if (seconds > highest)
        return {std::numeric_limits<std::int64_t>::max()};
    // Saturates one above kUnknown, so a very early birth still counts as known.
    if (seconds < -highest)
        return {BirthTime::kUnknown + 1};
    return {seconds * billion + found.stx_btime.tv_nsec};
}

struct timespec timeOf(const struct statx_timestamp& time)
{
    return {time_t(time.tv_sec), long(time.tv_nsec)};
}

EntryIdentity identityFrom(int folder, const char* name, const struct statx& found, bool withHandle)
{
    return EntryIdentity{mode_t(found.stx_mode & S_IFMT), makedev(found.stx_dev_major, found.stx_dev_minor),
                         ino_t(found.stx_ino), birthOf(found),
                         withHandle ? handleOf(folder, name) : std::nullopt, std::nullopt};
}

bool readStatus(int folder, const char* name, struct statx& found)
{
    // An empty name looks at the open folder itself; AT_NO_AUTOMOUNT keeps a look from mounting
    // anything.
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (*name ? 0 : AT_EMPTY_PATH);
    if (const auto call = statusSeam.current())
        return (*call)(folder, name, flags, kWanted, &found) == 0;
    return ::statx(folder, name, flags, kWanted, &found) == 0;
}

} // namespace

bool sameTime(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

IdentityMatch matchIdentity(const EntryIdentity& recorded, const EntryIdentity& found, const struct timespec* changed)
{
    // A recorded type of 0 means no identity was recorded, so nothing matches it.
    if (recorded.type == 0 || recorded.type != found.type || recorded.device != found.device
        || recorded.inode != found.inode)
        return IdentityMatch::Another;
    // A found entry without a birth time where the recorded one has one is another.
    if (recorded.born.known() && recorded.born.nanoseconds != found.born.nanoseconds)
        return IdentityMatch::Another;
    // Handles decide only where both sides have one; otherwise the birth time or status-change
    // time decides.
    if (recorded.handle && found.handle)
        return *recorded.handle == *found.handle ? IdentityMatch::Proven : IdentityMatch::Another;
    if (recorded.born.known())
        return IdentityMatch::Proven;
    // The status-change time counts only where the record keeps one and the caller passed the
    // found entry's.
    if (recorded.lastOwnChange && changed) {
        if (!sameTime(*recorded.lastOwnChange, *changed))
            return IdentityMatch::Another;
        // A time that ends in whole seconds comes from a volume that keeps no more of it.
        if (recorded.lastOwnChange->tv_nsec != 0)
            return IdentityMatch::Proven;
    }
    return IdentityMatch::Unproven;
}

bool sameIdentity(const EntryIdentity& recorded, const EntryIdentity& found)
{
    // Unproven counts as the same entry here.
    return matchIdentity(recorded, found) != IdentityMatch::Another;
}

IdentityMatch matchRecorded(const RecordedEntry& recorded, const struct stat& status, const EntryIdentity& found)
{
    const IdentityMatch match = matchIdentity(recorded.identity, found, &status.st_ctim);
    // Folders skip the contents check; directory records return the identity result alone.
    if (match == IdentityMatch::Another || !recorded.unchanged || recorded.identity.type == S_IFDIR)
        return match;
    const bool unchanged = status.st_size == recorded.unchanged->size && sameTime(status.st_mtim, recorded.unchanged->modified)
                           && sameTime(status.st_ctim, recorded.unchanged->statusChanged);
    return unchanged ? match : IdentityMatch::Another;
}

bool isRecordedUnchanged(const RecordedEntry& recorded, const struct stat& status, const EntryIdentity& found)
{
    const IdentityMatch match = matchRecorded(recorded, status, found);
    // Unproven is accepted only where the record does not ask for proof.
    return match == IdentityMatch::Proven || (match == IdentityMatch::Unproven && !recorded.needsProof);
}

EntryLook readEntry(int folder, const char* name, Handle handle)
{
    struct statx found {};
    // Returns errno from statx or the seam, with an empty status and identity.
    if (!readStatus(folder, name, found))
        return {errno, {}, {}};
    EntryLook look;
    struct stat& status = look.status;
    status.st_dev = makedev(found.stx_dev_major, found.stx_dev_minor);
    status.st_ino = found.stx_ino;
    status.st_mode = found.stx_mode;
    status.st_nlink = found.stx_nlink;
    status.st_uid = found.stx_uid;
    status.st_gid = found.stx_gid;
    status.st_rdev = makedev(found.stx_rdev_major, found.stx_rdev_minor);
    status.st_size = off_t(found.stx_size);
    status.st_blksize = blksize_t(found.stx_blksize);
    status.st_blocks = blkcnt_t(found.stx_blocks);
    status.st_atim = timeOf(found.stx_atime);
    status.st_mtim = timeOf(found.stx_mtime);
    status.st_ctim = timeOf(found.stx_ctime);
    look.identity = identityFrom(folder, name, found, handle == Handle::Read);
    return look;
}

// A digest of the handle's type and bytes (FNV-1a): the handle names the entry's number too,
// which is compared on its own, so the digest need only tell handles of one number apart.
std::optional<std::uint64_t> handleOf(int folder, const char* name)
{
    union {
        struct file_handle head;
        unsigned char room[sizeof(struct file_handle) + MAX_HANDLE_SZ];
    } handle;
    // The room's capacity goes in; the call writes back the handle's actual byte count.
    handle.head.handle_bytes = MAX_HANDLE_SZ;
    int mount = 0;
    const int flags = *name ? 0 : AT_EMPTY_PATH;
    const auto call = handleSeam.current();
    const int asked = call ? (*call)(folder, name, &handle.head, &mount, flags)
                           : ::name_to_handle_at(folder, name, &handle.head, &mount, flags);
    if (asked != 0)
        return std::nullopt;
    std::uint64_t digest = 14695981039346656037ull;
    const auto take = [&digest](unsigned char byte) { digest = (digest ^ byte) * 1099511628211ull; };
    // The handle type's four bytes, lowest first, go into the digest before the handle's bytes.
    for (int shift = 0; shift < 32; shift += 8)
        take(static_cast<unsigned char>(unsigned(handle.head.handle_type) >> shift));
    const unsigned char* bytes = handle.room + offsetof(struct file_handle, f_handle);
    // Also bounded by MAX_HANDLE_SZ, so a larger reported count never reads past room.
    for (unsigned i = 0; i < handle.head.handle_bytes && i < MAX_HANDLE_SZ; ++i)
        take(bytes[i]);
    return digest;
}

std::int64_t sameTimeSpan(int folder)
{
    constexpr std::int64_t billion = 1000000000;
    std::int64_t step = 2 * billion;
    // O_TMPFILE makes an unnamed file in the folder, gone once the descriptor closes.
    const FileDescriptor probe(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    // An odd second and its last nanosecond: a volume that keeps 2 s, 1 s, 10 ms, ... cuts it to
    // its step less a nanosecond.
    const struct timespec written = {1000000001, billion - 1};
    const struct timespec times[2] = {written, written};
    struct stat read {};
    if (probe.valid() && ::futimens(probe.get(), times) == 0 && ::fstat(probe.get(), &read) == 0) {
        // E.g. a 1 s volume reads back 1000000001.0, a cut of 999999999, so step is 1e9; a 2 s
        // volume reads 1000000000.0, step 2e9; a nanosecond volume cuts 0, step 1.
        const std::int64_t cut = (written.tv_sec - read.st_mtim.tv_sec) * billion + (written.tv_nsec - read.st_mtim.tv_nsec);
        step = (cut < 0 ? -cut : cut) + 1;
    }
    struct timespec tick {};
    // Where the clock's resolution cannot be read, 10 ms stands for its tick.
    if (::clock_getres(CLOCK_REALTIME_COARSE, &tick) != 0)
        tick = {0, 10000000};
    // E.g. a 1 s step plus a 4 ms tick gives 1004000000.
    return step + std::int64_t(tick.tv_sec) * billion + tick.tv_nsec;
}

void setHandleCall(HandleCall call)
{
    // Every later handleOf call goes through the call set here.
    handleSeam.set(std::move(call));
}

void setStatusCall(StatusCall call)
{
    statusSeam.set(std::move(call));
}

} // namespace fs
