#include "platform/EntryIdentity.h"

#include <fcntl.h>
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

EntryIdentity identityFrom(const struct statx& found)
{
    return EntryIdentity{mode_t(found.stx_mode & S_IFMT), makedev(found.stx_dev_major, found.stx_dev_minor),
                         ino_t(found.stx_ino), birthOf(found)};
}

struct timespec timeOf(const struct statx_timestamp& time)
{
    return {time_t(time.tv_sec), long(time.tv_nsec)};
}

bool readStatus(int folder, const char* name, struct statx& found)
{
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (*name ? 0 : AT_EMPTY_PATH);
    return ::statx(folder, name, flags, kWanted, &found) == 0;
}

} // namespace

bool sameIdentity(const EntryIdentity& recorded, const EntryIdentity& found)
{
    return recorded.type != 0 && recorded.type == found.type && recorded.device == found.device
           && recorded.inode == found.inode
           && (!recorded.born.known() || recorded.born.nanoseconds == found.born.nanoseconds);
}

bool isRecordedUnchanged(const RecordedEntry& recorded, const struct stat& status, const EntryIdentity& found)
{
    if (!sameIdentity(recorded.identity, found))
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
    identity = identityFrom(found);
    return true;
}

std::optional<EntryIdentity> identityOf(int folder, const char* name)
{
    struct statx found {};
    if (!readStatus(folder, name, found))
        return std::nullopt;
    return identityFrom(found);
}

} // namespace platform
