/*
 * Builds the preferences window and writes each change straight to the settings store.
 * Construction runs Layout, CreateControls and Event_Open, so the handlers are connected before
 * Event_Open fills the controls. They listen only to clicked and key release, which setChecked and
 * setText never emit, so opening stores nothing. The threshold field is stored and passed to the
 * main window only from its key-release handler; the arrow buttons merely rewrite its text through
 * stepThreshold.
 */
#include "windows/frmPrefs.h"

#include "app/modUsefulFunctions.h"
#include "app/modVantrel.h"
#include "lang/WindowTranslation.h"
#include "mainwindow/frmMain.h"
#include "platform/Anchors.h"
#include "platform/EventForwarder.h"
#include "platform/Form.h"
#include "platform/UpDownArrows.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>

namespace {

// Null again after the closed window is deleted.
QPointer<frmPrefs> theWindow;

constexpr QSize kDesignSize(689, 189);
constexpr qint64 kThresholdStep = 100;

const QString kAutoTest = QStringLiteral("AutoTest");
const QString kFolderMode = QStringLiteral("chkFolder");
const QString kAutoTestAutoOff = QStringLiteral("AutoTestAutoOff");
const QString kThreshold = QStringLiteral("iWarn");

QString boolText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

frmPrefs* frmPrefs::instance()
{
    if (!theWindow)
        new frmPrefs();
    return theWindow;
}

frmPrefs* frmPrefs::existing()
{
    return theWindow;
}

frmPrefs::frmPrefs()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                           | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                           | Qt::WindowCloseButtonHint)
{
    theWindow = this;
    setAttribute(Qt::WA_DeleteOnClose);
    Layout();
    CreateControls();
    Event_Open();
}

QRadioButton* frmPrefs::rbFolder(int index) const
{
    return index >= 0 && index < static_cast<int>(rbFolder_.size()) ? rbFolder_[index] : nullptr;
}

void frmPrefs::Layout()
{
    setObjectName(QStringLiteral("frmPrefs"));
    setWindowTitle(QStringLiteral("Preferences"));
    platform::setFixedWindowSize(*this, kDesignSize);
    platform::centreOnMainScreen(*this);
}

void frmPrefs::CreateControls()
{
    _CreateControls0();
    // clicked, not toggled: only the user's changes store a value, never the opening's.
    connect(chkAutoTest, &QCheckBox::clicked, this, &frmPrefs::chkAutoTest_Action);
    for (int index = 0; index < static_cast<int>(rbFolder_.size()); ++index)
        connect(rbFolder_[index], &QRadioButton::clicked, this, [this, index] { rbFolder_Action(index); });
    connect(chkWarn, &QCheckBox::clicked, this, &frmPrefs::chkWarn_Action);
    // Key release, not a text-change signal, so setText calls from the arrows or from Event_Open
    // never reach txtMax_KeyUp.
    forwardEvents(txtMax, QEvent::KeyRelease, [this](QEvent&) {
        txtMax_KeyUp();
        return false;
    });
    connect(UpDownArrows1, &platform::UpDownArrows::Up, this, &frmPrefs::UpDownArrows1_Up);
    connect(UpDownArrows1, &platform::UpDownArrows::Down, this, &frmPrefs::UpDownArrows1_Down);
}

void frmPrefs::_CreateControls0()
{
    chkAutoTest = platform::makeControl<QCheckBox>(this, this, "chkAutoTest", {20, 14, 649, 20});
    chkAutoTest->setText(QStringLiteral("Test automatically - rename while you type"));

    GroupBox1 = platform::makeControl<QGroupBox>(this, this, "GroupBox1", {20, 74, 649, 97});
    GroupBox1->setTitle(QStringLiteral("File or Folder Mode"));
    const std::array<const char*, 2> modes{
        "File Mode: Adding a folder searches for files within that folder",
        "Folder Mode: Adding a folder allows you to rename directories",
    };
    // Both buttons share the group box, so choosing one clears the other.
    for (int index = 0; index < static_cast<int>(modes.size()); ++index) {
        // Rows 32 pixels apart: index 0 at design y 102, index 1 at 134.
        QRadioButton* button = platform::makeControl<QRadioButton>(this, GroupBox1, "rbFolder", {39, 102 + 32 * index, 611, 20}, index);
        button->setText(QString::fromUtf8(modes[index]));
        rbFolder_[index] = button;
    }

    chkWarn = platform::makeControl<QCheckBox>(this, this, "chkWarn", {20, 42, 419, 20});
    chkWarn->setText(QStringLiteral("Turn off automatic testing if I add too many files"));

    txtMax = platform::makeControl<QLineEdit>(this, this, "txtMax", {570, 40, 80, 22});
    // Placeholder only; Event_Open replaces it with the stored value, whose default is also "100".
    txtMax->setText(QStringLiteral("100"));

    // 13 by 23, just right of the field, which ends at x 650; the arrows' resizeEvent gives Up 11
    // pixels of height and Down 12.
    UpDownArrows1 = platform::makeControl<platform::UpDownArrows>(this, this, "UpDownArrows1", {656, 39, 13, 23});

    lblMax = platform::makeControl<QLabel>(this, this, "lblMax", {458, 40, 100, 20});
    lblMax->setText(QStringLiteral("Maximum:"));
    lblMax->setBuddy(txtMax);

    // UpDownArrows1 and lblMax are left out of the tab chain.
    const QList<QWidget*> tabOrder{chkAutoTest, rbFolder_[0], rbFolder_[1], chkWarn, txtMax};
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);
}

void frmPrefs::Event_Open()
{
    using modUsefulFunctions::cBool;
    using modVantrel::getPrefsData;
    modUsefulFunctions::AdjustButtons(this);
    // The stored values are set after translation, so they are the last write to each control.
    modLanguages::translateForm(this, QString::fromLatin1(kWindowKey));
    chkAutoTest->setChecked(cBool(getPrefsData(kAutoTest, QStringLiteral("True"))));
    const bool folderMode = cBool(getPrefsData(kFolderMode, QStringLiteral("False")));
    // Any text that cBool reads as false, including the "False" default for a missing key, selects
    // file mode (index 0).
    rbFolder_[folderMode ? 1 : 0]->setChecked(true);
    // The stored text is shown as it is, numeric or not.
    txtMax->setText(getPrefsData(kThreshold, QStringLiteral("100")));
    chkWarn->setChecked(cBool(getPrefsData(kAutoTestAutoOff, QStringLiteral("False"))));
}

void frmPrefs::chkAutoTest_Action()
{
    const bool on = chkAutoTest->isChecked();
    modVantrel::savePrefsData(kAutoTest, boolText(on));
    frmMain* main = frmMain::instance();
    // The flag is set before changeTestButton, so the Test item is captioned from the new value.
    main->bAutoTest = on;
    main->changeTestButton();
}

void frmPrefs::rbFolder_Action(int index)
{
    // An index other than 0 or 1 stores nothing.
    if (index == 0)
        modVantrel::savePrefsData(kFolderMode, QStringLiteral("False"));
    else if (index == 1)
        modVantrel::savePrefsData(kFolderMode, QStringLiteral("True"));
}

void frmPrefs::chkWarn_Action()
{
    modVantrel::savePrefsData(kAutoTestAutoOff, boolText(chkWarn->isChecked()));
}

void frmPrefs::txtMax_KeyUp()
{
    const QString text = txtMax->text();
    // Text that is not a number is left alone: the last number stored stays in force.
    if (!modUsefulFunctions::isNumeric(text))
        return;
    // The raw text is stored as typed, while the main window gets cInt's conversion of it.
    modVantrel::savePrefsData(kThreshold, text);
    frmMain::instance()->iWarn = modUsefulFunctions::cInt(text);
}

QString frmPrefs::stepThreshold(const QString& text, bool up)
{
    if (!modUsefulFunctions::isNumeric(text))
        return text;
    // Down clamps at 0: 50 gives 0 and 250 gives 150. Up has no cap: 100 gives 200.
    const qint64 n = modUsefulFunctions::cInt(text);
    return QString::number(up ? n + kThresholdStep : qMax<qint64>(n - kThresholdStep, 0));
}

// The arrows change only the field: the stepped value is stored, and reaches the main window,
// with the next key release in the field.
void frmPrefs::UpDownArrows1_Up()
{
    txtMax->setText(stepThreshold(txtMax->text(), true));
}

void frmPrefs::UpDownArrows1_Down()
{
    txtMax->setText(stepThreshold(txtMax->text(), false));
}
