#pragma once
// The copy of one file, or of many small files together: a clone where the file system can make
// one, else the kernel's copy, holes kept, else a read/write loop; what the copy keeps of its
// source; its flush to the disk. Paths are absolute; an empty path stands for an absent handle.

#include "fs/CheckedRemoval.h"
#include "fs/EntryIdentity.h"
#include "platform/Threads.h"

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace fs {

// Why a copy failed.
struct CopyFailure {
    // A call on the source failed (its open, a read, a look at its status): it could not be read;
    // or, with no error, the source is no regular file, or changed meanwhile.
    static CopyFailure ofSource(int error) { return {error, false}; }
    // A call that made, wrote, flushed or closed the file the copy made failed; or, with no error,
    // that file changed meanwhile, or does not stand under its name with the source's length.
    static CopyFailure ofMadeFile(int error) { return {error, true}; }

    // The system's error number of the call that failed; 0 for none.
    int error = 0;
    // The failure was at the file the copy made (ofMadeFile), not at its source.
    bool atMadeFile = false;
    // What the clean-up did with the file the copy made: removed it, or found another program's
    // file under its name, or left it where it could not prove it its own or remove it (or read
    // its status even through the descriptor the copy held: Refused, with that error); where it
    // set one aside, asideName is the whole path it stands at now.
    RemovalOutcome cleanUp{RemovalOutcome::Removed, RemovalOutcome::Changed, 0, {}, 0};
};

enum class CopyFlush {
    None, // the copy may still wait in the page cache when the call returns
    Disk, // the copy, its contents and its attributes, is on the disk (flushToDisk) before it
          // is closed; a failure of the flush fails the copy
};

// What the copies of one run have learnt of the file systems they copy between: that one cannot
// clone, or that the kernel cannot copy from the one to the other, and the slowest rate bytes
// went from the one's disk to the other. Each refusal is then asked once per pair of file
// systems, where each file of a folder would ask it again, and be refused again, before its bytes
// went by reads and writes; the rate bounds what one call of a later copy asks of the disk.
class CopyWays {
public:
    bool mayClone(dev_t from, dev_t to) const { return !refused(from, to).clone; }
    bool mayCopyInKernel(dev_t from, dev_t to) const { return !refused(from, to).kernel; }
    // A refusal of that kind (error) from the file system or the kernel: one that says it cannot
    // at all, or not between those two, is remembered; any other is the file's own.
    void cloneRefused(dev_t from, dev_t to, int error);
    void kernelCopyRefused(dev_t from, dev_t to, int error);
    // In bytes a second; 0 where none was seen yet.
    double slowestRate(dev_t from, dev_t to) const;
    void rateSeen(dev_t from, dev_t to, double bytesPerSecond);

private:
    struct Refused {
        bool clone = false;
        bool kernel = false;
    };
    Refused refused(dev_t from, dev_t to) const;
    std::map<std::pair<dev_t, dev_t>, Refused> refused_;
    std::map<std::pair<dev_t, dev_t>, double> slowest_;
};

struct CopyResult;

// One file to copy, and what the caller asks of the copy beside its bytes.
struct CopyRequest {
    // The source file and the new file to make, both absolute paths as their bytes on disk, as a
    // folder copy lists its entries' names. An empty path fails the copy.
    QByteArray source;
    QByteArray destination;
    CopyFlush flush = CopyFlush::None;
    // The source as the caller read it, where it did: a file opened that is not that entry,
    // unchanged (another program exchanged it meanwhile), fails the copy before its first byte,
    // and the source is kept.
    std::optional<RecordedEntry> recorded = std::nullopt;
    // The handle of the file the copy reads, beside its birth time, for a caller that removes the
    // source next, to tell it from a later file under its number (some volumes stamp birth times
    // from a coarse clock).
    bool withHandle = false;
    // Where no record is given, that the source be recorded as the copy opens it, for the caller
    // to check after the copy: it is then opened only where it is a regular file, never through
    // a link.
    bool recordAsItOpens = false;
    // What the copies of the caller's run have learnt so far of the file systems, which learns
    // from this one; where none is given, the copy tries every way.
    CopyWays* ways = nullptr;
    // Where given, told on the copy's thread, as a Stop unwinds the copy, of what the copy did
    // (its result so far): what its clean-up did with the file it made, and that file's identity.
    std::function<void(const CopyResult& soFar)> stopped = {};
    // Copy only a source of kSmallFile bytes or fewer: a longer one fails the copy before it
    // makes anything, with tooLong set, for the caller to copy it on its own.
    bool smallOnly = false;
    // Where given, asked of a source of several names once it is opened, with its identity and
    // status as opened (as the result tells them: read and readStatus): true where the caller
    // makes the destination a name of the copy of a file met before under another name, which
    // ends the copy before it makes anything, with severalNames set; false where the source is
    // to be copied.
    std::function<bool(const EntryIdentity& read, const struct stat& readStatus)> namedElsewhere = {};
    // Open descriptors of the folders the source and the destination lie in, where the caller
    // holds them (open until the copy returns; O_PATH serves): the file is then opened, made and
    // looked at by its last name in that folder, not reached through its whole path again; -1
    // for none. A folder copy holds them for the many files of a folder.
    int sourceFolder = -1;
    int destinationFolder = -1;
};

// A file of this many bytes or fewer takes less time to move than to open and make: such files
// copy back to back on one system thread, many in one hand-over (ManyFilesCopy).
constexpr off_t kSmallFile = 64 << 10;

// What a copy did.
struct CopyResult {
    // The copy is complete: the destination exists with the source's length.
    bool copied = false;
    // Where it failed, why; and what its clean-up did with the file it made, told also where a
    // Stop unwound the copy (to the request's stopped).
    CopyFailure failure;
    // Where it is complete: the copy's identity, so a caller whose later step fails can remove
    // it (where it failed after making its file: that file's, which its clean-up removed or
    // left); and the file it read, as it opened it, taken from its descriptor (its handle where
    // withHandle asked for it).
    EntryIdentity made;
    EntryIdentity read;
    struct stat readStatus {};
    // A source longer than a request for small files alone took (smallOnly): nothing was made.
    bool tooLong = false;
    // A source of several names whose destination the caller made a name of another copy
    // (namedElsewhere): nothing was made, and read and readStatus tell the file as it was opened.
    bool severalNames = false;
};

// Copies the request's source file to its destination, a new file, and tells how it went: copied
// where the destination then exists with the source's length. The bytes move as cp moves them: a
// clone where the file system can make one, else inside the kernel, else by reads and writes;
// holes stay holes (ByteMover). From a worker, the calls that move them run on a system thread
// while the worker waits, parked (platform::runOnSystemThread), in pieces that each take a bounded
// time, so a slow disk holds neither the window nor a Stop; elsewhere (on a system thread that
// copies files for a worker, ManyFilesCopy) they run where it is called. So do the source's open
// and looks and the copy's last steps (its times, its close and the look at its name), a step's
// calls in one hand-over (offTheWindow): a source that stalls holds neither the window nor its
// Stop, which takes effect once the stalled call has ended; the flush is handed over on its own
// (flushToDisk). The copy is made and given its access on the caller's thread, back to back. A
// source that tells a length of 0 (/proc's files) is read until it ends.
// The destination is made exclusively and open to its owner alone (nothing is replaced, no link
// followed); it takes who may use it and its attributes before its first byte, and its times
// after its last (SourceTraits).
// Not copied where a path is empty, the source is no readable regular file (or not the one
// recorded), the destination's name is taken, any step fails (a write, the setting of its times, its flush,
// its close), or the source's or the copy's length changed meanwhile. A copy that fails, or that a
// Stop unwinds, removes the file it made while its name still names it, proven so by more than
// its number and a time to the second (FolderWalk), so a retry finds the name free.
CopyResult copyFile(const CopyRequest& request);
// The same for a caller that wants only whether the file was copied: both paths as the program
// names them, nothing asked beside the bytes.
bool copyFile(const QString& source, const QString& destination);

// One file of the files that a ManyFilesCopy copies, and how its copy went: copied, or where not,
// why (result.failure; result.tooLong for a file it left to be copied on its own). begun: when the
// copy began to read it. named: a file of several names whose destination was made a name of the
// copy of a file met before (NamesOfOneFile), which copied tells the outcome of.
struct FileOfMany {
    CopyRequest request;
    CopyResult result;
    bool copied = false;
    struct timespec begun {};
    bool named = false;
};

// What a ManyFilesCopy does with each file of several names it meets, asked where it copies the
// files (on its system thread, for a worker): the caller knows which files it has copied before
// under another name.
class NamesOfOneFile {
public:
    // The files' index-th, of several names, as it was opened (file.result.read and readStatus):
    // true where this made its destination a name of the copy of a file met before, or failed
    // to, with file.copied set to how it went; false where it is to be copied as a file.
    virtual bool madeName(std::size_t index, FileOfMany& file) = 0;
    // The files' index-th, of several names, was copied: its later names may be made names of
    // its copy.
    virtual void copied(std::size_t index, const FileOfMany& file) = 0;

protected:
    ~NamesOfOneFile() = default;
};

// Copies the files in their order, from a worker back to back on one system thread, in
// hand-overs of about a piece's time and one file at least (elsewhere right here): many small
// files cost one hand-over, not one each, and none of their calls runs on the window's thread.
// A hand-over goes on beside the worker (start), which meanwhile takes what the one before
// copied, and then waits for it (wait): the worker's work on each file and the copies overlap.
// Where names is given, each file of several names goes to it first, and is copied only where
// it makes no name of a copy made before (it stays alive until the copy is destroyed). A
// hand-over ends after a file whose copy failed, and before a file that a request for small
// files alone (smallOnly) finds too long, told by its result and left untouched; after either no
// other follows (goesOn).
class ManyFilesCopy {
public:
    explicit ManyFilesCopy(std::vector<FileOfMany> files, NamesOfOneFile* names = nullptr);
    // Stops and waits for a hand-over still under way (stopAndWait), so that no file is copied
    // once it has gone. A caller that must know each copy made has waited for it before.
    ~ManyFilesCopy();
    ManyFilesCopy(const ManyFilesCopy&) = delete;
    ManyFilesCopy& operator=(const ManyFilesCopy&) = delete;

    // The files; those before handled() are the caller's to read, a hand-over under way or not.
    const FileOfMany& file(std::size_t i) const;
    // How many files the hand-overs waited for have copied, or tried and failed (the last).
    std::size_t handled() const { return handled_; }
    // Whether a further hand-over has files to copy: files are left, the last handled was copied
    // (or named), and the next is not one left as too long.
    bool goesOn() const;
    // Starts the next hand-over, from the first file not handled, and returns at once. None may
    // be under way.
    void start();
    // Waits for the hand-over under way (none: returns at once) and counts what it handled. A Stop
    // during the wait unwinds only once the file under way is copied, or failed and removed, with
    // handled() counting it, so that the caller knows each copy made.
    void wait();
    // Has the hand-over under way stop after the file it copies now and waits for that, as wait
    // does, a Stop meanwhile included: for a caller that ends the copy on a failure of its own, or
    // a Stop, while one runs. No further hand-over goes on.
    void stopAndWait();

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    platform::SystemCallUnderWay underWay_;
    std::size_t handled_ = 0;
};

// Writes the open file or folder out to the disk, its contents and its attributes (fsync); 0 on
// success, else the error number of the failure. From a worker the flush runs on a system
// thread while the worker waits (platform::runOnSystemThread), so the window keeps redrawing
// and answering Stop however long the disk takes. The flush holds a descriptor of its own, so
// the caller may close its own, or be unwound by a Stop, while the flush still runs.
int flushToDisk(int descriptor);
// Writes out to the disk all that the file system of the open file or folder holds (syncfs): one
// flush for many entries, however many there are. Its failure tells of every write to that file
// system that failed since the descriptor was opened, so the caller opens it before it writes what
// the flush is to cover. 0 or an error number; on a system thread, as flushToDisk. It reaches the
// disk only where the volume says so (VolumeKind::fileSystemFlushReachesDisk).
int flushFileSystemToDisk(int descriptor);

} // namespace fs
