#pragma once
// Who may use a new file or folder that stands for another one: a copy of a file or a folder,
// and a rewritten file that takes its old file's place. The new entry is made open to its owner
// alone and takes its source's access in two steps on its open descriptor, so it is never open
// to anyone its source keeps out, judged person by person as the system's own access check
// judges: not the group its folder hands out, not the users an inherited list names, and not the
// people who fall into its "others" where it cannot take its source's group. POSIX and libacl
// alone, so every library may use it.

#include <functional>
#include <memory>
#include <sys/stat.h>

namespace platform {

class CopyAccess {
public:
    // source: the open source, a file or a folder; sourceInfo: its status. The source's access
    // list, and a folder's default list, are read here.
    CopyAccess(int source, const struct stat& sourceInfo);

    // The first step, on an entry just made open to its owner alone, before a byte is written or
    // an entry put in it: it takes the source's group, whatever group its folder hands out. Where
    // the system refuses that group (the user is no member of it), groupRefused() says so and
    // giveAccess leaves the entry's own group nothing. A folder takes its source's sticky bit,
    // which only narrows who may delete its entries, and its source's setgid bit where it took
    // its source's group, so that what is made in it later takes that group as in the source. Any
    // other setgid bit (one it took from its folder, or its source's where the group is refused)
    // goes, and a file keeps none. 0, or the error number of a failed call.
    int takeGroup(int copy);
    bool groupRefused() const { return groupRefused_; }

    // The second step, before a file's first byte and once a folder's entries are in: the entry
    // gets the source's access list, and with it its permission bits (the set-id bits stay as
    // takeGroup left them). A folder also gets its source's default list, or none where the
    // source has none, in place of the one its new folder handed down, so that an entry made in
    // it later is no more open than one made in its source. Where the group was refused, the
    // "others" entry of both lists gives no more than the source's owning-group entry gives after
    // its mask: the source group's members are "others" of the copy and of what is made in it.
    // Where the entry cannot carry a list (a file system without lists), it gets the permission
    // bits that say as much as the list; where they cannot, and where the source's lists could
    // not be read, it stays open to its owner alone. Both lists are read and set through the
    // descriptors, so no /proc is needed. 0, or the error number of a failed call.
    int giveAccess(int copy) const;

private:
    // The sticky and setgid bits a folder keeps: setgid only with its source's group.
    mode_t specialBits() const;

    mode_t mode_; // the permission bits and, for a folder, the sticky and setgid bits
    gid_t group_;
    bool folder_;
    bool groupRefused_ = false;
    std::shared_ptr<void> list_;        // the access list; none when it could not be read
    std::shared_ptr<void> defaultList_; // a folder's default list, empty when it has none
};

// Gives the copy the source's extended attributes of the user namespace ("user." names), read
// from the open source and set on the open copy: the desktop's tags, rating and comment, the
// address a file was downloaded from. The other namespaces stay as the system makes them (the
// security ones are the system's; the access lists are CopyAccess's). The system lets only those
// who may write an entry set its user attributes, so the copy takes them while it is still open
// to its owner. Where either file system takes no user attributes, there are none to give and
// the copy goes on without them, as "cp -a" does. 0, or the error number of a failed call.
int copyUserAttributes(int source, int copy);

// Told of every entry that takes access this way, right as it was made, before anything is done
// to it or written to it (given its open descriptor). For tests, which look at how a copy starts
// out; an empty call removes it.
using CopyMadeCall = std::function<void(int descriptor)>;
void setCopyMadeCall(CopyMadeCall call);

} // namespace platform
