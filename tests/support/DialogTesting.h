#pragma once
// For tests of the program's dialogs.

#include <QKeyCombination>
#include <QStringList>

#include <functional>
#include <initializer_list>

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

// Presses the keys one after another as a user's keyboard delivers them: to the application's
// focus widget, or to the active window when no widget has the focus.
void pressAtFocus(std::initializer_list<QKeyCombination> keys);

// What a user's first keys find in a dialog that gives no control the focus when it opens.
struct OpeningKeys {
    QString focusAtOpening; // objectName of the focus widget once the dialog is active
    bool stayedOpen = false; // after Space, the arrows, a letter, a digit, Return, Enter and Escape
    QString focusAfterTab;  // objectName of the focus widget after one Tab then
};

// On the next modal dialog (see onNextModal): notes where the focus is, presses at the focus
// the keys a focused control would act on (Space, the four arrows, a letter, a digit, Return,
// Enter and Escape), notes whether the dialog is still open, presses Tab and notes where the
// focus went, then hands the dialog to `finish`.
void pressKeysAtOpening(OpeningKeys& seen, std::function<void(QDialog& dialog)> finish);

} // namespace testsupport
