#pragma once
// The preferences window: four stored switches that steer other parts of the program, each
// written to the settings store the moment the user changes it (there is no OK or Cancel):
//   "AutoTest"        automatic testing; also handed to the main window's bAutoTest, whose
//                     Test tool item is captioned anew at once
//   "chkFolder"       "True" folder mode, "False" file mode for adding a folder
//   "AutoTestAutoOff" the large-collection check switches automatic testing off
//   "iWarn"           the large-collection threshold, stored as typed while it is numeric and
//                     handed to the main window's iWarn
// Opening only shows the stored values: the controls react to the user's clicks and key
// releases, never to being filled. One instance, created on first use, gone when closed; its
// size is fixed and its place is not kept.

#include <QWidget>

#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace platform {
class UpDownArrows;
}

class frmPrefs : public QWidget {
    Q_OBJECT
public:
    // The single instance, created (and opened) on first use; callers show it.
    static frmPrefs* instance();
    // The instance when it exists, else nullptr; never creates it.
    static frmPrefs* existing();

    static constexpr const char* kWindowKey = "FRMPREFS";

    // The mode button of the index: 0 file mode, 1 folder mode; nullptr for any other index.
    QRadioButton* rbFolder(int index) const;

    // ---- Controls, in the window's control order; each one's objectName is its name. ----
    QCheckBox* chkAutoTest = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QCheckBox* chkWarn = nullptr;
    QLineEdit* txtMax = nullptr;
    platform::UpDownArrows* UpDownArrows1 = nullptr;
    QLabel* lblMax = nullptr;

    void chkAutoTest_Action();
    void rbFolder_Action(int index);
    void chkWarn_Action();
    void txtMax_KeyUp();
    void UpDownArrows1_Up();
    void UpDownArrows1_Down();

    // The threshold field's text after one press of an arrow: n + 100 up, n - 100 down but
    // never below 0, written as plain decimal; the text itself when it is not numeric.
    static QString stepThreshold(const QString& text, bool up);

private:
    frmPrefs();
    void Layout();
    void CreateControls();
    void _CreateControls0();
    void Event_Open();

    std::array<QRadioButton*, 2> rbFolder_{};
};
