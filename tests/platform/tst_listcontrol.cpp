#include "platform/ListControl.h"
#include "platform/Threads.h"

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <functional>

using platform::ListControl;

namespace {

QStringList column0(const ListControl& list)
{
    QStringList texts;
    for (int r = 0; r < list.ListCount(); ++r)
        texts << list.List(r);
    return texts;
}

void fill(ListControl& list, const QStringList& texts)
{
    for (const QString& t : texts)
        list.AddRow(t);
}

QPixmap picture(Qt::GlobalColor color, int size = 8)
{
    QPixmap p(size, size);
    p.fill(color);
    return p;
}

// Records the cell texts a list hands its style: to draw them, and to measure them.
class RecordingStyle final : public QProxyStyle {
public:
    mutable QStringList drawn;
    mutable QStringList measured;
    mutable qsizetype longestMeasured = 0;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_ItemViewItem)
            if (const auto* cell = qstyleoption_cast<const QStyleOptionViewItem*>(option))
                drawn << cell->text;
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        if (type == CT_ItemViewItem)
            if (const auto* cell = qstyleoption_cast<const QStyleOptionViewItem*>(option)) {
                longestMeasured = std::max(longestMeasured, cell->text.size());
                measured << cell->text;
            }
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }
};

// The height of every row as the view lays them out.
QList<int> rowHeights(ListControl& list)
{
    list.listModel()->flush();
    QList<int> heights;
    for (int r = 0; r < list.ListCount(); ++r)
        heights << list.visualRect(list.listModel()->index(r, 0)).height();
    return heights;
}

} // namespace

class ListControlTest : public QObject {
    Q_OBJECT
private slots:
    void addRowRaisesNoChangeAndSetsLastIndex()
    {
        ListControl list;
        list.setColumnCount(3);
        fill(list, {"a", "b"});
        list.setSelected(1, true);
        QSignalSpy change(&list, &ListControl::Change);
        QCOMPARE(list.LastIndex(), 1);
        list.AddRow("c");
        QCOMPARE(change.count(), 0);
        QCOMPARE(list.LastIndex(), list.ListCount() - 1);
        QCOMPARE(list.ListCount(), 3);
        QVERIFY(list.Selected(1));
        QVERIFY(!list.Selected(2)); // appended unselected, the others unchanged
        QCOMPARE(list.Cell(2, 1), QString());
        QVERIFY(list.RowPicture(2).isNull());
        QCOMPARE(list.ListIndex(), 1);
        // the view learns of appended rows from the event loop, in one batch
        list.AddRow("d");
        QVERIFY(list.listModel()->rowCount() < list.ListCount());
        QTRY_COMPARE(list.listModel()->rowCount(), 4);
        QCOMPARE(list.listModel()->index(3, 0).data().toString(), QString("d"));
        QCOMPARE(change.count(), 0);
    }

    void cellsPicturesAndHeadings()
    {
        ListControl list;
        list.setColumnCount(3);
        QCOMPARE(list.ColumnCount(), 3);
        list.setHeading(1, "Created");
        QCOMPARE(list.Heading(1), QString("Created"));
        list.AddRow("/tmp/x");
        list.setCell(0, 2, "2024-01-02 03:04:05");
        QCOMPARE(list.Cell(0, 2), QString("2024-01-02 03:04:05"));
        QCOMPARE(list.List(0), QString("/tmp/x"));
        const QPixmap red = picture(Qt::red);
        list.setRowPicture(0, red);
        QCOMPARE(list.RowPicture(0).cacheKey(), red.cacheKey());
        list.setRowPicture(0, QPixmap());
        QVERIFY(list.RowPicture(0).isNull());
        // out of range: reads empty, writes nothing, nothing breaks
        list.setCell(5, 0, "nowhere");
        list.setCell(0, 7, "nowhere");
        list.setRowPicture(-1, red);
        list.setSelected(9, true);
        QCOMPARE(list.Cell(5, 0), QString());
        QCOMPARE(list.Cell(0, 7), QString());
        QVERIFY(!list.Selected(9));
        QCOMPARE(list.ListCount(), 1);
    }

    // Rows share their pictures and their later cells stay their own: a change of one row's
    // picture or cell leaves the others as they were, fewer columns drop the cells beyond them
    // for good, and a cleared list starts again with rows that show nothing.
    void rowsKeepTheirOwnPicturesAndCells()
    {
        ListControl list;
        list.setColumnCount(3);
        fill(list, {"a", "b", "c"});
        const QPixmap red = picture(Qt::red);
        const QPixmap blue = picture(Qt::blue);
        list.setRowPicture(0, red);
        list.setRowPicture(1, blue);
        list.setRowPicture(2, red);
        list.setRowPicture(0, blue);
        QCOMPARE(list.RowPicture(0).cacheKey(), blue.cacheKey());
        QCOMPARE(list.RowPicture(1).cacheKey(), blue.cacheKey());
        QCOMPARE(list.RowPicture(2).cacheKey(), red.cacheKey());
        list.listModel()->flush();
        QCOMPARE(list.listModel()->index(2, 0).data(Qt::DecorationRole).value<QPixmap>().cacheKey(), red.cacheKey());
        QVERIFY(!list.listModel()->index(2, 1).data(Qt::DecorationRole).isValid());

        list.setCell(1, 2, "b2");
        list.setCell(1, 0, "B");
        QCOMPARE(list.Cell(0, 2), QString());
        QCOMPARE(list.Cell(1, 1), QString());
        QCOMPARE(list.Cell(1, 2), QString("b2"));
        QCOMPARE(list.List(1), QString("B"));
        list.setColumnCount(2);
        list.setColumnCount(3);
        QCOMPARE(list.Cell(1, 2), QString());
        QCOMPARE(list.List(1), QString("B"));

        list.DeleteAllRows();
        list.AddRow("d");
        QVERIFY(list.RowPicture(0).isNull());
        list.setRowPicture(0, red);
        QCOMPARE(list.RowPicture(0).cacheKey(), red.cacheKey());
    }

    void selectionAndListIndex()
    {
        ListControl list;
        fill(list, {"0", "1", "2", "3", "4"});
        QSignalSpy change(&list, &ListControl::Change);
        QCOMPARE(list.ListIndex(), -1);
        list.setSelected(4, true);
        list.setSelected(2, true);
        QCOMPARE(list.ListIndex(), 2);
        QVERIFY(list.Selected(4) && list.Selected(2) && !list.Selected(3));
        QCOMPARE(change.count(), 2);
        list.setListIndex(3);
        QVERIFY(list.Selected(3) && !list.Selected(2) && !list.Selected(4));
        list.setListIndex(-1);
        QCOMPARE(list.ListIndex(), -1);
        list.setSelected(1, true);
        list.DeleteAllRows();
        QCOMPARE(list.ListCount(), 0);
        QCOMPARE(list.ListIndex(), -1);
        QCOMPARE(list.LastIndex(), -1);
    }

    // The flags set one call at a time reach the view's selection at the next turn of the
    // event loop, follow their rows through moves and removals, and the user's own selecting
    // (a click, the keyboard) starts from them.
    void selectedFlagsAndTheViewAgree()
    {
        ListControl list;
        list.resize(300, 300);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        fill(list, {"a", "b", "c", "d", "e", "f"});
        QSignalSpy change(&list, &ListControl::Change);
        list.setSelected(1, true);
        list.setSelected(3, true);
        list.setSelected(3, true); // no change, no event
        QCOMPARE(change.count(), 2);
        QCoreApplication::processEvents();
        const auto viewRows = [&list] {
            QList<int> rows;
            for (int r = 0; r < list.ListCount(); ++r)
                if (list.selectionModel()->isRowSelected(r, {}))
                    rows << r;
            return rows;
        };
        QCOMPARE(viewRows(), (QList<int>{1, 3}));
        QCOMPARE(change.count(), 2);

        list.setSelected(5, true);
        list.RemoveRow(0); // before the view has the new flag
        QCOMPARE(column0(list), QStringList({"b", "c", "d", "e", "f"}));
        QVERIFY(list.Selected(0) && list.Selected(2) && list.Selected(4) && !list.Selected(1));
        QCoreApplication::processEvents();
        QCOMPARE(viewRows(), (QList<int>{0, 2, 4}));

        // A Ctrl-click on a row adds it to what is selected, flags set just before included.
        list.setSelected(3, true);
        const QRect r1 = list.visualRect(list.listModel()->index(1, 0));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier, r1.center());
        QVERIFY(list.Selected(0) && list.Selected(1) && list.Selected(2) && list.Selected(3) && list.Selected(4));
        QCOMPARE(viewRows(), (QList<int>{0, 1, 2, 3, 4}));
        // A plain click selects that row alone.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, r1.center());
        QCOMPARE(list.ListIndex(), 1);
        QVERIFY(!list.Selected(0) && !list.Selected(4));
    }

    void removeRowZeroOfThree()
    {
        ListControl list;
        fill(list, {"a", "b", "c"});
        list.setSelected(2, true);
        list.RemoveRow(0);
        QCOMPARE(column0(list), QStringList({"b", "c"}));
        QVERIFY(list.Selected(1)); // the selection moved up with its row
        QCOMPARE(list.LastIndex(), 1);
        list.RemoveRow(7); // no such row
        QCOMPARE(list.ListCount(), 2);
    }

    // New cell texts and pictures of shown rows reach the views in one notice at the event
    // loop's next turn, covering every changed row; a removal meanwhile sends the notice first,
    // while the rows still stand where it says.
    void changedRowsAreAnnouncedOncePerTurn()
    {
        ListControl list;
        list.setColumnCount(2);
        fill(list, {"a", "b", "c", "d", "e"});
        QAbstractItemModel* model = list.model();
        QTRY_COMPARE(model->rowCount(), 5); // the views have the rows
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        list.setCell(3, 1, QStringLiteral("x"));
        list.setRowPicture(1, picture(Qt::red));
        list.setCell(2, 0, QStringLiteral("C"));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(list.List(2), QStringLiteral("C")); // the text itself changed at once
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).value<QModelIndex>(), model->index(1, 0));
        QCOMPARE(changed.at(0).at(1).value<QModelIndex>(), model->index(3, 1));

        QStringList order;
        connect(model, &QAbstractItemModel::dataChanged, &list, [&order] { order << QStringLiteral("changed"); });
        connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, &list, [&order] { order << QStringLiteral("removed"); });
        list.setCell(4, 0, QStringLiteral("E"));
        list.RemoveRow(0);
        QCOMPARE(order, QStringList({"changed", "removed"}));
        QCOMPARE(changed.last().at(0).value<QModelIndex>().row(), 4);
        QCOMPARE(column0(list), QStringList({"b", "C", "d", "E"}));
    }

    // The column 0 index answers as a look at every row would, whatever changed the rows and
    // whether or not it was asked in between.
    void column0IndexFollowsEveryChange()
    {
        ListControl list;
        list.setColumnCount(2);
        fill(list, {"a", "b"});
        list.setColumn0Index(true);
        const QStringList probes = {"a", "b", "c", "d", "D", "A", "x", "y"};
        const auto agrees = [&] {
            const QStringList rows = column0(list);
            for (const QString& text : probes)
                if (list.hasColumn0Text(text) != rows.contains(text))
                    return false;
            return true;
        };
        const std::vector<std::function<void()>> steps = {
            [&] { fill(list, {"c", "d", "c"}); },
            [&] { list.setCell(3, 0, "D"); },           // a row not yet counted
            [&] { list.setCell(1, 1, "second column"); },
            [&] { list.setCell(0, 0, "A"); },           // a counted row
            [&] { fill(list, {"x"}); list.RemoveRow(5); }, // appended and removed unasked
            [&] { fill(list, {"y", "y"}); list.listModel()->removeRows(3, 3); }, // across the line
            [&] { fill(list, {"b"}); list.listModel()->moveRows({4, 0}, 2); }, // an uncounted row moves up
            [&] { list.RemoveRow(0); },
            [&] { list.DeleteAllRows(); fill(list, {"x", "a"}); },
            [&] { list.setColumn0Index(false); list.setColumn0Index(true); fill(list, {"c"}); },
        };
        for (std::size_t i = 0; i < steps.size(); ++i) {
            steps[i]();
            // Asked after every other step only, so some changes meet rows not yet counted.
            if (i % 2 == 1)
                QVERIFY2(agrees(), qPrintable(QStringLiteral("after step %1: %2").arg(i).arg(column0(list).join(","))));
        }
        QVERIFY(agrees());
    }

    // A cleared list is empty at once, index included; the rows it held are freed in steps
    // from the event loop, and a second clear meanwhile loses nothing.
    void clearedRowsAreFreedInSteps()
    {
        ListControl list;
        list.setColumn0Index(true);
        QString shared = QStringLiteral("row");
        shared.detach();
        for (int i = 0; i < 12000; ++i)
            list.AddRow(shared);
        list.DeleteAllRows();
        QCOMPARE(list.ListCount(), 0);
        QVERIFY(!list.hasColumn0Text(shared));
        QVERIFY(!shared.isDetached());
        list.AddRow(shared);
        list.DeleteAllRows();
        list.AddRow(QStringLiteral("next"));
        QVERIFY(list.hasColumn0Text(QStringLiteral("next")));
        QTRY_VERIFY(shared.isDetached());
        QCOMPARE(column0(list), QStringList({"next"}));
    }

    void headerSortIsOneTimeReorder()
    {
        ListControl list;
        fill(list, {"c", "A", "b"});
        list.setSelected(0, true); // "c"
        list.clickHeading(0);
        QCOMPARE(column0(list), QStringList({"A", "b", "c"}));
        QVERIFY(list.Selected(2)); // the selection follows its row
        list.AddRow("0");
        QCOMPARE(column0(list), QStringList({"A", "b", "c", "0"})); // appended at the end
        QCOMPARE(list.LastIndex(), 3);
        QVERIFY(list.header()->isSortIndicatorShown());
        QCOMPARE(list.header()->sortIndicatorSection(), 0);
        QCOMPARE(list.header()->sortIndicatorOrder(), Qt::AscendingOrder);
        list.clickHeading(0); // the same heading again: the other way round
        QCOMPARE(column0(list), QStringList({"c", "b", "A", "0"}));
        QCOMPARE(list.LastIndex(), 3);
        QCOMPARE(list.header()->sortIndicatorOrder(), Qt::DescendingOrder);

        int asked = -1;
        list.SortColumn = [&](int column) {
            asked = column;
            return true; // dealt with: the list leaves its order
        };
        list.clickHeading(0);
        QCOMPARE(asked, 0);
        QCOMPARE(column0(list), QStringList({"c", "b", "A", "0"}));
    }

    // A long list is sorted in steps: rows removed meanwhile make the sort start again, rows
    // appended meanwhile stay at the end, and the owner may still refuse the reorder.
    void longListIsSortedInSteps()
    {
        platform::setTimeSlice(std::chrono::milliseconds(0));
        ListControl list;
        const int count = platform::ListModel::kSortAtOnce + 100;
        for (int i = count; i > 0; --i)
            list.AddRow(QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')));
        QSignalSpy sorted(&list, &ListControl::RowsSorted);
        list.clickHeading(0);
        QVERIFY(list.listModel()->sorting());
        QCOMPARE(list.List(0), QStringLiteral("%1").arg(count, 6, 10, QLatin1Char('0')));
        // A few turns of the event loop: the sort has begun (each turn gives the worker one
        // step) and is still far from done.
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        QVERIFY(list.listModel()->sorting());
        const QString highest = QStringLiteral("%1").arg(count, 6, 10, QLatin1Char('0'));
        for (int r = 0; r < list.ListCount(); ++r)
            if (list.List(r) == highest)
                list.RemoveRow(r);
        list.AddRow("appended");
        QVERIFY(platform::waitUntil([&] { return !list.listModel()->sorting(); }, 20000));
        QCOMPARE(list.ListCount(), count);
        for (int r = 0; r + 1 < count - 1; ++r)
            QVERIFY(list.List(r) < list.List(r + 1));
        QCOMPARE(list.List(0), QStringLiteral("000001"));
        QCOMPARE(list.List(count - 2), QStringLiteral("%1").arg(count - 1, 6, 10, QLatin1Char('0')));
        QCOMPARE(list.List(count - 1), QStringLiteral("appended"));
        QTRY_COMPARE(sorted.count(), 1);

        list.MayReorderRows = [] { return false; };
        list.clickHeading(0); // descending now, but refused when it is ready
        QVERIFY(platform::waitUntil([&] { return !list.listModel()->sorting(); }, 20000));
        platform::setTimeSlice(std::chrono::milliseconds(10));
        QCOMPARE(list.List(0), QStringLiteral("000001"));
        QCOMPARE(sorted.count(), 1);
    }

    void dragReorderMovesSelectedRows_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<int>("position");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("two rows down to the end") << QList<int>{0, 2} << 5 << QStringList{"b", "d", "e", "a", "c"};
        QTest::newRow("one row to the top") << QList<int>{3} << 0 << QStringList{"d", "a", "b", "c", "e"};
        QTest::newRow("onto itself") << QList<int>{1} << 1 << QStringList{"a", "b", "c", "d", "e"};
        QTest::newRow("between selected rows") << QList<int>{1, 3} << 2 << QStringList{"a", "b", "d", "c", "e"};
    }
    void dragReorderMovesSelectedRows()
    {
        QFETCH(QList<int>, selected);
        QFETCH(int, position);
        QFETCH(QStringList, expected);
        ListControl list;
        list.setDragReorder(true);
        fill(list, {"a", "b", "c", "d", "e"});
        QStringList selectedTexts;
        for (int r : selected) {
            list.setSelected(r, true);
            selectedTexts << list.List(r);
        }
        list.dropSelectedRowsAt(position);
        QCOMPARE(column0(list), expected);
        for (int r = 0; r < list.ListCount(); ++r)
            QCOMPARE(list.Selected(r), selectedTexts.contains(list.List(r)));
    }

    void dragEvents()
    {
        ListControl list;
        list.setDragReorder(true);
        list.setAcceptFileDrops(true);
        fill(list, {"a", "b", "c"});
        list.setSelected(0, true);

        // DragReorderRows answering True keeps the list's own move from running
        int droppedAt = -1;
        list.DragReorderRows = [&](int position, int) {
            droppedAt = position;
            return true;
        };
        list.dropSelectedRowsAt(3);
        QCOMPARE(droppedAt, 3);
        QCOMPARE(column0(list), QStringList({"a", "b", "c"}));

        // files dropped on the list arrive as paths (a drop comes after a drag entered the list);
        // rows from another list are not taken
        QSignalSpy dropped(&list, &ListControl::DropObject);
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile("/tmp/one"), QUrl("https://example.invalid/x")});
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list.viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list.viewport(), &drop);
        QCOMPARE(dropped.count(), 1);
        QCOMPARE(dropped.at(0).at(0).toStringList(), QStringList{"/tmp/one"});

        ListControl other;
        other.setDragReorder(true);
        QMimeData foreign;
        foreign.setData("application/x-zorvane-list-rows", QByteArray::number(reinterpret_cast<quintptr>(&other)));
        droppedAt = -1;
        QDragEnterEvent foreignEnter(QPoint(5, 5), Qt::MoveAction, &foreign, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list.viewport(), &foreignEnter);
        QVERIFY(!foreignEnter.isAccepted());
        QDropEvent foreignDrop(QPointF(5, 5), Qt::MoveAction, &foreign, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list.viewport(), &foreignDrop);
        QCOMPARE(droppedAt, -1);
    }

    void cellClickAnswerDecidesSelection_data()
    {
        QTest::addColumn<bool>("handled");
        QTest::newRow("False: the list selects") << false;
        QTest::newRow("True: the list does nothing") << true;
    }
    void cellClickAnswerDecidesSelection()
    {
        QFETCH(bool, handled);
        ListControl list;
        list.setColumnCount(2);
        fill(list, {"a", "b"});
        list.resize(300, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        int clickedRow = -1, clickedColumn = -1;
        list.CellClick = [&](int row, int column, int, int) {
            clickedRow = row;
            clickedColumn = column;
            return handled;
        };
        const QRect cell = list.visualRect(list.listModel()->index(1, 1));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(clickedRow, 1);
        QCOMPARE(clickedColumn, 1);
        QCOMPARE(list.Selected(1), !handled);
    }

    void contextMenuBuiltByHandler()
    {
        ListControl list;
        list.resize(300, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.ConstructContextualMenu = [](QMenu& base, int, int) {
            base.addAction("Add Files")->setObjectName("tiAdd");
            base.addAction("-");
            base.addAction("Remove selected")->setObjectName("remove");
            return false;
        };
        QString chosen;
        int separators = 0;
        list.ContextualMenuAction = [&](QAction& item) {
            chosen = item.objectName();
            return false;
        };
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            // A separator shows its line alone, without the "-".
            for (QAction* a : menu->actions())
                separators += a->isSeparator() && a->text().isEmpty() ? 1 : 0;
            menu->setActiveAction(menu->actions().at(2));
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(10, 10), list.mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(list.viewport(), &click);
        QCOMPARE(separators, 1);
        QCOMPARE(chosen, QString("remove"));
    }

    // While a worker appends rows, the user removes one: the worker's next row gets its own
    // cells and picture, and no other row is touched.
    void removingRowWhileWorkerAppendsKeepsNextRowIntact()
    {
        platform::setTimeSlice(std::chrono::milliseconds(0));
        ListControl list;
        list.setColumnCount(2);
        const QPixmap file = picture(Qt::blue);
        platform::Thread worker;
        worker.setRunHandler([&] {
            for (int i = 0; i < 20; ++i) {
                list.AddRow("/f/" + QString::number(i));
                list.setCell(list.LastIndex(), 1, "date " + QString::number(i));
                list.setRowPicture(list.LastIndex(), file);
                platform::YieldToNextThread();
            }
        });
        worker.Run();
        QVERIFY(platform::waitUntil([&] { return list.ListCount() >= 5; }, 5000));
        list.RemoveRow(0);
        list.RemoveRow(list.ListCount() - 1); // the row the worker appended last
        QVERIFY(platform::waitUntil([&] { return worker.State() == platform::ThreadState::NotRunning; }, 5000));
        platform::setTimeSlice(std::chrono::milliseconds(10));

        QCOMPARE(list.ListCount(), 18);
        QVERIFY(list.List(0) != "/f/0");
        for (int r = 0; r < list.ListCount(); ++r) {
            const QString n = list.List(r).mid(3);
            QCOMPARE(list.Cell(r, 1), "date " + n);
            QCOMPARE(list.RowPicture(r).cacheKey(), file.cacheKey());
        }
        QCOMPARE(list.List(list.LastIndex()), QString("/f/19"));
    }

    // A cell draws of a long text only what its width can show, with an ellipsis, and is
    // measured by no more than a screen's width of it; the row keeps its whole text.
    void longCellIsDrawnCutAndKeptWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("5 MB filter row") << (QStringLiteral("Add prefix > ") + QString(5 * 1024 * 1024, u'x'));
        // The cut never parts a character made of two code units, at either parity.
        const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");
        QTest::newRow("pairs") << face.repeated(20000);
        QTest::newRow("pairs after one") << (QStringLiteral("a") + face.repeated(20000));
    }
    void longCellIsDrawnCutAndKeptWhole()
    {
        QFETCH(QString, text);
        RecordingStyle style; // outlives the list, which does not own it
        ListControl list;
        list.setStyle(&style);
        list.resize(300, 200);
        list.AddRow(QStringLiteral("short"));
        list.AddRow(text);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.listModel()->flush();
        style.drawn.clear();
        list.viewport()->repaint();

        QCOMPARE(list.List(1), text);
        QVERIFY(style.drawn.contains(QStringLiteral("short")));
        const auto drawnLong = std::find_if(style.drawn.cbegin(), style.drawn.cend(),
                                            [](const QString& t) { return t != QLatin1String("short"); });
        QVERIFY(drawnLong != style.drawn.cend());
        QVERIFY(drawnLong->size() <= list.viewport()->width() + 1);
        QVERIFY(drawnLong->endsWith(QChar(0x2026)));
        const QString kept = drawnLong->chopped(1);
        QVERIFY(text.startsWith(kept));
        QVERIFY(!kept.back().isHighSurrogate());

        // Fitting the column to its contents measures a bounded part, wider than the list.
        list.resizeColumnToContents(0);
        QVERIFY(style.longestMeasured <= 4097);
        QVERIFY(list.columnWidth(0) > list.viewport()->width());
        QCOMPARE(list.List(1), text);
    }

    // A path cut in the middle: the text itself where it fits, else its start, an ellipsis and
    // its end, the file name whole where "…/name" fits; never wider than the cell.
    void elidePathKeepsTheFileName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("widthOf"); // the cell is as wide as this text
        QTest::addColumn<bool>("nameWhole");
        const QString deep = QStringLiteral("/home/user/") + QStringLiteral("folder/").repeated(30)
                           + QStringLiteral("holiday photo.jpg");
        QTest::newRow("fits whole") << "/home/user/a.txt" << "/home/user/a.txt" << true;
        QTest::newRow("deep folder") << deep << "/home/user/folder/…/holiday photo.jpg" << true;
        QTest::newRow("only the name fits") << deep << "…/holiday photo.jpg" << true;
        QTest::newRow("the name is too long")
            << (QStringLiteral("/data/") + QStringLiteral("a very long file name ").repeated(8) + QStringLiteral(".txt"))
            << "/data/a very long file name…" << false;
        QTest::newRow("no folder") << QStringLiteral("a name without any folder ").repeated(6)
                                   << "a name without any folder" << false;
        QTest::newRow("a path and a reason")
            << (QStringLiteral("exists: /srv/") + QStringLiteral("deeper/").repeated(20) + QStringLiteral("b.txt"))
            << "exists: /srv/deeper/deeper/…/b.txt" << true;
    }
    void elidePathKeepsTheFileName()
    {
        QFETCH(QString, text);
        QFETCH(QString, widthOf);
        QFETCH(bool, nameWhole);
        const QFontMetrics metrics(QApplication::font());
        const int width = metrics.horizontalAdvance(widthOf);
        const QString shown = platform::elidePath(text, metrics, width);
        QVERIFY2(metrics.horizontalAdvance(shown) <= width, qPrintable(shown));
        if (text == widthOf) {
            QCOMPARE(shown, text);
            return;
        }
        const qsizetype cut = shown.indexOf(QChar(0x2026));
        QVERIFY2(cut >= 0, qPrintable(shown));
        QVERIFY2(text.startsWith(shown.left(cut)), qPrintable(shown));
        QVERIFY2(text.endsWith(shown.mid(cut + 1)), qPrintable(shown));
        const QString name = text.mid(text.lastIndexOf(QLatin1Char('/')));
        QCOMPARE(shown.endsWith(name), nameWhole);
        if (nameWhole)
            QVERIFY2(shown.size() > name.size() + 1 || widthOf.startsWith(QChar(0x2026)), qPrintable(shown));
    }

    // A list that cuts in the middle draws a deep path with its file name, in a cell of any
    // width and for a path of any length; the row keeps its whole text.
    void middleCutListDrawsTheFileName_data()
    {
        QTest::addColumn<QString>("text");
        const QString name = QStringLiteral("/IMG_0042.jpg");
        QTest::newRow("deep") << QStringLiteral("/media/card/DCIM/").repeated(12) + name;
        QTest::newRow("longer than any screen") << QStringLiteral("/media/card/DCIM/").repeated(5000) + name;
    }
    void middleCutListDrawsTheFileName()
    {
        QFETCH(QString, text);
        RecordingStyle style;
        ListControl list;
        list.setStyle(&style);
        list.setTextElideMode(Qt::ElideMiddle);
        list.resize(300, 200);
        list.AddRow(text);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.listModel()->flush();
        style.drawn.clear();
        list.viewport()->repaint();

        QCOMPARE(style.drawn.size(), 1);
        const QString drawn = style.drawn.first();
        QVERIFY2(drawn.endsWith(QStringLiteral("/IMG_0042.jpg")), qPrintable(drawn));
        QVERIFY2(drawn.startsWith(QStringLiteral("/media/")), qPrintable(drawn));
        QVERIFY(drawn.contains(QChar(0x2026)));
        QVERIFY(list.fontMetrics().horizontalAdvance(drawn) < list.viewport()->width());
        QCOMPARE(list.List(0), text);
    }

    // A path cut in the middle, drawn or measured, never parts a character made of two code
    // units, at either end of the cut and at either parity.
    void middleCutNeverPartsAPair_data()
    {
        QTest::addColumn<QString>("text");
        const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");
        const QString name = QStringLiteral("/IMG_0042.jpg");
        QTest::newRow("pairs") << QStringLiteral("/media/") + face.repeated(5000) + name;
        QTest::newRow("pairs after one more") << QStringLiteral("/media/x") + face.repeated(5000) + name;
    }
    void middleCutNeverPartsAPair()
    {
        QFETCH(QString, text);
        RecordingStyle style;
        ListControl list;
        list.setStyle(&style);
        list.setTextElideMode(Qt::ElideMiddle);
        list.resize(300, 200);
        list.AddRow(text);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.listModel()->flush();
        list.resizeColumnToContents(0);
        list.viewport()->repaint();
        QVERIFY(!style.drawn.isEmpty() && !style.measured.isEmpty());
        for (const QString& seen : style.drawn + style.measured) {
            for (qsizetype i = 0; i < seen.size(); ++i) {
                const bool paired = seen.at(i).isHighSurrogate() ? i + 1 < seen.size() && seen.at(i + 1).isLowSurrogate()
                                    : seen.at(i).isLowSurrogate() ? i > 0 && seen.at(i - 1).isHighSurrogate()
                                                                  : true;
                QVERIFY2(paired, qPrintable(QStringLiteral("a lone half at %1 of %2").arg(i).arg(seen.size())));
            }
        }
    }

    // Every row has the height of a row with a picture, whichever row the view measures: no
    // picture, a script of another height or a larger picture changes it.
    void everyRowHasTheHeightOfARowWithAPicture()
    {
        const QPixmap sixteen = picture(Qt::blue, 16);
        ListControl pictured;
        pictured.resize(300, 200);
        fill(pictured, {"a", "b"});
        pictured.setRowPicture(0, sixteen);
        pictured.setRowPicture(1, sixteen);
        pictured.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pictured));
        const QList<int> reference = rowHeights(pictured);
        QCOMPARE(reference.size(), 2);
        QCOMPARE(reference[1], reference[0]);
        QVERIFY(reference[0] >= 16);

        ListControl list;
        list.resize(300, 200);
        fill(list, {"no picture", QString::fromUtf8("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xCE\x95\xCE\xBB"), "picture", "large"});
        list.setRowPicture(2, sixteen);
        list.setRowPicture(3, picture(Qt::red, 40));
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QCOMPARE(rowHeights(list), QList<int>(4, reference[0]));
        list.RemoveRow(3);
        list.RemoveRow(2);
        QCOMPARE(rowHeights(list), QList<int>(2, reference[0]));
        list.DeleteAllRows();
        list.AddRow("again");
        QCOMPARE(rowHeights(list), QList<int>(1, reference[0]));
    }
};

QTEST_MAIN(ListControlTest)
#include "tst_listcontrol.moc"
