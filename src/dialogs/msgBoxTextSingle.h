#pragma once
// The one-text dialog: one prompt above one text field, for the single free-text parameter of
// "Change Name", "Remove Text", "Add prefix", "Add suffix" and "Change extension". OK returns the
// text as typed; a text holding ":" or ">" is refused with a message and the dialog stays open.
// Return in the field acts as OK.

#include "dialogs/FilterDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

class msgBoxTextSingle : public FilterDialogOf<msgBoxTextSingle> {
    Q_OBJECT
    friend class FilterDialogOf<msgBoxTextSingle>;

public:
    static constexpr const char* kWindowKey = "MSGBOXTEXTSINGLE";

    // Shows caption as the prompt, title as the window title and text in the field, runs the
    // dialog modally and returns { the field's text } after OK, else an empty list.
    QStringList RunDialog(const QString& caption, const QString& title, const QString& text);

    // The OK rule, run by OK and by Return in the field.
    void okClick();

    // ---- Controls, in the order of the window's control table. ----
    QLabel* txtCaption = nullptr;
    QLineEdit* EditField1 = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    bool EditField1_KeyDown(QKeyEvent& key);
    void cmdCancel_Action();
    void cmdOK_Action();

private:
    msgBoxTextSingle();
    void CreateControls();
    void Event_Open();
};
