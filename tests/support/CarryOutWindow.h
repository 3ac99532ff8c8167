#pragma once
// For tests that carry items out through the main window's renaming run, or through its
// carry-out alone.

#include "engine/CarryOut.h"

#include <QStringList>

#include <memory>

class frmMain;

namespace testsupport {

// A main window made on first use (the languages started, automatic testing off) and kept
// until reset().
class CarryOutWindow {
public:
    CarryOutWindow();
    ~CarryOutWindow();
    CarryOutWindow(const CarryOutWindow&) = delete;
    CarryOutWindow& operator=(const CarryOutWindow&) = delete;

    frmMain& window();
    void reset();

    // Carries the items out into the save folder as a renaming run of the window does
    // ("Original location" clear, "Delete originals" as asked, no filter row, so each keeps its
    // name): its checks, its carry-out and its rows, given as "ok TEXT" and "error TEXT". What
    // the run asked the user is added to asked, where given. A run that has not ended within the
    // time allowed (setRunTimeout) is stopped and waited for, so that no row it writes later is
    // taken for the next run's; its rows are then the one row "the run did not end".
    QStringList renameInto(const QStringList& items, const QString& saveFolder, bool deleteOriginals,
                           QStringList* asked = nullptr);
    // The time a run of renameInto is given, 60 s unless set.
    void setRunTimeout(int milliseconds) { runTimeoutMs_ = milliseconds; }

    // Carries out one item that passed the checks as a renaming run's carry-out does, shown
    // through the window's own report, with the item's Before row (row 0) alone in the window's
    // lists; gives the After list's rows as renameInto does.
    QStringList carryOut(const engine::PassedItem& item, const engine::RunOptions& options, engine::RunTally& tally);

private:
    std::unique_ptr<frmMain> window_;
    int runTimeoutMs_ = 60000;
};

} // namespace testsupport
