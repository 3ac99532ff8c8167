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
// stopped first, and the enabling rule at the end starts a fresh one when automatic testing is
// on. The folder-add thread only appends, with no yield inside one row, so it may go on.

#include "mainwindow/frmMain.h"

#include "lang/modLanguages.h"
#include "mainwindow/FileRow.h"
#include "mainwindow/RowMove.h"
#include "platform/Interaction.h"
#include "platform/ListControl.h"
#include "platform/Threads.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QSignalBlocker>

#include <algorithm>

namespace {

// The selected state of every row, read once from the selection's ranges.
std::vector<bool> selectedRows(const platform::ListControl& list)
{
    // Rows appended by a worker reach the selection model in batches: show them all first.
    list.listModel()->flush();
    std::vector<bool> selected(size_t(list.ListCount()), false);
    for (const QItemSelectionRange& range : list.selectionModel()->selection())
        for (int row = std::max(range.top(), 0); row <= range.bottom() && row < int(selected.size()); ++row)
            selected[size_t(row)] = true;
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
        thrRename->Kill();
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
            lstBefore->listModel()->reorder(rowmove::moveOrder(selectedRows(*lstBefore), up));
        }
        for (int row = 0; row < count; ++row) {
            // An item gone from disk, or a path that is not absolute, leaves both cells empty.
            const QString path = lstBefore->List(row);
            const filerow::ItemInfo item =
                filerow::namesItem(path) ? filerow::readItem(path) : filerow::ItemInfo();
            lstBefore->setCell(row, 1, item.created);
            lstBefore->setCell(row, 2, item.modified);
        }
    }
    checkToolbar();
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
        lstBefore->selectionModel()->clearSelection();
        platform::ListModel* model = lstBefore->listModel();
        const int count = model->rowCount();
        model->moveRows(doomed, count);
        model->removeRows(count - int(doomed.size()), int(doomed.size()));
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
    // A run may have started while the question was open.
    if (clear && mayShiftBeforeRows()) {
        lstBefore->DeleteAllRows();
        lstAfter->DeleteAllRows();
    }
    checkToolbar();
    if (bSimple)
        checkSimple();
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
