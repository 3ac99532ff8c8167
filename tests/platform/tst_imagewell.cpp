/*
 * Checks that ImageWell draws its picture at its natural size, centred, and clipped when it is
 * larger than the well. Its size hint follows the picture, and an empty well draws nothing.
 * markedPicture's blue top-left pixel shows where the picture lands. rendered draws the well onto
 * white without the window background, so every blank part reads white.
 */
#include "platform/ImageWell.h"

#include <QImage>
#include <QLabel>
#include <QtTest>

using platform::ImageWell;

namespace {

// A picture of one colour with a differently coloured top-left pixel, to see where it lands.
QPixmap markedPicture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.setPixel(0, 0, qRgb(0, 0, 255));
    return QPixmap::fromImage(image);
}

QImage rendered(ImageWell& well)
{
    QImage canvas(well.size(), QImage::Format_RGB32);
    canvas.fill(Qt::white);
    // Without the window background, so blank parts of the well stay white.
    well.render(&canvas, QPoint(), QRegion(), QWidget::DrawChildren);
    return canvas;
}

} // namespace

class ImageWellTest : public QObject {
    Q_OBJECT
private slots:
    void showsItsPictureCentredAndUnscaled()
    {
        ImageWell well;
        well.resize(40, 30);
        well.setImage(markedPicture(QSize(20, 10)));
        // The offset is (40 − 20) / 2 = 10 across and (30 − 10) / 2 = 10 down.
        const QImage shown = rendered(well);
        // Centred: the picture's corner lands at (10, 10); outside it the well stays blank.
        QCOMPARE(shown.pixel(10, 10), qRgb(0, 0, 255));
        // This is the picture's last pixel: 10 + 20 − 1 across and 10 + 10 − 1 down.
        QCOMPARE(shown.pixel(29, 19), qRgb(255, 0, 0));
        // The pixels just left of, right of and below the picture stay white.
        QCOMPARE(shown.pixel(9, 10), qRgb(255, 255, 255));
        QCOMPARE(shown.pixel(30, 19), qRgb(255, 255, 255));
        QCOMPARE(shown.pixel(10, 20), qRgb(255, 255, 255));
    }

    void largerPictureIsClippedAroundItsCentre()
    {
        ImageWell well;
        well.resize(10, 10);
        QImage image(30, 30, QImage::Format_RGB32);
        image.fill(Qt::red);
        image.setPixel(10, 10, qRgb(0, 255, 0));
        well.setImage(QPixmap::fromImage(image));
        // The offset is (10 − 30) / 2 = −10, so the picture's pixel (10, 10) lands on the well's
        // (0, 0).
        QCOMPARE(rendered(well).pixel(0, 0), qRgb(0, 255, 0));
    }

    void sizeHintIsThePictureAndEmptyWellDrawsNothing()
    {
        ImageWell well;
        QCOMPARE(well.sizeHint(), QSize(0, 0));
        well.setImage(markedPicture(QSize(25, 12)));
        QCOMPARE(well.Image().size(), QSize(25, 12));
        QCOMPARE(well.sizeHint(), QSize(25, 12));

        well.resize(25, 12);
        // A null pixmap empties the well, and the well then leaves the canvas white.
        well.setImage(QPixmap());
        QVERIFY(well.Image().isNull());
        QCOMPARE(rendered(well).pixel(0, 0), qRgb(255, 255, 255));
    }

    void aWellIsNoTextControl()
    {
        ImageWell well;
        QObject* control = &well;
        // The well is not built on QLabel, so a cast to QLabel gives null.
        QVERIFY(!qobject_cast<QLabel*>(control));
    }
};

QTEST_MAIN(ImageWellTest)
#include "tst_imagewell.moc"
