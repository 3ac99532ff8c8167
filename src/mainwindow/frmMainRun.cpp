// The main window's run control: Test and Rename requests, starting or cancelling the rename
// thread and showing how it ended, the Test item's caption and the large-collection check; and
// the window's side of the run (WindowRunReport), through which the run, itself in the engine
// (RenameRun), shows its status line, rows and progress and reads what a preview goes over.

#include "mainwindow/frmMain.h"

#include "app/BundleResources.h"
#include "app/Toolbar1.h"
#include "app/modVantrel.h"
#include "engine/RenameRun.h"
#include "lang/modLanguages.h"
#include "mainwindow/WindowRunReport.h"
#include "platform/Interaction.h"
#include "platform/ListControl.h"
#include "platform/Threads.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <memory>
#include <optional>
#include <utility>

namespace {

using modLanguages::getCaption;

bool settingEquals(const char* name, const char* fallback, const char* value)
{
    return modVantrel::getPrefsData(QString::fromLatin1(name), QString::fromLatin1(fallback))
               .compare(QLatin1String(value), Qt::CaseInsensitive) == 0;
}

QString caption(const char* key)
{
    return getCaption(QString::fromLatin1(key));
}

} // namespace

void WindowRunReport::beginRun(int items)
{
    window_.lstAfter->DeleteAllRows();
    window_.lstAfter->reserveRows(items);
    window_.ProgressBar1->setMaximum(items);
}

void WindowRunReport::showStatus(const QString& text)
{
    window_.showRunStatus(text);
}

void WindowRunReport::showRemovingSources(bool removing)
{
    window_.showRemovingSources(removing);
}

void WindowRunReport::pointBeforeRow(int beforeRow, const QString& path, bool success)
{
    window_.lstBefore->setCell(beforeRow, 0, path);
    window_.lstBefore->setRowPicture(beforeRow, success ? bundle::imgCheck() : bundle::imgX());
}

void WindowRunReport::appendResultRow(const QString& text, bool success)
{
    window_.lstAfter->AddRow(text);
    if (success)
        window_.addPictureSuccess();
    else
        window_.addPictureFail();
}

void WindowRunReport::showProgress(int itemsDone)
{
    // A progress bar repaints at once, window and all, each time its drawing changes; the run
    // lets the event loop paint it at its next turn instead.
    QProgressBar* bar = window_.ProgressBar1;
    bar->setUpdatesEnabled(false);
    bar->setValue(itemsDone);
    bar->setUpdatesEnabled(true);
}

void WindowRunReport::showAllRows()
{
    window_.lstAfter->listModel()->flush();
}

int WindowRunReport::itemCount() const
{
    return window_.lstBefore->ListCount();
}

QString WindowRunReport::itemPath(int row) const
{
    return window_.lstBefore->List(row);
}

int WindowRunReport::filterCount() const
{
    return window_.lstFilters->ListCount();
}

QString WindowRunReport::filterRow(int row) const
{
    return window_.lstFilters->List(row);
}

engine::TargetOptions WindowRunReport::targetOptions() const
{
    return engine::TargetOptions{window_.chkSaveFiles->isChecked(), window_.fSaveAs, window_.chkDelete->isChecked()};
}

const QStringList& WindowRunReport::filterCaptions() const
{
    return window_.aFilters;
}

const std::vector<int>& WindowRunReport::filterCodes() const
{
    return window_.aIndex;
}

qint32 WindowRunReport::filterType(const QString& caption) const
{
    return window_.getFilterIndex(caption);
}

void frmMain::Test()
{
    QAction* item = toolItem(6);
    if (item && item->isEnabled())
        doRename(false);
}

void frmMain::Rename()
{
    QAction* item = toolItem(7);
    if (item && item->isEnabled())
        doRename(true);
}

void frmMain::doRename(bool rename)
{
    if (thrRename->State() != platform::ThreadState::Running) {
        mRename = rename;
        mRenameOfPreview = rename && previewedJob_.has_value();
        testAfterRun_ = false;
        runBegun_ = false;
        ++renameRuns_;
        thrRename->Run();
        return;
    }
    // A run that a Stop ends goes on only to finish the clean-up it met: there is nothing more to
    // ask, and a Test asked for meanwhile goes with the run.
    if (stopAsked_) {
        bCancelPushed = false;
        return;
    }
    if (bCancelPushed) {
        bCancelPushed = false;
        // The run goes on while the question is open. One that has ended meanwhile has written
        // its result, and its files are copied, moved or renamed: an OK then stops nothing and
        // leaves its summary, rows and tool items as they are, and so it does when another run
        // has started since.
        const quint64 asked = renameRuns_;
        if (platform::askOkCancel(caption("MSG_CANCEL")) != platform::Answer::Ok)
            return;
        if (renameRuns_ == asked && thrRename->State() == platform::ThreadState::Running)
            stopRenameRun();
        return;
    }
    if (!rename)
        keepTestRequest();
}

void frmMain::keepTestRequest()
{
    // A run that has not begun reads the window when it begins, and a run that goes over what
    // the window holds shows it already.
    if (!runBegun_ || runCoversWindow())
        return;
    testAfterRun_ = true;
    // A preview of a job the window no longer holds writes rows nobody needs: it stops now and
    // the new one starts at once, so over a long list the rows follow the last key within one
    // preview's time. A renaming run goes on to its end.
    if (!mRename)
        thrRename->Kill();
}

void frmMain::thrRename_Finished()
{
    // However the run ended (its end steps, a stop, a Rename that found its preview gone before
    // it began), Rename is on now only over the job a preview showed: the Rename item, kept
    // usable as "Stop" while a renaming run was under way, follows the window again.
    followPreviewedJob();
    const std::shared_ptr<engine::RunTally> tally = std::move(runTally_);
    if (std::exchange(stopAsked_, false)) {
        // A run stopped part-way reaches none of its end steps. What its items did before the
        // Stop, and what the clean-up the Stop waited for left, is named as at a normal end; then
        // the status line says that it was canceled (without it, it would keep the summary of
        // the run before over this run's partial After list), and the bar is full. A renaming
        // run whose every item had ended when the Stop took effect (it came while the last one's
        // originals were removed, which a Stop lets finish) undid nothing and left nothing
        // undone: it ends as at its end, with its own summary.
        removingSources_ = false;
        const bool undidNothing = mRename && tally && tally->itemsEnded == tally->items;
        if (undidNothing) {
            lstAfter->listModel()->flush();
            endRunKeepingJob(false, {}, {});
            followPreviewedJob();
        }
        if (tally)
            engine::showEndMessages(*tally);
        txtStatus->setText(undidNothing ? engine::runSummary(*tally, true, runClock_.elapsed()) : caption("MSG_CANCELED"));
        ProgressBar1->setValue(ProgressBar1->maximum());
        if (mRename) {
            if (QAction* item = toolItem(7))
                item->setText(caption("MSG_RENAME"));
            tbMain->repaint();
        }
        // A close asked for while the run stopped is carried out now that its end messages are
        // answered, from the event loop: this may run inside the Stop itself.
        if (std::exchange(closeAfterRun_, false))
            QTimer::singleShot(0, this, [this] { close(); });
        return;
    }
    if (!testAfterRun_ || thrRename->State() == platform::ThreadState::Running)
        return;
    testAfterRun_ = false;
    Test();
}

void frmMain::stopRenameRun()
{
    // A Test asked for meanwhile goes with the run. The run ends at once, or where it meets a
    // clean-up (removing what a failed copy made, or the sources of a verified move), once that
    // is done, or once a copy's piece under way has returned: the window says that it is
    // stopping at once, and goes on meanwhile; the run's end says so then (thrRename_Finished).
    testAfterRun_ = false;
    stopAsked_ = true;
    showStopping();
    thrRename->Kill();
}

void frmMain::showStopping()
{
    if (!stopAsked_)
        return;
    if (closeAfterRun_)
        txtStatus->setText(caption(removingSources_ ? "MSG_CLOSING_REMOVING" : "MSG_CLOSING"));
    else
        txtStatus->setText(caption(removingSources_ ? "MSG_STOPPING_REMOVING" : "MSG_STOPPING"));
    if (mRename) {
        if (QAction* item = toolItem(7))
            item->setText(caption("MSG_RENAME"));
        tbMain->repaint();
    }
}

void frmMain::showRunStatus(const QString& text)
{
    if (!stopAsked_)
        txtStatus->setText(text);
}

void frmMain::showRemovingSources(bool removing)
{
    removingSources_ = removing;
    showStopping();
}

void frmMain::changeTestButton()
{
    if (QAction* item = toolItem(6))
        item->setText(modLanguages::getCaption(bAutoTest ? QStringLiteral("MSG_AUTO1")
                                                         : QStringLiteral("MSG_AUTO2")));
}

void frmMain::checkFileCount()
{
    if (lstBefore->ListCount() <= iWarn)
        return;
    if (settingEquals("AutoTestAutoOff", "False", "True")) {
        if (bAutoTest) {
            modVantrel::savePrefsData(QStringLiteral("AutoTest"), QStringLiteral("False"));
            bAutoTest = false;
            changeTestButton();
        }
        return;
    }
    if (settingEquals("WarnedOnce", "False", "False") && settingEquals("AutoTest", "True", "True")) {
        if (platform::askOkCancel(caption("MSG_WARN")) == platform::Answer::Ok) {
            modVantrel::savePrefsData(QStringLiteral("AutoTestAutoOff"), QStringLiteral("True"));
            modVantrel::savePrefsData(QStringLiteral("AutoTest"), QStringLiteral("False"));
            bAutoTest = false;
            changeTestButton();
        }
        modVantrel::savePrefsData(QStringLiteral("WarnedOnce"), QStringLiteral("True"));
    }
}

void frmMain::cmdTest_Action()
{
    Test();
}

void frmMain::cmdRename_Action()
{
    Rename();
}

bool frmMain::_mnuTest_Action()
{
    Test();
    return true;
}

bool frmMain::_mnuRename_Action()
{
    Rename();
    return true;
}

void frmMain::thrRename_Run()
{
    // From here on the run reads the window: a Test asked for before now is answered by it.
    runBegun_ = true;
    // The run starts at the event loop's next turn after Rename was asked for. A change made in
    // between (a letter typed right after Ctrl+R) dropped the preview: what it showed is no
    // longer on the screen, and what is on the screen was never previewed, so nothing is renamed.
    // The change's own automatic test could not start while this run waited: it runs now.
    if (mRename && mRenameOfPreview && !previewedJob_) {
        if (!bAutoTest)
            return;
        mRename = false;
    }
    const bool renaming = mRename;
    renamingJob_ = renaming ? std::optional<engine::PreviewedJob>(jobToRename()) : std::nullopt;
    const auto tally = std::make_shared<engine::RunTally>();
    runTally_ = tally;
    bCancelPushed = false;
    // What a run goes over, kept until its end: a preview's decides whether Rename may act on
    // it, and either tells whether a Test asked for meanwhile is answered by the run.
    const auto stopped = qScopeGuard([this] { forgetRunningJob(); });
    if (!renaming)
        startPreviewOfJob();
    runClock_.start();
    if (renaming) {
        if (QAction* item = toolItem(7))
            item->setText(caption("MSG_STOP"));
        tbMain->repaint();
    }
    WindowRunReport report(*this);
    engine::RunEnd end = engine::runRename(report, renamingJob_, *tally);

    const qint64 milliseconds = runClock_.elapsed();
    const bool enableRename = endRunKeepingJob(!renaming && tally->errors == 0 && end.itemsDone > 0,
                                               std::move(end.shownTargets), end.runDate);
    if (QAction* item = toolItem(7))
        item->setEnabled(enableRename);
    cmdRename->setEnabled(enableRename);
    engine::showEndMessages(*tally);
    txtStatus->setText(engine::runSummary(*tally, renaming, milliseconds));
    if (renaming) {
        if (QAction* item = toolItem(7))
            item->setText(caption("MSG_RENAME"));
        tbMain->repaint();
    }
}
