#include "net/modSocial.h"

namespace modSocial {

int arrangeSocialIcons()
{
    return 0;
}

void doRate() {}
void doTweet() {}
void doFollow() {}
void doLike() {}
void doFriend() {}
void doWebsite() {}
void doSupport() {}

} // namespace modSocial
