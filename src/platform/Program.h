#pragma once
// The program toward the desktop: its name, which titles the windows that have no title of
// their own (message boxes), and the toolkit's own texts (the buttons of message boxes and
// standard dialogs) in the program's language.

#include <QString>

namespace platform {

// The name given here; the application's name (its executable's) until one is given.
void setProgramName(const QString& name);
QString programName();

// Loads the toolkit's translations for the language code ("de", "pt_BR") from the system's
// translation folder, replacing those loaded before. English, an empty code, or a language the
// system has no translations for leaves the toolkit in English. User-interface thread only.
void setToolkitLanguage(const QString& code);

} // namespace platform
