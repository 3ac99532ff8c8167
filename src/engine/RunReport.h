#pragma once
// What a rename run shows as it goes, told by the run's steps to whatever shows it: the main
// window for the program (WindowRunReport), without the steps knowing its widgets.

#include <QString>

namespace engine {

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
