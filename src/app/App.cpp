#include "app/App.h"

#include "app/AppOpen.h"
#include "app/BundleResources.h"
#include "app/frmStartup.h"
#include "mainwindow/frmMain.h"
#include "metadata/stream/Yield.h"
#include "platform/PlainText.h"
#include "platform/Threads.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <QTimer>

#include <exception>
#include <filesystem>
#include <string>
#include <utility>

namespace {

int versionPart(int index)
{
    const QStringList parts = QStringLiteral(ZV_VERSION).split(QLatin1Char('.'));
    return index < parts.size() ? parts.at(index).toInt() : 0;
}

// The icon every window of the program carries. The build folder's own pictures come first,
// so a build shows its icon even beside an installed one; an installed program takes the icon
// theme's, which its install filled and a user's theme may replace. The theme is searched in
// the installed tree's own share/icons too, so a tree moved out of the system's folders still
// finds its icon.
QIcon programIcon(const QString& exeFolder)
{
    const QDir ownTheme(bundle::resourcesFolder() + QStringLiteral("/icons/hicolor"));
    QIcon icon;
    for (const QString& size : ownTheme.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString file = ownTheme.filePath(size + QStringLiteral("/apps/" ZV_APP_ID ".png"));
        if (QFileInfo::exists(file))
            icon.addFile(file);
    }
    if (!icon.isNull())
        return icon;
    QIcon::setThemeSearchPaths(QIcon::themeSearchPaths()
                               << QDir::cleanPath(exeFolder + QStringLiteral("/" ZV_RESOURCES_FROM_BIN "/../icons")));
    return QIcon::fromTheme(QStringLiteral(ZV_APP_ID));
}

} // namespace

App::App(int& argc, char** argv)
    : QApplication(argc, argv)
{
    setQuitOnLastWindowClosed(false);
    setApplicationVersion(QStringLiteral(ZV_VERSION));
    // Its windows belong to its desktop entry: on Wayland the entry's name is their app id, on
    // X11 their WM_CLASS is "zorvane" (the entry's StartupWMClass) whatever name started it.
    setApplicationName(QStringLiteral("zorvane"));
    setDesktopFileName(QStringLiteral(ZV_APP_ID));
    setWindowIcon(programIcon(applicationDirPath()));
    platform::showToolTipsAsPlainText(*this);
    // The tag readers know nothing of the cooperative threads; they give the other threads a
    // turn in their walk loops through this hook.
    metadata::setYieldFunction(&platform::YieldToNextThread);
    Constructor();
}

void App::Constructor() {}

App* App::instance()
{
    return qobject_cast<App*>(QCoreApplication::instance());
}

int App::run()
{
    QTimer::singleShot(0, this, &App::Event_Open);
    const int code = exec();
    // The program's end: the cached bundle texts go before the rest of the module state.
    bundle::releaseInstallagreement();
    bundle::releaseLocalizationLocal();
    bundle::releaseLocalizationGlobal();
    bundle::releaseHelpEN();
    return code;
}

void App::Event_Open()
{
    modOrvask::eventAppOpen();
    frmStartup::instance()->doOpen();
}

void App::setItemsGiven(int argc, char** argv)
{
    itemsGiven_.clear();
    std::error_code noFolder;
    const std::string workingFolder = std::filesystem::current_path(noFolder).native();
    for (int i = 1; i < argc; ++i) {
        QByteArray path(argv[i]);
        if (path.isEmpty())
            continue;
        if (!path.startsWith('/')) {
            // A working folder that is gone leaves a relative name naming nothing at all.
            if (noFolder)
                continue;
            path = QByteArray::fromStdString(workingFolder) + '/' + path;
        }
        itemsGiven_ << QUrl::fromEncoded("file://" + path.toPercentEncoding("/"));
    }
}

QList<QUrl> App::takeItemsGiven()
{
    return std::exchange(itemsGiven_, {});
}

int App::MajorVersion()
{
    return versionPart(0);
}

int App::MinorVersion()
{
    return versionPart(1);
}

void App::quitProgram()
{
    // Every window still shown runs its own close steps before the loop ends (the help and
    // language windows store their geometry), as if the user had closed it. Closing one may
    // ask to quit again (the user-agreement window does): that inner request adds nothing.
    static bool quitting = false;
    if (quitting)
        return;
    quitting = true;
    // The main window refuses its close while its renaming run goes on (it stops the run, and
    // closes once the run has ended).
    const frmMain* before = frmMain::existing();
    const bool runHoldsMain = before && before->isVisible() && before->mRename
                              && before->thrRename->State() == platform::ThreadState::Running;
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    QList<QPointer<QWidget>> shown;
    for (QWidget* window : windows)
        if (window->isVisible() && !window->inherits("QMenu"))
            shown.append(window);
    for (const QPointer<QWidget>& window : shown)
        if (window)
            window->close();
    quitting = false;
    // The main window that waits for its renaming run ends the program itself once the run has
    // ended and its end messages are answered, and closes: so too where the run's Stop took
    // effect inside its close, which then comes at the loop's next turn (ending the loop now
    // would skip the window's own close steps and leave it shown).
    if (const frmMain* main = frmMain::existing();
        main && (main->closesAfterRun() || (runHoldsMain && main == before && main->isVisible())))
        return;
    QCoreApplication::exit(0);
}

bool App::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        qWarning("An event handler stopped on an exception: %s", e.what());
    } catch (...) {
        // Inside a worker's own event loop this may be the signal that unwinds a killed
        // worker: it must reach the worker's entry.
        if (platform::inWorker())
            throw;
        qWarning("An event handler stopped on an exception of unknown type");
    }
    return false;
}
