/*
 * Keeps the current item's source and success target so that each result row added to the After
 * list is also passed, with them, to the one program-wide row watcher.
 */
#include "engine/RunReport.h"

#include <utility>

namespace engine {

namespace {
RowWatcher& rowWatcher()
{
    // Shared by every run; empty until setRowWatcher puts one there.
    static RowWatcher watcher;
    return watcher;
}
} // namespace

void setRowWatcher(RowWatcher watcher)
{
    rowWatcher() = std::move(watcher);
}

void RunReport::beginItem(const QString& source)
{
    source_ = source;
    target_.clear();
}

void RunReport::showItemAt(int beforeRow, const QString& path, bool success)
{
    pointBeforeRow(beforeRow, path, success);
    // A failure leaves the target as beginItem or showTarget last set it.
    if (success)
        target_ = path;
}

void RunReport::addResultRow(const QString& text, bool success)
{
    appendResultRow(text, success);
    // Watcher is told an empty target for error rows.
    if (const RowWatcher& watcher = rowWatcher())
        watcher(EndedRow{source_, success ? target_ : QString(), text, success});
}

} // namespace engine
