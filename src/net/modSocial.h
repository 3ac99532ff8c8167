#pragma once
// The social-link hooks behind the main window's social icons (beside the status line) and
// its "&Social" menu. This program places no social icons and links nowhere: every hook is
// empty, arrangeSocialIcons reports 0 icons, and so the main-window set-up removes the social
// menu, hides the icons and gives the status line the whole width.

#include <QtGlobal>

namespace modSocial {

// Places the social icons on the main window; returns how many it placed: none.
qint32 arrangeSocialIcons();

// The help tags of the social icons; run by the main window's list-column set-up after it has
// filled the preset list. Sets none.
void setHelpTags();

void doRate();
void doTweet();
void doFollow();
void doLike();
void doFriend();
void doWebsite();
void doSupport();

// The status line's left edge and width on the main window's bottom row, beside iconCount
// social icons in a window windowWidth wide. The icons stand in 22-pixel slots from 20 on, and
// the line begins 2 pixels after the last slot (22 * n + 22), its width the window's less that
// left edge less 4. With no icon it begins at 2 and is the window's width less 4 wide. The
// width never goes below 0.
struct StatusLinePlace {
    int left = 0;
    int width = 0;
};
StatusLinePlace statusLinePlace(qint32 iconCount, int windowWidth);

} // namespace modSocial
