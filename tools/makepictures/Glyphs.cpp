/*
 * Draws each picture glyph with QPainter into a 32 × 32 unit box that the caller has already
 * scaled, where `small` picks thicker strokes, larger corners and fewer details. Helpers in the
 * anonymous namespace build shared parts: the folded page, the folder, the corner badge, the disc
 * and rounded-square backgrounds, the person figure and the arrow. The public functions put these
 * parts together and draw over them. Every helper sets its own pen and brush and leaves them set,
 * so later steps rely on or replace them. Steps that translate, scale, rotate or clip sit between
 * save and restore, so the painter's transform and clip are unchanged when the glyph returns.
 */
#include "Glyphs.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace Glyphs {

namespace {

using namespace Palette;

// Solid pen with round caps and joins, so line ends and outline corners come out rounded rather
// than square or mitred.
QPen roundPen(const QColor &color, qreal width)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Outline width in units: one device pixel at 16 px is two units, at 32 px it is one and a half.
qreal outline(bool small)
{
    return small ? 2.0 : 1.5;
}

// A page with a folded corner, in the rectangle from (left, top) to (right, bottom).
void page(QPainter &p, bool small, qreal left, qreal top, qreal right, qreal bottom, bool lines)
{
    // The small form gets the larger fold, 7 units, which is 3.5 pixels at 16 px.
    const qreal corner = small ? 7 : 6;
    QPainterPath sheet;
    sheet.moveTo(left, top);
    // The outline cuts the top right corner diagonally; the fold triangle below fills the area
    // just under that diagonal.
    sheet.lineTo(right - corner, top);
    sheet.lineTo(right, top + corner);
    sheet.lineTo(right, bottom);
    sheet.lineTo(left, bottom);
    sheet.closeSubpath();
    p.setPen(roundPen(ink, outline(small)));
    p.setBrush(Palette::paper);
    p.drawPath(sheet);

    QPainterPath dogEar;
    dogEar.moveTo(right - corner, top);
    dogEar.lineTo(right - corner, top + corner);
    dogEar.lineTo(right, top + corner);
    dogEar.closeSubpath();
    // The ink pen from the sheet is still set, so the fold gets the same outline.
    p.setBrush(fold);
    p.drawPath(dogEar);

    if (!lines)
        return;
    // Rules start 4 units below the fold and stop a margin above the bottom. For addFile small
    // (top 1, bottom 31, fold 7, step 5) they fall at y 12, 17, 22 and 27; at full size (top 2,
    // bottom 29) they fall at 12, 16, 20 and 24.
    p.setPen(roundPen(textLine, small ? 2.0 : 1.5));
    const qreal x0 = left + (small ? 5 : 4);
    const qreal x1 = right - (small ? 5 : 4);
    const qreal step = small ? 5 : 4;
    for (qreal y = top + corner + 4; y <= bottom - (small ? 4 : 3); y += step)
        p.drawLine(QPointF(x0, y), QPointF(x1, y));
}

// A folder seen from the front, its back with the tab darker than its front.
void folderShape(QPainter &p, bool small, const QRectF &box)
{
    const qreal l = box.left(), t = box.top(), r = box.right(), b = box.bottom();
    // The tab takes 38% of the width, so for the small plain folder (width 30) it is 11.4 units
    // wide.
    const qreal tabW = box.width() * 0.38;
    QPainterPath back;
    // The back has a rounded top left corner and runs along the tab. It slopes 3 units down and
    // across, then runs at t + 3 to a rounded right corner.
    back.moveTo(l, t + 1.5);
    back.quadTo(l, t, l + 1.5, t);
    back.lineTo(l + tabW, t);
    back.lineTo(l + tabW + 3, t + 3);
    back.lineTo(r - 1.5, t + 3);
    back.quadTo(r, t + 3, r, t + 4.5);
    back.lineTo(r, b);
    back.lineTo(l, b);
    back.closeSubpath();
    // darker(115) divides the fill's brightness by 1.15 for the outline.
    p.setPen(roundPen(amberDark.darker(115), outline(small)));
    p.setBrush(amberDark);
    p.drawPath(back);

    QPainterPath front;
    // The front starts 7 units down, so 4 units of the back show above it on the right and 7 under
    // the tab.
    const qreal ft = t + 7;
    front.moveTo(l, b);
    front.lineTo(l, ft + 1.5);
    front.quadTo(l, ft, l + 1.5, ft);
    front.lineTo(r - 1.5, ft);
    front.quadTo(r, ft, r, ft + 1.5);
    front.lineTo(r, b);
    front.closeSubpath();
    // The back's outline pen is still set, so the front gets the same outline.
    p.setBrush(amber);
    p.drawPath(front);
    if (!small) {
        p.setPen(roundPen(QColor(255, 230, 170), 1.2));
        p.drawLine(QPointF(l + 2, ft + 2), QPointF(r - 2, ft + 2));
    }
}

enum class Badge { Plus, Cross };

// A round sign in the lower right corner, ringed in white so it stands off what lies below.
void badge(QPainter &p, bool small, const QColor &color, Badge kind)
{
    // Small: radius 9.5 around 22.5, spanning 13 to 32, up to the box edge. Large: radius 8 around
    // 23.5, spanning 15.5 to 31.5.
    const QPointF c = small ? QPointF(22.5, 22.5) : QPointF(23.5, 23.5);
    const qreal r = small ? 9.5 : 8;
    p.setPen(QPen(Qt::white, small ? 2.0 : 1.5));
    p.setBrush(color);
    p.drawEllipse(c, r, r);
    const qreal arm = small ? 5 : 4.2;
    // Flat caps end the plus arms exactly at ±arm. The cross switches to round caps below.
    p.setPen(QPen(Qt::white, small ? 3.0 : 2.6, Qt::SolidLine, Qt::FlatCap));
    if (kind == Badge::Plus) {
        p.drawLine(QPointF(c.x() - arm, c.y()), QPointF(c.x() + arm, c.y()));
        p.drawLine(QPointF(c.x(), c.y() - arm), QPointF(c.x(), c.y() + arm));
    } else {
        // With arm 5, d is 3.9, so each diagonal reaches about 5.5 units from the centre, a little
        // past the plus arms.
        const qreal d = arm * 0.78;
        p.setPen(roundPen(Qt::white, small ? 3.0 : 2.6));
        p.drawLine(c + QPointF(-d, -d), c + QPointF(d, d));
        p.drawLine(c + QPointF(-d, d), c + QPointF(d, -d));
    }
}

// A filled circle of radius 15 at the centre, leaving a 1 unit margin, with no outline.
void disc(QPainter &p, const QColor &color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QPointF(16, 16), 15, 15);
}

void roundSquare(QPainter &p, const QColor &color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 7, 7);
}

// The body is a cubic arch whose control points sit at `top`, closed along its bottom. The arch's
// peak is three quarters of the way up: with head y 11 and scale 1 the base is at 26 and the peak
// at 19.25, below the head's bottom at 15.2.
void person(QPainter &p, const QPointF &head, qreal scale, const QColor &color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(head, 4.2 * scale, 4.2 * scale);
    QPainterPath body;
    const qreal w = 8.5 * scale;
    const qreal top = head.y() + 6 * scale;
    const qreal bottom = head.y() + 15 * scale;
    body.moveTo(head.x() - w, bottom);
    body.cubicTo(head.x() - w, top, head.x() + w, top, head.x() + w, bottom);
    body.closeSubpath();
    p.drawPath(body);
}

void arrow(QPainter &p, bool up)
{
    // The arrow points up; down is the same shape mirrored.
    p.save();
    // translate(0, 32) then scale(1, -1) maps y to 32 − y, so the tip at y 3 lands at y 29.
    if (!up) {
        p.translate(0, 32);
        p.scale(1, -1);
    }
    QPolygonF shape;
    shape << QPointF(16, 3) << QPointF(29, 16) << QPointF(21, 16) << QPointF(21, 29)
          << QPointF(11, 29) << QPointF(11, 16) << QPointF(3, 16);
    p.setPen(roundPen(blueDark, 2));
    p.setBrush(blue);
    p.drawPolygon(shape);
    p.restore();
}

} // namespace

// Both sizes keep the page's right edge at 23, and the badge drawn after it covers the page's
// lower right.
void addFile(QPainter &p, bool small)
{
    page(p, small, small ? 3 : 5, small ? 1 : 2, 23, small ? 31 : 29, true);
    badge(p, small, green, Badge::Plus);
}

void addFolder(QPainter &p, bool small)
{
    folderShape(p, small, small ? QRectF(1, 4, 28, 22) : QRectF(2, 5, 26, 20));
    badge(p, small, green, Badge::Plus);
}

void search(QPainter &p, bool small)
{
    // The handle is drawn first, starting about 9.2 units from the centre (just past the radius
    // 9). The lens outline then covers its inner end.
    const QPointF c(13, 13);
    const qreal r = 9;
    p.setPen(roundPen(grey.darker(130), small ? 6.5 : 5.5));
    p.drawLine(QPointF(19.5, 19.5), QPointF(28, 28));
    p.setPen(roundPen(ink, small ? 3.5 : 3));
    p.setBrush(blueLight);
    p.drawEllipse(c, r, r);
    if (!small) {
        p.setPen(roundPen(Qt::white, 2));
        p.setBrush(Qt::NoBrush);
        // Arc angles are in sixteenths of a degree, counter-clockwise from three o'clock: 100° to
        // 170° is a highlight on the upper left.
        p.drawArc(QRectF(c.x() - 5.5, c.y() - 5.5, 11, 11), 100 * 16, 70 * 16);
    }
}

void clearFiles(QPainter &p, bool small)
{
    page(p, small, small ? 3 : 5, small ? 1 : 2, 23, small ? 31 : 29, true);
    badge(p, small, red, Badge::Cross);
}

void test(QPainter &p, bool small)
{
    QPainterPath flask;
    // The small form gets a wider neck, 9 units against 7.
    const qreal neckL = small ? 11.5 : 12.5, neckR = small ? 20.5 : 19.5;
    flask.moveTo(neckL, 3);
    flask.lineTo(neckL, 12);
    flask.lineTo(4, 26);
    flask.quadTo(2.5, 29.5, 6.5, 29.5);
    flask.lineTo(25.5, 29.5);
    flask.quadTo(29.5, 29.5, 28, 26);
    flask.lineTo(neckR, 12);
    flask.lineTo(neckR, 3);
    flask.closeSubpath();

    // Order matters: a white body first, then the liquid clipped to the flask, then the outline on
    // top, which covers the liquid's edge.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(flask);
    p.save();
    p.setClipPath(flask);
    p.setBrush(green);
    // Everything below y 18 inside the flask becomes liquid.
    p.drawRect(QRectF(0, 18, 32, 14));
    if (!small) {
        p.setBrush(QColor(255, 255, 255, 170));
        p.drawEllipse(QPointF(13, 23), 1.6, 1.6);
        p.drawEllipse(QPointF(18.5, 25.5), 1.2, 1.2);
        p.drawEllipse(QPointF(16.5, 20.5), 1.0, 1.0);
    }
    // restore drops the clip before the outline, so none of the stroke is cut off.
    p.restore();
    p.setPen(roundPen(ink, outline(small)));
    p.setBrush(Qt::NoBrush);
    p.drawPath(flask);
    // The rim sticks out 2 units past the neck on each side.
    p.drawLine(QPointF(neckL - 2, 3), QPointF(neckR + 2, 3));
}

void renameMark(QPainter &p, bool small)
{
    p.setPen(Qt::NoPen);
    p.setBrush(blue);
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 7, 7);

    const QRectF field = small ? QRectF(3, 9, 26, 14) : QRectF(4, 9, 24, 14);
    p.setBrush(Qt::white);
    p.drawRoundedRect(field, 2.5, 2.5);

    // the name being typed: letters where there is room for them, a bar at menu size
    if (small) {
        p.setBrush(grey);
        p.drawRoundedRect(QRectF(field.left() + 3, field.center().y() - 2.5, 10, 5), 1.5, 1.5);
    } else {
        QFont letters(QStringLiteral("DejaVu Sans"));
        letters.setBold(true);
        letters.setPixelSize(12);
        p.setFont(letters);
        p.setPen(ink);
        // The text box is 14 units wide, starting 2 units inside the field, which leaves the
        // field's right part for the caret.
        p.drawText(QRectF(field.left() + 2, field.top(), 14, field.height()), Qt::AlignCenter,
                   QStringLiteral("ab"));
    }

    // the caret where the new name goes
    const qreal cx = small ? 21 : 21.5;
    // The caret reaches 3 units past the field at the top and bottom.
    p.setPen(roundPen(orange, small ? 3.5 : 2.2));
    p.drawLine(QPointF(cx, field.top() - 3), QPointF(cx, field.bottom() + 3));
    // Crossbars at both ends form an I-beam at full size only.
    if (!small) {
        p.drawLine(QPointF(cx - 2.5, field.top() - 3), QPointF(cx + 2.5, field.top() - 3));
        p.drawLine(QPointF(cx - 2.5, field.bottom() + 3), QPointF(cx + 2.5, field.bottom() + 3));
    }
}

void preferences(QPainter &p, bool small)
{
    const QPointF c(16, 16);
    const int teeth = 8;
    const qreal outer = small ? 15 : 14.5, inner = 11;
    QPainterPath gear;
    for (int i = 0; i < teeth; ++i) {
        const qreal a0 = 2 * M_PI * i / teeth;
        // half is π/8 (22.5°). The flanks sit at ±12.4° at the inner radius and at ±7.2° at the
        // outer. Each tooth's last point joins the next tooth's first point in a straight line,
        // and that line forms the root.
        const qreal half = M_PI / teeth;
        // each tooth: up the flank, across the top, down the flank, then along the root
        const qreal pts[4][2] = {{a0 - half * 0.55, inner},
                                 {a0 - half * 0.32, outer},
                                 {a0 + half * 0.32, outer},
                                 {a0 + half * 0.55, inner}};
        for (int k = 0; k < 4; ++k) {
            const QPointF q(c.x() + pts[k][1] * qCos(pts[k][0]), c.y() + pts[k][1] * qSin(pts[k][0]));
            // Only the very first point starts the path; every other point continues it.
            if (i == 0 && k == 0)
                gear.moveTo(q);
            else
                gear.lineTo(q);
        }
    }
    gear.closeSubpath();
    // With OddEvenFill the radius 5 circle inside the gear counts twice and is left unfilled as a
    // hole.
    gear.addEllipse(c, 5, 5);
    gear.setFillRule(Qt::OddEvenFill);
    p.setPen(roundPen(grey.darker(140), outline(small)));
    p.setBrush(grey);
    p.drawPath(gear);
    if (!small) {
        p.setPen(roundPen(QColor(0xa4, 0xae, 0xb8), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, 8, 8);
    }
}

void website(QPainter &p, bool small)
{
    const QPointF c(16, 16);
    const qreal r = small ? 15 : 14;
    p.setPen(Qt::NoPen);
    p.setBrush(blue);
    p.drawEllipse(c, r, r);
    p.save();
    QPainterPath clip;
    clip.addEllipse(c, r, r);
    // The meridian ellipse and grid lines run across the whole box and are clipped to the disc.
    p.setClipPath(clip);
    p.setPen(QPen(Qt::white, small ? 2 : 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r * 0.45, r);
    p.drawLine(QPointF(c.x(), 0), QPointF(c.x(), 32));
    p.drawLine(QPointF(0, c.y()), QPointF(32, c.y()));
    if (!small) {
        p.drawLine(QPointF(0, c.y() - 7.5), QPointF(32, c.y() - 7.5));
        p.drawLine(QPointF(0, c.y() + 7.5), QPointF(32, c.y() + 7.5));
    }
    // Restoring before the rim keeps the rim's outer half from being clipped away.
    p.restore();
    p.setPen(QPen(blueDark, outline(small)));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r, r);
}

void copyPages(QPainter &p, bool small)
{
    page(p, small, 3, 1, 21, 23, false);
    // The front page is offset by 8 units and drawn second, so it covers the back page's lower
    // right.
    page(p, small, 11, 9, 29, 31, true);
}

void quit(QPainter &p, bool small)
{
    disc(p, red);
    p.setPen(roundPen(Qt::white, small ? 3.5 : 3));
    p.setBrush(Qt::NoBrush);
    // The arc is centred at (16, 16.5) and runs from 125° through 290° to 55°. This leaves a 70°
    // gap at the top, where the vertical stroke goes.
    p.drawArc(QRectF(8.5, 9, 15, 15), 125 * 16, 290 * 16);
    p.drawLine(QPointF(16, 6.5), QPointF(16, 15.5));
}

void undo(QPainter &p, bool small)
{
    p.setPen(roundPen(blue, small ? 4.5 : 4));
    p.setBrush(Qt::NoBrush);
    QPainterPath curve;
    curve.moveTo(12, 12);
    curve.lineTo(18, 12);
    curve.cubicTo(30, 12, 30, 28, 18, 28);
    curve.lineTo(12, 28);
    p.drawPath(curve);
    QPolygonF head;
    // The head's tip points left at (3, 12). Its base at x 13 covers the curve's start at (12,
    // 12).
    head << QPointF(3, 12) << QPointF(13, 4) << QPointF(13, 20);
    p.setPen(roundPen(blue, 2));
    p.setBrush(blue);
    p.drawPolygon(head);
}

void eraser(QPainter &p, bool small)
{
    p.save();
    // The eraser is drawn centred at the origin and turned 40° anticlockwise about the box centre.
    // Its left 10 units are repainted white over the pink, with the same outline.
    p.translate(16, 16);
    p.rotate(-40);
    const QRectF body(-13, -6.5, 26, 13);
    p.setPen(roundPen(ink, outline(small)));
    p.setBrush(pink);
    p.drawRoundedRect(body, 2.5, 2.5);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(-13, -6.5, 10, 13), 2.5, 2.5);
    p.restore();
    // After restore, the line is in unrotated box coordinates.
    if (!small) {
        p.setPen(roundPen(grey, 1.5));
        p.drawLine(QPointF(14, 29), QPointF(29, 29));
    }
}

void selectAll(QPainter &p, bool small)
{
    const QRectF frame(3, 3, 26, 26);
    p.setPen(Qt::NoPen);
    p.setBrush(blueLight);
    p.drawRect(frame);
    QPen dash(blue, small ? 2.5 : 2, Qt::CustomDashLine, Qt::FlatCap);
    // Dash lengths are in pen widths: with the small pen of 2.5 the dashes are 5 units long and
    // the gaps 3 units.
    dash.setDashPattern({2, 1.2});
    p.setPen(dash);
    p.setBrush(Qt::NoBrush);
    p.drawRect(frame);
    p.setPen(roundPen(blue, small ? 3 : 2.5));
    for (qreal y : small ? QList<qreal>{11, 17, 23} : QList<qreal>{10, 15, 20, 25})
        p.drawLine(QPointF(9, y), QPointF(23, y));
}

void languages(QPainter &p, bool small)
{
    // back bubble with a letter A
    const QRectF backBox = small ? QRectF(1, 1, 21, 18) : QRectF(1, 2, 19, 15);
    // The tail is a second subpath overlapping the rectangle. simplified() merges the two into one
    // outline, so their overlap is filled instead of cancelling out under the path's default
    // odd-even rule.
    QPainterPath back;
    back.addRoundedRect(backBox, 4, 4);
    back.moveTo(5, backBox.bottom() - 2);
    back.lineTo(4, backBox.bottom() + 5);
    back.lineTo(11, backBox.bottom() - 2);
    p.setPen(Qt::NoPen);
    p.setBrush(blue);
    p.drawPath(back.simplified());
    const qreal ax = backBox.center().x(), top = backBox.top() + 3, foot = backBox.bottom() - 3;
    const qreal spread = small ? 5.5 : 4;
    p.setPen(roundPen(Qt::white, small ? 3 : 2));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF{QPointF(ax - spread, foot), QPointF(ax, top), QPointF(ax + spread, foot)});
    // The bar sits a third of the way up from the foot. Small: top 4, foot 16, so barY is (4 + 32)
    // / 3 + 0.5 = 12.5.
    const qreal barY = (top + 2 * foot) / 3 + 0.5;
    p.drawLine(QPointF(ax - spread * 0.55, barY), QPointF(ax + spread * 0.55, barY));

    // front bubble, another language's text
    const QRectF frontBox = small ? QRectF(15, 15, 16, 12) : QRectF(12, 13, 19, 14);
    QPainterPath front;
    front.addRoundedRect(frontBox, 4, 4);
    front.moveTo(frontBox.right() - 5, frontBox.bottom() - 2);
    front.lineTo(frontBox.right() - 3, 31);
    front.lineTo(frontBox.right() - 11, frontBox.bottom() - 2);
    // The white outline separates the front bubble from the back bubble it overlaps.
    p.setPen(QPen(Qt::white, small ? 2 : 1.5));
    p.setBrush(orange);
    p.drawPath(front.simplified());
    if (!small) {
        p.setPen(roundPen(Qt::white, 2));
        p.drawLine(QPointF(16.5, 18), QPointF(26.5, 18));
        p.drawLine(QPointF(16.5, 22.5), QPointF(23.5, 22.5));
    }
}

void information(QPainter &p, bool small)
{
    disc(p, blue);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(16, 8.5), small ? 2.6 : 2.4, small ? 2.6 : 2.4);
    p.drawRoundedRect(QRectF(small ? 13.5 : 14, 13, small ? 5 : 4, 12.5), 1.5, 1.5);
}

void help(QPainter &p, bool small)
{
    disc(p, purple);
    p.setPen(roundPen(Qt::white, small ? 4 : 3.5));
    p.setBrush(Qt::NoBrush);
    QPainterPath mark;
    mark.moveTo(10.5, 11.5);
    mark.cubicTo(10.5, 4.5, 21.5, 4.5, 21.5, 11.5);
    mark.cubicTo(21.5, 15.5, 16, 15.5, 16, 19.5);
    p.drawPath(mark);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(16, 25), small ? 2.6 : 2.3, small ? 2.6 : 2.3);
}

void file(QPainter &p, bool small)
{
    page(p, small, small ? 5 : 6, 1, small ? 27 : 26, 31, true);
}

void folder(QPainter &p, bool small)
{
    folderShape(p, small, small ? QRectF(1, 5, 30, 23) : QRectF(2, 6, 28, 21));
}

void success(QPainter &p, bool small)
{
    disc(p, green);
    p.setPen(roundPen(Qt::white, small ? 4 : 3.5));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF{QPointF(8.5, 16.5), QPointF(13.5, 21.5), QPointF(23.5, 10.5)});
}

void failure(QPainter &p, bool small)
{
    disc(p, red);
    p.setPen(roundPen(Qt::white, small ? 4 : 3.5));
    p.drawLine(QPointF(10.5, 10.5), QPointF(21.5, 21.5));
    p.drawLine(QPointF(10.5, 21.5), QPointF(21.5, 10.5));
}

void moveUp(QPainter &p, bool)
{
    arrow(p, true);
}

void moveDown(QPainter &p, bool)
{
    arrow(p, false);
}

void trash(QPainter &p, bool small)
{
    p.setPen(roundPen(red.darker(140), outline(small)));
    p.setBrush(red);
    QPainterPath body;
    body.moveTo(7, 10);
    body.lineTo(25, 10);
    body.lineTo(23, 29);
    body.lineTo(9, 29);
    body.closeSubpath();
    p.drawPath(body);
    p.drawRoundedRect(QRectF(4, 6, 24, 4), 1.5, 1.5);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(12, 2.5, 8, 3.5), 1.5, 1.5);
    p.setPen(roundPen(QColor(255, 255, 255, 200), small ? 2 : 1.8));
    p.drawLine(QPointF(12.5, 14), QPointF(13, 25));
    p.drawLine(QPointF(16, 14), QPointF(16, 25));
    p.drawLine(QPointF(19.5, 14), QPointF(19, 25));
}

void socialRate(QPainter &p, bool)
{
    roundSquare(p, amberDark);
    QPolygonF star;
    // The ten points alternate between radius 12 at even i and 5 at odd i, 36° apart, starting
    // straight up. The centre (16, 17) is one unit below the box centre.
    for (int i = 0; i < 10; ++i) {
        const qreal r = i % 2 ? 5 : 12;
        const qreal a = -M_PI / 2 + i * M_PI / 5;
        star << QPointF(16 + r * qCos(a), 17 + r * qSin(a));
    }
    p.setPen(roundPen(Qt::white, 1.5));
    p.setBrush(Qt::white);
    p.drawPolygon(star);
}

void socialTweet(QPainter &p, bool)
{
    roundSquare(p, teal);
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(5, 6, 22, 15), 6, 6);
    bubble.moveTo(9, 19);
    bubble.lineTo(7, 27);
    bubble.lineTo(16, 20);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(bubble.simplified());
    // The three dots are cut out of the white bubble by painting them in the background teal.
    p.setBrush(teal);
    for (qreal x : {11.0, 16.0, 21.0})
        p.drawEllipse(QPointF(x, 13.5), 2, 2);
}

void socialFollow(QPainter &p, bool)
{
    roundSquare(p, green);
    person(p, QPointF(13, 11), 1.0, Qt::white);
    // Flat caps make each plus arm exactly 8 units long, centred at (25, 9).
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(21, 9), QPointF(29, 9));
    p.drawLine(QPointF(25, 5), QPointF(25, 13));
}

void socialLike(QPainter &p, bool)
{
    roundSquare(p, pink);
    QPainterPath heart;
    heart.moveTo(16, 27);
    heart.cubicTo(4, 19, 4, 12, 7, 9);
    heart.cubicTo(10, 5.5, 14.5, 7, 16, 11);
    heart.cubicTo(17.5, 7, 22, 5.5, 25, 9);
    heart.cubicTo(28, 12, 28, 19, 16, 27);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(heart);
}

void socialFriends(QPainter &p, bool)
{
    roundSquare(p, purple);
    // The back figure is drawn first, smaller and translucent, so the front one overlaps it.
    person(p, QPointF(21, 10), 0.85, QColor(255, 255, 255, 170));
    person(p, QPointF(12.5, 12), 1.0, Qt::white);
}

void calendarArrow(QPainter &p, bool left)
{
    // A solid triangle in a 12 × 12 box, in the dark grey of the calendar's title.
    p.save();
    // This is drawn without scaling in a 12-unit box. For the right arrow, translate and scale map
    // x to 12 − x, so the tip at 2.5 moves to 9.5.
    if (!left) {
        p.translate(12, 0);
        p.scale(-1, 1);
    }
    QPolygonF shape{QPointF(2.5, 6), QPointF(9, 1.5), QPointF(9, 10.5)};
    p.setPen(roundPen(ink, 1.5));
    p.setBrush(ink);
    p.drawPolygon(shape);
    p.restore();
}

} // namespace Glyphs
