/*
 * Runs the shared start-up steps in a fixed order, each relying on what the steps before it set
 * up, and ends by loading the chosen language and its help page.
 */
#include "app/AppOpen.h"

#include "app/modProgramSpecific.h"
#include "app/modDoOrvask.h"
#include "app/modVantrel.h"
#include "help/HelpPage.h"
#include "lang/LanguageFiles.h"
#include "lang/modLanguages.h"

#include <QFile>

namespace modOrvask {

void eventAppOpen()
{
    modDoOrvask::doOrvask();
    modProgramSpecific::doInitProgram();
    modLanguages::setMessages();
    modVantrel::setDBPaths();
    modVantrel::repairDatabase();
    if (!QFile::exists(modVantrel::DBPrefs))
        modVantrel::createDatabase();
    modLanguages::createLanguageFiles();
    modLanguages::aLangList = modLanguages::ListLangs();
    modLanguages::strLang = modVantrel::getPrefsData(QStringLiteral("Language"),
                                                     modLanguages::constLang(QString()));
    // An empty result from the settings lookup falls back to the English language entry.
    if (modLanguages::strLang.isEmpty())
        modLanguages::strLang = QStringLiteral("English - English");
    modLanguages::LoadLang(modLanguages::strLang);
    modLanguages::LoadHelp(modLanguages::strLang);
}

} // namespace modOrvask
