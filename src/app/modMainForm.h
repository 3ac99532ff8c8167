#pragma once
// The main window's set-up and the global dispatch of its menu items, tool items and banner
// events. The main window forwards to these handlers by item name; they keep no state.

#include <QString>

namespace modMainForm {

// The main window's set-up, the first step of its open event: icon overrides, translation
// under "FRMMAIN", the work area at the top, the branding set-up (initMainForm), the custom
// hook, the icon overrides again (they now reach the added website items) and last the stored
// geometry, so the layout computed here uses the designed width.
void handleFormOpen();

// The branding set-up: the banner origin, the title, the website tool item (captioned, or
// removed when the branding has no caption), the secondary website items, the banner, the
// status line across the window with the social menu and canvases gone, and the File menu.
void initMainForm();

// A tool item's press, by its name (letter case ignored): the website items open their
// addresses through the interaction seam; every other name goes to
// modProgramSpecific::handleTbMainClick.
void handleTbMainClickGlobal(const QString& name);

// "mnuAboutThis", "mnuChangeLanguages" and "mnuViewHelp" show the about, language and help
// windows (modeless); the language window learns that the main window opened it. A window
// already open is only brought forward (restored, raised and activated), not opened again.
// Other names do nothing.
void handleMenuGlobal(const QString& name);

// One tick of the banner timer (once a second): after the feed's rotation interval the next
// banner shows. Banner entries that the feed left empty are passed over.
void handleTimBanner();

// A click on the banner picture opens the shown banner's link, when that is an http or https
// address.
void handleBannerMousedown();

} // namespace modMainForm

namespace modProgramSpecific {

// The main window's close: quits the program, except in translation-template mode, where the
// program goes on without its main window. Writes no setting.
void eventFormUnload();

} // namespace modProgramSpecific
