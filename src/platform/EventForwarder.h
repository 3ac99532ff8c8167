#pragma once
// Hands the events of one type that reach a control to a window's handler, for the control
// events that Qt delivers as events rather than signals (key presses in a field, pointer
// presses on a picture). The handler's True consumes the event, so the control never sees it.

#include <QEvent>

#include <functional>

class QObject;

// Owned by the control: the forwarding ends with it.
void forwardEvents(QObject* control, QEvent::Type type, std::function<bool(QEvent& event)> handler);
