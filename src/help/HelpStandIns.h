#pragma once
// Stand-ins for what the start-up and the tool-item dispatch need of the help and language
// subsystem until its issue: the help page builder, the website links' language fragment and
// the language-chosen flag. The later code replaces this file and keeps these names.

#include <QString>

namespace modLanguages {

// Set by the start-up's agreement step once the user has accepted the agreement.
inline bool bChoseLang = false;

// Builds the help page of the language into strHelpFile. The stand-in builds none and leaves
// strHelpFile as it is, as the builder does when "Help.xml" is missing.
void LoadHelp(const QString& languageName);

// The language fragment appended to the maker's website links. The stand-in gives the empty
// text, as the builder does for English and for any site that is not the maker's own.
QString googleLangString();

} // namespace modLanguages
