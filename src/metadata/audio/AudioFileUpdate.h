#pragma once
// The file side of the ID3 tag writer: the checks on a target file before anything is written,
// and the replacement of a whole file through a new file in the same folder.
//
// A replacement never touches the old file until the new one is complete: the new file gets a
// hidden, unpredictable name beside the target, the target's owner, and its group, permission
// bits and access list as a copy takes them from its source (platform::CopyAccess; set-id bits
// dropped), and is renamed over the target only after every byte was written and synced, and
// only while the target's path still names the file that was read. A tag write never changes who
// may use the file: where this user cannot keep the old owner or group, the replacement is
// refused. Any failure removes the new file and leaves the target as it was.

#include <QByteArray>
#include <QString>
#include <QTemporaryFile>
#include <memory>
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

// Which file a path names: its device and inode. Two identities compare equal only when both
// were taken from an existing file and name the same one.
struct FileIdentity {
    bool valid = false;
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity& other) const
    {
        return valid && other.valid && device == other.device && inode == other.inode;
    }
};
FileIdentity identityOf(const QString& path);

// A new file that takes the place of target when commit() succeeds. Destroying an uncommitted
// replacement removes the new file.
class Replacement {
public:
    // target is the resolved path of an existing file; original is its identity when it was
    // opened, which commit() checks again.
    Replacement(const QString& target, const FileIdentity& original);
    ~Replacement();
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    // Creates the new file beside the target with the target's owner, group, permission bits
    // and access list. False when the folder does not allow it, and when the old owner or group
    // cannot be kept (refused()).
    bool open();
    // Whether open() found that this user may not give the new file the old one's owner or
    // group: another user's file, or a file of a group she is no member of.
    bool refused() const { return refused_; }
    // Appends bytes; false on any short or failed write (a full disk, a file-size limit).
    bool write(const QByteArray& bytes);
    // Syncs the new file and renames it over the target. False, with the target untouched, when
    // anything fails or when the target's path no longer names the original file.
    bool commit();

private:
    QString target_;
    FileIdentity original_;
    std::unique_ptr<QTemporaryFile> file_;
    bool failed_ = false;
    bool refused_ = false;
};

} // namespace metadata::AudioFileUpdate
