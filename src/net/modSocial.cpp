/*
 * The social hooks do nothing; statusLinePlace places the status line after the icons. With 3
 * icons in a window 400 wide, it starts at 22 * 3 + 22 = 88 and is 400 - 88 - 4 = 308 wide.
 */
#include "net/modSocial.h"

#include <QWidget>

#include <algorithm>

namespace modSocial {

qint32 arrangeSocialIcons()
{
    return 0;
}

void setHelpTags() {}

void doRate() {}
void doTweet() {}
void doFollow() {}
void doLike() {}
void doFriend() {}
void doWebsite() {}
void doSupport() {}

StatusLinePlace statusLinePlace(qint32 iconCount, int windowWidth)
{
    constexpr qint64 kSlot = 22;
    constexpr qint64 kRightGap = 4;
    if (iconCount < 1)
        return {2, int(std::max<qint64>(qint64(windowWidth) - kRightGap, 0))};
    const qint64 left = kSlot * iconCount + kSlot;
    const qint64 width = std::max<qint64>(qint64(windowWidth) - left - kRightGap, 0);
    return {int(std::min<qint64>(left, QWIDGETSIZE_MAX)), int(std::min<qint64>(width, QWIDGETSIZE_MAX))};
}

} // namespace modSocial
