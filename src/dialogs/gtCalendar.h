#pragma once
// gtCalendar: a drawn month calendar for picking one day. It shows one month as 42 day cells
// (6 rows of 7, Sunday first) under a header with the month's title between a previous-month
// and a next-month arrow, and a row of weekday names. A press on a cell selects that day, also
// a grey day of the month before or after, whose month is then shown; the arrows step the shown
// month (with Shift, the year) and leave the selection alone.
//
// The month model and the input live in gtCalendar.cpp, the drawing in gtCalendarDrawing.cpp.
// Every redraw paints one whole month into the back buffer pCalendar and hands it to the canvas,
// whose paint event only copies it to the screen.
//
// The container places the control at its design size and then runs Event_Open once, as the
// framework opens a window's controls before the window itself; the public operations need that
// set-up. The pictures are built from the size at that moment and are never rebuilt.
// User-interface thread only.

#include "platform/Canvas.h"

#include <QDateTime>
#include <QImage>
#include <QString>

#include <array>
#include <memory>

class QPainter;

class gtCalendar : public Canvas {
    Q_OBJECT
public:
    explicit gtCalendar(QWidget* parent = nullptr);

    // The canvas's open event: shows the current month with nothing selected, builds the
    // pictures, draws the month and raises Open.
    void Event_Open();

    // Makes a copy of the date the selected date and shows its month; raises DateSelected with
    // the control's own selected-date object, then redraws. Raised on every call.
    void SelectDate(const QDateTime& date);
    // SelectDate with the current date and time; with Shift held, the next redraw also shows
    // the diagnostic read-out.
    void SelectToday();
    // Shows the current month; the selection stays and no event is raised.
    void ShowToday();

    // Fixed English texts, indexed by month number (1 to 12) and weekday number (1 Sunday to
    // 7 Saturday); entry 0 is empty. A container may replace them after Open.
    std::array<QString, 13> gaMonthNames;
    std::array<QString, 8> gaDayNamesAbr;

    // ---- What the control shows, for the container and its tests. ----
    // The shown month: day 1, with the time of day of the date it was last set from.
    QDateTime displayMonth() const { return dDisplayMonth; }
    // The selected date; nullptr until the first selection, afterwards the same object.
    std::shared_ptr<QDateTime> selectedDate() const { return dSelectedDate; }
    // The cell table of the shown month, as the last redraw left it.
    const std::array<qint32, 42>& dayLabels() const { return gaDayLabels; }
    qint32 monthStartIndex() const { return gMonStartIdx; }
    qint32 monthStopIndex() const { return gMonStopIdx; }
    // The back buffer.
    const QImage& backBuffer() const { return pCalendar; }

    // ---- The month rules, usable without a control. ----
    // The Gregorian rule: divisible by 4, unless divisible by 100 and not by 400.
    static bool IsLeapYear(int year);
    static bool IsLeapYear(const QDateTime& date);

    // ---- Drawing helpers (gtCalendarDrawing.cpp). ----
    // The picture in the source's left half, masked by its right half (black shows, white
    // hides), at half the source's width.
    static QImage CombineImage(const QImage& source);
    // The inked height in pixels of the digits at a text size (in pixels) and boldness; the
    // font's ascent where the measure is more than the size or less than half of it.
    static qint32 CalcTextHeight(int size, bool bold);
    // A vertical gradient, one line per pixel row, from the start colour at the top towards the
    // end colour, which the last row stops one step short of. A width or height of -1 reaches
    // the picture's right or bottom edge.
    static void FillGradientTopToBottom(QPainter& g, QColor startColour, QColor endColour, int x, int y,
                                        int width, int height);
    // Two gradients stacked at the horizon row (-1: half the height).
    static void FillGradientWithHorizontalHorizon(QPainter& g, QColor topStart, QColor topEnd,
                                                  QColor bottomStart, QColor bottomEnd, int horizon, int x,
                                                  int y, int width, int height);

signals:
    // The argument is the control's own selected-date object; every later selection overwrites
    // it in place.
    void DateSelected(std::shared_ptr<QDateTime> date);
    void Open();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    // The layout, worked out from the control's size as real numbers: the header takes the top
    // 1.5 cell heights (the title band above the weekday band), the 6 rows of cells the rest.
    struct Geometry {
        qreal w1, h1, cellWidth, cellHeight, headerHeight;
        explicit Geometry(const QSize& size)
            : w1(size.width() - 1)
            , h1(size.height() - 1)
            , cellWidth(w1 / 7)
            , cellHeight(h1 / 7.5)
            , headerHeight(1.5 * cellHeight)
        {
        }
    };

    // Fills the cell table for the month of the date.
    void PopulateDayLabels(const QDateTime& date);
    // The press at (x, y): a cell selects its day, the title band steps the month (or, with
    // Shift, the year) and redraws, the weekday band does nothing.
    void GetRect(int x, int y, bool shift);
    // DrawCalendar into the back buffer, then a repaint.
    void redraw();

    void InitializePics();
    void DrawCalendar(QPainter& g);
    void showReadOut(QPainter& g, qreal cellWidth, qreal cellHeight, qint32 textHeight, qint32 yOffset);

    std::array<qint32, 42> gaDayLabels{};
    qint32 gMonStartIdx = 0;
    qint32 gMonStopIdx = 0;
    std::array<qint32, 13> gaNumDaysInMonth{};
    std::array<qint32, 13> gaNumDaysInMonthLEAP{};
    QDateTime dDisplayMonth;
    std::shared_ptr<QDateTime> dSelectedDate;
    bool fDebug = false;

    QImage pSelectedDay;
    QImage pToday;
    QImage pBackground;
    QImage pLeftArrow;
    QImage pRightArrow;
    QImage pCalendar;
};
