#include "platform/CheckedRemoval.h"

#include "platform/FileDescriptor.h"
#include "platform/Threads.h"

#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <stdio.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {
namespace {

RemovalCheckedCall removalCheckedCall;

QByteArray childOf(const QByteArray& folder, const QByteArray& name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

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

// Where the file system offers no rename that refuses a taken name (many FUSE and network file
// systems).
bool noReplaceRefused(int error)
{
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

// A name of 64 random bits, which nobody can guess in advance to put something under.
QByteArray freshName()
{
    return kAsideNamePrefix + QByteArray::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, '0');
}

// Renames the entry name of folder to a fresh name in the same folder, never replacing anything.
// Where the file system refuses the no-replace rename (FAT through FUSE), a look that the fresh
// name is free comes right before a plain rename: nobody knows the name in advance, so nobody
// can make something under it in between.
std::optional<QByteArray> setAside(int folder, const QByteArray& name)
{
    // A fresh name is taken only by a chance of one in 2^64; a few tries end a file system that
    // calls every name taken.
    for (int tries = 0; tries < 4; ++tries) {
        const QByteArray aside = freshName();
        if (::renameat2(folder, name.constData(), folder, aside.constData(), RENAME_NOREPLACE) == 0)
            return aside;
        if (errno == EEXIST)
            continue;
        if (!noReplaceRefused(errno))
            return std::nullopt;
        struct stat taken {};
        if (::fstatat(folder, aside.constData(), &taken, AT_SYMLINK_NOFOLLOW) == 0)
            continue;
        if (errno != ENOENT)
            return std::nullopt;
        if (::renameat(folder, name.constData(), folder, aside.constData()) == 0)
            return aside;
        return std::nullopt;
    }
    return std::nullopt;
}

// Gives an entry set aside its name back, never replacing what has taken that name meanwhile.
// Where the file system refuses the no-replace rename, anything but a folder gets its name as a
// second name and then loses the aside one; a look at its name followed by a plain rename could
// replace what another program made there in between, so where neither serves, it stays aside.
bool giveBack(int folder, const QByteArray& aside, const QByteArray& name)
{
    if (::renameat2(folder, aside.constData(), folder, name.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (!noReplaceRefused(errno))
        return false;
    if (::linkat(folder, aside.constData(), folder, name.constData(), 0) != 0)
        return false;
    // Where the aside name cannot go, the entry keeps both, and the caller hears of the aside one.
    return ::unlinkat(folder, aside.constData(), 0) == 0;
}

// Sets the entry aside, checks it and removes it, or gives it its name back: one thread, no
// yield between the check and what follows it.
RemovalOutcome removeChecked(int folder, const QByteArray& name, const RecordedEntry& recorded)
{
    const std::optional<QByteArray> aside = setAside(folder, name);
    if (!aside)
        return {};
    struct stat status {};
    EntryIdentity found;
    const bool same = readEntry(folder, aside->constData(), status, found) && isRecorded(recorded, status, found);
    if (removalCheckedCall)
        removalCheckedCall(folder, name, same);
    // A folder that still holds anything refuses its removal, and goes back.
    if (same && ::unlinkat(folder, aside->constData(), recorded.identity.type == S_IFDIR ? AT_REMOVEDIR : 0) == 0)
        return {RemovalOutcome::Removed, {}};
    if (giveBack(folder, *aside, name))
        return {};
    return {RemovalOutcome::SetAside, *aside};
}

// Gives the folder open as folder (O_PATH) its owner's read, write and search, on that very
// folder: through the name /proc gives its descriptor, which asks no right on the folder itself;
// where /proc is not mounted, through the folder opened again, which asks its owner's search.
void openToItsOwner(int folder, mode_t mode)
{
    const mode_t opened = (mode & 07777) | S_IRWXU;
    if (::chmod(("/proc/self/fd/" + QByteArray::number(folder)).constData(), opened) == 0)
        return;
    const FileDescriptor again(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (again.valid())
        ::fchmod(again.get(), opened);
}

} // namespace

bool sameIdentity(const EntryIdentity& recorded, const EntryIdentity& found)
{
    return recorded.type != 0 && recorded.type == found.type && recorded.device == found.device
           && recorded.inode == found.inode
           && (!recorded.born.known() || recorded.born.nanoseconds == found.born.nanoseconds);
}

bool isRecorded(const RecordedEntry& recorded, const struct stat& status, const EntryIdentity& found)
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

FolderWalk::FolderWalk(const QByteArray& folderPath) : top_(folderPath)
{
    current_ = ::open(folderPath.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (current_ < 0)
        return;
    const std::optional<EntryIdentity> here = identityOf(current_, "");
    if (here) {
        here_ = *here;
        return;
    }
    const int error = errno;
    ::close(current_);
    current_ = -1;
    errno = error;
}

FolderWalk::~FolderWalk()
{
    if (current_ >= 0)
        ::close(current_);
}

bool FolderWalk::enter(const QByteArray& name, const EntryIdentity& recorded, bool openToOwner)
{
    if (current_ < 0)
        return false;
    // O_PATH: the walk reads no folder, so one its owner may not read is entered too.
    const int inner = ::openat(current_, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (inner < 0)
        return false;
    struct stat status {};
    EntryIdentity found;
    if (!readEntry(inner, "", status, found) || !sameIdentity(recorded, found)) {
        ::close(inner);
        return false;
    }
    if (openToOwner && (status.st_mode & S_IRWXU) != S_IRWXU)
        openToItsOwner(inner, status.st_mode);
    names_.push_back(name);
    parents_.push_back(here_);
    here_ = found;
    ::close(current_);
    current_ = inner;
    return true;
}

bool FolderWalk::leave()
{
    if (current_ < 0 || parents_.empty())
        return false;
    const int outer = ::openat(current_, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
    ::close(current_);
    current_ = outer;
    const std::optional<EntryIdentity> found = outer >= 0 ? identityOf(outer, "") : std::nullopt;
    if (!found || !sameIdentity(parents_.back(), *found)) {
        if (current_ >= 0)
            ::close(current_);
        current_ = -1;
        return false;
    }
    here_ = parents_.back();
    parents_.pop_back();
    names_.pop_back();
    return true;
}

RemovalOutcome FolderWalk::remove(const QByteArray& name, const RecordedEntry& recorded)
{
    if (current_ < 0)
        return {};
    auto outcome = std::make_shared<RemovalOutcome>();
    // The call owns what it uses: a worker stopped while it waits leaves the removal to end on
    // its own.
    runOnSystemThread(current_, [outcome, name, recorded](int folder) {
        *outcome = removeChecked(folder, name, recorded);
        return 0;
    });
    return *outcome;
}

QByteArray FolderWalk::pathOf(const QByteArray& name) const
{
    QByteArray path = top_;
    for (const QByteArray& folder : names_)
        path = childOf(path, folder);
    return childOf(path, name);
}

void setRemovalCheckedCall(RemovalCheckedCall call)
{
    removalCheckedCall = std::move(call);
}

} // namespace platform
