#include "fs/NoReplaceRename.h"

#include "fs/CallSeams.h"
#include "fs/EntryIdentity.h"
#include "fs/FileDescriptor.h"
#include "fs/FolderEntries.h"
#include "fs/VolumeKind.h"

#include <QFile>
#include <QRandomGenerator>
#include <QString>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs {
namespace {

CallSeam<NoReplaceRenameCall> noReplaceRenameSeam;
CallSeam<RenameStepCall> renameStepSeam;

void betweenSteps(int fromFolder, const char* from, int toFolder, const char* to)
{
    if (const auto step = renameStepSeam.current())
        (*step)(fromFolder, from, toFolder, to);
}

// The refusals of a file system that has no such rename.
bool noRenameThatRefuses(int error)
{
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

NoReplaceRename systemRename(int fromFolder, const char* from, int toFolder, const char* to, RenameFallback fallback)
{
    if (::renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE) == 0)
        return {};
    if (!noRenameThatRefuses(errno))
        return {errno, false};
    struct stat st {};
    if (::fstatat(fromFolder, from, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return {errno, false};
    // A folder has no second name, and a fresh name needs none.
    if (!S_ISDIR(st.st_mode) && fallback != RenameFallback::FreshName) {
        if (::linkat(fromFolder, from, toFolder, to, 0) == 0) {
            betweenSteps(fromFolder, from, toFolder, to);
            if (::unlinkat(fromFolder, from, 0) == 0)
                return {};
            return {errno, true};
        }
        if (!secondNamesRefused(errno))
            return {errno, false};
    }
    if (fallback == RenameFallback::SecondName)
        return {ENOTSUP, false};
    if (::fstatat(toFolder, to, &st, AT_SYMLINK_NOFOLLOW) == 0)
        return {EEXIST, false};
    if (errno != ENOENT)
        return {errno, false};
    betweenSteps(fromFolder, from, toFolder, to);
    if (::renameat(fromFolder, from, toFolder, to) != 0)
        return {errno, false};
    return {};
}

NoReplaceRename renameOnce(int fromFolder, const char* from, int toFolder, const char* to, RenameFallback fallback)
{
    const auto call = noReplaceRenameSeam.current();
    if (!call)
        return systemRename(fromFolder, from, toFolder, to, fallback);
    return (*call)(fromFolder, from, toFolder, to,
                   [=] { return systemRename(fromFolder, from, toFolder, to, fallback); });
}

// A path's folder ("." for a bare name) and its last part.
std::pair<std::string, std::string> splitPath(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    if (!slash)
        return {".", path};
    return {slash == path ? std::string("/") : std::string(path, size_t(slash - path)), slash + 1};
}

// Whether the open folder's listing holds the name itself, byte for byte, where a look by the
// name may find an entry under another case of it. A listing that cannot be read whole counts as
// holding it: the name then stands taken.
bool listingHolds(int folder, const std::string& name)
{
    FolderEntries listed = FolderEntries::open(folder, ".");
    while (const std::optional<FolderEntry> entry = listed.next()) {
        if (name == entry->name)
            return true;
    }
    return listed.error() != 0;
}

// Renames the entry at from, whose new name to the volume finds taken by the entry itself, in
// two steps: to a fresh name beside it (nobody knows it in advance, so a look that it is free may
// serve), and from there to the name to. The entry stays in its folder, so the second step may
// take the look as well. Where the name to is still taken with the entry gone from it, it was
// another's: the entry takes its own name back (where even that is refused, it stays under the
// fresh one), and the outcome is EEXIST.
NoReplaceRename renameThroughFreshName(int fromFolder, const char* from, int toFolder, const char* to)
{
    const std::string folder = splitPath(from).first;
    std::string fresh;
    NoReplaceRename aside{EEXIST, false};
    for (int tries = 0; tries < 4 && aside.error == EEXIST; ++tries) {
        fresh = folder + '/' + freshName(kCaseChangePrefix).toStdString();
        aside = renameOnce(fromFolder, from, fromFolder, fresh.c_str(), RenameFallback::FreshName);
        if (aside.bothNames) {
            ::unlinkat(fromFolder, fresh.c_str(), 0);
            return {aside.error, false};
        }
    }
    if (aside.error != 0)
        return aside;
    // A rename's target is looked up afresh, not taken from what the system remembers of the
    // name (FUSE keeps a name it found for a second): the name to is refused only where the volume
    // still finds something under it.
    const NoReplaceRename renamed = renameOnce(fromFolder, fresh.c_str(), toFolder, to, RenameFallback::FreeNameLook);
    if (renamed.bothNames && ::unlinkat(fromFolder, fresh.c_str(), 0) == 0)
        return {};
    // Under the name to as well, which the entry keeps where it cannot be taken back: with its own
    // name back beside it, it stands under both.
    const bool stillUnderTo = renamed.bothNames && dropSecondName(fromFolder, fresh.c_str(), toFolder, to) != 0;
    if (!renamed.bothNames && renamed.error == 0)
        return {};
    const NoReplaceRename back = renameOnce(fromFolder, fresh.c_str(), fromFolder, from, RenameFallback::FreeNameLook);
    return {renamed.error, stillUnderTo && back.error == 0 && !back.bothNames};
}

// Whether the entry found under one name (found) is the entry under another (entry), which the
// rename gave it as a second name: the same device, type and number; where the volume of the
// open folder gives a second name a node of its own, a number of its own, with all else the
// volume keeps of it as under the other name.
bool secondNameOf(const struct stat& found, const struct stat& entry, int folder)
{
    if (found.st_dev != entry.st_dev || (found.st_mode & S_IFMT) != (entry.st_mode & S_IFMT))
        return false;
    if (found.st_ino == entry.st_ino)
        return true;
    return !VolumeKind::of(folder).secondNameKeepsItsNumber() && found.st_mode == entry.st_mode
           && found.st_uid == entry.st_uid && found.st_gid == entry.st_gid && found.st_size == entry.st_size
           && sameTime(found.st_mtim, entry.st_mtim);
}

} // namespace

QByteArray freshName(const char* prefix)
{
    return prefix + QByteArray::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, '0');
}

int dropSecondName(int fromFolder, const char* from, int toFolder, const char* to)
{
    const auto [toPath, toName] = splitPath(to);
    const FileDescriptor folder(::openat(toFolder, toPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid())
        return errno;
    QByteArray fresh;
    NoReplaceRename aside{EEXIST, false};
    for (int tries = 0; tries < 4 && aside.error == EEXIST; ++tries) {
        fresh = freshName(kCaseChangePrefix);
        aside = renameOnce(folder.get(), toName.c_str(), folder.get(), fresh.constData(), RenameFallback::FreshName);
    }
    // Nothing is under the name to any more.
    if (aside.error == ENOENT)
        return 0;
    if (aside.error != 0 || aside.bothNames)
        return aside.error;
    struct stat entry {};
    struct stat found {};
    const bool itself = ::fstatat(fromFolder, from, &entry, AT_SYMLINK_NOFOLLOW) == 0
                        && ::fstatat(folder.get(), fresh.constData(), &found, AT_SYMLINK_NOFOLLOW) == 0
                        && secondNameOf(found, entry, folder.get());
    if (itself && ::unlinkat(folder.get(), fresh.constData(), 0) == 0)
        return 0;
    const int error = itself ? errno : EEXIST;
    renameOnce(folder.get(), fresh.constData(), folder.get(), toName.c_str(), RenameFallback::FreeNameLook);
    return error;
}

NoReplaceRename renameNoReplaceAt(int fromFolder, const char* from, int toFolder, const char* to,
                                  RenameFallback fallback)
{
    const NoReplaceRename renamed = renameOnce(fromFolder, from, toFolder, to, fallback);
    if (renamed.error == EEXIST && takenByItself(fromFolder, from, toFolder, to))
        return renameThroughFreshName(fromFolder, from, toFolder, to);
    return renamed;
}

bool takenByItself(int fromFolder, const char* from, int toFolder, const char* to)
{
    const auto [fromPath, fromName] = splitPath(from);
    const auto [toPath, toName] = splitPath(to);
    if (fromName == toName || toName.empty())
        return false;
    const FileDescriptor fromAt(::openat(fromFolder, fromPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const FileDescriptor toAt(::openat(toFolder, toPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat fromFolderStat {}, toFolderStat {}, source {}, target {};
    if (!fromAt.valid() || !toAt.valid() || ::fstat(fromAt.get(), &fromFolderStat) != 0
        || ::fstat(toAt.get(), &toFolderStat) != 0 || fromFolderStat.st_dev != toFolderStat.st_dev
        || fromFolderStat.st_ino != toFolderStat.st_ino
        || ::fstatat(fromAt.get(), fromName.c_str(), &source, AT_SYMLINK_NOFOLLOW) != 0
        || ::fstatat(toAt.get(), toName.c_str(), &target, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    const bool oneEntry = source.st_dev == target.st_dev && source.st_ino == target.st_ino;
    const bool caseAlone = QFile::decodeName(fromName.c_str()).compare(QFile::decodeName(toName.c_str()),
                                                                        Qt::CaseInsensitive) == 0;
    return (oneEntry || caseAlone) && !listingHolds(toAt.get(), toName);
}

void setNoReplaceRenameCall(NoReplaceRenameCall call)
{
    noReplaceRenameSeam.set(std::move(call));
}

void setRenameStepCall(RenameStepCall call)
{
    renameStepSeam.set(std::move(call));
}

} // namespace fs
