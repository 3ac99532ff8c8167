/*
 * Renames a directory entry without replacing one that already has the new name. It tries the
 * kernel's no-replace rename first, then a hard link followed by removal of the old name, and
 * then, only if the caller allows it, a check that the new name is absent followed by a plain
 * rename. A hook set through setNoReplaceRenameCall may stand in front of all this and is handed a
 * callable that runs the system path.
 */
#include "platform/NoReplaceRename.h"

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Empty until setNoReplaceRenameCall installs a hook; while empty, renameNoReplaceAt goes straight
// to systemRename.
NoReplaceRenameCall noReplaceRenameCall;

// The refusals of a file system that has no such rename, or no second names.
bool noRenameThatRefuses(int error)
{
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

bool noSecondNames(int error)
{
    return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == EMLINK;
}

NoReplaceRename systemRename(int fromFolder, const char* from, int toFolder, const char* to, RenameFallback fallback)
{
    if (::renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE) == 0)
        return {};
    // Any error other than those meaning the call itself is not offered ends here, EEXIST among
    // them, so a taken name never reaches the fallbacks.
    if (!noRenameThatRefuses(errno))
        return {errno, false};
    struct stat st {};
    if (::fstatat(fromFolder, from, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return {errno, false};
    // A folder has no second name.
    if (!S_ISDIR(st.st_mode)) {
        if (::linkat(fromFolder, from, toFolder, to, 0) == 0) {
            if (::unlinkat(fromFolder, from, 0) == 0)
                return {};
            return {errno, true};
        }
        if (!noSecondNames(errno))
            return {errno, false};
    }
    // Folders come here directly, and so do files whose file system refuses second names.
    if (fallback != RenameFallback::FreeNameLook)
        return {ENOTSUP, false};
    if (::fstatat(toFolder, to, &st, AT_SYMLINK_NOFOLLOW) == 0)
        return {EEXIST, false};
    if (errno != ENOENT)
        return {errno, false};
    if (::renameat(fromFolder, from, toFolder, to) != 0)
        return {errno, false};
    return {};
}

} // namespace

NoReplaceRename renameNoReplaceAt(int fromFolder, const char* from, int toFolder, const char* to,
                                  RenameFallback fallback)
{
    if (!noReplaceRenameCall)
        return systemRename(fromFolder, from, toFolder, to, fallback);
    return noReplaceRenameCall(fromFolder, from, toFolder, to,
                               [=] { return systemRename(fromFolder, from, toFolder, to, fallback); });
}

void setNoReplaceRenameCall(NoReplaceRenameCall call)
{
    noReplaceRenameCall = std::move(call);
}

} // namespace platform
