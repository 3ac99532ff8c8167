#include "dialogs/msgBoxDate.h"

#include "app/modUsefulFunctions.h"
#include "dialogs/gtCalendar.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

msgBoxDate::msgBoxDate()
    : FilterDialogOf("msgBoxDate", kWindowKey, QSize(600, 331))
{
    CreateControls();
    // The framework opens a window's controls before the window itself.
    gtCalendar1->Event_Open();
    Event_Open();
}

void msgBoxDate::CreateControls()
{
    // The calendar's fixed width leaves the two groups just the room their longest captions need.
    GroupBox1 = addControl(new QGroupBox(QStringLiteral("Date"), this), "GroupBox1", QRect(8, 10, 241, 128));
    const char* const sources[] = {"File Creation Date", "File Modification Date", "Today", "Custom Date"};
    for (int index = 0; index < int(radDate.size()); ++index)
        radDate[index] = addControl(new QRadioButton(QString::fromLatin1(sources[index]), GroupBox1), "radDate",
                                    QRect(6, 24 + 24 * index, 233, 20), index);
    radDate[0]->setChecked(true);
    GroupBox2 = addControl(new QGroupBox(QStringLiteral("Position"), this), "GroupBox2", QRect(8, 146, 241, 88));
    radPos[0] = addControl(new QRadioButton(QStringLiteral("Prefix"), GroupBox2), "radPos", QRect(6, 24, 233, 20), 0);
    radPos[1] = addControl(new QRadioButton(QStringLiteral("Suffix"), GroupBox2), "radPos", QRect(6, 50, 233, 20), 1);
    radPos[0]->setChecked(true);
    gtCalendar1 = addControl(new gtCalendar(this), "gtCalendar1", QRect(253, 14, 339, 220));
    lblFormat = addControl(new QLabel(QStringLiteral("Format:"), this), "lblFormat", QRect(8, 244, 200, 20));
    txtFormat = addTextField("txtFormat", QRect(8, 266, 584, 22));
    txtFormat->setText(QStringLiteral("YYYY-MM-DD"));
    lblFormats = addControl(new QLabel(QStringLiteral("YYYY / MM / DD / hh / mm / ss"), this), "lblFormats",
                            QRect(8, 300, 380, 20));
    cmdOK = addButton("cmdOK", "OK", QRect(420, 299, 80, 22));
    cmdCancel = addButton("cmdCancel", "Cancel", QRect(512, 299, 80, 22));

    // The calendar takes no focus, so the Tab key passes from the sources to the positions.
    setTabChain({radDate[0], radDate[1], radDate[2], radDate[3], gtCalendar1, radPos[0], radPos[1], txtFormat,
                 cmdOK, cmdCancel});

    onAction(radDate, [this](int index) { radDate_Action(index); });
    onAction(radPos, [this](int index) { radPos_Action(index); });
    connect(gtCalendar1, &gtCalendar::DateSelected, this, &msgBoxDate::gtCalendar1_DateSelected);
    connect(cmdOK, &QPushButton::clicked, this, &msgBoxDate::cmdOK_Action);
    connect(cmdCancel, &QPushButton::clicked, this, &msgBoxDate::cmdCancel_Action);
}

void msgBoxDate::Event_Open()
{
    // The date dialog puts the focus into no control; it holds the moment it opened as its date.
    openSequence(nullptr);
    dDate = std::make_shared<QDateTime>(modUsefulFunctions::Now());
}

void msgBoxDate::radDate_Action(int index)
{
    gtCalendar1->setEnabled(index == 3);
    iDateType = index;
}

void msgBoxDate::radPos_Action(int index)
{
    iDatePos = index;
}

void msgBoxDate::gtCalendar1_DateSelected(std::shared_ptr<QDateTime> date)
{
    dDate = std::move(date);
}

void msgBoxDate::cmdOK_Action()
{
    if (!dDate)
        return;
    const QString format = txtFormat->text();
    if (!validateEntries({format}))
        return;
    confirm({QString::number(iDateType), QString::number(iDatePos), format,
             modUsefulFunctions::formatDate(*dDate, format)});
}

void msgBoxDate::cmdCancel_Action()
{
    close();
}

QStringList msgBoxDate::RunDialog(const QString& title, qint32 dateType, qint32 position, const QString& format,
                                  const QString& dateText)
{
    setWindowTitle(title);
    // Only these buttons exist: a stored source outside them counts as the creation date and a
    // stored position other than 0 as the suffix. The handlers run also for a button that is
    // already selected, which raises no signal, so the calendar always follows the source.
    const int source = dateType >= 0 && dateType <= 3 ? dateType : 0;
    radDate[source]->setChecked(true);
    radDate_Action(source);
    const int place = position == 0 ? 0 : 1;
    radPos[place]->setChecked(true);
    radPos_Action(place);
    txtFormat->setText(format);
    // A mask that lacks the year, the month or the day leaves that part to the date the text is
    // read into. Filled from the opening moment, "0229" under "MMDD" would be no date in most
    // years and "31" under "DD" none in a 30-day month, and the dialog would then hand back
    // today in place of the stored date. 1 January 2000 takes every month, every day of January
    // and 29 February, so a date written with the mask always reads back as written. The time
    // of day, valid at any hour, stays the opening moment's. The text is read into a copy, so a
    // text that is no date leaves the opening moment held.
    if (!dateText.isEmpty() && (source == 2 || source == 3)) {
        QDateTime parsed(QDate(2000, 1, 1), dDate->time());
        if (modUsefulFunctions::parseDate(dateText, format, parsed))
            gtCalendar1->SelectDate(parsed);
    }
    return runModal();
}
