#pragma once
// The banner feed and the banner's place in the main window. A white-label build may name a
// feed (modOrvask::rbBannerURL, switched on by rbBanner); it is fetched once at start-up and
// lists banner pictures with their link, size and place, and settings for shuffling and
// rotating them. The main-window set-up, the banner timer and the click on the banner
// (app/modMainForm) drive the routines here and keep the rotation going with this state.
//
// The feed, as text (line ends anywhere are dropped first):
//   records separated by "|" (a text without "|" is no feed), each a list of pairs separated
//   by "," (a record without "," is skipped whole), each pair key "=" value, the value being
//   the text up to a second "=". Keys and the words "true", "top", "bottom", "left" and
//   "right" compare without regard to letter case.
//   Record 0 holds the settings ("shuffle", "rotate", "rotateseconds", "count"; keys trimmed),
//   every later record one banner ("imageurl", "linkurl", "height", "width", "valign",
//   "halign"; keys not trimmed, so " imageurl" matches nothing).
// For example:
//   shuffle=false,rotate=true,rotateseconds=30,count=2|imageurl=P1,linkurl=L1,width=120,...

#include <QRect>
#include <QSize>
#include <QString>

#include <memory>
#include <vector>

// One banner of the feed; fields the feed does not give stay empty or 0.
class clsBanner {
public:
    QString ImageURL;  // the picture, fetched with the picture fetch
    QString LinkURL;   // opened in the browser when the banner is clicked (http and https only)
    qint32 Height = 0; // the picture's size in pixels
    qint32 Width = 0;
    QString vAlign;    // "top" or "bottom"; anything else puts the banner at the window's top edge
    QString hAlign;    // "left" or "right"; anything else puts it at the window's left edge
};

namespace modBanner {

// The banners of the feed, in feed order (or shuffled). Every entry holds a banner: a "count"
// larger than the banner records announces entries that nothing fills, and those are dropped.
inline std::vector<std::shared_ptr<clsBanner>> bannerArray;
inline qint32 bannerIndex = 0;          // index of the banner shown
inline bool bannerShuffle = false;      // the feed asks for a random order
inline bool bannerRotate = false;       // the feed asks for rotation
inline qint32 bannerRotateSeconds = 0;  // timer ticks (seconds) per banner
inline qint32 iTimBanner = 0;           // timer ticks since the last change of banner
inline qint32 iOrigTop = 0;             // the content frame's place without a banner
inline qint32 iOrigLeft = 0;

// A feed text read without touching the module state.
struct BannerFeed {
    bool isFeed = false;        // the text holds "|"
    bool shuffle = false;
    bool rotate = false;
    qint32 rotateSeconds = 0;
    std::vector<std::shared_ptr<clsBanner>> banners; // in feed order, none empty
};

// The banner at the index, or nullptr for an index outside bannerArray or an entry without a
// banner.
std::shared_ptr<const clsBanner> bannerAt(qint32 index);

// Parses a feed text. A pair without "=" has no value and is ignored; "count" only announced
// how many entries to make room for, so it changes nothing here.
BannerFeed parseBannerFeed(const QString& text);

// Fetches the feed at modOrvask::rbBannerURL (30 s) and takes its settings and banners into
// the module state, shuffled when the feed asks for it; bannerIndex becomes the number of
// banners. An empty address changes nothing. A text without "|" (also a failed fetch, whose
// failure text has none) switches modOrvask::rbBanner off. True when there is a banner to
// show: rbBanner is still on and the feed held at least one banner.
bool getBannerData();

// Where sizeBanner puts the content frame and the banner's image well, in the coordinates of
// the main window's content area, and which anchors the well gains.
struct BannerLayout {
    QRect frame;
    QRect well;
    int addedLocks = 0; // designgeometry::Lock values
};

// The layout for a banner in a content area of the size given, the frame's place without a
// banner being origin and the status line statusHeight high. The well is 10 pixels larger
// than the banner each way and the frame gives up 20 pixels more than the banner; an upright
// banner (narrower than high) takes room at the side, any other at the top or bottom. Banner
// sizes below 0 count as 0, and no width or height of the result goes below 0.
BannerLayout bannerLayout(const clsBanner& banner, QSize window, QPoint origin, int statusHeight);

// Lays the main window's content frame and image well out for the banner at bannerIndex;
// anchors given to the well stay on through later banners. Nothing happens when no banner is
// at that index.
void sizeBanner();

// Lays the window out for the banner at bannerIndex, fetches its picture (5 s) into the image
// well (a failed fetch leaves the well empty, its room kept) and shows the well. Nothing
// happens when no banner is at that index.
void loadBanner();

} // namespace modBanner
