// The listing of a folder entry by entry, through readdir, with its errors told.

#include "fs/FolderEntries.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace fs {

FolderEntries::FolderEntries(int descriptor, int error) : error_(error)
{
    if (descriptor < 0)
        return;
    DIR* listing = ::fdopendir(descriptor);
    if (!listing) {
        error_ = errno;
        ::close(descriptor);
        return;
    }
    listing_.reset(listing);
}

FolderEntries FolderEntries::open(int folder, const char* name)
{
    const int opened = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return FolderEntries(opened, opened < 0 ? errno : 0);
}

FolderEntries FolderEntries::ofOpen(int folder)
{
    const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    return FolderEntries(copy, copy < 0 ? errno : 0);
}

std::optional<FolderEntry> FolderEntries::next()
{
    if (!listing_ || error_ != 0)
        return std::nullopt;
    for (;;) {
        // readdir tells its end and its failure apart by errno alone.
        errno = 0;
        const dirent* found = ::readdir(listing_.get());
        if (!found) {
            error_ = errno;
            return std::nullopt;
        }
        const char* name = found->d_name;
        if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
            return FolderEntry{name, found->d_type};
    }
}

} // namespace fs
