#pragma once
// A window's controls in the window's own control order.
//
// Every window of the program registers its controls, in creation order, as it builds them.
// Window translation and icon overrides visit them in that order. A control's name is its
// objectName; an element of a control array shares the array's name and carries its index.
// Tool items and menu items are QActions whose objectName is the item's name.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

namespace platform {

// Appends a control to the window's control order and returns it (for chaining at creation).
// A control array element gets its index (0 for a plain control).
template <class T>
T* addControl(QWidget* window, T* control, int arrayIndex = 0);

// A label registered here shows its text as plain text, never as rich text.
void registerControl(QWidget* window, QObject* control, int arrayIndex = 0);
// The registered controls of a window, in registration order (destroyed ones left out).
QList<QObject*> formControls(const QWidget* window);
// The control's index in its control array; 0 for a plain control.
int controlIndex(const QObject* control);

template <class T>
T* addControl(QWidget* window, T* control, int arrayIndex)
{
    registerControl(window, control, arrayIndex);
    return control;
}

// Names the control, puts it at its design place and registers it with the window. The place
// is given in the window's coordinates, as a window's design lists it, also for a control
// inside a container (parent: the window or a container placed before it).
void placeControl(QWidget* window, QWidget* control, const char* name, const QRect& design, int arrayIndex = 0);

// A new control of type T made inside parent and placed as placeControl says.
template <class T>
T* makeControl(QWidget* window, QWidget* parent, const char* name, const QRect& design, int arrayIndex = 0)
{
    auto* control = new T(parent);
    placeControl(window, control, name, design, arrayIndex);
    return control;
}

// Moves the window so that it stands in the middle of the main screen's free area.
void centreOnMainScreen(QWidget& window);

} // namespace platform
