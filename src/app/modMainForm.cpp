#include "app/modMainForm.h"

#include "app/App.h"
#include "app/MenuBar1.h"
#include "app/modProgramSpecific.h"
#include "app/Toolbar1.h"
#include "app/WindowGeometry.h"
#include "app/modDoOrvask.h"
#include "app/modIcons.h"
#include "app/modOrvask.h"
#include "app/modUsefulFunctions.h"
#include "help/TranslationService.h"
#include "help/frmHelp.h"
#include "help/frmLangs.h"
#include "lang/WindowTranslation.h"
#include "lang/modLanguages.h"
#include "mainwindow/DesignGeometry.h"
#include "mainwindow/frmMain.h"
#include "net/modBanner.h"
#include "net/modSocial.h"
#include "platform/Canvas.h"
#include "platform/Form.h"
#include "platform/ImageWell.h"
#include "platform/Interaction.h"
#include "windows/frmAbout.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <algorithm>

namespace {

bool sameName(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

void openAddress(const QString& address)
{
    platform::interaction().openUrl(QUrl(address, QUrl::TolerantMode));
}

// Secondary website items are named "tbWebsite" + n; only n from 0 to 5 open an address.
constexpr int kSecondaryWebsiteItems = 6;

// The number n of a name "tbWebsite<n>" with n in 0..5, or -1.
int secondaryWebsiteNumber(const QString& name)
{
    for (int n = 0; n < kSecondaryWebsiteItems; ++n)
        if (name.compare(QStringLiteral("tbWebsite%1").arg(n), Qt::CaseInsensitive) == 0)
            return n;
    return -1;
}

// Appends "," to a comma-separated branding list unless it already ends with one.
void endWithComma(QString& list)
{
    if (!list.endsWith(QLatin1Char(',')))
        list.append(QLatin1Char(','));
}

QAction* findWebsiteTemplate(frmMain* w)
{
    QAction* templateItem = nullptr;
    for (QObject* control : platform::formControls(w)) {
        auto* toolbar = qobject_cast<QToolBar*>(control);
        if (!toolbar)
            continue;
        for (QAction* item : toolbar->actions()) {
            if (item->isSeparator() || !sameName(item->objectName(), "tbWebsite"))
                continue;
            templateItem = item;
            if (!modOrvask::rbWebsiteCaption.isEmpty())
                item->setText(modOrvask::rbWebsiteCaption);
            else
                toolbar->removeAction(item);
        }
    }
    return templateItem;
}

void addSecondaryWebsiteItems(frmMain* w, const QAction* templateItem)
{
    using namespace modOrvask;
    if (rbSecondaryWebsites.isEmpty() || rbSecondaryURLs.isEmpty())
        return;
    endWithComma(rbSecondaryWebsites);
    endWithComma(rbSecondaryURLs);
    rbAWebCaptions = rbSecondaryWebsites.split(QLatin1Char(','));
    rbAWebUrls = rbSecondaryURLs.split(QLatin1Char(','));
    // Every entry but the empty one after the final ",".
    for (qsizetype i = 0; i + 1 < rbAWebCaptions.size(); ++i) {
        auto* item = new QAction(rbAWebCaptions.at(i).trimmed(), w->tbMain);
        item->setObjectName(QStringLiteral("tbWebsite%1").arg(i));
        if (templateItem)
            item->setIcon(templateItem->icon());
        w->tbMain->addAction(item);
    }
}

void setUpBanner(frmMain* w)
{
    if (!modOrvask::rbBanner) {
        w->imgBanner->setVisible(false);
        return;
    }
    if (!modBanner::getBannerData())
        return;
    modBanner::bannerIndex = 0;
    modBanner::iTimBanner = 0;
    modBanner::loadBanner();
    w->imgBanner->setVisible(true);
    if (modBanner::bannerRotate) {
        w->timBanner->setSingleShot(false);
        w->timBanner->start();
    }
}

void arrangeSocialControls(frmMain* w)
{
    const qint32 icons = modSocial::arrangeSocialIcons();
    const modSocial::StatusLinePlace place = modSocial::statusLinePlace(icons, w->width());
    designgeometry::moveTo(w->txtStatus, QRect(place.left, w->txtStatus->y(), place.width, w->txtStatus->height()));
    if (icons >= 1)
        return;
    if (QMenuBar* bar = w->menuBarIfAny()) {
        for (QAction* top : bar->actions()) {
            if (sameName(top->objectName(), "mnuSocial")) {
                bar->removeAction(top);
                break;
            }
        }
    }
    for (QObject* control : platform::formControls(w)) {
        auto* canvas = qobject_cast<Canvas*>(control);
        if (canvas && sameName(canvas->objectName(), "cmdSocial"))
            canvas->setVisible(false);
    }
}

// Shows a single-instance window, or brings it forward when it is open already: restored from
// the task bar, above the program's other windows and active, so a second use of its menu item
// (or of F1) is never lost behind the main window.
void bringForward(QWidget* window)
{
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

bool isWebAddress(const QString& address)
{
    const QString scheme = QUrl(address, QUrl::TolerantMode).scheme();
    return scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0
        || scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

} // namespace

namespace modMainForm {

void handleFormOpen()
{
    frmMain* w = frmMain::instance();
    const QString key = QString::fromLatin1(frmMain::kWindowKey);
    modIcons::changeFormIcons(w, key);
    modLanguages::translateForm(w, key);
    designgeometry::moveTo(w->Frame1, QRect(w->Frame1->x(), 0, w->Frame1->width(), w->Frame1->height()));
    modUsefulFunctions::AdjustButtons(w);
    initMainForm();
    modDoOrvask::doCustomChanges();
    modIcons::changeFormIcons(w, key);
    // The main window alone is brought back on screen: stored on a larger or another screen, it
    // would open out of reach, with nothing in it to bring it back. Without a stored place it
    // opens at its design size, centred on the primary screen.
    if (modUsefulFunctions::SizeFormLoad(w, key))
        modUsefulFunctions::fitOnScreen(w);

    // Linux has no application menu to quit from: Quit in the File menu ends the program, also
    // in translation-template mode, where closing the main window does not. The menu bar is
    // the window's own, so this runs once per bar.
    if (QAction* quit = MenuBar1::instance()->item(QStringLiteral("FileQuit")))
        QObject::connect(quit, &QAction::triggered, qApp, [] { App::quitProgram(); });
}

void initMainForm()
{
    using namespace modOrvask;
    frmMain* w = frmMain::instance();

    modBanner::iOrigTop = w->Frame1->y();
    modBanner::iOrigLeft = w->Frame1->x();

    if (rbProgramTitle.isEmpty())
        w->setWindowTitle(rbProgName);
    else if (rbCustID == 6 && !modLanguages::rbCaptionLocal.trimmed().isEmpty())
        w->setWindowTitle(modLanguages::rbCaptionLocal);
    else
        w->setWindowTitle(rbProgramTitle);

    const QAction* websiteTemplate = findWebsiteTemplate(w);
    addSecondaryWebsiteItems(w, websiteTemplate);
    setUpBanner(w);
    arrangeSocialControls(w);
    hideFileMenu();
}

void handleTbMainClickGlobal(const QString& name)
{
    if (sameName(name, "tbWebsite")) {
        if (!modOrvask::rbWebsiteURL.isEmpty())
            openAddress(modOrvask::rbWebsiteURL + modLanguages::googleLangString());
        return;
    }
    if (const int n = secondaryWebsiteNumber(name); n >= 0) {
        // An item whose address list is shorter than its caption list has no address: nothing
        // to open. An empty entry (two commas in a row) opens nothing either.
        if (n >= modOrvask::rbAWebUrls.size() || modOrvask::rbAWebUrls.at(n).isEmpty())
            return;
        openAddress(modOrvask::rbAWebUrls.at(n) + modLanguages::googleLangString());
        return;
    }
    modProgramSpecific::handleTbMainClick(name);
}

void handleMenuGlobal(const QString& name)
{
    if (sameName(name, "mnuAboutThis")) {
        bringForward(frmAbout::instance());
    } else if (sameName(name, "mnuChangeLanguages")) {
        // Set before the language window exists, so its opening already knows its caller.
        modLanguages::frmCalling = frmMain::instance();
        modLanguages::frmCallingName = QString::fromLatin1(frmMain::kWindowKey);
        bringForward(frmLangs::instance());
    } else if (sameName(name, "mnuViewHelp")) {
        bringForward(frmHelp::instance());
    }
}

void handleTimBanner()
{
    using namespace modBanner;
    ++iTimBanner;
    if (iTimBanner < bannerRotateSeconds)
        return;
    iTimBanner = 0;
    const qint32 count = qint32(bannerArray.size());
    for (qint32 step = 0; step < count; ++step) {
        ++bannerIndex;
        if (bannerIndex > count - 1)
            bannerIndex = 0;
        if (modBanner::bannerAt(bannerIndex)) {
            loadBanner();
            return;
        }
    }
}

void handleBannerMousedown()
{
    const std::shared_ptr<const clsBanner> banner = modBanner::bannerAt(modBanner::bannerIndex);
    // The link comes from the network: only a web address goes to the browser.
    if (banner && isWebAddress(banner->LinkURL))
        openAddress(banner->LinkURL);
}

} // namespace modMainForm

namespace modProgramSpecific {

void eventFormUnload()
{
    if (!modLanguages::bNoTrans) {
        App::quitProgram();
        return;
    }
    // Template mode keeps the program running for the windows the translation tools opened.
    // Once none of them is shown any more nothing could end it, so it ends then: at once when
    // the main window was the last one shown, else when the last shown window closes.
    QWidget* closing = frmMain::existing();
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    const bool othersShown = std::any_of(windows.begin(), windows.end(), [closing](const QWidget* w) {
        return w != closing && w->isVisible() && w->isWindow() && !w->inherits("QMenu");
    });
    if (!othersShown) {
        App::quitProgram();
        return;
    }
    static bool watching = false;
    if (!watching) {
        watching = true;
        QObject::connect(qApp, &QGuiApplication::lastWindowClosed, qApp, [] { App::quitProgram(); });
    }
}

} // namespace modProgramSpecific
