#pragma once
// The date dialog of "Add date": the date source (0 the file's creation date, 1 its modification
// date, 2 today, 3 a custom date picked in the month calendar), the position (0 prefix, 1
// suffix), the Date mask, and the held date formatted with it. The calendar is enabled only
// while "Custom Date" is selected. OK refuses a mask that holds ":" or ">" with the message
// "MSG_RENAME15"; Return and Escape do nothing.

#include "dialogs/FilterDialog.h"

#include <QDateTime>

#include <array>
#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class gtCalendar;

class msgBoxDate : public FilterDialogOf<msgBoxDate> {
    Q_OBJECT
    friend class FilterDialogOf<msgBoxDate>;

public:
    static constexpr const char* kWindowKey = "MSGBOXDATE";

    // Sets the title, selects the source and position buttons and fills the format field. For
    // the sources "Today" and "Custom Date" a date text that reads as a date (through the format
    // first, then in an ISO form; see modUsefulFunctions::parseDate) is selected in the calendar,
    // the parts the text lacks taken from 1 January 2000 and the time of day from the opening
    // moment, so a date written with the format comes back unchanged whatever day it is now;
    // otherwise the held date stays the moment the dialog opened. A source outside 0 to 3 counts
    // as 0 and a position other than 0 as 1. Runs the dialog modally and returns
    // { source, position, format, held date formatted with the format } after OK, else an empty
    // list.
    QStringList RunDialog(const QString& title, qint32 dateType, qint32 position, const QString& format,
                          const QString& dateText);

    // The held date: the moment the dialog opened, and after a selection in the calendar the
    // calendar's own selected-date object.
    std::shared_ptr<QDateTime> dDate;
    // The indexes of the selected source and position buttons.
    qint32 iDateType = 0;
    qint32 iDatePos = 0;

    // ---- Controls, in the window's order of controls. ----
    QGroupBox* GroupBox1 = nullptr;
    std::array<QRadioButton*, 4> radDate{}; // "File Creation Date", "File Modification Date", "Today", "Custom Date"
    QGroupBox* GroupBox2 = nullptr;
    std::array<QRadioButton*, 2> radPos{}; // "Prefix", "Suffix"
    gtCalendar* gtCalendar1 = nullptr;
    QLabel* lblFormat = nullptr;
    QLineEdit* txtFormat = nullptr;
    QLabel* lblFormats = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    void radDate_Action(int index);
    void radPos_Action(int index);
    void gtCalendar1_DateSelected(std::shared_ptr<QDateTime> date);
    void cmdOK_Action();
    void cmdCancel_Action();

private:
    msgBoxDate();
    void CreateControls();
    void Event_Open();
};
