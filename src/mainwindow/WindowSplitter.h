#pragma once
// A window splitter: a bar that the user drags to give room to the controls on one side and
// take it from those on the other. Controls are registered on its before side (above a
// horizontal bar, left of a vertical one) or its after side. The controls are laid out when the
// drag ends, not while it goes on.
//
// Before-side controls keep their far edge and change their size so that the edge facing the
// bar keeps its distance to it; after-side controls keep their far edge and move their facing
// edge with the bar. The smallest areas are measured from the bar to the window's own edges
// (menu bar and toolbar included), so a bar can never be dragged closer than MinBeforeArea to
// the window's top (or left) edge, nor closer than MinAfterArea to its bottom (or right) edge.

#include <QFrame>
#include <QList>
#include <QPointer>

class QRubberBand;

class WindowSplitter : public QFrame {
    Q_OBJECT
public:
    // Horizontal: the bar lies across the window and moves up and down.
    WindowSplitter(Qt::Orientation orientation, QWidget* parent);

    Qt::Orientation orientation() const { return orientation_; }

    void AddControl(QWidget* control, bool before);
    int MinBeforeArea = 0;
    int MinAfterArea = 0;

    // Moves the bar by delta pixels (down or right when positive), limited by the smallest
    // areas, and lays out the registered controls. Returns the distance actually moved.
    int moveBy(int delta);

    QList<QWidget*> beforeControls() const;
    QList<QWidget*> afterControls() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int allowedDelta(int delta) const;
    int along(const QPoint& p) const;

    Qt::Orientation orientation_;
    QList<QPointer<QWidget>> before_;
    QList<QPointer<QWidget>> after_;
    QRubberBand* band_ = nullptr;
    int pressAt_ = 0;
    bool dragging_ = false;
};
