// The rename of an item in place and its move: by the rename that never replaces where it
// serves, else by a copy flushed to the disk (TreeCopy.cpp), whose source the clean-up removes
// next (CopyCleanUp.cpp); and the flush of the two folders a move by rename changed.

#include "fs/CallSeams.h"
#include "fs/CopyRun.h"
#include "fs/EntryPaths.h"
#include "fs/NoReplaceRename.h"
#include "fs/VolumeKind.h"

#include <cerrno>
#include <fcntl.h>
#include <vector>

namespace fs {
namespace {

// The no-replace rename, or where the file system lacks it, for anything but a folder, a second
// name and then the loss of the old one: either fails on a taken name, so nothing is replaced.
// Where the file system offers neither, nothing is renamed and the outcome is ENOTSUP.
DiskOutcome renameAtOnce(const QByteArray& from, const QByteArray& to, RenameFallback fallback)
{
    const NoReplaceRename renamed =
        renameNoReplaceAt(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), fallback);
    if (renamed.bothNames) {
        // The old name comes back alone when it cannot go: the new one is taken back, never
        // removed by that name, under which another program may have saved a file meanwhile.
        dropSecondName(AT_FDCWD, from.constData(), AT_FDCWD, to.constData());
        return DiskOutcome::targetFailed(renamed.error);
    }
    if (renamed.error == 0)
        return DiskOutcome::ok();
    // The source's own disappearance is no refusal of the disk, nor is a file system without
    // such a rename.
    return renamed.error == ENOENT || renamed.error == ENOTSUP ? DiskOutcome::sourceFailed(renamed.error)
                                                               : DiskOutcome::targetFailed(renamed.error);
}

} // namespace

DiskOutcome renameNoReplace(const QString& source, const QString& target)
{
    // Where no atomic way is left, a look that the target is free comes just before the rename.
    // Something made at the target in between would be replaced, so only the rename in place goes
    // this way; a move copies instead, since its copy's create is exclusive (moveItem).
    return offTheWindow([&] { return renameAtOnce(native(source), native(target), RenameFallback::FreeNameLook); });
}

namespace {

CallSeam<MoveRenameCall> moveRenameSeam;

// Where a move's rename was refused, but a copy may still serve: the target's folder is on
// another file system, or the source's side refuses the rename (a folder she may not write, a
// sticky folder of another user, a file system mounted read-only, a mount point), or the file
// system offers no rename that refuses a taken target (ENOTSUP: many FUSE and network file
// systems). On the target's side these refuse the copy as well, which then fails as a copy.
bool copyMayServe(int error)
{
    return error == EXDEV || error == EACCES || error == EPERM || error == EROFS || error == EBUSY
           || error == ENOTSUP;
}

} // namespace

void setMoveRenameCall(MoveRenameCall call)
{
    moveRenameSeam.set(std::move(call));
}

ItemCopy moveItem(const QString& source, const QString& target, const CopyProgress& progress,
                  CopyWays* ways)
{
    // fusefat's rename may lose what it renames (a folder's entries, a file on a full volume):
    // there an item is copied, as it would be to another volume.
    const QByteArray from = native(source);
    if (offTheWindow([&] { return renameLosesItems(from.constData()); }))
        return copyItem(source, target, progress, CopyFlush::Disk, ways);
    ItemCopy move;
    const auto rename = moveRenameSeam.current();
    move.outcome = rename ? (*rename)(source, target) : offTheWindow([&] {
        return renameAtOnce(from, native(target), RenameFallback::SecondName);
    });
    if (!move.outcome.done)
        return copyMayServe(move.outcome.error) ? copyItem(source, target, progress, CopyFlush::Disk, ways) : move;
    move.renamed = true;
    return move;
}

DiskOutcome flushMovedItem(const QString& source, const QString& target)
{
    DiskOutcome outcome = DiskOutcome::ok();
    const QByteArray to = native(target);
    const QByteArray from = native(source);
    std::vector<QByteArray> items{to};
    if (folderOf(from) != folderOf(to))
        items.push_back(from);
    for (const QByteArray& item : items) {
        // The open on a system thread; a Stop during the flush takes effect at once, the flush
        // holding a descriptor of its own.
        Descriptor folder(offTheWindow([&] { return openFolderOf(item); }));
        const DiskOutcome flushed = folder.valid() ? flushFolder(folder.get()) : DiskOutcome::targetFailed(errno);
        if (!flushed.done && outcome.error == 0) {
            outcome.error = flushed.error;
            outcome.writeRefused = true;
        }
    }
    return outcome;
}

} // namespace fs
