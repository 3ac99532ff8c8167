/*
 * Builds the rows of the file lists. readItem reads an item's type and its change and birth times
 * without following links. sqlDateTime turns each time into local "YYYY-MM-DD hh:mm:ss" text, and
 * append adds the path with the creation and change dates as cells 1 and 2. pathIsFaithful decides
 * whether a listed text still names exactly one item on disk, and addedStatus builds the status
 * line that reports an add's counts.
 */
#include "mainwindow/FileRow.h"

#include "engine/NameText.h"
#include "lang/modLanguages.h"
#include "platform/ListControl.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <utility>
#include <sys/stat.h>

namespace filerow {
namespace {

// Files added together often share their times to the second: the text made last is kept
// and handed out again (shared, so equal dates also share their memory). This matters for a
// folder of a hundred thousand files, where the local-time conversion would otherwise cost
// more than reading the dates.
QString sqlDateTime(std::time_t seconds)
{
    // The cache is shared by every caller. An empty lastText means nothing is cached; a failed
    // conversion returns empty without storing anything.
    static std::time_t lastSeconds = 0;
    static QString lastText;
    if (!lastText.isEmpty() && seconds == lastSeconds)
        return lastText;
    std::tm local{};
    if (!localtime_r(&seconds, &local))
        return {};
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d",
                                local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                local.tm_hour, local.tm_min, local.tm_sec);
    if (n <= 0)
        return {};
    lastSeconds = seconds;
    lastText = QString::fromLatin1(text, n);
    return lastText;
}

} // namespace

bool namesItem(const QString& path)
{
    return QDir::isAbsolutePath(path);
}

bool pathIsFaithful(const QString& path)
{
    // A text that cannot be turned back into bytes names no file at all.
    if (!engine::textSurvivesAsBytes(path))
        return false;
    // Every other text encodes to the one byte string that decodes to it.
    if (!path.contains(QChar::ReplacementCharacter))
        return true;
    // A relative text cannot be checked against folder listings from the root, so it is refused.
    if (!QDir::isAbsolutePath(path))
        return false;
    QByteArray folder("/");
    for (const QString& component : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const QByteArray bytes = QFile::encodeName(component);
        if (component.contains(QChar::ReplacementCharacter)) {
            std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.constData()), closedir);
            if (!dir)
                return false;
            bool found = false;
            // Reading goes on after a match, so an ambiguous sibling listed later is still caught.
            while (const dirent* entry = readdir(dir.get())) {
                const QByteArray name(entry->d_name);
                if (name == bytes)
                    found = true;
                else if (QFile::decodeName(name) == component)
                    return false; // the text may stand for this sibling as well
            }
            if (!found)
                return false;
        }
        // The root "/" already ends with a slash, so the first component is appended without
        // another.
        if (!folder.endsWith('/'))
            folder += '/';
        folder += bytes;
    }
    return true;
}

ItemInfo readItem(const QString& path)
{
    ItemInfo info;
    // An empty path, like a failed statx below, returns the info as constructed, never marked as
    // existing.
    if (path.isEmpty())
        return info;
    const QByteArray native = QFile::encodeName(path);
    struct statx st {};
    // AT_SYMLINK_NOFOLLOW describes a link as itself, so a link to a folder does not count as a
    // folder. stx_mask tells which requested times the file system filled in.
    if (statx(AT_FDCWD, native.constData(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_MTIME | STATX_BTIME, &st) != 0)
        return info;
    info.exists = true;
    info.isFolder = S_ISDIR(st.stx_mode);
    if (st.stx_mask & STATX_MTIME)
        info.modified = sqlDateTime(std::time_t(st.stx_mtime.tv_sec));
    // Without a birth time, the creation date repeats the change date; both stay empty when the
    // change time is missing too.
    info.created = (st.stx_mask & STATX_BTIME) ? sqlDateTime(std::time_t(st.stx_btime.tv_sec))
                                               : info.modified;
    return info;
}

void append(platform::ListControl& list, const QString& path, const QPixmap& picture)
{
    append(list, path, readItem(path), picture);
}

void append(platform::ListControl& list, const QString& path, const ItemInfo& info,
            const QPixmap& picture)
{
    list.AddRow(path);
    // LastIndex is the row just added, which receives the dates and the picture.
    const int row = list.LastIndex();
    list.setCell(row, 1, info.created);
    list.setCell(row, 2, info.modified);
    if (!picture.isNull())
        list.setRowPicture(row, picture);
}

QString addedStatus(const AddCounts& counts, bool folderWords)
{
    using modLanguages::getCaption;
    // The singular word is used only for exactly one: an add of 0 or 2 items uses the plural key.
    const char* word = folderWords ? (counts.added == 1 ? "MSG_FOLDER" : "MSG_FOLDERS")
                                   : (counts.added == 1 ? "MSG_FILE" : "MSG_FILES");
    QString text = getCaption(QStringLiteral("MSG_ADDED")) + QLatin1Char(' ')
                   + QString::number(counts.added) + QLatin1Char(' ')
                   + getCaption(QString::fromLatin1(word));
    // Only nonzero counts are appended, in this order. Added 3, duplicates 2, leftOut 1 gives the
    // MSG_ADDED text, " 3 ", the MSG_FILES text, then " - 2 " with MSG_DUPES and " - 1 " with
    // MSG_NOTUTF8_ONE.
    const std::pair<qint64, const char*> parts[] = {
        {counts.duplicates, "MSG_DUPES"},
        {counts.leftOut, counts.leftOut == 1 ? "MSG_NOTUTF8_ONE" : "MSG_NOTUTF8"},
        {counts.unreadableFolders, "MSG_UNREADABLE"},
    };
    for (const auto& [count, key] : parts)
        if (count > 0)
            text += QStringLiteral(" - ") + QString::number(count) + QLatin1Char(' ')
                    + getCaption(QString::fromLatin1(key));
    return text;
}

} // namespace filerow
