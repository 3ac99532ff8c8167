#pragma once
// This program's own part of the start-up and of the tool-item dispatch.

#include <QString>

namespace modProgramSpecific {

// The hook for program-specific initialisation in the start-up sequence; nothing to do here.
void doInitProgram();

// Acts on a tool item of the main toolbar by its name (letter case ignored): add files, add a
// folder, clear the lists, test, rename, file search, preferences. Any other name does
// nothing. The website items never come here (modMainForm::handleTbMainClickGlobal).
void handleTbMainClick(const QString& name);

} // namespace modProgramSpecific
