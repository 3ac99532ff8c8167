/*
 * LoadHelp changes nothing, and googleLangString always gives the empty text.
 */
#include "help/HelpStandIns.h"

namespace modLanguages {

void LoadHelp(const QString&) {}

QString googleLangString()
{
    return QString();
}

} // namespace modLanguages
