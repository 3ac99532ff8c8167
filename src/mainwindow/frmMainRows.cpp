// Moving and removing the Before list's rows: moveUp, moveDown, RemoveSelected and Remove,
// with the picture buttons beside the list that call them.
//
// A move takes every row whole (path, selection, picture) and reorders the rows by index, so
// nothing depends on what a path contains; then it reads every item's dates again from disk.
// The list's Change event is held back meanwhile: the selection ends as it began (or, for a
// removal, empty), and the enabling rule runs once at the end of each operation.
//
// The rename thread addresses the Before list's rows by index from one yield to the next, so
// nothing may shift them under it: while a renaming run is under way these operations are
// refused. A preview run only fills the After list, which a shift makes stale anyway: it is
// stopped first, as a cancel stops it, and the enabling rule at the end starts a fresh one
// when automatic testing is on. The folder-add thread only appends, with no yield inside one
// row, so it may go on.

#include "mainwindow/frmMain.h"

#include "lang/modLanguages.h"
#include "mainwindow/FileRow.h"
#include "mainwindow/RowMove.h"
#include "platform/Interaction.h"
#include "platform/ListControl.h"
#include "platform/Threads.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>

namespace {

// The selected state of every row.
std::vector<bool> selectedRows(const platform::ListControl& list)
{
    std::vector<bool> selected(size_t(list.ListCount()), false);
    for (int row = 0; row < int(selected.size()); ++row)
        selected[size_t(row)] = list.Selected(row);
    return selected;
}

} // namespace

bool frmMain::renamingRunUnderWay() const
{
    return mRename && thrRename->State() == platform::ThreadState::Running;
}

bool frmMain::mayShiftBeforeRows()
{
    if (renamingRunUnderWay()) {
        QApplication::beep();
        return false;
    }
    if (thrRename->State() == platform::ThreadState::Running)
        stopRenameRun();
    return true;
}

void frmMain::moveSelectedBeforeRows(bool up)
{
    if (!mayShiftBeforeRows())
        return;
    const int count = lstBefore->ListCount();
    if (count > 0) {
        {
            // Rows move whole, by index: path, picture and selection go with them.
            const QSignalBlocker noChangeEvents(lstBefore);
            const std::vector<int> order = rowmove::moveOrder(selectedRows(*lstBefore), up);
            // A refused move, or one with nothing selected, keeps every row in place.
            bool moves = false;
            for (int row = 0; row < count && !moves; ++row)
                moves = order[size_t(row)] != row;
            if (moves)
                lstBefore->listModel()->reorder(order);
        }
        beforeDatesNext_ = 0;
        refreshBeforeDates();
    }
    checkToolbar();
}

void frmMain::refreshBeforeDates()
{
    // Reading the dates of 100,000 items takes a quarter of a second: they are read in steps
    // of a few milliseconds, each from the event loop, so the window stays live. A list of
    // up to kRowsAtOnce rows is done before the move returns. Each row's path and cells are
    // read and written together, so a row shifted between two steps still gets its own dates.
    constexpr int kRowsAtOnce = 2048;
    constexpr qint64 kStepMs = 8;
    QElapsedTimer step;
    step.start();
    const bool atOnce = beforeDatesNext_ == 0;
    const int count = lstBefore->ListCount();
    int row = beforeDatesNext_;
    for (; row < count; ++row) {
        if (atOnce ? row >= kRowsAtOnce : step.elapsed() >= kStepMs)
            break;
        // An item gone from disk, or a path that is not absolute, leaves both cells empty.
        const QString path = lstBefore->List(row);
        const filerow::ItemInfo item = filerow::namesItem(path) ? filerow::readItem(path) : filerow::ItemInfo();
        lstBefore->setCell(row, 1, item.created);
        lstBefore->setCell(row, 2, item.modified);
    }
    beforeDatesNext_ = row;
    if (row < count) {
        if (!beforeDatesTimer_) {
            beforeDatesTimer_ = new QTimer(this);
            beforeDatesTimer_->setSingleShot(true);
            connect(beforeDatesTimer_, &QTimer::timeout, this, &frmMain::refreshBeforeDates);
            // Rows listed after the list was emptied have nothing to catch up on.
            connect(lstBefore->listModel(), &QAbstractItemModel::rowsRemoved, beforeDatesTimer_, [this] {
                if (lstBefore->ListCount() == 0)
                    beforeDatesTimer_->stop();
            });
        }
        beforeDatesTimer_->start(0);
    } else if (beforeDatesTimer_) {
        beforeDatesTimer_->stop();
    }
}

void frmMain::moveUp()
{
    moveSelectedBeforeRows(true);
}

void frmMain::moveDown()
{
    moveSelectedBeforeRows(false);
}

void frmMain::RemoveSelected()
{
    if (!mayShiftBeforeRows())
        return;
    const std::vector<bool> selected = selectedRows(*lstBefore);
    std::vector<int> doomed;
    for (int row = 0; row < int(selected.size()); ++row)
        if (selected[size_t(row)])
            doomed.push_back(row);
    if (!doomed.empty()) {
        const QSignalBlocker noChangeEvents(lstBefore);
        // Every selected row goes, so the selection ends empty; dropping it first spares the
        // list from carrying it along. The doomed rows are gathered at the end in one step
        // and removed as one block: removing them one by one would lay the list out anew
        // each time.
        lstBefore->setListIndex(-1);
        const int scrolledTo = lstBefore->verticalScrollBar()->value();
        platform::ListModel* model = lstBefore->listModel();
        const int count = model->rowCount();
        model->moveRows(doomed, count);
        model->removeRows(count - int(doomed.size()), int(doomed.size()));
        // The current row went with the removed block; the view stays where the user was: at
        // the first surviving row at or after the first removed one (the last row when none
        // follows).
        const int remaining = model->rowCount();
        if (remaining > 0) {
            const QModelIndex here = model->index(std::min(doomed.front(), remaining - 1), 0);
            lstBefore->selectionModel()->setCurrentIndex(here, QItemSelectionModel::NoUpdate);
            lstBefore->verticalScrollBar()->setValue(scrolledTo);
            lstBefore->scrollTo(here);
        }
    }
    checkToolbar();
}

void frmMain::Remove()
{
    using platform::Answer;
    if (renamingRunUnderWay()) {
        QApplication::beep();
        return;
    }
    const QString question = modLanguages::getCaption(QStringLiteral("MSG_DELFILES0"));
    const bool clear = platform::askOkCancel(question) == Answer::Ok;
    // A run may have started while the question was open. The status line's summary goes with
    // the lists it tells of.
    if (clear && startListsAfresh()) {
        // The list tells of the selection its rows take with them while it still counts them:
        // the enabling rule then started a preview of the rows on their way out. It runs below,
        // over the emptied list.
        const QSignalBlocker noChangeEvents(lstBefore);
        lstBefore->DeleteAllRows();
        lstAfter->DeleteAllRows();
    }
    checkToolbarAndSimple();
}

void frmMain::cmdUp_Action()
{
    moveUp();
}

void frmMain::cmdDown_Action()
{
    moveDown();
}

void frmMain::cmdDelFilter1_Action()
{
    RemoveSelected();
}
