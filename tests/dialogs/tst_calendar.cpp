// The month calendar: its cell tables and leap years, the selection and its one event per call,
// the hit test (cells, grey cells of the months around, the arrows with and without Shift, the
// two header bands, the last pixel column and row), and its drawing at the date dialog's size,
// checked on grid lines and tiles, never on glyphs.

#include "app/BundleResources.h"
#include "app/modUsefulFunctions.h"
#include "dialogs/gtCalendar.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QtTest>

#include <memory>

namespace {

// The date dialog's calendar size and its geometry.
const QSize kSize(339, 220);
constexpr qreal kCellWidth = 338 / 7.0;
constexpr qreal kCellHeight = 219 / 7.5;
constexpr qreal kHeader = 1.5 * kCellHeight;

// The centre of cell 0 to 41.
QPoint cellCentre(int index)
{
    return QPoint(int(kCellWidth * (index % 7) + kCellWidth / 2), int(kHeader + kCellHeight * (index / 7 + 0.5)));
}

QList<qint32> labels(const gtCalendar& calendar)
{
    return QList<qint32>(calendar.dayLabels().begin(), calendar.dayLabels().end());
}

QList<qint32> run(int from, int to)
{
    QList<qint32> days;
    for (int day = from; day <= to; ++day)
        days << day;
    return days;
}

QDateTime at(int year, int month, int day, QTime time = QTime(10, 20, 30))
{
    return QDateTime(QDate(year, month, day), time);
}

QRgb pixel(const gtCalendar& calendar, int x, int y)
{
    return calendar.backBuffer().pixel(x, y) & 0xFFFFFF;
}

} // namespace

class CalendarTest : public QObject {
    Q_OBJECT

    std::unique_ptr<gtCalendar> calendar;

    // A press at a point of the control, as a user's mouse makes it.
    void press(QPoint point, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(calendar.get(), Qt::LeftButton, modifiers, point);
    }

private slots:
    void init()
    {
        calendar = std::make_unique<gtCalendar>();
        calendar->resize(kSize);
        calendar->show();
        calendar->Event_Open();
    }

    void cleanup() { calendar.reset(); }

    void opensOnTheCurrentMonthWithNothingSelected()
    {
        const QDate today = QDate::currentDate();
        QCOMPARE(calendar->displayMonth().date(), QDate(today.year(), today.month(), 1));
        QVERIFY(!calendar->selectedDate());
        QCOMPARE(calendar->size(), kSize);
        QCOMPARE(calendar->focusPolicy(), Qt::NoFocus);
        QVERIFY(!calendar->Backdrop().isNull());
    }

    void cellTables_data()
    {
        QTest::addColumn<QDateTime>("month");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("stop");
        QTest::addColumn<QList<qint32>>("cells");
        QTest::newRow("February 2015 starts on a Sunday") << at(2015, 2, 10) << 0 << 27 << run(1, 28) + run(1, 14);
        QTest::newRow("August 2009 starts on a Saturday")
            << at(2009, 8, 31) << 6 << 36 << run(26, 31) + run(1, 31) + run(1, 5);
        QTest::newRow("January 2011 after December's 31")
            << at(2011, 1, 1) << 6 << 36 << run(26, 31) + run(1, 31) + run(1, 5);
        QTest::newRow("leap February 2012") << at(2012, 2, 29) << 3 << 31 << run(29, 31) + run(1, 29) + run(1, 10);
    }
    void cellTables()
    {
        QFETCH(QDateTime, month);
        QFETCH(int, start);
        QFETCH(int, stop);
        QFETCH(QList<qint32>, cells);
        calendar->SelectDate(month);
        QCOMPARE(calendar->monthStartIndex(), start);
        QCOMPARE(calendar->monthStopIndex(), stop);
        QCOMPARE(labels(*calendar), cells);
    }

    void leapYears_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<bool>("leap");
        QTest::newRow("1900") << 1900 << false;
        QTest::newRow("2000") << 2000 << true;
        QTest::newRow("2012") << 2012 << true;
        QTest::newRow("2015") << 2015 << false;
    }
    void leapYears()
    {
        QFETCH(int, year);
        QFETCH(bool, leap);
        QCOMPARE(gtCalendar::IsLeapYear(year), leap);
        calendar->SelectDate(at(year, 2, 1));
        QCOMPARE(calendar->monthStopIndex() - calendar->monthStartIndex() + 1, leap ? 29 : 28);
    }

    void selectDateRaisesOneEventWithTheSameObjectBeforeTheRedraw()
    {
        QList<std::shared_ptr<QDateTime>> events;
        QList<qint64> backdropAtEvent;
        connect(calendar.get(), &gtCalendar::DateSelected, this, [&](std::shared_ptr<QDateTime> date) {
            events << date;
            backdropAtEvent << calendar->Backdrop().cacheKey();
        });
        const qint64 before = calendar->Backdrop().cacheKey();
        QDateTime given = at(1999, 7, 4);
        calendar->SelectDate(given);
        QCOMPARE(events.size(), 1);
        // The event comes before the redraw.
        QCOMPARE(backdropAtEvent.at(0), before);
        QVERIFY(calendar->Backdrop().cacheKey() != before);
        QCOMPARE(*events.at(0), given);
        // The control keeps a copy, not the caller's date.
        given = given.addDays(3);
        QCOMPARE(*events.at(0), at(1999, 7, 4));
        QCOMPARE(calendar->displayMonth(), at(1999, 7, 1));

        calendar->SelectDate(at(2031, 3, 9, QTime(1, 2, 3)));
        QCOMPARE(events.size(), 2);
        QCOMPARE(events.at(1).get(), events.at(0).get());
        QCOMPARE(*events.at(0), at(2031, 3, 9, QTime(1, 2, 3)));
        QCOMPARE(calendar->displayMonth(), at(2031, 3, 1, QTime(1, 2, 3)));

        // The selected object handed back in is read before it is written.
        calendar->SelectDate(*calendar->selectedDate());
        QCOMPARE(*calendar->selectedDate(), at(2031, 3, 9, QTime(1, 2, 3)));
    }

    // January 2011 shows 26 to 31 December 2010 in its first row.
    void greyCellSelectsItsDayAndShowsItsMonth()
    {
        calendar->SelectDate(at(2011, 1, 15));
        QSignalSpy spy(calendar.get(), &gtCalendar::DateSelected);
        press(cellCentre(5));
        QCOMPARE(spy.count(), 1);
        // The clicked day keeps the shown month's time of day.
        QCOMPARE(*calendar->selectedDate(), at(2010, 12, 31));
        QCOMPARE(calendar->displayMonth(), at(2010, 12, 1));

        // A grey cell of the month after: December 2010 ends in cell 33.
        press(cellCentre(41));
        QCOMPARE(spy.count(), 2);
        QCOMPARE(*calendar->selectedDate(), at(2011, 1, 8));
        QCOMPARE(calendar->displayMonth(), at(2011, 1, 1));
    }

    void arrowsStepTheShownMonthOnly_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QDateTime>("shown");
        QTest::newRow("previous month") << 10 << false << at(2010, 12, 1);
        QTest::newRow("previous year") << 10 << true << at(2010, 1, 1);
        QTest::newRow("next month") << 330 << false << at(2011, 2, 1);
        QTest::newRow("next year") << 330 << true << at(2012, 1, 1);
        QTest::newRow("edge of the previous arrow") << 48 << false << at(2010, 12, 1);
        QTest::newRow("edge of the next arrow") << 290 << false << at(2011, 2, 1);
        QTest::newRow("between the arrows") << 170 << false << at(2011, 1, 1);
        QTest::newRow("just right of the previous arrow") << 49 << true << at(2011, 1, 1);
        QTest::newRow("just left of the next arrow") << 289 << true << at(2011, 1, 1);
    }
    void arrowsStepTheShownMonthOnly()
    {
        QFETCH(int, x);
        QFETCH(bool, shift);
        QFETCH(QDateTime, shown);
        calendar->SelectDate(at(2011, 1, 15));
        QSignalSpy spy(calendar.get(), &gtCalendar::DateSelected);
        const qint64 before = calendar->Backdrop().cacheKey();
        press(QPoint(x, 10), shift ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(calendar->displayMonth(), shown);
        QCOMPARE(*calendar->selectedDate(), at(2011, 1, 15));
        QCOMPARE(spy.count(), 0);
        // Every press in the title band redraws, a hit on an arrow or not.
        QVERIFY(calendar->Backdrop().cacheKey() != before);
    }

    void weekdayBandDoesNothing()
    {
        calendar->SelectDate(at(2011, 1, 15));
        QSignalSpy spy(calendar.get(), &gtCalendar::DateSelected);
        const qint64 before = calendar->Backdrop().cacheKey();
        for (int y : {22, 30, 43}) {
            press(QPoint(10, y));
            press(QPoint(170, y));
        }
        QCOMPARE(calendar->Backdrop().cacheKey(), before);
        QCOMPARE(calendar->displayMonth(), at(2011, 1, 1));
        QCOMPARE(spy.count(), 0);
    }

    // February 2015: cell 0 holds 1 February, cell 41 holds 14 March.
    void lastPixelColumnAndRowHitTheLastCells_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QDate>("selected");
        QTest::newRow("bottom-right pixel") << QPoint(338, 219) << QDate(2015, 3, 14);
        QTest::newRow("last column, first row") << QPoint(338, 50) << QDate(2015, 2, 7);
        QTest::newRow("last row, first column") << QPoint(0, 219) << QDate(2015, 3, 8);
        QTest::newRow("first cell's corner") << QPoint(0, 44) << QDate(2015, 2, 1);
    }
    void lastPixelColumnAndRowHitTheLastCells()
    {
        QFETCH(QPoint, point);
        QFETCH(QDate, selected);
        calendar->SelectDate(at(2015, 2, 10));
        press(point);
        QCOMPARE(calendar->selectedDate()->date(), selected);
    }

    void leavingTheSelectedMonthHidesItsTileAndComingBackShowsIt()
    {
        calendar->SelectDate(at(2015, 2, 10));
        const QPoint tileCorner(99, 100); // cell 9's tile, below its number
        QCOMPARE(pixel(*calendar, tileCorner.x(), tileCorner.y()), QRgb(0x0072E2));
        press(QPoint(330, 10));
        QVERIFY(pixel(*calendar, tileCorner.x(), tileCorner.y()) != QRgb(0x0072E2));
        press(QPoint(10, 10));
        QCOMPARE(pixel(*calendar, tileCorner.x(), tileCorner.y()), QRgb(0x0072E2));
    }

    void showTodayShowsTheCurrentMonthAndKeepsTheSelection()
    {
        calendar->SelectDate(at(2015, 2, 10));
        QSignalSpy spy(calendar.get(), &gtCalendar::DateSelected);
        calendar->ShowToday();
        const QDate today = QDate::currentDate();
        QCOMPARE(calendar->displayMonth().date(), QDate(today.year(), today.month(), 1));
        QCOMPARE(*calendar->selectedDate(), at(2015, 2, 10));
        QCOMPARE(spy.count(), 0);
    }

    // The grid at 339 × 220: each dark line with its light line a pixel below or to its right,
    // and the frame.
    void gridLinesAndFrame()
    {
        calendar->SelectDate(at(2015, 2, 10));
        for (int y : {43, 73, 102, 131, 160, 189}) {
            QCOMPARE(pixel(*calendar, 10, y), QRgb(0xB8B8B8));
            QCOMPARE(pixel(*calendar, 10, y + 1), QRgb(0xE8E8E8));
        }
        for (int x : {48, 96, 144, 193, 241, 289}) {
            for (int y : {44, 165, 218}) {
                QCOMPARE(pixel(*calendar, x, y), QRgb(0xB8B8B8));
                QCOMPARE(pixel(*calendar, x + 1, y), QRgb(0xE8E8E8));
            }
        }
        // The vertical lines start at the header's lower edge.
        QVERIFY(pixel(*calendar, 48, 40) != QRgb(0xB8B8B8));
        QCOMPARE(pixel(*calendar, 100, 0), QRgb(0x989898));
        QCOMPARE(pixel(*calendar, 338, 100), QRgb(0x989898));
        QCOMPARE(pixel(*calendar, 100, 219), QRgb(0xC8C8C8));
        QCOMPARE(pixel(*calendar, 0, 100), QRgb(0xC8C8C8));
    }

    // Cell 9 (10 February 2015) has its tile at x 96 to 144 and y 74 to 103: an outline in
    // #606060 around the gradient rows (74 to 88) above the solid ones (89 to 103).
    void selectedTile()
    {
        calendar->SelectDate(at(2015, 2, 10));
        QCOMPARE(pixel(*calendar, 96, 80), QRgb(0x606060));
        QCOMPARE(pixel(*calendar, 144, 80), QRgb(0x606060));
        QCOMPARE(pixel(*calendar, 100, 74), QRgb(0x606060));
        QCOMPARE(pixel(*calendar, 100, 103), QRgb(0x606060));
        QVERIFY(pixel(*calendar, 98, 80) != QRgb(0x0072E2));
        QCOMPARE(pixel(*calendar, 98, 90), QRgb(0x0072E2));
        QCOMPARE(pixel(*calendar, 98, 101), QRgb(0x0072E2));
    }

    // Today's tile is grey; when today is also selected the blue tile covers it. In the month
    // before, the grey cells of today's month get no tile, today's day among them.
    void todayTile()
    {
        const QDate today = QDate::currentDate();
        // A point in the lower half of a cell's tile, left of its number.
        const auto tilePoint = [](int cell) {
            return QPoint(int(int(kCellWidth * (cell % 7) + kCellWidth / 2) - kCellWidth / 2 + 1) + 2,
                          int(kHeader + kCellHeight * (cell / 7)) + 27);
        };
        const QPoint todays = tilePoint(calendar->monthStartIndex() + today.day() - 1);
        QCOMPARE(pixel(*calendar, todays.x(), todays.y()), QRgb(0x808080));
        calendar->SelectDate(QDateTime(today, QTime(12, 0)));
        QCOMPARE(pixel(*calendar, todays.x(), todays.y()), QRgb(0x0072E2));

        calendar->SelectDate(QDateTime(today.addMonths(-1), QTime(12, 0)));
        for (int cell = calendar->monthStopIndex() + 1; cell < 42; ++cell) {
            const QPoint point = tilePoint(cell);
            QVERIFY(pixel(*calendar, point.x(), point.y()) != QRgb(0x808080));
        }
    }

    void drawsTheSameWhenDisabled()
    {
        calendar->SelectDate(at(2015, 2, 10));
        const QImage enabled = calendar->backBuffer().copy();
        calendar->setEnabled(false);
        calendar->SelectDate(at(2015, 2, 10));
        QCOMPARE(calendar->backBuffer(), enabled);
    }

    // A 49 × 30 tile: 15 gradient rows, the first exactly the start colour, above 15 solid rows.
    void gradientTileHasFifteenRowsOfEach()
    {
        QImage tile(49, 30, QImage::Format_RGB32);
        tile.fill(Qt::white);
        {
            QPainter g(&tile);
            g.setPen(QColor(Qt::red));
            gtCalendar::FillGradientWithHorizontalHorizon(g, QColor(QRgb(0x78B4EF)), QColor(QRgb(0x0072E2)),
                                                          QColor(QRgb(0x0072E2)), QColor(QRgb(0x0072E2)), -1, 0,
                                                          0, -1, -1);
            // The drawing colour comes back.
            QCOMPARE(g.pen().color(), QColor(Qt::red));
        }
        for (int x : {0, 48}) {
            QCOMPARE(tile.pixel(x, 0) & 0xFFFFFF, QRgb(0x78B4EF));
            QVERIFY((tile.pixel(x, 14) & 0xFFFFFF) != QRgb(0x0072E2));
            for (int y = 15; y < 30; ++y)
                QCOMPARE(tile.pixel(x, y) & 0xFFFFFF, QRgb(0x0072E2));
        }
        // The gradient's last row stops one step short of the end colour.
        QImage strip(1, 4, QImage::Format_RGB32);
        {
            QPainter g(&strip);
            gtCalendar::FillGradientTopToBottom(g, QColor(0, 0, 0), QColor(100, 200, 40), 0, 0, -1, -1);
        }
        QCOMPARE(strip.pixel(0, 0) & 0xFFFFFF, qRgb(0, 0, 0) & 0xFFFFFF);
        QCOMPARE(strip.pixel(0, 3) & 0xFFFFFF, qRgb(75, 150, 30) & 0xFFFFFF);
    }

    // Digits taller than the 50 × 50 scratch picture reach its top row: the measure then falls
    // short of half the size, and the font's ascent is used instead.
    void calcTextHeightFallsBackOnTheAscent()
    {
        QFont font = QGuiApplication::font();
        font.setPixelSize(100);
        QCOMPARE(gtCalendar::CalcTextHeight(100, false), QFontMetrics(font).ascent());
    }

    // The arrow lies in the left half and its mask in the right half: black shows, white hides.
    void combineImageMasksTheLeftHalfWithTheRight()
    {
        QImage source(24, 12, QImage::Format_RGB32);
        source.fill(Qt::white);
        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 12; ++x)
                source.setPixel(x, y, qRgb(200, 0, 0));
            for (int x = 12; x < 18; ++x)
                source.setPixel(x, y, qRgb(0, 0, 0));
        }
        const QImage combined = gtCalendar::CombineImage(source);
        QCOMPARE(combined.size(), QSize(12, 12));
        QCOMPARE(combined.pixel(2, 5), qRgba(200, 0, 0, 255));
        QCOMPARE(qAlpha(combined.pixel(9, 5)), 0);

        for (const QPixmap& arrow : {bundle::gct_leftarrow(), bundle::gct_rightarrow()}) {
            QCOMPARE(arrow.size(), QSize(24, 12));
            const QImage half = gtCalendar::CombineImage(arrow.toImage());
            QCOMPARE(half.size(), QSize(12, 12));
            QCOMPARE(qAlpha(half.pixel(0, 0)), 0);
        }
    }
};

QTEST_MAIN(CalendarTest)
#include "tst_calendar.moc"
