#include "engine/RunItem.h"

#include "app/modUsefulFunctions.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

namespace engine {
namespace {

std::optional<struct statx> statEntry(const QString& path, unsigned int mask)
{
    struct statx st {};
    if (statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW, mask, &st) != 0)
        return std::nullopt;
    return st;
}

QDateTime localDate(const struct statx_timestamp& stamp)
{
    return QDateTime::fromSecsSinceEpoch(stamp.tv_sec);
}

// Folds repeated "/" and drops a trailing one. False when the path has a "." or ".." part:
// then the text's last part would not be the entry's own name, nor the text before it the
// entry's folder.
bool tidyPath(QString& path)
{
    while (path.contains(QLatin1String("//")))
        path.replace(QLatin1String("//"), QLatin1String("/"));
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return !(path.contains(QLatin1String("/./")) || path.contains(QLatin1String("/../"))
             || path.endsWith(QLatin1String("/.")) || path.endsWith(QLatin1String("/..")));
}

// Whether tidyPath could change or refuse the path: it has a "/" followed by "/" or ".", or
// ends with a "/". A path as the file list writes it has none, and is read through once.
bool mayNeedTidying(const QString& path)
{
    const QChar* text = path.constData();
    const qsizetype size = path.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (text[i] != u'/')
            continue;
        if (i + 1 == size)
            return size > 1;
        if (text[i + 1] == u'/' || text[i + 1] == u'.')
            return true;
    }
    return false;
}

} // namespace

std::optional<RunItem> resolveItem(const QString& rowPath)
{
    if (!rowPath.startsWith(QLatin1Char('/')))
        return std::nullopt;
    QString path = rowPath;
    if (mayNeedTidying(path) && !tidyPath(path))
        return std::nullopt;
    const auto st = statEntry(path, STATX_TYPE);
    if (!st)
        return std::nullopt;
    RunItem item;
    item.path = path;
    item.isFolder = S_ISDIR(st->stx_mode);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    item.name = path.mid(slash + 1);
    if (path.size() > 1)
        item.folder = slash == 0 ? QStringLiteral("/") : path.left(slash);
    return item;
}

WorkingName splitItemName(const RunItem& item)
{
    WorkingName working{item.name, QString()};
    if (item.isFolder)
        return working;
    working.extension = modUsefulFunctions::getFileExtension(item.path);
    if (!working.extension.isEmpty())
        working.name.truncate(item.name.size() - working.extension.size() - 1);
    return working;
}

QDateTime itemCreationDate(const QString& path)
{
    const auto st = statEntry(path, STATX_BTIME | STATX_MTIME);
    if (!st)
        return {};
    return localDate((st->stx_mask & STATX_BTIME) ? st->stx_btime : st->stx_mtime);
}

QDateTime itemModificationDate(const QString& path)
{
    const auto st = statEntry(path, STATX_MTIME);
    return st ? localDate(st->stx_mtime) : QDateTime();
}

} // namespace engine
