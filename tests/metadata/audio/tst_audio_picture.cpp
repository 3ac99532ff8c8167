// The embedded-picture object: temporary files, loading from files, names and decoding.

#include "TestFolders.h"
#include "metadata/audio/AudioPictureObject.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>
#include <stdexcept>

using metadata::AudioPictureObject;

namespace {

QByteArray pngBytes()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace

class AudioPictureTest : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs a format code with the suffix the temporary file should get. Code 0 gives no
    // suffix, 1 gives "jpg" and 2 gives "png".
    void temporaryFileHoldsTheBytes_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("unknown") << 0 << "";
        QTest::newRow("jpeg") << 1 << "jpg";
        QTest::newRow("png") << 2 << "png";
    }
    void temporaryFileHoldsTheBytes()
    {
        QFETCH(int, format);
        QFETCH(QString, suffix);
        AudioPictureObject picture;
        picture.format = format;
        picture.RAWPictureData = QByteArray("picture bytes");
        QString path;
        {
            // The file lives in its own scope. Once this unique_ptr is destroyed, the check after
            // the block can see whether the file on disk went with it.
            const std::unique_ptr<QTemporaryFile> file = picture.value();
            QVERIFY(file);
            path = file->fileName();
            QCOMPARE(QFileInfo(path).suffix(), suffix);
            QCOMPARE(testsupport::readFile(path), picture.RAWPictureData);
            // two files never share a name
            QVERIFY(picture.value()->fileName() != path);
        }
        // The path is checked outside the scope because the temporary file is removed once its
        // owning pointer is gone.
        QVERIFY(!QFileInfo::exists(path));
    }

    void loadsOnlyJpegAndPng()
    {
        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("cover.png"));
        const QString gif = dir.filePath(QStringLiteral("cover.gif"));
        QVERIFY(testsupport::writeFile(png, pngBytes()));
        QVERIFY(testsupport::writeFile(gif, QByteArray("GIF89a....")));

        // With an empty path the constructor loads nothing and only sets Description and Type. The
        // checks below show that setValue replaces format and bytes but keeps these two.
        AudioPictureObject picture(QString(), QStringLiteral("kept"), 7);
        picture.setValue(png);
        QCOMPARE(picture.format, 2);
        QCOMPARE(picture.RAWPictureData, pngBytes());
        QCOMPARE(picture.Description, QStringLiteral("kept"));
        QCOMPARE(picture.Type, 7);

        // A GIF is neither JPEG nor PNG, so it is skipped without an exception, and the PNG
        // already loaded stays in place.
        picture.setValue(gif);
        QCOMPARE(picture.format, 2);
        QCOMPARE(picture.RAWPictureData, pngBytes());

        // A missing file throws std::runtime_error, and the earlier format (2) is still kept.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, picture.setValue(dir.filePath(QStringLiteral("missing.jpg"))));
        QCOMPARE(picture.format, 2);
    }

    void constructorWithoutFile()
    {
        const AudioPictureObject picture(QString(), QStringLiteral("Back"), 4);
        QCOMPARE(picture.Description, QStringLiteral("Back"));
        QCOMPARE(picture.Type, 4);
        QVERIFY(picture.RAWPictureData.isEmpty());
        QCOMPARE(picture.format, 0);
    }

    // Types 0 to 20 map to names, spelled exactly as the method returns them. 21 and -1 are out of
    // range and give an empty string.
    void typeAsString_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "Other";
        QTest::newRow("3") << 3 << "Cover (front)";
        QTest::newRow("15") << 15 << "During Performace";
        QTest::newRow("17") << 17 << "A Bright Coloured Fish";
        QTest::newRow("20") << 20 << "Publisher Logo";
        QTest::newRow("21") << 21 << "";
        QTest::newRow("-1") << -1 << "";
    }
    void typeAsString()
    {
        QFETCH(int, type);
        QFETCH(QString, text);
        AudioPictureObject picture;
        picture.Type = type;
        QCOMPARE(picture.typeAsString(), text);
    }

    // Style 0 gives the long name ("JPEG") and 1 gives the short one ("JPG"). Style 2 and higher
    // give the MIME type, so 5 for PNG gives "image/png". Style -1 gives "" for JPEG but "PNG" for
    // PNG, and an unknown format reads "Unknown" at every style tested.
    void formatAsString_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("text");
        QTest::newRow("jpeg -1") << 1 << -1 << "";
        QTest::newRow("png -1") << 2 << -1 << "PNG";
        QTest::newRow("unknown -1") << 0 << -1 << "Unknown";
        QTest::newRow("jpeg 0") << 1 << 0 << "JPEG";
        QTest::newRow("jpeg 1") << 1 << 1 << "JPG";
        QTest::newRow("png 1") << 2 << 1 << "PNG";
        QTest::newRow("jpeg 2") << 1 << 2 << "image/jpeg";
        QTest::newRow("png 5") << 2 << 5 << "image/png";
        QTest::newRow("unknown 2") << 0 << 2 << "Unknown";
    }
    void formatAsString()
    {
        QFETCH(int, format);
        QFETCH(int, style);
        QFETCH(QString, text);
        AudioPictureObject picture;
        picture.format = format;
        QCOMPARE(picture.formatAsString(style), text);
    }

    void encodesAndDecodesPictures()
    {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::blue);
        // dConstructor encodes the image as JPEG (format 1), so the raw bytes begin with the JPEG
        // start-of-image marker FF D8. PictureValue decodes them back to an 8×8 image.
        const AudioPictureObject picture = AudioPictureObject::dConstructor(image, QStringLiteral("made"), 3);
        QCOMPARE(picture.format, 1);
        QVERIFY(picture.RAWPictureData.startsWith("\xFF\xD8"));
        QCOMPARE(picture.Description, QStringLiteral("made"));
        QCOMPARE(picture.Type, 3);
        QCOMPARE(picture.PictureValue().size(), QSize(8, 8));

        AudioPictureObject junk;
        junk.RAWPictureData = QByteArray("no picture");
        // Bytes that are not an image decode to a null QImage rather than failing.
        QVERIFY(junk.PictureValue().isNull());
        // A null image gives no encoded bytes and leaves format at 0.
        QCOMPARE(AudioPictureObject::dConstructor(QImage(), {}, 0).format, 0);
    }
};

// QTEST_MAIN supplies main, which runs every private slot in turn, each _data slot feeding its
// test's rows. The moc include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(AudioPictureTest)
#include "tst_audio_picture.moc"
