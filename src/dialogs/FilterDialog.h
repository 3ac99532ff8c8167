#pragma once
// The frame every filter dialog follows: one instance at a time, reached through its accessor
// and ended by closing; RunDialog fills it and runs it modally through the interaction seam;
// the result is theReturnValue, written only by a successful OK; Cancel and the close box leave
// it empty; no button is a default or cancel button, so Return and Escape close nothing.
//
// A dialog plugs in like this:
//
//   class msgBoxExample : public FilterDialogOf<msgBoxExample> {
//       Q_OBJECT
//       friend class FilterDialogOf<msgBoxExample>;   // instance() makes it
//   public:
//       static constexpr const char* kWindowKey = "MSGBOXEXAMPLE";
//       QStringList RunDialog(const QString& title, ...); // title and fields, then runModal()
//   private:
//       msgBoxExample();
//   };
//
//   msgBoxExample::msgBoxExample()
//       : FilterDialogOf("msgBoxExample", kWindowKey, QSize(600, 200))
//   {
//       // controls through addControl, addButton and addTextField, in the class's control
//       // order; key handlers through onKeyDown, radio-button arrays through onAction; then
//       // the Open sequence:
//       openSequence(fieldToFocus); // nullptr where the dialog focuses nothing
//   }
//
// Its OK rule checks free texts with validateEntries (which shows the refusal message) and
// ends with confirm(values); Cancel calls close(). instance() creates a fresh dialog whenever
// none exists (its Open sequence runs during the creation); existing() never creates one.
// Closing, by OK, Cancel, the close box or the end of a run, makes the accessor forget the
// dialog at once; the dialog is deleted at a later turn of the event loop, after RunDialog
// has handed back its copy of the result.

#include "platform/Form.h"

#include <QDialog>
#include <QKeyEvent>
#include <QRect>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <span>

class QLineEdit;
class QPushButton;
class QRadioButton;

class FilterDialog : public QDialog {
    Q_OBJECT
public:
    // The window key of the dialog's texts ("MSGBOXTEXTSINGLE", "msgBoxNumbers", …).
    QString windowKey() const { return windowKey_; }

    // True once the dialog has closed; it is then no longer its class's instance.
    bool hasEnded() const { return ended_; }

protected:
    // slot: the class's instance pointer, set to this dialog now and cleared when it ends.
    // className becomes the objectName; designSize is the fixed size of the window, which opens
    // centred on the main screen with the title "Untitled".
    FilterDialog(FilterDialog*& slot, const char* className, const char* windowKey,
                 QSize designSize);
    ~FilterDialog() override;

    // Names a control, places it (in its parent's coordinates) and appends it to the window's
    // control order, which translation and the translation tools follow. Controls are added in
    // the order the class lists them: its list of controls where it has one, else its table.
    template <class T>
    T* addControl(T* control, const char* name, const QRect& geometry, int arrayIndex = 0);
    // A push button that is neither default nor auto-default: Return presses no button.
    QPushButton* addButton(const char* name, const char* caption, const QRect& geometry);
    // A plain one-line text field with a border: no input mask, no length limit, no cue text,
    // not a password field.
    QLineEdit* addTextField(const char* name, const QRect& geometry);

    // Joins a radio-button control array to its one action handler, which gets the index of the
    // button that becomes selected, by a click or in code. Selecting the button that is already
    // selected raises nothing: RunDialog calls the handler itself then.
    void onAction(std::span<QRadioButton* const> buttons, std::function<void(int index)> handler);

    // The order in which Tab visits the controls, first to last. From the dialog itself, which
    // holds the focus while no control has it, Tab goes to the first control that can take the
    // focus and Backtab to the last, whatever the order in which the controls were made.
    void setTabChain(std::initializer_list<QWidget*> controls);

    // Hands the key presses that reach a field to a handler before the field sees them; the
    // handler's true drops the key.
    void onKeyDown(QWidget* field, std::function<bool(QKeyEvent& key)> handler);
    // True for a key that types the Return character (code 13): Return, and Enter on the keypad.
    static bool isReturn(const QKeyEvent& key);

    // The Open sequence: AdjustButtons, translation under the window key, then the keyboard
    // focus into the given field; with nullptr no control gets it and the dialog keeps it, so
    // keys other than Tab change nothing until the user clicks or tabs into a control.
    void openSequence(QWidget* focusField);

    // The modal run: shows the dialog modally through the interaction seam and returns a copy of
    // theReturnValue once it has closed. A run that ends without closing the dialog (a scripted
    // seam that never pressed a button) closes it as Cancel does.
    QStringList runModal();

    // The check of the OK rule for free texts, in field order: true when none holds ":" or
    // ">"; otherwise it stops at the first that does, shows the message "MSG_RENAME15" once and
    // returns false, and the dialog stays open.
    bool validateEntries(const QStringList& texts);

    // The end of a successful OK: theReturnValue becomes the values, and the dialog closes.
    void confirm(const QStringList& values);

    void done(int result) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void end();

    QList<QWidget*> tabChain_; // children of the dialog, so they live as long as it

    FilterDialog** slot_;
    QString windowKey_;
    QStringList theReturnValue;
    bool ended_ = false;
    bool running_ = false; // inside runModal: the run, not the closing, schedules the deletion
};

// The accessor pair of one dialog class over the shared frame. Base is FilterDialog, or a frame
// that twin dialogs share and that derives from it with FilterDialog's constructor.
template <class Dialog, class Base = FilterDialog>
class FilterDialogOf : public Base {
public:
    // The dialog's single instance, created (with its Open sequence) when none exists.
    static Dialog* instance()
    {
        if (!slot)
            new Dialog();
        return static_cast<Dialog*>(slot);
    }
    // The instance when one exists, else nullptr; never creates one.
    static Dialog* existing() { return static_cast<Dialog*>(slot); }

protected:
    FilterDialogOf(const char* className, const char* windowKey, QSize designSize)
        : Base(slot, className, windowKey, designSize)
    {
    }

private:
    inline static FilterDialog* slot = nullptr;
};

template <class T>
T* FilterDialog::addControl(T* control, const char* name, const QRect& geometry, int arrayIndex)
{
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(geometry);
    platform::addControl(this, control, arrayIndex);
    return control;
}
