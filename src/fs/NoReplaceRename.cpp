#include "fs/NoReplaceRename.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <fcntl.h>
#include <linux/magic.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace fs {
namespace {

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

bool renameLosesItems(const char* path)
{
    struct statfs system {};
    struct stat st {};
    if (::statfs(path, &system) != 0 || system.f_type != FUSE_SUPER_MAGIC || ::stat(path, &st) != 0)
        return false;
    FILE* mounts = std::fopen("/proc/self/mountinfo", "re");
    if (!mounts)
        return true;
    // "36 25 0:40 / /media/card rw,nosuid - fuse.fusefat fusefat rw,...": the third field is the
    // volume's device, the first after " - " its type.
    const std::string device = std::to_string(major(st.st_dev)) + ':' + std::to_string(minor(st.st_dev));
    bool loses = false;
    char* line = nullptr;
    size_t room = 0;
    while (!loses && ::getline(&line, &room, mounts) > 0) {
        std::istringstream fields(line);
        std::string field;
        int at = 0;
        bool thisVolume = false;
        while (fields >> field && field != "-")
            thisVolume = thisVolume || (++at == 3 && field == device);
        loses = thisVolume && fields >> field && field == "fuse.fusefat";
    }
    std::free(line);
    std::fclose(mounts);
    return loses;
}

} // namespace fs
