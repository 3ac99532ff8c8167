// The calendar's look: the cached pictures, built once when the control opens, and the drawing
// of one month into the back buffer. Lines are drawn without antialiasing, one pixel wide, so
// every grid line, frame edge and gradient row lands on one whole pixel row or column.
//
// Text sizes are pixel sizes: the calendar's sizes were made for a screen where a point is one
// pixel, and the digit-height check below compares the inked height with the size itself.

#include "app/BundleResources.h"
#include "app/modUsefulFunctions.h"
#include "dialogs/gtCalendar.h"
#include "platform/Interaction.h"
#include "platform/Pictures.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

namespace {

namespace colour {
// The grid is drawn in pairs, with lightLine one pixel below or right of each darkLine. The frame
// uses frameTopRight on the top and right edges and frameBottomLeft on the bottom and left, so the
// lighter edges are the bottom and left.
const QColor lightLine(QRgb(0xE8E8E8));
const QColor darkLine(QRgb(0xB8B8B8));
const QColor frameTopRight(QRgb(0x989898));
const QColor frameBottomLeft(QRgb(0xC8C8C8));
const QColor heading(QRgb(0x000000));
const QColor dayInMonth(QRgb(0x404040));
const QColor dayOutsideMonth(QRgb(0xA0A0A0));
const QColor tileOutline(QRgb(0x606060));
const QColor dayOnTile(QRgb(0xE8E8E8));
} // namespace colour

// These are pixel sizes, passed to setPixelSize. kDaySize is also the size whose digit height
// CalcTextHeight measures for placing the day numbers.
constexpr int kTitleSize = 12;
constexpr int kWeekdaySize = 10;
constexpr int kDaySize = 13;
constexpr int kReadOutSize = 14;

// The font starts from the application's default font, so only the size and boldness are set here
// and the family follows the platform.
QFont textFont(int size, bool bold)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(size);
    font.setBold(bold);
    return font;
}

// Saves what the gradients change on a graphics context and puts it back when it goes, also
// when the drawing between fails.
class KeptPainterState {
public:
    // The constructor saves the painter and the destructor restores it. The pen and antialiasing
    // hint that a gradient sets therefore never leak into the caller's drawing.
    explicit KeptPainterState(QPainter& g)
        : g_(g)
    {
        g_.save();
    }
    ~KeptPainterState() { g_.restore(); }
    KeptPainterState(const KeptPainterState&) = delete;
    KeptPainterState& operator=(const KeptPainterState&) = delete;

private:
    QPainter& g_;
};

} // namespace

void gtCalendar::InitializePics()
{
    const Geometry geometry(size());
    // Each tile is one cell plus a pixel, the same size DrawCalendar gives each cell's tile, so
    // tiles are drawn unscaled. For a 339 by 220 control, w1 is 338 and h1 is 219, so a cell is
    // 48.29 by 29.2 and a tile is 49 by 30.
    const QSize tile(int(geometry.cellWidth + 1), int(geometry.cellHeight + 1));
    // Every picture starts opaque white, so any area a gradient leaves unpainted stays white.
    const auto newPicture = [](QSize pictureSize) {
        QImage picture(pictureSize, QImage::Format_RGB32);
        picture.fill(Qt::white);
        return picture;
    };

    pSelectedDay = newPicture(tile);
    {
        QPainter g(&pSelectedDay);
        // With horizon -1 and width and height -1, the top half of the tile is a gradient and the
        // bottom half one flat colour, because its start and end colours are equal.
        FillGradientWithHorizontalHorizon(g, QColor(QRgb(0x78B4EF)), QColor(QRgb(0x0072E2)),
                                          QColor(QRgb(0x0072E2)), QColor(QRgb(0x0072E2)), -1, 0, 0, -1, -1);
    }
    pToday = newPicture(tile);
    {
        QPainter g(&pToday);
        FillGradientWithHorizontalHorizon(g, QColor(QRgb(0xB3B3B3)), QColor(QRgb(0x808080)),
                                          QColor(QRgb(0x808080)), QColor(QRgb(0x808080)), -1, 0, 0, -1, -1);
    }
    pBackground = newPicture(size());
    {
        QPainter g(&pBackground);
        FillGradientTopToBottom(g, QColor(QRgb(0xE3E6EB)), QColor(QRgb(0xCCD0D6)), 0, 0, -1, -1);
    }
    // Each bundled arrow picture holds the picture and its mask side by side; CombineImage turns
    // that into one picture of half the width.
    pLeftArrow = CombineImage(bundle::gct_leftarrow().toImage());
    pRightArrow = CombineImage(bundle::gct_rightarrow().toImage());
    // The back buffer is created last. Until it exists, redraw returns without drawing.
    pCalendar = newPicture(size());
}

QImage gtCalendar::CombineImage(const QImage& source)
{
    return platform::combineHalves(source);
}

void gtCalendar::FillGradientTopToBottom(QPainter& g, QColor startColour, QColor endColour, int x, int y,
                                         int width, int height)
{
    // A width of -1 runs from x to the device's right edge; a height of -1 runs from y to its
    // bottom edge.
    if (width == -1)
        width = g.device()->width() - x;
    if (height == -1)
        height = g.device()->height() - y;
    KeptPainterState kept(g);
    g.setRenderHint(QPainter::Antialiasing, false);
    const int penWidth = 1;
    // Row i mixes the colours in the weights (height - i) and i, truncated. For height 2 from 0 to
    // 100, the rows get 0 and 50, so the end colour itself is never reached. A height of 0 draws
    // nothing and never divides.
    for (int i = 0; i < height; ++i) {
        const auto mix = [&](int start, int end) {
            return int(qreal(start) * (height - i) / height + qreal(end) * i / height);
        };
        g.setPen(QPen(QColor(mix(startColour.red(), endColour.red()), mix(startColour.green(), endColour.green()),
                             mix(startColour.blue(), endColour.blue())),
                      penWidth));
        // The line ends at x + width - 1, so it covers exactly width pixels.
        g.drawLine(x, y + i, x + width - penWidth, y + i);
    }
}

void gtCalendar::FillGradientWithHorizontalHorizon(QPainter& g, QColor topStart, QColor topEnd,
                                                   QColor bottomStart, QColor bottomEnd, int horizon, int x,
                                                   int y, int width, int height)
{
    if (width == -1)
        width = g.device()->width() - x;
    if (height == -1)
        height = g.device()->height() - y;
    // With an odd height, the bottom part gets the extra row. A height of 31 splits into 15 rows
    // on top and 16 below.
    if (horizon == -1)
        horizon = height / 2;
    FillGradientTopToBottom(g, topStart, topEnd, x, y, width, horizon);
    FillGradientTopToBottom(g, bottomStart, bottomEnd, x, y + horizon, width, height - horizon);
}

qint32 gtCalendar::CalcTextHeight(int size, bool bold)
{
    QImage scratch(50, 50, QImage::Format_RGB32);
    scratch.fill(Qt::white);
    const QFont font = textFont(size, bold);
    {
        QPainter g(&scratch);
        g.setFont(font);
        g.setPen(Qt::black);
        // The digits are inked on a white 50 by 50 scratch picture with their baseline at row 44.
        g.drawText(0, 44, QStringLiteral("1234567890"));
    }
    const auto inked = [&scratch](int y) {
        const auto* line = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
        for (int x = 0; x < scratch.width(); ++x)
            if ((line[x] & 0xFFFFFF) != 0xFFFFFF)
                return true;
        return false;
    };
    int bottom = -1;
    int top = 0;
    // The scan runs upward from row 45. The first inked row is bottom, and the first blank row
    // above it is top, so bottom - top is the number of inked rows. When the ink reaches row 0,
    // top stays 0 and the count comes out one short.
    for (int y = 45; y >= 0; --y) {
        const bool ink = inked(y);
        if (ink && bottom < 0) {
            bottom = y;
        } else if (!ink && bottom >= 0) {
            top = y;
            break;
        }
    }
    const int height = bottom < 0 ? 0 : bottom - top;
    // The measure is used only where it lies between half the size and the size. For size 13, a
    // measure of 9 is kept. A measure of 0, with nothing inked, or of 14 falls back to the ascent.
    if (size < height || height < size / 2.0)
        return QFontMetrics(font).ascent();
    return height;
}

void gtCalendar::DrawCalendar(QPainter& g)
{
    // Today is read once, so the whole month is drawn against one date.
    const QDate today = modUsefulFunctions::Now().date();
    const Geometry geometry(size());
    const qreal cw = geometry.cellWidth;
    const qreal ch = geometry.cellHeight;
    const qreal header = geometry.headerHeight;
    const int w1 = int(geometry.w1);
    const int h1 = int(geometry.h1);

    // Later steps paint over earlier ones: background, grid, frame, title, weekday names, day
    // cells, arrows, then the optional read-out.
    g.setRenderHint(QPainter::Antialiasing, false);
    g.drawImage(0, 0, pBackground);

    // Each dark grid line has a light one a pixel below or to its right.
    for (const auto& [lineColour, offset] : {std::pair{colour::lightLine, 1}, std::pair{colour::darkLine, 0}}) {
        g.setPen(QPen(lineColour, 1));
        for (int i = 1; i <= 6; ++i) {
            // The first horizontal line lies at 1.5 cells, the bottom of the header, and the sixth
            // at 6.5 cells. The frame forms the last row's bottom. With ch 29.2, the first dark
            // line is at row 43 and its light partner at 44.
            const int y = int(ch / 2 + ch * i + offset);
            g.drawLine(0, y, w1, y);
            const int x = int(cw * i + offset);
            g.drawLine(x, int(header), x, h1);
        }
    }

    // The frame is drawn after the grid, so it covers the grid lines' ends at the edges.
    g.setPen(QPen(colour::frameTopRight, 1));
    g.drawLine(0, 0, w1, 0);
    g.drawLine(w1, 0, w1, h1);
    g.setPen(QPen(colour::frameBottomLeft, 1));
    g.drawLine(w1, h1, 0, h1);
    g.drawLine(0, h1, 0, 0);

    const QDate shown = dDisplayMonth.date();
    g.setPen(colour::heading);
    g.setFont(textFont(kTitleSize, false));
    {
        const QFontMetrics metrics(g.font());
        const QString title = gaMonthNames[shown.month()] + QLatin1Char(' ') + QString::number(shown.year());
        g.drawText(int(w1 / 2.0 - metrics.horizontalAdvance(title) / 2.0), metrics.height(), title);
    }
    g.setFont(textFont(kWeekdaySize, false));
    {
        const QFontMetrics metrics(g.font());
        // The weekday names sit a third of a line height above the bottom of the header.
        const int baseline = int(header - metrics.height() / 3.0);
        for (int i = 1; i <= 7; ++i) {
            const QString& name = gaDayNamesAbr[i];
            g.drawText(int(cw * (i - 1) + cw / 2 - metrics.horizontalAdvance(name) / 2.0), baseline, name);
        }
    }

    // The cell table and its start and stop indices are refilled here, before the loop reads them.
    // This is why the accessors report the state of the last redraw.
    PopulateDayLabels(dDisplayMonth);

    g.setFont(textFont(kDaySize, true));
    const QFontMetrics dayMetrics(g.font());
    const qint32 th = CalcTextHeight(kDaySize, true);
    // The offset puts the digits' middle at the cell's middle, plus 1.5, truncated. With ch 29.2
    // and th 9, the offset is 9 + 10.1 + 1.5, which gives 20.
    const int yOffset = int(th + (ch - th) / 2 + 1.5);
    // Tiles go only on cells inside the shown month, so a grey day of a neighbouring month never
    // gets a tile.
    const bool todayShown = today.year() == shown.year() && today.month() == shown.month();
    const QDate selected = dSelectedDate ? dSelectedDate->date() : QDate();
    const bool selectedShown = dSelectedDate && selected.year() == shown.year() && selected.month() == shown.month();
    for (int i = 0; i < 42; ++i) {
        const bool inMonth = gMonStartIdx <= i && i <= gMonStopIdx;
        QColor numberColour = inMonth ? colour::dayInMonth : colour::dayOutsideMonth;
        const int column = i % 7;
        const int row = (i - column) / 7;
        const int cx = int(cw * column + cw / 2);
        const int cellTop = int(header + ch * row);
        // The tile starts one pixel right of and below the cell's top-left corner. The outline
        // rectangle is shrunk by one pixel so it stays within the tile.
        const QRect tile(int(cx - cw / 2 + 1), cellTop + 1, int(cw + 1), int(ch + 1));
        const auto drawTile = [&](const QImage& picture) {
            g.drawImage(tile, picture);
            g.setPen(QPen(colour::tileOutline, 1));
            g.drawRect(tile.adjusted(0, 0, -1, -1));
            numberColour = colour::dayOnTile;
        };
        // The selected tile covers today's where both fall on one cell.
        if (inMonth && todayShown && gaDayLabels[i] == today.day())
            drawTile(pToday);
        if (inMonth && selectedShown && gaDayLabels[i] == selected.day())
            drawTile(pSelectedDay);
        const QString number = QString::number(gaDayLabels[i]);
        g.setPen(numberColour);
        g.drawText(cx - int(dayMetrics.horizontalAdvance(number) / 2.0), cellTop + yOffset, number);
    }

    g.drawImage(int(cw / 2 - pLeftArrow.width() / 2.0), 7, pLeftArrow);
    g.drawImage(int(w1 - cw / 2 - pRightArrow.width() / 2.0), 7, pRightArrow);

    // fDebug is set by SelectToday with Shift held, and showReadOut clears it, so the read-out
    // follows a single redraw.
    if (fDebug)
        showReadOut(g, cw, ch, th, yOffset);
}

void gtCalendar::showReadOut(QPainter& g, qreal cellWidth, qreal cellHeight, qint32 textHeight, qint32 yOffset)
{
    g.setFont(textFont(kReadOutSize, true));
    const QFontMetrics metrics(g.font());
    const Geometry geometry(size());
    // The measures listed are those of the read-out font. The text height and offset passed in
    // belong to the day-number font.
    const QStringList lines = {
        QStringLiteral("Textsize=(%1)").arg(kReadOutSize),
        QStringLiteral("Textheight=(%1)").arg(metrics.height()),
        QStringLiteral("TextAscent=(%1)").arg(metrics.ascent()),
        QStringLiteral("StrHeight=(%1)").arg(metrics.boundingRect(QRect(0, 0, 999, 0), Qt::TextWordWrap,
                                                                  QStringLiteral(".")).height()),
        QStringLiteral("win height=(%1)").arg(geometry.h1),
        QStringLiteral("win width=(%1)").arg(geometry.w1),
        QStringLiteral("cell height=(%1)").arg(cellHeight),
        QStringLiteral("cell width=(%1)").arg(cellWidth),
        QStringLiteral("calc txt Height=(%1)").arg(textHeight),
        QStringLiteral("y offset=(%1)").arg(yOffset),
    };
    platform::messageBox(lines.join(QLatin1Char('\n')));
    fDebug = false;
}

void gtCalendar::redraw()
{
    // Before the set-up there is no back buffer to draw into.
    if (pCalendar.isNull())
        return;
    {
        QPainter g(&pCalendar);
        DrawCalendar(g);
    }
    // Each redraw hands the canvas a new pixmap made from the back buffer; the canvas's paint
    // event only copies it.
    setBackdrop(QPixmap::fromImage(pCalendar));
}
