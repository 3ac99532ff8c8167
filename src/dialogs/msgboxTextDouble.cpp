/*
 * Builds a two-prompt window with a text field under each, shows it modally through RunDialog and
 * returns both texts in field order. OK and Return in either field share okClick, which confirms
 * only when validateEntries accepts the pair, so a refused entry keeps the dialog open for
 * correction.
 */
#include "dialogs/msgboxTextDouble.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

msgboxTextDouble::msgboxTextDouble()
    : FilterDialogOf("msgboxTextDouble", kWindowKey, QSize(600, 161))
{
    // Controls come first: Event_Open hands EditField1 to openSequence, so the field must already
    // be built.
    CreateControls();
    Event_Open();
}

void msgboxTextDouble::CreateControls()
{
    txtCaption = addControl(new QLabel(QStringLiteral("Caption"), this), "txtCaption",
                            QRect(20, 12, 560, 20));
    EditField1 = addTextField("EditField1", QRect(20, 36, 560, 22));
    txtCaption1 = addControl(new QLabel(QStringLiteral("Caption"), this), "txtCaption1",
                             QRect(20, 68, 560, 20));
    EditField2 = addTextField("EditField2", QRect(20, 92, 560, 22));
    cmdOK = addButton("cmdOK", "OK", QRect(408, 126, 80, 22));
    cmdCancel = addButton("cmdCancel", "Cancel", QRect(500, 126, 80, 22));

    // Tab runs from the text to find to its replacement, then to OK and Cancel.
    setTabChain({EditField1, EditField2, cmdOK, cmdCancel});

    onKeyDown(EditField1, [this](QKeyEvent& key) { return EditField1_KeyDown(key); });
    connect(cmdCancel, &QPushButton::clicked, this, &msgboxTextDouble::cmdCancel_Action);
    connect(cmdOK, &QPushButton::clicked, this, &msgboxTextDouble::cmdOK_Action);
    onKeyDown(EditField2, [this](QKeyEvent& key) { return EditField2_KeyDown(key); });
}

void msgboxTextDouble::Event_Open()
{
    openSequence(EditField1);
}

bool msgboxTextDouble::EditField1_KeyDown(QKeyEvent& key)
{
    if (isReturn(key))
        okClick();
    // Returning false never drops the key, so the field still handles Return itself after okClick
    // has run.
    return false;
}

void msgboxTextDouble::cmdCancel_Action()
{
    close();
}

void msgboxTextDouble::cmdOK_Action()
{
    okClick();
}

bool msgboxTextDouble::EditField2_KeyDown(QKeyEvent& key)
{
    if (isReturn(key))
        okClick();
    return false;
}

void msgboxTextDouble::okClick()
{
    // The check stops at the text to find when that one fails, so one message shows.
    const QStringList texts = {EditField1->text(), EditField2->text()};
    if (validateEntries(texts))
        confirm(texts);
}

QStringList msgboxTextDouble::RunDialog(const QString& caption1, const QString& caption2,
                                        const QString& title, const QString& text1,
                                        const QString& text2)
{
    setWindowTitle(title);
    txtCaption->setText(caption1);
    // txtCaption1 is the prompt above EditField2, the replacement field, so caption2 belongs here.
    txtCaption1->setText(caption2);
    EditField1->setText(text1);
    EditField2->setText(text2);
    // Gives back what confirm was handed, or an empty list when the window closes without a
    // confirmed OK.
    return runModal();
}
