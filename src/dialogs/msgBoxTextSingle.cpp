/*
 * Builds a one-field prompt window, shows it modally through RunDialog and hands back the field's
 * text. OK and Return in the field share okClick, which passes the text to validateEntries and
 * confirms only when it passes, so a refused text keeps the dialog open.
 */
#include "dialogs/msgBoxTextSingle.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

msgBoxTextSingle::msgBoxTextSingle()
    : FilterDialogOf("msgBoxTextSingle", kWindowKey, QSize(600, 112))
{
    // The controls must exist before Event_Open, which hands EditField1 to openSequence as the
    // control to focus.
    CreateControls();
    Event_Open();
}

void msgBoxTextSingle::CreateControls()
{
    txtCaption = addControl(new QLabel(QStringLiteral("Caption"), this), "txtCaption",
                            QRect(20, 12, 560, 20));
    EditField1 = addTextField("EditField1", QRect(20, 36, 560, 22));
    cmdOK = addButton("cmdOK", "OK", QRect(408, 76, 80, 22));
    cmdCancel = addButton("cmdCancel", "Cancel", QRect(500, 76, 80, 22));

    setTabChain({EditField1, cmdOK, cmdCancel});

    onKeyDown(EditField1, [this](QKeyEvent& key) { return EditField1_KeyDown(key); });
    connect(cmdCancel, &QPushButton::clicked, this, &msgBoxTextSingle::cmdCancel_Action);
    connect(cmdOK, &QPushButton::clicked, this, &msgBoxTextSingle::cmdOK_Action);
}

void msgBoxTextSingle::Event_Open()
{
    openSequence(EditField1);
}

bool msgBoxTextSingle::EditField1_KeyDown(QKeyEvent& key)
{
    if (isReturn(key))
        okClick();
    // False lets Return, and every other key, reach the field as usual after okClick has run.
    return false;
}

void msgBoxTextSingle::cmdCancel_Action()
{
    close();
}

void msgBoxTextSingle::cmdOK_Action()
{
    okClick();
}

void msgBoxTextSingle::okClick()
{
    const QStringList texts = {EditField1->text()};
    if (validateEntries(texts))
        confirm(texts);
}

QStringList msgBoxTextSingle::RunDialog(const QString& caption, const QString& title,
                                        const QString& text)
{
    setWindowTitle(title);
    txtCaption->setText(caption);
    EditField1->setText(text);
    return runModal();
}
