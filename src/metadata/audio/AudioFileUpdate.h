#pragma once
// The file side of the ID3 tag writer: the checks on a target file before anything is written,
// and the replacement of a whole file through a new file in the same folder.
//
// A replacement never touches the old file until the new one is complete: the new file gets a
// hidden, unpredictable name beside the target, the target's owner, and its group, permission
// bits, access list and extended attributes of the user namespace (the desktop's tags, rating,
// comment) as a copy takes them from its source (fs::SourceTraits; set-id bits dropped):
// an attribute that the file system cannot take is left out, and a disk without room for one it
// takes given room fails the replacement, as it fails a copy, rather than drop it unseen.
// It is renamed over the target only after every byte was written and synced, and
// only while the target's path still names the file that was read, unchanged since it was
// opened. A tag write never changes who may use the file, and never splits a file of several
// names: where this user cannot keep the old owner or group, or the file has more than one name,
// the replacement is refused. Any failure removes the new file and leaves the target as it is.

#include "fs/FileDescriptor.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryFile>
#include <memory>
#include <sys/stat.h>
#include <sys/types.h>

namespace metadata::AudioFileUpdate {

// The file a path leads to, through any symbolic links; empty when nothing exists there.
QString resolveTarget(const QString& path);

// True when the file carries the immutable or append-only attribute, which keep every program
// (root's included) from rewriting it. A file whose attributes cannot be read is not locked.
bool isLocked(const QString& path);
// Read and write permission for this process's real user (access(2)).
bool isReadable(const QString& path);
bool isWritable(const QString& path);

// The file a write updates, held open from the checks before the write to its end, with its
// status as read when it was opened. A new file made from what was read must not take the old
// one's place once another program changed it: the new file would undo a chmod made meanwhile and
// lose the bytes appended meanwhile.
class OldFile {
public:
    // Opens path (the resolved path of an existing file) read-only and reads its status;
    // isOpen() is false when either fails.
    explicit OldFile(const QString& path);
    OldFile(const OldFile&) = delete;
    OldFile& operator=(const OldFile&) = delete;

    bool isOpen() const { return open_; }
    const QString& path() const { return path_; }
    // The open file, owned by this object.
    int descriptor() const { return fd_.get(); }
    // The status read at open, or at the last takeAsItIs().
    const struct stat& status() const { return status_; }

    // True while the path still names the file held (its device and inode).
    bool stillNamed() const;
    // True while the path still names the file held and its status is the one read: the same
    // status-change time (to the nanosecond), size, link count, owner, group and mode. Every
    // change of the file moves its status-change time; the other fields show the common changes
    // also where the clock ticks too coarsely to tell two moments apart.
    bool unchanged() const;
    // Takes the file's status as it is now as the one unchanged() compares with: for a change
    // the writer made itself. False when the status cannot be read.
    bool takeAsItIs();

private:
    QString path_;
    fs::FileDescriptor fd_;
    struct stat status_ {};
    bool open_ = false;
};

// A new file that takes the place of the old one when commit() succeeds. Destroying an
// uncommitted replacement removes the new file.
class Replacement {
public:
    // old must outlive the replacement.
    explicit Replacement(const OldFile& old);
    ~Replacement();
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    // Creates the new file beside the old one with its owner, group, permission bits, access
    // list and user attributes. False when the folder does not allow it, when the disk has no
    // room for those attributes or that list, when the old file changed since it was opened,
    // and when the old file may not be replaced (refused()).
    bool open();
    // Whether open() found that the old file may not be replaced by this user: this user may not
    // give the new file the old one's owner or group (another user's file, or a file of a group
    // she is no member of), or the old file has more than one name, which a new file would split
    // (the other names would keep the old tag).
    bool refused() const { return refused_; }
    // Appends bytes; false on any short or failed write (a full disk, a file-size limit).
    bool write(const QByteArray& bytes);
    // Syncs the new file and renames it over the old one. False, with the old file untouched,
    // when anything fails or when the old file changed since it was opened (OldFile::unchanged).
    bool commit();

private:
    const OldFile& old_;
    std::unique_ptr<QTemporaryFile> file_;
    bool failed_ = false;
    bool refused_ = false;
};

} // namespace metadata::AudioFileUpdate
