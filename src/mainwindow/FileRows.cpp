#include "mainwindow/FileRows.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>

namespace filerows {

namespace {

// localtime_r and a fixed layout: QDateTime's local-time conversion and formatting take five
// times as long, which a move of many rows feels.
QString sqlDateTime(const struct statx_timestamp& stamp)
{
    const time_t seconds = time_t(stamp.tv_sec);
    struct tm local {};
    if (!localtime_r(&seconds, &local))
        return {};
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return QString::fromLatin1(text);
}

} // namespace

std::vector<int> moveOrder(const std::vector<bool>& selected, bool up)
{
    const int count = int(selected.size());
    std::vector<int> order(selected.size());
    for (int i = 0; i < count; ++i)
        order[size_t(i)] = i;
    if (count == 0 || selected[up ? 0 : size_t(count - 1)])
        return order;

    // Selected rows first, each to its neighbouring place; then the unselected rows, in their
    // old order, into the places still free from the top.
    constexpr int kFree = -1;
    std::fill(order.begin(), order.end(), kFree);
    const int step = up ? -1 : 1;
    for (int i = 0; i < count; ++i)
        if (selected[size_t(i)])
            order[size_t(i + step)] = i;
    int place = 0;
    for (int i = 0; i < count; ++i) {
        if (selected[size_t(i)])
            continue;
        while (order[size_t(place)] != kFree)
            ++place;
        order[size_t(place)] = i;
    }
    return order;
}

ItemDates readItemDates(const QString& path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return {};
    // One statx call: QFileInfo takes several times as long, which a move of many rows feels.
    struct statx status {};
    const QByteArray native = QFile::encodeName(path);
    if (::statx(AT_FDCWD, native.constData(), 0, STATX_BTIME | STATX_MTIME, &status) != 0)
        return {};
    ItemDates dates;
    if (status.stx_mask & STATX_BTIME)
        dates.created = sqlDateTime(status.stx_btime);
    if (status.stx_mask & STATX_MTIME)
        dates.modified = sqlDateTime(status.stx_mtime);
    return dates;
}

} // namespace filerows
