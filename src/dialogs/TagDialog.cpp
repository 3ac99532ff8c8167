#include "dialogs/TagDialog.h"

#include "app/modProgramSpecific.h"
#include "mainwindow/FileRow.h"
#include "mainwindow/frmMain.h"
#include "platform/Interaction.h"
#include "platform/ListControl.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

TagDialog::TagDialog(FilterDialog*& slot, const char* className, const char* windowKey,
                     QSize designSize)
    : FilterDialog(slot, className, windowKey, designSize)
{
    CreateControls();
}

void TagDialog::CreateControls()
{
    GroupBox2 = addControl(new QGroupBox(QStringLiteral("Select Tags"), this), "GroupBox2",
                           QRect(20, 12, 560, 120));
    cmbTags = addControl(new QComboBox(GroupBox2), "cmbTags", QRect(14, 28, 264, 24));
    // Like the main window's combo boxes: a text field with a list, whose text may be any name
    // the user types; typing neither completes from the list nor adds to it.
    cmbTags->setEditable(true);
    cmbTags->setCompleter(nullptr);
    cmbTags->setInsertPolicy(QComboBox::NoInsert);
    cmdInsert = addButton("cmdInsert", "Insert", QRect(288, 29, 122, 22));
    cmdInsert->setParent(GroupBox2);
    PushButton2 = addButton("PushButton2", "Get Tags", QRect(420, 29, 126, 22));
    PushButton2->setParent(GroupBox2);
    lblFormat = addControl(new QLabel(QStringLiteral("Format:"), GroupBox2), "lblFormat",
                           QRect(14, 62, 532, 20));
    txtFormat = addTextField("txtFormat", QRect(14, 84, 532, 22));
    txtFormat->setParent(GroupBox2);
    GroupBox1 = addControl(new QGroupBox(QStringLiteral("Position"), this), "GroupBox1",
                           QRect(20, 142, 238, 82));
    radPos[0] = addControl(new QRadioButton(QStringLiteral("Prefix"), GroupBox1), "radPos",
                           QRect(14, 24, 210, 20), 0);
    radPos[1] = addControl(new QRadioButton(QStringLiteral("Suffix"), GroupBox1), "radPos",
                           QRect(14, 50, 210, 20), 1);
    radPos[1]->setChecked(true);
    cmdOK = addButton("cmdOK", "OK", QRect(408, 234, 80, 22));
    cmdCancel = addButton("cmdCancel", "Cancel", QRect(500, 234, 80, 22));

    setTabChain({cmbTags, cmdInsert, PushButton2, txtFormat, radPos[0], radPos[1], cmdOK, cmdCancel});

    connect(cmdInsert, &QPushButton::clicked, this, &TagDialog::cmdInsert_Action);
    connect(PushButton2, &QPushButton::clicked, this, &TagDialog::PushButton2_Action);
    onAction(radPos, [this](int index) { radPos_Action(index); });
    connect(cmdOK, &QPushButton::clicked, this, &TagDialog::cmdOK_Action);
    connect(cmdCancel, &QPushButton::clicked, this, &TagDialog::cmdCancel_Action);
}

void TagDialog::fillFromFirstRow()
{
    const platform::ListControl* before = frmMain::instance()->lstBefore;
    if (before->ListCount() == 0) {
        defaultTags();
        return;
    }
    const QString path = before->List(0);
    if (!filerow::namesItem(path))
        return;
    if (QFileInfo::exists(path))
        tagsFromFile(path);
    else
        defaultTags();
}

void TagDialog::showTags(const QStringList& names)
{
    cmbTags->clear();
    cmbTags->addItems(names);
    chooseFirstRow();
}

void TagDialog::chooseFirstRow()
{
    // Choosing a row puts its name into the combo box's text, also when the row was chosen
    // already and the user had typed over it.
    if (cmbTags->count() > 0)
        cmbTags->setCurrentIndex(0);
}

void TagDialog::cmdInsert_Action()
{
    // The token goes at the end, whatever the insertion point or selection in the field.
    const QString token = QLatin1Char('[') + cmbTags->currentText() + QLatin1Char(']');
    const QString format = txtFormat->text();
    txtFormat->setText(format.isEmpty() ? token : format + QLatin1Char('.') + token);
    // With no chosen row the index is -1, so the first row becomes the chosen one; on the last
    // row the choice stays.
    const int next = cmbTags->currentIndex() + 1;
    if (next < cmbTags->count())
        cmbTags->setCurrentIndex(next);
}

void TagDialog::PushButton2_Action()
{
    // Any one file may be chosen.
    platform::OpenRequest request;
    request.multiple = false;
    const QStringList chosen = platform::interaction().openItems(request);
    if (!chosen.isEmpty())
        tagsFromFile(chosen.constFirst());
}

void TagDialog::radPos_Action(int index)
{
    iNumPos = index;
}

void TagDialog::cmdOK_Action()
{
    // Unlike the text dialogs, a format holding ":" or ">" is refused without a message.
    const QString format = txtFormat->text();
    if (modProgramSpecific::ValidateEntry(format))
        confirm({format, QString::number(iNumPos)});
}

void TagDialog::cmdCancel_Action()
{
    close();
}

QStringList TagDialog::RunDialog(const QString& title, const QString& format, qint32 position)
{
    setWindowTitle(title);
    txtFormat->setText(format);
    // Only the two buttons exist: a stored position other than 0 counts as the suffix. The
    // handler runs also when the button is already selected, which raises no signal.
    const int index = position == 0 ? 0 : 1;
    radPos[index]->setChecked(true);
    radPos_Action(index);
    return runModal();
}
