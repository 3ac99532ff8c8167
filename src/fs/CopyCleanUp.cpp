// The clean-ups of a copy: what a file copy that failed left of its file, the removal of all a
// failed or stopped copy made, and the removal of the source of a complete copy, once it is on the
// disk (a move's). The removals themselves are the tree removal's (TreeRemover, CheckedRemoval).

#include "fs/CheckedRemoval.h"
#include "fs/CopyRun.h"
#include "fs/EntryPaths.h"
#include "platform/Threads.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace fs {

void noteFileCleanUp(const CopyRequest& request, const CopyResult& result, CopyRun& run)
{
    const RemovalOutcome& cleanUp = result.failure.cleanUp;
    const auto numberReused = [&] {
        struct stat now {};
        const Place made = Place::of(request.destinationFolder, request.destination);
        return ::fstatat(made.folder, made.name(), &now, AT_SYMLINK_NOFOLLOW) == 0
               && now.st_dev == result.made.device && now.st_ino == result.made.inode;
    };
    const bool notUnderItsName =
        cleanUp.what == RemovalOutcome::Gone
        || (cleanUp.what == RemovalOutcome::Kept && cleanUp.why == RemovalOutcome::Changed && !numberReused());
    if (request.destination == run.top && notUnderItsName) {
        run.cleanUp.leftBehind.push_back({QFile::decodeName(request.destination), RemovalOutcome::Moved, 0});
        return;
    }
    run.cleanUp.note(request.destination, cleanUp.asideName, cleanUp, EntriesOf::FailedCopy);
}

RemovalReport removeMadeByFailedCopy(int folder, const QByteArray& target, const CopiedEntry& made)
{
    const platform::StopsHeld finishFirst;
    std::optional<FolderWalk> walk;
    offTheWindow([&] { walk.emplace(folder, folderOf(target)); });
    return removeFailedCopy(*walk, nameOf(target), made);
}

RemovalReport deleteCopiedSource(const QString& source, const QString& target, const CopiedEntry& copied)
{
    const QByteArray path = native(source);
    // The caller gives the path it copied from: anything else removes nothing, and says so.
    Q_ASSERT(path.startsWith('/') && copied.name == nameOf(path));
    if (!path.startsWith('/') || copied.name != nameOf(path))
        return RemovalReport{{}, {{source, RemovalOutcome::Refused, EINVAL}}};
    // The copy is whole and verified: the move is finished before a Stop takes effect, so that no
    // source is left half removed.
    const platform::StopsHeld finishFirst;
    std::optional<FolderWalk> walk;
    offTheWindow([&] { walk.emplace(folderOf(path)); });
    return removeCopiedSource(*walk, copied.name, copied, native(target));
}

} // namespace fs
