#pragma once
// For tests of the program's dialogs.

#include <QStringList>

#include <functional>

class QAbstractButton;
class QDialog;
class QWidget;

namespace testsupport {

// The start-up steps a dialog's texts need: branding values, the default message table, the
// settings store and the installed language files (English loaded).
void startLanguages();

// The window's registered controls in their order, each as its name, followed by "#" and its
// index for an element of a control array whose index is above 0 ("radPos", "radPos#1").
QStringList controlOrder(const QWidget* window);

// The controls whose caption does not fit them at their design size ("name: text"): labels,
// buttons, check boxes and radio buttons whose size hint exceeds their size, and group boxes
// whose title is wider than the box. Empty when every text shows whole.
QStringList clippedTexts(const QWidget* window);

// A mouse click on a radio button's or check box's indicator, where a user's click toggles it.
void clickIndicator(QAbstractButton* button);

// Deletes what deleteLater left, as the event loop's next turn would.
void turnEventLoop();

// Acts on the next modal dialog from inside its own modal loop: a zero-time timer waits until
// QApplication::activeModalWidget() is a dialog and has become the active window, then runs
// `act` on it once. A dialog that `act` leaves open is rejected after it, and the timer gives up
// after timeoutMs, so a test never hangs on a dialog. Call it before the code that runs the
// dialog.
void onNextModal(std::function<void(QDialog& dialog)> act, int timeoutMs = 10000);

} // namespace testsupport
