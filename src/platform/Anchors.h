#pragma once
// Anchors: children keep the positions and sizes they were designed with, and follow a resize
// of their parent by their lock flags. A child locked left and right stretches with the
// parent's width, one locked right only moves with the right edge, one locked left only (or
// not at all) stays where it is; the same holds for top and bottom.

#include <QFlags>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <vector>

class QWidget;

namespace platform {

enum class Lock { Left = 1, Top = 2, Right = 4, Bottom = 8 };
Q_DECLARE_FLAGS(Locks, Lock)
Q_DECLARE_OPERATORS_FOR_FLAGS(Locks)

// Where a child designed at design inside a parent of designParent goes when the parent is
// parent in size. Widths and heights never go below 0.
QRect anchoredGeometry(const QRect& design, const QSize& designParent, const QSize& parent, Locks locks);

class Anchors : public QObject {
    Q_OBJECT
public:
    // parent is the widget whose children are placed; designSize is its size in the design,
    // against which the children's design geometries are given. Owned by parent.
    Anchors(QWidget* parent, const QSize& designSize);

    // Places child now, and again after every resize of the parent.
    void place(QWidget* child, const QRect& design, Locks locks);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Placement {
        QPointer<QWidget> child;
        QRect design;
        Locks locks;
    };
    void layoutChildren();

    QWidget* parent_;
    QSize designSize_;
    std::vector<Placement> placements_;
};

// A window of one size that the user cannot change (no resize grip, no maximize).
void setFixedWindowSize(QWidget& window, const QSize& size);

} // namespace platform
