#pragma once
// The branding values: the white-label settings of the program. They are empty (False, 0)
// until modDoOrvask::doOrvask gives them this build's values at the very start of the
// start-up, and are read by every window and by the caption lookup afterwards. None of them
// is stored in the settings or read from a file.

#include <QString>
#include <QStringList>

namespace modOrvask {

inline QString rbProgName;        // names the program's folder and the geometry keys; "[ProgramName]"
inline QString rbCompany;         // "[CompanyName]"
inline QString rbWebsiteCaption;  // caption of the "tbWebsite" tool item; "[Website]"
inline QString rbWebsiteURL;      // opened by "tbWebsite"; "[WebsiteURL]"
inline qint32 rbProgNumber = 0;   // number in the translation template's file name
inline bool rbBanner = false;     // the banner is built only when True
inline qint32 rbCustID = 0;       // white-label customer number; only 6 changes the main title
inline QString rbSecondaryWebsites; // captions of extra website tool items, "," separated
inline QString rbSecondaryURLs;     // their addresses, "," separated, in the same order
inline QString rbProgramTitle;    // the main window's title when not empty
inline QString rbBannerURL;       // address of the banner feed; empty: no banner
// Base address (scheme and host, ending in "/") of the translation-document service. It
// points at a reserved ".invalid" host so that nothing leaves the machine unless a build
// configures a real service.
inline QString rbServiceAddress;
// The two words that mark an address as one of the maker's own websites (either one, any
// letter case). Links to those sites carry the language fragment for the outside web-page
// translator. Reserved ".invalid" names unless a build configures real ones.
inline QStringList rbMakerSiteWords;
// Home page of the outside machine-translation site that the language window's developer
// tools open in the browser; a reserved ".invalid" address unless a build configures one.
inline QString rbTranslatorURL;
// The address the connection settings window's test offers at first: a public web search
// site's home page. Fetched only when the user presses Go.
inline QString rbProxyTestURL;

// Filled by the main-window set-up from the two comma-separated lists above.
inline QStringList rbAWebCaptions;
inline QStringList rbAWebUrls;

} // namespace modOrvask
