/*
 * Checks moveArrayItems and moveArrayPictureItems, which shift the selected rows of a list one
 * place up or down. Each row is text that ends in a "|||1" (selected) or "|||0" flag. The helpers
 * build rows numbered by their starting position and read those numbers back from the moved list,
 * so each data row's expected order is a list of original positions. The picture list goes through
 * the same move with the same rows, so the pictures must end up in the order the rows did.
 */
#include "app/modUsefulFunctions.h"

#include <QtTest>

using modUsefulFunctions::moveArrayItems;
using modUsefulFunctions::moveArrayPictureItems;

namespace {

// Flagged rows "row<i>|||1" or "|||0" for `count` rows with the given rows selected.
QStringList flaggedRows(int count, const QList<int>& selected)
{
    // For count 3 and selected {1} this gives "row0|||0", "row1|||1", "row2|||0"; a count of zero
    // gives an empty list.
    QStringList rows;
    for (int i = 0; i < count; ++i)
        rows << QStringLiteral("row%1|||%2").arg(i).arg(selected.contains(i) ? 1 : 0);
    return rows;
}

// The old positions of the rows in their new order.
QList<int> positions(const QStringList& rows)
{
    QList<int> order;
    for (const QString& row : rows)
        order << row.mid(3, row.indexOf(QLatin1Char('|')) - 3).toInt();
    return order;
}

} // namespace

class RowMovingTest : public QObject {
    Q_OBJECT
private slots:
    void movesSelectedBlocks_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("empty list") << 0 << QList<int>{} << true << QList<int>{};
        QTest::newRow("one row selected, up") << 1 << QList<int>{0} << true << QList<int>{0};
        QTest::newRow("one row unselected, down") << 1 << QList<int>{} << false << QList<int>{0};
        // {0, 2, 1, 3, 4} lists old positions in their new order: row 2 has swapped with row 1
        // above it.
        QTest::newRow("row 2 up") << 5 << QList<int>{2} << true << QList<int>{0, 2, 1, 3, 4};
        QTest::newRow("row 2 down") << 5 << QList<int>{2} << false << QList<int>{0, 1, 3, 2, 4};
        QTest::newRow("rows 2 3 up") << 5 << QList<int>{2, 3} << true << QList<int>{0, 2, 3, 1, 4};
        QTest::newRow("rows 2 3 down") << 5 << QList<int>{2, 3} << false << QList<int>{0, 1, 4, 2, 3};
        // Selected rows that are not next to each other move separately: row 1 goes above row 0
        // and row 3 goes above row 2.
        QTest::newRow("rows 1 3 up") << 5 << QList<int>{1, 3} << true << QList<int>{1, 0, 3, 2, 4};
        // Row 0 cannot go up, so the whole move is refused and row 3 stays where it is too.
        QTest::newRow("rows 0 3 up: top edge blocks") << 5 << QList<int>{0, 3} << true << QList<int>{0, 1, 2, 3, 4};
        QTest::newRow("rows 0 3 down") << 5 << QList<int>{0, 3} << false << QList<int>{1, 0, 2, 4, 3};
        // Adjacent selected rows 1 and 2 move up as one block past row 0, while row 4 passes row 3
        // on its own.
        QTest::newRow("rows 1 2 4 up") << 5 << QList<int>{1, 2, 4} << true << QList<int>{1, 2, 0, 4, 3};
        // Row 4 is already at the bottom, so the whole move is refused and row 1 does not move
        // either.
        QTest::newRow("last row down: bottom edge blocks") << 5 << QList<int>{1, 4} << false << QList<int>{0, 1, 2, 3, 4};
        QTest::newRow("nothing selected") << 5 << QList<int>{} << false << QList<int>{0, 1, 2, 3, 4};
    }
    void movesSelectedBlocks()
    {
        QFETCH(int, count);
        QFETCH(QList<int>, selected);
        QFETCH(bool, up);
        QFETCH(QList<int>, expected);
        const QStringList rows = flaggedRows(count, selected);
        const QStringList moved = moveArrayItems(rows, up);
        QCOMPARE(positions(moved), expected);
        // Every row keeps its flag.
        for (const QString& row : moved)
            QVERIFY(rows.contains(row));

        // Pictures follow their rows, an empty picture like any other.
        QStringList pictures;
        // Row 1 gets an empty picture so that an empty entry must move like a filled one; the
        // expected pictures are found by indexing with the expected positions.
        for (int i = 0; i < count; ++i)
            pictures << (i == 1 ? QString() : QStringLiteral("picture%1").arg(i));
        QStringList expectedPictures;
        for (int from : expected)
            expectedPictures << pictures.at(from);
        // The flagged rows, not the pictures, decide where each picture goes.
        QCOMPARE(moveArrayPictureItems(rows, up, pictures), expectedPictures);
    }

    void rowTextHoldingTheSeparatorMovesWhole()
    {
        // Only the last "|||" holds the flag: "c|||1|||1" is selected and moves up, and its inner
        // "|||1" stays part of its text.
        const QStringList rows{QStringLiteral("a|||b|||0"), QStringLiteral("c|||1|||1"), QStringLiteral("d|||0")};
        QCOMPARE(moveArrayItems(rows, true),
                 QStringList({QStringLiteral("c|||1|||1"), QStringLiteral("a|||b|||0"), QStringLiteral("d|||0")}));
        // "c|||1|||0" is not selected even though its text holds "|||1".
        const QStringList unselected{QStringLiteral("a|||0"), QStringLiteral("c|||1|||0"), QStringLiteral("d|||1")};
        // The selected bottom row "d|||1" moves up past it.
        QCOMPARE(moveArrayItems(unselected, true),
                 QStringList({QStringLiteral("a|||0"), QStringLiteral("d|||1"), QStringLiteral("c|||1|||0")}));
    }

    void rowWithoutAFlagIsKept()
    {
        const QStringList rows{QStringLiteral("a|||0"), QStringLiteral("no flag"), QStringLiteral("c|||1"),
                               QStringLiteral("d|||0")};
        // A row without any "|||" counts as unselected, so the selected "c|||1" swaps above it.
        QCOMPARE(moveArrayItems(rows, true),
                 QStringList({QStringLiteral("a|||0"), QStringLiteral("c|||1"), QStringLiteral("no flag"),
                              QStringLiteral("d|||0")}));
        // At the edge it moves towards, a row without a flag stops the move.
        QCOMPARE(moveArrayItems(rows.mid(1), true), rows.mid(1));
    }

    void shortPictureListGivesEmptyPictures()
    {
        const QStringList rows = flaggedRows(3, {2});
        // Only one picture is given for three rows, so the missing ones come out as the int
        // default 0. Selected row 2 moves up, giving the order 0, 2, 1 and so the pictures {10, 0,
        // 0}.
        QCOMPARE(moveArrayPictureItems(rows, true, QList<int>{10}), QList<int>({10, 0, 0}));
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(RowMovingTest)
#include "tst_rowmoving.moc"
