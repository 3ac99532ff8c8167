#include "app/frmSplash.h"

#include "app/App.h"
#include "app/BundleResources.h"
#include "app/modOrvask.h"
#include "mainwindow/frmMain.h"
#include "platform/Form.h"
#include "platform/ImageWell.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace {

QPointer<frmSplash> theWindow;

constexpr QSize kSize(480, 320);
constexpr int kSplashMilliseconds = 3000;

} // namespace

frmSplash* frmSplash::instance()
{
    if (!theWindow)
        new frmSplash();
    return theWindow;
}

frmSplash* frmSplash::existing()
{
    return theWindow;
}

frmSplash::frmSplash()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    theWindow = this;
    // A plain document window without close box, resizing or zoom.
    setFixedSize(kSize);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(kSize.width() / 2, kSize.height() / 2));

    imgSplash = new platform::ImageWell(this);
    imgSplash->setObjectName(QStringLiteral("imgSplash"));
    imgSplash->setGeometry(0, 0, kSize.width(), kSize.height());
    imgSplash->setImage(bundle::programsplash());
    platform::addControl(this, imgSplash);

    timSplash = new QTimer(this);
    timSplash->setObjectName(QStringLiteral("timSplash"));
    timSplash->setSingleShot(true);
    timSplash->setInterval(kSplashMilliseconds);
    connect(timSplash, &QTimer::timeout, this, &frmSplash::timSplash_Action);
    platform::addControl(this, timSplash);

    Event_Open();
    timSplash->start();
    setVisible(true);
}

frmSplash::~frmSplash() = default;

void frmSplash::Event_Open()
{
    setWindowTitle(modOrvask::rbProgName);
}

void frmSplash::timSplash_Action()
{
    hide();
    timSplash->stop();
    frmMain* main = frmMain::instance();
    main->show();
    // The files and folders the program was started with (a file manager's "Open With") come
    // in only now, when the list that takes them is up: the agreement window and the splash
    // may stand before it for any time.
    if (App* app = App::instance()) {
        const QList<QUrl> items = app->takeItemsGiven();
        if (!items.isEmpty())
            main->Event_DropObject(items);
    }
}

namespace modDoOrvask {

void launchFull()
{
    frmSplash::instance()->show();
}

} // namespace modDoOrvask
