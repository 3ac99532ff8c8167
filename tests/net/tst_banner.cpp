// The banner feed and the banner's place: the feed parser as a table, the layout as a table
// (the worked example, wide, upright, square, centred, oversize and nonsense sizes), reading
// the feed from a server the test starts on 127.0.0.1, and the banner in the main window: its
// place and picture, rotation with its wrap, and the click through the interaction seam.

#include "LoopbackHttp.h"
#include "ScriptedInteraction.h"
#include "TestFolders.h"
#include "app/modOrvask.h"
#include "mainwindow/DesignGeometry.h"
#include "mainwindow/frmMain.h"
#include "net/modBanner.h"
#include "platform/ImageWell.h"

#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <memory>

namespace {

using designgeometry::Lock;

// A banner as one line: image|link|width|height|vAlign|hAlign.
QString describe(const clsBanner& b)
{
    return QStringList{b.ImageURL, b.LinkURL, QString::number(b.Width), QString::number(b.Height), b.vAlign, b.hAlign}
        .join(QLatin1Char('|'));
}

QStringList describe(const std::vector<std::shared_ptr<clsBanner>>& banners)
{
    QStringList lines;
    for (const auto& banner : banners)
        lines << (banner ? describe(*banner) : QStringLiteral("(empty)"));
    return lines;
}

clsBanner banner(int width, int height, const QString& vAlign, const QString& hAlign)
{
    clsBanner b;
    b.Width = width;
    b.Height = height;
    b.vAlign = vAlign;
    b.hAlign = hAlign;
    return b;
}

void resetBannerState()
{
    modBanner::bannerArray.clear();
    modBanner::bannerIndex = 0;
    modBanner::bannerShuffle = false;
    modBanner::bannerRotate = false;
    modBanner::bannerRotateSeconds = 0;
    modBanner::iTimBanner = 0;
}

} // namespace

class tst_Banner : public QObject {
    Q_OBJECT

    QTemporaryDir fixtures;
    testsupport::LoopbackServer server;
    std::unique_ptr<QTemporaryDir> data;

    // The address at which the server answers with the text as it stands.
    QString feedAddress(const QString& text) const
    {
        // Percent-encoding keeps the feed's bars, commas, equals signs and line breaks from being
        // read as query syntax, so the server's /text path receives the feed text exactly as
        // written.
        return server.url(QStringLiteral("/text?") + QString::fromLatin1(QUrl::toPercentEncoding(text)));
    }

    // The start-up over a fresh data folder with the banner switched on for the address.
    void startWithBanner(const QString& address)
    {
        // Deleting any existing main window makes the later frmMain::instance() build a fresh one
        // after the banner switch and address below are in place.
        delete frmMain::existing();
        data = testsupport::startUpWith();
        // The reset comes after startUpWith, so nothing the start-up leaves in modBanner survives
        // before the switch and address are set.
        resetBannerState();
        modOrvask::rbBanner = true;
        modOrvask::rbBannerURL = address;
        // Requests are counted only from here on, so requestsFor and the empty-request check see
        // only this test's fetches.
        server.clearRequests();
    }

    int requestsFor(const QString& path) const
    {
        int count = 0;
        for (const QJsonObject& request : server.requests())
            count += request.value(QStringLiteral("path")).toString() == path;
        return count;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(fixtures.isValid());
        QVERIFY2(server.start(fixtures.path()), "the loopback server did not start");
    }

    void cleanup()
    {
        // Deleting the window and resetting the shared banner state keeps timers, banners and the
        // index from carrying into the next test.
        delete frmMain::existing();
        resetBannerState();
    }

    void parseBannerFeed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isFeed");
        QTest::addColumn<bool>("rotate");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QStringList>("banners");

        // The first record holds the settings, and each later record after a bar holds one banner.
        QTest::newRow("worked example")
            << "shuffle=false,rotate=true,rotateseconds=30,count=2|imageurl=P1,linkurl=L1,width=120,height=240,"
               "valign=top,halign=left|imageurl=P2,linkurl=L2,width=468,height=60,valign=bottom,halign=right"
            << true << true << 30 << QStringList{"P1|L1|120|240|top|left", "P2|L2|468|60|bottom|right"};
        // Text without a bar is not a feed at all, so no banner is read even though the pairs look
        // right.
        QTest::newRow("no bar: no feed") << "imageurl=P,linkurl=L" << false << false << 0 << QStringList{};
        QTest::newRow("failure text") << "Connection Error" << false << false << 0 << QStringList{};
        // A settings record with only one pair is ignored, so rotate stays false, but the banner
        // record after it is still read.
        QTest::newRow("settings record rotate alone is skipped")
            << "rotate=true|imageurl=P,linkurl=L" << true << false << 0 << QStringList{"P|L|0|0||"};
        // The banner record "imageurl=A" has only one pair, so it is dropped and takes no slot;
        // only B|C is kept.
        QTest::newRow("banner record with one pair takes no index")
            << "rotate=true,x=1|imageurl=A|imageurl=B,linkurl=C" << true << true << 0 << QStringList{"B|C|0|0||"};
        // The leading blank is trimmed from settings keys, so rotate is read, but not from banner
        // keys, so " imageurl" matches nothing and the image stays empty.
        QTest::newRow("blank before a key: settings trimmed, banner not")
            << " rotate=true,x=1| imageurl=P,linkurl=L" << true << true << 0 << QStringList{"|L|0|0||"};
        // Keys match in any case, and the value TRUE counts as true in any case as well.
        QTest::newRow("TRUE in capitals") << "ROTATE=TRUE,x=1|a=b,c=d" << true << true << 0 << QStringList{"||0|0||"};
        QTest::newRow("yes is not true") << "rotate=yes,x=1|a=b,c=d" << true << false << 0 << QStringList{"||0|0||"};
        QTest::newRow("value not trimmed") << "rotate= true,x=1|a=b,c=d" << true << false << 0 << QStringList{"||0|0||"};
        QTest::newRow("link holding = is cut")
            << "x=1,y=2|linkurl=http://ads.test/go?id=7&k=v,imageurl=P" << true << false << 0
            << QStringList{"P|http://ads.test/go?id|0|0||"};
        // Carriage returns and line feeds are dropped before parsing, so "rotate\nseconds=5" reads
        // as rotateseconds=5.
        QTest::newRow("spread over lines")
            << "shuffle=false,\r\nrotate=true,rotate\nseconds=5|\nimageurl=P,\r\nlinkurl=L\r\n" << true << true << 5
            << QStringList{"P|L|0|0||"};
        // Empty records still make a feed, but they give no banners and no settings.
        QTest::newRow("only empty records") << "||" << true << false << 0 << QStringList{};
        // Unlike count=4 in readingTheFeed, which shows the extra entries are not kept, count=5
        // here adds no entries beyond the single record.
        QTest::newRow("count beyond the records adds no entry")
            << "count=5,rotate=true|imageurl=P,linkurl=L||" << true << true << 0 << QStringList{"P|L|0|0||"};
        // Zero, negative and too-large counts all leave the banners to come from the records
        // alone.
        QTest::newRow("count 0, negative, huge")
            << "count=0,count=-3,count=99999999999|imageurl=P,linkurl=L" << true << false << 0
            << QStringList{"P|L|0|0||"};
        // Pairs without '=' are ignored, but they still count toward a record's size, so both
        // records are read: rotateseconds gives 4, and imageurl gives nothing.
        QTest::newRow("pairs without =")
            << "rotate,rotateseconds=4|imageurl,linkurl=L,width" << true << false << 4 << QStringList{"|L|0|0||"};
        // The later of two matching keys wins; "12px" reads as 12 and "abc" as 0; vAlign keeps its
        // case, "Bottom".
        QTest::newRow("later pair wins, keys in any case, numbers by cInt")
            << "x=1,y=2|IMAGEURL=A,ImageUrl=B,Width=12px,HEIGHT=abc,vAlign=Bottom" << true << false << 0
            << QStringList{"B||12|0|Bottom|"};
    }
    void parseBannerFeed()
    {
        QFETCH(QString, text);
        QFETCH(bool, isFeed);
        QFETCH(bool, rotate);
        QFETCH(int, seconds);
        QFETCH(QStringList, banners);
        const modBanner::BannerFeed feed = modBanner::parseBannerFeed(text);
        QCOMPARE(feed.isFeed, isFeed);
        QCOMPARE(feed.rotate, rotate);
        QCOMPARE(feed.rotateSeconds, seconds);
        // Comparing through describe turns any null entry into "(empty)" instead of dereferencing
        // it.
        QCOMPARE(describe(feed.banners), banners);
    }

    void bannerLayout_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("vAlign");
        QTest::addColumn<QString>("hAlign");
        QTest::addColumn<QRect>("well");
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<int>("locks");
        // A 900 x 550 window, the frame at (20, 0) without a banner, an 18-pixel status line.
        QTest::newRow("worked example: wide, top left")
            << 468 << 60 << "top" << "left" << QRect(20, 0, 478, 70) << QRect(20, 80, 860, 452) << (Lock::Left | Lock::Top);
        // At the bottom right the well ends at the frame's right edge 880 and at 532 = 550 - 18:
        // 880 - 478 = 402 and 532 - 70 = 462. The frame keeps y 0 but loses the same 80.
        QTest::newRow("wide, bottom right")
            << 468 << 60 << "bottom" << "right" << QRect(402, 462, 478, 70) << QRect(20, 0, 860, 452)
            << (Lock::Right | Lock::Bottom);
        // An upright banner takes room at the side instead: the frame starts at 20 + 130 + 10 =
        // 160, and its width becomes 880 - 160 = 720. Alignment words match in any case.
        QTest::newRow("upright, top left")
            << 120 << 240 << "TOP" << "Left" << QRect(20, 0, 130, 250) << QRect(160, 0, 720, 532) << (Lock::Left | Lock::Top);
        QTest::newRow("upright, bottom right")
            << 120 << 240 << "bottom" << "right" << QRect(750, 282, 130, 250) << QRect(20, 0, 720, 532)
            << (Lock::Right | Lock::Bottom);
        // When width equals height the banner is treated as wide: the frame moves down to 110 + 10
        // = 120 and its height becomes 532 - 120 = 412.
        QTest::newRow("square counts as wide")
            << 100 << 100 << "top" << "right" << QRect(770, 0, 110, 110) << QRect(20, 120, 860, 412)
            << (Lock::Right | Lock::Top);
        // Alignments other than top/bottom and left/right put the well at (0, 0) with no anchors,
        // yet the frame still loses 80 of its height.
        QTest::newRow("center and middle: at 0, no anchor")
            << 468 << 60 << "middle" << "center" << QRect(0, 0, 478, 70) << QRect(20, 0, 860, 452) << 0;
        // At 3000 over 2000 the banner is upright, so the frame starts at 20 + 2010 + 10 = 2040,
        // and its width 880 - 2040 stops at 0.
        QTest::newRow("larger than the frame: sizes stop at 0")
            << 2000 << 3000 << "top" << "left" << QRect(20, 0, 2010, 3010) << QRect(2040, 0, 0, 532)
            << (Lock::Left | Lock::Top);
        // Negative sizes become 0, which makes a 10 x 10 well and counts as square, so wide: the
        // frame moves down to 20 and its height becomes 532 - 20 = 512.
        QTest::newRow("negative sizes count as 0")
            << -50 << -70 << "top" << "left" << QRect(20, 0, 10, 10) << QRect(20, 20, 860, 512) << (Lock::Left | Lock::Top);
        // At the largest int the well's size and corner are held at 16777215 and -16777215 rather
        // than overflowing, and the frame's height stops at 0.
        QTest::newRow("largest 32-bit size") << 2147483647 << 2147483647 << "bottom" << "right"
                                             << QRect(-16777215, -16777215, 16777215, 16777215)
                                             << QRect(20, 0, 860, 0) << (Lock::Right | Lock::Bottom);
    }
    void bannerLayout()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, vAlign);
        QFETCH(QString, hAlign);
        QFETCH(QRect, well);
        QFETCH(QRect, frame);
        QFETCH(int, locks);
        // The layout is given a 900 x 550 window, the banner-free frame corner (20, 0) and an
        // 18-pixel status line.
        const modBanner::BannerLayout layout =
            modBanner::bannerLayout(banner(width, height, vAlign, hAlign), QSize(900, 550), QPoint(20, 0), 18);
        QCOMPARE(layout.well, well);
        QCOMPARE(layout.frame, frame);
        QCOMPARE(layout.addedLocks, locks);
    }

    void readingTheFeed()
    {
        startWithBanner(feedAddress(QStringLiteral(
            "rotate=true,rotateseconds=3,count=4|imageurl=P1,linkurl=L1,width=1,height=2|imageurl=P2,linkurl=L2")));
        // getBannerData fetches the feed from rbBannerURL and stores the settings and banners in
        // modBanner.
        QVERIFY(modBanner::getBannerData());
        QVERIFY(modOrvask::rbBanner);
        QVERIFY(modBanner::bannerRotate);
        QCOMPARE(modBanner::bannerRotateSeconds, 3);
        // The two entries that "count" announced beyond the records are not kept.
        QCOMPARE(describe(modBanner::bannerArray), (QStringList{"P1|L1|1|2||", "P2|L2|0|0||"}));
        // The index is left at 2 after reading, which equals the number of entries kept.
        QCOMPARE(modBanner::bannerIndex, 2);
    }

    void shufflingKeepsEveryBanner()
    {
        QString text = QStringLiteral("shuffle=TRUE,count=9|");
        QStringList expected;
        for (int i = 0; i < 6; ++i) {
            text += QStringLiteral("imageurl=P%1,linkurl=L%1|").arg(i);
            expected << QStringLiteral("P%1|L%1|0|0||").arg(i);
        }
        startWithBanner(feedAddress(text));
        QVERIFY(modBanner::getBannerData());
        QVERIFY(modBanner::bannerShuffle);
        QStringList got = describe(modBanner::bannerArray);
        // Shuffling reorders the banners, so sorting compares only the set: all six are present,
        // and count=9 adds none.
        got.sort();
        QCOMPARE(got, expected);
    }

    void noBannerToShow_data()
    {
        QTest::addColumn<QString>("path"); // empty: no address at all
        QTest::addColumn<bool>("bannerSwitch");
        // With no address nothing is fetched and the switch stays on; a page without a bar or an
        // unreachable server turns the switch off.
        QTest::newRow("no address: nothing asked") << "" << true;
        QTest::newRow("a page without bar") << "/page" << false;
        QTest::newRow("a feed without banners") << "/text?rotate=true,x=1|rotate|" << true;
        QTest::newRow("no server") << "closed" << false;
    }
    void noBannerToShow()
    {
        QFETCH(QString, path);
        QFETCH(bool, bannerSwitch);
        const QString address = path.isEmpty() ? QString()
            : path == QLatin1String("closed")  ? QStringLiteral("http://127.0.0.1:%1/").arg(testsupport::closedPort())
                                               : server.url(path);
        startWithBanner(address);
        QVERIFY(!modBanner::getBannerData());
        QCOMPARE(modOrvask::rbBanner, bannerSwitch);
        QVERIFY(modBanner::bannerArray.empty());
        if (path.isEmpty())
            QVERIFY(server.requests().isEmpty());

        // The main window then shows no banner and starts no timer.
        frmMain* w = frmMain::instance();
        QVERIFY(!w->timBanner->isActive());
        QVERIFY(w->imgBanner->Image().isNull());
        // With no banner the frame keeps its own place, 860 x 530 at (20, 0).
        QCOMPARE(w->Frame1->geometry(), QRect(20, 0, 860, 530));
    }

    void mainWindowShowsTheBanner()
    {
        startWithBanner(feedAddress(QStringLiteral("rotate=false,x=1|imageurl=%1,linkurl=http://ads.test/one,"
                                                   "width=468,height=60,valign=top,halign=left|")
                                        .arg(server.url(QStringLiteral("/picture")))));
        frmMain* w = frmMain::instance();
        w->show();
        QVERIFY(w->imgBanner->isVisible());
        QCOMPARE(w->imgBanner->geometry(), QRect(20, 0, 478, 70));
        QCOMPARE(w->Frame1->geometry(), QRect(20, 80, 860, 452));
        QCOMPARE(designgeometry::locksOf(w->imgBanner), Lock::Left | Lock::Top);
        // The picture comes from the loopback /picture path and is decoded at its own size, 7 x 5.
        QCOMPARE(w->imgBanner->Image().size(), QSize(7, 5));
        // rotate=false means no timer is started, even with a banner on screen.
        QVERIFY(!w->timBanner->isActive());
        QCOMPARE(requestsFor(QStringLiteral("/picture")), 1);

        // The frame and the well follow the window by their anchors.
        const QSize grown = w->size() + QSize(100, 50);
        w->resize(grown);
        // Growing the window by 100 x 50 grows the frame by the same amount, because of its
        // anchors, while the top-left well stays where it is.
        QCOMPARE(w->Frame1->geometry(), QRect(20, 80, 960, 502));
        QCOMPARE(w->imgBanner->geometry(), QRect(20, 0, 478, 70));

        // ScriptedInteraction records what the click would open, such as "url: ...", instead of
        // opening it.
        ScriptedInteraction seam;
        QTest::mouseClick(w->imgBanner, Qt::LeftButton);
        QCOMPARE(seam.asked, QStringList{QStringLiteral("url: http://ads.test/one")});
    }

    void rotationWrapsAndRefetches()
    {
        const QString picture = server.url(QStringLiteral("/picture"));
        startWithBanner(feedAddress(
            QStringLiteral("rotate=true,rotateseconds=2|imageurl=%1,linkurl=http://ads.test/wide,width=468,height=60,"
                           "valign=top,halign=left|imageurl=/missing,linkurl=javascript:alert(1),width=120,"
                           "height=240,valign=bottom,halign=right")
                .arg(picture)));
        frmMain* w = frmMain::instance();
        w->show();
        // The timer repeats every second, while rotateseconds is 2, so the banner changes only on
        // every second tick, as the calls below show.
        QVERIFY(w->timBanner->isActive());
        QVERIFY(!w->timBanner->isSingleShot());
        QCOMPARE(w->timBanner->interval(), 1000);
        QCOMPARE(modBanner::bannerIndex, 0);

        w->timBanner_Action();
        QCOMPARE(modBanner::bannerIndex, 0);
        w->timBanner_Action();
        QCOMPARE(modBanner::bannerIndex, 1);
        // The upright banner at the bottom right; its picture cannot be fetched, its room stays.
        QCOMPARE(w->imgBanner->geometry(), QRect(750, 282, 130, 250));
        QCOMPARE(w->Frame1->geometry(), QRect(20, 0, 720, 532));
        QVERIFY(w->imgBanner->Image().isNull());
        QVERIFY(w->imgBanner->isVisible());
        // Anchors are only ever added.
        QCOMPARE(designgeometry::locksOf(w->imgBanner), Lock::Left | Lock::Top | Lock::Right | Lock::Bottom);

        ScriptedInteraction seam;
        QTest::mouseClick(w->imgBanner, Qt::LeftButton);
        // The second banner's javascript: link opens nothing when clicked.
        QVERIFY(seam.asked.isEmpty());
        // The tick counter is back at 0 after the banner changes.
        QCOMPARE(modBanner::iTimBanner, 0);

        w->timBanner_Action();
        w->timBanner_Action();
        // Two more ticks move past the last banner and wrap back to the first.
        QCOMPARE(modBanner::bannerIndex, 0);
        QCOMPARE(w->imgBanner->geometry(), QRect(20, 0, 478, 70));
        QCOMPARE(w->Frame1->geometry(), QRect(20, 80, 860, 452));
        // The wide banner's picture is fetched again when it comes back, making two requests in
        // all.
        QCOMPARE(requestsFor(QStringLiteral("/picture")), 2);
        QTest::mouseClick(w->imgBanner, Qt::LeftButton);
        QCOMPARE(seam.asked, QStringList{QStringLiteral("url: http://ads.test/wide")});
    }
};

QTEST_MAIN(tst_Banner)
#include "tst_banner.moc"
