/*
 * Tests the bundle accessors against a temporary resources folder, then against the shipped one.
 * Before each slot, init empties the temporary folder and points the bundle at it. Setting an
 * empty path sends the bundle back to its default folder beside the executables, which the last
 * slots and cleanupTestCase rely on. The slots check these rules: a picture whose load failed is
 * tried again, but a loaded picture and a text's first result are kept. The bundle's cache lives
 * for the whole process, so a slot that needs a true first call must run before any slot that
 * loads the same item.
 */
#include "app/BundleResources.h"

#include "TestFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using PictureAccessor = std::function<QPixmap()>;
// Registering the callable type lets a data column hold a bundle accessor, so one slot body can be
// run against many accessors.
Q_DECLARE_METATYPE(PictureAccessor)

namespace {

// A plain picture of one colour, its size telling fixtures apart.
bool writePicture(const QString& path, QSize size, QColor colour)
{
    // ARGB32 keeps an alpha channel. QImage::save picks the file format from the name's suffix, so
    // the fixture names decide whether it writes PNG or JPEG.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image.save(path);
}

// A mask whose left half is black (shows) and right half white (hides).
bool writeHalfMask(const QString& path, QSize size)
{
    // RGB32 is fully opaque. It starts all white, then columns below width/2 turn black; for a
    // width of 8 that is columns 0–3, and with an odd width the middle column stays white.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width() / 2; ++x)
            image.setPixel(x, y, qRgb(0, 0, 0));
    return image.save(path);
}

} // namespace

// Each slot writes only the files it needs into the shared temporary folder, which init has just
// emptied.
class BundleResourcesTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder;

    // Gives the path that a resource called name has inside the temporary folder the bundle is
    // pointed at.
    QString file(const QString& name) const { return QDir(folder.path()).filePath(name); }

private slots:
    void init()
    {
        QVERIFY(folder.isValid());
        // removeRecursively deletes the folder itself as well as its contents, so mkpath must
        // create it again before anything is written into it.
        QDir(folder.path()).removeRecursively();
        QDir().mkpath(folder.path());
        // From here on, every accessor looks for its file in the emptied folder instead of the
        // shipped one.
        bundle::setResourcesFolder(folder.path());
    }

    // Undoes the override, so anything that runs after the test case finds the default folder.
    void cleanupTestCase() { bundle::setResourcesFolder(QString()); }

    void resourcesFolderIsBesideTheExecutablesFolder()
    {
        bundle::setResourcesFolder(QString());
        // cleanPath folds away the "..", so a program in /x/bin is expected to report
        // /x/Resources.
        QCOMPARE(bundle::resourcesFolder(),
                 QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources")));
    }

    void pictureAddedAfterAFailedLoadLoadsOnTheNextCall()
    {
        // The first call finds no file and returns null. Because the next call loads the file, a
        // failed load is evidently not cached.
        QVERIFY(bundle::SocialRate().isNull());
        QVERIFY(writePicture(file(QStringLiteral("SocialRate.png")), QSize(16, 16), Qt::blue));
        const QPixmap first = bundle::SocialRate();
        QVERIFY(!first.isNull());
        // Every call shares the one cached picture.
        QCOMPARE(bundle::SocialRate().cacheKey(), first.cacheKey());
        // Once loaded, the file is not read again.
        QVERIFY(QFile::remove(file(QStringLiteral("SocialRate.png"))));
        // The file is gone, yet the same pixmap comes back, so the picture is served from the
        // cache and the disk is not checked again.
        QCOMPARE(bundle::SocialRate().cacheKey(), first.cacheKey());
    }

    void textMissingAtFirstCallStaysEmpty()
    {
        // Unlike a picture, a text whose first read finds nothing keeps that empty result. The
        // file written afterwards is never seen.
        QVERIFY(bundle::HelpEN().isEmpty());
        QVERIFY(testsupport::writeFile(file(QStringLiteral("helpEN.txt")), "help text"));
        QVERIFY(bundle::HelpEN().isEmpty());
    }

    void textIsReadWholeAndReleasedAtExit()
    {
        // The content holds a UTF-8 byte-order mark, a CRLF, a two-byte é and markup characters.
        // Getting the same bytes back shows that none of them is stripped or converted.
        const QByteArray content = "\xef\xbb\xbfZeile eins\r\nline two \xc3\xa9\n<TAG>|</TAG>\n";
        QVERIFY(testsupport::writeFile(file(QStringLiteral("installagreement.txt")), content));
        QCOMPARE(bundle::installagreement().toUtf8(), content);
        // After the release, the next call returns empty even though the file is still there, so
        // the text is not read a second time.
        bundle::releaseInstallagreement();
        QVERIFY(bundle::installagreement().isEmpty());
    }

    void emptyTextFileGivesTheEmptyText()
    {
        // An empty file counts as a successful read and gives an empty string.
        QVERIFY(testsupport::writeFile(file(QStringLiteral("LocalizationGlobal.txt")), QByteArray()));
        QVERIFY(bundle::LocalizationGlobal().isEmpty());
    }

    void accessorsReadTheirListedFiles_data()
    {
        QTest::addColumn<PictureAccessor>("accessor");
        QTest::addColumn<QString>("fileName");
        // The accessor names don't follow the file names. For example, imgX reads v_1_09071.png
        // and v_1_09071 reads v_1_09072.png.
        QTest::newRow("imgX") << PictureAccessor(bundle::imgX) << "v_1_09071.png";
        QTest::newRow("v_1_09071") << PictureAccessor(bundle::v_1_09071) << "v_1_09072.png";
        QTest::newRow("v_1_03081") << PictureAccessor(bundle::v_1_03081) << "v_1_0308.png";
        QTest::newRow("imgCheck") << PictureAccessor(bundle::imgCheck) << "v_1_0906.png";
        QTest::newRow("imgFile") << PictureAccessor(bundle::imgFile) << "v_1_0603.png";
        QTest::newRow("imgFolder") << PictureAccessor(bundle::imgFolder) << "v_1_0203.png";
        QTest::newRow("SymbolInformation") << PictureAccessor(bundle::SymbolInformation) << "Symbol-Information.png";
        QTest::newRow("SymbolHelp") << PictureAccessor(bundle::SymbolHelp) << "Symbol-Help.png";
        QTest::newRow("programsplash") << PictureAccessor(bundle::programsplash) << "programsplash.jpg";
        QTest::newRow("v_1_06091") << PictureAccessor(bundle::v_1_06091) << "v_1_06091.png";
    }

    void accessorsReadTheirListedFiles()
    {
        QFETCH(PictureAccessor, accessor);
        QFETCH(QString, fileName);
        // Every file the table might confuse is present, each with a size of its own.
        const QStringList files = {"v_1_09071.png", "v_1_09072.png", "v_1_0308.png", "v_1_03081.png",
                                   "v_1_0906.png", "v_1_0603.png", "v_1_0203.png", "Symbol-Information.png",
                                   "Symbol-Help.png", "programsplash.jpg", "v_1_06091.png", "v_1_0609.png"};
        // Entry i is written i + 10 pixels wide, so a picture's width shows which file was read.
        // For example, v_1_0308.png is index 2, giving width 12.
        for (int i = 0; i < files.size(); ++i)
            QVERIFY(writePicture(file(files[i]), QSize(10 + i, 10), Qt::green));
        const QPixmap picture = accessor();
        QVERIFY(!picture.isNull());
        // For the v_1_03081 row, indexOf("v_1_0308.png") is 2, so the picture must be 12 pixels
        // wide, not the 13 of v_1_03081.png.
        QCOMPARE(picture.width(), 10 + files.indexOf(fileName));
    }

    void maskPictureBecomesTheIconsTransparency_data()
    {
        QTest::addColumn<PictureAccessor>("icon");
        QTest::addColumn<PictureAccessor>("mask");
        QTest::addColumn<QString>("iconFile");
        QTest::addColumn<QString>("maskFile");
        // Each row pairs a masked toolbar icon with its mask's accessor and the two files they
        // read.
        QTest::newRow("tiAdd") << PictureAccessor(bundle::v_1_06091) << PictureAccessor(bundle::v_1_0609Mask)
                               << "v_1_06091.png" << "v_1_0609Mask.png";
        QTest::newRow("tiRemove") << PictureAccessor(bundle::v_1_06081) << PictureAccessor(bundle::v_1_0608Mask)
                                  << "v_1_06081.png" << "v_1_0608Mask.png";
        QTest::newRow("tbWebsite") << PictureAccessor(bundle::v_1_03081) << PictureAccessor(bundle::v_1_0308Mask1)
                                   << "v_1_0308.png" << "v_1_0308Mask1.png";
    }

    void maskPictureBecomesTheIconsTransparency()
    {
        QFETCH(PictureAccessor, icon);
        QFETCH(PictureAccessor, mask);
        QFETCH(QString, iconFile);
        QFETCH(QString, maskFile);
        // An 8×8 red icon with a half mask: columns 0–3 should show and columns 4–7 should be cut
        // out.
        QVERIFY(writePicture(file(iconFile), QSize(8, 8), Qt::red));
        QVERIFY(writeHalfMask(file(maskFile), QSize(8, 8)));
        const QImage masked = icon().toImage();
        // Column 1 sits under the black half of the mask, so it stays opaque and red.
        QCOMPARE(qAlpha(masked.pixel(1, 4)), 255);
        // Column 6 sits under the white half, so the mask's white becomes full transparency.
        QCOMPARE(qAlpha(masked.pixel(6, 4)), 0);
        QCOMPARE(QColor(masked.pixel(1, 4)), QColor(Qt::red));
        // The mask item on its own is the plain mask picture, black and white, fully opaque.
        const QImage plainMask = mask().toImage();
        // Column 6 of the mask itself must still be opaque white, which shows that the mask
        // accessor does not apply masking to its own picture.
        QCOMPARE(qAlpha(plainMask.pixel(6, 4)), 255);
        QCOMPARE(qGray(plainMask.pixel(6, 4)), 255);
    }

    void menuIconsWithMaskLikeNamesStayOpaque()
    {
        QVERIFY(writePicture(file(QStringLiteral("v_1_0609.png")), QSize(8, 8), Qt::red));
        QVERIFY(writeHalfMask(file(QStringLiteral("v_1_0609Mask.png")), QSize(8, 8)));
        // Column 6 stays opaque, so the menu icon takes no transparency from a mask file with a
        // matching name beside it.
        QCOMPARE(qAlpha(bundle::v_1_0609().toImage().pixel(6, 4)), 255);
    }

    void iconWithoutItsMaskFileLoadsUnmasked()
    {
        QVERIFY(writePicture(file(QStringLiteral("v_1_0507.png")), QSize(8, 8), Qt::red));
        // v_1_0507 normally has a mask. Without the mask file, the icon still loads instead of
        // failing.
        const QPixmap picture = bundle::v_1_0507();
        QVERIFY(!picture.isNull());
        // With no mask to apply, even the right half of the picture stays opaque.
        QCOMPARE(qAlpha(picture.toImage().pixel(6, 4)), 255);
    }

    void fileThatIsNoPictureGivesNothing()
    {
        QVERIFY(testsupport::writeFile(file(QStringLiteral("v_1_0901.png")), "not a picture"));
        // A file that exists but can't be decoded gives a null pixmap, just like a missing file.
        QVERIFY(bundle::v_1_0901().isNull());
    }
    void shippedBundleHoldsEveryItem_data()
    {
        QTest::addColumn<PictureAccessor>("accessor");
        // True only for the seven toolbar icons. Each of them must end up with at least one fully
        // transparent pixel from its shipped mask.
        QTest::addColumn<bool>("masked");
        QTest::newRow("v_1_06091") << PictureAccessor(bundle::v_1_06091) << true;
        QTest::newRow("v_1_0201") << PictureAccessor(bundle::v_1_0201) << true;
        QTest::newRow("v_1_0106") << PictureAccessor(bundle::v_1_0106) << true;
        QTest::newRow("v_1_06081") << PictureAccessor(bundle::v_1_06081) << true;
        QTest::newRow("v_1_0507") << PictureAccessor(bundle::v_1_0507) << true;
        QTest::newRow("v_1_0908") << PictureAccessor(bundle::v_1_0908) << true;
        QTest::newRow("v_1_03081") << PictureAccessor(bundle::v_1_03081) << true;
        QTest::newRow("v_1_0609Mask") << PictureAccessor(bundle::v_1_0609Mask) << false;
        QTest::newRow("v_1_0201Mask") << PictureAccessor(bundle::v_1_0201Mask) << false;
        QTest::newRow("v_1_0106Mask") << PictureAccessor(bundle::v_1_0106Mask) << false;
        QTest::newRow("v_1_0608Mask") << PictureAccessor(bundle::v_1_0608Mask) << false;
        QTest::newRow("v_1_0507Mask") << PictureAccessor(bundle::v_1_0507Mask) << false;
        QTest::newRow("v_1_0908Mask") << PictureAccessor(bundle::v_1_0908Mask) << false;
        QTest::newRow("v_1_0308Mask1") << PictureAccessor(bundle::v_1_0308Mask1) << false;
        QTest::newRow("v_1_0610") << PictureAccessor(bundle::v_1_0610) << false;
        QTest::newRow("v_1_0907") << PictureAccessor(bundle::v_1_0907) << false;
        QTest::newRow("v_1_0709") << PictureAccessor(bundle::v_1_0709) << false;
        QTest::newRow("v_1_0608") << PictureAccessor(bundle::v_1_0608) << false;
        QTest::newRow("v_1_0609") << PictureAccessor(bundle::v_1_0609) << false;
        QTest::newRow("v_1_0809") << PictureAccessor(bundle::v_1_0809) << false;
        QTest::newRow("v_1_0904") << PictureAccessor(bundle::v_1_0904) << false;
        QTest::newRow("v_1_02011") << PictureAccessor(bundle::v_1_02011) << false;
        QTest::newRow("v_1_01061") << PictureAccessor(bundle::v_1_01061) << false;
        QTest::newRow("v_1_05071") << PictureAccessor(bundle::v_1_05071) << false;
        QTest::newRow("zorvane16") << PictureAccessor(bundle::zorvane16) << false;
        QTest::newRow("v_1_0413") << PictureAccessor(bundle::v_1_0413) << false;
        QTest::newRow("SymbolInformation") << PictureAccessor(bundle::SymbolInformation) << false;
        QTest::newRow("SymbolHelp") << PictureAccessor(bundle::SymbolHelp) << false;
        QTest::newRow("programsplash") << PictureAccessor(bundle::programsplash) << false;
        QTest::newRow("programbanner") << PictureAccessor(bundle::programbanner) << false;
        QTest::newRow("imgFile") << PictureAccessor(bundle::imgFile) << false;
        QTest::newRow("imgFolder") << PictureAccessor(bundle::imgFolder) << false;
        QTest::newRow("imgCheck") << PictureAccessor(bundle::imgCheck) << false;
        QTest::newRow("imgX") << PictureAccessor(bundle::imgX) << false;
        QTest::newRow("v_1_0901") << PictureAccessor(bundle::v_1_0901) << false;
        QTest::newRow("v_1_0902") << PictureAccessor(bundle::v_1_0902) << false;
        QTest::newRow("v_1_09071") << PictureAccessor(bundle::v_1_09071) << false;
        QTest::newRow("gct_leftarrow") << PictureAccessor(bundle::gct_leftarrow) << false;
        QTest::newRow("gct_rightarrow") << PictureAccessor(bundle::gct_rightarrow) << false;
        QTest::newRow("SocialRate") << PictureAccessor(bundle::SocialRate) << false;
        QTest::newRow("SocialTweet") << PictureAccessor(bundle::SocialTweet) << false;
        QTest::newRow("SocialFollow") << PictureAccessor(bundle::SocialFollow) << false;
        QTest::newRow("SocialLike") << PictureAccessor(bundle::SocialLike) << false;
        QTest::newRow("SocialFriends") << PictureAccessor(bundle::SocialFriends) << false;
        QTest::newRow("zorvane32") << PictureAccessor(bundle::zorvane32) << false;
    }

    // The pictures and texts the build copies beside the program load, and the tool icons get
    // their transparency from their masks.
    void shippedBundleHoldsEveryItem()
    {
        QFETCH(PictureAccessor, accessor);
        QFETCH(bool, masked);
        // An empty override means the items are read from the real Resources folder next to the
        // executables.
        bundle::setResourcesFolder(QString());
        const QImage picture = accessor().toImage();
        QVERIFY(!picture.isNull());
        bool transparent = false;
        // The scan stops at the first pixel with alpha 0. A fully opaque 32×32 icon is scanned to
        // the end, all 1024 pixels.
        for (int y = 0; y < picture.height() && !transparent; ++y)
            for (int x = 0; x < picture.width() && !transparent; ++x)
                transparent = qAlpha(picture.pixel(x, y)) == 0;
        // Unmasked rows only have to load. Any transparency they have is neither required nor
        // rejected.
        if (masked)
            QVERIFY(transparent);
    }

    void shippedBundleHoldsTheTexts()
    {
        bundle::setResourcesFolder(QString());
        // These tests look for marker strings in the shipped texts, not for exact content.
        QVERIFY(bundle::installagreement().contains(QStringLiteral("Quendrel")));
        QVERIFY(bundle::LocalizationLocal().contains(QStringLiteral("<LANGUAGE_GROUP")));
        QVERIFY(bundle::LocalizationGlobal().contains(QStringLiteral("<LANGUAGE_GROUP")));
        QVERIFY(!bundle::HelpEN().isEmpty());
    }
};

// QTEST_MAIN sets up a GUI application object, which QPixmap needs in order to be created.
QTEST_MAIN(BundleResourcesTest)
#include "tst_bundleresources.moc"
