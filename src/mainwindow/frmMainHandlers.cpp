// The main window's thin handlers of its menu items, social canvases and banner: each passes
// the event on to the code that does the work. Menu handlers answer True (the choice was
// handled) also when the action they call does nothing; pointer presses answer False.

#include "mainwindow/frmMain.h"

#include "app/modMainForm.h"
#include "lang/modLanguages.h"
#include "net/modSocial.h"
#include "windows/frmPrefs.h"

#include <QLabel>

namespace {

struct SocialIcon {
    const char* hintKey;
    void (*action)();
};

// By canvas index. Only 0 to 4 have a canvas; 5 and 6 are handled all the same.
const SocialIcon kSocialIcons[] = {
    {"MSG_SOCIAL_RATE", &modSocial::doRate},       {"MSG_SOCIAL_TWEET", &modSocial::doTweet},
    {"MSG_SOCIAL_FOLLOW", &modSocial::doFollow},   {"MSG_SOCIAL_LIKE", &modSocial::doLike},
    {"MSG_SOCIAL_FRIEND", &modSocial::doFriend},   {"MSG_SOCIAL_HOMEPAGE", &modSocial::doWebsite},
    {"MSG_SOCIAL_SUPPORT", &modSocial::doSupport},
};

const SocialIcon* socialIcon(int index)
{
    constexpr int count = int(std::size(kSocialIcons));
    return index >= 0 && index < count ? &kSocialIcons[index] : nullptr;
}

} // namespace

bool frmMain::_mnuAddFiles_Action()
{
    Add();
    return true;
}

bool frmMain::_mnuAddFolder_Action()
{
    // No folder: the folder-add thread asks the user for one.
    AddFolder(QString(), QStringLiteral("*.*"), QString());
    return true;
}

bool frmMain::_mnuClearFiles_Action()
{
    Remove();
    return true;
}

bool frmMain::_mnuPrefs_Action()
{
    frmPrefs::instance()->show();
    return true;
}

bool frmMain::_mnuAboutThis_Action()
{
    modMainForm::handleMenuGlobal(QStringLiteral("mnuAboutThis"));
    return true;
}

bool frmMain::_mnuChangeLanguages_Action()
{
    modMainForm::handleMenuGlobal(QStringLiteral("mnuChangeLanguages"));
    return true;
}

bool frmMain::_mnuViewHelp_Action()
{
    modMainForm::handleMenuGlobal(QStringLiteral("mnuViewHelp"));
    return true;
}

bool frmMain::_mnuRate_Action()
{
    modSocial::doRate();
    return true;
}

bool frmMain::_mnuTweet_Action()
{
    modSocial::doTweet();
    return true;
}

bool frmMain::_mnuFollow_Action()
{
    modSocial::doFollow();
    return true;
}

bool frmMain::_mnuLike_Action()
{
    modSocial::doLike();
    return true;
}

bool frmMain::_mnuFriend_Action()
{
    modSocial::doFriend();
    return true;
}

bool frmMain::_mnuWebsite_Action()
{
    modSocial::doWebsite();
    return true;
}

bool frmMain::_mnuSupport_Action()
{
    modSocial::doSupport();
    return true;
}

void frmMain::cmdSocial_MouseMove(int index, int, int)
{
    // The hint stays after the pointer leaves, until something else writes the status line.
    if (const SocialIcon* icon = socialIcon(index))
        txtStatus->setText(modLanguages::getCaption(QString::fromLatin1(icon->hintKey)));
}

bool frmMain::cmdSocial_MouseDown(int index, int, int)
{
    if (const SocialIcon* icon = socialIcon(index))
        icon->action();
    return false;
}

void frmMain::timBanner_Action()
{
    modMainForm::handleTimBanner();
}

bool frmMain::imgBanner_MouseDown(int, int)
{
    modMainForm::handleBannerMousedown();
    return false;
}
