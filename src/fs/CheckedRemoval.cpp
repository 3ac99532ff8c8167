// The checked removal of one entry (a look under its name, its set-aside under a fresh name, the
// check there, and its removal or the return of its name), the batches that remove a folder's
// entries in one hand-over to a system thread, and the walk that goes down and up a tree one
// folder at a time.

#include "fs/CheckedRemoval.h"

#include "fs/CallSeams.h"
#include "fs/EntryPaths.h"
#include "fs/FolderEntries.h"
#include "fs/FileDescriptor.h"
#include "fs/NoReplaceRename.h"
#include "fs/SystemThreadCall.h"
#include "fs/VolumeKind.h"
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
// file's device and number: the outcome, the file's status at the look under that name, and
// where the removal took the name, the status-change time that its unlink gave the file.
struct EarlierNames {
    struct Earlier {
        RemovalOutcome outcome;
        struct stat looked;
        std::optional<struct timespec> changedByRemoval;
    };
    std::map<std::pair<dev_t, ino_t>, Earlier> byFile;
};

namespace {

CallSeam<RemovalCheckedCall> removalLookedSeam;
CallSeam<RemovalCheckedCall> removalCheckedSeam;
CallSeam<RemovalBatchCall> removalBatchSeam;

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
// For the copy of an entry (AboutCopy), what it tells of the copy keeps the entry: a copy no
// longer under its name is gone, any other error the system's refusal to let the copy be read.
enum class FailedCall { AboutEntry, FolderRemoval, FolderOfWalk, AboutCopy };
Outcome failedWith(int error, FailedCall call = FailedCall::AboutEntry)
{
    if (call == FailedCall::FolderOfWalk)
        return error == ENOENT || error == ENOTDIR ? outcome(Outcome::Kept, Outcome::Moved)
                                                   : outcome(Outcome::Kept, Outcome::Refused, error);
    if (call == FailedCall::AboutCopy)
        return error == ENOENT ? outcome(Outcome::Kept, Outcome::CopyGone)
                               : outcome(Outcome::Kept, Outcome::CopyRefused, error);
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
// Where the file system has no rename that refuses a taken name (FAT through FUSE, libfuse 2
// volumes such as sshfs), a look that the fresh name is free comes right before a plain rename:
// nobody knows the name in advance, so nobody can make something under it in between. Never by
// a second name and the loss of the old one: a file saved over the old name between the two
// would be lost to that loss, and where the volume gives a second name a node of its own, a
// write through a descriptor opened before would land where the check does not look. The plain
// rename keeps the entry's node, its number and what the kernel keeps of it, so the check finds
// it by its number there, as it was.
Aside setAside(int folder, const QByteArray& name)
{
    // A fresh name is taken only by a chance of one in 2^64; a few tries end a file system that
    // calls every name taken.
    Aside aside;
    for (int tries = 0; tries < 4; ++tries) {
        const QByteArray fresh = freshName(kAsideNamePrefix);
        const NoReplaceRename renamed =
            renameNoReplaceAt(folder, name.constData(), folder, fresh.constData(), RenameFallback::FreshName);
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

// Whether nothing stands under the name in folder. The folder's listing has the last word: the
// kernel may still keep a FUSE volume's name in its cache after the volume's program took it away.
bool nameIsFree(int folder, const char* name)
{
    // A look that the system refuses shows nothing free.
    if (const int error = readEntry(folder, name, Handle::Skipped).error)
        return error == ENOENT;
    FolderEntries listed = FolderEntries::open(folder, ".");
    while (const std::optional<FolderEntry> entry = listed.next()) {
        if (std::strcmp(entry->name, name) == 0)
            return false;
    }
    return listed.error() == 0;
}

// What the listing of a folder held open, under a name, found in it: nothing, something, another
// entry under that name, or nothing at all, where it could not be listed (error).
struct FolderContents {
    enum Found { Nothing, Something, Another, Unlisted } found;
    int error = 0;
};

FolderContents listFolder(int folder, const char* name, const struct stat& held)
{
    FolderEntries listed = FolderEntries::open(folder, name);
    if (listed.error() == ENOTDIR || listed.error() == ELOOP)
        return {FolderContents::Another, 0};
    if (listed.error() != 0)
        return {FolderContents::Unlisted, listed.error()};
    struct stat st {};
    if (::fstat(listed.descriptor(), &st) != 0)
        return {FolderContents::Unlisted, errno};
    if (st.st_dev != held.st_dev || st.st_ino != held.st_ino)
        return {FolderContents::Another, 0};
    if (listed.next())
        return {FolderContents::Something, 0};
    return listed.error() == 0 ? FolderContents{FolderContents::Nothing, 0}
                               : FolderContents{FolderContents::Unlisted, listed.error()};
}

// Reads from the open file at offset until room is full or the file ends: the bytes read, or the
// system's error number, negated.
ssize_t readPiece(int file, char* room, size_t size, off_t offset)
{
    size_t filled = 0;
    while (filled < size) {
        const ssize_t got = ::pread(file, room + filled, size - filled, offset + off_t(filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -errno;
        if (got == 0)
            break;
        filled += size_t(got);
    }
    return ssize_t(filled);
}

// Room for the byte comparisons of one batch of removals, two pieces, made at its first: a batch
// on a FUSE volume compares every file.
class ComparisonRoom {
public:
    static constexpr size_t kPiece = 128 << 10;
    char* one() { return made(); }
    char* other() { return made() + kPiece; }

private:
    char* made()
    {
        if (!bytes_)
            bytes_ = std::make_unique_for_overwrite<char[]>(2 * kPiece);
        return bytes_.get();
    }
    std::unique_ptr<char[]> bytes_;
};

// How a file and its copy compare, read piece by piece; where either cannot be read, which, and
// the system's error number.
struct Comparison {
    enum Bytes { Same, Differ, FileUnread, CopyUnread } bytes;
    int error = 0;
};
Comparison compareBytes(int file, int copy, ComparisonRoom& room)
{
    constexpr size_t piece = ComparisonRoom::kPiece;
    char* const ones = room.one();
    char* const others = room.other();
    for (off_t at = 0;; at += off_t(piece)) {
        const ssize_t got = readPiece(file, ones, piece, at);
        if (got < 0)
            return {Comparison::FileUnread, int(-got)};
        const ssize_t gotToo = readPiece(copy, others, piece, at);
        if (gotToo < 0)
            return {Comparison::CopyUnread, int(-gotToo)};
        if (got != gotToo || std::memcmp(ones, others, size_t(got)) != 0)
            return {Comparison::Differ};
        if (size_t(got) < piece)
            return {Comparison::Same};
    }
}

// The removals of one folder's entries in one hand-over to the system thread, owned by that
// thread's call, so that a worker stopped while it waits leaves them to end on their own: the
// entries and, in their order, their outcomes, and what their removals share: what the walk learnt
// of the first names of files under several names, the folder of the entries' copies (not valid
// where there is none, with what keeps an entry then), and room for the byte comparisons.
struct FolderBatch {
    std::vector<FolderWalk::Entry> entries;
    std::vector<Outcome> outcomes;
    std::shared_ptr<EarlierNames> earlier;
    FileDescriptor copyFolder{-1};
    Outcome copyFolderLost;
    ComparisonRoom room;
};

// The removal of one entry of a folder, in three steps on one thread, back to back, no yield
// between a check and what follows it: the look under its own name (look), the set-aside and
// the check there (setAsideAndCheck), and its removal where it was found as it must be, or else
// the return of its name (removeOrGiveBack). earlier: for a later name of a file whose first
// name the walk removed, what that removal found and did.
class EntryRemoval {
public:
    EntryRemoval(int folder, const FolderWalk::Entry& entry, const EarlierNames::Earlier* earlier, FolderBatch& batch)
        : folder_(folder), name_(entry.name), recorded_(entry.recorded), copy_(entry.copy), earlier_(earlier),
          batch_(batch)
    {
    }

    // What the removal did with the entry; run once.
    Outcome run()
    {
        if (const std::optional<Outcome> kept = look())
            return *kept;
        return removeOrGiveBack(setAsideAndCheck());
    }

    // Once it ran, what the walk keeps of the first name of a file under several names: the
    // entry's status at the look under its name, where it got that far, and where it removed a
    // file, the status-change time its unlink gave the file.
    const std::optional<struct stat>& looked() const { return looked_; }
    const std::optional<struct timespec>& changedByRemoval() const { return changedByRemoval_; }

private:
    // Looks at the entry under its own name, and holds it: nothing where it may go on to its
    // set-aside; otherwise what keeps it, untouched.
    std::optional<Outcome> look()
    {
        // Held until the end: the entry set aside is then known to be this one by its number
        // alone, since no other entry can take that number while it is held. O_PATH opens nothing
        // on the file system's side, so even a file system run by a program of its own removes
        // it outright.
        pinned_.reset(::openat(folder_, name_.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!pinned_.valid())
            return failedWith(errno);
        // Looked at through what is held, the entry the name led to when it was opened: the one
        // look is both what is held and what stood under its name, and whatever is put under the
        // name after it is told apart at the check once aside, by its number. Its handle is read
        // where the record has one to compare it with.
        const EntryLook named =
            readEntry(pinned_.get(), "", recorded_.identity.handle ? Handle::Read : Handle::Skipped);
        if (named.error != 0)
            return failedWith(named.error);
        const struct stat& status = named.status;
        const EntryIdentity& found = named.identity;
        held_ = status;
        looked_ = status;
        const IdentityMatch match = matchRecorded(asALaterName(status), status, found);
        const bool laterNameKept = earlier_ && recorded_.unchanged
                                   && (!copy_ || !copy_->sameBytes || !asAtEarlierLook(status, earlier_->looked));
        const bool recordedHere = !laterNameKept
                                  && (match == IdentityMatch::Proven
                                      || (match == IdentityMatch::Unproven && !recorded_.needsProof));
        // A folder that holds anything is not renamed at all: FAT through FUSE loses what a
        // folder holds when it renames it.
        const std::optional<Outcome> notEmpty =
            S_ISDIR(held_.st_mode) && recordedHere ? unlessEmpty(name_.constData()) : std::nullopt;
        if (const auto looked = removalLookedSeam.current())
            (*looked)(folder_, name_, recordedHere);
        if (match == IdentityMatch::Another || laterNameKept)
            return outcome(Outcome::Kept, Outcome::Changed);
        if (!recordedHere)
            return outcome(Outcome::Kept, Outcome::Unproven);
        return notEmpty;
    }

    // The record a later name of a file is judged by, where the walk removed its first name,
    // whose unlink moved the file's status-change time: that time tells nothing then. A recorded
    // source's must be all else as the look under its first name found it, and goes only with
    // its copy's very bytes, so an edit made since, even one that put its time back, keeps it.
    // What a failed copy made is told by the time that unlink gave it, where nothing finer tells
    // it. On a volume whose status-change time shows no edit, a file that had several names when
    // its copy read it, and whose bytes decide, is not judged by that time at all: the removal of
    // another of its names moves it there too, where nothing tells the walk that name is the same
    // file (a FUSE program that numbers its nodes by name), and a name shows it once the volume's
    // cache of it expires.
    RecordedEntry asALaterName(const struct stat& status) const
    {
        RecordedEntry expected = recorded_;
        if (expected.unchanged && copy_ && copy_->severalNames && bytesFollow()
            && !VolumeKind::of(folder_).changeTimeShowsEdits())
            expected.unchanged->statusChanged = status.st_ctim;
        if (!earlier_)
            return expected;
        if (expected.unchanged)
            expected.unchanged->statusChanged = status.st_ctim;
        if (expected.identity.lastOwnChange && earlier_->changedByRemoval)
            expected.identity.lastOwnChange = earlier_->changedByRemoval;
        return expected;
    }

    // An entry's set-aside, and what the check there found: nothing where the entry there is the
    // one held, as the look found it; otherwise what keeps it (nothing either where it was not
    // set aside, or took a second name).
    struct CheckedAside {
        Aside aside;
        std::optional<Outcome> notHeld;
    };

    // Sets the entry aside and checks that the entry there is the one held, as the look found it.
    CheckedAside setAsideAndCheck()
    {
        Aside aside = setAside(folder_, name_);
        if (aside.name.isEmpty() || aside.twoNames)
            return {std::move(aside), std::nullopt};
        std::optional<Outcome> notHeld = unlessHeld(aside.name.constData());
        if (const auto checked = removalCheckedSeam.current())
            (*checked)(folder_, name_, !notHeld);
        return {std::move(aside), std::move(notHeld)};
    }

    // Removes the entry where it was set aside and found held, or where its set-aside was
    // refused for room, under its own name after a check; otherwise it keeps it, and gives its
    // name back where it had taken an aside name.
    Outcome removeOrGiveBack(const CheckedAside& checked)
    {
        const Aside& aside = checked.aside;
        if (aside.twoNames)
            return Outcome{Outcome::TwoNames, Outcome::Refused, aside.error, aside.name, aside.nameError};
        if (aside.name.isEmpty())
            return removeUnderItsName(aside.error);
        Outcome kept = checked.notHeld ? *checked.notHeld : removeHeld(aside.name.constData());
        // Nothing is left to give its name back.
        if (kept.what == Outcome::Removed || kept.what == Outcome::Gone)
            return kept;
        const NoReplaceRename back = giveBack(folder_, aside.name, name_);
        if (back.bothNames || back.error != 0) {
            kept.what = back.bothNames ? Outcome::TwoNames : Outcome::SetAside;
            kept.asideName = aside.name;
            kept.nameError = back.error;
        }
        return kept;
    }

    // After a refused set-aside. A refused set-aside may still have taken the entry away: fusefat
    // on a full volume removes the old name before it fails for room for the new one. The name is
    // looked at again, and an entry no longer under it is gone, not refused. A full disk, or a
    // quota, refuses a new name that a removal does not need: the entry is checked and removed
    // under its own name, back to back, which leaves a moment between the two.
    Outcome removeUnderItsName(int refusal)
    {
        if (refusal == ENOENT || nameIsFree(folder_, name_.constData()))
            return outcome(Outcome::Gone);
        if (refusal != ENOSPC && refusal != EDQUOT)
            return outcome(Outcome::Kept, Outcome::Refused, refusal);
        if (const std::optional<Outcome> notHeld = unlessHeld(name_.constData()))
            return *notHeld;
        return removeHeld(name_.constData());
    }

    // Whether the entry under the name as of the folder is the entry held, as the look found it:
    // nothing where it is; otherwise what keeps it, another entry or a write being a change, a
    // status that cannot be read what failedWith makes of it. While it is held open, no other
    // entry can have its number, and anything but a folder must be all else as it was, so that a
    // write made through a descriptor opened before it was set aside, between the look and the
    // set-aside, keeps it. (A folder goes only empty.) Where the bytes are compared with the copy
    // next, they decide instead: a file system run by a program of its own (FUSE) may give a
    // status read afresh after a rename that differs from the one it kept in memory, with nothing
    // written. An entry that need only be the one made (a failed copy's own file, whatever was
    // written to it) is told on a volume whose status-change time shows no edit by its length
    // alone there: fusefat stamps the time of a rename on the file it renames.
    std::optional<Outcome> unlessHeld(const char* as) const
    {
        const EntryLook aside = readEntry(folder_, as, Handle::Skipped);
        if (aside.error != 0)
            return failedWith(aside.error);
        const struct stat& st = aside.status;
        const bool sameNode = st.st_dev == held_.st_dev && st.st_ino == held_.st_ino;
        const auto asLooked = [&] {
            return asAtEarlierLook(st, held_)
                   || (!recorded_.unchanged && !VolumeKind::of(folder_).changeTimeShowsEdits()
                       && st.st_size == held_.st_size);
        };
        if (sameNode && (st.st_mode & S_IFMT) == (held_.st_mode & S_IFMT)
            && (S_ISDIR(held_.st_mode) || bytesFollow() || asLooked()))
            return std::nullopt;
        return outcome(Outcome::Kept, Outcome::Changed);
    }

    // Whether the entry goes only while it holds its copy's very bytes.
    bool bytesFollow() const { return copy_ && copy_->sameBytes && S_ISREG(held_.st_mode); }

    // Whether the folder held, under the name as, holds nothing: nothing where it does; otherwise
    // what keeps it.
    std::optional<Outcome> unlessEmpty(const char* as) const
    {
        const FolderContents contents = listFolder(folder_, as, held_);
        switch (contents.found) {
        case FolderContents::Nothing:
            return std::nullopt;
        case FolderContents::Something:
            return outcome(Outcome::Kept, Outcome::NotEmpty);
        case FolderContents::Another:
            return outcome(Outcome::Kept, Outcome::Changed);
        case FolderContents::Unlisted:
            break;
        }
        return failedWith(contents.error);
    }

    // Removes the entry held, found under the name as just before: a folder once it is listed
    // empty there; where it has a copy, once that copy stands at the target as the copy made it,
    // and a file whose bytes follow once it holds the copy's very bytes. One that another program
    // removed meanwhile is gone.
    Outcome removeHeld(const char* as)
    {
        Q_ASSERT(pinned_.valid()); // held since the look
        const bool isFolder = S_ISDIR(held_.st_mode);
        if (isFolder) {
            if (const std::optional<Outcome> kept = unlessEmpty(as)) {
                // A FUSE volume's program may have taken the name away without the kernel's
                // cache knowing it yet.
                if (kept->why != Outcome::Changed && nameIsFree(folder_, as))
                    return outcome(Outcome::Gone);
                return *kept;
            }
        }
        if (copy_) {
            if (const std::optional<Outcome> kept = unlessItsCopyStands())
                return *kept;
            if (bytesFollow()) {
                if (const std::optional<Outcome> kept = unlessItHoldsItsCopysBytes(as))
                    return *kept;
            }
        }
        // The entry goes by its name, a moment after the check found the entry held under it:
        // the system removes names alone, none through a descriptor. Another user who may rename
        // entries of this folder could put another entry under that name in that moment (one of
        // the folder's, or by an exchange, one of a folder of hers), and it would go in the held
        // entry's place. Nothing the system offers closes it: a name made for the held
        // descriptor (linkat) is one more name to remove the same way, an exchange of names is
        // made by names too, and a look after the unlink comes once nothing can be given back.
        // Moving the entry first into a folder of the user's own that nobody else may change
        // would leave the moment to that folder, made in this one and removed by its name after
        // a check as well, at the cost of a folder made and a second rename per entry (and
        // fusefat's rename may lose what it moves). What the moment can take is an entry of a
        // folder she may change, which she may remove herself as it is; the entry held then
        // stays where she put it.
        if (::unlinkat(folder_, as, isFolder ? AT_REMOVEDIR : 0) != 0)
            return failedWith(errno, isFolder ? FailedCall::FolderRemoval : FailedCall::AboutEntry);
        // A file of other names: what its unlink made of its status-change time tells it under them.
        struct stat after {};
        if (!isFolder && held_.st_nlink > 1 && ::fstat(pinned_.get(), &after) == 0)
            changedByRemoval_ = after.st_ctim;
        return outcome(Outcome::Removed);
    }

    // Whether the entry's copy stands in the folder of copies as the copy made it: its type,
    // device and number (and birth, where the volume keeps one), and but for a folder, its
    // length, by one look: nothing where it does; otherwise what became of it.
    std::optional<Outcome> unlessItsCopyStands() const
    {
        Q_ASSERT(copy_);
        if (!batch_.copyFolder.valid())
            return batch_.copyFolderLost;
        const EntryLook copy = readEntry(batch_.copyFolder.get(), copy_->name.constData(), Handle::Skipped);
        if (copy.error != 0)
            return failedWith(copy.error, FailedCall::AboutCopy);
        if (!sameIdentity(copy_->made, copy.identity)
            || (!S_ISDIR(copy.status.st_mode) && copy.status.st_size != copy_->size))
            return outcome(Outcome::Kept, Outcome::CopyReplaced);
        return std::nullopt;
    }

    // Whether the file held, under the name as, holds the very bytes of its copy: nothing where it
    // does; otherwise what keeps it: a change where it differs, or where another file stands
    // under its name; the refusal of a file that cannot be read; and the copy's reason for a copy
    // that cannot be opened or read, or is not the one the copy made. Both are open only while
    // they are read: a FUSE file system hides a file that is removed while it is open.
    std::optional<Outcome> unlessItHoldsItsCopysBytes(const char* as)
    {
        // Asked only once unlessItsCopyStands found the copy standing, in the open folder of copies.
        Q_ASSERT(copy_ && batch_.copyFolder.valid());
        constexpr int reading = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        const FileDescriptor file(::openat(folder_, as, reading));
        struct stat opened {};
        if (!file.valid() || ::fstat(file.get(), &opened) != 0)
            return failedWith(errno);
        if (opened.st_dev != held_.st_dev || opened.st_ino != held_.st_ino)
            return outcome(Outcome::Kept, Outcome::Changed);
        // Read without moving its access time, which the copy took from its source; the system
        // allows that to the file's owner (and root) alone, so others read it as they may.
        int copyOpened = ::openat(batch_.copyFolder.get(), copy_->name.constData(), reading | O_NOATIME);
        if (copyOpened < 0 && errno == EPERM)
            copyOpened = ::openat(batch_.copyFolder.get(), copy_->name.constData(), reading);
        const FileDescriptor copied(copyOpened);
        if (!copied.valid())
            return failedWith(errno, FailedCall::AboutCopy);
        const EntryLook copy = readEntry(copied.get(), "");
        if (copy.error != 0)
            return failedWith(copy.error, FailedCall::AboutCopy);
        if (!sameIdentity(copy_->made, copy.identity) || copy.status.st_size != copy_->size)
            return outcome(Outcome::Kept, Outcome::CopyReplaced);
        if (copy.status.st_size != opened.st_size)
            return outcome(Outcome::Kept, Outcome::Changed);
        const Comparison compared = compareBytes(file.get(), copied.get(), batch_.room);
        switch (compared.bytes) {
        case Comparison::Same:
            return std::nullopt;
        case Comparison::Differ:
            return outcome(Outcome::Kept, Outcome::Changed);
        case Comparison::FileUnread:
            return failedWith(compared.error);
        case Comparison::CopyUnread:
            break;
        }
        return failedWith(compared.error, FailedCall::AboutCopy);
    }

    const int folder_;
    const QByteArray& name_;
    const RecordedEntry& recorded_;
    const std::optional<CopyOfEntry>& copy_;
    const EarlierNames::Earlier* const earlier_;
    FolderBatch& batch_;
    FileDescriptor pinned_{-1};
    struct stat held_ {};                 // the status of the entry held
    std::optional<struct stat> looked_;   // its status under its name, at the look
    std::optional<struct timespec> changedByRemoval_;
};

// Removes the entry as EntryRemoval does, judging a later name of a file under several names by
// what the walk did with its first name met (batch.earlier, which learns each first name): where
// that name was removed, as EntryRemoval judges a later name; where it was kept, the later name
// stays, untouched, for the same reason, since it is the same file.
Outcome removeChecked(int folder, const FolderWalk::Entry& entry, FolderBatch& batch)
{
    const RecordedEntry& recorded = entry.recorded;
    const std::pair<dev_t, ino_t> file{recorded.identity.device, recorded.identity.inode};
    const bool aFile = recorded.identity.type == S_IFREG;
    auto& byFile = batch.earlier->byFile;
    const auto first = aFile ? byFile.find(file) : byFile.end();
    if (first != byFile.end() && first->second.outcome.what != Outcome::Removed)
        return outcome(Outcome::Kept, first->second.outcome.why, first->second.outcome.error);
    EntryRemoval removal(folder, entry, first != byFile.end() ? &first->second : nullptr, batch);
    Outcome done = removal.run();
    // Only the file itself found under its first name stands for it: another program's file put
    // in that name's place says nothing of its later names.
    const std::optional<struct stat>& looked = removal.looked();
    const bool foundItself = looked && looked->st_dev == file.first && looked->st_ino == file.second;
    if (aFile && first == byFile.end() && foundItself && looked->st_nlink > 1 && done.what != Outcome::Gone)
        byFile.emplace(file, EarlierNames::Earlier{done, *looked, removal.changedByRemoval()});
    return done;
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

// A folder a walk holds, and the look at it there: the look's error where it could not be opened
// or looked at.
struct OpenedFolder {
    FileDescriptor folder{-1};
    EntryLook look;
};

// Takes the descriptor a call just gave (not valid where the call failed, and errno says why) and
// looks at the folder through it.
OpenedFolder lookedAt(int opened)
{
    OpenedFolder held{FileDescriptor(opened), {}};
    held.look = held.folder.valid() ? readEntry(held.folder.get(), "") : EntryLook{errno, {}, {}};
    return held;
}

// Opens the folder at path (relative to the folder at) as an entry alone (O_PATH), links on the
// way followed, and looks at it.
OpenedFolder openFolder(int at, const char* path)
{
    return lookedAt(::openat(at, path, O_PATH | O_DIRECTORY | O_CLOEXEC));
}

} // namespace

RemovalOutcome keptForItsCopy(const RemovalOutcome& copy)
{
    if (copy.what == Outcome::Gone || copy.why == Outcome::Moved)
        return outcome(Outcome::Kept, Outcome::CopyGone);
    if (copy.why == Outcome::Refused)
        return outcome(Outcome::Kept, Outcome::CopyRefused, copy.error);
    return outcome(Outcome::Kept, Outcome::CopyReplaced);
}

FolderWalk::FolderWalk(const QByteArray& folderPath)
    : top_(folderPath), earlierNames_(std::make_shared<EarlierNames>())
{
    OpenedFolder start = openFolder(AT_FDCWD, folderPath.constData());
    begin(std::move(start.folder), start.look);
}

FolderWalk::FolderWalk(int folder, const QByteArray& folderPath)
    : top_(folderPath), earlierNames_(std::make_shared<EarlierNames>())
{
    OpenedFolder start = lookedAt(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    begin(std::move(start.folder), start.look);
}

void FolderWalk::begin(FileDescriptor folder, const EntryLook& look)
{
    // A folder no longer at its path was moved (or removed) since the path was taken.
    if (look.error != 0) {
        lost_ = failedWith(look.error, FailedCall::FolderOfWalk);
        return;
    }
    current_ = std::move(folder);
    here_ = look.identity;
}

std::optional<RemovalOutcome> FolderWalk::enter(const QByteArray& name, const EntryIdentity& recorded,
                                                FolderAccess access, Proof proof)
{
    if (!current_.valid())
        return lost_;
    // O_PATH: the walk reads no folder, so one its owner may not read is entered too. Opened
    // whatever it is now, so that a file or a link in the folder's place is told as another
    // entry.
    FileDescriptor inner(::openat(current_.get(), name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!inner.valid())
        return failedWith(errno);
    const EntryLook look = readEntry(inner.get(), "", recorded.handle ? Handle::Read : Handle::Skipped);
    if (look.error != 0)
        return failedWith(look.error);
    const IdentityMatch match = matchIdentity(recorded, look.identity);
    if (match == IdentityMatch::Another || (match == IdentityMatch::Unproven && proof == Proof::Needed))
        return outcome(RemovalOutcome::Kept,
                       match == IdentityMatch::Another ? RemovalOutcome::Changed : RemovalOutcome::Unproven);
    if (access == FolderAccess::OpenedToOwner && (look.status.st_mode & S_IRWXU) != S_IRWXU)
        openToItsOwner(inner.get(), look.status.st_mode);
    names_.push_back(name);
    parents_.push_back(here_);
    here_ = look.identity;
    current_.reset(inner.release());
    return std::nullopt;
}

std::optional<RemovalOutcome> FolderWalk::leave()
{
    Q_ASSERT(names_.size() == parents_.size());
    if (!current_.valid() || parents_.empty())
        return lost_;
    const FileDescriptor left(current_.release());
    // Each folder entered is kept with the folder it was entered from: the two go together.
    names_.pop_back();
    const EntryIdentity above = parents_.back();
    parents_.pop_back();
    OpenedFolder up = openFolder(left.get(), "..");
    std::optional<RemovalOutcome> away;
    if (up.look.error != 0 || !sameIdentity(above, up.look.identity)) {
        // The folder left was moved or removed meanwhile, or its "..", or what it leads to, could
        // not be looked at, which says nothing of where it is: its parent is looked for where the
        // walk came down through it.
        if (up.look.error == 0 || up.look.error == ENOENT) {
            struct stat status {};
            const bool removed = ::fstat(left.get(), &status) == 0 && status.st_nlink == 0;
            away = removed ? outcome(RemovalOutcome::Gone) : outcome(RemovalOutcome::Kept, RemovalOutcome::Moved);
        }
        up = openFolder(AT_FDCWD, path().constData());
        if (up.look.error != 0 || !sameIdentity(above, up.look.identity)) {
            lost_ = up.look.error == 0 ? outcome(RemovalOutcome::Kept, RemovalOutcome::Moved)
                                       : failedWith(up.look.error, FailedCall::FolderOfWalk);
            // Where only looks were refused, the folder left stays for the same refusal.
            return away ? away : lost_;
        }
    }
    current_ = std::move(up.folder);
    here_ = above;
    return away;
}

std::optional<RemovalOutcome> FolderWalk::topStands() const
{
    Q_ASSERT(names_.size() == parents_.size());
    if (names_.empty())
        return std::nullopt;
    // Looked for from the start, by the path: a walk that holds one folder at a time holds
    // neither the folder it started in nor the first one it entered.
    const OpenedFolder start = openFolder(AT_FDCWD, top_.constData());
    if (start.look.error != 0)
        return failedWith(start.look.error, FailedCall::FolderOfWalk);
    if (!sameIdentity(parents_.front(), start.look.identity))
        return outcome(RemovalOutcome::Kept, RemovalOutcome::Moved);
    const EntryLook first = readEntry(start.folder.get(), names_.front().constData());
    if (first.error != 0)
        return failedWith(first.error, FailedCall::FolderOfWalk);
    const EntryIdentity& entered = parents_.size() > 1 ? parents_[1] : here_;
    if (!sameIdentity(entered, first.identity))
        return outcome(RemovalOutcome::Kept, RemovalOutcome::Moved);
    return std::nullopt;
}

RemovalOutcome FolderWalk::remove(const QByteArray& name, const RecordedEntry& recorded,
                                  const std::optional<CopyOfEntry>& copy, const FolderWalk* copies)
{
    return removeEach({Entry{name, recorded, copy}}, copies).front();
}

std::vector<RemovalOutcome> FolderWalk::removeEach(std::vector<Entry> entries, const FolderWalk* copies)
{
    if (!current_.valid())
        return std::vector<RemovalOutcome>(entries.size(), lost_);
    if (const auto told = removalBatchSeam.current())
        (*told)(entries.size());
    if (!copyTopLost_ && copies && copies->valid()) {
        // Looked at on a system thread, as every call of the removal on a volume is.
        if (const std::optional<RemovalOutcome> away = offTheWindow([copies] { return copies->topStands(); }))
            copyTopLost_ = keptForItsCopy(*away);
    }
    if (copyTopLost_)
        return std::vector<RemovalOutcome>(entries.size(), *copyTopLost_);
    auto batch = std::make_shared<FolderBatch>();
    batch->entries = std::move(entries);
    // One call at a time uses what the walk learnt of the first names of files under several
    // names: the worker waits for each.
    batch->earlier = earlierNames_;
    batch->copyFolderLost = copies ? keptForItsCopy(copies->lost()) : outcome(Outcome::Kept, Outcome::CopyGone);
    if (copies && copies->valid()) {
        batch->copyFolder.reset(::fcntl(copies->folder(), F_DUPFD_CLOEXEC, 0));
        if (!batch->copyFolder.valid())
            batch->copyFolderLost = outcome(Outcome::Kept, Outcome::CopyRefused, errno);
    }
    const int error = runOnSystemThread(current_.get(), [batch](int folder) {
        batch->outcomes.reserve(batch->entries.size());
        for (const Entry& entry : batch->entries)
            batch->outcomes.push_back(removeChecked(folder, entry, *batch));
        return 0;
    });
    if (error != 0)
        return std::vector<RemovalOutcome>(batch->entries.size(), outcome(Outcome::Kept, Outcome::Refused, error));
    return std::move(batch->outcomes);
}

QByteArray FolderWalk::path() const
{
    // Built in one piece: a walk deep in a tree asks it at each level, and a path made anew for
    // each of its names would cost the square of its length.
    qsizetype size = top_.size();
    for (const QByteArray& folder : names_)
        size += folder.size() + 1;
    QByteArray path = top_;
    path.reserve(size);
    for (const QByteArray& folder : names_) {
        if (!path.endsWith('/'))
            path += '/';
        path += folder;
    }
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

void setRemovalBatchCall(RemovalBatchCall call)
{
    removalBatchSeam.set(std::move(call));
}

} // namespace fs
