#include "metadata/audio/AudioFileUpdate.h"

#include "fs/FileDescriptor.h"
#include "fs/SourceTraits.h"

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

using Descriptor = fs::FileDescriptor;

namespace {

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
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

OldFile::OldFile(const QString& path)
    : path_(path), fd_(::open(nativePath(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY))
{
    open_ = fd_.valid() && ::fstat(fd_.get(), &status_) == 0;
}

bool OldFile::stillNamed() const
{
    struct stat named {};
    return open_ && ::stat(nativePath(path_).constData(), &named) == 0 && sameFile(named, status_);
}

bool OldFile::unchanged() const
{
    struct stat now {};
    if (!stillNamed() || ::fstat(fd_.get(), &now) != 0)
        return false;
    return now.st_ctim.tv_sec == status_.st_ctim.tv_sec && now.st_ctim.tv_nsec == status_.st_ctim.tv_nsec
           && now.st_size == status_.st_size && now.st_nlink == status_.st_nlink
           && now.st_uid == status_.st_uid && now.st_gid == status_.st_gid && now.st_mode == status_.st_mode;
}

bool OldFile::takeAsItIs()
{
    struct stat now {};
    if (!open_ || ::fstat(fd_.get(), &now) != 0)
        return false;
    status_ = now;
    return true;
}

Replacement::Replacement(const OldFile& old) : old_(old)
{
}

Replacement::~Replacement() = default;

bool Replacement::open()
{
    // The old file as it was opened tells who may use it and what it carries.
    const struct stat& info = old_.status();
    // A new file would take this one name alone: the file's other names would keep the old tag.
    if (info.st_nlink > 1) {
        refused_ = true;
        return false;
    }
    if (!old_.unchanged())
        return false;
    const QFileInfo target(old_.path());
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
    // that group: a user who cannot keep either leaves the file to its owner. The new file keeps
    // what the old one is as a copy keeps it, its contents and so its times aside.
    fs::SourceTraits traits(old_.descriptor(), info);
    if (made.st_uid != info.st_uid && ::fchown(fd, info.st_uid, gid_t(-1)) != 0)
        refused_ = true;
    else if (traits.giveGroupAndAttributes(fd) != 0)
        failed_ = true;
    else if (traits.groupRefused())
        refused_ = true;
    else if (traits.giveAccess(fd) != 0)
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
    // The new file was made from the old one as it was opened: where another program changed it
    // meanwhile (a chmod, bytes appended, a new name), the new file would undo that; where the
    // path was removed or names another file, it would bring old audio back. The old file stays
    // as it now is.
    if (!old_.unchanged())
        return false;
    const QString& target = old_.path();
    if (::rename(nativePath(file_->fileName()).constData(), nativePath(target).constData()) != 0)
        return false;
    file_->setAutoRemove(false);
    file_->close();
    // Make the new name durable as well; the data is already safe if this fails.
    const Descriptor folder(::open(nativePath(QFileInfo(target).absolutePath()).constData(),
                                   O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0)
        ::fsync(folder.get());
    return true;
}

} // namespace metadata::AudioFileUpdate
