/*
 * Fills modOrvask's branding globals with this build's program name, company, web addresses and
 * flags, hands the name to the platform layer, and leaves the icon and custom-change hooks empty.
 */
#include "app/modDoOrvask.h"

#include "app/modOrvask.h"
#include "platform/Program.h"

namespace modDoOrvask {

void doOrvask()
{
    using namespace modOrvask;
    rbProgName = QStringLiteral("Quendrel");
    rbCompany = QStringLiteral("Quendrel, Ltd.");
    rbWebsiteCaption = QStringLiteral("Visit Quendrel");
    rbWebsiteURL = QStringLiteral("https://www.quendrel.invalid/");
    rbProgNumber = 15;
    // With the banner off, the main window hides its banner image.
    rbBanner = false;
    rbCustID = 9514;
    // Empty secondary lists mean the main-window set-up adds no extra website items.
    rbSecondaryWebsites.clear();
    rbSecondaryURLs.clear();
    rbProgramTitle = QStringLiteral("Quendrel");
    rbBannerURL.clear();
    rbServiceAddress = QStringLiteral("https://translate.quendrel.invalid/");
    rbMakerSiteWords = {QStringLiteral("quendrel.invalid"), QStringLiteral("quendrelsoft.invalid")};
    rbTranslatorURL = QStringLiteral("https://translator.invalid/");
    rbProxyTestURL = QStringLiteral("https://duckduckgo.com/");
    // Message boxes, which no Part gives a title, are titled with the program's name.
    platform::setProgramName(rbProgName);
    initIcons();
}

void initIcons() {}

void doCustomChanges() {}

} // namespace modDoOrvask
