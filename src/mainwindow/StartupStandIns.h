#pragma once
// Stand-ins for the main-window set-up, the tool-item dispatch and the unload step of the
// application shell, until the start-up code (its own issue) provides them; they keep the
// names the window calls. Each does the part that the main window needs in order to open
// branded, translated and usable.

#include <QString>

namespace modMainForm {

// Icon overrides, translation under "FRMMAIN", the work area at the top, the branded title,
// the website tool item, no banner, no social icons and menu, the File menu rule and the
// stored geometry.
void handleFormOpen();

// Passes a tool item's name on. Only "tiTest" and "tiRename" act here: a press of either
// marks the request as coming from a tool item (so a running run offers to be cancelled)
// and asks for a test or rename run.
void handleTbMainClickGlobal(const QString& name);

} // namespace modMainForm

namespace modProgramSpecific {

// Quits the program when the main window closes, except in translation-template mode.
void eventFormUnload();

} // namespace modProgramSpecific
