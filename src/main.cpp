#include "app/modDoOrvask.h"
#include "app/modVantrel.h"
#include "lang/modLanguages.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);

    // The shared services come first: branding, the default messages (the settings store's
    // failure message needs them), then the settings file.
    modDoOrvask::doOrvask();
    modLanguages::setMessages();
    modVantrel::setDBPaths();
    modVantrel::createDatabase();

    QWidget window;
    window.setWindowTitle(QStringLiteral("Quendrel"));
    window.resize(720, 550);
    window.show();
    return app.exec();
}
