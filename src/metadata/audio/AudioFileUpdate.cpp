#include "metadata/audio/AudioFileUpdate.h"

#include "platform/CopyAccess.h"
#include "platform/FileDescriptor.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace metadata::AudioFileUpdate {

using Descriptor = platform::FileDescriptor;

namespace {

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

} // namespace

QString resolveTarget(const QString& path)
{
    if (path.isEmpty())
        return {};
    // canonicalFilePath() follows every link and is empty when the end of the chain is missing.
    return QFileInfo(path).canonicalFilePath();
}

bool isLocked(const QString& path)
{
    const Descriptor fd(::open(nativePath(path).constData(),
                               O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0)
        return false;
    int flags = 0;
    if (::ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) != 0)
        return false;
    return (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
}

bool isReadable(const QString& path)
{
    return ::access(nativePath(path).constData(), R_OK) == 0;
}

bool isWritable(const QString& path)
{
    return ::access(nativePath(path).constData(), W_OK) == 0;
}

FileIdentity identityOf(const QString& path)
{
    struct stat info {};
    if (::stat(nativePath(path).constData(), &info) != 0)
        return {};
    return {true, info.st_dev, info.st_ino};
}

Replacement::Replacement(const QString& target, const FileIdentity& original)
    : target_(target), original_(original)
{
}

Replacement::~Replacement() = default;

bool Replacement::open()
{
    // The old file itself, as it was read, tells who may use it.
    const Descriptor old(::open(nativePath(target_).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat info {};
    if (!old.valid() || ::fstat(old.get(), &info) != 0 || !(FileIdentity{true, info.st_dev, info.st_ino} == original_))
        return false;
    const QFileInfo target(target_);
    file_ = std::make_unique<QTemporaryFile>(target.dir().filePath(
        QLatin1Char('.') + target.fileName() + QStringLiteral(".XXXXXX")));
    if (!file_->open()) {
        file_.reset();
        return false;
    }
    const int fd = file_->handle();
    struct stat made {};
    if (::fstat(fd, &made) != 0) {
        failed_ = true;
        return false;
    }
    // Only a privileged process may give a file away, and only a member of a group may give it
    // that group: a user who cannot keep either leaves the file to its owner.
    platform::CopyAccess access(old.get(), info);
    if (made.st_uid != info.st_uid && ::fchown(fd, info.st_uid, gid_t(-1)) != 0)
        refused_ = true;
    else if (access.takeGroup(fd) != 0)
        failed_ = true;
    else if (access.groupRefused())
        refused_ = true;
    else if (access.giveAccess(fd) != 0)
        failed_ = true;
    failed_ = failed_ || refused_;
    return !failed_;
}

bool Replacement::write(const QByteArray& bytes)
{
    if (!file_ || failed_)
        return false;
    if (file_->write(bytes) != bytes.size())
        failed_ = true;
    return !failed_;
}

bool Replacement::commit()
{
    if (!file_ || failed_)
        return false;
    if (!file_->flush() || ::fsync(file_->handle()) != 0)
        return false;
    // A target that vanished or was replaced while we wrote is not brought back with old audio.
    if (!(identityOf(target_) == original_))
        return false;
    if (::rename(nativePath(file_->fileName()).constData(), nativePath(target_).constData()) != 0)
        return false;
    file_->setAutoRemove(false);
    file_->close();
    // Make the new name durable as well; the data is already safe if this fails.
    const Descriptor folder(::open(nativePath(QFileInfo(target_).absolutePath()).constData(),
                                   O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0)
        ::fsync(folder.get());
    return true;
}

} // namespace metadata::AudioFileUpdate
