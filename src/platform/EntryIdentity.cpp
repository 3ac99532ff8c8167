#include "platform/EntryIdentity.h"

#include "platform/FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

namespace platform {
namespace {

constexpr unsigned kWanted = STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_UID | STATX_GID | STATX_ATIME
                             | STATX_MTIME | STATX_CTIME | STATX_INO | STATX_SIZE | STATX_BLOCKS | STATX_BTIME;

BirthTime birthOf(const struct statx& found)
{
    if (!(found.stx_mask & STATX_BTIME))
        return {};
    constexpr std::int64_t billion = 1000000000;
    constexpr std::int64_t highest = std::numeric_limits<std::int64_t>::max() / billion - 1;
    const std::int64_t seconds = found.stx_btime.tv_sec;
    if (seconds > highest)
        return {std::numeric_limits<std::int64_t>::max()};
    if (seconds < -highest)
        return {BirthTime::kUnknown + 1};
    return {seconds * billion + found.stx_btime.tv_nsec};
}

struct timespec timeOf(const struct statx_timestamp& time)
{
    return {time_t(time.tv_sec), long(time.tv_nsec)};
}

std::optional<std::uint32_t> generationOf(int descriptor)
{
    int generation = 0;
    if (::ioctl(descriptor, FS_IOC_GETVERSION, &generation) != 0)
        return std::nullopt;
    return std::uint32_t(generation);
}

// The generation of the entry found (the entry name of folder, or folder itself), where the file
// system keeps no birth time. Only a file or a folder can be opened to ask, and only where that
// open has no effect of its own: a file system run by a program of its own (FUSE) answers no
// such question, and would hide a file removed right after its close instead of removing it.
std::optional<std::uint32_t> generationOf(int folder, const char* name, const struct statx& found)
{
    const mode_t type = found.stx_mode & S_IFMT;
    if ((found.stx_mask & STATX_BTIME) || (type != S_IFREG && type != S_IFDIR))
        return std::nullopt;
    struct statfs system {};
    const int asked = folder == AT_FDCWD ? ::statfs(name, &system) : ::fstatfs(folder, &system);
    if (asked != 0 || system.f_type == FUSE_SUPER_MAGIC)
        return std::nullopt;
    if (!*name) {
        if (const std::optional<std::uint32_t> generation = generationOf(folder))
            return generation;
        // A descriptor that only stands for its entry (O_PATH) asks nothing: a folder opens anew.
        if (errno != EBADF || type != S_IFDIR)
            return std::nullopt;
        name = ".";
    }
    const FileDescriptor opened(
        ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (*name == '.' ? O_DIRECTORY : 0)));
    struct stat st {};
    // The generation of the entry found, not of another that took its name meanwhile.
    if (!opened.valid() || ::fstat(opened.get(), &st) != 0 || st.st_ino != found.stx_ino
        || st.st_dev != makedev(found.stx_dev_major, found.stx_dev_minor))
        return std::nullopt;
    return generationOf(opened.get());
}

EntryIdentity identityFrom(int folder, const char* name, const struct statx& found)
{
    return EntryIdentity{mode_t(found.stx_mode & S_IFMT), makedev(found.stx_dev_major, found.stx_dev_minor),
                         ino_t(found.stx_ino), birthOf(found), generationOf(folder, name, found), std::nullopt};
}

bool readStatus(int folder, const char* name, struct statx& found)
{
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (*name ? 0 : AT_EMPTY_PATH);
    return ::statx(folder, name, flags, kWanted, &found) == 0;
}

} // namespace

bool sameIdentity(const EntryIdentity& recorded, const EntryIdentity& found)
{
    if (recorded.type == 0 || recorded.type != found.type || recorded.device != found.device
        || recorded.inode != found.inode)
        return false;
    if (recorded.born.known())
        return recorded.born.nanoseconds == found.born.nanoseconds;
    return !recorded.generation || !found.generation || *recorded.generation == *found.generation;
}

namespace {

// Whether nothing but the status-change time the recorder kept tells the entry from a later one
// under its number, and that time is another.
bool changedSinceRecorded(const EntryIdentity& recorded, const EntryIdentity& found, const struct stat& status)
{
    if (recorded.born.known() || !recorded.changed || (recorded.generation && found.generation))
        return false;
    return status.st_ctim.tv_sec != recorded.changed->tv_sec || status.st_ctim.tv_nsec != recorded.changed->tv_nsec;
}

} // namespace

bool isRecordedUnchanged(const RecordedEntry& recorded, const struct stat& status, const EntryIdentity& found)
{
    if (!sameIdentity(recorded.identity, found) || changedSinceRecorded(recorded.identity, found, status))
        return false;
    if (!recorded.unchanged || recorded.identity.type == S_IFDIR)
        return true;
    return status.st_size == recorded.unchanged->size && status.st_mtim.tv_sec == recorded.unchanged->modified.tv_sec
           && status.st_mtim.tv_nsec == recorded.unchanged->modified.tv_nsec;
}

bool readEntry(int folder, const char* name, struct stat& status, EntryIdentity& identity)
{
    struct statx found {};
    if (!readStatus(folder, name, found))
        return false;
    status = {};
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
    identity = identityFrom(folder, name, found);
    return true;
}

std::optional<EntryIdentity> identityOf(int folder, const char* name)
{
    struct statx found {};
    if (!readStatus(folder, name, found))
        return std::nullopt;
    return identityFrom(folder, name, found);
}

} // namespace platform
