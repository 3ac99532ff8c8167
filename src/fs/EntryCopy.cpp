// The copy of one entry of an item, whatever its kind: a file through the file copy, a link as a
// link, a later name of a file of several names as a name of its first copy; a folder is only
// looked at here, its tree is the walk's (TreeCopy.cpp). Also what the copy's steps share: where
// the failure of a step lies, the record of what was made, and the checks that a source is still
// the entry it was.

#include "fs/CallSeams.h"
#include "fs/CheckedRemoval.h"
#include "fs/CopyRun.h"
#include "fs/EntryPaths.h"
#include "fs/SourceTraits.h"
#include "fs/VolumeKind.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace fs {
namespace {
CallSeam<CopyEntryCall> copyEntrySeam;
CallSeam<LinkLookedCall> linkLookedSeam;
CallSeam<SourceFolderLookedCall> sourceFolderLookedSeam;
CallSeam<SourceFolderStatusCall> sourceFolderStatusSeam;

} // namespace

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

int openFolderOf(const QByteArray& path)
{
    return ::open(folderOf(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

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

DiskOutcome sourceStopped(const QByteArray& source, int error)
{
    DiskOutcome stopped = DiskOutcome::sourceFailed(error);
    stopped.stoppedBy = SourceStop{QFile::decodeName(source), error};
    return stopped;
}

DiskOutcome madeFailure(int error, const Place& target)
{
    return DiskOutcome::targetFailed(asFullDisk(error, target.folder));
}

namespace {

// A link's contents as read at the place, or the error number of the read that failed.
struct LinkContents {
    QByteArray contents;
    int error = 0;
};

LinkContents readLink(const Place& place, off_t sizeHint)
{
    QByteArray contents(std::max<off_t>(sizeHint, 64) + 1, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::readlinkat(place.folder, place.name(), contents.data(), size_t(contents.size()));
        if (got < 0)
            return {{}, errno};
        if (got < contents.size()) {
            contents.truncate(got);
            return {contents, 0};
        }
        contents.resize(contents.size() * 2);
    }
}

// Keeps the identity of what the copy made as the entry's copy. One on another device than the
// copy's top entry (something mounted onto a folder the copy made) is not known as the copy's:
// the clean-up leaves it.
void keepMadeIdentity(CopiedEntry& entry, CopyRun& run, const EntryIdentity& made)
{
    if (!run.madeDevice)
        run.madeDevice = made.device;
    if (made.device == *run.madeDevice)
        entry.made = made;
}

MadeLook lookAtMade(const Place& place, mode_t type)
{
    const EntryLook byName = readEntry(place.folder, place.name());
    MadeLook look{byName.error == 0 ? std::make_optional(byName.identity) : std::nullopt, byName.error, true};
    if (look.lookError != 0 && look.lookError != ENOENT) {
        const Descriptor made(::openat(place.folder, place.name(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        const EntryLook opened = made.valid() ? readEntry(made.get(), "") : EntryLook{errno, {}, {}};
        if (opened.error == 0)
            look.made = opened.identity;
    }
    if (look.made && look.made->type != type)
        look.made.reset();
    return look;
}

// Records what a look at the entry's copy at the place found (lookAtMade): the clean-up of a
// failed copy removes it by this. Where its status could not be read even through a
// descriptor, it stays, named with the reason; where nothing, or another entry, stands under its
// name right after it was made, someone moved it elsewhere (another user, where the folder lets
// her rename its entries), and it is named for the user to find it. Done where the look shows the
// copy whole; else failed at the target, with the look's error (0 for another entry).
DiskOutcome recordMadeLook(CopiedEntry& entry, CopyRun& run, const Place& place, const MadeLook& look)
{
    if (look.made)
        keepMadeIdentity(entry, run, *look.made);
    else if (look.lookError != 0 && look.lookError != ENOENT)
        run.cleanUp.leftBehind.push_back({QFile::decodeName(place.path), RemovalOutcome::Refused, look.lookError});
    else if (look.looked)
        run.cleanUp.leftBehind.push_back({QFile::decodeName(place.path), RemovalOutcome::Moved, 0});
    return look.made && look.lookError == 0 ? DiskOutcome::ok() : DiskOutcome::targetFailed(look.lookError);
}

} // namespace

DiskOutcome recordMadeAt(CopiedEntry& entry, CopyRun& run, const Place& place)
{
    return recordMadeLook(entry, run, place, lookAtMade(place, entry.type));
}

namespace {

// Records when the copy's entry at the place (a link, or a later name of a file) last changed,
// while its name still names it, where the file system gives neither a handle nor a birth time:
// that alone then tells it from an entry made later under its number.
void recordChangeOfMade(CopiedEntry& entry, const Place& place)
{
    struct stat st {};
    if (entry.made.type != 0 && !entry.made.handle && !entry.made.born.known()
        && ::fstatat(place.folder, place.name(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_ino == entry.made.inode)
        entry.made.lastOwnChange = st.st_ctim;
}

// st: the link's status, read before its contents (reading them may move its access time).
DiskOutcome copyLink(const Place& source, const Place& target, const struct stat& st, CopiedEntry& entry,
                     CopyRun& run)
{
    if (const auto told = linkLookedSeam.current())
        (*told)(source.path);
    const LinkContents read = readLink(source, st.st_size);
    // One that is a link no more (EINVAL: another entry took its name since the look) changed: it
    // is not named as an entry the copy could not read.
    if (read.error != 0)
        return read.error == EINVAL ? DiskOutcome::sourceFailed(read.error) : sourceStopped(source.path, read.error);
    // symlinkat refuses a taken name: nothing is replaced, and nothing is followed.
    if (::symlinkat(read.contents.constData(), target.folder, target.name()) != 0)
        return madeFailure(errno, target);
    if (const DiskOutcome recorded = recordMadeAt(entry, run, target); !recorded.done)
        return recorded;
    recordChangeOfMade(entry, target);
    const LinkContents copied = readLink(target, st.st_size);
    if (copied.error != 0)
        return DiskOutcome::targetFailed(copied.error);
    if (copied.contents != read.contents)
        return DiskOutcome::targetFailed(0);
    if (!run.targetRunByTheKernel)
        run.targetRunByTheKernel = VolumeKind::of(target.folder).runByTheKernel();
    const int error = giveLinkTimes(target.folder, target.name(), st, *run.targetRunByTheKernel);
    recordChangeOfMade(entry, target);
    return error ? DiskOutcome::targetFailed(error) : DiskOutcome::ok();
}

} // namespace

CopyRequest fileRequest(const Place& source, const Place& target, CopyFlush flush, const CopiedEntry& entry,
                        const CopyRun& run, SourceRecord record)
{
    return CopyRequest{.source = source.path,
                       .destination = target.path,
                       .flush = flush,
                       .recorded = record == SourceRecord::AsItOpens ? std::nullopt
                                                                     : std::make_optional(sourceRecord(entry)),
                       .withHandle = run.sourceGoesNext(),
                       .recordAsItOpens = record == SourceRecord::AsItOpens,
                       .ways = run.ways,
                       .sourceFolder = source.folder,
                       .destinationFolder = target.folder};
}

FirstCopies::Known firstCopyOf(const CopyRequest& request, const CopyResult& result, const QByteArray& top)
{
    const struct stat& read = result.readStatus;
    return {request.destination.mid(top.size() + 1), result.made, {read.st_size, read.st_mtim, read.st_ctim}};
}

DiskOutcome takeFileCopy(const CopyRequest& request, bool copied, const CopyResult& result, CopiedEntry& entry,
                         CopyRun& run, SourceRecord record)
{
    if (!copied) {
        noteFileCleanUp(request, result, run);
        const int error = result.failure.error;
        if (result.failure.atMadeFile)
            return madeFailure(error, Place{request.destinationFolder, request.destination});
        return error ? sourceStopped(request.source, error) : DiskOutcome::sourceFailed(0);
    }
    // The handle and status-change time of the very file read, from the descriptor the copy held.
    if (record == SourceRecord::AsItOpens) {
        readSource(entry, entry.name, result.readStatus, result.read);
    } else {
        entry.handle = result.read.handle;
        entry.statusChanged = result.readStatus.st_ctim;
    }
    keepMadeIdentity(entry, run, result.made);
    // A file under several names: its later names within the item become names of this copy.
    // The system thread of a folder's small files knows it already.
    if (result.readStatus.st_nlink > 1 && entry.made.type != 0 && request.destination.size() > run.top.size()) {
        std::vector<CopiedEntry*>* names = run.firstCopies.namesOf(entry.device, entry.inode);
        if (!names) {
            run.firstCopies.add(entry.device, entry.inode, firstCopyOf(request, result, run.top));
            names = run.firstCopies.namesOf(entry.device, entry.inode);
        }
        if (names->empty())
            names->push_back(&entry);
    }
    return DiskOutcome::ok();
}

namespace {

// Copies a file entry of the item through the file copy (fileRequest, takeFileCopy).
DiskOutcome copyFileEntry(const Place& source, const Place& target, CopyFlush flush, CopiedEntry& entry,
                          CopyRun& run, SourceRecord record)
{
    CopyRequest request = fileRequest(source, target, flush, entry, run, record);
    // A Stop that ends it: what its clean-up left, or could not give back its name, is still to
    // be told.
    request.stopped = [&](const CopyResult& soFar) { noteFileCleanUp(request, soFar, run); };
    ::clock_gettime(CLOCK_REALTIME, &entry.readFrom);
    const CopyResult result = copyFile(request);
    return takeFileCopy(request, result.copied, result, entry, run, record);
}

// Whether the file under the new name at target, a second name of the first copy (first, within
// the item's copy) on a volume that gives each name a node of its own, is that copy as far as
// the volume keeps anything of it: its type, bits, owner, length and modification time, on the
// same device. Nothing else is told on such a volume: a FUSE program numbers its nodes by their
// names (libfuse 2 volumes, sshfs), or gives each name a handle of its own (bindfs).
bool keepsWhatItsFirstCopyKeeps(int itemCopy, const FirstCopies::Known& first, const Place& target)
{
    struct stat made {};
    struct stat named {};
    return ::fstatat(itemCopy, first.within.constData(), &made, AT_SYMLINK_NOFOLLOW) == 0
           && ::fstatat(target.folder, target.name(), &named, AT_SYMLINK_NOFOLLOW) == 0
           && made.st_dev == first.made.device && named.st_dev == made.st_dev && S_ISREG(named.st_mode)
           && named.st_mode == made.st_mode && named.st_uid == made.st_uid && named.st_gid == made.st_gid
           && named.st_size == made.st_size && sameTime(named.st_mtim, made.st_mtim);
}

// A look at a later name just made at target (linkLaterName) that asks no handle where the
// target's volume is run by the kernel and the look proves the name the first copy's by its
// birth time: the two names are one file there, whose handle the first copy's look read. Where
// the volume is another (a FUSE program may give each name a handle of its own), or the look
// proves nothing, it is lookAtMade's, the handle asked.
MadeLook lookAtLaterName(const FirstCopies::Known& first, const Place& target, bool targetRunByTheKernel)
{
    if (targetRunByTheKernel && first.made.born.known() && first.made.handle) {
        EntryLook look = readEntry(target.folder, target.name(), Handle::Skipped);
        if (look.error == 0 && S_ISREG(look.status.st_mode)
            && matchIdentity(first.made, look.identity) == IdentityMatch::Proven) {
            look.identity.handle = first.made.handle;
            return MadeLook{look.identity, 0, true};
        }
    }
    return lookAtMade(target, S_IFREG);
}

} // namespace

LaterName linkLaterName(int itemCopy, const FirstCopies::Known& first, const Place& target, const struct stat& source,
                        std::optional<bool>& targetRunByTheKernel)
{
    LaterName later;
    if (source.st_size != first.source.size || !sameTime(source.st_mtim, first.source.modified)
        || !sameTime(source.st_ctim, first.source.statusChanged)) {
        later.outcome = DiskOutcome::sourceFailed(0);
        return later;
    }
    if (::linkat(itemCopy, first.within.constData(), target.folder, target.name(), 0) != 0) {
        const int error = errno;
        later.linksTaken = !secondNamesRefused(error);
        later.outcome = madeFailure(error, target);
        return later;
    }
    // A link made stands on the item copy's volume.
    if (!targetRunByTheKernel)
        targetRunByTheKernel = VolumeKind::of(itemCopy).runByTheKernel();
    later.look = lookAtLaterName(first, target, *targetRunByTheKernel);
    if (!later.look.made || later.look.lookError != 0) {
        later.outcome = DiskOutcome::targetFailed(later.look.lookError);
    } else if (!sameIdentity(first.made, *later.look.made)) {
        // A volume that gives each name a node of its own shows the new name as another entry:
        // there it is judged by what the volume keeps, and known for the clean-up by its own
        // identity (its handle, which FUSE gives each node; where nothing proves it, the
        // clean-up leaves it and names it).
        later.ownNode = !VolumeKind::of(target.folder).secondNameKeepsItsNumber()
                        && keepsWhatItsFirstCopyKeeps(itemCopy, first, target);
        if (!later.ownNode)
            later.outcome = DiskOutcome::targetFailed(0);
    }
    // The new name moved the copy's status-change time, which tells it, where nothing finer does,
    // from a file made later under its number.
    struct stat st {};
    if (later.outcome.done && !later.ownNode && first.made.lastOwnChange
        && ::fstatat(target.folder, target.name(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_ino == first.made.inode)
        later.changed = st.st_ctim;
    return later;
}

DiskOutcome takeLaterName(CopiedEntry& entry, CopyRun& run, const Place& target, const LaterName& later,
                          int sourceFolder)
{
    if (!later.linksTaken)
        return later.outcome;
    const DiskOutcome recorded = recordMadeLook(entry, run, target, later.look);
    if (!recorded.done && later.outcome.done)
        return recorded;
    std::vector<CopiedEntry*>* names = run.firstCopies.namesOf(entry.device, entry.inode);
    if (!later.outcome.done || !names || names->empty())
        return later.outcome.done ? DiskOutcome::targetFailed(0) : later.outcome;
    entry.readFrom = names->front()->readFrom;
    auto shared = run.namesShareHandles.find(entry.device);
    if (shared == run.namesShareHandles.end())
        shared = run.namesShareHandles.emplace(entry.device, VolumeKind::of(sourceFolder).runByTheKernel()).first;
    entry.handle = shared->second ? names->front()->handle : std::nullopt;
    names->push_back(&entry);
    if (later.changed) {
        for (CopiedEntry* name : *names)
            name->made.lastOwnChange = later.changed;
    }
    return DiskOutcome::ok();
}

namespace {

// Copies a file entry (st, its status), or where it is a file met again under another name, makes
// it a second name of its first copy (linkLaterName); where the target's volume takes no second
// names, it is copied as any other file.
DiskOutcome copyFileOrName(const Place& source, const Place& target, const struct stat& st, CopyFlush flush,
                           CopiedEntry& entry, CopyRun& run)
{
    if (st.st_nlink > 1) {
        if (const std::optional<FirstCopies::Known> first = run.firstCopies.find(st.st_dev, st.st_ino)) {
            const int itemCopy = run.targets.item();
            const LaterName later =
                apart([&] { return linkLaterName(itemCopy, *first, target, st, run.targetRunByTheKernel); });
            if (later.linksTaken)
                return takeLaterName(entry, run, target, later, source.folder);
        }
    }
    return copyFileEntry(source, target, flush, entry, run, SourceRecord::Given);
}

} // namespace

DiskOutcome flushFolder(int folder)
{
    if (const int error = flushToDisk(folder))
        return DiskOutcome::targetFailed(error);
    return DiskOutcome::ok();
}

DiskOutcome flushFileSystem(int folder)
{
    if (const int error = flushFileSystemToDisk(folder))
        return DiskOutcome::targetFailed(error);
    return DiskOutcome::ok();
}

DiskOutcome sourceAsLooked(const QByteArray& source, const CopiedEntry& entry, const EntryLook& after)
{
    if (after.error != 0)
        return sourceStopped(source, after.error);
    if (!isRecordedUnchanged(sourceRecord(entry), after.status, after.identity))
        return DiskOutcome::sourceFailed(0);
    return DiskOutcome::ok();
}

namespace {

// The same, by a look at the source's name now.
DiskOutcome sourceAsRead(const Place& source, const CopiedEntry& entry)
{
    return sourceAsLooked(source.path, entry, readEntry(source.folder, source.name(), Handle::Skipped));
}

} // namespace

DiskOutcome copyEntry(const Place& source, const Place& target, CopiedEntry& entry, CopyRun& run, EntryOf of,
                      unsigned char listed)
{
    if (of == EntryOf::Folder) {
        if (const auto told = copyEntrySeam.current())
            (*told)(source.path);
    }
    const CopyFlush fileFlush = of == EntryOf::Folder && !run.flushEachEntry ? CopyFlush::None : run.flush;
    const auto tellProgress = [&] {
        if (of == EntryOf::Folder && run.progress)
            run.progress(QFile::decodeName(entry.name), QFile::decodeName(target.name()));
    };
    DiskOutcome outcome;
    // Once a file under several names was met, each file is looked at before its copy, to know it
    // again under another name.
    if (listed == DT_REG && run.firstCopies.empty()) {
        // A file by its folder's listing is recorded as its copy opens it, where a look at it
        // first would read its status twice. Should it be a file no more, the copy fails.
        entry.name = source.name();
        tellProgress();
        outcome = copyFileEntry(source, target, fileFlush, entry, run, SourceRecord::AsItOpens);
    } else {
        // A file's or folder's handle, where it is asked at all, is taken where the copy opens it;
        // a link is not opened.
        EntryLook look = apart([&] {
            EntryLook read = readEntry(source.folder, source.name(), Handle::Skipped);
            if (read.error == 0 && S_ISLNK(read.status.st_mode))
                read.identity.handle = handleOf(source.folder, source.name());
            return read;
        });
        if (look.error != 0)
            return sourceStopped(source.path, look.error);
        struct stat& st = look.status;
        const EntryIdentity& identity = look.identity;
        if (S_ISDIR(st.st_mode)) {
            if (const auto told = sourceFolderStatusSeam.current())
                (*told)(source.path, st);
        }
        readSource(entry, source.name(), st, identity);
        switch (st.st_mode & S_IFMT) {
        case S_IFREG:
            tellProgress();
            outcome = copyFileOrName(source, target, st, fileFlush, entry, run);
            break;
        case S_IFLNK:
            outcome = apart([&] { return copyLink(source, target, st, entry, run); });
            break;
        case S_IFDIR:
            if (const auto told = sourceFolderLookedSeam.current())
                (*told)(source.path);
            return DiskOutcome::ok();
        default:
            // A FIFO, socket or device has no contents to copy.
            return sourceStopped(source.path, 0);
        }
    }
    if (!outcome.done)
        return outcome;
    return apart([&] { return sourceAsRead(source, entry); });
}

void setCopyEntryCall(CopyEntryCall call)
{
    copyEntrySeam.set(std::move(call));
}

void setLinkLookedCall(LinkLookedCall call)
{
    linkLookedSeam.set(std::move(call));
}

void setSourceFolderLookedCall(SourceFolderLookedCall call)
{
    sourceFolderLookedSeam.set(std::move(call));
}

void setSourceFolderStatusCall(SourceFolderStatusCall call)
{
    sourceFolderStatusSeam.set(std::move(call));
}

} // namespace fs
