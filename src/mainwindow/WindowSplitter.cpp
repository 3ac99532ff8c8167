/*
 * Moves a splitter bar and resizes the controls registered on its two sides. A left-button press
 * starts a drag and records the pointer's place along the bar's axis. Pointer moves only slide a
 * rubber-band line, clamped by allowedDelta. The release passes the whole offset to moveBy, which
 * clamps it again, lays out the before-side and then the after-side controls, and moves the bar
 * last. Controls are held through QPointer, so a deleted control drops out of beforeControls and
 * afterControls.
 */
#include "mainwindow/WindowSplitter.h"

#include "mainwindow/DesignGeometry.h"

#include <QMouseEvent>
#include <QRubberBand>

WindowSplitter::WindowSplitter(Qt::Orientation orientation, QWidget* parent)
    : QFrame(parent)
    , orientation_(orientation)
{
    // A horizontal bar moves up and down, which is why it gets the vertical split cursor.
    setCursor(orientation == Qt::Horizontal ? Qt::SplitVCursor : Qt::SplitHCursor);
    setFocusPolicy(Qt::NoFocus);
}

void WindowSplitter::AddControl(QWidget* control, bool before)
{
    (before ? before_ : after_).append(control);
}

QList<QWidget*> WindowSplitter::beforeControls() const
{
    QList<QWidget*> out;
    for (const auto& c : before_)
        if (c)
            out.append(c);
    return out;
}

QList<QWidget*> WindowSplitter::afterControls() const
{
    QList<QWidget*> out;
    for (const auto& c : after_)
        if (c)
            out.append(c);
    return out;
}

int WindowSplitter::along(const QPoint& p) const
{
    return orientation_ == Qt::Horizontal ? p.y() : p.x();
}

int WindowSplitter::allowedDelta(int delta) const
{
    QWidget* top = window();
    const QRect bar(mapTo(top, QPoint(0, 0)), size());
    const bool horizontal = orientation_ == Qt::Horizontal;
    const int beforeArea = horizontal ? bar.top() : bar.left();
    // Example: window height 600 and a bar with top 300 and height 9 give afterArea 600 - 309 =
    // 291. With MinAfterArea 250, a delta of +100 is cut to 41. With MinBeforeArea 250, a delta of
    // -80 is cut to -50. With beforeArea 200, any upward delta is cut to 0.
    const int afterArea = horizontal ? top->height() - (bar.bottom() + 1)
                                     : top->width() - (bar.right() + 1);
    // Shrinking a side below its minimum is refused; a side that already is below it (a small
    // window) may still grow.
    if (delta < 0)
        return -std::max(0, std::min(-delta, beforeArea - MinBeforeArea));
    return std::max(0, std::min(delta, afterArea - MinAfterArea));
}

int WindowSplitter::moveBy(int delta)
{
    delta = allowedDelta(delta);
    if (delta == 0)
        return 0;
    const bool horizontal = orientation_ == Qt::Horizontal;
    auto grow = [&](QWidget* w, bool before) {
        QRect r = w->geometry();
        if (horizontal) {
            if (before)
                r.setBottom(r.bottom() + delta);
            else
                r.setTop(r.top() + delta);
        } else {
            if (before)
                r.setRight(r.right() + delta);
            else
                r.setLeft(r.left() + delta);
        }
        designgeometry::moveTo(w, r);
    };
    for (QWidget* w : beforeControls())
        grow(w, true);
    for (QWidget* w : afterControls())
        grow(w, false);
    designgeometry::moveTo(this, geometry().translated(horizontal ? QPoint(0, delta)
                                                                  : QPoint(delta, 0)));
    return delta;
}

void WindowSplitter::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QFrame::mousePressEvent(event);
    dragging_ = true;
    // Global coordinates, so the offset does not depend on where the bar itself lies.
    pressAt_ = along(event->globalPosition().toPoint());
    if (!band_)
        band_ = new QRubberBand(QRubberBand::Line, parentWidget());
    band_->setGeometry(geometry());
    band_->show();
}

void WindowSplitter::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_)
        return QFrame::mouseMoveEvent(event);
    const int delta = allowedDelta(along(event->globalPosition().toPoint()) - pressAt_);
    // Same clamp as moveBy, so the band shows where the bar will land.
    band_->setGeometry(geometry().translated(orientation_ == Qt::Horizontal ? QPoint(0, delta)
                                                                            : QPoint(delta, 0)));
}

void WindowSplitter::mouseReleaseEvent(QMouseEvent* event)
{
    if (!dragging_)
        return QFrame::mouseReleaseEvent(event);
    dragging_ = false;
    if (band_)
        band_->hide();
    // The release offset is measured from the press again and not from the band.
    moveBy(along(event->globalPosition().toPoint()) - pressAt_);
}
