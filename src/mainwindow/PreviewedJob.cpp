// Rename acts only on what the last preview showed.
//
// A preview run that ends without errors over at least one row keeps the job it went over: the
// Before list's paths, the filter rows and the output options the run reads. Rename is enabled
// only while the window still holds exactly that job. Every change of them is seen where it
// happens, by the two lists' models and by the option controls themselves, so no way of
// changing them is missed: adding by dialog or by drop, a folder add, a filter-set file, a
// change of language, an option that runs no enabling rule. A change drops the kept job and
// disables Rename at once; whether a test then starts is left to the handler that made it.
//
// With the job it keeps what the preview showed of it: each row's target and the current date
// its Add date rows took. A renaming run carries out that job with that date, and an item whose
// target comes out otherwise now (the disk changed meanwhile) gets an error row, not a name
// nobody saw.
//
// A preview run also keeps what it started from while it runs: a change in the middle of the
// run, even one undone before its end, means its rows showed no single job, and it enables
// nothing.
//
// The views hear of appended rows and new texts in batches, later; the window listens to
// the list models' own immediate notice of those two, so Rename is disabled the moment a row
// is appended or a path rewritten, not when the view next catches up.

#include "mainwindow/frmMain.h"

#include "platform/ListControl.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

engine::PreviewedJob frmMain::currentJob() const
{
    engine::PreviewedJob job;
    job.paths.reserve(lstBefore->ListCount());
    for (int row = 0; row < lstBefore->ListCount(); ++row)
        job.paths.append(lstBefore->List(row));
    for (int row = 0; row < lstFilters->ListCount(); ++row)
        job.filterRows.append(lstFilters->List(row));
    job.originalLocation = chkSaveFiles->isChecked();
    job.deleteOriginals = chkDelete->isChecked();
    job.saveFolder = fSaveAs;
    return job;
}

bool frmMain::holdsJob(const engine::PreviewedJob& job, bool comparePaths) const
{
    // Compared in place: the window's rows are not copied at every change.
    if (chkSaveFiles->isChecked() != job.originalLocation || chkDelete->isChecked() != job.deleteOriginals
        || fSaveAs != job.saveFolder || lstBefore->ListCount() != job.paths.size()
        || lstFilters->ListCount() != job.filterRows.size())
        return false;
    for (int row = 0; row < lstFilters->ListCount(); ++row)
        if (lstFilters->List(row) != job.filterRows.at(row))
            return false;
    if (!comparePaths)
        return true;
    for (int row = 0; row < lstBefore->ListCount(); ++row)
        if (lstBefore->List(row) != job.paths.at(row))
            return false;
    return true;
}

void frmMain::followPreviewedJob()
{
    if (previewingJob_ && !holdsJob(*previewingJob_))
        previewingJob_.reset();
    if (previewedJob_ && !holdsJob(*previewedJob_))
        previewedJob_.reset();
    if (previewedJob_)
        return;
    // The Rename item reads "Stop" while a renaming run is under way (whose own new paths
    // change the Before list) and must stay usable to cancel it.
    if (QAction* rename = toolItem(7); rename && !renamingRunUnderWay())
        rename->setEnabled(false);
    cmdRename->setEnabled(false);
}

void frmMain::startPreviewOfJob()
{
    // A preview of the job already kept (a rule run by a mere selection, a Test pressed again)
    // shares its rows instead of copying a hundred thousand paths once more.
    if (previewedJob_ && holdsJob(*previewedJob_))
        previewingJob_ = previewedJob_;
    else
        previewingJob_ = currentJob();
}

bool frmMain::endRunKeepingJob(bool cleanPreview, QStringList targets, const QDateTime& runDate)
{
    // The running preview's job is still there only while the window holds it: every change
    // dropped it as it happened. A clean preview showed one target per row.
    std::optional<engine::PreviewedJob> job;
    job.swap(previewingJob_);
    if (cleanPreview && job && targets.size() == job->paths.size()) {
        job->targets = std::move(targets);
        job->runDate = runDate;
        previewedJob_ = std::move(job);
    } else {
        previewedJob_.reset();
    }
    return previewedJob_.has_value();
}

engine::PreviewedJob frmMain::jobToRename() const
{
    if (previewedJob_ && holdsJob(*previewedJob_))
        return *previewedJob_;
    return currentJob();
}

void frmMain::forgetRunningJob()
{
    previewingJob_.reset();
    renamingJob_.reset();
}

bool frmMain::runCoversWindow() const
{
    if (!mRename)
        return previewingJob_.has_value();
    // A renaming run writes its new paths into the Before list itself; the user's changes show
    // in the rest of the job (rows added, filter rows, options).
    return renamingJob_ && holdsJob(*renamingJob_, false);
}

void frmMain::watchPreviewedJob()
{
    // The list model tells of every change of its rows by these three: an append or a new
    // first cell, a removal (clearing too), a reorder (a move, a drag, a sort).
    for (platform::ListControl* list : {lstBefore, lstFilters}) {
        const platform::ListModel* model = list->listModel();
        connect(model, &platform::ListModel::column0Written, this, &frmMain::followPreviewedJob);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &frmMain::followPreviewedJob);
        connect(model, &QAbstractItemModel::layoutChanged, this, &frmMain::followPreviewedJob);
    }
    for (QCheckBox* box : {chkSaveFiles, chkDelete})
        connect(box, &QCheckBox::toggled, this, &frmMain::followPreviewedJob);
    // The save folder itself is a plain value; every change of it shows in its fields.
    for (QLineEdit* field : {txtSaveAs, txtSaveAs1})
        connect(field, &QLineEdit::textChanged, this, &frmMain::followPreviewedJob);
}
