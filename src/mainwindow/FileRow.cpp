#include "mainwindow/FileRow.h"

#include "lang/modLanguages.h"
#include "platform/ListControl.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

namespace filerow {
namespace {

// Files added together often share their times to the second: the text made last is kept
// and handed out again (shared, so equal dates also share their memory). This matters for a
// folder of a hundred thousand files, where the local-time conversion would otherwise cost
// more than reading the dates.
QString sqlDateTime(std::time_t seconds)
{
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

ItemInfo readItem(const QString& path)
{
    ItemInfo info;
    if (path.isEmpty())
        return info;
    const QByteArray native = QFile::encodeName(path);
    struct statx st {};
    if (statx(AT_FDCWD, native.constData(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_MTIME | STATX_BTIME, &st) != 0)
        return info;
    info.exists = true;
    info.isFolder = S_ISDIR(st.stx_mode);
    if (st.stx_mask & STATX_MTIME)
        info.modified = sqlDateTime(std::time_t(st.stx_mtime.tv_sec));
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
    const int row = list.LastIndex();
    list.setCell(row, 1, info.created);
    list.setCell(row, 2, info.modified);
    if (!picture.isNull())
        list.setRowPicture(row, picture);
}

QString addedStatus(qint64 added, qint64 duplicates, bool folderWords)
{
    using modLanguages::getCaption;
    const char* word = folderWords ? (added == 1 ? "MSG_FOLDER" : "MSG_FOLDERS")
                                   : (added == 1 ? "MSG_FILE" : "MSG_FILES");
    QString text = getCaption(QStringLiteral("MSG_ADDED")) + QLatin1Char(' ') + QString::number(added)
                   + QLatin1Char(' ') + getCaption(QString::fromLatin1(word));
    if (duplicates > 0)
        text += QStringLiteral(" - ") + QString::number(duplicates) + QLatin1Char(' ')
                + getCaption(QStringLiteral("MSG_DUPES"));
    return text;
}

} // namespace filerow
