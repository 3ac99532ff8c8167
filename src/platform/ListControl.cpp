#include "platform/ListControl.h"

#include "platform/Threads.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDropEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QStyledItemDelegate>
#include <QUrl>

#include <algorithm>

namespace platform {

namespace {

// Marks a drag of rows from one list; the data is the list's address, so a list reorders
// only rows dragged from itself.
const QString kRowsFormat = QStringLiteral("application/x-zorvane-list-rows");

QByteArray listId(const ListControl* list)
{
    return QByteArray::number(reinterpret_cast<quintptr>(list));
}

// The internal id of a cell's index, a pure function of its place. Qt hashes an index as
// (row << 4) + column + id, so with a zero id all column-0 indexes share their low bits and
// the model's table of persistent indexes (one or two per selected run of rows) degrades into
// long probe runs: selecting or moving thousands of separate rows took a quarter of a second.
// Spreading the rows over every bit keeps that table flat.
quintptr cellId(int row, int column)
{
    return quintptr((quint64(quint32(row)) * 0x9E3779B97F4A7C15ULL) ^ quint64(quint32(column)));
}

// How much of a cell's text the style ever sees: more characters than any screen shows.
constexpr qsizetype kLongestShown = 4096;

// What a cell width pixels wide can show of a text: the text itself, or as many of its first
// characters as could show (one that shows is at least a pixel wide) and an ellipsis.
QString shownPart(const QString& text, qsizetype width)
{
    qsizetype length = std::max<qsizetype>(width, 1);
    if (text.size() <= length)
        return text;
    if (text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length) + QChar(0x2026);
}

// The same for a text cut in the middle: as many of its first and of its last characters as
// could show, an ellipsis between them.
QString shownEnds(const QString& text, qsizetype width)
{
    qsizetype length = std::max<qsizetype>(width, 1);
    if (text.size() <= 2 * length)
        return text;
    qsizetype head = length;
    if (text.at(head - 1).isHighSurrogate())
        --head;
    qsizetype tail = length;
    if (text.at(text.size() - tail).isLowSurrogate())
        --tail;
    return text.left(head) + QChar(0x2026) + text.right(tail);
}

// Draws and measures the cells of a list.
//
// The style lays out the whole text of a cell each time it draws or measures it, and only
// then cuts it to the cell's width: a row of a few megabytes held the window for seconds at
// every repaint and every click. So the style sees at most kLongestShown characters of a
// cell, and a cell drawn in a known width only what that width can show; the row keeps its
// whole text.
//
// The view takes the height of every row from one row. Measured from that row's contents,
// the rows shrank whenever it had no picture (a row from a filter-set file, a filter row)
// and the pictures of the other rows were clipped. So a row's height comes from the list's
// font and picture size alone, with room for a picture in every row, and a picture of another
// size is drawn in that room.
class CellDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        return QStyledItemDelegate::displayText(shownPart(value.toString(), kLongestShown), locale);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const QWidget* view = option.widget;
        QStyle* style = view ? view->style() : QApplication::style();
        const int width = style->sizeFromContents(QStyle::CT_ItemViewItem, &cell, QSize(), view).width();
        cell.features |= QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
        cell.text = QStringLiteral("X");
        const int height = style->sizeFromContents(QStyle::CT_ItemViewItem, &cell, QSize(), view).height();
        return {width, height};
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        const QSize pictureSize = option->decorationSize; // the view's
        QStyledItemDelegate::initStyleOption(option, index);
        option->decorationSize = pictureSize;
        const int width = option->rect.width();
        if (option->textElideMode != Qt::ElideMiddle) {
            if (width > 0)
                option->text = shownPart(option->text, width);
            return;
        }
        // The text was cut at its end for the style; a path cut in the middle needs its end.
        option->text = shownEnds(index.data(Qt::DisplayRole).toString(), width > 0 ? width : kLongestShown);
        if (width <= 0)
            return;
        // The style draws the text in its own part of the cell, inside a margin on each side
        // (QCommonStyle's), and cuts it again only where it is wider than that.
        const QWidget* view = option->widget;
        QStyle* style = view ? view->style() : QApplication::style();
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        const int textWidth = style->subElementRect(QStyle::SE_ItemViewItemText, option, view).width() - 2 * margin;
        option->text = elidePath(option->text, option->fontMetrics, textWidth);
    }
};

} // namespace

QString elidePath(const QString& text, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const qsizetype lastSlash = text.lastIndexOf(QLatin1Char('/'));
    if (lastSlash > 0) {
        const QString name = text.mid(lastSlash);
        const QString folder = text.left(lastSlash);
        // Widths of joined texts need not add up (kerning, shaping): the folder's share shrinks
        // until the whole fits.
        for (int folderWidth = width - metrics.horizontalAdvance(name); folderWidth > 0; folderWidth -= 2) {
            const QString shown = metrics.elidedText(folder, Qt::ElideMiddle, folderWidth);
            if (shown.isEmpty())
                break;
            if (metrics.horizontalAdvance(shown + name) <= width)
                return shown + name;
        }
    }
    return metrics.elidedText(text, Qt::ElideMiddle, width);
}

ListModel::ListModel(QObject* parent) : QAbstractItemModel(parent), headings_(1)
{
    flushTimer_.setSingleShot(true);
    connect(&flushTimer_, &QTimer::timeout, this, &ListModel::flush);
    releaseTimer_.setSingleShot(true);
    connect(&releaseTimer_, &QTimer::timeout, this, &ListModel::releaseStep);
    changeTimer_.setSingleShot(true);
    connect(&changeTimer_, &QTimer::timeout, this, &ListModel::flushChanges);
}

ListModel::~ListModel() = default;

int ListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : shown_;
}

int ListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_; }

QModelIndex ListModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || row >= shown_ || column < 0 || column >= columns_)
        return {};
    return createIndex(row, column, cellId(row, column));
}

QModelIndex ListModel::parent(const QModelIndex&) const { return {}; }

QVariant ListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !hasRow(index.row()))
        return {};
    if (role == Qt::DisplayRole)
        return cell(index.row(), index.column());
    if (role == Qt::DecorationRole && index.column() == 0 && rows_[index.row()].picture != 0)
        return pictures_[rows_[index.row()].picture - 1];
    return {};
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return heading(section);
    return {};
}

Qt::ItemFlags ListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

bool ListModel::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || count <= 0 || !hasRow(row) || row + count > int(rows_.size()))
        return false;
    flush();
    beginRemoveRows({}, row, row + count - 1);
    if (column0Indexed_) {
        const int counted = std::clamp(indexed_ - row, 0, count);
        for (int r = row; r < row + counted; ++r)
            indexRemove(rows_[r].first);
        indexed_ -= counted;
    }
    rows_.erase(rows_.begin() + row, rows_.begin() + row + count);
    ++shape_;
    shown_ = int(rows_.size());
    if (lastAppended_ >= row + count)
        lastAppended_ -= count;
    else if (lastAppended_ >= row)
        lastAppended_ = -1;
    endRemoveRows();
    return true;
}

std::vector<int> ListModel::sortedOrder(int column, Qt::SortOrder order, bool inSteps) const
{
    const std::size_t count = rows_.size();
    std::vector<QString> keys(count);
    for (std::size_t i = 0; i < count; ++i) {
        keys[i] = cell(int(i), column).toCaseFolded();
        if (inSteps && i % 1024 == 0)
            YieldToNextThread();
    }
    std::vector<int> byText(count);
    for (std::size_t i = 0; i < count; ++i)
        byText[i] = int(i);
    const auto ascending = [&keys](int a, int b) { return keys[a] < keys[b]; };
    const auto descending = [&keys](int a, int b) { return keys[b] < keys[a]; };
    if (inSteps && order == Qt::AscendingOrder)
        sortYielding(byText, ascending);
    else if (inSteps)
        sortYielding(byText, descending);
    else if (order == Qt::AscendingOrder)
        std::stable_sort(byText.begin(), byText.end(), ascending);
    else
        std::stable_sort(byText.begin(), byText.end(), descending);
    return byText;
}

void ListModel::sort(int column, Qt::SortOrder order)
{
    flush();
    if (sorter_ && sorter_->State() == ThreadState::Running)
        sorter_->Kill();
    if (int(rows_.size()) <= kSortAtOnce) {
        reorder(sortedOrder(column, order, false));
        return;
    }
    sortColumn_ = column;
    sortOrder_ = order;
    if (!sorter_) {
        sorter_ = std::make_unique<Thread>();
        sorter_->setRunHandler([this] { sortInSteps(); });
    }
    sorter_->Run();
}

bool ListModel::sorting() const
{
    return sorter_ && sorter_->State() == ThreadState::Running;
}

void ListModel::sortInSteps()
{
    for (;;) {
        const quint64 shape = shape_;
        const std::size_t count = rows_.size();
        std::vector<int> order = sortedOrder(sortColumn_, sortOrder_, true);
        if (shape != shape_ || rows_.size() < count)
            continue;
        if (mayReorder && !mayReorder())
            return;
        for (std::size_t appended = count; appended < rows_.size(); ++appended)
            order.push_back(int(appended));
        reorder(order);
        return;
    }
}

void ListModel::appendRow(const QString& text)
{
    rows_.push_back(Row{text, {}});
    lastAppended_ = int(rows_.size()) - 1;
    if (!flushTimer_.isActive()) {
        // A few rows show at the event loop's next turn; a stream of rows from a worker shows
        // in steps of kFlushSpacingMs, because every step makes the view lay out and paint
        // the whole list again.
        const qint64 since = sinceFlush_.isValid() ? sinceFlush_.elapsed() : kFlushSpacingMs;
        flushTimer_.start(int(std::max<qint64>(0, kFlushSpacingMs - since)));
    }
    emit column0Written();
}

void ListModel::reserve(int count)
{
    if (count <= int(rows_.size()))
        return;
    rows_.reserve(std::size_t(count));
    if (column0Indexed_)
        column0Count_.reserve(count);
}

void ListModel::noteChanged(int row)
{
    if (row >= shown_)
        return;
    changedFirst_ = changedFirst_ < 0 ? row : std::min(changedFirst_, row);
    changedLast_ = std::max(changedLast_, row);
    if (!changeTimer_.isActive())
        changeTimer_.start(0);
}

void ListModel::flushChanges()
{
    changeTimer_.stop();
    if (changedFirst_ < 0)
        return;
    const int first = changedFirst_;
    const int last = changedLast_;
    changedFirst_ = changedLast_ = -1;
    emit dataChanged(index(first, 0), index(last, columns_ - 1));
}

void ListModel::flush()
{
    flushChanges();
    flushTimer_.stop();
    if (shown_ == int(rows_.size()))
        return;
    sinceFlush_.start();
    beginInsertRows({}, shown_, int(rows_.size()) - 1);
    shown_ = int(rows_.size());
    endInsertRows();
}

void ListModel::clear()
{
    lastAppended_ = -1;
    if (rows_.empty())
        return;
    flush();
    // A removal, not a reset, so the selection model reports the lost selection.
    beginRemoveRows({}, 0, int(rows_.size()) - 1);
    auto released = std::make_unique<Released>();
    released->rows.swap(rows_);
    released->index.swap(column0Count_);
    indexed_ = 0;
    released->next = released->index.begin();
    released_.push_back(std::move(released));
    releaseTimer_.start(0);
    ++shape_;
    shown_ = 0;
    endRemoveRows();
    pictures_.clear();
}

void ListModel::releaseStep()
{
    // About a millisecond's work per turn of the event loop.
    constexpr std::size_t kStep = 5000;
    std::size_t budget = kStep;
    while (budget > 0 && !released_.empty()) {
        Released& old = *released_.front();
        const std::size_t rows = std::min(budget, old.rows.size());
        old.rows.erase(old.rows.end() - std::ptrdiff_t(rows), old.rows.end());
        budget -= rows;
        for (; budget > 0 && old.next != old.index.end(); --budget)
            old.next = old.index.erase(old.next);
        if (old.rows.empty() && old.next == old.index.end())
            released_.erase(released_.begin());
    }
    if (!released_.empty())
        releaseTimer_.start(0);
}

QString ListModel::cell(int row, int column) const
{
    if (!hasRow(row) || column < 0)
        return {};
    const Row& cells = rows_[row];
    if (column == 0)
        return cells.first;
    return std::size_t(column) <= cells.more.size() ? cells.more[std::size_t(column) - 1] : QString();
}

void ListModel::setCell(int row, int column, const QString& text)
{
    if (!hasRow(row) || column < 0 || column >= columns_)
        return;
    Row& cells = rows_[row];
    if (column == 0) {
        if (column0Indexed_ && row < indexed_) {
            indexRemove(cells.first);
            indexAdd(text);
        }
        cells.first = text;
    } else {
        if (std::size_t(column) > cells.more.size())
            cells.more.resize(std::size_t(column));
        cells.more[std::size_t(column) - 1] = text;
    }
    noteChanged(row);
    if (column == 0)
        emit column0Written();
}

QPixmap ListModel::picture(int row) const
{
    return hasRow(row) && rows_[row].picture != 0 ? pictures_[rows_[row].picture - 1] : QPixmap();
}

quint32 ListModel::pictureNumber(const QPixmap& picture)
{
    if (picture.isNull())
        return 0;
    const qint64 key = picture.cacheKey();
    for (std::size_t i = 0; i < pictures_.size(); ++i)
        if (pictures_[i].cacheKey() == key)
            return quint32(i + 1);
    pictures_.push_back(picture);
    return quint32(pictures_.size());
}

void ListModel::setPicture(int row, const QPixmap& picture)
{
    if (!hasRow(row))
        return;
    rows_[row].picture = pictureNumber(picture);
    noteChanged(row);
}

void ListModel::setColumns(int count)
{
    count = std::max(count, 1);
    if (count == columns_)
        return;
    flushChanges();
    if (count > columns_) {
        beginInsertColumns({}, columns_, count - 1);
        columns_ = count;
        headings_.resize(count);
        endInsertColumns();
    } else {
        beginRemoveColumns({}, count, columns_ - 1);
        columns_ = count;
        headings_.resize(count);
        for (auto& row : rows_)
            if (row.more.size() > std::size_t(count - 1))
                row.more.resize(std::size_t(count - 1));
        endRemoveColumns();
    }
}

QString ListModel::heading(int column) const
{
    return column >= 0 && column < columns_ ? headings_[column] : QString();
}

void ListModel::setHeading(int column, const QString& text)
{
    if (column < 0 || column >= columns_)
        return;
    headings_[column] = text;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void ListModel::moveRows(std::vector<int> rows, int position)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [this](int r) { return !hasRow(r); }), rows.end());
    if (rows.empty())
        return;
    flush();
    position = std::clamp(position, 0, int(rows_.size()));
    std::vector<bool> moving(rows_.size(), false);
    for (int r : rows)
        moving[r] = true;
    std::vector<int> order;
    order.reserve(rows_.size());
    for (int r = 0; r < position; ++r)
        if (!moving[r])
            order.push_back(r);
    order.insert(order.end(), rows.begin(), rows.end());
    for (int r = position; r < int(rows_.size()); ++r)
        if (!moving[r])
            order.push_back(r);
    reorder(order);
}

void ListModel::setColumn0Index(bool enabled)
{
    column0Indexed_ = enabled;
    column0Count_.clear();
    indexed_ = 0;
}

bool ListModel::hasColumn0Text(const QString& text) const
{
    if (column0Indexed_) {
        indexCatchUp();
        return column0Count_.contains(text);
    }
    for (std::size_t r = 0; r < rows_.size(); ++r)
        if (cell(int(r), 0) == text)
            return true;
    return false;
}

void ListModel::indexAdd(const QString& text) const
{
    ++column0Count_[text];
}

void ListModel::indexCatchUp() const
{
    for (; indexed_ < int(rows_.size()); ++indexed_)
        indexAdd(rows_[std::size_t(indexed_)].first);
}

void ListModel::indexRemove(const QString& text) const
{
    const auto it = column0Count_.find(text);
    if (it != column0Count_.end() && --it.value() == 0)
        column0Count_.erase(it);
}

void ListModel::reorder(const std::vector<int>& order)
{
    flush();
    // Rows move across the line between counted and uncounted ones: all are counted first.
    if (column0Indexed_)
        indexCatchUp();
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newRowOf(order.size());
    std::vector<Row> reordered;
    reordered.reserve(rows_.size());
    for (std::size_t to = 0; to < order.size(); ++to) {
        newRowOf[order[to]] = int(to);
        reordered.push_back(std::move(rows_[order[to]]));
    }
    rows_ = std::move(reordered);
    ++shape_;
    if (lastAppended_ >= 0)
        lastAppended_ = newRowOf[lastAppended_];
    // The selection, the current row and LastIndex are persistent indexes: carry them along.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before)
        after << createIndex(newRowOf[i.row()], i.column(), cellId(newRowOf[i.row()], i.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

ListControl::ListControl(QWidget* parent) : QTreeView(parent), model_(new ListModel(this))
{
    setModel(model_);
    setItemDelegate(new CellDelegate(this));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    header()->setSectionsClickable(true);
    header()->setSectionsMovable(false);
    connect(header(), &QHeaderView::sectionClicked, this, &ListControl::clickHeading);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &ListControl::followViewSelection);
    selectionTimer_.setSingleShot(true);
    connect(&selectionTimer_, &QTimer::timeout, this, &ListControl::syncSelection);
    model_->mayReorder = [this] {
        if (MayReorderRows && !MayReorderRows())
            return false;
        // Raised once the rows have moved.
        QTimer::singleShot(0, this, &ListControl::RowsSorted);
        return true;
    };
}

void ListControl::AddRow(const QString& text)
{
    model_->appendRow(text);
}

int ListControl::LastIndex() const { return model_->lastAppended(); }
int ListControl::ListCount() const { return model_->size(); }
QString ListControl::List(int row) const { return model_->cell(row, 0); }
QString ListControl::Cell(int row, int column) const { return model_->cell(row, column); }
void ListControl::setCell(int row, int column, const QString& text) { model_->setCell(row, column, text); }
QPixmap ListControl::RowPicture(int row) const { return model_->picture(row); }
void ListControl::setRowPicture(int row, const QPixmap& picture) { model_->setPicture(row, picture); }

bool ListControl::Selected(int row) const
{
    return model_->selected(row);
}

void ListControl::setSelected(int row, bool selected)
{
    if (row < 0 || row >= model_->size() || model_->selected(row) == selected)
        return;
    model_->setSelectedFlag(row, selected);
    selectionPending_ = true;
    if (!selectionTimer_.isActive())
        selectionTimer_.start(0);
    emit Change();
}

void ListControl::syncSelection()
{
    selectionTimer_.stop();
    if (!selectionPending_)
        return;
    selectionPending_ = false;
    model_->flush();
    // One selection of the runs of selected rows, handed over in one step.
    QItemSelection wanted;
    const int count = model_->size();
    for (int row = 0; row < count;) {
        if (!model_->selected(row)) {
            ++row;
            continue;
        }
        const int first = row;
        while (row < count && model_->selected(row))
            ++row;
        wanted.select(model_->index(first, 0), model_->index(row - 1, model_->columnCount() - 1));
    }
    syncing_ = true;
    selectionModel()->select(wanted, QItemSelectionModel::ClearAndSelect);
    syncing_ = false;
}

void ListControl::followViewSelection(const QItemSelection& selected, const QItemSelection& deselected)
{
    for (const QItemSelectionRange& range : deselected)
        for (int row = range.top(); row <= range.bottom(); ++row)
            model_->setSelectedFlag(row, false);
    for (const QItemSelectionRange& range : selected)
        for (int row = range.top(); row <= range.bottom(); ++row)
            model_->setSelectedFlag(row, true);
    if (!syncing_)
        emit Change();
}

int ListControl::ListIndex() const
{
    const int count = model_->size();
    for (int row = 0; row < count; ++row)
        if (model_->selected(row))
            return row;
    return -1;
}

void ListControl::setListIndex(int row)
{
    syncSelection();
    model_->flush();
    const QModelIndex at = model_->index(row, 0);
    if (!at.isValid()) {
        selectionModel()->clearSelection();
        return;
    }
    selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void ListControl::RemoveRow(int row) { model_->removeRows(row, 1); }
void ListControl::DeleteAllRows() { model_->clear(); }
QString ListControl::Heading(int column) const { return model_->heading(column); }
void ListControl::setHeading(int column, const QString& text) { model_->setHeading(column, text); }
int ListControl::ColumnCount() const { return model_->columnCount(); }
void ListControl::setColumnCount(int count) { model_->setColumns(count); }

void ListControl::setDragReorder(bool enabled)
{
    dragReorder_ = enabled;
    setDragEnabled(enabled);
    updateAcceptDrops();
    setDropIndicatorShown(enabled);
}

void ListControl::setAcceptFileDrops(bool enabled)
{
    acceptFileDrops_ = enabled;
    updateAcceptDrops();
}

void ListControl::updateAcceptDrops()
{
    // Drops land on the viewport, the widget under the pointer.
    setAcceptDrops(dragReorder_ || acceptFileDrops_);
    viewport()->setAcceptDrops(dragReorder_ || acceptFileDrops_);
}

void ListControl::dropSelectedRowsAt(int position)
{
    if (DragReorderRows && DragReorderRows(position, -1))
        return;
    model_->moveRows(selectedRowNumbers(), position);
}

void ListControl::clickHeading(int column)
{
    if (SortColumn && SortColumn(column))
        return;
    sortOrder_ = column == sortedColumn_ && sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                             : Qt::AscendingOrder;
    sortedColumn_ = column;
    model_->sort(column, sortOrder_);
    header()->setSortIndicator(column, sortOrder_);
    header()->setSortIndicatorShown(true);
}

std::vector<int> ListControl::selectedRowNumbers() const
{
    std::vector<int> rows;
    const int count = model_->size();
    for (int row = 0; row < count; ++row)
        if (model_->selected(row))
            rows.push_back(row);
    return rows;
}

bool ListControl::isOwnDrag(const QMimeData* mime) const
{
    return dragReorder_ && mime && mime->data(kRowsFormat) == listId(this);
}

bool ListControl::acceptsDrag(const QMimeData* mime) const
{
    return isOwnDrag(mime) || (acceptFileDrops_ && mime && mime->hasUrls());
}

void ListControl::startDrag(Qt::DropActions)
{
    const std::vector<int> rows = selectedRowNumbers();
    if (rows.empty())
        return;
    auto* mime = new QMimeData;
    if (!(DragRow && DragRow(*mime, rows.front())))
        mime->clear();
    if (dragReorder_)
        mime->setData(kRowsFormat, listId(this));
    if (mime->formats().isEmpty()) {
        delete mime;
        return;
    }
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

void ListControl::dragEnterEvent(QDragEnterEvent* event)
{
    if (acceptsDrag(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ListControl::dragMoveEvent(QDragMoveEvent* event)
{
    if (acceptsDrag(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ListControl::dropEvent(QDropEvent* event)
{
    const QMimeData* mime = event->mimeData();
    if (isOwnDrag(mime)) {
        const QPoint at = event->position().toPoint();
        const QModelIndex target = indexAt(at);
        int position = ListCount();
        if (target.isValid())
            position = target.row() + (at.y() > visualRect(target).center().y() ? 1 : 0);
        event->acceptProposedAction();
        dropSelectedRowsAt(position);
        return;
    }
    if (acceptFileDrops_ && mime && mime->hasUrls()) {
        QStringList paths;
        for (const QUrl& url : mime->urls())
            if (url.isLocalFile())
                paths << url.toLocalFile();
        event->acceptProposedAction();
        if (!paths.isEmpty())
            emit DropObject(paths);
        return;
    }
    event->ignore();
}

void ListControl::contextMenuEvent(QContextMenuEvent* event)
{
    if (!ConstructContextualMenu)
        return;
    QMenu base(this);
    ConstructContextualMenu(base, event->pos().x(), event->pos().y());
    // Some styles draw a separator's text beside its line; the item's name still identifies it.
    for (QAction* item : base.actions()) {
        if (item->text() == QLatin1String("-")) {
            item->setText(QString());
            item->setSeparator(true);
        }
    }
    if (base.actions().isEmpty())
        return;
    QAction* chosen = base.exec(event->globalPos());
    if (chosen && ContextualMenuAction)
        ContextualMenuAction(*chosen);
}

void ListControl::keyPressEvent(QKeyEvent* event)
{
    syncSelection();
    QTreeView::keyPressEvent(event);
}

void ListControl::mousePressEvent(QMouseEvent* event)
{
    syncSelection();
    const QModelIndex at = indexAt(event->position().toPoint());
    if (at.isValid() && CellClick) {
        const QPoint inCell = event->position().toPoint() - visualRect(at).topLeft();
        if (CellClick(at.row(), at.column(), inCell.x(), inCell.y()))
            return;
    }
    QTreeView::mousePressEvent(event);
}

} // namespace platform
