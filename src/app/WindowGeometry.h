#pragma once
// Window geometry: a window's position, size and maximised/minimised state, kept in the
// settings under rbProgName + window key + "top", "left", "width", "height", "max" and "min".

#include <QString>

class QWidget;

namespace modUsefulFunctions {

// Stores the window's geometry under its window key. Position and size are written only when
// the window is neither maximised nor minimised, so closing a zoomed or collapsed window keeps
// the frame stored before; "max" and "min" are always written ("True"/"False").
void SizeFormSave(QWidget* window, const QString& windowKey, bool bMax, bool bMin);

// Applies the stored geometry: maximises (or else minimises) the window when so stored, and
// otherwise applies each stored top, left, width and height whose text is a number. A value that
// is missing or not numeric leaves what the window's layout set. Values are not clamped to the
// screen. Called from the window's open event.
void SizeFormLoad(QWidget* window, const QString& windowKey);

} // namespace modUsefulFunctions
