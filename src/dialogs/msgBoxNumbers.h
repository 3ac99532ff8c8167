#pragma once
// The numbering dialog of "Add numbers": the start number, the zero-pad width, the increment and
// the position (0 prefix, 1 suffix). OK checks nothing and returns the four texts, start first;
// the three number fields take typed digits only. Return and Escape do nothing.

#include "dialogs/FilterDialog.h"

#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class msgBoxNumbers : public FilterDialogOf<msgBoxNumbers> {
    Q_OBJECT
    friend class FilterDialogOf<msgBoxNumbers>;

public:
    static constexpr const char* kWindowKey = "msgBoxNumbers";

    // Sets the title, the pad, start and increment fields (in that order) and selects the
    // position button (0 prefix; any other number suffix), runs the dialog modally and returns
    // { start, pad, increment, position as "0" or "1" } after OK, else an empty list.
    QStringList RunDialog(const QString& title, const QString& pad, const QString& start,
                          const QString& increment, qint32 position);

    // The index of the selected position button: 0 prefix, 1 suffix.
    qint32 iNumPos = 1;

    // ---- Controls, in the window's order of controls. ----
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdOK = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    std::array<QRadioButton*, 2> radPos{}; // the control array: 0 "Prefix", 1 "Suffix"
    QLabel* lblStartNum = nullptr;
    QLineEdit* txtStart = nullptr;
    QLineEdit* txtPad = nullptr;
    QLabel* lblPad = nullptr;
    QLineEdit* txtIncrement = nullptr;
    QLabel* lblInc = nullptr;

    void cmdCancel_Action();
    void cmdOK_Action();
    void radPos_Action(int index);
    bool txtStart_KeyDown(QKeyEvent& key);
    bool txtPad_KeyDown(QKeyEvent& key);
    bool txtIncrement_KeyDown(QKeyEvent& key);

private:
    msgBoxNumbers();
    void CreateControls();
    void Event_Open();
};
