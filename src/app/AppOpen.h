#pragma once
// The start-up sequence of the shared services, run by the application's open event before any
// window shows.

namespace modOrvask {

// In this order: the branding values, the program hook, the default message table (before the
// settings store, whose failure message needs it), the settings file (created when missing),
// the language files, the language list, the chosen language ("Language", else the system's,
// else "English - English") and its help page. Errors on the language files are handled by
// the steps themselves and never stop the start-up.
void eventAppOpen();

} // namespace modOrvask
