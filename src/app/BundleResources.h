#pragma once
// The bundle resources: the pictures and texts shipped beside the program.
//
// Each item has one accessor named after it. A picture accessor returns the item's picture,
// loaded on the first call that finds its file and shared from then on (every call returns the
// same implicitly shared pixmap); while the file is missing or unreadable it returns a null
// pixmap and the next call tries again. Seven tool icons are pictures with a mask: when one is
// loaded, its mask item's picture becomes its transparency (black shows, white hides).
// A text accessor reads its file once, on its first call, whatever the outcome: a missing or
// empty file gives the empty text for the rest of the run. Texts are read as UTF-8 as stored
// (a byte-order mark stays), so a copy written back as UTF-8 is byte-equal.
//
// The resources folder is found from the executable's folder: the installed one
// ("../share/zorvane" by default: /usr/bin/zorvane finds /usr/share/zorvane) where it exists,
// else its parent's "Resources" (build/bin/zorvane finds build/Resources), looked up afresh at
// every load attempt. Both are relative, so an installed tree moved elsewhere still finds its own.
// User-interface thread (or a cooperative worker on it) only.

#include <QPixmap>
#include <QString>

namespace bundle {

// The folder the items are read from. Empty when no application object exists yet.
QString resourcesFolder();

// Points the bundle at another folder (empty: back to the executable's rule) and forgets every
// cached picture and text, as if the program had just started. Tests use it to load fixtures.
void setResourcesFolder(const QString& folder);

// Toolbar icons (all but zorvane32 have a mask).
QPixmap v_1_06091();
QPixmap v_1_0201();
QPixmap v_1_0106();
QPixmap v_1_06081();
QPixmap v_1_0507();
QPixmap zorvane32();
QPixmap v_1_0908();
QPixmap v_1_03081();

// The masks of the toolbar icons, plain pictures of their own.
QPixmap v_1_0609Mask();
QPixmap v_1_0201Mask();
QPixmap v_1_0106Mask();
QPixmap v_1_0608Mask();
QPixmap v_1_0507Mask();
QPixmap v_1_0908Mask();
QPixmap v_1_0308Mask1();

// Menu icons.
QPixmap v_1_0610();
QPixmap v_1_0907();
QPixmap v_1_0709();
QPixmap v_1_0608();
QPixmap v_1_0609();
QPixmap v_1_0809();
QPixmap v_1_0904();
QPixmap v_1_02011();
QPixmap v_1_01061();
QPixmap v_1_05071();
QPixmap zorvane16();
QPixmap v_1_0413();
QPixmap SymbolInformation();
QPixmap SymbolHelp();

// Pictures of windows, lists and buttons.
QPixmap programsplash();
QPixmap programbanner();
QPixmap imgFile();
QPixmap imgFolder();
QPixmap imgCheck();
QPixmap imgX();
QPixmap v_1_0901();
QPixmap v_1_0902();
QPixmap v_1_09071();
QPixmap gct_leftarrow();
QPixmap gct_rightarrow();

// Social icons.
QPixmap SocialRate();
QPixmap SocialTweet();
QPixmap SocialFollow();
QPixmap SocialLike();
QPixmap SocialFriends();

// Texts.
QString installagreement();
QString LocalizationLocal();
QString LocalizationGlobal();
QString HelpEN();

// Release a cached text; it stays marked as read, so its accessor then gives the empty text.
// Only the program's exit runs these, in this order.
void releaseInstallagreement();
void releaseLocalizationLocal();
void releaseLocalizationGlobal();
void releaseHelpEN();

} // namespace bundle
