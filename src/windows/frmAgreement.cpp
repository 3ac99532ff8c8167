/*
 * Builds the agreement window and drives the first step of start-up from it. Construction runs
 * Layout, CreateControls and Event_Open. Event_Open translates the window, loads the bundled
 * agreement text and then forces the title to the program name. Next stays disabled until the
 * check box is ticked; pressing it stores the acceptance, hands control to the start-up window and
 * closes this one. The accepted_ flag, set only by Next, tells that close apart from one that must
 * quit the program.
 */
#include "windows/frmAgreement.h"

#include "app/App.h"
#include "app/BundleResources.h"
#include "app/frmStartup.h"
#include "app/modOrvask.h"
#include "app/modUsefulFunctions.h"
#include "app/modVantrel.h"
#include "lang/WindowTranslation.h"
#include "lang/modLanguages.h"
#include "platform/Anchors.h"
#include "platform/Form.h"
#include "platform/ImageWell.h"
#include "platform/SpellChecking.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

using platform::Lock;

namespace {

// Guarded pointer that returns to null when the closed window is deleted.
QPointer<frmAgreement> theWindow;

constexpr QSize kDesignSize(541, 417);
constexpr QSize kMinimumSize(64, 64);
constexpr int kMaximumSide = 32000;

// A stored "True" under this key records acceptance; cmdNext_Action reads the same key back right
// after writing it.
const QString kAcceptedKey = QStringLiteral("UserAgreement2");

} // namespace

frmAgreement* frmAgreement::instance()
{
    if (!theWindow)
        new frmAgreement();
    return theWindow;
}

frmAgreement* frmAgreement::existing()
{
    return theWindow;
}

frmAgreement::frmAgreement()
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

frmAgreement::~frmAgreement() = default;

void frmAgreement::Layout()
{
    setWindowTitle(QStringLiteral("Untitled"));
    setMinimumSize(kMinimumSize);
    setMaximumSize(kMaximumSide, kMaximumSide);
    resize(kDesignSize);
    platform::centreOnMainScreen(*this);
}

void frmAgreement::CreateControls()
{
    _CreateControls0();
    // toggled fires for programmatic changes as well as clicks, so Next follows every state change
    // of the box.
    connect(cmdNext, &QPushButton::clicked, this, &frmAgreement::cmdNext_Action);
    connect(cmdCancel, &QPushButton::clicked, this, &frmAgreement::cmdCancel_Action);
    connect(chkUser, &QCheckBox::toggled, this, &frmAgreement::chkUser_Action);
}

void frmAgreement::_CreateControls0()
{
    auto* anchors = new platform::Anchors(this, kDesignSize);
    // Left and Top locks only; txtEULA alone also gets Right and Bottom below.
    const platform::Locks fixed = Lock::Left | Lock::Top;

    cmdNext = platform::addControl(this, new QPushButton(QStringLiteral("Next"), this));
    cmdNext->setObjectName(QStringLiteral("cmdNext"));
    // Stays disabled until chkUser_Action sees the box ticked.
    cmdNext->setEnabled(false);
    anchors->place(cmdNext, QRect(420, 368, 101, 29), fixed);

    cmdCancel = platform::addControl(this, new QPushButton(QStringLiteral("Cancel"), this));
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    anchors->place(cmdCancel, QRect(20, 368, 101, 29), fixed);

    // Neither button is the default or the cancel button: Return and Escape press neither.
    for (QPushButton* button : {cmdNext, cmdCancel}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    imgBanner = platform::addControl(this, new platform::ImageWell(this));
    imgBanner->setObjectName(QStringLiteral("imgBanner"));
    imgBanner->setImage(bundle::programbanner());
    anchors->place(imgBanner, QRect(20, 14, 501, 73), fixed);

    // The label lies inside the banner picture: its design position (31, 20) is the window's.
    txtAgree = platform::addControl(this, new QLabel(QStringLiteral("User Agreement"), imgBanner));
    txtAgree->setObjectName(QStringLiteral("txtAgree"));
    // Design positions are window coordinates, so the banner's own origin (20, 14) is subtracted;
    // the label lands at (11, 6) inside the banner.
    txtAgree->setGeometry(31 - 20, 20 - 14, 461, 61);
    txtAgree->setAttribute(Qt::WA_TranslucentBackground);
    txtAgree->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    txtAgree->setWordWrap(false);
    QFont bannerFont = txtAgree->font();
    bannerFont.setPointSize(20);
    txtAgree->setFont(bannerFont);
    QPalette bannerPalette = txtAgree->palette();
    bannerPalette.setColor(QPalette::WindowText, Qt::black);
    txtAgree->setPalette(bannerPalette);

    txtEULA = platform::addControl(this, new QPlainTextEdit(this));
    txtEULA->setObjectName(QStringLiteral("txtEULA"));
    txtEULA->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtEULA->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtEULA->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab moves focus on to the check box instead of inserting a tab character into the text.
    txtEULA->setTabChangesFocus(true);
    QPalette textPalette = txtEULA->palette();
    textPalette.setColor(QPalette::Base, Qt::white);
    textPalette.setColor(QPalette::Text, Qt::black);
    txtEULA->setPalette(textPalette);
    anchors->place(txtEULA, QRect(20, 99, 501, 225),
                   Lock::Left | Lock::Top | Lock::Right | Lock::Bottom);

    chkUser = platform::addControl(
        this, new QCheckBox(QStringLiteral("I agree to the User Agreement"), this));
    chkUser->setObjectName(QStringLiteral("chkUser"));
    anchors->place(chkUser, QRect(20, 336, 501, 20), fixed);

    // The chain runs text, check box, Cancel, Next, so the keyboard reaches Next only after
    // passing the check box.
    QWidget::setTabOrder(txtEULA, chkUser);
    QWidget::setTabOrder(chkUser, cmdCancel);
    QWidget::setTabOrder(cmdCancel, cmdNext);
}

void frmAgreement::Event_Open()
{
    modUsefulFunctions::AdjustButtons(this);
    modLanguages::translateForm(this, QString::fromLatin1(kWindowKey));
    // Spell checking is switched on with the program's short language code before the agreement
    // text is set.
    platform::enableSpellChecking(txtEULA, modLanguages::strLangShort);
    txtEULA->setPlainText(bundle::installagreement());
    // After translation: the title is always the program's name.
    setWindowTitle(modOrvask::rbProgName);
}

void frmAgreement::chkUser_Action()
{
    // Follows the box both ways: unticking disables Next again.
    cmdNext->setEnabled(chkUser->isChecked());
}

void frmAgreement::cmdNext_Action()
{
    modVantrel::savePrefsData(kAcceptedKey, QStringLiteral("True"));
    modLanguages::bChoseLang = true;
    // A settings store that dropped the write would send the start-up decision back to this
    // window, which then closes, and the program would stay without a window: the user has
    // accepted, so this run goes on to the splash all the same.
    if (modVantrel::getPrefsData(kAcceptedKey, QString()).isEmpty())
        frmStartup::instance()->continueLoad();
    else
        frmStartup::instance()->doOpen();
    // Must be set before close(), because close() runs closeEvent, which quits the program
    // whenever accepted_ is false.
    accepted_ = true;
    close();
}

void frmAgreement::cmdCancel_Action()
{
    App::quitProgram();
}

void frmAgreement::closeEvent(QCloseEvent* event)
{
    // The close is always accepted; quitting, when it happens, comes after.
    event->accept();
    // Without the agreement no other window exists: closing this one would leave an invisible
    // process behind, so it ends the program like Cancel.
    if (!accepted_)
        App::quitProgram();
}
