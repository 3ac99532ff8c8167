#include "fs/DiskActions.h"

#include "fs/CallSeams.h"
#include "fs/CheckedRemoval.h"
#include "fs/EntryPaths.h"
#include "fs/FileDescriptor.h"
#include "fs/NoReplaceRename.h"
#include "fs/SourceTraits.h"
#include "fs/TreeRemover.h"
#include "platform/Threads.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>

namespace fs {
namespace {

using Descriptor = FileDescriptor;

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// An open handle of the folder an absolute path's entry is in.
int openFolderOf(const QByteArray& path)
{
    return ::open(folderOf(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Records the source of the entry as the copy reads it.
void readSource(CopiedEntry& entry, const QByteArray& name, const struct stat& st, const EntryIdentity& identity)
{
    entry.name = name;
    entry.type = st.st_mode & S_IFMT;
    entry.device = st.st_dev;
    entry.inode = st.st_ino;
    entry.size = st.st_size;
    entry.modified = st.st_mtim;
    entry.statusChanged = st.st_ctim;
    entry.born = identity.born;
    entry.links = st.st_nlink;
    entry.handle = identity.handle;
}

// The failure of a call on the source's side: it tells nothing about the target's disk.
DiskOutcome sourceFailure(int error)
{
    return DiskOutcome{false, error, false};
}

// The failure of a copy at an entry of its source that it could not copy: a call on it that was
// refused (error), or an entry with no contents to copy (0). The entry is named, beside the
// failure.
DiskOutcome sourceStopped(const QByteArray& source, int error)
{
    return DiskOutcome{false, error, false, SourceStop{QFile::decodeName(source), error}};
}

// The failure of a call that made or wrote the target. A target that is taken already is
// the target's own failure, not a disk that refuses writing.
DiskOutcome targetFailure(int error)
{
    return DiskOutcome{false, error, error != 0 && error != EEXIST};
}

// The failure of the call that made the entry at target. A volume without room left for this user
// may refuse a new entry for another reason than room (fusefat answers EPERM once it is full):
// where its free space for her shows none, the refusal is a full disk.
DiskOutcome madeFailure(int error, const QByteArray& target)
{
    struct statvfs room {};
    if (error == EPERM && ::statvfs(folderOf(target).constData(), &room) == 0 && room.f_bavail == 0)
        error = ENOSPC;
    return targetFailure(error);
}

std::optional<QByteArray> readLink(const QByteArray& path, off_t sizeHint)
{
    QByteArray contents(std::max<off_t>(sizeHint, 64) + 1, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::readlink(path.constData(), contents.data(), size_t(contents.size()));
        if (got < 0)
            return std::nullopt;
        if (got < contents.size()) {
            contents.truncate(got);
            return contents;
        }
        contents.resize(contents.size() * 2);
    }
}

// One copy of an item: who hears of each file, whether it is flushed to disk, the device of
// what it makes, the folders it has made so far, and what its clean-up left.
struct CopyRun {
    const CopyProgress& progress;
    CopyFlush flush;
    // A copied folder's entries are flushed together once its last one is in, by one flush of the
    // target's file system (copyItem); where that flush does not reach the disk, each file and
    // folder is flushed as it is made.
    bool flushEachEntry = false;
    std::optional<dev_t> madeDevice; // the device of the copy's top entry, once made
    // A copied folder met again inside the source is the copy itself (a target inside the
    // source): walking it would copy the copy without end.
    std::set<std::pair<dev_t, ino_t>> madeFolders;
    RemovalReport cleanUp; // what a clean-up of a failed file copy left
    // What the file copies have learnt of the file systems: the renaming run's, kept for all its
    // items, or where the caller keeps none, this copy's own.
    CopyWays* ways = nullptr;
    // The first copy of each file under several names met so far, by the source's device and
    // number: its path, and the entries that name it (the first one's, then those linked to it).
    struct FirstCopy {
        QByteArray path;
        std::vector<CopiedEntry*> names;
    };
    std::map<std::pair<dev_t, ino_t>, FirstCopy> firstCopies;

    // A copy that is flushed to the disk is a move's: its source is removed next, and that
    // removal compares each source entry's handle.
    bool sourceGoesNext() const { return flush == CopyFlush::Disk; }
};

// Records the entry made as the entry's copy. One on another device than the copy's top entry
// (something mounted onto a folder the copy made) is not known as the copy's: the clean-up
// leaves it.
void recordMade(CopiedEntry& entry, CopyRun& run, const EntryIdentity& made)
{
    if (!run.madeDevice)
        run.madeDevice = made.device;
    if (made.device == *run.madeDevice)
        entry.made = made;
}

// Records the folder or link the copy has just made at the path, whose status a look by its path
// could not read (a FUSE volume's program that refused it once, a disk that failed a read), by a
// descriptor that stands for it alone, read through that: the copy still fails, but its clean-up
// knows the entry, and removes it. False where that fails too.
bool recordMadeThroughDescriptor(CopiedEntry& entry, CopyRun& run, const QByteArray& path)
{
    const Descriptor made(::open(path.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    const std::optional<EntryIdentity> again = made.valid() ? identityOf(made.get(), "") : std::nullopt;
    if (!again || again->type != entry.type)
        return false;
    recordMade(entry, run, *again);
    return true;
}

// Records what the copy has just made at the path as the entry's copy, by a call that needs no
// descriptor, before any call that may fail: the clean-up of a failed copy removes it by this.
// Where even this fails, or finds something else there, nothing tells the entry made from one
// that may have taken its name meanwhile, and it stays: where its status could not be read, it
// is named with the reason. False, with errno set, then.
bool recordMade(CopiedEntry& entry, CopyRun& run, const QByteArray& path)
{
    const std::optional<EntryIdentity> made = identityOf(AT_FDCWD, path.constData());
    if (!made) {
        const int error = errno;
        if (error != ENOENT && !recordMadeThroughDescriptor(entry, run, path))
            run.cleanUp.leftBehind.push_back({QFile::decodeName(path), RemovalOutcome::Refused, error});
        errno = error;
        return false;
    }
    if (made->type != entry.type) {
        errno = 0;
        return false;
    }
    recordMade(entry, run, *made);
    return true;
}

// Records when the link the copy made at path last changed, while the path still names it: where
// the file system gives neither a handle nor a birth time, that tells it from a link made later
// under its number.
void recordLastChange(CopiedEntry& entry, const QByteArray& path)
{
    struct stat st {};
    if (entry.made.type != 0 && !entry.made.handle && !entry.made.born.known() && ::lstat(path.constData(), &st) == 0
        && st.st_ino == entry.made.inode)
        entry.made.lastOwnChange = st.st_ctim;
}

// st: the link's status, read before its contents (reading them may move its access time).
DiskOutcome copyLink(const QByteArray& source, const QByteArray& target, const struct stat& st, CopiedEntry& entry,
                     CopyRun& run)
{
    const std::optional<QByteArray> contents = readLink(source, st.st_size);
    if (!contents)
        return sourceStopped(source, errno);
    // symlink refuses a taken name: nothing is replaced, and nothing is followed.
    if (::symlink(contents->constData(), target.constData()) != 0)
        return madeFailure(errno, target);
    if (!recordMade(entry, run, target))
        return targetFailure(errno);
    recordLastChange(entry, target);
    const std::optional<QByteArray> copied = readLink(target, st.st_size);
    if (!copied)
        return targetFailure(errno);
    if (*copied != *contents)
        return targetFailure(0);
    const int error = giveLinkTimes(target.constData(), st);
    recordLastChange(entry, target);
    return error ? targetFailure(error) : DiskOutcome{true, 0, false};
}

// What the file copy is asked for a file entry of the item. recordOnOpen: the source is not
// recorded yet (a folder's listing told it a file), and is recorded as the copy opens it, which
// opens no link.
CopyRequest fileRequest(const QByteArray& source, const QByteArray& target, CopyFlush flush, const CopiedEntry& entry,
                        const CopyRun& run, bool recordOnOpen)
{
    return CopyRequest{.source = source,
                       .destination = target,
                       .flush = flush,
                       .recorded = recordOnOpen ? std::nullopt : std::make_optional(sourceRecord(entry)),
                       .withHandle = run.sourceGoesNext(),
                       .recordAsItOpens = recordOnOpen,
                       .ways = run.ways};
}

// Takes what the file copy of a file entry did: where it failed, what its clean-up left, and
// where the source could not be opened or read, names it; where it is complete, the file it read
// and the copy it made. The copy is recorded once it stands complete at the target: a file copy
// that fails removes what it made itself.
DiskOutcome takeFileCopy(const CopyRequest& request, bool copied, const CopyResult& result, CopiedEntry& entry,
                         CopyRun& run, bool recordOnOpen)
{
    const QByteArray& target = request.destination;
    if (!copied) {
        const RemovalOutcome& cleanUp = result.failure.cleanUp;
        noteOutcome(run.cleanUp, target, cleanUp.asideName, cleanUp, Removal::Made);
        const int error = result.failure.error;
        if (result.failure.destination)
            return madeFailure(error, target);
        return error ? sourceStopped(request.source, error) : sourceFailure(0);
    }
    // The handle and status-change time of the very file read, from the descriptor the copy held.
    if (recordOnOpen) {
        readSource(entry, entry.name, result.readStatus, result.read);
    } else {
        entry.handle = result.read.handle;
        entry.statusChanged = result.readStatus.st_ctim;
    }
    recordMade(entry, run, result.made);
    // A file under several names: its later names within the item become names of this copy.
    if (result.readStatus.st_nlink > 1 && entry.made.type != 0)
        run.firstCopies.try_emplace({entry.device, entry.inode}, CopyRun::FirstCopy{target, {&entry}});
    return DiskOutcome{true, 0, false};
}

// Copies a file entry of the item through the file copy (fileRequest, takeFileCopy).
[[gnu::noinline]] DiskOutcome copyFileEntry(const QByteArray& source, const QByteArray& target, CopyFlush flush,
                                            CopiedEntry& entry, CopyRun& run, bool recordOnOpen)
{
    const CopyRequest request = fileRequest(source, target, flush, entry, run, recordOnOpen);
    ::clock_gettime(CLOCK_REALTIME, &entry.readFrom);
    CopyResult result;
    bool copied = false;
    try {
        copied = copyFile(request, result);
    } catch (...) {
        // A Stop ended it: what its clean-up left, or could not give back its name, is still to
        // be told.
        takeFileCopy(request, false, result, entry, run, recordOnOpen);
        throw;
    }
    return takeFileCopy(request, copied, result, entry, run, recordOnOpen);
}

// Whether a refusal of a second name says that the target's volume takes none (FAT and exFAT
// answer that it is not permitted, other volumes that they do not implement it), or none more for
// this file.
bool linksNotTaken(int error)
{
    return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK
           || error == EXDEV;
}

// Copies a file met again under another name within the item (entry, recorded as its source is
// now) as a second name of its first copy, as cp -a and mv keep a file's names: its copy is then
// the same file as the first one's. Nothing where the target's volume takes no second names: the
// file is copied then as any other. A file that changed since its first name was copied fails the
// copy, as one that changed while it was copied.
std::optional<DiskOutcome> linkToFirstCopy(const QByteArray& target, CopiedEntry& entry, CopyRun& run,
                                           CopyRun::FirstCopy& first)
{
    const CopiedEntry& firstName = *first.names.front();
    if (entry.size != firstName.size || !sameTime(entry.modified, firstName.modified)
        || !sameTime(entry.statusChanged, firstName.statusChanged))
        return sourceFailure(0);
    if (::link(first.path.constData(), target.constData()) != 0) {
        const int error = errno;
        if (linksNotTaken(error))
            return std::nullopt;
        return madeFailure(error, target);
    }
    if (!recordMade(entry, run, target))
        return targetFailure(errno);
    if (!sameIdentity(firstName.made, entry.made))
        return targetFailure(0);
    // The file's bytes were read once, for its first name; its handle is that name's.
    entry.readFrom = firstName.readFrom;
    entry.handle = firstName.handle;
    first.names.push_back(&entry);
    // The new name moved the copy's status-change time, which tells it, where nothing finer does,
    // from a file made later under its number: each of its names takes the new one.
    struct stat st {};
    if (firstName.made.lastOwnChange && ::lstat(target.constData(), &st) == 0 && st.st_ino == entry.made.inode) {
        for (CopiedEntry* name : first.names)
            name->made.lastOwnChange = st.st_ctim;
    }
    return DiskOutcome{true, 0, false};
}

// Copies a file entry (st, its status), or where it is a file met again under another name, makes
// it a second name of its first copy (linkToFirstCopy). Apart from the folder copy, which calls
// itself through copyEntry for every level of a tree: its frame stays out of theirs.
[[gnu::noinline]] DiskOutcome copyFileOrName(const QByteArray& source, const QByteArray& target,
                                             const struct stat& st, CopyFlush flush, CopiedEntry& entry, CopyRun& run)
{
    const auto first = st.st_nlink > 1 ? run.firstCopies.find({st.st_dev, st.st_ino}) : run.firstCopies.end();
    if (first != run.firstCopies.end()) {
        if (const std::optional<DiskOutcome> linked = linkToFirstCopy(target, entry, run, first->second))
            return *linked;
    }
    return copyFileEntry(source, target, flush, entry, run, false);
}

// Writes a folder's entries to the disk: an entry made in it is there after a crash.
DiskOutcome flushFolder(int folder)
{
    if (const int error = flushToDisk(folder))
        return targetFailure(error);
    return DiskOutcome{true, 0, false};
}

// Writes the whole file system the folder lies on to the disk, a copied tree with it, however many
// entries it has: one journal commit where a flush of each entry would make one each.
DiskOutcome flushFileSystem(int folder)
{
    if (const int error = flushFileSystemToDisk(folder))
        return targetFailure(error);
    return DiskOutcome{true, 0, false};
}

// Whether the source of a copied entry is still the entry it was when the copy began: a file
// written to meanwhile has no complete copy. Its handle is left to the removal of the source,
// which compares it again.
// folder and name: where the copy holds the source's folder open, the source's name in it;
// source: its whole path, which names it where it cannot be read.
DiskOutcome sourceAsRead(int folder, const char* name, const QByteArray& source, const CopiedEntry& entry)
{
    struct stat after {};
    EntryIdentity afterIdentity;
    if (!readEntry(folder, name, after, afterIdentity, false))
        return sourceStopped(source, errno);
    if (!isRecordedUnchanged(sourceRecord(entry), after, afterIdentity))
        return sourceFailure(0);
    return DiskOutcome{true, 0, false};
}

DiskOutcome sourceAsRead(const QByteArray& source, const CopiedEntry& entry)
{
    return sourceAsRead(AT_FDCWD, source.constData(), source, entry);
}

// Copies one entry. entry: the source as it was read and the copy made of it, with the children
// the copy went to; what it made is left for the caller to remove should the copy fail. listed:
// the entry's type as its folder's listing gave it (DT_UNKNOWN where none did).
DiskOutcome copyEntry(const QByteArray& source, const QByteArray& target, CopiedEntry& entry, CopyRun& run,
                      bool inFolder, unsigned char listed = DT_UNKNOWN);

// An entry of a folder's listing: its name and, where the file system tells it, its type.
struct ListedEntry {
    QByteArray name;
    unsigned char type;
    bool operator<(const ListedEntry& other) const { return name < other.name; }
};

// A source folder as the copy read it: what it keeps (read before the listing, which may move
// its access time) and its entries, in name order (byte order), as every listing of the program.
struct FolderListing {
    std::optional<SourceTraits> traits;
    std::vector<ListedEntry> entries;
};

// Opens the source folder, checks that it is the entry recorded, takes its handle from the open
// folder where asked (withHandle), and lists it. It stays open only while it is read, so a deep
// tree holds no descriptor per level. Like each step of a folder's copy, it keeps its frame out of
// the walk's, which calls itself for every level of a tree: a tree as deep as a copy can make
// fits the stack, under the sanitizers too.
[[gnu::noinline]] DiskOutcome listFolder(const QByteArray& source, CopiedEntry& entry, FolderListing& listing,
                                         bool withHandle)
{
    // O_NOFOLLOW: a folder swapped for a link since it was looked at is not walked into. It, or
    // one swapped for a file, changed: it is not named as an entry the copy could not read.
    Descriptor folder(::open(source.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid())
        return errno == ELOOP || errno == ENOTDIR ? sourceFailure(errno) : sourceStopped(source, errno);
    struct stat st {};
    EntryIdentity read;
    if (!readEntry(folder.get(), "", st, read, false))
        return sourceStopped(source, errno);
    if (withHandle)
        read.handle = handleOf(folder.get(), "");
    if (!isRecordedUnchanged(sourceRecord(entry), st, read))
        return sourceFailure(0);
    entry.handle = read.handle;
    listing.traits.emplace(folder.get(), st);
    const int listed = ::dup(folder.get());
    if (listed < 0)
        return sourceStopped(source, errno);
    DIR* dir = ::fdopendir(listed);
    if (!dir) {
        const int error = errno;
        ::close(listed);
        return sourceStopped(source, error);
    }
    errno = 0;
    while (const dirent* found = ::readdir(dir)) {
        const QByteArray name(found->d_name);
        if (name != "." && name != "..")
            listing.entries.push_back({name, found->d_type});
    }
    const int listError = errno;
    ::closedir(dir);
    if (listError != 0)
        return sourceStopped(source, listError);
    std::sort(listing.entries.begin(), listing.entries.end());
    return DiskOutcome{true, 0, false};
}

// Makes the folder's copy, records it, and gives it the source's group (with its sticky and
// setgid bits) and user attributes before anything is in it. It is open to its owner alone while
// it fills: nobody else can look into it or put anything into it meanwhile, and a read-only
// source folder does not keep its own entries out.
[[gnu::noinline]] DiskOutcome makeFolder(const QByteArray& target, CopiedEntry& entry, CopyRun& run,
                                         SourceTraits& traits)
{
    if (::mkdir(target.constData(), 0700) != 0)
        return madeFailure(errno, target);
    if (!recordMade(entry, run, target))
        return targetFailure(errno);
    run.madeFolders.insert({*run.madeDevice, entry.made.inode});
    Descriptor made(::open(target.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!made.valid())
        return targetFailure(errno);
    // The folder opened is the one made, not one put in its place.
    const std::optional<EntryIdentity> opened = identityOf(made.get(), "");
    if (!opened)
        return targetFailure(errno);
    if (!sameIdentity(entry.made, *opened))
        return targetFailure(0);
    if (const int error = traits.giveGroupAndAttributes(made.get()))
        return targetFailure(error);
    return DiskOutcome{true, 0, false};
}

// The files of a folder handed to the system thread at most at once: a folder of many more
// builds their requests in turns.
constexpr std::size_t kFilesListedAtOnce = 4096;

// Opens the folder at path for calls by name in it, while it is still the entry recorded (the
// source folder listed, or the copy made): -1 where it cannot be opened, or is another. A folder
// exchanged for another meanwhile is not held, and its files are reached by their paths, each
// checked as ever.
int holdFolder(const QByteArray& path, const RecordedEntry& recorded)
{
    Descriptor folder(::open(path.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    EntryIdentity found;
    if (!folder.valid() || !readEntry(folder.get(), "", st, found, recorded.identity.handle.has_value()))
        return -1;
    return isRecordedUnchanged(recorded, st, found) ? folder.release() : -1;
}

// Copies the run of the listed entries from at on that the listing tells files, back to back on a
// system thread (ManyFilesCopy), many in one hand-over, with a yield after each hand-over; at
// moves past each file done. Each file done becomes the entry's child, as copyEntry makes it, told
// to the progress and checked against its source as copyEntry checks it, while the next hand-over
// already copies: the window's thread and the system thread work side by side. A file too long
// for a hand-over is left at at, for copyEntry. The first that fails ends the walk, and the files
// the hand-over beside it copied meanwhile become children too, for the clean-up to remove.
[[gnu::noinline]] DiskOutcome copyFolderFiles(const QByteArray& source, const QByteArray& target,
                                              CopiedEntry& entry, const std::vector<ListedEntry>& listed,
                                              std::size_t& at, CopyRun& run)
{
    const CopyFlush flush = run.flushEachEntry ? run.flush : CopyFlush::None;
    // The two folders are held open while their files copy: each file is reached by its name in
    // them, not through its whole path again. Both stay open until the system thread is done
    // with them: this returns, or a Stop unwinds it, only once no hand-over is under way.
    const Descriptor sourceFolder(holdFolder(source, sourceRecord(entry)));
    const Descriptor targetFolder(holdFolder(target, {entry.made, std::nullopt, false}));
    std::vector<FileOfMany> files;
    files.reserve(std::min(listed.size() - at, kFilesListedAtOnce));
    for (std::size_t i = at; i < listed.size() && listed[i].type == DT_REG && files.size() < kFilesListedAtOnce; ++i) {
        CopyRequest request = fileRequest(childOf(source, listed[i].name), childOf(target, listed[i].name), flush,
                                          CopiedEntry{}, run, true);
        request.smallOnly = true;
        request.sourceFolder = sourceFolder.get();
        request.destinationFolder = targetFolder.get();
        files.push_back({std::move(request), {}, false, {}});
    }
    ManyFilesCopy copy(std::move(files));
    // Makes the entry's child of each file handled not taken yet: recorded, where copied, so that
    // a clean-up removes it; told, where not, what its own clean-up left. After a Stop or a
    // failure only that.
    std::size_t taken = 0;
    const auto take = [&](bool ending) {
        DiskOutcome outcome{true, 0, false};
        for (; taken < copy.handled() && outcome.done; ++taken) {
            const FileOfMany& file = copy.file(taken);
            const QByteArray& name = listed[at + taken].name;
            if (run.progress && !ending) {
                const QString shown = QFile::decodeName(name);
                run.progress(shown, shown);
            }
            entry.children.emplace_back();
            CopiedEntry& child = entry.children.back();
            child.name = name;
            child.readFrom = file.begun;
            outcome = takeFileCopy(file.request, file.copied, file.result, child, run, true);
            if (outcome.done && !ending)
                outcome = sourceFolder.valid()
                              ? sourceAsRead(sourceFolder.get(), child.name.constData(), file.request.source, child)
                              : sourceAsRead(file.request.source, child);
        }
        return outcome;
    };
    // A Stop, or a failure, while a hand-over is under way waits for its file under way and makes
    // a child of each file it copied.
    const auto endAll = [&] {
        copy.stopAndWait();
        take(true);
        at += taken;
    };
    try {
        copy.start();
        while (true) {
            copy.wait();
            // The next hand-over copies while this one's files are taken. A file too long for a
            // hand-over ends the run (copyEntry copies it in pieces), and so does one that failed,
            // or that has several names: each file after it is looked at first, to know it again
            // under another name (copyFileOrName).
            const bool more = copy.goesOn();
            if (more)
                copy.start();
            const DiskOutcome outcome = take(false);
            if (!outcome.done) {
                endAll();
                return outcome;
            }
            if (!more)
                break;
            platform::YieldToNextThread();
        }
    } catch (...) {
        endAll();
        throw;
    }
    at += taken;
    return DiskOutcome{true, 0, false};
}

// Copies the listed entries into the folder's copy, with a yield after each, or after each
// hand-over of many files (copyFolderFiles). The first that fails ends the walk: the copy has
// failed, and all it made goes.
DiskOutcome copyFolderEntries(const QByteArray& source, const QByteArray& target, CopiedEntry& entry,
                              const std::vector<ListedEntry>& listed, CopyRun& run)
{
    entry.children.reserve(listed.size());
    for (std::size_t at = 0; at < listed.size();) {
        if (listed[at].type == DT_REG && run.firstCopies.empty()) {
            const std::size_t before = at;
            const DiskOutcome outcome = copyFolderFiles(source, target, entry, listed, at, run);
            if (!outcome.done)
                return outcome;
            if (at > before)
                continue;
        }
        const ListedEntry& child = listed[at++];
        entry.children.emplace_back();
        const DiskOutcome outcome = copyEntry(childOf(source, child.name), childOf(target, child.name),
                                              entry.children.back(), run, true, child.type);
        if (!outcome.done)
            return outcome;
        platform::YieldToNextThread();
    }
    return DiskOutcome{true, 0, false};
}

// Gives the filled copy its source's lists, permission bits and, last (each entry put in moved
// them), times; then, where each entry is flushed as it is made, flushes it. Opened while it is
// still its owner's alone, so that the source's permission bits cannot keep the copy from
// reading it for the flush.
[[gnu::noinline]] DiskOutcome finishFolder(const QByteArray& target, const SourceTraits& traits, const CopyRun& run)
{
    Descriptor made(::open(target.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!made.valid())
        return targetFailure(errno);
    if (const int error = traits.giveAccess(made.get()))
        return targetFailure(error);
    if (const int error = traits.giveTimes(made.get()))
        return targetFailure(error);
    return run.flushEachEntry ? flushFolder(made.get()) : DiskOutcome{true, 0, false};
}

// The folder copy: lists the source, makes its copy, copies its entries into it, and gives the
// copy what its source keeps. A folder that the copy made itself, met again inside the source
// (a target inside its own source), is not walked: that would copy the copy without end (ELOOP).
DiskOutcome copyFolder(const QByteArray& source, const QByteArray& target, CopiedEntry& entry, CopyRun& run)
{
    if (run.madeFolders.count({entry.device, entry.inode}))
        return sourceFailure(ELOOP);
    FolderListing listing;
    DiskOutcome outcome = listFolder(source, entry, listing, run.sourceGoesNext());
    if (outcome.done)
        outcome = makeFolder(target, entry, run, *listing.traits);
    if (outcome.done)
        outcome = copyFolderEntries(source, target, entry, listing.entries, run);
    if (outcome.done)
        outcome = finishFolder(target, *listing.traits, run);
    return outcome;
}

// Copies one entry, whatever its kind, and checks afterwards that the source is still the
// entry it was when the copy began: a file written to meanwhile has no complete copy.
DiskOutcome copyEntry(const QByteArray& source, const QByteArray& target, CopiedEntry& entry, CopyRun& run,
                      bool inFolder, unsigned char listed)
{
    const CopyFlush fileFlush = inFolder && !run.flushEachEntry ? CopyFlush::None : run.flush;
    const auto tellProgress = [&] {
        if (inFolder && run.progress)
            run.progress(QFile::decodeName(entry.name), QFile::decodeName(nameOf(target)));
    };
    DiskOutcome outcome;
    // Once a file under several names was met, each file is looked at before its copy, to know it
    // again under another name.
    if (listed == DT_REG && run.firstCopies.empty()) {
        // A file by its folder's listing is recorded as its copy opens it, where a look at it
        // first would read its status twice. Should it be a file no more, the copy fails.
        entry.name = nameOf(source);
        tellProgress();
        outcome = copyFileEntry(source, target, fileFlush, entry, run, true);
    } else {
        // A file's or folder's handle, where it is asked at all, is taken where the copy opens it;
        // a link is not opened.
        struct stat st {};
        EntryIdentity identity;
        if (!readEntry(AT_FDCWD, source.constData(), st, identity, false))
            return sourceStopped(source, errno);
        if (S_ISLNK(st.st_mode))
            identity.handle = handleOf(AT_FDCWD, source.constData());
        readSource(entry, nameOf(source), st, identity);
        switch (st.st_mode & S_IFMT) {
        case S_IFREG:
            tellProgress();
            outcome = copyFileOrName(source, target, st, fileFlush, entry, run);
            break;
        case S_IFLNK:
            outcome = copyLink(source, target, st, entry, run);
            break;
        case S_IFDIR:
            return copyFolder(source, target, entry, run);
        default:
            // A FIFO, socket or device has no contents to copy.
            return sourceStopped(source, 0);
        }
    }
    if (!outcome.done)
        return outcome;
    return sourceAsRead(source, entry);
}

// The no-replace rename, or where the file system lacks it, for anything but a folder, a second
// name and then the loss of the old one: either fails on a taken name, so nothing is replaced.
// Where the file system offers neither, nothing is renamed and the outcome is ENOTSUP.
DiskOutcome renameAtOnce(const QByteArray& from, const QByteArray& to, RenameFallback fallback)
{
    const NoReplaceRename renamed =
        renameNoReplaceAt(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), fallback);
    if (renamed.bothNames) {
        // The old name comes back alone when it cannot go.
        ::unlink(to.constData());
        return targetFailure(renamed.error);
    }
    if (renamed.error == 0)
        return DiskOutcome{true, 0, false};
    // The source's own disappearance is no refusal of the disk, nor is a file system without
    // such a rename.
    return renamed.error == ENOENT || renamed.error == ENOTSUP ? sourceFailure(renamed.error)
                                                               : targetFailure(renamed.error);
}

} // namespace

DiskOutcome renameNoReplace(const QString& source, const QString& target)
{
    // Where no atomic way is left, a look that the target is free comes just before the rename.
    // Something made at the target in between would be replaced, so only the rename in place goes
    // this way; a move copies instead, since its copy's create is exclusive (moveItem).
    return renameAtOnce(native(source), native(target), RenameFallback::FreeNameLook);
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
    if (renameLosesItems(from.constData()))
        return copyItem(source, target, progress, CopyFlush::Disk, ways);
    ItemCopy move;
    const auto rename = moveRenameSeam.current();
    move.outcome = rename ? (*rename)(source, target) : renameAtOnce(from, native(target), RenameFallback::SecondName);
    if (!move.outcome.done)
        return copyMayServe(move.outcome.error) ? copyItem(source, target, progress, CopyFlush::Disk, ways) : move;
    move.renamed = true;
    return move;
}

DiskOutcome flushMovedItem(const QString& source, const QString& target)
{
    DiskOutcome outcome{true, 0, false};
    const QByteArray to = native(target);
    const QByteArray from = native(source);
    std::vector<QByteArray> items{to};
    if (folderOf(from) != folderOf(to))
        items.push_back(from);
    for (const QByteArray& item : items) {
        Descriptor folder(openFolderOf(item));
        const DiskOutcome flushed = folder.valid() ? flushFolder(folder.get()) : targetFailure(errno);
        if (!flushed.done && outcome.error == 0) {
            outcome.error = flushed.error;
            outcome.writeRefused = true;
        }
    }
    return outcome;
}

ItemCopy copyItem(const QString& source, const QString& target, const CopyProgress& progress, CopyFlush flush,
                  CopyWays* ways)
{
    ItemCopy copy;
    const QByteArray to = native(target);
    // Opened before anything is written: a flush of the file system through it tells of every
    // write there that failed since.
    Descriptor folder(openFolderOf(to));
    const int folderError = folder.valid() ? 0 : errno;
    CopyWays ownWays;
    CopyRun run{progress, flush, false, {}, {}, {}, ways ? ways : &ownWays, {}};
    run.flushEachEntry = flush == CopyFlush::Disk && folder.valid()
                         && !fileSystemFlushReachesDisk(folder.get());
    // A copy that fails leaves nothing behind, and so does one that a Stop ends at a yield: the
    // target holds what it held before, and a retry finds the name free. Its removal, on the
    // worker's stack with the worker's turns, is finished once begun: a Stop meanwhile waits
    // for its end, so that nothing is left half removed.
    const auto removeMade = [&] {
        if (!run.madeDevice)
            return;
        const platform::StopsHeld finishFirst;
        FolderWalk walk(folderOf(to));
        removeTree(walk, nameOf(to), copy.source, {Removal::Made, {}, {}}, run.cleanUp);
    };
    try {
        copy.outcome = copyEntry(native(source), to, copy.source, run, false);
        // Last, the folder that names the copy: without it a crash could leave the copy whole on
        // the disk and no entry for it. A copied folder's entries wait in the page cache until its
        // last one is in, and then go to the disk together with that folder, in one flush of the
        // file system.
        if (copy.outcome.done && flush == CopyFlush::Disk) {
            const bool wholeFileSystem = copy.source.type == S_IFDIR && !run.flushEachEntry;
            copy.outcome = !folder.valid()  ? targetFailure(folderError)
                           : wholeFileSystem ? flushFileSystem(folder.get())
                                             : flushFolder(folder.get());
        }
    } catch (...) {
        // A Stop at one of the copy's yields ends it as a failed copy, which is told to the
        // caller with what its clean-up left; any other error goes on once all is removed.
        removeMade();
        if (!platform::isStop(std::current_exception()))
            throw;
        copy.outcome = DiskOutcome{false, 0, false};
        copy.stopped = true;
    }
    if (!copy.outcome.done && !copy.stopped)
        removeMade();
    copy.cleanUp = std::move(run.cleanUp);
    return copy;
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
    FolderWalk walk(folderOf(path));
    RemovalReport report;
    const QByteArray copy = native(target);
    removeTree(walk, copied.name, copied, {Removal::Copied, folderOf(copy), nameOf(copy)}, report);
    return report;
}

} // namespace fs
