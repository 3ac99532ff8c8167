#pragma once
// The file copy of the rename run (modUsefulFunctions::CopyFileToBinary): a clone where the file
// system can make one, else the kernel's copy, holes kept, else a read/write loop; what the copy
// keeps of its source; its flush to the disk. Paths are absolute; an empty path stands for an
// absent handle.

#include "platform/EntryIdentity.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <sys/types.h>

namespace modUsefulFunctions {

// Copies the bytes of the source file to the destination and tells whether the copy is
// complete: True when the destination then exists with the source's length. The bytes move as
// cp moves them: as a clone where the file system can make one (btrfs, XFS: the copy shares the
// source's blocks until either is written), else inside the kernel (copy_file_range) in pieces
// of a few MiB, and only where the kernel does not serve (an old kernel, another file system,
// one that refuses, a source whose length its file system does not know, such as /proc's) by
// reads and writes. Either way a hole in the source stays a hole in the copy, and the other
// cooperative threads get a turn after each piece. A source that reports a length of 0 is read
// until it ends, and its copy has what was read. The destination is made new (it must not exist:
// nothing is ever replaced, a link there is not followed, and the source itself is never emptied),
// open to its owner alone, and keeps what the file is (platform::SourceTraits): before a byte is
// written, or a block shared, it takes the source's group, extended attributes of the user
// namespace (those its file system does not take are left out) and access, so the copy is never
// readable by anyone the source keeps out; once its last byte is in, the source's modification
// and access times to the nanosecond, as they were before the copy read it. False when either
// path is empty, the source is not a readable regular file, something already has the
// destination's name, the destination cannot be made, a read, write, group, attribute, access,
// time, flush or close fails, or the source's length changed meanwhile. A copy that fails leaves
// nothing behind: the destination it made is removed again, where its name still names that very
// file (its device, number and birth time), checked where it was set aside
// (platform::FolderWalk::remove), so a retry finds the name free and whatever another program put
// under that name stays. When failure is given, a False result fills it in.
struct CopyFailure {
    int error = 0;            // the system's error number of the call that failed; 0 for none
    bool destination = false; // that call made, wrote, flushed or closed the destination
    // Where the clean-up found another program's file under the destination's name, took it
    // aside and could not give it its name back, taken again meanwhile: the path it stands at
    // now. Empty otherwise.
    QByteArray setAside;
};
bool CopyFileToBinary(const QString& source, const QString& destination, CopyFailure* failure = nullptr);
enum class CopyFlush {
    None, // the copy may still wait in the page cache when the call returns
    Disk, // the copy, its contents and its attributes, is on the disk (flushToDisk) before it
          // is closed; a failure of the flush fails the copy
};
// The same with both paths given as their bytes on disk, for a caller that has them as bytes:
// a folder copy carries its entries' names as it listed them, so a name that is not text is
// copied from and to itself, never from a sibling whose name is that text. A True result fills
// made in, where given, with the copy's identity (its device, number and birth time tell it from
// whatever may take its name later), so that a caller whose later step fails can remove it in
// turn.
bool CopyFileToBinary(const QByteArray& source, const QByteArray& destination, CopyFailure* failure,
                      CopyFlush flush = CopyFlush::None, platform::EntryIdentity* made = nullptr);

// Writes the open file or folder out to the disk, its contents and its attributes (fsync); 0 on
// success, else the error number of the failure. From a worker the flush runs on a system
// thread while the worker waits (platform::runOnSystemThread), so the window keeps redrawing
// and answering Stop however long the disk takes. The flush holds a descriptor of its own, so
// the caller may close its own, or be unwound by a Stop, while the flush still runs.
int flushToDisk(int descriptor);
// Writes out to the disk all that the file system of the open file or folder holds (syncfs): one
// flush for many entries, however many there are. Its failure tells of every write to that file
// system that failed since the descriptor was opened, so the caller opens it before it writes what
// the flush is to cover. 0 or an error number; on a system thread, as flushToDisk.
int flushFileSystemToDisk(int descriptor);
// Whether flushFileSystemToDisk reaches the disk of the file system the open file or folder lies
// on. A file system run by a program of its own (FUSE) takes a flush of the whole file system as
// a hand-over of its pages to that program, whose disk stays unflushed; a flush of each file and
// folder reaches it there.
bool fileSystemFlushReachesDisk(int descriptor);

// The system call a flush makes: fsync, which writes the attributes too (fdatasync would not),
// or for a whole file system, syncfs.
using SystemFlush = int (*)(int descriptor);
// What runs each flush, on the flush's system thread: given a descriptor and the system call
// to make (it returns 0, or -1 with errno set), it returns 0 or an error number.
using FlushCall = std::function<int(int descriptor, SystemFlush system)>;
// Puts call in place of the system's flush for every flush that starts after it, so a test can
// see what is flushed, by which call and when, and make a flush fail; an empty call puts the
// system's back.
void setFlushCall(FlushCall call);

// The system call that moves a piece of a copy's bytes inside the kernel: copy_file_range with
// the offsets given, as the system takes it (the bytes moved, or -1 with errno set). A call put in
// its place serves every copy that starts after it, so that a test can make the kernel refuse at
// any piece, as an old kernel or another file system does; an empty call puts the system's back.
using KernelCopyCall = std::function<ssize_t(int from, off_t* fromOffset, int to, off_t* toOffset, size_t length)>;
void setKernelCopyCall(KernelCopyCall call);

} // namespace modUsefulFunctions
