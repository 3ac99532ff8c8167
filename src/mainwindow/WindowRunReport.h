#pragma once
// The main window's side of a rename run: its status line, its Before and After lists and its
// progress bar, which the run shows what it does in, and the lists, options and filter types a
// preview reads live.

#include "engine/RunReport.h"

class frmMain;

// Writes what the run tells into the window's widgets and reads them for it; the window must
// outlive it. The window shows every run through one (frmMain::thrRename_Run).
class WindowRunReport final : public engine::RunReport {
public:
    explicit WindowRunReport(frmMain& window) : window_(window) {}

    void beginRun(int items) override;
    void showStatus(const QString& text) override;
    void showRemovingSources(bool removing) override;
    void showProgress(int itemsDone) override;
    void showAllRows() override;

    int itemCount() const override;
    QString itemPath(int row) const override;
    int filterCount() const override;
    QString filterRow(int row) const override;
    engine::TargetOptions targetOptions() const override;
    const QStringList& filterCaptions() const override;
    const std::vector<int>& filterCodes() const override;
    qint32 filterType(const QString& caption) const override;

private:
    void pointBeforeRow(int beforeRow, const QString& path, bool success) override;
    void appendResultRow(const QString& text, bool success) override;

    frmMain& window_;
};
