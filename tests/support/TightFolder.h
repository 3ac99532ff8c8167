#pragma once
// Leaves a folder's listing on a full ext4 disk without room for one more long name: a new name
// needs a new block of the listing, and the disk has none. An entry's slot in the listing takes
// 8 bytes and its name, rounded up to 4; a removed one gives its room back to the slot before
// it. The folder must be new (one block) and its disk already full.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <unistd.h>

namespace testsupport {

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
    int made = 0;
    while (made < 4096 && listingTakes(folder, 24))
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
