// Moving and removing the Before list's rows: moveUp, moveDown, RemoveSelected and Remove,
// with the picture buttons beside the list that call them.
//
// A move takes every row as a record (path, selection, picture), reorders the records by index
// and rebuilds the list, reading each item's dates again from disk. The list's Change event is
// held back during a rebuild: the selection ends as it began, and the enabling rule runs once
// at the end of each operation.
//
// The rename thread addresses the Before list's rows by index from one yield to the next, so
// nothing may shift them under it: while a renaming run is under way these operations are
// refused. A preview run only fills the After list, which a shift makes stale anyway: it is
// stopped first, and the enabling rule at the end starts a fresh one when automatic testing is
// on. The folder-add thread only appends, with no yield inside one row, so it may go on.

#include "mainwindow/frmMain.h"

#include "lang/modLanguages.h"
#include "mainwindow/FileRows.h"
#include "platform/Interaction.h"
#include "platform/ListControl.h"
#include "platform/Threads.h"

#include <QApplication>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QSignalBlocker>

#include <algorithm>

namespace {

// The selected state of every row, read once from the selection's ranges.
std::vector<bool> selectedRows(const platform::ListControl& list)
{
    std::vector<bool> selected(size_t(list.ListCount()), false);
    for (const QItemSelectionRange& range : list.selectionModel()->selection())
        for (int row = std::max(range.top(), 0); row <= range.bottom() && row < int(selected.size()); ++row)
            selected[size_t(row)] = true;
    return selected;
}

// Selects the given rows in one step (row by row would re-merge the selection every time).
void selectRows(platform::ListControl& list, const std::vector<bool>& selected)
{
    QItemSelection selection;
    const int count = int(selected.size());
    for (int row = 0; row < count;) {
        if (!selected[size_t(row)]) {
            ++row;
            continue;
        }
        int last = row;
        while (last + 1 < count && selected[size_t(last + 1)])
            ++last;
        const QAbstractItemModel* model = list.model();
        selection.select(model->index(row, 0), model->index(last, model->columnCount() - 1));
        row = last + 1;
    }
    if (!selection.isEmpty())
        list.selectionModel()->select(selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);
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
        const std::vector<bool> selected = selectedRows(*lstBefore);
        std::vector<filerows::FileRowRecord> records;
        records.reserve(size_t(count));
        for (int row = 0; row < count; ++row)
            records.push_back({lstBefore->List(row), selected[size_t(row)], lstBefore->RowPicture(row)});
        const std::vector<int> order = filerows::moveOrder(selected, up);

        const QSignalBlocker noChangeEvents(lstBefore);
        lstBefore->DeleteAllRows();
        std::vector<bool> selectedAfter(size_t(count), false);
        for (int place = 0; place < count; ++place) {
            const filerows::FileRowRecord& record = records[size_t(order[size_t(place)])];
            lstBefore->AddRow(record.path);
            const int row = lstBefore->LastIndex();
            const filerows::ItemDates dates = filerows::readItemDates(record.path);
            if (!dates.created.isEmpty())
                lstBefore->setCell(row, 1, dates.created);
            if (!dates.modified.isEmpty())
                lstBefore->setCell(row, 2, dates.modified);
            if (!record.picture.isNull())
                lstBefore->setRowPicture(row, record.picture);
            selectedAfter[size_t(place)] = record.selected;
        }
        selectRows(*lstBefore, selectedAfter);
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
    {
        // Every selected row goes, so the selection ends empty: dropping it first spares the
        // list from carrying it along through each removal.
        const QSignalBlocker noChangeEvents(lstBefore);
        lstBefore->selectionModel()->clearSelection();
        // Runs of selected rows, from the bottom up, so the rows still to go keep their index.
        for (int last = int(selected.size()) - 1; last >= 0;) {
            if (!selected[size_t(last)]) {
                --last;
                continue;
            }
            int first = last;
            while (first > 0 && selected[size_t(first - 1)])
                --first;
            lstBefore->listModel()->removeRows(first, last - first + 1);
            last = first - 1;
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
    const bool clear = platform::askOkCancel(modLanguages::getCaption(QStringLiteral("MSG_DELFILES0"))) == Answer::Ok;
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
