// The calendar's month model, its selection and its mouse input. The drawing is in
// gtCalendarDrawing.cpp.

#include "dialogs/gtCalendar.h"

#include "app/modUsefulFunctions.h"

#include <QGuiApplication>
#include <QMouseEvent>

#include <algorithm>

namespace {

// The same moment on day 1 of its month.
QDateTime firstOfMonth(const QDateTime& date)
{
    const QDate day = date.date();
    return QDateTime(QDate(day.year(), day.month(), 1), date.time());
}

// The weekday of a date, 1 = Sunday to 7 = Saturday.
int weekday(const QDate& date)
{
    return date.dayOfWeek() % 7 + 1;
}

} // namespace

gtCalendar::gtCalendar(QWidget* parent)
    : Canvas(parent)
{
    // The back buffer covers the whole control: nothing needs erasing before a paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void gtCalendar::Event_Open()
{
    dDisplayMonth = firstOfMonth(modUsefulFunctions::Now());
    gaNumDaysInMonth = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    gaNumDaysInMonthLEAP = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    gaMonthNames = {QString(), QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
                    QStringLiteral("April"), QStringLiteral("May"), QStringLiteral("June"),
                    QStringLiteral("July"), QStringLiteral("August"), QStringLiteral("September"),
                    QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};
    gaDayNamesAbr = {QString(), QStringLiteral("Sun"), QStringLiteral("Mon"), QStringLiteral("Tue"),
                     QStringLiteral("Wed"), QStringLiteral("Thu"), QStringLiteral("Fri"),
                     QStringLiteral("Sat")};
    InitializePics();
    redraw();
    emit Open();
}

void gtCalendar::SelectDate(const QDateTime& date)
{
    // The date may be the selected-date object itself (a container that keeps it and hands it
    // back): the copy is taken before that object is written.
    const QDateTime chosen = date;
    if (!dSelectedDate)
        dSelectedDate = std::make_shared<QDateTime>();
    *dSelectedDate = chosen;
    dDisplayMonth = firstOfMonth(chosen);
    emit DateSelected(dSelectedDate);
    redraw();
}

void gtCalendar::SelectToday()
{
    SelectDate(modUsefulFunctions::Now());
    if (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier)
        fDebug = true;
}

void gtCalendar::ShowToday()
{
    dDisplayMonth = firstOfMonth(modUsefulFunctions::Now());
    redraw();
}

bool gtCalendar::IsLeapYear(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

bool gtCalendar::IsLeapYear(const QDateTime& date)
{
    return IsLeapYear(date.date().year());
}

void gtCalendar::PopulateDayLabels(const QDateTime& date)
{
    const QDate day = date.date();
    const int previousMonth = day.month() == 1 ? 12 : day.month() - 1;
    // One table gives both lengths: the month before January is December, 31 days in either.
    const auto& days = IsLeapYear(date) ? gaNumDaysInMonthLEAP : gaNumDaysInMonth;
    const int first = weekday(QDate(day.year(), day.month(), 1));
    gMonStartIdx = first - 1;
    gMonStopIdx = first - 1 + days[day.month()] - 1;
    int shown = 0;
    for (int i = 0; i < 42; ++i) {
        if (i < gMonStartIdx)
            gaDayLabels[i] = days[previousMonth] - gMonStartIdx + i + 1;
        else if (i > gMonStopIdx)
            gaDayLabels[i] = i - gMonStopIdx;
        else
            gaDayLabels[i] = ++shown;
    }
}

void gtCalendar::mousePressEvent(QMouseEvent* event)
{
    GetRect(event->pos().x(), event->pos().y(), event->modifiers() & Qt::ShiftModifier);
    // Not handled: the control takes no drag or release for the press.
    event->ignore();
}

void gtCalendar::GetRect(int x, int y, bool shift)
{
    const Geometry g(size());
    if (y > g.headerHeight) {
        const int column = std::clamp(int(x / g.cellWidth), 0, 6);
        const int row = std::clamp(int((y - g.headerHeight) / g.cellHeight), 0, 5);
        const int index = row * 7 + column;
        QDateTime working = dDisplayMonth;
        if (index < gMonStartIdx)
            working = working.addMonths(-1);
        else if (index > gMonStopIdx)
            working = working.addMonths(1);
        const QDate month = working.date();
        // The clicked day keeps the shown month's time of day.
        SelectDate(QDateTime(QDate(month.year(), month.month(), gaDayLabels[index]), working.time()));
    } else if (y < g.headerHeight / 2) {
        const int step = x < g.cellWidth ? -1 : x > g.w1 - g.cellWidth ? 1 : 0;
        if (step != 0)
            dDisplayMonth = shift ? dDisplayMonth.addYears(step) : dDisplayMonth.addMonths(step);
        redraw();
    }
}
