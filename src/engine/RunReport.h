#pragma once
// The rename run's side of the window it runs for: what the run shows as it goes (the status
// line, the Before and After lists, the progress bar), and what a preview reads of the window
// while it goes. The run's steps tell it all to a RunReport, which the main window implements
// (WindowRunReport), so that the steps know nothing of its widgets.

#include "engine/TargetChecks.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace engine {

// A result row as a script reads it, told as the row is added: the path of the item it belongs
// to, and for a success the whole path the item now has (or, in a preview, would have); for an
// error, the row's text. An item may have more than one row (an error row per filter row that
// failed), each with its path.
struct EndedRow {
    QString source;
    QString target; // a success's target; empty for an error
    QString text;   // the row's text, as the After list shows it
    bool success = false;
};
using RowWatcher = std::function<void(const EndedRow&)>;
// The program's watcher of every run's rows, called on the run's thread right after each row is
// added to the After list; an empty watcher (the default) takes it away. For the command-line
// runner, which prints each row as its item ends.
void setRowWatcher(RowWatcher watcher);

class RunReport {
public:
    virtual ~RunReport() = default;

    // ---- What the run shows. ----
    // The run begins over that many items: the After list is emptied, with room for a row per
    // item (every item gives at least one), and the progress bar will count up to them; it keeps
    // its old value until the first item is done.
    virtual void beginRun(int items) = 0;
    // Replaces the status line's text: what the run is doing now.
    virtual void showStatus(const QString& text) = 0;
    // The item whose rows come next (its path as its row holds it), and the target a preview's
    // success row shows: what the rows watched (setRowWatcher) are told of.
    void beginItem(const QString& source);
    void showTarget(const QString& target) { target_ = target; }
    // Points the item's row of the Before list at where the item now stands (its target after a
    // success, its source after a failure), with the success or the failure picture.
    void showItemAt(int beforeRow, const QString& path, bool success);
    // Adds a result row to the After list, with the success or the failure picture, and tells
    // the program's row watcher of it.
    void addResultRow(const QString& text, bool success);
    // The run begins (true) or ends (false) the removal of a moved item's originals, which a
    // Stop lets finish.
    virtual void showRemovingSources(bool removing) { (void)removing; }
    // The progress bar's value: the items done.
    virtual void showProgress(int itemsDone) = 0;
    // The run has added its last row: the After list shows its rows now, not at its next step.
    virtual void showAllRows() = 0;

    // ---- What a preview reads live: rows added while it runs get rows in it too, and a
    // changed filter row or option counts from the next item on. ----
    virtual int itemCount() const = 0;
    // Column 0 of a Before-list row: the item's path as the row holds it.
    virtual QString itemPath(int row) const = 0;
    virtual int filterCount() const = 0;
    virtual QString filterRow(int row) const = 0;
    virtual TargetOptions targetOptions() const = 0;

    // ---- The filter types as the window names them now, in the current language, which a
    // renaming run reads live too. ----
    // A caption per type, and each one's type code, in the same order.
    virtual const QStringList& filterCaptions() const = 0;
    virtual const std::vector<int>& filterCodes() const = 0;
    // The type code of the filter a caption names, ignoring case; -1 for none.
    virtual qint32 filterType(const QString& caption) const = 0;

protected:
    // What showItemAt and addResultRow show.
    virtual void pointBeforeRow(int beforeRow, const QString& path, bool success) = 0;
    virtual void appendResultRow(const QString& text, bool success) = 0;

private:
    QString source_;
    QString target_;
};

} // namespace engine
