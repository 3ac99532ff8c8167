#pragma once
// A file system of a test's own, mounted while it lives: a small image on a loop device, a FAT
// image through FUSE, or a memory file system. Tests use it to copy onto what the temporary
// folder's file system is not: one without access lists, without user attributes, with a small
// limit on an attribute's size, one that fills up, one whose chmod is not implemented. Only root
// may mount; where the file system cannot be had (no root, no loop devices or FUSE in a
// container, a tool missing), reason() says why, for the test's QSKIP.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <memory>

namespace testsupport {

class ScratchFileSystem {
public:
    // type: "tmpfs" or "ramfs" (in memory); "fusefat" (a FAT image through the FUSE driver
    // fusefat, written to with rw+); or a disk file system made by mkfs.TYPE with the arguments
    // given and mounted with the options given ("btrfs" with {"--mixed"} and "noacl"), by the
    // driver that mountType names ("exfat-fuse") or else by the one mount finds; or "bindfs", a
    // folder of the test's own passed through FUSE by bindfs with the options given (its "-o");
    // or "fuse2 passthrough", such a folder passed through by the tests' own libfuse 2 program
    // (support/fuse2_passthrough.py, run by Debian's python3 with python3-fusepy), which as sshfs
    // has no rename that refuses a taken name and numbers its nodes by name; its options, as
    // "/a.jpg=0,/b.mp3=4096", name files (by their path from the volume's top) whose reads fail
    // with EIO from that byte on, as a failing disk's do, and folders ("/album/", a path ending
    // in a slash) whose listings fail with EIO. An image is sparse, of imageSize bytes
    // (XFS needs 300 MiB). The mount's top folder is open to everyone, like a fresh disk.
    explicit ScratchFileSystem(const QString& type, const QStringList& makeArguments = {},
                               const QString& options = {}, const QString& mountType = {},
                               qint64 imageSize = kImageSize);
    static constexpr qint64 kImageSize = 16 << 20;
    // Unmounts, lazily where something still holds it, so no mount is ever left behind.
    ~ScratchFileSystem();
    ScratchFileSystem(const ScratchFileSystem&) = delete;
    ScratchFileSystem& operator=(const ScratchFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    QString reason() const { return reason_; }
    QString path() const { return folder_.filePath(QStringLiteral("mounted")); }

    // Unmounts the file system and mounts it again as it was mounted, so that what is read next
    // comes from its disk, not from what the system or the driver held in memory. False when it
    // cannot (an image file system only).
    bool remount();

    // Fills the file system up with one file at fillerPath, leaving about `free` bytes
    // available; with 0, not a block: whatever still needs one is refused for lack of room.
    // False when it cannot.
    bool fillUp(const QString& fillerPath, qint64 free) const;

private:
    static bool run(const QString& program, const QStringList& arguments, QString& output);
    static QString tool(const QString& name);

    QTemporaryDir folder_;
    QString driver_;        // what mounted an image, and with what
    QStringList arguments_;
    bool mounted_ = false;
    QString reason_;
};

// Holds this process's reads and writes on the disk of a file system on a disk image (a loop
// device) to a rate while it is on, as a slow disk (an SD card, a USB stick) gives them: every
// read that reaches the disk waits its turn, the kernel's read-ahead included, and what the page
// cache holds comes at once. A control group of the process's own with a rate on that device
// (cgroup v2's io.max where its io controller is on, else cgroup v1's blkio throttle, which holds
// only the reads that go through the page cache), which the whole process, and a process it
// starts meanwhile, joins while the throttle is on and leaves when it is off; the group goes with
// this. The throttle measures in slices of time: a short read within a slice's allowance comes at
// once, and one beyond it waits for later slices. Root alone; where no such throttle can be had,
// reason() says why.
class DiskThrottle {
public:
    explicit DiskThrottle(const ScratchFileSystem& disk);
    // Off, and the group removed.
    ~DiskThrottle();
    DiskThrottle(const DiskThrottle&) = delete;
    DiskThrottle& operator=(const DiskThrottle&) = delete;

    bool usable() const { return !group_.isEmpty(); }
    QString reason() const { return reason_; }
    // Which controller holds the disk, for a benchmark's heading.
    QString kind() const;
    // The rate, in bytes a second; false when the system refused it.
    bool setRate(qint64 bytesPerSecond);
    // Puts the process in the throttled group, or back in the group it was in; false when the
    // system refused it.
    bool on();
    bool off();

private:
    bool makeGroup(const QString& parent, const QString& rateFile);

    QByteArray device_; // "major:minor", as the group's files name it
    QString group_;     // the throttled group's folder
    QString home_;      // the folder of the group the process was in
    bool version2_ = false;
    QString reason_;
};

// How one kind of a test's file systems is made: what ScratchFileSystem's constructor takes.
struct ScratchKind {
    QString type;
    QStringList makeArguments = {};
    QString options = {};
    QString mountType = {};
    qint64 imageSize = ScratchFileSystem::kImageSize;
};

// The file systems a test's rows copy onto or from, by the kinds the test names, each mounted by
// the first row that asks for it and kept until clear(). A kind the test does not name is the
// file system of that type, made and mounted without arguments ("tmpfs", "ramfs", "fusefat").
class ScratchFileSystems {
public:
    explicit ScratchFileSystems(std::map<QString, ScratchKind> kinds = {});

    ScratchFileSystem& get(const QString& kind);
    // A folder of the running test function's own on the file system of that kind, and within
    // it one of the row's own, open to everyone for the rows of a plain user (FAT has no
    // permission bits to open); empty where there is none, and the row then skips with
    // reason(kind).
    QString rowFolder(const QString& kind);
    QString reason(const QString& kind) { return get(kind).reason(); }
    // Unmounts them all.
    void clear() { mounted_.clear(); }

private:
    std::map<QString, ScratchKind> kinds_;
    std::map<QString, std::unique_ptr<ScratchFileSystem>> mounted_;
};

} // namespace testsupport
