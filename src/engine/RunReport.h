#pragma once
// What a rename run shows as it goes, told by the run's steps to whatever shows it: the main
// window for the program (WindowRunReport), without the steps knowing its widgets.

#include <QString>

#include <functional>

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

    // Replaces the status line's text: what the run is doing now.
    virtual void showStatus(const QString& text) = 0;
    // Points the item's row of the Before list at where the item now stands (its target after a
    // success, its source after a failure), with the success or the failure picture.
    virtual void showItemAt(int beforeRow, const QString& path, bool success) = 0;
    // Adds a result row to the After list, with the success or the failure picture.
    virtual void addResultRow(const QString& text, bool success) = 0;
    // The run begins (true) or ends (false) the removal of a moved item's originals, which a
    // Stop lets finish.
    virtual void showRemovingSources(bool removing) { (void)removing; }
};

} // namespace engine
