// The kinds of volume told apart by their type in a look at the volume (statfs), and the mount
// table's word on a FUSE volume's driver.

#include "fs/VolumeKind.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <linux/magic.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace fs {
namespace {

// The volumes the kernel serves from this machine's own disks or memory, and which of them keep
// the owner an entry was made with and its birth time. Any kind not listed here may stall, and
// may give its entries owners and times of its own.
struct OwnDiskKind {
    unsigned long type;
    bool keepsOwnersAndBirthTimes;
};
constexpr OwnDiskKind kOwnDiskKinds[] = {
    {EXT4_SUPER_MAGIC, true}, // ext2, ext3 and ext4 alike
    {XFS_SUPER_MAGIC, true},
    {BTRFS_SUPER_MAGIC, true},
    {F2FS_SUPER_MAGIC, true},
    {TMPFS_MAGIC, true},
    {RAMFS_MAGIC, false},
    {OVERLAYFS_SUPER_MAGIC, false},
};

const OwnDiskKind* ownDiskKind(bool known, const struct statfs& volume)
{
    if (!known)
        return nullptr;
    for (const OwnDiskKind& kind : kOwnDiskKinds)
        if (kind.type == static_cast<unsigned long>(volume.f_type))
            return &kind;
    return nullptr;
}

bool runByFuse(const struct statfs& volume)
{
    return static_cast<unsigned long>(volume.f_type) == FUSE_SUPER_MAGIC;
}

// Whether the system's table of mounts names the FUSE volume of the device as fusefat's; true
// where the table cannot be read.
bool mountedByFusefat(dev_t device)
{
    FILE* mounts = std::fopen("/proc/self/mountinfo", "re");
    if (!mounts)
        return true;
    // "36 25 0:40 / /media/card rw,nosuid - fuse.fusefat fusefat rw,...": the third field is the
    // volume's device, the first after " - " its type.
    const std::string wanted = std::to_string(major(device)) + ':' + std::to_string(minor(device));
    bool fusefat = false;
    char* line = nullptr;
    size_t room = 0;
    while (!fusefat && ::getline(&line, &room, mounts) > 0) {
        std::istringstream fields(line);
        std::string field;
        int at = 0;
        bool thisVolume = false;
        while (fields >> field && field != "-")
            thisVolume = thisVolume || (++at == 3 && field == wanted);
        fusefat = thisVolume && fields >> field && field == "fuse.fusefat";
    }
    std::free(line);
    std::fclose(mounts);
    return fusefat;
}

} // namespace

VolumeKind VolumeKind::of(int descriptor)
{
    VolumeKind kind;
    kind.known_ = ::fstatfs(descriptor, &kind.volume_) == 0;
    return kind;
}

VolumeKind VolumeKind::at(const char* path)
{
    VolumeKind kind;
    kind.known_ = ::statfs(path, &kind.volume_) == 0;
    return kind;
}

bool VolumeKind::runByTheKernel() const
{
    return known_ && !runByFuse(volume_);
}

bool VolumeKind::onOwnDisk() const
{
    return ownDiskKind(known_, volume_) != nullptr;
}

bool VolumeKind::keepsOwnersAndBirthTimes() const
{
    const OwnDiskKind* kind = ownDiskKind(known_, volume_);
    return kind && kind->keepsOwnersAndBirthTimes;
}

bool VolumeKind::fileSystemFlushReachesDisk() const
{
    return runByTheKernel();
}

bool VolumeKind::changeTimeShowsEdits() const
{
    return runByTheKernel();
}

bool VolumeKind::secondNameKeepsItsNumber() const
{
    return runByTheKernel();
}

bool VolumeKind::noSpaceIsAFullDisk() const
{
    return !known_ || static_cast<unsigned long>(volume_.f_type) == XFS_SUPER_MAGIC;
}

off_t VolumeKind::room() const
{
    if (!known_)
        return 0;
    // The unit the free blocks are counted in, as statvfs takes it.
    const off_t unit = volume_.f_frsize ? off_t(volume_.f_frsize) : off_t(volume_.f_bsize);
    return off_t(volume_.f_bavail) * unit;
}

bool renameLosesItems(const char* path)
{
    const VolumeKind volume = VolumeKind::at(path);
    struct stat st {};
    if (!volume.known() || volume.runByTheKernel() || ::stat(path, &st) != 0)
        return false;
    return mountedByFusefat(st.st_dev);
}

int asFullDisk(int error, int descriptor, off_t needed)
{
    if (error != EPERM)
        return error;
    const VolumeKind volume = VolumeKind::of(descriptor);
    return volume.known() && volume.room() < needed ? ENOSPC : error;
}

bool secondNamesRefused(int error)
{
    return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK
           || error == EXDEV;
}

} // namespace fs
