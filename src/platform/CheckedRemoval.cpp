#include "platform/CheckedRemoval.h"

#include "platform/EntryPaths.h"
#include "platform/FileDescriptor.h"
#include "platform/NoReplaceRename.h"
#include "platform/Threads.h"

#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <stdio.h>
#include <unistd.h>

namespace platform {
namespace {

RemovalCheckedCall removalCheckedCall;

// A name of 64 random bits, which nobody can guess in advance to put something under.
QByteArray freshName()
{
    return kAsideNamePrefix + QByteArray::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, '0');
}

// Renames the entry name of folder to a fresh name in the same folder, never replacing anything.
// Where the file system has no rename that refuses a taken name (FAT through FUSE), a look that
// the fresh name is free may come right before a plain rename: nobody knows the name in advance,
// so nobody can make something under it in between.
std::optional<QByteArray> setAside(int folder, const QByteArray& name)
{
    // A fresh name is taken only by a chance of one in 2^64; a few tries end a file system that
    // calls every name taken.
    for (int tries = 0; tries < 4; ++tries) {
        const QByteArray aside = freshName();
        const NoReplaceRename renamed =
            renameNoReplaceAt(folder, name.constData(), folder, aside.constData(), RenameFallback::FreeNameLook);
        if (renamed.bothNames) {
            // The entry still has its own name: the second one goes again.
            ::unlinkat(folder, aside.constData(), 0);
            return std::nullopt;
        }
        if (renamed.error == 0)
            return aside;
        if (renamed.error != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

// Gives an entry set aside its name back, never replacing what has taken that name meanwhile: by
// the no-replace rename, or else for anything but a folder by a second name. A look at its name
// followed by a plain rename could replace what another program made there in between, so where
// neither serves, it stays aside. An entry that got its name back but kept its aside one too is
// back under its name.
bool giveBack(int folder, const QByteArray& aside, const QByteArray& name)
{
    const NoReplaceRename renamed =
        renameNoReplaceAt(folder, aside.constData(), folder, name.constData(), RenameFallback::SecondName);
    return renamed.error == 0 || renamed.bothNames;
}

// Sets the entry aside, checks it and removes it, or gives it its name back: one thread, no
// yield between the check and what follows it.
RemovalOutcome removeChecked(int folder, const QByteArray& name, const RecordedEntry& recorded)
{
    const std::optional<QByteArray> aside = setAside(folder, name);
    if (!aside)
        return {};
    struct stat status {};
    EntryIdentity found;
    const bool same = readEntry(folder, aside->constData(), status, found) && isRecordedUnchanged(recorded, status, found);
    if (removalCheckedCall)
        removalCheckedCall(folder, name, same);
    // A folder that still holds anything refuses its removal, and goes back.
    if (same && ::unlinkat(folder, aside->constData(), recorded.identity.type == S_IFDIR ? AT_REMOVEDIR : 0) == 0)
        return {RemovalOutcome::Removed, {}};
    if (giveBack(folder, *aside, name))
        return {};
    return {RemovalOutcome::SetAside, *aside};
}

// Gives the folder open as folder (O_PATH) its owner's read, write and search, on that very
// folder: through the name /proc gives its descriptor, which asks no right on the folder itself;
// where /proc is not mounted, through the folder opened again, which asks its owner's search.
void openToItsOwner(int folder, mode_t mode)
{
    const mode_t opened = (mode & 07777) | S_IRWXU;
    if (::chmod(("/proc/self/fd/" + QByteArray::number(folder)).constData(), opened) == 0)
        return;
    const FileDescriptor again(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (again.valid())
        ::fchmod(again.get(), opened);
}

} // namespace

FolderWalk::FolderWalk(const QByteArray& folderPath) : top_(folderPath)
{
    current_ = ::open(folderPath.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (current_ < 0)
        return;
    const std::optional<EntryIdentity> here = identityOf(current_, "");
    if (here) {
        here_ = *here;
        return;
    }
    const int error = errno;
    ::close(current_);
    current_ = -1;
    errno = error;
}

FolderWalk::~FolderWalk()
{
    if (current_ >= 0)
        ::close(current_);
}

bool FolderWalk::enter(const QByteArray& name, const EntryIdentity& recorded, bool openToOwner)
{
    if (current_ < 0)
        return false;
    // O_PATH: the walk reads no folder, so one its owner may not read is entered too.
    const int inner = ::openat(current_, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (inner < 0)
        return false;
    struct stat status {};
    EntryIdentity found;
    if (!readEntry(inner, "", status, found) || !sameIdentity(recorded, found)) {
        ::close(inner);
        return false;
    }
    if (openToOwner && (status.st_mode & S_IRWXU) != S_IRWXU)
        openToItsOwner(inner, status.st_mode);
    names_.push_back(name);
    parents_.push_back(here_);
    here_ = found;
    ::close(current_);
    current_ = inner;
    return true;
}

bool FolderWalk::leave()
{
    if (current_ < 0 || parents_.empty())
        return false;
    const int outer = ::openat(current_, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
    ::close(current_);
    current_ = outer;
    const std::optional<EntryIdentity> found = outer >= 0 ? identityOf(outer, "") : std::nullopt;
    if (!found || !sameIdentity(parents_.back(), *found)) {
        if (current_ >= 0)
            ::close(current_);
        current_ = -1;
        return false;
    }
    here_ = parents_.back();
    parents_.pop_back();
    names_.pop_back();
    return true;
}

RemovalOutcome FolderWalk::remove(const QByteArray& name, const RecordedEntry& recorded)
{
    if (current_ < 0)
        return {};
    auto outcome = std::make_shared<RemovalOutcome>();
    // The call owns what it uses: a worker stopped while it waits leaves the removal to end on
    // its own.
    runOnSystemThread(current_, [outcome, name, recorded](int folder) {
        *outcome = removeChecked(folder, name, recorded);
        return 0;
    });
    return *outcome;
}

QByteArray FolderWalk::pathOf(const QByteArray& name) const
{
    QByteArray path = top_;
    for (const QByteArray& folder : names_)
        path = childOf(path, folder);
    return childOf(path, name);
}

void setRemovalCheckedCall(RemovalCheckedCall call)
{
    removalCheckedCall = std::move(call);
}

} // namespace platform
