#pragma once
// The main window's showing of a rename run: its status line, its Before and After lists.

#include "engine/RunReport.h"

class frmMain;

namespace engine {

// Writes what the run tells into the window's widgets; the window must outlive it. Defined
// beside the run, in frmMainRun.cpp, which shows every run through one.
class WindowRunReport final : public RunReport {
public:
    explicit WindowRunReport(frmMain& window) : window_(window) {}

    void showStatus(const QString& text) override;
    void showItemAt(int beforeRow, const QString& path, bool success) override;
    void addResultRow(const QString& text, bool success) override;
    void showRemovingSources(bool removing) override;

    // The item whose rows come next (its path as its row holds it), and the target a preview's
    // success row shows: what the rows watched (setRowWatcher) are told of.
    void beginItem(const QString& source);
    void showTarget(const QString& target) { target_ = target; }

private:
    frmMain& window_;
    QString source_;
    QString target_;
};

} // namespace engine
