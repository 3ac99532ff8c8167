#pragma once
// The list control: rows of text cells with an optional row picture, several rows selectable,
// rows reorderable by dragging, sorted by a click on a heading. A QTreeView over a model of
// our own whose rows live in one std::vector (a QTreeWidget is far slower and larger at a
// hundred thousand rows).
//
// Rows and columns count from 0. A row or column out of range reads as empty (or unselected,
// or no picture) and is not written: a worker that addresses a row the user has just removed
// changes nothing rather than stopping.
//
// Events whose handler answers with a Boolean are std::function members (True: the handler
// dealt with it, the list's own handling does not run); plain notifications are signals. All
// are raised on the user-interface thread.

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QHash>
#include <QItemSelection>
#include <QPixmap>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QFontMetrics;
class QMenu;
class QMimeData;

namespace platform {

class Thread;

class ListModel final : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit ListModel(QObject* parent = nullptr);
    ~ListModel() override; // where the sorting worker is complete

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;
    // A one-time reorder of the rows by the column's text (ignoring case, equal texts keep
    // their order); rows appended later go to the end. Each text is folded once, so the sort
    // compares plain texts. Up to kSortAtOnce rows are sorted before the call returns; a
    // longer list is sorted by a worker in steps and reordered in one step at the end (a sort
    // of 100,000 rows in one go would hold the window for a sixth of a second). Rows removed
    // or moved meanwhile make the worker start again; rows appended meanwhile stay at the end.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    static constexpr int kSortAtOnce = 20000;
    // True while a sort in steps is under way.
    bool sorting() const;
    // Asked just before a sort in steps reorders the rows; false drops the sort.
    std::function<bool()> mayReorder;

    // Appends at once for the list's own API; the views see appended rows in batches, from the
    // event loop (or at flush()), so a worker that appends thousands of rows costs the view a
    // few updates, not thousands.
    void appendRow(const QString& text);
    // Makes room for rows up to count in all, the index included, so appending them moves no
    // row already there. A hint: more rows may still be appended.
    void reserve(int count);
    // Shows the views every appended row and every changed cell or picture now. Every change
    // other than an append or a cell's new text or picture, and every use of the selection,
    // flushes first.
    void flush();
    int size() const { return int(rows_.size()); }
    // The row appended last, followed through removals, moves and sorts; -1 when none is.
    int lastAppended() const { return lastAppended_; }
    void clear();
    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString& text);
    QPixmap picture(int row) const;
    void setPicture(int row, const QPixmap& picture);
    // The row's selected flag, which travels with the row; the list control keeps it and the
    // view's selection in step.
    bool selected(int row) const { return hasRow(row) && rows_[row].selected; }
    void setSelectedFlag(int row, bool selected)
    {
        if (hasRow(row))
            rows_[row].selected = selected;
    }
    void setColumns(int count);
    QString heading(int column) const;
    void setHeading(int column, const QString& text);
    // Moves the given rows (any order, duplicates ignored) together to position, counted in
    // the list as it is before the move; they keep their relative order.
    void moveRows(std::vector<int> rows, int position);
    // Puts the rows in the order given by old row numbers (entry j: the old row that goes to
    // place j; a permutation of every row), keeping selection and current row.
    void reorder(const std::vector<int>& order);

    // Keeps a count of every column 0 text, so that hasColumn0Text answers in constant time
    // (for each row appended since it last answered, once). Rows appended are counted when it
    // is next asked, so a list filled and never asked pays nothing for the index. Off by
    // default (it costs memory per row).
    void setColumn0Index(bool enabled);
    // True when some row's column 0 equals the text exactly (case-sensitive). Without the
    // index it scans the rows.
    bool hasColumn0Text(const QString& text) const;

signals:
    // A row was appended or a row's column 0 text was written. Said at once, unlike the
    // views' own notices of those two changes (which come in batches, later): a window that
    // must know its rows' texts as they stand listens here.
    void column0Written();

private:
    // A row's first cell is kept in the row itself: most rows of most lists have that one
    // cell, and it then costs no allocation of its own.
    struct Row {
        QString first;
        std::vector<QString> more; // columns 1 and on; grows to the last written column
        quint32 picture = 0;       // 0 for none, else pictures_[picture - 1]
        bool selected = false;
    };
    // The pictures rows show: each distinct picture once, in the order first shown, kept until
    // the list is cleared. The rows of a list show one of a few pictures (the program's own),
    // so a row holds its picture's place here rather than a picture of its own.
    std::vector<QPixmap> pictures_;
    quint32 pictureNumber(const QPixmap& picture);
    bool hasRow(int row) const { return row >= 0 && row < int(rows_.size()); }
    void indexAdd(const QString& text) const;
    void indexRemove(const QString& text) const;
    // Counts the rows appended since the index was last brought up to date.
    void indexCatchUp() const;

    // The rows and index of a cleared list, freed a step at a time from the event loop:
    // freeing a hundred thousand rows and their index at once holds the window for some
    // twenty milliseconds.
    struct Released {
        std::vector<Row> rows;
        QHash<QString, int> index;
        QHash<QString, int>::iterator next; // the index entry freed next
    };
    void releaseStep();
    std::vector<std::unique_ptr<Released>> released_;
    QTimer releaseTimer_;

    // Cells and pictures of shown rows that changed since the views last heard of it: the
    // views hear of them in one notice at the event loop's next turn (or at flush()), so a
    // worker that rewrites thousands of rows costs the views one update a turn, not one a row.
    void noteChanged(int row);
    void flushChanges();
    int changedFirst_ = -1;
    int changedLast_ = -1;
    QTimer changeTimer_;

    std::vector<Row> rows_;
    bool column0Indexed_ = false;
    mutable QHash<QString, int> column0Count_; // column 0 text -> rows holding it
    mutable int indexed_ = 0; // the rows counted in column0Count_: the first indexed_ rows
    static constexpr qint64 kFlushSpacingMs = 100;
    int shown_ = 0; // rows the views know of: the first shown_ rows of rows_
    QTimer flushTimer_;
    QElapsedTimer sinceFlush_;
    int lastAppended_ = -1;
    std::vector<QString> headings_;
    int columns_ = 1;
    // Changes whenever rows are removed or reordered: a sort in steps that sees it change
    // starts again.
    quint64 shape_ = 0;
    int sortColumn_ = 0;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    std::vector<int> sortedOrder(int column, Qt::SortOrder order, bool inSteps) const;
    void sortInSteps();
    // Declared last, so it ends (and a running sort unwinds) before the rows go.
    std::unique_ptr<Thread> sorter_;
};

// What a cell width pixels wide shows of a path, cut in the middle as file managers cut
// paths: the text itself where it fits; else its start, an ellipsis and its last part from the
// last "/" on, the file name whole, where that much fits; else the whole text cut in the middle.
QString elidePath(const QString& text, const QFontMetrics& metrics, int width);

// A list whose textElideMode is Qt::ElideMiddle shows its cells as elidePath cuts them, so a
// long path keeps its file name in sight; other lists cut a long text at its end.
class ListControl : public QTreeView {
    Q_OBJECT
public:
    explicit ListControl(QWidget* parent = nullptr);

    // Appends a row with text in column 0, no picture, not selected; changes no selection and
    // raises no Change.
    void AddRow(const QString& text);
    // Where the row appended last is now (it follows removals, moves and sorts); -1 when no
    // row was appended or that row is gone.
    int LastIndex() const;
    int ListCount() const;
    QString List(int row) const; // column 0's text
    QString Cell(int row, int column) const;
    void setCell(int row, int column, const QString& text);
    QPixmap RowPicture(int row) const;
    void setRowPicture(int row, const QPixmap& picture); // a null pixmap shows none
    // Both in constant time: the flag lives in the row, and the view's selection follows all
    // changes made since the last turn of the event loop at once. setSelected raises Change
    // when the flag changes.
    bool Selected(int row) const;
    void setSelected(int row, bool selected);
    int ListIndex() const;           // the first selected row, -1 when none is
    void setListIndex(int row);      // selects that row alone; -1 selects none
    void RemoveRow(int row);         // the rows below move up by one
    void DeleteAllRows();            // and with them the selection
    QString Heading(int column) const;
    void setHeading(int column, const QString& text);
    int ColumnCount() const;
    void setColumnCount(int count);  // at least 1

    // Whether the user may drag rows to a new place (off by default).
    void setDragReorder(bool enabled);
    // Whether files dropped on the list raise DropObject (off by default).
    void setAcceptFileDrops(bool enabled);
    // See ListModel::setColumn0Index and hasColumn0Text.
    void setColumn0Index(bool enabled) { model_->setColumn0Index(enabled); }
    // See ListModel::reserve.
    void reserveRows(int count) { model_->reserve(count); }
    bool hasColumn0Text(const QString& text) const { return model_->hasColumn0Text(text); }

    // What a drop of the selected rows at position (the row before which they land) does:
    // DragReorderRows first, then, unless it answered True, the move.
    void dropSelectedRowsAt(int position);
    // What a click on column's heading does: SortColumn first, then, unless it answered True,
    // a sort by that column (a second click on the same column reverses the order).
    void clickHeading(int column);

    ListModel* listModel() const { return model_; }

    // Rows start being dragged (drag data, first dragged row). True: the handler's data goes
    // on the drag; False: no data leaves the list.
    std::function<bool(QMimeData& drag, int row)> DragRow;
    // Dragged rows were dropped at position (counted before the move); the second argument
    // is the parent row, always -1. False: the list moves the rows itself.
    std::function<bool(int position, int parentRow)> DragReorderRows;
    // A heading was clicked. False: the list sorts its rows itself.
    std::function<bool(int column)> SortColumn;
    // A sort of a long list, computed in steps, is about to reorder the rows. False: the
    // sort is dropped and the rows stay as they are.
    std::function<bool()> MayReorderRows;
    // A context click at (x, y) in the list: the handler appends items to base; an item whose
    // text is "-" becomes a separator. The menu shows when it has items, whatever the answer.
    std::function<bool(QMenu& base, int x, int y)> ConstructContextualMenu;
    // An item of that menu was chosen.
    std::function<bool(QAction& item)> ContextualMenuAction;
    // A press on a cell (row, column, position inside the cell). True: no selection change.
    std::function<bool(int row, int column, int x, int y)> CellClick;

signals:
    void Change();                               // the selection changed
    void DropObject(const QStringList& paths);   // files were dropped on the list
    void RowsSorted();                           // a sort of the list's own has reordered the rows

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Hands the selected flags set since the last turn of the event loop to the view's
    // selection; the user's own selecting starts from there.
    void syncSelection();
    void followViewSelection(const QItemSelection& selected, const QItemSelection& deselected);
    bool isOwnDrag(const QMimeData* mime) const;
    bool acceptsDrag(const QMimeData* mime) const;
    std::vector<int> selectedRowNumbers() const;
    void updateAcceptDrops();

    ListModel* model_;
    bool dragReorder_ = false;
    bool acceptFileDrops_ = false;
    bool selectionPending_ = false;
    bool syncing_ = false;
    QTimer selectionTimer_;
    int sortedColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

} // namespace platform
