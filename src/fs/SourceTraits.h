#pragma once
// What a new file or folder keeps of the entry it stands for (a copy, or a rewritten file that
// takes its old file's place): who may use it, its user attributes and, for a copy, its times.
// The new entry is made open to its owner alone and takes these in steps on its descriptor, so it
// is never open to anyone its source keeps out, as the system's own access check judges, person
// by person. What a file system cannot take is left out, as "cp -a" leaves it; what it refuses on
// a full disk fails the step, so the source is kept. Linux's calls and libacl alone.

#include <array>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace fs {

class SourceTraits {
public:
    // source: the open source file or folder; sourceInfo: its status, read before anything was
    // read from it (a read moves its access time). Its lists and user attributes are read here.
    SourceTraits(int source, const struct stat& sourceInfo);

    // The first step, before a byte or an entry is put in: the source's group, whatever its new
    // folder hands out (where the system refuses it, groupRefused() says so, and giveAccess gives
    // the entry's own group nothing); for a folder its source's sticky bit, and its setgid bit
    // only with its source's group; then the source's "user." attributes. An attribute or a mode
    // the file system does not take (none at all, none on such an entry, not one that large, a
    // chmod it does not implement) is left out; one refused on a full disk or over a quota fails.
    // 0, or the error number of a failed call.
    int giveGroupAndAttributes(int copy);
    // The same for an entry whose status, as made, the caller has read already.
    int giveGroupAndAttributes(int copy, const struct stat& made);
    bool groupRefused() const { return groupRefused_; }

    // The second step, before a file's first byte and once a folder's entries are in: the
    // source's access list and permission bits, and a folder's default list (none where the
    // source has none, never the one its new folder handed down). Where the group was refused,
    // or a folder's setgid bit taken away, "others" get no more in either list than the source's
    // group had. Where the file system has no lists, the bits that say as much; where the list
    // cannot be read, or is too large, the entry stays open to its owner alone. A list refused
    // for room, or for a reason that is no file system's limit (EIO), fails, as an attribute
    // does, and so does a chmod refused for any reason but that the file system does not
    // implement it. Lists go through the descriptors (no /proc needed).
    // 0, or the error number of a failed call.
    int giveAccess(int copy) const;

    // The last step of a copy, once its last byte or entry is in: the source's modification and
    // access times to the nanosecond, as they were before the copy read it. 0 or an error number.
    int giveTimes(int copy) const;

private:
    // The sticky and setgid bits a folder keeps: setgid only with its source's group.
    mode_t specialBits() const;
    // The access list, or the permission bits where the entry cannot carry it.
    int giveAccessList(int copy) const;
    int giveDefaultList(int copy, bool narrowed) const;

    mode_t mode_; // the permission bits and, for a folder, the sticky and setgid bits
    gid_t group_;
    bool folder_;
    std::array<struct timespec, 2> times_; // access, then modification, as futimens takes them
    bool groupRefused_ = false;
    std::shared_ptr<void> list_;        // the access list; none when it could not be read
    std::shared_ptr<void> defaultList_; // a folder's default list, empty when it has none
    std::vector<std::pair<std::string, std::vector<char>>> attributes_; // user attributes by name
    int attributesError_ = 0; // why the user attributes could not be read; 0 when they were
};

// The last step of a symbolic link's copy, made as name in the open folder (AT_FDCWD: a path),
// which is not followed: the source link's own modification and access times, from linkInfo, its
// status. A link carries no access of its own and, on Linux, no user attributes. 0, or the error
// number of the failed call.
// A volume that cannot set a link's own times keeps the times it gave the link, and the copy goes
// on, as cp -a's does: one that takes no such call, and on a volume the kernel does not run
// (kernelVolume false), one whose server sets the times of what the link reaches instead (sftp),
// and refuses where that is nothing, or not its user's. What the link reaches there keeps its own
// times: where the link's own time did not come out as set, they are set back as they were read
// before.
int giveLinkTimes(int folder, const char* name, const struct stat& linkInfo, bool kernelVolume = true);

} // namespace fs
