#pragma once
// The frame of the twin tag dialogs of "Photo tags" and "Audio tags": one window with the tag
// list (an editable combo box), Insert, "Get Tags", the format field and the position buttons.
// Insert appends the combo box's text to the format as a tag token ("[Make]", "."-joined when
// the format is not empty) and moves the choice to the next row. OK returns { format, position
// as "0" or "1" }; a format holding ":" or ">" makes OK do nothing, without a message. Return
// and Escape do nothing. Each twin supplies its tag list: its defaults, and the names a file
// yields.

#include "dialogs/FilterDialog.h"

#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TagDialog : public FilterDialog {
    Q_OBJECT
public:
    // Sets the title and the format, selects the position button (0 prefix; any other number
    // suffix), runs the dialog modally and returns { format, position } after OK, else an empty
    // list. The tag list keeps what the opening put there.
    QStringList RunDialog(const QString& title, const QString& format, qint32 position);

    // The index of the selected position button: 0 prefix, 1 suffix.
    qint32 iNumPos = 1;

    // ---- Controls, in the window's order of controls. ----
    QGroupBox* GroupBox2 = nullptr;
    QComboBox* cmbTags = nullptr; // the tag list
    QPushButton* cmdInsert = nullptr;
    QPushButton* PushButton2 = nullptr; // "Get Tags"
    QLabel* lblFormat = nullptr;
    QLineEdit* txtFormat = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    std::array<QRadioButton*, 2> radPos{}; // the control array: 0 "Prefix", 1 "Suffix"
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    void cmdInsert_Action();
    void PushButton2_Action();
    void radPos_Action(int index);
    void cmdOK_Action();
    void cmdCancel_Action();

protected:
    // Builds the window at its design size with the design texts; the twin's constructor then
    // runs its Open event.
    TagDialog(FilterDialog*& slot, const char* className, const char* windowKey, QSize designSize);

    // The Open event's reading of the Before list's first row: an empty list gives the default
    // tags; a path that names no item leaves the tag list empty; an existing item (file or
    // folder) is read by tagsFromFile, a missing one gives the default tags. The other rows,
    // and which row is selected, play no part.
    void fillFromFirstRow();

    // Replaces the tag list by names (in their order, repeats kept) and chooses the first row.
    void showTags(const QStringList& names);
    // Chooses the first row, whose name becomes the combo box's text; nothing when the list is
    // empty.
    void chooseFirstRow();

    // The twin's default tag list.
    virtual void defaultTags() = 0;
    // The twin's reading of an existing file or folder into the tag list.
    virtual void tagsFromFile(const QString& path) = 0;

private:
    void CreateControls();
};
