#pragma once
// The social-link hooks. This program places no social icons and links nowhere: every hook is
// empty, and the main-window set-up removes the social menu and canvases.

namespace modSocial {

// Places the social icons on the main window; returns how many it placed: none.
int arrangeSocialIcons();

void doRate();
void doTweet();
void doFollow();
void doLike();
void doFriend();
void doWebsite();
void doSupport();

} // namespace modSocial
