#include "dialogs/msgBoxNumbers.h"

#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// The key filter of the number fields: true drops the key. A key passes when its text is made
// of digits. Tab and Backtab still move the focus, and the editing shortcuts (select all, copy,
// cut, paste, undo, redo) stay the commands they are elsewhere, as a menu's would; every other
// key, Backspace, Delete, the arrows, Return and Escape included, is dropped. Text that arrives
// otherwise (the caller's texts, a paste) is not filtered.
bool dropsKey(const QKeyEvent& key)
{
    if (key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab)
        return false;
    for (QKeySequence::StandardKey command :
         {QKeySequence::SelectAll, QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste,
          QKeySequence::Undo, QKeySequence::Redo}) {
        if (key.matches(command))
            return false;
    }
    const QString text = key.text();
    if (text.isEmpty())
        return true;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return true;
    return false;
}

} // namespace

msgBoxNumbers::msgBoxNumbers()
    : FilterDialogOf("msgBoxNumbers", kWindowKey, QSize(406, 199))
{
    CreateControls();
    Event_Open();
}

void msgBoxNumbers::CreateControls()
{
    cmdCancel = addButton("cmdCancel", "Cancel", QRect(306, 165, 80, 22));
    cmdOK = addButton("cmdOK", "OK", QRect(214, 165, 80, 22));
    GroupBox1 = addControl(new QGroupBox(QStringLiteral("Position"), this), "GroupBox1",
                           QRect(20, 72, 238, 82));
    radPos[0] = addControl(new QRadioButton(QStringLiteral("Prefix"), GroupBox1), "radPos",
                           QRect(14, 24, 210, 20), 0);
    radPos[1] = addControl(new QRadioButton(QStringLiteral("Suffix"), GroupBox1), "radPos",
                           QRect(14, 50, 210, 20), 1);
    radPos[1]->setChecked(true);
    lblStartNum = addControl(new QLabel(QStringLiteral("Start:"), this), "lblStartNum",
                             QRect(20, 12, 111, 20));
    txtStart = addTextField("txtStart", QRect(20, 36, 111, 22));
    txtStart->setText(QStringLiteral("1"));
    txtPad = addTextField("txtPad", QRect(147, 36, 111, 22));
    txtPad->setText(QStringLiteral("3"));
    lblPad = addControl(new QLabel(QStringLiteral("Zero Pad:"), this), "lblPad",
                        QRect(147, 12, 111, 20));
    txtIncrement = addTextField("txtIncrement", QRect(274, 36, 111, 22));
    txtIncrement->setText(QStringLiteral("1"));
    lblInc = addControl(new QLabel(QStringLiteral("Increment:"), this), "lblInc",
                        QRect(274, 12, 111, 20));

    setTabChain({txtStart, txtPad, txtIncrement, radPos[0], radPos[1], cmdOK, cmdCancel});

    connect(cmdCancel, &QPushButton::clicked, this, &msgBoxNumbers::cmdCancel_Action);
    connect(cmdOK, &QPushButton::clicked, this, &msgBoxNumbers::cmdOK_Action);
    onAction(radPos, [this](int index) { radPos_Action(index); });
    onKeyDown(txtStart, [this](QKeyEvent& key) { return txtStart_KeyDown(key); });
    onKeyDown(txtPad, [this](QKeyEvent& key) { return txtPad_KeyDown(key); });
    onKeyDown(txtIncrement, [this](QKeyEvent& key) { return txtIncrement_KeyDown(key); });
}

void msgBoxNumbers::Event_Open()
{
    // The numbering dialog puts the focus into no control.
    openSequence(nullptr);
}

void msgBoxNumbers::cmdCancel_Action()
{
    close();
}

void msgBoxNumbers::cmdOK_Action()
{
    confirm({txtStart->text(), txtPad->text(), txtIncrement->text(), QString::number(iNumPos)});
}

void msgBoxNumbers::radPos_Action(int index)
{
    iNumPos = index;
}

bool msgBoxNumbers::txtStart_KeyDown(QKeyEvent& key)
{
    return dropsKey(key);
}

bool msgBoxNumbers::txtPad_KeyDown(QKeyEvent& key)
{
    return dropsKey(key);
}

bool msgBoxNumbers::txtIncrement_KeyDown(QKeyEvent& key)
{
    return dropsKey(key);
}

QStringList msgBoxNumbers::RunDialog(const QString& title, const QString& pad,
                                     const QString& start, const QString& increment,
                                     qint32 position)
{
    setWindowTitle(title);
    txtPad->setText(pad);
    txtStart->setText(start);
    txtIncrement->setText(increment);
    // Only the two buttons exist: a stored position other than 0 counts as the suffix. The
    // handler runs also when the button is already selected, which raises no signal.
    const int index = position == 0 ? 0 : 1;
    radPos[index]->setChecked(true);
    radPos_Action(index);
    return runModal();
}
