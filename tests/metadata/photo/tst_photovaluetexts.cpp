// The Exif value texts, the number text and the tag dictionary's names.

#include "metadata/photo/ExifTags.h"
#include "metadata/photo/ExifValueTexts.h"

#include <QSet>
#include <QtTest>

using namespace metadata::exiftags;

// Table-driven checks of valueText, numberText and the tag dictionary's lookups. Each _data slot
// fills rows that the slot of the same name without _data reads back with QFETCH.
class PhotoValueTextsTest : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a tag name, the number v with its denominator d (0 where the value is no
    // fraction), the value's own text t, any raw bytes, and the text valueText must return.
    void valueTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("v");
        QTest::addColumn<int>("d");
        QTest::addColumn<QString>("t");
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QString>("text");
        // raw comes last and defaults to empty, so only the byte-valued tags
        // (ComponentsConfiguration, FileSource, SceneType) pass it. The order the lambda streams
        // values in must match the addColumn calls above.
        const auto row = [](const char* tag, const char* name, double v, int d, const QString& t, const QString& text,
                            const QByteArray& raw = {}) {
            QTest::newRow(tag) << QString::fromLatin1(name) << v << d << t << raw << text;
        };
        // Exposure keeps the fraction where the numerator is 1 and divides otherwise: 10/2500
        // gives 0.004sec, 15/10 gives 1.5sec.
        row("exposure 1/250", "ExposureTime", 1, 250, "1/250", "1/250sec");
        row("exposure 10/2500", "ExposureTime", 10, 2500, "10/2500", "0.004sec");
        row("exposure 15/10", "ExposureTime", 15, 10, "15/10", "1.5sec");
        row("exposure 1/1", "ExposureTime", 1, 1, "1/1", "1/1sec");
        // A zero denominator gives a leading "? " before the value's own text for exposure,
        // f-number, shutter, aperture and bias. A plain focal length (50) reads without that mark.
        row("exposure 1/0", "ExposureTime", 1, 0, "1/0", "? 1/0sec");
        row("exposure as a short", "ExposureTime", 5, 0, "5", "? 5sec");
        row("f-number 28/10", "FNumber", 28, 10, "28/10", "F2.8");
        row("f-number without denominator", "FNumber", 4, 0, "4", "? F4");
        row("focal length 58/10", "FocalLength", 58, 10, "58/10", "5.8mm");
        row("focal length as a short", "FocalLength", 50, 0, "50", "50mm");
        row("subject distance 253/100", "SubjectDistance", 253, 100, "253/100", "2.53m");
        // Resolutions show the quotient as a whole number: 4000/3 = 1333.33 gives 1333.
        row("x resolution 4000/3", "XResolution", 4000, 3, "4000/3", "1333");
        row("y resolution as a short", "YResolution", 300, 0, "300", "300");
        row("focal plane x resolution 72/1", "FocalPlaneXResolution", 72, 1, "72/1", "72");
        // Compressed bits per pixel shows the quotient to 15 significant digits (2/3 gives
        // 0.666666666666667), while 0/0 keeps its own text.
        row("compressed bits 2/3", "CompressedBitsPerPixel", 2, 3, "2/3", "0.666666666666667");
        row("compressed bits 0/0", "CompressedBitsPerPixel", 0, 0, "0/0", "0/0");
        // Only the first of several listed values is used: "100, 200" gives ISO100.
        row("iso first value only", "ISOSpeedRating", 100, 0, "100, 200", "ISO100");
        // A zoom ratio of 0 reads as not used, and a zero denominator gives "inf" rather than the
        // "? " mark.
        row("digital zoom not used", "DigitalZoomRatio", 0, 100, "0/100", "Digital Zoom Not Used");
        row("digital zoom 3/2", "DigitalZoomRatio", 3, 2, "3/2", "1.5");
        row("digital zoom 1/0", "DigitalZoomRatio", 1, 0, "1/0", "inf");
        // The shutter speed is an APEX value, time = 2^-v: 8 gives 1/256sec. Here 1 gives 0.5sec
        // and -1 gives 2sec, so only values above 1 are written as a fraction.
        row("shutter 8/1", "ShutterSpeedValue", 8, 1, "8/1", "1/256sec");
        row("shutter 0/1", "ShutterSpeedValue", 0, 1, "0/1", "1sec");
        row("shutter -1/1", "ShutterSpeedValue", -1, 1, "-1/1", "2sec");
        row("shutter 1/1 is not above 1", "ShutterSpeedValue", 1, 1, "1/1", "0.5sec");
        row("shutter without denominator", "ShutterSpeedValue", 8, 0, "8", "? 8");
        // The aperture is an APEX value too, F = sqrt(2)^v: 3 gives 2.828, shown as F2.83.
        row("aperture 3/1", "ApertureValue", 3, 1, "3/1", "F2.83");
        row("aperture without denominator", "ApertureValue", 3, 0, "3", "? 3");
        row("max aperture without denominator", "MaxApertureValue", 3, 0, "3", "? F3");
        // Bias is signed and rounded to two places: 1/3 gives +0.33EV, and zero gets no sign.
        row("bias 1/3", "ExposureBiasValue", 1, 3, "1/3", "+0.33EV");
        row("bias -2/3", "ExposureBiasValue", -2, 3, "-2/3", "-0.67EV");
        row("bias 0/3", "ExposureBiasValue", 0, 3, "0/3", "0EV");
        row("bias without denominator", "ExposureBiasValue", 1, 0, "1", "? 1EV");
        // A brightness of exactly -1 reads as Unknown rather than as -1EV.
        row("brightness unknown", "BrightnessValue", -1, 1, "-1/1", "Unknown");
        row("brightness 478/100", "BrightnessValue", 478, 100, "478/100", "+4.78EV");
        // Flash is read by bits: bit 0 fired, bits 1-2 the strobe return (2 none, 3 detected),
        // bits 3-4 the mode (2 compulsory, 3 auto), bit 6 red eye. So 89 = 64 + 16 + 8 + 1 gives
        // Fired,Auto,Red Eye, and bit 5 (32) adds nothing.
        row("flash 0", "Flash", 0, 0, "0", "Did Not Fire");
        row("flash 1", "Flash", 1, 0, "1", "Fired");
        row("flash 16", "Flash", 16, 0, "16", "Did Not Fire,Compulsory");
        row("flash 24", "Flash", 24, 0, "24", "Did Not Fire,Auto");
        row("flash 31", "Flash", 31, 0, "31", "Fired,Strobe Return Detected,Auto");
        row("flash 5", "Flash", 5, 0, "5", "Fired,No Strobe Return");
        row("flash 65", "Flash", 65, 0, "65", "Fired,Red Eye");
        row("flash 89", "Flash", 89, 0, "89", "Fired,Auto,Red Eye");
        row("flash 32 (bit 5 not reported)", "Flash", 32, 0, "32", "Did Not Fire");
        // Components come from the raw bytes, one name per byte, and 0 or a byte outside the known
        // codes becomes a space: 1 2 3 0 gives "Y Cb Cr ".
        row("components 1 2 3 0", "ComponentsConfiguration", 0, 0, "&h01020300", "Y Cb Cr ", QByteArray("\1\2\3\0", 4));
        row("components RGB and junk", "ComponentsConfiguration", 0, 0, "&h04050609", "R G B ", QByteArray("\4\5\6\x09", 4));
        row("orientation 6", "Orientation", 6, 0, "6", "90 deg CCW");
        // A code with no text either keeps its plain text, as here, or gets " Not Known" after it,
        // depending on the tag.
        row("orientation 9 keeps its text", "Orientation", 9, 0, "9", "9");
        row("compression 99", "Compression", 99, 0, "99", "99 Not Known");
        row("compression 8", "Compression", 8, 0, "8", "Deflate ('Adobe style')'");
        row("compression 2", "Compression", 2, 0, "2", "CCITT modified Hufmann RLE");
        row("photometric 5", "PhotometricInterpretation", 5, 0, "5", "Separated, usually CYMK");
        row("new sub file type 1", "NewSubFileType", 1, 0, "1",
            "1 - bit values indicate type of imagegenerally within a multi image file");
        row("new sub file type 0", "NewSubFileType", 0, 0, "0", "Main Image");
        row("samples 4 keep their text", "SamplesPerPixel", 4, 0, "4", "4");
        row("resolution unit 2", "ResolutionUnit", 2, 0, "2", "inch");
        row("resolution unit 7", "ResolutionUnit", 7, 0, "7", "7 Not Known");
        row("colour space 65535", "ColorSpace", 65535, 0, "65535", "Uncalibrated");
        // -1 and 65535 are the same 16-bit pattern, so both read as Uncalibrated.
        row("colour space -1", "ColorSpace", -1, 0, "-1", "Uncalibrated");
        row("colour space 2", "ColorSpace", 2, 0, "2", "Unknown");
        row("light source 0", "LightSource", 0, 0, "0", "Auto");
        row("light source 12", "LightSource", 12, 0, "12", QString::fromUtf8("Daylight fluorescent (D 5700 \u2013 7100K)"));
        row("light source 255", "LightSource", 255, 0, "255", "other light source");
        row("exposure program 0", "ExposureProgram", 0, 0, "0", "Not Defined");
        row("metering mode 255", "MeteringMode", 255, 0, "255", "Unknown");
        // A fraction matches no code and falls to the tag's fallback text.
        row("metering fraction matches no code", "MeteringMode", 2.5, 0, "2.5", "Unknown");
        row("sensing method 6", "SensingMethod", 6, 0, "6", "6 Not Known");
        // FileSource and SceneType take their code from the raw byte, and the number alone gives
        // the same text.
        row("file source 3 by bytes", "FileSource", 0, 0, "&h03", "Digital Still Camera", "\3");
        row("file source 3 as a number", "FileSource", 3, 0, "3", "Digital Still Camera");
        row("file source 2", "FileSource", 0, 0, "&h02", "&h02 Not Known", "\2");
        row("scene type 1", "SceneType", 0, 0, "&H01", "Directly Photographed", "\1");
        row("scene type 0", "SceneType", 0, 0, "&h00", "&h00 Not Known", QByteArray(1, '\0'));
        row("scene capture 3", "SceneCaptureType", 3, 0, "3", "Night Scene");
        row("gain control 4", "GainControl", 4, 0, "4", "High Gain Down");
        row("subject distance range 0", "SubjectDistanceRange", 0, 0, "0", "Unknown");
        row("white balance 2", "WhiteBalance", 2, 0, "2", "2 Not Known");
        // A tag with no rule passes its text through unchanged.
        row("a name without a rule", "Make", 0, 0, "Canon", "Canon");
    }
    // Builds a ValueInput from the row and compares valueText's result with the expected text
    // exactly.
    void valueTexts()
    {
        QFETCH(QString, name);
        QFETCH(double, v);
        QFETCH(int, d);
        QFETCH(QString, t);
        QFETCH(QByteArray, raw);
        QFETCH(QString, text);
        ValueInput in;
        in.v = v;
        in.d = d;
        in.t = t;
        in.raw = raw;
        // The count is the number of raw bytes, or 1 where a row gives none.
        in.count = raw.isEmpty() ? 1 : raw.size();
        QCOMPARE(valueText(name, in), text);
    }

    // numberText drops trailing zeros and a bare point. It writes whole numbers up to 2^32 - 1 in
    // full, not in exponent form, and with no group separator.
    void numberTexts_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("text");
        QTest::newRow("72.0") << 72.0 << "72";
        QTest::newRow("2.80") << 2.80 << "2.8";
        QTest::newRow("0.004") << 0.004 << "0.004";
        QTest::newRow("negative") << -1.5 << "-1.5";
        // Negative zero prints as "0", not "-0".
        QTest::newRow("negative zero") << -0.0 << "0";
        QTest::newRow("2^32 - 1") << 4294967295.0 << "4294967295";
        QTest::newRow("no thousands separator") << 1234567.0 << "1234567";
    }
    void numberTexts()
    {
        QFETCH(double, x);
        QFETCH(QString, text);
        QCOMPARE(numberText(x), text);
    }

    // The dictionary holds 87 entries with distinct names. The listed names must match exactly,
    // including the mixed case of "Subsec" and "SubSec".
    void tagNames()
    {
        QCOMPARE(count(), 87);
        QSet<QString> names;
        for (int i = 0; i < count(); ++i)
            names.insert(QLatin1String(all()[i].name));
        QCOMPARE(names.size(), 87);
        for (const char* name : {"SubsecTime", "SubSecTimeOriginal", "SubsecTimeDigitized", "ISOSpeedRating", "ImageLength",
                                 "IPTC metadata", "Photoshop Image Resource Blocks", "Title", "PrintIM"})
            QVERIFY2(names.contains(QLatin1String(name)), name);
        // find returns null for a code the dictionary lacks. unknownName then writes the code in
        // upper-case hex with no leading zeros: 0x00AB gives Unknown(AB).
        QCOMPARE(QLatin1String(find(0x9003)->name), QLatin1String("DateTimeOriginal"));
        QVERIFY(!find(0x8825));
        QCOMPARE(unknownName(0x8825), QStringLiteral("Unknown(8825)"));
        QCOMPARE(unknownName(0x00AB), QStringLiteral("Unknown(AB)"));
    }
};

// QTEST_MAIN builds the application and runs every private slot. The moc include supplies the
// Q_OBJECT code for a class defined in this .cpp file.
QTEST_MAIN(PhotoValueTextsTest)
#include "tst_photovaluetexts.moc"
