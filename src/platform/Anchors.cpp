/*
 * anchoredGeometry treats each axis on its own through anchorAxis. An Anchors object records every
 * placement, applies it at once, and reapplies all of them when its event filter sees the parent
 * resized. Children that have been deleted are dropped first, since their QPointer has become
 * null.
 */
#include "platform/Anchors.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace platform {

namespace {

// One axis: the design offset and length, the parent's design and present lengths.
std::pair<int, int> anchorAxis(int offset, int length, int designParent, int parent, bool nearLocked, bool farLocked)
{
    // For example, in a design parent 400 wide, a child at 300 that is 80 wide is 20 from the far
    // edge. If the parent grows to 500, a child locked right only goes to 400 and stays 80 wide;
    // one locked both ways stays at 300 and widens to 180.
    const int farMargin = designParent - (offset + length);
    if (nearLocked && farLocked)
        return {offset, std::max(0, parent - offset - farMargin)};
    if (farLocked)
        return {parent - farMargin - length, length};
    return {offset, length};
}

} // namespace

QRect anchoredGeometry(const QRect& design, const QSize& designParent, const QSize& parent, Locks locks)
{
    const auto [x, width] = anchorAxis(design.x(), design.width(), designParent.width(), parent.width(),
                                       locks.testFlag(Lock::Left), locks.testFlag(Lock::Right));
    const auto [y, height] = anchorAxis(design.y(), design.height(), designParent.height(), parent.height(),
                                        locks.testFlag(Lock::Top), locks.testFlag(Lock::Bottom));
    return QRect(x, y, width, height);
}

Anchors::Anchors(QWidget* parent, const QSize& designSize)
    : QObject(parent), parent_(parent), designSize_(designSize)
{
    parent_->installEventFilter(this);
}

void Anchors::place(QWidget* child, const QRect& design, Locks locks)
{
    placements_.push_back({child, design, locks});
    child->setGeometry(anchoredGeometry(design, designSize_, parent_->size(), locks));
}

bool Anchors::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent_ && event->type() == QEvent::Resize)
        layoutChildren();
    // The event is passed on, never consumed, so the parent still gets its own resize handling.
    return QObject::eventFilter(watched, event);
}

void Anchors::layoutChildren()
{
    // Deleted children are removed before the loop, which would otherwise dereference a null
    // pointer.
    placements_.erase(std::remove_if(placements_.begin(), placements_.end(),
                                     [](const Placement& p) { return p.child.isNull(); }),
                      placements_.end());
    for (const Placement& p : placements_)
        p.child->setGeometry(anchoredGeometry(p.design, designSize_, parent_->size(), p.locks));
}

void setFixedWindowSize(QWidget& window, const QSize& size)
{
    // Making the minimum and maximum size the same is what stops the user from resizing the
    // window.
    window.setFixedSize(size);
    window.setWindowFlag(Qt::WindowMaximizeButtonHint, false);
}

} // namespace platform
