/*
 * Makes one main window on first use and drives it in two ways, both reading the outcome back as
 * rows through resultRows. renameInto fills the Before list, sets the save folder and check boxes
 * and starts the window's own rename, then waits for its rename thread within runTimeoutMs_.
 * carryOut skips the window's checks and calls the engine's carry-out directly, with a
 * WindowRunReport bound to the window so the rows land in its lists.
 */
#include "CarryOutWindow.h"

#include "DialogTesting.h"
#include "ResultRows.h"
#include "ScriptedInteraction.h"
#include "ThreadTesting.h"

#include "mainwindow/WindowRunReport.h"
#include "mainwindow/frmMain.h"
#include "platform/ListControl.h"

#include <QCheckBox>
#include <QScopeGuard>

namespace testsupport {

CarryOutWindow::CarryOutWindow() = default;
CarryOutWindow::~CarryOutWindow() = default;

frmMain& CarryOutWindow::window()
{
    if (!window_) {
        // Started before the window is built, since the window's texts come from the message table
        // and language files.
        startLanguages();
        window_ = std::make_unique<frmMain>();
        window_->bAutoTest = false;
    }
    return *window_;
}

void CarryOutWindow::reset()
{
    window_.reset();
}

QStringList CarryOutWindow::renameInto(const QStringList& items, const QString& saveFolder, bool deleteOriginals,
                                       QStringList* asked)
{
    frmMain& main = window();
    const ScriptedInteraction seam;
    // The guard copies what was asked on every way out, the timeout return included.
    const auto told = qScopeGuard([&] {
        if (asked)
            *asked << seam.asked;
    });
    // Cleared first so that items from an earlier run do not join this one.
    main.lstBefore->DeleteAllRows();
    for (const QString& item : items)
        main.lstBefore->AddRow(item);
    main.fSaveAs = saveFolder;
    main.chkSaveFiles->setChecked(false);
    main.chkDelete->setChecked(deleteOriginals);
    main.doRename(true);
    if (!threadEnds(*main.thrRename, runTimeoutMs_)) {
        stopThread(*main.thrRename);
        return {QStringLiteral("the run did not end")};
    }
    return resultRows(main);
}

QStringList CarryOutWindow::carryOut(const engine::PassedItem& item, const engine::RunOptions& options,
                                     engine::RunTally& tally)
{
    frmMain& main = window();
    // Both lists are cleared so that Before row 0 is this item and the After list holds only this
    // item's rows.
    main.lstAfter->DeleteAllRows();
    main.lstBefore->DeleteAllRows();
    main.lstBefore->AddRow(item.source.path);
    WindowRunReport report(main);
    engine::carryOutRename(report, item, options, tally);
    return resultRows(main);
}

} // namespace testsupport
