#pragma once
// What kind of volume an entry lies on, and what that kind tells of how the volume answers: run
// by the kernel or by a program of its own (FUSE), served from this machine's own disks or
// memory, keeping owners and birth times as made, flushed whole to the disk, losing what a rename
// moves, refusing for room. Each question is answered from one look at the volume (statfs), or,
// for the rename, from that look and the system's table of mounts. The rules that read a refusal
// as a full disk, or as a volume that takes no second names, live here too.

#include <sys/statfs.h>
#include <sys/types.h>

namespace fs {

class VolumeKind {
public:
    // The volume of the open entry (fstatfs), or of the entry at path (statfs, following a link).
    // One that cannot be asked is of no kind known: it is run by no kernel known, kept on no disk
    // known, and answers every question as a volume of a program of its own would.
    static VolumeKind of(int descriptor);
    static VolumeKind at(const char* path);

    bool known() const { return known_; }
    // Run by the kernel itself, not by a program of its own (FUSE), which answers as it likes for
    // what the kernel's volumes keep.
    bool runByTheKernel() const;
    // Served by the kernel from this machine's own disks or memory (ext2/3/4, XFS, btrfs, F2FS,
    // tmpfs, ramfs, overlays of them), not from a program or over a network: a look there never
    // stalls.
    bool onOwnDisk() const;
    // Keeps the owner an entry was made with and its birth time (ext2/3/4, XFS, btrfs, tmpfs,
    // F2FS). Other volumes (FAT, FUSE, network shares) may give every entry an owner of their own,
    // and times of a coarser clock.
    bool keepsOwnersAndBirthTimes() const;
    // A flush of the whole file system (syncfs) reaches its disk. A volume run by a program of its
    // own (FUSE) takes it as a hand-over of its pages to that program, whose disk stays unflushed;
    // a flush of each file and folder reaches it there.
    bool fileSystemFlushReachesDisk() const;
    // Moves an entry's status-change time on every change to it, so that an edit that puts the
    // modification time back still shows. A FUSE volume's program sets the time as it likes:
    // exfat-fuse and fusefat give it the modification time, which fusefat does not even move on a
    // write. There only the bytes tell a change. Every other kind of volume in use keeps one of
    // its own, also across a remount.
    bool changeTimeShowsEdits() const;
    // An entry keeps its number under a second name. A FUSE volume's program may number its nodes
    // by their names (libfuse 2 volumes, sshfs without use_ino), and a second name is then a node
    // of its own.
    bool secondNameKeepsItsNumber() const;
    // A refusal for room (ENOSPC) is a full disk whatever room the volume shows: XFS counts as free
    // the blocks it keeps back for its own changes (a full XFS tells of 5 free blocks and refuses
    // a value of 40 bytes below 15). So is one from a volume that cannot be asked.
    bool noSpaceIsAFullDisk() const;
    // The bytes this user may still take on the volume (what the volume shows her free); 0 where
    // it cannot be asked.
    off_t room() const;

private:
    bool known_ = false;
    struct statfs volume_ {};
};

// Whether a rename on the volume of the entry at path may lose what it renames. The FUSE driver
// fusefat does: its rename of a folder that holds anything leaves the folder empty (and its
// files' clusters to a disk check), and on a full volume its rename of a file takes the old name
// away before it fails for room for the new one. The volume's type in the system's table of
// mounts (/proc/self/mountinfo) says so, and where that table cannot be read, any FUSE volume
// counts.
bool renameLosesItems(const char* path);

// A refusal (error) of a write, or of a new entry, by the volume of the open entry, as a full
// disk where it is one: ENOSPC where the volume refused with EPERM and shows less room than the
// needed bytes (fusefat answers EPERM once it is full, for whatever it is asked), else error
// itself. The volume is asked only for EPERM.
int asFullDisk(int error, int descriptor, off_t needed = 1);

// Whether a refusal of a second name (a hard link) says that the volume takes none (FAT and exFAT
// answer that it is not permitted, other volumes that they do not implement it, or not across
// the two), or none more for this file.
bool secondNamesRefused(int error);

} // namespace fs
