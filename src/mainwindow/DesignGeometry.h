#pragma once
// Controls placed at design positions that follow their parent's size by lock flags (the
// anchoring rule of platform/Anchors.h). Unlike a fixed design, a control placed here can be
// moved later (a splitter drag, the set-up of the status line) and then follows its locks
// from its new place. Each control remembers its rectangle at a reference size of its parent,
// so the result depends only on the parent's current size, never on the order or number of
// resize events.

#include <QRect>
#include <QSize>

class QWidget;

namespace designgeometry {

// The values of platform::Lock, combinable as plain ints in the window's design tables.
enum Lock { None = 0, Left = 1, Top = 2, Right = 4, Bottom = 8 };

// Declares the size the parent has at design time; the rectangles given to place() are meant
// for that size. Call before placing children in it.
void setDesignSize(QWidget* parent, QSize size);

// Puts the control at the rectangle (in its parent's coordinates, for the parent's design size)
// and keeps it there by its locks from now on.
void place(QWidget* control, const QRect& rect, int locks);

// Moves the control to a new rectangle for the parent's current size, keeping its locks; what
// a splitter or a set-up step does after the window has been laid out.
void moveTo(QWidget* control, const QRect& rect);

// Switches the locks on in addition to those the control has, from where it stands now.
void addLocks(QWidget* control, int locks);

// The locks given to place(); None for a control that was never placed.
int locksOf(const QWidget* control);

} // namespace designgeometry
