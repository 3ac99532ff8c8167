#pragma once
// What a new file or folder keeps of the entry it stands for: a copy of a file or a folder, and
// a rewritten file that takes its old file's place. It keeps who may use it, its extended
// attributes of the user namespace and, for a copy, its times. The new entry is made open to its
// owner alone and takes these in steps on its open descriptor, so it is never open to anyone its
// source keeps out, judged person by person as the system's own access check judges: not the
// group its folder hands out, not the users an inherited list names, and not the people who fall
// into its "others" where it cannot take its source's group. What a file system cannot take is
// left out, as "cp -a" leaves it; what it would take given room, and a disk without that room
// refuses, fails the step, so that a copy keeps its source and a rewrite its old file. Linux's
// calls and libacl alone, so every library may use it.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace platform {

class SourceTraits {
public:
    // source: the open source, a file or a folder; sourceInfo: its status, read before anything
    // was read from it (a read moves its access time). The source's access list, a folder's
    // default list and the source's user attributes are read here, so the source need not stay
    // open for the steps below.
    SourceTraits(int source, const struct stat& sourceInfo);

    // The first step, on an entry just made open to its owner alone, before a byte is written or
    // an entry put in it. It takes the source's group, whatever group its folder hands out. Where
    // the system refuses that group (the user is no member of it), groupRefused() says so and
    // giveAccess leaves the entry's own group nothing. A folder takes its source's sticky bit,
    // which only narrows who may delete its entries, and its source's setgid bit where it took
    // its source's group, so that what is made in it later takes that group as in the source. Any
    // other setgid bit (one it took from its folder, or its source's where the group is refused)
    // goes, and a file keeps none.
    // Then the entry takes the source's extended attributes of the user namespace ("user." names):
    // the desktop's tags, rating and comment, the address a file was downloaded from. The other
    // namespaces stay as the system makes them (the security ones are the system's, the trusted
    // ones an administrator's; the access lists are giveAccess's). Only who may write an entry may
    // set its user attributes, so they go on while it is still open to its owner. An attribute the
    // entry's file system cannot take (none at all, none on such an entry, or not one that large)
    // is left out and the rest go on, as "cp -a" does. One that it refuses for lack of room
    // although it takes it given room (the rule, measured file system by file system, is
    // takenWithRoom's in the source) is a full disk, or a quota used up, and fails the step.
    // 0, or the error number of a failed call.
    int giveGroupAndAttributes(int copy);
    bool groupRefused() const { return groupRefused_; }

    // The second step, before a file's first byte and once a folder's entries are in: the entry
    // gets the source's access list, and with it its permission bits (the set-id bits stay as
    // giveGroupAndAttributes left them). A folder also gets its source's default list, or none
    // where the source has none, in place of the one its new folder handed down, so that an entry
    // made in it later is no more open than one made in its source. Where the group was refused,
    // the "others" entry of both lists gives no more than the source's owning-group entry gives
    // after its mask: the source group's members are "others" of the copy and of what is made in
    // it. Where a folder was to keep its setgid bit and the system took it away (the copier is no
    // member of the group it kept by inheriting it), what is made in it later takes its maker's
    // group, not the source's: its default list is narrowed as for a refused group.
    // Where the entry cannot carry a list (a file system without lists), it gets the permission
    // bits that say as much as the list; where they cannot, where the list is too large for its
    // file system, and where the source's lists could not be read, it stays open to its owner
    // alone. A list refused for lack of room that the file system takes given room fails the
    // step, as an attribute does. Both lists are read and set through the descriptors, so no
    // /proc is needed. 0, or the error number of a failed call.
    int giveAccess(int copy) const;

    // The last step of a copy, once a file's last byte or a folder's last entry is in (each
    // moved its times): the source's modification and access times, to the nanosecond, as they
    // were before the copy read it. A rewritten file, whose contents are new, takes none.
    // 0, or the error number of a failed call.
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
    size_t attributesShare_ = 0; // what those given take of a block that holds them all (takenWithRoom)
};

// The last step of a symbolic link's copy, made at path (which is not followed): the source
// link's own modification and access times, from linkInfo, its status. A link carries no access
// of its own and, on Linux, no user attributes. 0, or the error number of the failed call.
int giveLinkTimes(const char* path, const struct stat& linkInfo);

// Told of every entry that takes its source's traits this way, right as it was made, before
// anything is done to it or written to it (given its open descriptor). For tests, which look at
// how a copy starts out; an empty call removes it.
using CopyMadeCall = std::function<void(int descriptor)>;
void setCopyMadeCall(CopyMadeCall call);

// A call on an open entry's extended attributes. The user attributes and a folder's default list
// go from the source to the new entry through these calls alone: the listing of the names
// (flistxattr), the reading of a value (fgetxattr), its setting (fsetxattr) and its removal
// (fremovexattr).
struct AttributeRequest {
    enum class Call { List, Get, Set, Remove };
    Call call;
    int descriptor;
    const char* name; // null for List
    char* bytes;      // List and Get: the room the names or the value are read into; Set: the
                      // value (not to be written to); null for Remove
    size_t size;      // of bytes; 0 for List and Get asks for the size needed
};
// The system's own call for a request: it returns what the system call returns (a size, or 0),
// or -1 with errno set.
using SystemAttributeCall = std::function<ssize_t()>;
// What makes each attribute call: given the request and the system's call, it returns as the
// system's would.
using AttributeCall = std::function<ssize_t(const AttributeRequest& request, const SystemAttributeCall& system)>;
// Puts call in place of the system's for every attribute call after it, so that a test can see
// the calls and make any of them fail with the error number it chooses; an empty call puts the
// system's back.
void setAttributeCall(AttributeCall call);

} // namespace platform
