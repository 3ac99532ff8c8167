#pragma once
// Stand-in for the banner feed until the connectivity issue brings the feed reader and the
// banner layout: it keeps the rotation state that the main-window set-up and the banner
// handlers use, and reads no feed (this build has no banner). The later module replaces this
// file and keeps these names.

#include <QString>

#include <memory>
#include <vector>

// One banner of the feed.
class clsBanner {
public:
    QString ImageURL;
    QString LinkURL;
    QString vAlign;
    QString hAlign;
    qint32 Height = 0;
    qint32 Width = 0;
};

namespace modBanner {

// The banners of the feed; an entry that the feed's "count" made and no record filled is null.
inline std::vector<std::shared_ptr<clsBanner>> bannerArray;
inline qint32 bannerIndex = 0;        // index of the banner shown
inline qint32 iTimBanner = 0;         // timer ticks since the last change of banner
inline bool bannerRotate = false;     // the feed asks for rotation
inline qint32 bannerRotateSeconds = 0; // ticks per banner
inline qint32 iOrigTop = 0;           // the work area's origin without a banner
inline qint32 iOrigLeft = 0;

// Reads the banner feed; True when banners are ready. No feed is read yet: always False.
bool getBannerData();

// Lays the main window out for the banner at bannerIndex and shows its picture. The stand-in
// shows nothing.
void loadBanner();

} // namespace modBanner
