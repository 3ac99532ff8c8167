#pragma once
// Leaves a folder's listing on a full ext4 disk without room for one more long name: a new name
// needs a new block of the listing, and the disk has none. An entry's slot in the listing takes
// 8 bytes and its name, rounded up to 4; a removed one gives its room back to the slot before
// it. The folder must be new (one block) and its disk already full (FilledDisk).

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace testsupport {

// Fills the disk that the folder lies on to its last block while it lives, with files named
// "filler", "filler1", ... there, which go again with it. The blocks of files removed just before
// come free only once the disk has written its journal, so it is written out first, and filled
// again until nothing is left.
class FilledDisk {
public:
    explicit FilledDisk(const QString& folder) : base_(QFile::encodeName(folder) + "/filler")
    {
        for (int round = 0; round < 8 && !filled_; ++round) {
            const int disk = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            struct statvfs info {};
            const bool read = disk >= 0 && ::syncfs(disk) == 0 && ::fstatvfs(disk, &info) == 0;
            if (disk >= 0)
                ::close(disk);
            if (!read)
                return;
            filled_ = info.f_bavail == 0;
            if (filled_)
                return;
            const int fd = ::open(fillerOf(round).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0)
                return;
            fillers_ = round + 1;
            const int refused = ::posix_fallocate(fd, 0, off_t(info.f_bavail * info.f_frsize));
            if (::close(fd) != 0 || (refused != 0 && refused != ENOSPC))
                return;
        }
    }
    ~FilledDisk()
    {
        for (int round = 0; round < fillers_; ++round)
            ::unlink(fillerOf(round).constData());
    }
    FilledDisk(const FilledDisk&) = delete;
    FilledDisk& operator=(const FilledDisk&) = delete;

    // Whether not a block is left.
    bool filled() const { return filled_; }

private:
    QByteArray fillerOf(int round) const { return round == 0 ? base_ : base_ + QByteArray::number(round); }

    QByteArray base_;
    int fillers_ = 0;
    bool filled_ = false;
};

// Whether an empty file of the name (its length given) can still be made in the folder; the
// file made to find out goes again.
inline bool listingTakes(const QString& folder, int nameLength)
{
    const QByteArray probe = QFile::encodeName(folder) + '/' + QByteArray(nameLength, 'p');
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(probe.constData());
    return true;
}

// Fills the folder's listing with empty files until a name of 24 bytes (the length of a name an
// entry is set aside under, "aside-" and 16 digits, rounded up) no longer fits. With roomFor, a
// name of that many bytes (at most 8) still fits then. False where the listing does not end up so.
inline bool tightenListing(const QString& folder, int roomFor = 0)
{
    const auto make = [&](const QByteArray& name) {
        const int fd = ::open((QFile::encodeName(folder) + '/' + name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        return fd >= 0 && ::close(fd) == 0;
    };
    struct stat listing {};
    int made = 0;
    // A listing that grows past its block means the disk was not full.
    while (made < 4096 && ::stat(QFile::encodeName(folder).constData(), &listing) == 0 && listing.st_size <= 4096
           && listingTakes(folder, 24))
        if (!make("tight-" + QByteArray::number(made++).rightJustified(18, '0')))
            return false;
    if (roomFor > 0 && !listingTakes(folder, roomFor)) {
        // The last slot's room, and a name's slot of 16 bytes in it, leave 16 to 31 bytes.
        if (made == 0 || !QFile::remove(folder + QStringLiteral("/tight-") + QString::number(made - 1).rightJustified(18, QLatin1Char('0')))
            || !make("tight-xx"))
            return false;
    }
    return made > 0 && !listingTakes(folder, 24) && (roomFor == 0 || listingTakes(folder, roomFor));
}

} // namespace testsupport
