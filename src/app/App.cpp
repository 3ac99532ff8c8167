#include "app/App.h"

#include "app/AppOpen.h"
#include "app/frmStartup.h"

#include <QStringList>
#include <QTimer>

namespace {

int versionPart(int index)
{
    const QStringList parts = QStringLiteral(ZV_VERSION).split(QLatin1Char('.'));
    return index < parts.size() ? parts.at(index).toInt() : 0;
}

} // namespace

App::App(int& argc, char** argv)
    : QApplication(argc, argv)
{
    setQuitOnLastWindowClosed(false);
    setApplicationVersion(QStringLiteral(ZV_VERSION));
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
    return exec();
}

void App::Event_Open()
{
    modOrvask::eventAppOpen();
    frmStartup::instance()->doOpen();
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
    QCoreApplication::exit(0);
}
