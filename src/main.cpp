#include "app/modDoOrvask.h"
#include "app/modVantrel.h"
#include "lang/LanguageFiles.h"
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
    modLanguages::createLanguageFiles();
    modLanguages::aLangList = modLanguages::ListLangs();
    modLanguages::strLang = modVantrel::getPrefsData(QStringLiteral("Language"), modLanguages::constLang(QString()));
    if (modLanguages::strLang.isEmpty())
        modLanguages::strLang = QStringLiteral("English - English");
    modLanguages::LoadLang(modLanguages::strLang);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Quendrel"));
    window.resize(720, 550);
    window.show();
    return app.exec();
}
