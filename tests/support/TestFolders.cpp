#include "TestFolders.h"

#include "app/AppOpen.h"
#include "app/modVantrel.h"
#include "lang/modLanguages.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QMap<QString, QString> treeSnapshot(const QString& folder)
{
    QMap<QString, QString> entries;
    // The iterator does not walk into links to folders (no FollowSymlinks).
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QByteArray native = QFile::encodeName(path);
        struct stat st {};
        QString entry = QStringLiteral("other");
        if (::lstat(native.constData(), &st) != 0) {
            entry = QStringLiteral("gone");
        } else if (S_ISDIR(st.st_mode)) {
            entry = QStringLiteral("dir %1").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
        } else if (S_ISREG(st.st_mode)) {
            QFile file(path);
            QCryptographicHash hash(QCryptographicHash::Sha1);
            // Read as root too when the file is not readable: the snapshot tells what is there.
            entry = QStringLiteral("file %1 ").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'))
                    + (file.open(QIODevice::ReadOnly) && hash.addData(&file) ? QString::fromLatin1(hash.result().toHex())
                                                                             : QStringLiteral("unreadable"));
        } else if (S_ISLNK(st.st_mode)) {
            char target[4096];
            const ssize_t length = ::readlink(native.constData(), target, sizeof target);
            entry = QStringLiteral("link ") + QFile::decodeName(QByteArray(target, length < 0 ? 0 : int(length)));
        }
        entries.insert(QDir(folder).relativeFilePath(path), entry);
    }
    return entries;
}

std::unique_ptr<QTemporaryDir> newSettingsStore()
{
    auto data = std::make_unique<QTemporaryDir>();
    qputenv("XDG_DATA_HOME", data->path().toUtf8());
    modVantrel::setDBPaths();
    modVantrel::createDatabase();
    return data;
}

QString debianPython()
{
    return QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                 : QStringLiteral("python3");
}

ToolRun jpegByExiftool(const QString& path, const QStringList& arguments, QSize size)
{
    const QString exiftool = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
    if (exiftool.isEmpty())
        return ToolRun::Missing;
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::gray);
    if (!image.save(path, "JPEG"))
        return ToolRun::Failed;
    QProcess p;
    p.start(exiftool, QStringList{QStringLiteral("-q"), QStringLiteral("-overwrite_original")} + arguments
                          + QStringList{path});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return ToolRun::Failed;
    return ToolRun::Ok;
}

std::unique_ptr<QTemporaryDir> startUpWith(const QList<QPair<QString, QString>>& settings)
{
    auto data = std::make_unique<QTemporaryDir>();
    qputenv("XDG_DATA_HOME", data->path().toUtf8());
    // Loading a language the settings do not name leaves the loaded one in force: start from
    // the built-in texts.
    modLanguages::aLangData.clear();
    modOrvask::eventAppOpen();
    if (!settings.isEmpty()) {
        for (const auto& [name, value] : settings)
            modVantrel::savePrefsData(name, value);
        modLanguages::aLangData.clear();
        modOrvask::eventAppOpen();
    }
    return data;
}

} // namespace testsupport
