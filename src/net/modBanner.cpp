/*
 * Parses the banner feed, keeps its settings and banners in the module state, and lays the main
 * window's content frame and banner well out for one banner. getBannerData fetches the text, reads
 * it with parseBannerFeed and replaces the state, leaving bannerIndex one past the last banner.
 * sizeBanner and loadBanner reach the banner only through bannerAt, so they do nothing until
 * bannerIndex names a real entry. bannerLayout only computes rectangles from sizes; sizeBanner is
 * what moves the widgets and adds the anchors.
 */
#include "net/modBanner.h"

#include "app/modOrvask.h"
#include "app/modUsefulFunctions.h"
#include "mainwindow/DesignGeometry.h"
#include "mainwindow/frmMain.h"
#include "net/HttpFetch.h"
#include "platform/ImageWell.h"

#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <random>

namespace modBanner {
namespace {

constexpr qint32 kFeedTimeoutSeconds = 30;
constexpr qint32 kPictureTimeoutSeconds = 5;
// The well is this much larger than the banner each way; the frame gives up twice as much,
// which leaves a gap of the same size between the well and the frame.
constexpr qint64 kWellMargin = 10;
constexpr qint64 kFrameMargin = 20;
// The frame keeps clear of the window's sides by this much in all.
constexpr qint64 kFrameSides = 40;

// The whole text is compared, and values are not trimmed, so "shuffle=TRUE" turns shuffling on but
// "shuffle= true" does not.
bool is(const QString& text, const char* word)
{
    return text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// Widths and heights stay within what a widget can take; places within the int range.
int toSize(qint64 value)
{
    // A frame squeezed past nothing comes out empty: in a window 30 wide, frameWidth is 30 - 40 =
    // -10, which becomes 0.
    return int(std::clamp<qint64>(value, 0, QWIDGETSIZE_MAX));
}

int toPlace(qint64 value)
{
    return int(std::clamp<qint64>(value, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

// Any other key, "count" among them, is ignored, and a key given twice keeps its last value.
void applySetting(BannerFeed& feed, const QString& key, const QString& value)
{
    if (is(key, "shuffle"))
        feed.shuffle = is(value, "true");
    else if (is(key, "rotate"))
        feed.rotate = is(value, "true");
    else if (is(key, "rotateseconds"))
        feed.rotateSeconds = modUsefulFunctions::cInt(value);
}

// Keys arrive untrimmed here, and a later pair with the same key overwrites the earlier one.
void applyField(clsBanner& banner, const QString& key, const QString& value)
{
    if (is(key, "imageurl"))
        banner.ImageURL = value;
    else if (is(key, "linkurl"))
        banner.LinkURL = value;
    else if (is(key, "height"))
        banner.Height = modUsefulFunctions::cInt(value);
    else if (is(key, "width"))
        banner.Width = modUsefulFunctions::cInt(value);
    else if (is(key, "valign"))
        banner.vAlign = value;
    else if (is(key, "halign"))
        banner.hAlign = value;
}

} // namespace

std::shared_ptr<const clsBanner> bannerAt(qint32 index)
{
    // The negative check comes first, so a negative index never reaches the size_t cast, where it
    // would wrap to a huge value.
    if (index < 0 || size_t(index) >= bannerArray.size())
        return nullptr;
    return bannerArray[size_t(index)];
}

BannerFeed parseBannerFeed(const QString& text)
{
    BannerFeed feed;
    // With line ends dropped, a record split over two lines is joined back into one, and "|" may
    // come right after a line break.
    QString flat = text;
    flat.remove(QLatin1Char('\r'));
    flat.remove(QLatin1Char('\n'));
    if (!flat.contains(QLatin1Char('|')))
        return feed;
    feed.isFeed = true;

    const QStringList records = flat.split(QLatin1Char('|'));
    for (qsizetype index = 0; index < records.size(); ++index) {
        const QString& record = records.at(index);
        // A record with only one pair, such as "imageurl=P1", has no comma and yields no banner; a
        // record 0 without a comma leaves every setting at its default.
        if (!record.contains(QLatin1Char(',')))
            continue;
        auto banner = std::make_shared<clsBanner>();
        for (const QString& pair : record.split(QLatin1Char(','))) {
            const QStringList parts = pair.split(QLatin1Char('='));
            // A pair without "=" splits into a single part and is skipped.
            if (parts.size() < 2)
                continue;
            // Text after a second "=" (a link's query, say) is not part of the value.
            if (index == 0)
                applySetting(feed, parts.at(0).trimmed(), parts.at(1));
            else
                applyField(*banner, parts.at(0), parts.at(1));
        }
        // Every later record that holds a comma becomes a banner, even when none of its keys
        // match, which gives a banner with empty fields and a size of 0.
        if (index > 0)
            feed.banners.push_back(std::move(banner));
    }
    return feed;
}

bool getBannerData()
{
    // Returning here leaves both rbBanner and the previous state untouched.
    if (modOrvask::rbBannerURL.isEmpty())
        return false;
    const QString text =
        modUsefulFunctions::getURLSource(modOrvask::rbBannerURL, nullptr, 0, kFeedTimeoutSeconds);
    BannerFeed feed = parseBannerFeed(text);
    if (!feed.isFeed) {
        // rbBanner is switched off, so later calls also return false even when they do find a
        // feed.
        modOrvask::rbBanner = false;
        return false;
    }
    bannerShuffle = feed.shuffle;
    bannerRotate = feed.rotate;
    bannerRotateSeconds = feed.rotateSeconds;
    bannerArray = std::move(feed.banners);
    // One past the last entry: with 3 banners this is 3, which bannerAt answers with nullptr.
    bannerIndex = qint32(bannerArray.size());
    if (bannerShuffle) {
        std::random_device seed;
        // Seeded from the system's random source, so each start-up gives a different order.
        std::shuffle(bannerArray.begin(), bannerArray.end(), std::mt19937(seed()));
    }
    // The settings above are taken even when this returns false.
    return modOrvask::rbBanner && !bannerArray.empty();
}

// For example, a 468x60 banner with hAlign "left" and vAlign "top", in an 800x600 area with origin
// (20,30) and a 20-pixel status line: the well is (20,30,478,70). The frame begins as 760x550,
// then moves down 80 to top 110 and loses 80 in height, giving (20,110,760,470), which leaves 10
// pixels between the well's bottom at 100 and the frame.
BannerLayout bannerLayout(const clsBanner& banner, QSize window, QPoint origin, int statusHeight)
{
    using designgeometry::Lock;
    const qint64 width = std::max<qint64>(banner.Width, 0);
    const qint64 height = std::max<qint64>(banner.Height, 0);
    const qint64 wellWidth = width + kWellMargin;
    const qint64 wellHeight = height + kWellMargin;

    qint64 frameLeft = origin.x();
    qint64 frameTop = origin.y();
    qint64 frameWidth = qint64(window.width()) - kFrameSides;
    qint64 frameHeight = qint64(window.height()) - frameTop - statusHeight;

    BannerLayout layout;
    qint64 wellLeft = 0;
    qint64 wellTop = 0;
    // Any other hAlign leaves the well at left 0 and adds no horizontal anchor; vAlign works the
    // same way for the top.
    if (is(banner.hAlign, "left")) {
        wellLeft = frameLeft;
        layout.addedLocks |= Lock::Left;
    } else if (is(banner.hAlign, "right")) {
        wellLeft = frameLeft + frameWidth - wellWidth;
        layout.addedLocks |= Lock::Right;
    }
    if (is(banner.vAlign, "top")) {
        wellTop = frameTop;
        layout.addedLocks |= Lock::Top;
    } else if (is(banner.vAlign, "bottom")) {
        wellTop = frameTop + frameHeight - wellHeight;
        layout.addedLocks |= Lock::Bottom;
    }

    // A square banner falls to the else branch and takes room at the top or bottom. Only "left" or
    // "top" moves the frame itself; otherwise it keeps its place and just shrinks.
    if (width < height) {
        if (is(banner.hAlign, "left"))
            frameLeft += width + kFrameMargin;
        frameWidth -= width + kFrameMargin;
    } else {
        if (is(banner.vAlign, "top"))
            frameTop += height + kFrameMargin;
        frameHeight -= height + kFrameMargin;
    }

    layout.well = QRect(toPlace(wellLeft), toPlace(wellTop), toSize(wellWidth), toSize(wellHeight));
    layout.frame = QRect(toPlace(frameLeft), toPlace(frameTop), toSize(frameWidth), toSize(frameHeight));
    return layout;
}

void sizeBanner()
{
    const std::shared_ptr<const clsBanner> banner = bannerAt(bannerIndex);
    if (!banner)
        return;
    frmMain* w = frmMain::instance();
    // The layout is in Frame1's parent's coordinates, since both widgets are placed within it.
    const QWidget* content = w->Frame1->parentWidget();
    const BannerLayout layout =
        bannerLayout(*banner, content->size(), QPoint(iOrigLeft, iOrigTop), w->txtStatus->height());
    designgeometry::moveTo(w->Frame1, layout.frame);
    designgeometry::moveTo(w->imgBanner, layout.well);
    // Anchors are only ever added: after banners at different places the well keeps them all.
    designgeometry::addLocks(w->imgBanner, layout.addedLocks);
}

void loadBanner()
{
    // Held by this call: a proxy login demand during the fetch shows a message box, whose event
    // loop may run other handlers meanwhile.
    const std::shared_ptr<const clsBanner> banner = bannerAt(bannerIndex);
    if (!banner)
        return;
    // Laid out before the fetch, so the well already has its place and size while the picture is
    // awaited.
    sizeBanner();
    const QImage picture =
        modUsefulFunctions::getPictureSource(banner->ImageURL, nullptr, 0, kPictureTimeoutSeconds);
    frmMain* w = frmMain::instance();
    w->imgBanner->setImage(QPixmap::fromImage(picture));
    w->imgBanner->setVisible(true);
}

} // namespace modBanner
