/*
 * Test helpers for fixture files, folder snapshots, database reads and program start-up. The
 * QString overloads go through QFile, while the byte-path writeFile, removeTree and treeSnapshot
 * hand names to POSIX calls as raw bytes, so names that are not valid UTF-8 survive. treeSnapshot
 * recurses through snapshotInto, which describes each entry with entryOf. newSettingsStore and
 * startUpWith point XDG_DATA_HOME at a new temporary folder before calling the program's own
 * setup, so the store lands there.
 */
#include "TestFolders.h"

#include "app/AppOpen.h"
#include "app/modVantrel.h"
#include "lang/modLanguages.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <dirent.h>
#include <sqlite3.h>
#include <cstdio>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <vector>
#include <unistd.h>

namespace testsupport {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    // The mkpath result is not checked; a missing folder shows up as the open failing below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write counts as failure.
    return f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool writeFile(const QByteArray& nativePath, const QByteArray& bytes)
{
    const int fd = ::open(nativePath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    // The close result counts too, and close runs even when the write fell short, so the
    // descriptor is never left open.
    return ::close(fd) == 0 && written;
}

bool removeTree(const QString& folder)
{
    // A lambda without captures converts to the plain function pointer that nftw needs.
    const auto remove = [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); };
    // FTW_DEPTH visits a folder's contents before the folder, so each folder is empty when remove
    // reaches it; FTW_PHYS removes links rather than following them.
    return ::nftw(QFile::encodeName(folder).constData(), remove, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

namespace {

QString entryOf(const QByteArray& native)
{
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        return QStringLiteral("gone");
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("dir %1").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
    if (S_ISREG(st.st_mode)) {
        QCryptographicHash hash(QCryptographicHash::Sha1);
        // Read as root too when the file is not readable: the snapshot tells what is there.
        const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        bool read = fd >= 0;
        char buffer[65536];
        // read returning 0 ends the loop at end of file; a negative result leaves read false, so
        // the entry says "unreadable" instead of a partial hash.
        for (ssize_t got = 0; read && (got = ::read(fd, buffer, sizeof buffer)) != 0;) {
            read = got > 0;
            if (read)
                hash.addData(QByteArrayView(buffer, got));
        }
        if (fd >= 0)
            ::close(fd);
        return QStringLiteral("file %1 ").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'))
               + (read ? QString::fromLatin1(hash.result().toHex()) : QStringLiteral("unreadable"));
    }
    if (S_ISLNK(st.st_mode)) {
        char target[4096];
        const ssize_t length = ::readlink(native.constData(), target, sizeof target);
        // readlink does not add a terminating NUL, so the returned length bounds the target; a
        // failure gives an empty target.
        return QStringLiteral("link ") + QFile::decodeName(QByteArray(target, length < 0 ? 0 : int(length)));
    }
    return QStringLiteral("other");
}

// Adds every entry under folder (its bytes) to entries, keyed by the path relative to the top.
void snapshotInto(const QByteArray& folder, const QByteArray& relative, QMap<QString, QString>& entries)
{
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    // Names are gathered first so the directory is closed before recursing, keeping only one open
    // at a time.
    std::vector<QByteArray> names;
    while (const dirent* found = ::readdir(dir)) {
        const QByteArray name(found->d_name);
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    for (const QByteArray& name : names) {
        const QByteArray native = folder + '/' + name;
        const QByteArray path = relative.isEmpty() ? name : relative + '/' + name;
        const QString text = QFile::decodeName(path);
        // Text is used only when decoding then encoding gives back the same bytes; otherwise
        // "sub/caf\xe9.txt" becomes "sub/caf%E9.txt", with '/' kept.
        const QString key = QFile::encodeName(text) == path ? text : QString::fromLatin1(path.toPercentEncoding("/"));
        const QString entry = entryOf(native);
        entries.insert(key, entry);
        // Links to folders are not walked into.
        if (entry.startsWith(QLatin1String("dir ")))
            snapshotInto(native, path, entries);
    }
}

} // namespace

QMap<QString, QString> treeSnapshot(const QString& folder)
{
    QMap<QString, QString> entries;
    // An empty relative path makes keys start at the top folder's children.
    snapshotInto(QFile::encodeName(folder), QByteArray(), entries);
    return entries;
}

QStringList databaseRows(const QString& path, const char* sql)
{
    QStringList rows;
    sqlite3* db = nullptr;
    // sqlite3_close below runs even when the open failed, since a failed open can still hand back
    // a handle.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        // A length of -1 reads sql up to its terminating NUL.
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW)
                rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                                          sqlite3_column_bytes(stmt, 0));
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return rows;
}

std::unique_ptr<QTemporaryDir> newSettingsStore()
{
    auto data = std::make_unique<QTemporaryDir>();
    // Set before setDBPaths, so the paths it derives lie under the temporary folder.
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
    // Checked before any file is written, so a missing tool leaves nothing behind.
    if (exiftool.isEmpty())
        return ToolRun::Missing;
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::gray);
    if (!image.save(path, "JPEG"))
        return ToolRun::Failed;
    QProcess p;
    p.start(exiftool, QStringList{QStringLiteral("-q"), QStringLiteral("-overwrite_original")} + arguments
                          + QStringList{path});
    // A process that never started also makes waitForFinished return false, so it counts as
    // Failed.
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
    // The first start-up creates the store the settings are saved into.
    modOrvask::eventAppOpen();
    if (!settings.isEmpty()) {
        for (const auto& [name, value] : settings)
            modVantrel::savePrefsData(name, value);
        modLanguages::aLangData.clear();
        // Cleared again so the second pass loads the language the saved settings name.
        modOrvask::eventAppOpen();
    }
    return data;
}

} // namespace testsupport
