#pragma once
// The seams through which tests reach the file-system code's calls to the system. A test puts a
// call in place of the system's (or beside it, to be told of a moment) to see or change what the
// file system answers: a refusal, a slow disk, an entry changed by another program right then. An
// empty call puts the system's back. A call put in place serves every call that starts after it,
// on whatever thread that runs; one under way keeps the call it began with even where a test
// replaces it meanwhile. Where no test set a seam, the system's call is made directly.
// It needs neither Qt nor the rest of fs/: what a copy keeps of its source, built without them,
// reads its seams here too.

#include <atomic>
#include <cstddef>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <sys/types.h>

class QByteArray;
class QString;
struct file_handle;
struct stat;
struct statx;

namespace fs {

struct DiskOutcome;
struct NoReplaceRename;

// One seam: the call a test put in place, held where readers on any thread take it. Setting and
// reading are atomic; what a reader took stays alive while it runs. Where nothing is put, a read
// is one load of a flag, so a seam costs nothing on a copy's path of many small files; where a
// call is put, a read takes a lock held for no more than the copy of a pointer. (The standard
// library's atomic shared_ptr would serve too, but the one of GCC 12 reads its pointer without
// ordering it before the next store, a data race that ThreadSanitizer reports.)
template <typename Call>
class CallSeam {
public:
    // The call put in place, or none where the system's serves.
    std::shared_ptr<const Call> current() const
    {
        if (!put_.load(std::memory_order_acquire))
            return {};
        const std::lock_guard<std::mutex> reading(lock_);
        return call_;
    }

    // Puts call in place for every call that starts after this; an empty call takes it away.
    void set(Call call)
    {
        std::shared_ptr<const Call> replaced = call ? std::make_shared<const Call>(std::move(call)) : nullptr;
        const std::lock_guard<std::mutex> setting(lock_);
        call_.swap(replaced);
        put_.store(call_ != nullptr, std::memory_order_release);
        // replaced, the call taken away, goes after the lock is released, unless a reader still
        // runs it.
    }

private:
    std::atomic<bool> put_{false};
    mutable std::mutex lock_;
    std::shared_ptr<const Call> call_;
};

// --- The checked removal (CheckedRemoval)

// Told of every removal at two moments, on the thread of the removal, for tests that change
// what is on disk right there: the looked call right after the look under the entry's own name
// (before anything is done to it), and the checked call right after the check of the entry set
// aside (before its removal or its return), while its own name is free. Each gets the folder's
// descriptor, the entry's own name and whether the entry is the one recorded.
using RemovalCheckedCall = std::function<void(int folder, const QByteArray& name, bool recorded)>;
void setRemovalLookedCall(RemovalCheckedCall call);
void setRemovalCheckedCall(RemovalCheckedCall call);

// Told on the removal's worker right before each batch of a folder's entries goes to the
// removal's system thread, with the number of entries in it. For tests, which change what stands
// at the target between two batches, and benchmarks, which count the entries of a batch.
using RemovalBatchCall = std::function<void(std::size_t entries)>;
void setRemovalBatchCall(RemovalBatchCall call);

// --- The disk actions of an item (TreeCopy, EntryCopy, ItemMove)

// What a move tries first: the rename that refuses a taken target at once (renameNoReplace
// without its last check; ENOTSUP where the file system offers none). A call put in its place
// lets a test make a move on one file system take the copy's path, as another file system would
// (EXDEV).
using MoveRenameCall = std::function<DiskOutcome(const QString& source, const QString& target)>;
void setMoveRenameCall(MoveRenameCall call);

// Told right before a folder copy goes on to an entry that it copies on its own (a folder, a
// link, a file met after one of several names, or too long to go with many small files), with
// the entry's source path, on the copy's thread. For tests, which change what stands in the
// item's folders, or in the copy's, right between two of its steps.
using CopyEntryCall = std::function<void(const QByteArray& source)>;
void setCopyEntryCall(CopyEntryCall call);

// Told right after a copy made a folder, before it looks at it, with its path, on the copy's
// thread. For tests, which put another folder in its place.
using FolderMadeCall = std::function<void(const QByteArray& target)>;
void setFolderMadeCall(FolderMadeCall call);

// Told right after a copy looked at a link, before it reads it, with the link's source path, on
// the copy's thread. For tests, which put a folder in its place.
using LinkLookedCall = std::function<void(const QByteArray& source)>;
void setLinkLookedCall(LinkLookedCall call);

// Told right after a copy looked at a source folder, before it opens it, with the folder's source
// path, on the copy's thread. For tests, which put another folder, or a link, in its place.
using SourceFolderLookedCall = std::function<void(const QByteArray& source)>;
void setSourceFolderLookedCall(SourceFolderLookedCall call);

// Told of the status a copy's look at a source folder found, with the folder's source path, on
// the copy's thread; the call may change it. For tests, which make a folder look like one of the
// folders it lies in: a tree that holds itself, as a volume that lists a folder inside itself
// would give.
using SourceFolderStatusCall = std::function<void(const QByteArray& source, struct stat& status)>;
void setSourceFolderStatusCall(SourceFolderStatusCall call);

// --- The identity of entries (EntryIdentity)

// The call that reads an entry's handle, in place of the system's name_to_handle_at (same
// arguments and result), for tests that take handles away, as a system whose filter forbids the
// call does.
using HandleCall = std::function<int(int folder, const char* name, struct file_handle* handle, int* mount, int flags)>;
void setHandleCall(HandleCall call);

// The call that reads an entry's status for readEntry and the like, in place of the
// system's statx (same arguments and result), for tests that refuse it as a FUSE volume's program
// or a pulled disk may.
using StatusCall = std::function<int(int folder, const char* name, int flags, unsigned mask, struct statx* status)>;
void setStatusCall(StatusCall call);

// --- The file copy (FileCopy)

// The system call a flush makes: fsync, which writes the attributes too (fdatasync would not),
// or for a whole file system, syncfs.
using SystemFlush = int (*)(int descriptor);
// What runs each flush, on the flush's system thread: given a descriptor and the system call
// to make (it returns 0, or -1 with errno set), it returns 0 or an error number. A call put in
// its place lets a test see what is flushed, by which call and when, and make a flush fail.
using FlushCall = std::function<int(int descriptor, SystemFlush system)>;
void setFlushCall(FlushCall call);

// The system call that moves a piece of a copy's bytes inside the kernel: copy_file_range with
// the offsets given, as the system takes it (the bytes moved, or -1 with errno set). A call put in
// its place lets a test make the kernel refuse at any piece, as an old kernel or another file
// system does, or take long, as a slow disk does. It is made where the copy's bytes move: on a
// system thread, and after a Stop perhaps once more, after the copy's caller has gone on.
using KernelCopyCall = std::function<ssize_t(int from, off_t* fromOffset, int to, off_t* toOffset, size_t length)>;
void setKernelCopyCall(KernelCopyCall call);

// A call that the file copy makes on the file it made: a write of its bytes (pwrite), the setting
// of its times, or a close: of the descriptor its bytes moved through on a system thread, where
// they did, then of its own.
enum class DestinationStep { Write, Times, Close };
// The system's own call for a step: it returns what the system's returns (bytes written, or 0),
// or -1 with errno set. Its close releases the descriptor whatever it returns.
using SystemDestinationCall = std::function<ssize_t()>;
// What makes each such call: given the step and the system's call, it returns as the system's
// would. A call put in its place lets a test make a write answer 0, fail or take long, a time set
// or a close fail, or change the file right after its close. A write is made where the copy's
// bytes move, as the kernel's copy is (KernelCopyCall).
using DestinationCall = std::function<ssize_t(DestinationStep step, const SystemDestinationCall& system)>;
void setDestinationCall(DestinationCall call);

// Told of every source right before the copy opens it, on the copy's thread. For tests, which
// exchange the source with another file there.
using SourceOpenCall = std::function<void(const QByteArray& source)>;
void setSourceOpenCall(SourceOpenCall call);

// Told each time a copy asks the page cache what it holds of its source (a map of it, a look at
// its pages, an unmap), with the range asked, where the copy's bytes move. For tests, which count
// the questions: a file that one piece covers is never asked.
using PageCacheAskedCall = std::function<void(off_t offset, off_t length)>;
void setPageCacheAskedCall(PageCacheAskedCall call);

// --- The rename that never replaces (NoReplaceRename)

// What makes each such rename: given its arguments and the system's way, it returns as that would.
// A call put in its place lets a test refuse one (for lack of room or quota) or leave an entry
// under both names, as a file system may.
using SystemNoReplaceRename = std::function<NoReplaceRename()>;
using NoReplaceRenameCall = std::function<NoReplaceRename(int fromFolder, const char* from, int toFolder, const char* to,
                                                          const SystemNoReplaceRename& system)>;
void setNoReplaceRenameCall(NoReplaceRenameCall call);

// Told between the two steps of a rename that the file system could not make at once: right
// after the look that the new name is free, before the plain rename; or right after the second
// name is made, before the old one goes; with the rename's arguments, on the renaming thread.
// For tests, which save over the old name or write through a descriptor opened before, right
// then.
using RenameStepCall = std::function<void(int fromFolder, const char* from, int toFolder, const char* to)>;
void setRenameStepCall(RenameStepCall call);

// --- What a copy keeps of its source (SourceTraits)

// Told of every entry that takes its source's traits, right as it was made, before anything is
// done to it or written to it (given its open descriptor). For tests, which look at how a copy
// starts out.
using CopyMadeCall = std::function<void(int descriptor)>;
void setCopyMadeCall(CopyMadeCall call);

// A call on an open entry's extended attributes. The user attributes and both lists go from the
// source to the new entry through these calls alone: the listing of the names
// (flistxattr), the reading of a value (fgetxattr), its setting (fsetxattr) and its removal
// (fremovexattr).
struct AttributeRequest {
    enum class Call { List, Get, Set, Remove };
    Call call;
    int descriptor;
    const char* name; // null for List
    char* bytes;      // List and Get: the room the names or the value are read into; Set: the
                      // value (not to be written to); null for Remove
    size_t size;      // of bytes; 0 for List and Get asks for the size needed
};
// The system's own call for a request: it returns what the system call returns (a size, or 0),
// or -1 with errno set.
using SystemAttributeCall = std::function<ssize_t()>;
// What makes each attribute call: given the request and the system's call, it returns as the
// system's would. A call put in its place lets a test see the calls and make any of them fail
// with the error number it chooses.
using AttributeCall = std::function<ssize_t(const AttributeRequest& request, const SystemAttributeCall& system)>;
void setAttributeCall(AttributeCall call);

// The call that sets a copied link's own times, in place of the system's utimensat with
// AT_SYMLINK_NOFOLLOW (same arguments but the flag, same result), for tests that answer as an
// sftp volume does: it sets the times of what the link reaches, and fails where that is nothing.
using LinkTimesCall = std::function<int(int folder, const char* name, const struct timespec* times)>;
void setLinkTimesCall(LinkTimesCall call);

} // namespace fs
