#pragma once
// Gives the branding values of modOrvask this build's values, and holds the two branding
// hooks that this build leaves empty.

namespace modDoOrvask {

// Assigns every branding value, then calls initIcons. The first step of the start-up.
void doOrvask();
// Hook for icon changes of a white-label build; does nothing here.
void initIcons();
// Hook run by the main-window set-up after captions, title and toolbar are in place; does
// nothing here.
void doCustomChanges();

} // namespace modDoOrvask
