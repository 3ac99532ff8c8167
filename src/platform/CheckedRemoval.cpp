#include "platform/CheckedRemoval.h"

#include "platform/EntryPaths.h"
#include "platform/FileDescriptor.h"
#include "platform/NoReplaceRename.h"
#include "platform/Threads.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

// Older system headers lack the number of the chmod that takes a descriptor of any kind.
#if !defined(SYS_fchmodat2) && (defined(__x86_64__) || defined(__aarch64__))
#define SYS_fchmodat2 452
#endif

namespace platform {
namespace {

RemovalCheckedCall removalLookedCall;
RemovalCheckedCall removalCheckedCall;

using Outcome = RemovalOutcome;

Outcome outcome(Outcome::What what, Outcome::Why why = Outcome::Changed, int error = 0, QByteArray asideName = {})
{
    return Outcome{what, why, error, std::move(asideName)};
}

// Where the entry could not be opened or read: gone, or kept for the system's refusal.
Outcome unread(int error)
{
    return error == ENOENT ? outcome(Outcome::Gone) : outcome(Outcome::Kept, Outcome::Refused, error);
}

// A name of 64 random bits, which nobody can guess in advance to put something under.
QByteArray freshName()
{
    return kAsideNamePrefix + QByteArray::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, '0');
}

// Renames the entry name of folder to a fresh name in the same folder, never replacing anything.
// Where the file system has no rename that refuses a taken name (FAT through FUSE), a look that
// the fresh name is free may come right before a plain rename: nobody knows the name in advance,
// so nobody can make something under it in between. Empty, with error set, where it cannot.
QByteArray setAside(int folder, const QByteArray& name, int& error)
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
            error = renamed.error;
            return {};
        }
        error = renamed.error;
        if (error == 0)
            return aside;
        if (error != EEXIST)
            return {};
    }
    return {};
}

// Gives an entry set aside its name back, never replacing what has taken that name meanwhile: by
// the no-replace rename, else for anything but a folder by a second name, else by a plain rename
// right after a look that the name is free. An entry that got its name back but kept its aside
// one too is back under its name. 0, or the error number (EEXIST: the name is taken).
int giveBack(int folder, const QByteArray& aside, const QByteArray& name)
{
    const NoReplaceRename renamed =
        renameNoReplaceAt(folder, aside.constData(), folder, name.constData(), RenameFallback::FreeNameLook);
    return renamed.bothNames ? 0 : renamed.error;
}

// Whether the entry name of folder is the entry held open (held, its status): while it is held
// open, no other entry can have its number.
bool isHeld(int folder, const char* name, const struct stat& held)
{
    struct stat st {};
    return ::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == held.st_dev
           && st.st_ino == held.st_ino && (st.st_mode & S_IFMT) == (held.st_mode & S_IFMT);
}

// Whether the folder name of folder, the folder held, holds nothing: some file systems (FAT
// through FUSE) remove a folder that still holds files.
bool isEmptyFolder(int folder, const char* name, const struct stat& held)
{
    const int opened = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (opened < 0)
        return false;
    DIR* listing = ::fdopendir(opened);
    if (!listing) {
        ::close(opened);
        return false;
    }
    struct stat st {};
    bool empty = ::fstat(opened, &st) == 0 && st.st_dev == held.st_dev && st.st_ino == held.st_ino;
    errno = 0;
    while (empty) {
        const dirent* found = ::readdir(listing);
        if (!found) {
            empty = errno == 0;
            break;
        }
        empty = std::strcmp(found->d_name, ".") == 0 || std::strcmp(found->d_name, "..") == 0;
    }
    ::closedir(listing);
    return empty;
}

// Removes the entry held under its own name: where it cannot be set aside for lack of room (a
// full disk refuses a new name that a removal would not need), it is checked and removed back
// to back, which leaves a moment between the two.
Outcome removeInPlace(int folder, const QByteArray& name, const struct stat& held)
{
    const bool isFolder = S_ISDIR(held.st_mode);
    if (!isHeld(folder, name.constData(), held))
        return outcome(Outcome::Kept, Outcome::Changed);
    if (isFolder && !isEmptyFolder(folder, name.constData(), held))
        return outcome(Outcome::Kept, Outcome::NotEmpty);
    if (::unlinkat(folder, name.constData(), isFolder ? AT_REMOVEDIR : 0) == 0)
        return outcome(Outcome::Removed);
    const int error = errno;
    return outcome(Outcome::Kept, error == ENOTEMPTY || error == EEXIST ? Outcome::NotEmpty : Outcome::Refused, error);
}

// Looks at the entry under its own name, sets it aside, checks it there and removes it, or gives
// it its name back: one thread, no yield between a check and what follows it.
Outcome removeChecked(int folder, const QByteArray& name, const RecordedEntry& recorded)
{
    // Held until the end: the entry set aside is then known to be this one by its number alone,
    // since no other entry can take that number while it is held. O_PATH opens nothing on the
    // file system's side, so even a file system run by a program of its own removes it outright.
    const FileDescriptor pinned(::openat(folder, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!pinned.valid())
        return unread(errno);
    struct stat held {};
    struct stat status {};
    EntryIdentity found;
    if (::fstat(pinned.get(), &held) != 0 || !readEntry(folder, name.constData(), status, found))
        return unread(errno);
    const bool recordedHere = status.st_dev == held.st_dev && status.st_ino == held.st_ino
                              && isRecordedUnchanged(recorded, status, found);
    // A folder that holds anything is not renamed at all: FAT through FUSE loses what a folder
    // holds when it renames it.
    const bool holdsNothing = !S_ISDIR(held.st_mode) || !recordedHere || isEmptyFolder(folder, name.constData(), held);
    if (removalLookedCall)
        removalLookedCall(folder, name, recordedHere);
    if (!recordedHere)
        return outcome(Outcome::Kept, Outcome::Changed);
    if (!holdsNothing)
        return outcome(Outcome::Kept, Outcome::NotEmpty);

    int error = 0;
    const QByteArray aside = setAside(folder, name, error);
    if (aside.isEmpty()) {
        if (error == ENOSPC || error == EDQUOT)
            return removeInPlace(folder, name, held);
        return outcome(Outcome::Kept, Outcome::Refused, error);
    }
    const bool same = isHeld(folder, aside.constData(), held);
    if (removalCheckedCall)
        removalCheckedCall(folder, name, same);
    Outcome kept = outcome(Outcome::Kept, Outcome::Changed);
    if (same) {
        const bool isFolder = S_ISDIR(held.st_mode);
        if (isFolder && !isEmptyFolder(folder, aside.constData(), held)) {
            kept.why = Outcome::NotEmpty;
        } else if (::unlinkat(folder, aside.constData(), isFolder ? AT_REMOVEDIR : 0) == 0) {
            return outcome(Outcome::Removed);
        } else {
            kept.error = errno;
            kept.why = kept.error == ENOTEMPTY || kept.error == EEXIST ? Outcome::NotEmpty : Outcome::Refused;
        }
    }
    if (const int backError = giveBack(folder, aside, name))
        return outcome(Outcome::SetAside, kept.why, backError, aside);
    return kept;
}

// Gives the folder open as folder (O_PATH) its owner's read, write and search, on that very
// folder, asking no right on the folder itself: through the name /proc gives its descriptor, or
// where /proc is not mounted, through the descriptor itself (a system of 2023 or later). Where
// neither serves, the folder is opened again, which asks its owner's right to read it.
void openToItsOwner(int folder, mode_t mode)
{
    const mode_t opened = (mode & 07777) | S_IRWXU;
    if (::chmod(("/proc/self/fd/" + QByteArray::number(folder)).constData(), opened) == 0)
        return;
#ifdef SYS_fchmodat2
    if (::syscall(SYS_fchmodat2, folder, "", opened, AT_EMPTY_PATH) == 0)
        return;
#endif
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
    if (current_ < 0) {
        errno = EBADF;
        return false;
    }
    // O_PATH: the walk reads no folder, so one its owner may not read is entered too.
    const int inner = ::openat(current_, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (inner < 0)
        return false;
    struct stat status {};
    EntryIdentity found;
    const bool read = readEntry(inner, "", status, found);
    if (!read || !sameIdentity(recorded, found)) {
        const int error = read ? 0 : errno;
        ::close(inner);
        errno = error;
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
        return outcome(RemovalOutcome::Kept, RemovalOutcome::Refused, EBADF);
    auto removal = std::make_shared<RemovalOutcome>();
    // The call owns what it uses: a worker stopped while it waits leaves the removal to end on
    // its own.
    const int error = runOnSystemThread(current_, [removal, name, recorded](int folder) {
        *removal = removeChecked(folder, name, recorded);
        return 0;
    });
    if (error != 0)
        return outcome(RemovalOutcome::Kept, RemovalOutcome::Refused, error);
    return *removal;
}

QByteArray FolderWalk::pathOf(const QByteArray& name) const
{
    QByteArray path = top_;
    for (const QByteArray& folder : names_)
        path = childOf(path, folder);
    return childOf(path, name);
}

void setRemovalLookedCall(RemovalCheckedCall call)
{
    removalLookedCall = std::move(call);
}

void setRemovalCheckedCall(RemovalCheckedCall call)
{
    removalCheckedCall = std::move(call);
}

} // namespace platform
