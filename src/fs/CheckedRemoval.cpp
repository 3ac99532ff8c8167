#include "fs/CheckedRemoval.h"

#include "fs/CallSeams.h"
#include "fs/EntryPaths.h"
#include "fs/FileDescriptor.h"
#include "fs/NoReplaceRename.h"
#include "fs/SystemThreadCall.h"
#include "platform/Threads.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <optional>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>
#include <vector>

// Older system headers lack the number of the chmod that takes a descriptor of any kind.
#if !defined(SYS_fchmodat2) && (defined(__x86_64__) || defined(__aarch64__))
#define SYS_fchmodat2 452
#endif

namespace fs {

// What the walk's removals did with the first name met of each file under several names, by the
// file's device and number: the outcome, and the file's status at the look under that name.
struct EarlierNames {
    struct Earlier {
        RemovalOutcome outcome;
        struct stat looked;
    };
    std::map<std::pair<dev_t, ino_t>, Earlier> byFile;
};

namespace {

CallSeam<RemovalCheckedCall> removalLookedSeam;
CallSeam<RemovalCheckedCall> removalCheckedSeam;

using Outcome = RemovalOutcome;

Outcome outcome(Outcome::What what, Outcome::Why why = Outcome::Changed, int error = 0)
{
    return Outcome{what, why, error, {}, 0};
}

// What a call about an entry that failed with error tells of it: the one mapping from the
// system's errors to a removal's reasons. Nothing under its name any more is gone; a folder's
// removal refused as not empty (ENOTEMPTY, or EEXIST, which the system may give for it) keeps a
// folder that holds something; any other error is the system's refusal, told in its own words,
// never a change: a status that could not be read shows nothing changed. For the folder a walk
// stands in (folderOfWalk), one no longer at its path, or no longer a folder, was moved elsewhere.
enum class FailedCall { AboutEntry, FolderRemoval, FolderOfWalk };
Outcome failedWith(int error, FailedCall call = FailedCall::AboutEntry)
{
    if (call == FailedCall::FolderOfWalk)
        return error == ENOENT || error == ENOTDIR ? outcome(Outcome::Kept, Outcome::Moved)
                                                   : outcome(Outcome::Kept, Outcome::Refused, error);
    if (error == ENOENT)
        return outcome(Outcome::Gone);
    if (call == FailedCall::FolderRemoval && (error == ENOTEMPTY || error == EEXIST))
        return outcome(Outcome::Kept, Outcome::NotEmpty);
    return outcome(Outcome::Kept, Outcome::Refused, error);
}

// An entry's set-aside: the name it stands under now, or why it could not be set aside.
struct Aside {
    QByteArray name; // empty where it was not set aside
    int error = 0;
    // It took its aside name as a second name and kept both: its own could not go (error), and
    // then neither could the aside one (nameError).
    bool twoNames = false;
    int nameError = 0;
};

// Renames the entry name of folder to a fresh name in the same folder, never replacing anything.
// Where the file system has no rename that refuses a taken name (FAT through FUSE), a look that
// the fresh name is free may come right before a plain rename: nobody knows the name in advance,
// so nobody can make something under it in between.
Aside setAside(int folder, const QByteArray& name)
{
    // A fresh name is taken only by a chance of one in 2^64; a few tries end a file system that
    // calls every name taken.
    Aside aside;
    for (int tries = 0; tries < 4; ++tries) {
        const QByteArray fresh = freshName(kAsideNamePrefix);
        const NoReplaceRename renamed =
            renameNoReplaceAt(folder, name.constData(), folder, fresh.constData(), RenameFallback::FreeNameLook);
        aside.error = renamed.error;
        if (renamed.bothNames) {
            // The entry still has its own name: the second one goes again.
            if (::unlinkat(folder, fresh.constData(), 0) != 0)
                return Aside{fresh, renamed.error, true, errno};
            return aside;
        }
        if (renamed.error == 0)
            return Aside{fresh, 0, false, 0};
        if (renamed.error != EEXIST)
            return aside;
    }
    return aside;
}

// Gives an entry set aside its name back, never replacing what has taken that name meanwhile: by
// the no-replace rename, else for anything but a folder by a second name, else by a plain rename
// right after a look that the name is free.
NoReplaceRename giveBack(int folder, const QByteArray& aside, const QByteArray& name)
{
    return renameNoReplaceAt(folder, aside.constData(), folder, name.constData(), RenameFallback::FreeNameLook);
}

// Whether a file found under a name (status) is as an earlier look found it (looked): all but
// its names and its status-change time, which a rename, or the removal of another of its names,
// moves.
bool asAtEarlierLook(const struct stat& status, const struct stat& looked)
{
    return status.st_mode == looked.st_mode && status.st_uid == looked.st_uid && status.st_gid == looked.st_gid
           && status.st_size == looked.st_size && sameTime(status.st_mtim, looked.st_mtim);
}

// Whether the entry name of folder is the entry held open (held, its status at the look), as the
// look found it: while it is held open, no other entry can have its number, and anything but a
// folder must be all else as it was, so that a write made through a descriptor opened before
// it was set aside, between the look and the set-aside, keeps it. (A folder goes only empty.)
// Where the bytes are compared with the copy next (bytesFollow), they decide instead: a file
// system run by a program of its own (FUSE) may give a status read afresh after a rename that
// differs from the one it kept in memory, with nothing written. Where they are not (a failed
// copy's own file), only its length tells a write on such a volume: fusefat stamps the time of a
// rename on the file it renames.
// Nothing where it is; otherwise what keeps it: another entry or a write is a change, a status
// that cannot be read is what failedWith makes of it.
std::optional<Outcome> unlessHeld(int folder, const char* name, const struct stat& held, bool bytesFollow)
{
    struct stat st {};
    EntryIdentity found;
    if (!readEntry(folder, name, st, found, false))
        return failedWith(errno);
    const bool asLooked = asAtEarlierLook(st, held) || (!changeTimeShowsEdits(folder) && st.st_size == held.st_size);
    if (st.st_dev == held.st_dev && st.st_ino == held.st_ino && (st.st_mode & S_IFMT) == (held.st_mode & S_IFMT)
        && (S_ISDIR(held.st_mode) || bytesFollow || asLooked))
        return std::nullopt;
    return outcome(Outcome::Kept, Outcome::Changed);
}

using Listing = std::unique_ptr<DIR, int (*)(DIR*)>;

// The folder name of folder opened for listing, without following a link: empty where it cannot
// be.
Listing openListing(int folder, const char* name)
{
    const int opened = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR* listing = opened < 0 ? nullptr : ::fdopendir(opened);
    if (opened >= 0 && !listing)
        ::close(opened);
    return Listing(listing, &::closedir);
}

// Whether nothing stands under the name in folder. The folder's listing has the last word: the
// kernel may still keep a FUSE volume's name in its cache after the volume's program took it away.
bool nameIsFree(int folder, const char* name)
{
    struct stat st {};
    EntryIdentity found;
    // A look that the system refuses shows nothing free.
    if (!readEntry(folder, name, st, found, false))
        return errno == ENOENT;
    const Listing listing = openListing(folder, ".");
    if (!listing)
        return false;
    errno = 0;
    while (const dirent* found = ::readdir(listing.get())) {
        if (std::strcmp(found->d_name, name) == 0)
            return false;
    }
    return errno == 0;
}

// Whether the folder name of folder, the folder held, holds nothing.
bool isEmptyFolder(int folder, const char* name, const struct stat& held)
{
    const Listing listing = openListing(folder, name);
    if (!listing)
        return false;
    struct stat st {};
    bool empty = ::fstat(::dirfd(listing.get()), &st) == 0 && st.st_dev == held.st_dev && st.st_ino == held.st_ino;
    errno = 0;
    while (empty) {
        const dirent* found = ::readdir(listing.get());
        if (!found)
            return errno == 0;
        empty = std::strcmp(found->d_name, ".") == 0 || std::strcmp(found->d_name, "..") == 0;
    }
    return empty;
}

// Reads from the open file at offset until room is full or the file ends: the bytes read, or -1
// with errno set.
ssize_t readPiece(int file, char* room, size_t size, off_t offset)
{
    size_t filled = 0;
    while (filled < size) {
        const ssize_t got = ::pread(file, room + filled, size - filled, offset + off_t(filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        filled += size_t(got);
    }
    return ssize_t(filled);
}

// Whether the two open files hold the same bytes, read piece by piece: 1 or 0, or -1 with errno
// set where either cannot be read.
int sameBytes(int one, int other)
{
    constexpr size_t piece = 128 << 10;
    std::vector<char> ones(piece);
    std::vector<char> others(piece);
    for (off_t at = 0;; at += off_t(piece)) {
        const ssize_t got = readPiece(one, ones.data(), piece, at);
        const ssize_t gotToo = got < 0 ? -1 : readPiece(other, others.data(), piece, at);
        if (gotToo < 0)
            return -1;
        if (got != gotToo || std::memcmp(ones.data(), others.data(), size_t(got)) != 0)
            return 0;
        if (size_t(got) < piece)
            return 1;
    }
}

// Whether the file held (held, its status), under name in folder, holds the very bytes of its
// copy, the entry copy.made at copy.path: 1 or 0, or -1 with error set where either cannot be
// read. Both are open only while they are read: a FUSE file system hides a file that is removed
// while it is open.
int holdsTheBytesOf(int folder, const char* name, const struct stat& held, const CopyOfEntry& copy, int& error)
{
    const FileDescriptor file(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat opened {};
    if (!file.valid() || ::fstat(file.get(), &opened) != 0) {
        error = errno;
        return -1;
    }
    if (opened.st_dev != held.st_dev || opened.st_ino != held.st_ino)
        return 0;
    // Read without moving its access time, which the copy took from its source; the system allows
    // that to the file's owner (and root) alone, so others read it as they may.
    constexpr int reading = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int copyOpened = ::open(copy.path.constData(), reading | O_NOATIME);
    if (copyOpened < 0 && errno == EPERM)
        copyOpened = ::open(copy.path.constData(), reading);
    const FileDescriptor copied(copyOpened);
    struct stat copyStatus {};
    EntryIdentity copyIdentity;
    if (!copied.valid() || !readEntry(copied.get(), "", copyStatus, copyIdentity)) {
        error = errno;
        return -1;
    }
    if (!sameIdentity(copy.made, copyIdentity) || copyStatus.st_size != opened.st_size)
        return 0;
    const int same = sameBytes(file.get(), copied.get());
    error = errno;
    return same;
}

// Removes the entry held, found under name just before: a folder once it is listed empty there,
// a file with a copy given once it is found to hold the copy's very bytes. One that another
// program removed meanwhile is gone.
Outcome removeHeld(int folder, const char* name, const struct stat& held, const std::optional<CopyOfEntry>& copy)
{
    const bool isFolder = S_ISDIR(held.st_mode);
    if (isFolder && !isEmptyFolder(folder, name, held))
        return nameIsFree(folder, name) ? outcome(Outcome::Gone) : outcome(Outcome::Kept, Outcome::NotEmpty);
    if (copy && S_ISREG(held.st_mode)) {
        int error = 0;
        const int same = holdsTheBytesOf(folder, name, held, *copy, error);
        if (same != 1)
            return same == 0 ? outcome(Outcome::Kept, Outcome::Changed) : failedWith(error);
    }
    if (::unlinkat(folder, name, isFolder ? AT_REMOVEDIR : 0) == 0)
        return outcome(Outcome::Removed);
    return failedWith(errno, isFolder ? FailedCall::FolderRemoval : FailedCall::AboutEntry);
}

// Looks at the entry under its own name, sets it aside, checks it there and removes it, or gives
// it its name back: one thread, no yield between a check and what follows it. earlier: for a
// later name of a file whose first name the walk removed, the file's status at the look under
// that name. looked: the entry's status at the look under its name, where it got that far.
Outcome removeEntry(int folder, const QByteArray& name, const RecordedEntry& recorded,
                    const std::optional<CopyOfEntry>& copy, const struct stat* earlier, struct stat& looked)
{
    // Held until the end: the entry set aside is then known to be this one by its number alone,
    // since no other entry can take that number while it is held. O_PATH opens nothing on the
    // file system's side, so even a file system run by a program of its own removes it outright.
    const FileDescriptor pinned(::openat(folder, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!pinned.valid())
        return failedWith(errno);
    struct stat held {};
    struct stat status {};
    EntryIdentity found;
    // Its handle is read where the record has one to compare it with.
    if (::fstat(pinned.get(), &held) != 0
        || !readEntry(folder, name.constData(), status, found, recorded.identity.handle.has_value()))
        return failedWith(errno);
    looked = status;
    // A later name's file: the removal of its first name moved its status-change time, which then
    // tells nothing. It must be all else as that look found it, and goes only with its copy's
    // very bytes: an edit made since, even one that put its time back, keeps it.
    RecordedEntry expected = recorded;
    if (earlier && expected.unchanged)
        expected.unchanged->statusChanged = status.st_ctim;
    IdentityMatch match = status.st_dev == held.st_dev && status.st_ino == held.st_ino
                              ? matchRecorded(expected, status, found)
                              : IdentityMatch::Another;
    if (earlier && (!copy || !asAtEarlierLook(status, *earlier)))
        match = IdentityMatch::Another;
    const bool recordedHere =
        match == IdentityMatch::Proven || (match == IdentityMatch::Unproven && !recorded.needsProof);
    // A folder that holds anything is not renamed at all: FAT through FUSE loses what a folder
    // holds when it renames it.
    const bool holdsNothing = !S_ISDIR(held.st_mode) || !recordedHere || isEmptyFolder(folder, name.constData(), held);
    if (const auto looked = removalLookedSeam.current())
        (*looked)(folder, name, recordedHere);
    if (match == IdentityMatch::Another)
        return outcome(Outcome::Kept, Outcome::Changed);
    if (!recordedHere)
        return outcome(Outcome::Kept, Outcome::Unproven);
    if (!holdsNothing)
        return outcome(Outcome::Kept, Outcome::NotEmpty);
    const auto removeHeldAs = [&](const char* as) { return removeHeld(folder, as, held, copy); };
    const bool bytesFollow = copy && S_ISREG(held.st_mode);

    const Aside aside = setAside(folder, name);
    if (aside.twoNames)
        return Outcome{Outcome::TwoNames, Outcome::Refused, aside.error, aside.name, aside.nameError};
    if (aside.name.isEmpty()) {
        // A refused set-aside may still have taken the entry away: fusefat on a full volume
        // removes the old name before it fails for room for the new one. The name is looked at
        // again, and an entry no longer under it is gone, not refused.
        if (aside.error == ENOENT || nameIsFree(folder, name.constData()))
            return outcome(Outcome::Gone);
        if (aside.error != ENOSPC && aside.error != EDQUOT)
            return outcome(Outcome::Kept, Outcome::Refused, aside.error);
        // A full disk, or a quota, refuses a new name that a removal does not need: the entry is
        // checked and removed under its own name, back to back, which leaves a moment between
        // the two.
        if (const std::optional<Outcome> notHeld = unlessHeld(folder, name.constData(), held, bytesFollow))
            return *notHeld;
        return removeHeldAs(name.constData());
    }
    const std::optional<Outcome> notHeld = unlessHeld(folder, aside.name.constData(), held, bytesFollow);
    if (const auto checked = removalCheckedSeam.current())
        (*checked)(folder, name, !notHeld);
    Outcome kept = notHeld ? *notHeld : removeHeldAs(aside.name.constData());
    // Nothing is left to give its name back.
    if (kept.what == Outcome::Removed || kept.what == Outcome::Gone)
        return kept;
    const NoReplaceRename back = giveBack(folder, aside.name, name);
    if (back.bothNames || back.error != 0) {
        kept.what = back.bothNames ? Outcome::TwoNames : Outcome::SetAside;
        kept.asideName = aside.name;
        kept.nameError = back.error;
    }
    return kept;
}

// Removes the entry as removeEntry does, judging a later name of a file under several names by
// what the walk did with its first name met (earlier, which learns each first name): where that
// name was removed, as removeEntry judges a later name; where it was kept, the later name stays,
// untouched, for the same reason, since it is the same file.
Outcome removeChecked(int folder, const QByteArray& name, const RecordedEntry& recorded,
                      const std::optional<CopyOfEntry>& copy, EarlierNames& earlier)
{
    const std::pair<dev_t, ino_t> file{recorded.identity.device, recorded.identity.inode};
    const bool aFile = recorded.identity.type == S_IFREG;
    const auto first = aFile ? earlier.byFile.find(file) : earlier.byFile.end();
    if (first != earlier.byFile.end() && first->second.outcome.what != Outcome::Removed)
        return outcome(Outcome::Kept, first->second.outcome.why, first->second.outcome.error);
    struct stat looked {};
    const Outcome removal = removeEntry(folder, name, recorded, copy,
                                        first != earlier.byFile.end() ? &first->second.looked : nullptr, looked);
    // Only the file itself found under its first name stands for it: another program's file put
    // in that name's place says nothing of its later names.
    const bool foundItself = looked.st_dev == file.first && looked.st_ino == file.second;
    if (aFile && first == earlier.byFile.end() && foundItself && looked.st_nlink > 1 && removal.what != Outcome::Gone)
        earlier.byFile.emplace(file, EarlierNames::Earlier{removal, looked});
    return removal;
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

FolderWalk::FolderWalk(const QByteArray& folderPath)
    : current_(::open(folderPath.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC)), top_(folderPath),
      earlierNames_(std::make_shared<EarlierNames>())
{
    const std::optional<EntryIdentity> here = current_.valid() ? identityOf(current_.get(), "") : std::nullopt;
    if (here) {
        here_ = *here;
        return;
    }
    const int error = errno;
    current_.reset();
    // A folder no longer at its path was moved (or removed) since the path was taken.
    lost_ = failedWith(error, FailedCall::FolderOfWalk);
    errno = error;
}

std::optional<RemovalOutcome> FolderWalk::enter(const QByteArray& name, const EntryIdentity& recorded,
                                                bool openToOwner, bool needsProof)
{
    if (!current_.valid())
        return lost_;
    // O_PATH: the walk reads no folder, so one its owner may not read is entered too. Opened
    // whatever it is now, so that a file or a link in the folder's place is told as another
    // entry.
    FileDescriptor inner(::openat(current_.get(), name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!inner.valid())
        return failedWith(errno);
    struct stat status {};
    EntryIdentity found;
    if (!readEntry(inner.get(), "", status, found, recorded.handle.has_value()))
        return failedWith(errno);
    const IdentityMatch match = matchIdentity(recorded, found);
    if (match == IdentityMatch::Another || (match == IdentityMatch::Unproven && needsProof))
        return outcome(RemovalOutcome::Kept,
                       match == IdentityMatch::Another ? RemovalOutcome::Changed : RemovalOutcome::Unproven);
    if (openToOwner && (status.st_mode & S_IRWXU) != S_IRWXU)
        openToItsOwner(inner.get(), status.st_mode);
    names_.push_back(name);
    parents_.push_back(here_);
    here_ = found;
    current_.reset(inner.release());
    return std::nullopt;
}

std::optional<RemovalOutcome> FolderWalk::leave()
{
    if (!current_.valid() || parents_.empty())
        return lost_;
    const FileDescriptor left(current_.release());
    names_.pop_back();
    current_.reset(::openat(left.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::optional<EntryIdentity> found = current_.valid() ? identityOf(current_.get(), "") : std::nullopt;
    const int refusal = found ? 0 : errno;
    std::optional<RemovalOutcome> away;
    if (!found || !sameIdentity(parents_.back(), *found)) {
        // The folder left was moved or removed meanwhile, or its "..", or what it leads to, could
        // not be looked at, which says nothing of where it is: its parent is looked for where the
        // walk came down through it.
        if (found || refusal == ENOENT) {
            struct stat status {};
            const bool removed = ::fstat(left.get(), &status) == 0 && status.st_nlink == 0;
            away = removed ? outcome(RemovalOutcome::Gone) : outcome(RemovalOutcome::Kept, RemovalOutcome::Moved);
        }
        current_.reset(::open(path().constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        found = current_.valid() ? identityOf(current_.get(), "") : std::nullopt;
        if (!found || !sameIdentity(parents_.back(), *found)) {
            lost_ = found ? outcome(RemovalOutcome::Kept, RemovalOutcome::Moved) : failedWith(errno, FailedCall::FolderOfWalk);
            current_.reset();
            // Where only looks were refused, the folder left stays for the same refusal.
            return away ? away : lost_;
        }
    }
    here_ = parents_.back();
    parents_.pop_back();
    return away;
}

RemovalOutcome FolderWalk::remove(const QByteArray& name, const RecordedEntry& recorded,
                                  const std::optional<CopyOfEntry>& copy)
{
    return removeEach({Entry{name, recorded, copy}}).front();
}

std::vector<RemovalOutcome> FolderWalk::removeEach(std::vector<Entry> entries)
{
    if (!current_.valid())
        return std::vector<RemovalOutcome>(entries.size(), lost_);
    // The call owns what it uses: a worker stopped while it waits leaves the removals to end on
    // their own.
    auto removals = std::make_shared<std::pair<std::vector<Entry>, std::vector<RemovalOutcome>>>(std::move(entries),
                                                                                               std::vector<RemovalOutcome>());
    // One call at a time uses what the walk learnt of the first names of files under several
    // names: the worker waits for each.
    const int error = runOnSystemThread(current_.get(), [removals, earlier = earlierNames_](int folder) {
        auto& [each, outcomes] = *removals;
        outcomes.reserve(each.size());
        for (const Entry& entry : each)
            outcomes.push_back(removeChecked(folder, entry.name, entry.recorded, entry.copy, *earlier));
        return 0;
    });
    if (error != 0)
        return std::vector<RemovalOutcome>(removals->first.size(), outcome(RemovalOutcome::Kept, RemovalOutcome::Refused, error));
    return std::move(removals->second);
}

QByteArray FolderWalk::path() const
{
    QByteArray path = top_;
    for (const QByteArray& folder : names_)
        path = childOf(path, folder);
    return path;
}

QByteArray FolderWalk::pathOf(const QByteArray& name) const
{
    return childOf(path(), name);
}

void setRemovalLookedCall(RemovalCheckedCall call)
{
    removalLookedSeam.set(std::move(call));
}

void setRemovalCheckedCall(RemovalCheckedCall call)
{
    removalCheckedSeam.set(std::move(call));
}

} // namespace fs
