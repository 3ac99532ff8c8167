#pragma once
// A small file system made in an image file and mounted through a loop device while it lives,
// for tests that need a file system other than the temporary folder's: one without access
// lists, one whose times count whole seconds, one reached through FUSE. Mounting takes root,
// and a container may have no loop devices; where the mount cannot be had, reason() says why
// and the test skips with it.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

// What to make and how to mount it.
struct ImageKind {
    QString mkfs;             // the program that makes the file system ("mkfs.ext2"), looked for
                              // on PATH and in /usr/sbin and /sbin
    QString package;          // the Debian package that brings it, for the reason
    QStringList mkfsOptions;  // given before the image's path
    QString type;             // the mount's type ("exfat-fuse"); empty to let mount tell
    QString mountOptions;     // besides "loop"
    qint64 size = 16 << 20;   // bytes; the image is sparse
};

class MountedImage {
public:
    // The mount's top folder is made open to all, like a fresh disk, and reachable by all.
    explicit MountedImage(const ImageKind& kind);
    ~MountedImage();
    MountedImage(const MountedImage&) = delete;
    MountedImage& operator=(const MountedImage&) = delete;

    bool mounted() const { return mounted_; }
    QString reason() const { return reason_; }
    QString path() const { return folder_.filePath(QStringLiteral("mounted")); }

private:
    QTemporaryDir folder_;
    bool mounted_ = false;
    QString reason_;
};

} // namespace testsupport
