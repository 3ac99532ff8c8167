/*
 * Formats a file system into an image file inside the object's own temporary folder and
 * loop-mounts it there for the object's lifetime. The constructor runs root check, tool lookup,
 * image sizing, formatting, mount point and mount in order, and stops at the first that fails,
 * leaving mounted_ false and reason_ naming that step. The destructor unmounts only when mounted_
 * was set.
 */
#include "MountedImage.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {
namespace {

// Merges stderr into stdout so output carries the tool's error text for reason_; success needs the
// program to finish within 60 seconds, normally, with exit code 0.
bool run(const QString& program, const QStringList& arguments, QString& output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool ended = process.waitForFinished(60000);
    output = QString::fromLocal8Bit(process.readAll()).trimmed();
    return ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

MountedImage::MountedImage(const ImageKind& kind)
{
    if (::geteuid() != 0) {
        reason_ = QStringLiteral("needs root to mount a file system");
        return;
    }
    QString mkfs = QStandardPaths::findExecutable(kind.mkfs);
    // Falls back to /usr/sbin and /sbin when PATH does not find it.
    if (mkfs.isEmpty())
        mkfs = QStandardPaths::findExecutable(kind.mkfs, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (mkfs.isEmpty()) {
        reason_ = QStringLiteral("needs %1 (%2)").arg(kind.mkfs, kind.package);
        return;
    }
    const QString image = folder_.filePath(QStringLiteral("image"));
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(kind.size)) {
        reason_ = QStringLiteral("could not make the image file");
        return;
    }
    file.close();
    QString output;
    if (!run(mkfs, kind.mkfsOptions + QStringList{image}, output)) {
        reason_ = kind.mkfs + QStringLiteral(" failed: ") + output;
        return;
    }
    // Extra options join the loop option, so mountOptions "noacl" gives "-o loop,noacl".
    QStringList arguments{QStringLiteral("-o"), QStringLiteral("loop")};
    if (!kind.mountOptions.isEmpty())
        arguments.last() += QLatin1Char(',') + kind.mountOptions;
    if (!kind.type.isEmpty())
        arguments << QStringLiteral("-t") << kind.type;
    // The mount point has to exist before mount runs; on refusal, output holds mount's complaint
    // for reason_.
    if (!QDir().mkpath(path()) || !run(QStringLiteral("mount"), arguments + QStringList{image, path()}, output)) {
        reason_ = QStringLiteral("the mount was refused (no loop devices or no FUSE in a container?): ") + output;
        return;
    }
    mounted_ = true;
    // Reached and used by anyone, like a fresh disk: the temporary folder that holds it may be
    // passed through, not listed.
    ::chmod(QFile::encodeName(folder_.path()).constData(), 0711);
    ::chmod(QFile::encodeName(path()).constData(), 0777);
}

MountedImage::~MountedImage()
{
    QString output;
    // Lazily where something still holds it, so the test never leaves it behind; the loop
    // device goes with the mount.
    if (mounted_ && !run(QStringLiteral("umount"), {path()}, output))
        run(QStringLiteral("umount"), {QStringLiteral("--lazy"), path()}, output);
}

} // namespace testsupport
