#include "app/modDoOrvask.h"
#include "app/modVantrel.h"
#include "lang/LanguageFiles.h"
#include "lang/modLanguages.h"
#include "mainwindow/frmMain.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);

    // The shared services come first: branding, the default messages (the settings store's
    // failure message needs them), then the settings file and the language files.
    modDoOrvask::doOrvask();
    modLanguages::setMessages();
    modVantrel::setDBPaths();
    modVantrel::createDatabase();
    modLanguages::createLanguageFiles();

    frmMain::instance()->show();
    return app.exec();
}
