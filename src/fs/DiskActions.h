#pragma once
// What is done on disk to an item: renaming it, copying a file, a link or a folder tree to a
// target that must not exist yet, moving it (by rename where it can, else by a copy), and
// deleting the source of a complete copy. Nothing here shows anything; the caller turns the
// outcome into rows and messages. The rename and the move are ItemMove.cpp's, the copy
// TreeCopy.cpp's (one entry EntryCopy.cpp's, a folder's small files FolderFilesCopy.cpp's), the
// removals of what a copy made or copied CopyCleanUp.cpp's. Nothing is ever replaced, and a
// removal takes only the entry it recorded (FolderWalk), at any depth. From a worker, every call on a volume (looks, listings,
// opens, makes, removals and the walks between folders) runs on a system thread while the worker
// waits, parked (offTheWindow, ManyFilesCopy, FolderWalk::removeEach): the worker on the window's
// thread only hands work over and takes results, so a volume that stalls holds neither the window
// nor its Stop.

#include "fs/CopiedEntry.h"
#include "fs/FileCopy.h"
#include "fs/TreeRemover.h"

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace fs {

// An entry of a copy's source that the copy could not copy, which ended it: the system's error
// number of the call on it that was refused (it could not be opened, read or looked at), or 0 for
// an entry that has no contents to copy (a FIFO, socket or device).
struct SourceStop {
    QString path;
    int error = 0;
    // A folder met again among the folders it lies in (ELOOP): its tree has no end.
    bool withinItself = false;
};

// How a rename or a copy ended.
struct DiskOutcome {
    bool done = false;
    int error = 0;             // the system's error number of the first refused call; 0 for none
    bool writeRefused = false; // the disk refused to write the target (permission, read-only,
                               // full, input/output error), not merely "the target is taken"
    // The source entry that ended a failed copy, where one did. A source that changed while it
    // was copied (another program wrote to it, or put another entry in its place) names none.
    std::optional<SourceStop> stoppedBy{};
    // Whether it failed at a call on the target's side (targetFailed).
    bool atTarget = false;

    // Done.
    static DiskOutcome ok() { return {true, 0, false}; }
    // Failed at a call on the source's side (error; 0 for a source that changed): that tells
    // nothing about the target's disk.
    static DiskOutcome sourceFailed(int error) { return {false, error, false}; }
    // Failed at a call that made or wrote the target (error; 0 for a target that changed). Only
    // a refusal that means permission, a read-only volume, room or an input/output error is the
    // disk's refusal to write; any other (the target taken already, its folder gone, a link put
    // in the place of one) is the target's own failure, told in the system's words.
    static DiskOutcome targetFailed(int error) { return {false, error, refusesWriting(error), {}, true}; }

    // Whether the system's error number says that the disk refuses to write.
    static bool refusesWriting(int error)
    {
        return error == EACCES || error == EPERM || error == EROFS || error == ENOSPC || error == EDQUOT
               || error == EIO;
    }
};

// Renames the item (a file, a link or a folder) to the target path, which must not exist, by the
// rename that never replaces (renameNoReplaceAt), with its last fallback, a look that
// the target is free right before a plain rename: that leaves a moment in which a name made at
// the target would be replaced, so it serves the rename in place alone (a move copies instead).
DiskOutcome renameNoReplace(const QString& source, const QString& target);

struct ItemCopy {
    DiskOutcome outcome;  // done: every entry was copied and checked, or the item was renamed
    CopiedEntry source;   // what was copied; meaningful only when done and not renamed
    bool renamed = false; // a move that renamed the item: nothing was copied, nothing is left to delete
    // A Stop ended the copy at one of its yields: it failed there, and what it made is removed.
    // The Stop is still asked for, and takes effect at the worker's next yield.
    bool stopped = false;
    RemovalReport cleanUp; // what a failed or stopped copy's clean-up left under a new name, or where it was
};

// Told of each file inside a folder copy, with the file's name and its copy's name: before its
// copy, or for the small files a system thread copies many at a time, once they are copied.
using CopyProgress = std::function<void(const QString& name, const QString& copyName)>;

// Copies the item to the target path, which must not exist: a file through the file copy, a
// link as a link, a folder as a tree, every entry (hidden ones too) in name order, its name as
// bytes, with a yield after each entry, or after each hand-over of many small files. Each file
// and folder keeps what its source is (SourceTraits); a folder stays its owner's alone until its
// entries are in. Done only
// when every entry was copied and its source is still as it was read; the first that cannot be
// copied (a FIFO, socket or device, an unreadable entry, a full disk) ends the copy; an entry of
// the source that ends it so is named in the outcome (stoppedBy). A tree of any depth is walked
// with a stack of its own, not the thread's; a folder met again among the folders it lies in
// (one that holds itself: the tree would have no end) ends it so too (ELOOP).
// A copy that fails, or that a Stop ends (stopped), leaves nothing behind: each entry it made is
// removed, deepest first, while it is still the one it made, proven so by more than its number
// and a time to the second (FolderWalk); whatever another program put there stays,
// under its own name or, where that is taken again, under a new one; cleanUp names what stays
// that may be the copy's own, and what stands under a new name. That clean-up, once begun,
// finishes before a Stop takes effect (platform::StopsHeld).
// With CopyFlush::Disk (its source goes next) the copy is on the disk before the call returns:
// its file system flushed once its last entry is in, or where that does not reach the disk
// (FUSE), each file and folder as it is made; then the target's folder. A failed flush fails it.
// ways, where given, is what the copies of the caller's run have learnt so far of the file
// systems (that one cannot clone, that the kernel cannot copy between two), kept for the whole
// run, and learns from this one; without it, the copy learns for itself alone.
ItemCopy copyItem(const QString& source, const QString& target, const CopyProgress& progress,
                  CopyFlush flush = CopyFlush::None,
                  CopyWays* ways = nullptr);

// Moves the item to the target path, which must not exist: by the no-replace rename where it
// serves (the item keeps all it is, nothing is copied, renamed is set, and its two folders are
// for flushMovedItem); else (another file system, a source side that refuses the rename, a file
// system without a rename that refuses a taken name, a volume whose rename may lose the item)
// as copyItem copies with CopyFlush::Disk (with ways), its source left for deleteCopiedSource.
ItemCopy moveItem(const QString& source, const QString& target, const CopyProgress& progress,
                  CopyWays* ways = nullptr);

// Writes to the disk the two folders a move by rename changed, the target's and the source's
// (once where they are one), so that after a crash the item stands under one name or the
// other, whichever goes first (flushToDisk, during which the worker waits
// parked and the window goes on). Both are flushed even where one fails. The item stands at
// the target whatever the flushes give: a failure of either gives the first error with
// writeRefused set, and done stays true.
DiskOutcome flushMovedItem(const QString& source, const QString& target);

// Deletes the source of a complete copy, whose copy stands at target: each entry that the copy
// read and that is still that entry, unchanged (FolderWalk::remove), deepest first, and each
// folder once all it held is gone; each only while its copy still stands at the target as the
// copy made it (an entry whose copy is gone, replaced or cannot be looked at stays under its own
// name, named with what became of the copy). A file whose time lies within a tick of its volume's
// clock of when its copy began to read it goes only while it holds its copy's very bytes, and so
// does every file of a volume whose status-change time shows no edit (FUSE); older files
// elsewhere are not read again. Whatever appeared or changed since the copy stays, and with it the
// folders that hold it. Holds no descriptor per folder level, and yields after each folder's entries. Once
// begun it finishes before a Stop takes effect (platform::StopsHeld): the copy is whole and
// verified, and no source is left half removed.
// Returns what it left where it was, and what it left under a new name.
RemovalReport deleteCopiedSource(const QString& source, const QString& target, const CopiedEntry& copied);

} // namespace fs
