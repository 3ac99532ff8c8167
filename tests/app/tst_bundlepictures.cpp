// The pictures the program ships: every one is in the resources folder beside the
// executables' folder, loads as a picture of its intended size, and the tool icons'
// masks match their pictures and really cut the icons out.

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTest>

namespace {

QDir resources()
{
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources"));
}

QImage load(const QString &name)
{
    return QImage(resources().filePath(name));
}

} // namespace

class tst_BundlePictures : public QObject
{
    Q_OBJECT

private slots:
    void everyPictureLoads_data();
    void everyPictureLoads();
    void maskFitsItsPicture_data();
    void maskFitsItsPicture();
    void calendarArrowHoldsArrowAndMask_data();
    void calendarArrowHoldsArrowAndMask();
};

void tst_BundlePictures::everyPictureLoads_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");

    const QSize tool(32, 32), menu(16, 16), button(20, 20);
    const struct { const char *file; QSize size; } all[] = {
        {"v_1_06091.png", tool}, {"v_1_0609Mask.png", tool}, {"v_1_0201.png", tool},
        {"v_1_0201Mask.png", tool}, {"v_1_0106.png", tool}, {"v_1_0106Mask.png", tool},
        {"v_1_06081.png", tool}, {"v_1_0608Mask.png", tool}, {"v_1_0507.png", tool},
        {"v_1_0507Mask.png", tool}, {"zorvane32.png", tool}, {"v_1_0908.png", tool},
        {"v_1_0908Mask.png", tool}, {"v_1_0308.png", tool}, {"v_1_0308Mask1.png", tool},
        {"v_1_0610.png", menu}, {"v_1_0907.png", menu}, {"v_1_0709.png", menu},
        {"v_1_0608.png", menu}, {"v_1_0609.png", menu}, {"v_1_0809.png", menu},
        {"v_1_0904.png", menu}, {"v_1_02011.png", menu}, {"v_1_01061.png", menu},
        {"v_1_05071.png", menu}, {"zorvane16.png", menu}, {"v_1_0413.png", menu},
        {"Symbol-Information.png", menu}, {"Symbol-Help.png", menu},
        {"programsplash.jpg", QSize(480, 320)}, {"programbanner.jpg", QSize(501, 73)},
        {"v_1_0603.png", menu}, {"v_1_0203.png", menu}, {"v_1_0906.png", menu},
        {"v_1_09071.png", menu}, {"v_1_0901.png", button}, {"v_1_0902.png", button},
        {"v_1_09072.png", button}, {"gct_leftarrow.png", QSize(24, 12)},
        {"gct_rightarrow.png", QSize(24, 12)}, {"SocialRate.png", menu},
        {"SocialTweet.png", menu}, {"SocialFollow.png", menu}, {"SocialLike.png", menu},
        {"SocialFriends.png", menu},
    };
    QCOMPARE(std::size(all), size_t(45));
    for (const auto &entry : all)
        QTest::newRow(entry.file) << QString::fromLatin1(entry.file) << entry.size;
}

void tst_BundlePictures::everyPictureLoads()
{
    QFETCH(QString, file);
    QFETCH(QSize, size);
    QVERIFY2(resources().exists(file), qPrintable(resources().filePath(file)));
    const QImage image = load(file);
    QVERIFY2(!image.isNull(), qPrintable(file));
    QCOMPARE(image.size(), size);
}

void tst_BundlePictures::maskFitsItsPicture_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QPoint>("inside"); // a point well within the icon's drawing
    QTest::newRow("add files") << "v_1_06091.png" << "v_1_0609Mask.png" << QPoint(12, 16);
    QTest::newRow("add folder") << "v_1_0201.png" << "v_1_0201Mask.png" << QPoint(10, 18);
    QTest::newRow("search") << "v_1_0106.png" << "v_1_0106Mask.png" << QPoint(13, 13);
    QTest::newRow("clear files") << "v_1_06081.png" << "v_1_0608Mask.png" << QPoint(12, 16);
    QTest::newRow("test") << "v_1_0507.png" << "v_1_0507Mask.png" << QPoint(16, 24);
    QTest::newRow("preferences") << "v_1_0908.png" << "v_1_0908Mask.png" << QPoint(16, 8);
    QTest::newRow("website") << "v_1_0308.png" << "v_1_0308Mask1.png" << QPoint(16, 16);
}

// A mask is black where the icon shows and white where it hides. Each toolbar icon
// leaves its corners out and shows its drawing.
void tst_BundlePictures::maskFitsItsPicture()
{
    QFETCH(QString, picture);
    QFETCH(QString, mask);
    QFETCH(QPoint, inside);
    const QImage image = load(picture);
    const QImage cut = load(mask);
    QVERIFY(!image.isNull());
    QVERIFY(!cut.isNull());
    QCOMPARE(cut.size(), image.size());
    QCOMPARE(qGray(cut.pixel(0, 0)), 255);
    QCOMPARE(qGray(cut.pixel(image.width() - 1, 0)), 255);
    QCOMPARE(qGray(cut.pixel(inside)), 0);
}

void tst_BundlePictures::calendarArrowHoldsArrowAndMask_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("left") << "gct_leftarrow.png";
    QTest::newRow("right") << "gct_rightarrow.png";
}

// The calendar cuts the file in two equal halves, the arrow on the left and its mask
// on the right: the mask half hides the corners and shows the arrow's middle.
void tst_BundlePictures::calendarArrowHoldsArrowAndMask()
{
    QFETCH(QString, file);
    const QImage image = load(file);
    QVERIFY(!image.isNull());
    QCOMPARE(image.width() % 2, 0);
    const int half = image.width() / 2;
    QCOMPARE(qGray(image.pixel(half, 0)), 255);
    QCOMPARE(qGray(image.pixel(image.width() - 1, image.height() - 1)), 255);
    QCOMPARE(qGray(image.pixel(half + half / 2, image.height() / 2)), 0);
}

QTEST_GUILESS_MAIN(tst_BundlePictures)
#include "tst_bundlepictures.moc"
