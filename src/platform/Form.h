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

class QWidget;

namespace platform {

// Appends a control to the window's control order and returns it (for chaining at creation).
// A control array element gets its index (0 for a plain control).
template <class T>
T* addControl(QWidget* window, T* control, int arrayIndex = 0);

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

} // namespace platform
