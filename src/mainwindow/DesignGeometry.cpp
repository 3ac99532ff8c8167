/*
 * Keeps controls at positions that follow their parent's size. Each placed control stores three
 * dynamic properties: its rectangle, the parent size that rectangle was meant for, and its lock
 * flags. apply() turns them into a geometry through platform::anchoredGeometry for the parent's
 * current size. The first placement in a parent installs one event filter on it, which reapplies
 * every child carrying a stored rectangle on each resize. setDesignSize must come before place(),
 * so that the stored base is the design size rather than the parent's current size.
 */
#include "mainwindow/DesignGeometry.h"

#include "platform/Anchors.h"

#include <QEvent>
#include <QVariant>
#include <QWidget>

namespace designgeometry {
namespace {

// A child counts as placed exactly when it carries this property, which is what the watcher tests.
constexpr const char* kRect = "zvDesignRect";
constexpr const char* kBase = "zvDesignParentSize";
constexpr const char* kLocks = "zvLocks";
constexpr const char* kDesignSize = "zvDesignSize";
constexpr const char* kWatched = "zvDesignWatched";

void apply(QWidget* control)
{
    QWidget* parent = control->parentWidget();
    if (!parent)
        return;
    control->setGeometry(platform::anchoredGeometry(
        control->property(kRect).toRect(), control->property(kBase).toSize(), parent->size(),
        platform::Locks::fromInt(control->property(kLocks).toInt())));
}

// Re-lays the placed children of one parent whenever that parent changes size.
class ResizeWatcher : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize) {
            auto* parent = static_cast<QWidget*>(watched);
            for (QObject* child : parent->children())
                if (child->isWidgetType() && child->property(kRect).isValid())
                    apply(static_cast<QWidget*>(child));
        }
        // Returning false lets the parent handle its resize as usual; the filter only adds the
        // re-layout.
        return false;
    }
};

void watch(QWidget* parent)
{
    // The flag keeps a parent from getting a second filter, which would lay its children out twice
    // per resize.
    if (parent->property(kWatched).toBool())
        return;
    parent->setProperty(kWatched, true);
    // The watcher is owned by the parent, so it goes away with it.
    parent->installEventFilter(new ResizeWatcher(parent));
}

} // namespace

void setDesignSize(QWidget* parent, QSize size)
{
    parent->setProperty(kDesignSize, size);
}

void place(QWidget* control, const QRect& rect, int locks)
{
    QWidget* parent = control->parentWidget();
    if (!parent)
        return;
    const QVariant design = parent->property(kDesignSize);
    control->setProperty(kRect, rect);
    control->setProperty(kBase, design.isValid() ? design.toSize() : parent->size());
    control->setProperty(kLocks, locks);
    watch(parent);
    apply(control);
}

void moveTo(QWidget* control, const QRect& rect)
{
    QWidget* parent = control->parentWidget();
    if (!parent)
        return;
    control->setProperty(kRect, rect);
    // The base is the current size because the rectangle is given in current coordinates, not
    // design ones.
    control->setProperty(kBase, parent->size());
    watch(parent);
    apply(control);
}

void addLocks(QWidget* control, int locks)
{
    control->setProperty(kLocks, locksOf(control) | locks);
    // Re-anchors at the control's present geometry, so the widened locks take effect from where it
    // stands now.
    moveTo(control, control->geometry());
}

int locksOf(const QWidget* control)
{
    return control->property(kLocks).toInt();
}

} // namespace designgeometry
