#pragma once
// The find-and-replace dialog of "Replace text": two prompts, each above its text field (the
// text to find, then its replacement). OK returns both texts as typed; a text holding ":" or ">"
// is refused with one message and the dialog stays open. Return in either field acts as OK.

#include "dialogs/FilterDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

class msgboxTextDouble : public FilterDialogOf<msgboxTextDouble> {
    Q_OBJECT
    friend class FilterDialogOf<msgboxTextDouble>;

public:
    static constexpr const char* kWindowKey = "MSGBOXTEXTDOUBLE";

    // Shows caption1 above the text to find, caption2 above the replacement, title as the window
    // title, text1 and text2 in the fields; runs the dialog modally and returns { text to find,
    // replacement } after OK, else an empty list.
    QStringList RunDialog(const QString& caption1, const QString& caption2, const QString& title,
                          const QString& text1, const QString& text2);

    // The OK rule, run by OK and by Return in either field.
    void okClick();

    // ---- Controls, in the order of the window's control table. ----
    QLabel* txtCaption = nullptr;
    QLineEdit* EditField1 = nullptr;
    QLabel* txtCaption1 = nullptr;
    QLineEdit* EditField2 = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    bool EditField1_KeyDown(QKeyEvent& key);
    void cmdCancel_Action();
    void cmdOK_Action();
    bool EditField2_KeyDown(QKeyEvent& key);

private:
    msgboxTextDouble();
    void CreateControls();
    void Event_Open();
};
