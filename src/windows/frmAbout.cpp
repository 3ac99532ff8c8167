/*
 * Builds and fills the single about window. The constructor records itself in a guarded pointer,
 * then runs Layout, CreateControls and Event_Open in that order, because Event_Open writes texts
 * into controls that must already exist. Event_Open also translates the window and restores its
 * stored place. A mouse press on the website label is routed to txtWebsite_MouseDown, which opens
 * the address. closeEvent saves the window state before WA_DeleteOnClose deletes the window.
 */
#include "windows/frmAbout.h"

#include "app/App.h"
#include "app/BundleResources.h"
#include "app/WindowGeometry.h"
#include "app/modOrvask.h"
#include "app/modUsefulFunctions.h"
#include "help/TranslationService.h"
#include "lang/WindowTranslation.h"
#include "platform/Canvas.h"
#include "platform/EventForwarder.h"
#include "platform/Form.h"
#include "platform/ImageWell.h"
#include "platform/Interaction.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPointer>
#include <QUrl>

namespace {

// Guarded pointer that reads null again once the closed window is deleted, so instance() then
// builds a fresh one.
QPointer<frmAbout> theWindow;

constexpr QSize kDesignSize(501, 232);
constexpr int kMaximumSide = 32000;

// A single-line, left-aligned label in black at its design place inside the parent.
QLabel* makeLabel(frmAbout* window, QWidget* parent, const char* name, QRect design, const char* text)
{
    auto* label = platform::makeControl<QLabel>(window, parent, name, design);
    label->setText(QString::fromUtf8(text));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setWordWrap(false);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    return label;
}

Canvas* makeInformationIcon(frmAbout* window, const char* name, QRect design)
{
    auto* canvas = platform::makeControl<Canvas>(window, window, name, design);
    canvas->setFocusPolicy(Qt::NoFocus);
    canvas->setBackdrop(bundle::SymbolInformation());
    return canvas;
}

} // namespace

frmAbout* frmAbout::instance()
{
    // The result of new is not kept here: the constructor stores itself in theWindow, and that
    // pointer is what this function returns.
    if (!theWindow)
        new frmAbout();
    return theWindow;
}

frmAbout* frmAbout::existing()
{
    return theWindow;
}

QString frmAbout::versionText(int major, int minor)
{
    // The minor number is not padded: 3 and 5 give "3.5", not "3.05".
    return QString::number(major) + QLatin1Char('.') + QString::number(minor);
}

frmAbout::frmAbout()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                           | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    theWindow = this;
    setAttribute(Qt::WA_DeleteOnClose);
    // The tracker starts with an empty window key; Event_Open fills in sFormName before load() is
    // called.
    geometry = new modUsefulFunctions::WindowStateTracker(this, QString());
    Layout();
    CreateControls();
    Event_Open();
}

void frmAbout::Layout()
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About"));
    // The minimum equals the design size, so the window can grow but never shrink below 501 by
    // 232.
    setMinimumSize(kDesignSize);
    setMaximumSize(kMaximumSide, kMaximumSide);
    resize(kDesignSize);
    platform::centreOnMainScreen(*this);
}

void frmAbout::CreateControls()
{
    _CreateControls0();
    // The press position is converted to whole pixels and handed on, and the lambda returns the
    // handler's result.
    forwardEvents(txtWebsite, QEvent::MouseButtonPress, [this](QEvent& event) {
        const QPoint at = static_cast<QMouseEvent&>(event).position().toPoint();
        return txtWebsite_MouseDown(at.x(), at.y());
    });
}

// No control is anchored: when the window grows, everything keeps its place and size.
void frmAbout::_CreateControls0()
{
    imgBanner = platform::makeControl<platform::ImageWell>(this, this, "imgBanner", {0, 0, 501, 73});
    imgBanner->setImage(bundle::programbanner());

    // The name lies on the banner picture, which stands at the window's origin.
    txtProgramName = makeLabel(this, imgBanner, "txtProgramName", {20, 0, 461, 73}, "Untitled");
    // Translucent so the banner picture shows through behind the program name.
    txtProgramName->setAttribute(Qt::WA_TranslucentBackground);
    QFont nameFont = txtProgramName->font();
    nameFont.setPointSize(20);
    txtProgramName->setFont(nameFont);

    lblVersion = makeLabel(this, this, "lblVersion", {38, 79, 58, 18}, "Version:");
    lblWebsite = makeLabel(this, this, "lblWebsite", {38, 138, 86, 18}, "Website:");
    lblOwner = makeLabel(this, this, "lblOwner", {38, 109, 86, 18}, "Owner:");
    txtVersion = makeLabel(this, this, "txtVersion", {136, 80, 345, 16}, "Untitled");
    txtOwner = makeLabel(this, this, "txtOwner", {136, 110, 345, 16}, "Untitled");

    txtWebsite = makeLabel(this, this, "txtWebsite", {136, 139, 345, 16}, "Untitled");
    QFont linkFont = txtWebsite->font();
    linkFont.setUnderline(true);
    txtWebsite->setFont(linkFont);
    QPalette linkPalette = txtWebsite->palette();
    linkPalette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    txtWebsite->setPalette(linkPalette);
    txtWebsite->setCursor(Qt::PointingHandCursor);

    // Three identical information symbols, one beside each of the version, owner and website rows
    // (design y 79, 108 and 138).
    Canvas1 = makeInformationIcon(this, "Canvas1", {10, 79, 16, 16});
    Canvas2 = makeInformationIcon(this, "Canvas2", {10, 108, 16, 16});
    Canvas3 = makeInformationIcon(this, "Canvas3", {10, 138, 16, 16});
}

void frmAbout::Event_Open()
{
    setWindowTitle(modOrvask::rbProgName);
    txtVersion->setText(versionText(App::MajorVersion(), App::MinorVersion()));
    txtOwner->setText(modOrvask::rbCompany);
    txtWebsite->setText(modOrvask::rbWebsiteCaption);
    txtProgramName->setText(modOrvask::rbProgName);
    modUsefulFunctions::AdjustButtons(this);
    // The key is set before the two calls below; translateForm takes it from the tracker.
    geometry->sFormName = QString::fromLatin1(kWindowKey);
    // After the texts above: a text of the loaded language for the title or a label wins.
    modLanguages::translateForm(this, geometry->sFormName);
    // Restored last, after Layout's resize and centring, so the stored place and size override
    // them.
    geometry->load();
}

bool frmAbout::txtWebsite_MouseDown(int, int)
{
    // The language fragment is appended directly to the address string; TolerantMode lets QUrl
    // accept characters that strict parsing would reject.
    platform::interaction().openUrl(
        QUrl(modOrvask::rbWebsiteURL + modLanguages::googleLangString(), QUrl::TolerantMode));
    return false;
}

void frmAbout::closeEvent(QCloseEvent* event)
{
    // Saved on every close. Accepting the event lets the window close, and WA_DeleteOnClose then
    // deletes it.
    geometry->save();
    event->accept();
}
