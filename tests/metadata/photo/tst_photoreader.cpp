// ExifInfo over fixtures assembled byte by byte: dispatch, the JPEG and PSD containers,
// Photoshop resources, IPTC datasets, TIFF directories and field types, the store rule,
// nested walks and hostile files.

#include "PhotoFixtures.h"
#include "TestFolders.h"
#include "metadata/photo/ExifInfo.h"
#include "metadata/stream/Yield.h"

#include <QBuffer>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <malloc.h>
#include <stdexcept>

using namespace fixtures;
using metadata::ExifInfo;

namespace {

// Exposes the protected members the tests look at.
struct Probe : ExifInfo {
    using ExifInfo::DecreaseDebugLevel;
    using ExifInfo::HexStr;
    using ExifInfo::IncreaseDebugLevel;
    using ExifInfo::Instream;
    using ExifInfo::Round;
    using ExifInfo::TagBottom;
    using ExifInfo::TagComp;
    using ExifInfo::TagFormat;
    using ExifInfo::TagType;
    using ExifInfo::TagUndefined;
    using ExifInfo::TagValue;
    using ExifInfo::WriteDebug;
};

QStringList keys(const metadata::TagDict& dict)
{
    QStringList out;
    for (int i = 0; i < dict.count(); ++i)
        out << dict.key(i);
    return out;
}

const QByteArray kPath = QByteArrayLiteral("fixture");

} // namespace

class PhotoReaderTest : public QObject {
    Q_OBJECT
private slots:
    void dispatchByFirstBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("exifError");
        QTest::addColumn<QString>("iptcError");
        const QString notPhoto = QStringLiteral("Not a valid JPEG, TIFF or PSD file");
        const QString noExif = QStringLiteral("No Exif/Tiff Data found");
        const QString noIptc = QStringLiteral("No IPTC Data found");
        QTest::newRow("empty file") << QByteArray() << notPhoto << noIptc;
        QTest::newRow("text file") << QByteArray("hello, world\n") << notPhoto << noIptc;
        QTest::newRow("lower-case ii is no TIFF") << QByteArray("ii*\0\x08\0\0\0", 8) << notPhoto << noIptc;
        QTest::newRow("JPEG starting with the scan") << jpeg({}) << noExif << noIptc;
        QTest::newRow("FFD8 and junk") << QByteArray("\xFF\xD8", 2) << noExif << noIptc;
        QTest::newRow("little-endian TIFF without entries") << tiff(true, {}) << QString() << noIptc;
        QTest::newRow("lower-case exif identifier")
            << jpeg({segment(0xE1, QByteArray("exif\0\0", 6) + tiff(false, {}))}) << QString() << noIptc;
        QTest::newRow("byte-order mark XY")
            << jpeg({exifSegment(QByteArray("XY\0\x2A\0\0\0\x08", 8))}) << QStringLiteral("Not a valid JPEG or TIFF")
            << noIptc;
        QTest::newRow("43 in place of 42")
            << jpeg({exifSegment(QByteArray("MM\0\x2B\0\0\0\x08", 8))})
            << QStringLiteral("No valid Tiff 42 marker (002A/2A00)") << noIptc;
        QTest::newRow("lower-case 8bps with an empty resource section")
            << QByteArray("8bps") + psd({}).mid(4) << noExif
            << QStringLiteral("Photoshop Image Resource blocks found, but not in expected format - 8BIM block not found");
    }
    void dispatchByFirstBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, exifError);
        QFETCH(QString, iptcError);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("photo.bin"));
        QVERIFY(testsupport::writeFile(path, bytes));
        ExifInfo info;
        info.ProcessFile(path);
        QCOMPARE(info.ExifError, exifError);
        QCOMPARE(info.IPTCError, iptcError);
        QCOMPARE(info.ExifDict.count(), 0);
        QCOMPARE(info.IPTCDict.count(), 0);
        QVERIFY(info.DebugData.startsWith(QFileInfo(path).absoluteFilePath() + QLatin1Char('\n')));
        if (exifError.startsWith(QLatin1String("Not a valid JPEG, TIFF")))
            QCOMPARE(info.DebugData, QFileInfo(path).absoluteFilePath() + QLatin1Char('\n'));
    }

    void missingOrUnreadableFile_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("error");
        QTest::newRow("no file") << "none" << "No File Supplied";
        QTest::newRow("folder") << "folder" << "Problem Opening File";
        QTest::newRow("missing file") << "missing" << "Problem Opening File";
    }
    void missingOrUnreadableFile()
    {
        QFETCH(QString, which);
        QFETCH(QString, error);
        QTemporaryDir dir;
        QString path;
        if (which == QLatin1String("folder"))
            path = dir.path();
        else if (which == QLatin1String("missing"))
            path = dir.filePath(QStringLiteral("gone.jpg"));
        ExifInfo info;
        info.ExifDict.set(QStringLiteral("Stale"), QStringLiteral("x"));
        info.ProcessFile(path);
        QCOMPARE(info.ExifError, error);
        QCOMPARE(info.IPTCError, error);
        QCOMPARE(info.ExifDict.count(), 0);
        QCOMPARE(info.IPTCDict.count(), 0);
    }

    void sameTagsInBothByteOrders()
    {
        const auto block = [](bool le) {
            return tiff(le,
                        {Entry::ascii(271, "Canon"), Entry::ascii(272, "Canon EOS 40D"), Entry::num(256, 3, {300}),
                         Entry::num(282, 5, {72, 1}), Entry::num(274, 3, {6}), Entry::ascii(306, "2010:05:14 08:30:00")},
                        {Entry::num(33434, 5, {1, 250}), Entry::num(33437, 5, {28, 10}), Entry::num(34855, 3, {100, 200}),
                         Entry::ascii(36867, "2010:05:14 08:30:00"), Entry::num(40962, 4, {4000}),
                         Entry::bytes(36864, 7, 4, "0220"), Entry::num(37385, 3, {16})},
                        /*ifd1Link*/ 200);
        };
        Probe little, big;
        little.processBytes(block(true), kPath);
        big.processBytes(block(false), kPath);
        QCOMPARE(little.ExifError, QString());
        QCOMPARE(keys(little.ExifDict), keys(big.ExifDict));
        for (int i = 0; i < little.ExifDict.count(); ++i)
            QCOMPARE(little.ExifDict.valueAt(i), big.ExifDict.valueAt(i));
        // insertion order: IFD0's entries, the sub-directory's, then the offset entry
        // itself once the sub-directory is done
        QCOMPARE(keys(big.ExifDict),
                 QStringList({"Make", "Model", "ImageWidth", "XResolution", "Orientation", "DateTime", "ExposureTime",
                              "FNumber", "ISOSpeedRating", "DateTimeOriginal", "ExifImageWidth", "ExifVersion", "Flash",
                              "ExifOffset"}));
        QCOMPARE(big.ExifDict.value("make"), QStringLiteral("Canon"));
        QCOMPARE(big.ExifDict.value("ImageWidth"), QStringLiteral("300"));
        QCOMPARE(big.ExifDict.value("XResolution"), QStringLiteral("72"));
        QCOMPARE(big.ExifDict.value("Orientation"), QStringLiteral("90 deg CCW"));
        QCOMPARE(big.ExifDict.value("ExposureTime"), QStringLiteral("1/250sec"));
        QCOMPARE(big.ExifDict.value("FNumber"), QStringLiteral("F2.8"));
        QCOMPARE(big.ExifDict.value("ISOSpeedRating"), QStringLiteral("ISO100"));
        QCOMPARE(big.ExifDict.value("DateTimeOriginal"), QStringLiteral("2010:05:14 08:30:00"));
        QCOMPARE(big.ExifDict.value("ExifImageWidth"), QStringLiteral("4000"));
        QCOMPARE(big.ExifDict.value("ExifVersion"), QStringLiteral("0220"));
        QCOMPARE(big.ExifDict.value("Flash"), QStringLiteral("Did Not Fire,Compulsory"));
        // the IFD1 link is logged, never followed
        QVERIFY(big.DebugData.contains(QStringLiteral("---------- IFD1 : Link points to byte 200")));
        QVERIFY(big.DebugData.contains(QStringLiteral("TIFF/IFD0/SubIFD/ x829A # ExposureTime # 5=Unsigned Rational")));
    }

    void fieldTypes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("value");  // little-endian bytes
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("first");
        QTest::addColumn<int>("bottom");
        const QByteArray ff4("\xFF\xFF\xFF\xFF", 4);
        QTest::newRow("byte FF unsigned") << 1 << 1 << ff4.left(1) << "255" << 255.0 << 0;
        QTest::newRow("byte FF signed") << 6 << 1 << ff4.left(1) << "-1" << -1.0 << 0;
        QTest::newRow("short FFFF unsigned") << 3 << 1 << ff4.left(2) << "65535" << 65535.0 << 0;
        QTest::newRow("short FFFF signed") << 8 << 1 << ff4.left(2) << "-1" << -1.0 << 0;
        QTest::newRow("long FFFFFFFF unsigned") << 4 << 1 << ff4 << "4294967295" << 4294967295.0 << 0;
        QTest::newRow("long FFFFFFFF signed") << 9 << 1 << ff4 << "-1" << -1.0 << 0;
        QTest::newRow("two signed longs joined by ;") << 9 << 2 << ff4 + QByteArray("\x05\0\0\0", 4) << "-1; 5" << -1.0 << 0;
        QTest::newRow("two signed shorts joined by ,") << 8 << 2 << QByteArray("\xFF\xFF\x05\0", 4) << "-1, 5" << -1.0 << 0;
        QTest::newRow("two shorts inline") << 3 << 2 << QByteArray("\x01\0\x02\0", 4) << "1, 2" << 1.0 << 0;
        QTest::newRow("three shorts at an offset") << 3 << 3 << QByteArray("\x01\0\x02\0\x03\0", 6) << "1, 2, 3" << 1.0 << 0;
        QTest::newRow("four bytes inline") << 1 << 4 << QByteArray("\x01\x02\x03\x04", 4) << "1, 2, 3, 4" << 1.0 << 0;
        QTest::newRow("five bytes at an offset") << 1 << 5 << QByteArray("\x01\x02\x03\x04\x05", 5) << "1, 2, 3, 4, 5" << 1.0 << 0;
        QTest::newRow("rational 72/1") << 5 << 1 << QByteArray("\x48\0\0\0\x01\0\0\0", 8) << "72/1" << 72.0 << 1;
        QTest::newRow("rational denominator 2^31")
            << 5 << 1 << QByteArray("\x01\0\0\0\0\0\0\x80", 8) << "1/-2147483648" << 1.0 << int(0x80000000);
        QTest::newRow("signed rational -1/3") << 10 << 1 << ff4 + QByteArray("\x03\0\0\0", 4) << "-1/3" << -1.0 << 3;
        QTest::newRow("single float 1.5") << 11 << 1 << QByteArray("\0\0\xC0\x3F", 4) << "1.5" << 1.5 << 0;
        QTest::newRow("double 2.25") << 12 << 1 << QByteArray("\0\0\0\0\0\0\x02\x40", 8) << "2.25" << 2.25 << 0;
        QTest::newRow("undefined four bytes") << 7 << 4 << QByteArray("\x01\x02\xAB\x04", 4) << "&h0102AB04" << 0.0 << 0;
        QTest::newRow("ascii three letters inline") << 2 << 4 << QByteArray("abc\0", 4) << "abc" << 0.0 << 0;
        QTest::newRow("ascii five letters") << 2 << 6 << QByteArray("ABCDE\0", 6) << "ABCDE" << 0.0 << 0;
        QTest::newRow("ascii with inner NULs")
            << 2 << 8 << QByteArray("ABCDE\0\0\0", 8) << QString::fromLatin1("ABCDE\0\0", 7) << 0.0 << 0;
        QTest::newRow("ascii count 1") << 2 << 1 << QByteArray("\0", 1) << "" << 0.0 << 0;
        QTest::newRow("ascii without its terminator keeps its last letter")
            << 2 << 6 << QByteArray("ABCDEF") << "ABCDEF" << 0.0 << 0;
        QTest::newRow("date without its terminator keeps its last digit")
            << 2 << 19 << QByteArray("2005:08:13 09:47:25") << "2005:08:13 09:47:25" << 0.0 << 0;
        QTest::newRow("ascii UTF-8 stays UTF-8")
            << 2 << 7 << QByteArray("Cr\xC3\xA9me\0", 7) << QString::fromUtf8("Cr\xC3\xA9me") << 0.0 << 0;
        QTest::newRow("ascii Latin-1 when not UTF-8")
            << 2 << 6 << QByteArray("Cr\xE9me\0", 6) << QString::fromLatin1("Cr\xE9me") << 0.0 << 0;
        QTest::newRow("unknown type 13") << 13 << 1 << QByteArray("\x07\0\0\0", 4) << "" << 0.0 << 0;
    }
    void fieldTypes()
    {
        QFETCH(int, type);
        QFETCH(int, count);
        QFETCH(QByteArray, value);
        QFETCH(QString, text);
        QFETCH(double, first);
        QFETCH(int, bottom);
        // the entry under test, then one more to show the walk kept its place
        Probe info;
        info.processBytes(tiff(true, {Entry::bytes(0x1234, type, count, value), Entry::ascii(272, "After")}), kPath);
        QCOMPARE(info.ExifDict.value("Unknown(1234)"), text);
        QCOMPARE(info.ExifDict.value("Model"), QStringLiteral("After"));

        info.processBytes(tiff(true, {Entry::bytes(0x1234, type, count, value)}), kPath);
        QCOMPARE(info.TagComp, count);
        // numbers keep an element each; texts, Undefined bytes and unknown types one zero
        const bool numeric = type != 2 && type != 7 && type <= 12;
        QCOMPARE(info.TagValue.size(), numeric ? qsizetype(count) : qMin<qsizetype>(1, count));
        QCOMPARE(info.TagBottom.size(), info.TagValue.size());
        QCOMPARE(info.TagValue.value(0), first);
        QCOMPARE(info.TagBottom.value(0), bottom);
    }

    void inlineShortInBigEndianBlock()
    {
        // the short stands in the first two bytes of the value field
        Probe info;
        info.processBytes(tiff(false, {Entry::bytes(256, 3, 1, QByteArray("\x01\x2C\xEE\xEE", 4))}), kPath);
        QCOMPARE(info.ExifDict.value("ImageWidth"), QStringLiteral("300"));
    }

    void repeatedNamesJoined_data()
    {
        QTest::addColumn<QList<QByteArray>>("texts");
        QTest::addColumn<QString>("stored");
        QTest::newRow("same text ignoring case") << QList<QByteArray>{"Canon", "CANON"} << "Canon";
        QTest::newRow("two texts") << QList<QByteArray>{"A", "B"} << "A; B";
        QTest::newRow("three texts") << QList<QByteArray>{"A", "B", "C"} << "A; B; C";
        QTest::newRow("a repeat after a join is appended") << QList<QByteArray>{"A", "B", "B"} << "A; B; B";
        QTest::newRow("empty text is replaced") << QList<QByteArray>{"", "X"} << "X";
        QTest::newRow("empty after text is appended") << QList<QByteArray>{"X", ""} << "X; ";
    }
    void repeatedNamesJoined()
    {
        QFETCH(QList<QByteArray>, texts);
        QFETCH(QString, stored);
        QList<Entry> entries;
        for (const QByteArray& t : texts)
            entries << Entry::ascii(271, t);
        ExifInfo info;
        info.processBytes(tiff(true, entries), kPath);
        QCOMPARE(info.ExifDict.count(), 1);
        QCOMPARE(info.ExifDict.value("Make"), stored);
    }

    void exifOffsetWalks()
    {
        // an empty sub-directory: the offset entry keeps its own name and text, IFD0 goes on
        QByteArray block = tiff(true, {Entry::num(34665, 4, {0}), Entry::ascii(272, "M1")});
        const int subAt = block.size();
        block.replace(8 + 2 + 8, 4, number(subAt, 4, true));
        block += QByteArray(6, '\0');  // no entries, no link
        ExifInfo info;
        info.processBytes(block, kPath);
        QCOMPARE(keys(info.ExifDict), QStringList({"ExifOffset", "Model"}));
        QCOMPARE(info.ExifDict.value("Model"), QStringLiteral("M1"));
        QCOMPARE(info.ExifDict.value("ExifOffset"), QString::number(subAt));
        QCOMPARE(info.ExifError, QString());
    }

    void exifOffsetWithoutAnIntegerIsNotWalked_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<QString>("text");
        // a text-typed offset has no value; walked, it would read the TIFF header as a directory
        QTest::newRow("ascii") << tiff(true, {Entry::ascii(34665, "damaged"), Entry::ascii(272, "M1")})
                               << "damaged";
        QTest::newRow("undefined") << tiff(true, {Entry::bytes(34665, 7, 4, QByteArray("\x08\0\0\0", 4)),
                                                  Entry::ascii(272, "M1")})
                                   << "&h08000000";
        QTest::newRow("rational") << tiff(true, {Entry::num(34665, 5, {8, 1}), Entry::ascii(272, "M1")}) << "8/1";
        QTest::newRow("zero") << tiff(true, {Entry::num(34665, 4, {0}), Entry::ascii(272, "M1")}) << "0";
    }
    void exifOffsetWithoutAnIntegerIsNotWalked()
    {
        QFETCH(QByteArray, block);
        QFETCH(QString, text);
        ExifInfo info;
        info.processBytes(block, kPath);
        QCOMPARE(keys(info.ExifDict), QStringList({"ExifOffset", "Model"}));
        QCOMPARE(info.ExifDict.value("ExifOffset"), text);
        QCOMPARE(info.ExifDict.value("Model"), QStringLiteral("M1"));
    }

    void selfReferencingOffsetsEnd_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<QStringList>("keys");
        // IFD0 at 8: an Exif offset back to IFD0 itself, then Model
        QTest::newRow("offset to IFD0")
            << tiff(true, {Entry::num(34665, 4, {8}), Entry::ascii(272, "Goes on")})
            << QStringList{"ExifOffset", "Model"};
        // the sub-directory holds an offset to itself between two entries
        QByteArray loop = tiff(true, {Entry::ascii(271, "Make")},
                               {Entry::ascii(36867, "2001:01:01 00:00:00"), Entry::num(34665, 4, {0}),
                                Entry::num(40962, 4, {640})});
        // the second IFD0 entry is the offset the builder added
        const quint32 subAt = quint8(loop[8 + 2 + 12 + 8]) | quint8(loop[8 + 2 + 12 + 9]) << 8;
        const int selfEntry = subAt + 2 + 12;
        loop.replace(selfEntry + 8, 4, number(subAt, 4, true));
        QTest::newRow("sub-directory to itself")
            << loop << QStringList{"Make", "DateTimeOriginal", "ExifOffset", "ExifImageWidth"};
    }
    void selfReferencingOffsetsEnd()
    {
        QFETCH(QByteArray, block);
        QFETCH(QStringList, keys);
        ExifInfo info;
        info.processBytes(block, kPath);
        QCOMPARE(::keys(info.ExifDict), keys);
        QVERIFY(info.DebugData.contains(QStringLiteral("already walked")));
    }

    void unknownAndSpecialTags()
    {
        ExifInfo info;
        info.processBytes(tiff(false, {Entry::num(1, 3, {7}), Entry::num(34853, 4, {1234}), Entry::bytes(700, 7, 6, "<x:xmp"),
                                       Entry::num(40965, 4, {99})}),
                          kPath);
        QCOMPARE(info.ExifDict.value("Unknown(1)"), QStringLiteral("7"));
        QCOMPARE(info.ExifDict.value("Unknown(8825)"), QStringLiteral("1234"));
        QCOMPARE(info.ExifDict.value("XMP"), QStringLiteral("See XMPMetadata property"));
        QCOMPARE(info.XMPMetadata, QByteArray("<x:xmp"));
        QCOMPARE(info.ExifDict.value("ExifInteroperability"), QStringLiteral("===== IFD Not Interpreted ====="));

        // tag 700 of a type other than undefined empties the packet
        info.processBytes(tiff(false, {Entry::bytes(700, 1, 6, "<x:xmp")}), kPath);
        QCOMPARE(info.XMPMetadata, QByteArray());
        QCOMPARE(info.ExifDict.value("XMP"), QStringLiteral("See XMPMetadata property"));
    }

    void jpegWithExifAndPhotoshopIptc()
    {
        const QByteArray iptc = iptcDataset(0, QByteArray("\0\x04", 2)) + iptcDataset(25, "Sea") + iptcDataset(25, "Sky")
                                + iptcDataset(25, "sea") + iptcDataset(90, "Seattle") + iptcDataset(120, "Caption");
        const QByteArray file
            = jpeg({segment(0xE0, QByteArray("JFIF\0\x01\x01", 7)),
                    exifSegment(tiff(true, {Entry::ascii(271, "NIKON"), Entry::ascii(272, "D70")},
                                     {Entry::num(33434, 5, {10, 2500})})),
                    segment(0xE1, QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) + "<first/>"),
                    segment(0xE1, QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) + "<second packet/>"),
                    app13(resource(0x03ED, QByteArray(16, '\x01'), "res") + resource(0x0404, iptc))});
        ExifInfo info;
        info.processBytes(file, kPath);
        QCOMPARE(info.ExifError, QString());
        QCOMPARE(info.IPTCError, QString());
        QCOMPARE(info.ExifDict.value("Make"), QStringLiteral("NIKON"));
        QCOMPARE(info.ExifDict.value("ExposureTime"), QStringLiteral("0.004sec"));
        QCOMPARE(info.XMPMetadata, QByteArray("<second packet/>"));
        QCOMPARE(keys(info.IPTCDict), QStringList({"Keywords", "City", "Caption/Abstract"}));
        QCOMPARE(info.IPTCDict.value("Keywords"), QStringLiteral("Sea; Sky"));
        QCOMPARE(info.IPTCDict.value("City"), QStringLiteral("Seattle"));
        QVERIFY(info.DebugData.contains(QStringLiteral("JPEG/APP13=IPTC/8BIM/IPTC/ 0 :  : IIM Version &h0004")));
        QVERIFY(info.DebugData.contains(QStringLiteral("JPEG/APP1=Exif/IFD0/ x010F # Make")));

        // Without the log the same tags and errors are read; the log holds the name alone.
        ExifInfo quiet;
        quiet.setDebugLog(false);
        quiet.processBytes(file, kPath);
        QCOMPARE(quiet.DebugData, QString::fromLatin1(kPath) + QLatin1Char('\n'));
        QCOMPARE(quiet.ExifError, info.ExifError);
        QCOMPARE(quiet.IPTCError, info.IPTCError);
        QCOMPARE(quiet.XMPMetadata, info.XMPMetadata);
        for (const auto& [read, logged] : {std::pair{&quiet.ExifDict, &info.ExifDict}, {&quiet.IPTCDict, &info.IPTCDict}}) {
            QCOMPARE(keys(*read), keys(*logged));
            for (int i = 0; i < read->count(); ++i)
                QCOMPARE(read->valueAt(i), logged->valueAt(i));
        }
    }

    void app13WithOnlyItsIdentifier()
    {
        ExifInfo info;
        info.processBytes(jpeg({app13({})}), kPath);
        QCOMPARE(info.IPTCError, QString());
        QCOMPARE(info.IPTCDict.count(), 0);
        QVERIFY(!info.DebugData.contains(QStringLiteral("8BIM")));
    }

    void psdResources()
    {
        // names of length 0, 1 and 2; an odd XMP size keeps its pad byte; the block after a
        // little-endian Exif block is read big-endian from its right place
        const QByteArray resources = resource(0x03ED, QByteArray(4, '\x02'), "")
                                     + resource(0x03F3, QByteArray(2, '\x03'), "a")
                                     + resource(0x0422, tiff(true, {Entry::ascii(272, "PSD cam")}), "ab")
                                     + resource(0x0404, iptcDataset(5, "Title") + iptcDataset(80, "Me"))
                                     + resource(0x0424, "<xmp>");
        ExifInfo info;
        info.processBytes(psd(resources), kPath);
        QCOMPARE(info.ExifError, QString());
        QCOMPARE(info.IPTCError, QString());
        QCOMPARE(info.ExifDict.value("Model"), QStringLiteral("PSD cam"));
        QCOMPARE(info.IPTCDict.value("Object Name"), QStringLiteral("Title"));
        QCOMPARE(info.IPTCDict.value("By-line"), QStringLiteral("Me"));
        QCOMPARE(info.XMPMetadata, QByteArray("<xmp>\0", 6));
        QVERIFY(info.DebugData.contains(QStringLiteral("PSD/8BIM/ ---------- Photoshop 8BIM Image Resource Blocks : End at byte ")));
    }

    void xmpBlockPastTheEnd()
    {
        // a 0x0424 block whose size reaches past the end gives the bytes that remain
        const QByteArray file = psd(QByteArray("8BIM\x04\x24\0\0", 8) + be32(1000) + "<partial");
        ExifInfo info;
        info.processBytes(file.left(file.indexOf("<partial") + 8), kPath);
        QCOMPARE(info.XMPMetadata, QByteArray("<partial"));
    }

    void iptcDatasets_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<QString>("iptcError");
        QTest::addColumn<QStringList>("entries");  // name=value
        QTest::newRow("starts with a zero byte") << QByteArray(8, '\0') << "No IPTC Data found" << QStringList{};
        QTest::newRow("datasets then zero padding")
            << iptcDataset(90, "Oslo") + QByteArray(6, '\0') << "No IPTC Data found" << QStringList{"City=Oslo"};
        QTest::newRow("envelope record") << iptcDataset(90, "Oslo", 1) << "1C02 marker missing (4)" << QStringList{};
        QTest::newRow("not a tag marker") << QByteArray("\x1D\x02\x05\0\x01x", 6) << "1C02 marker missing (1)" << QStringList{};
        QTest::newRow("skipped record 0 then Object Name")
            << QByteArray("\x1C\0\0\0\0", 5) + iptcDataset(5, "abc") << "" << QStringList{"Object Name=abc"};
        QTest::newRow("skipped record 0 then no marker")
            << QByteArray("\x1C\0\0\0\0\x55\x02\x05\0\0", 10) << "1C02 marker missing (2)" << QStringList{};
        QTest::newRow("skipped record 0 then record 1")
            << QByteArray("\x1C\0\0\0\0\x1C\x01\x05\0\0", 10) << "1C02 marker missing (3)" << QStringList{};
        QTest::newRow("values stored before an error stay")
            << iptcDataset(110, "Credit") + iptcDataset(1, "x", 3) << "1C02 marker missing (4)"
            << QStringList{"Credit=Credit"};
        QTest::newRow("keywords de-duplicated ignoring case")
            << iptcDataset(25, "Sea") + iptcDataset(25, "Sky") + iptcDataset(25, "sea") + iptcDataset(25, "SKY") << ""
            << QStringList{"Keywords=Sea; Sky"};
        QTest::newRow("a value with the separator is its own value")
            << iptcDataset(25, "a; b") + iptcDataset(25, "B") + iptcDataset(25, "a; b") << ""
            << QStringList{"Keywords=a; b; a; b"};
        QTest::newRow("empty value replaced, empty after a value appended")
            << iptcDataset(15, "") + iptcDataset(15, "News") + iptcDataset(15, "") << ""
            << QStringList{"Category=News; "};
        QTest::newRow("dataset 0 and unlisted datasets not stored")
            << iptcDataset(0, QByteArray("\0\x02", 2)) + iptcDataset(7, "x") << "" << QStringList{};
        QTest::newRow("top-bit length taken as a plain count")
            << QByteArray("\x1C\x02\x69\x80\x00", 5) + QByteArray(0x8000, 'h') << ""
            << QStringList{"Headline=" + QString(0x8000, QLatin1Char('h'))};
        QTest::newRow("length past the block end read whole")
            << QByteArray("\x1C\x02\x5A\0\x08", 5) + "Oslo!" << "" << QStringList{"City=Oslo!"};
        QByteArray manyKeywords;
        QStringList keywords;
        for (int i = 0; i < 2500; ++i) {
            keywords << QStringLiteral("keyword %1").arg(i, 22, 10, QLatin1Char('0'));
            manyKeywords += iptcDataset(25, keywords.last().toLatin1());
        }
        QTest::newRow("joined keywords cut like a value text")
            << manyKeywords << ""
            << QStringList{"Keywords=" + keywords.join(QStringLiteral("; ")).left(metadata::ValueText::kLongestText)
                           + QStringLiteral("...")};
    }
    void iptcDatasets()
    {
        QFETCH(QByteArray, block);
        QFETCH(QString, iptcError);
        QFETCH(QStringList, entries);
        // IPTC in a TIFF directory (tag 0x83BB): the TIFF walk leaves IPTCError as the
        // reader set it
        ExifInfo info;
        QByteArray file = tiff(false, {Entry::bytes(0x83BB, 7, block.size(), block)});
        info.processBytes(file, kPath);
        QCOMPARE(info.IPTCError, iptcError);
        QStringList got;
        for (int i = 0; i < info.IPTCDict.count(); ++i)
            got << info.IPTCDict.key(i) + QLatin1Char('=') + info.IPTCDict.valueAt(i);
        QCOMPARE(got, entries);
        QCOMPARE(info.ExifDict.value("IPTC metadata"), QStringLiteral("See IPTC data"));
    }

    void iptcTagOfLongType()
    {
        // tag 0x83BB as type 4 with count 5: 20 bytes handed to the IPTC reader
        const QByteArray data = iptcDataset(90, "Bergen") + iptcDataset(55, "2000");
        QCOMPARE(data.size(), 20);
        Probe info;
        info.processBytes(tiff(true, {Entry::bytes(0x83BB, 4, 5, data)}), kPath);
        QCOMPARE(info.TagComp, 20);
        QCOMPARE(info.TagType, 7);
        QCOMPARE(info.TagFormat, QStringLiteral("Undefined"));
        QCOMPARE(info.IPTCDict.value("City"), QStringLiteral("Bergen"));
        QCOMPARE(info.IPTCDict.value("Date Created"), QStringLiteral("2000"));
        QCOMPARE(info.IPTCError, QString());
    }

    void hexStrAndDebugLevels()
    {
        QCOMPARE(Probe::HexStr(QByteArray("\0\x7F\x80", 3)), QStringLiteral("007F80"));
        QCOMPARE(Probe::HexStr(QByteArray("\xFF\xD8", 2)), QStringLiteral("FFD8"));
        QCOMPARE(Probe::HexStr({}), QString());
        Probe info;
        info.DebugData.clear();
        info.IncreaseDebugLevel(QStringLiteral("JPEG"));
        info.IncreaseDebugLevel(QStringLiteral("8BIM"));
        info.WriteDebug(QStringLiteral("x"));
        info.DecreaseDebugLevel();
        info.WriteDebug(QStringLiteral("y"));
        info.DecreaseDebugLevel();
        info.WriteDebug(QStringLiteral("z"));
        QCOMPARE(info.DebugData, QStringLiteral("JPEG/8BIM/ x\nJPEG/ y\nJPEG/ z\n"));
    }

    void rounding_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("places");
        QTest::addColumn<double>("rounded");
        QTest::newRow("2.5") << 2.5 << 0 << 3.0;
        QTest::newRow("-2.5") << -2.5 << 0 << -2.0;
        QTest::newRow("0.125") << 0.125 << 2 << 0.13;
        QTest::newRow("-0.125") << -0.125 << 2 << -0.12;
        QTest::newRow("negative places") << 3.14159 << -1 << 3.0;
    }
    void rounding()
    {
        QFETCH(double, x);
        QFETCH(int, places);
        QFETCH(double, rounded);
        QCOMPARE(Probe::Round(x, places), rounded);
    }

    // Files that once broke a reader of this kind, or that the limits exist for: each must
    // end cleanly with what could be read.
    void hostileFilesEndCleanly_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("exifError");
        const QByteArray tinyTiff("II\x2A\0\x08\0\0\0", 8);
        QTest::newRow("huge value count at an offset")
            << tiff(true, {Entry::bytes(0x1234, 4, 0xFFFFFFFFu, QByteArray())}) + QByteArray("\x10\0\0\0", 4) << "";
        QTest::newRow("count whose 32-bit byte size wraps to 0")
            << tiff(true, {Entry::bytes(0x1234, 4, 0x40000000u, QByteArray())}) << "";
        QTest::newRow("unknown type with the largest count")
            << tiff(true, {Entry::bytes(0x1234, 99, 0xFFFFFFFFu, QByteArray())}) << "";
        QTest::newRow("entry count past the end") << tinyTiff + QByteArray("\xFF\xFF", 2) << "";
        QTest::newRow("IFD0 offset past the end") << QByteArray("MM\0\x2A\x7F\xFF\xFF\xFF", 8) << "";
        QTest::newRow("negative value offset")
            << tiff(false, {Entry::bytes(0x1234, 2, 64, QByteArray("\xFF\xFF\xFF\x00", 4))}) << "";
        QTest::newRow("Exif offset past the end") << tiff(true, {Entry::num(34665, 4, {0x7FFFFFF0})}) << "";
        QTest::newRow("segment length below 2")
            << QByteArray("\xFF\xD8\xFF\xE1\0\x01\xFF\xE1\0\0", 10) << "No Exif/Tiff Data found";
        QTest::newRow("truncated Exif segment")
            << QByteArray("\xFF\xD8\xFF\xE1\x10\0Exif\0\0MM\0\x2A\0\0\0\x08\0\x05", 22) << "";
        QTest::newRow("APP1 without a zero byte")
            << QByteArray("\xFF\xD8\xFF\xE1\0\x06" "abcd\xFF\xDA\0\x02", 14) << "No Exif/Tiff Data found";
        QTest::newRow("resource size past the end") << psd(QByteArray("8BIM\x04\x04\0\0", 8) + be32(0xFFFFFFFFu) + iptcDataset(5, "x"))
                                                    << "No Exif/Tiff Data found";
    }
    void hostileFilesEndCleanly()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, exifError);
        ExifInfo info;
        info.processBytes(bytes, kPath);
        QCOMPARE(info.ExifError, exifError);
    }

    void nestedPhotoshopBlocksAreBounded()
    {
        // IFD0 holds tag 0x8649 whose resource 0x0422 holds a TIFF block whose IFD0 offset
        // leads back to the enclosing IFD0: walked once, never again
        QByteArray inner = QByteArray("MM\0\x2A", 4) + be32(0);  // offset patched below
        QByteArray res = resource(0x0422, inner);
        QByteArray block = tiff(false, {Entry::bytes(0x8649, 1, res.size(), res), Entry::ascii(272, "Outer")});
        const int innerAt = block.indexOf(QByteArray("MM\0\x2A", 4), 4);
        QVERIFY(innerAt > 0);
        block.replace(innerAt + 4, 4, be32(quint32(8 - innerAt)));  // wraps to IFD0 at byte 8
        ExifInfo info;
        info.processBytes(block, kPath);
        QCOMPARE(info.ExifDict.value("Model"), QStringLiteral("Outer"));
        QCOMPARE(info.ExifDict.value("Photoshop Image Resource Blocks"), QStringLiteral("See IPTC data"));
        QVERIFY(info.DebugData.contains(QStringLiteral("---------- IFD0 : directory at byte 8 already walked")));
    }

    void manyOffsetsToOneDirectoryStayLinear()
    {
        // 2000 Exif offset entries all pointing at one sub-directory of 2000 entries: the
        // sub-directory is walked once, not 2000 times
        QList<Entry> sub;
        for (int i = 0; i < 2000; ++i)
            sub << Entry::num(40962, 4, {i});
        QList<Entry> offsets;
        for (int i = 0; i < 1999; ++i)
            offsets << Entry::num(34665, 4, {0});
        QByteArray block = tiff(true, offsets, sub);
        const int lastOffsetField = 8 + 2 + 1999 * 12 + 8;
        const QByteArray subAt = block.mid(lastOffsetField, 4);
        for (int i = 0; i < 1999; ++i)
            block.replace(8 + 2 + i * 12 + 8, 4, subAt);
        ExifInfo info;
        info.processBytes(block, kPath);
        QCOMPARE(info.ExifDict.count(), 2);
        QCOMPARE(info.ExifDict.value("ExifImageWidth").count(QLatin1Char(';')), 1999);
        QCOMPARE(info.DebugData.count(QStringLiteral("already walked")), 1999);
    }

    void manyUnknownTypeEntriesStayLinear()
    {
        // 2000 entries of an unknown type with the largest count, ahead of 100 KB of bytes:
        // nothing is read for them, and each keeps a single zero element, not one per byte
        // left
        QList<Entry> entries;
        for (int i = 0; i < 2000; ++i)
            entries << Entry::bytes(0x1234, 99, 0xFFFFFFFFu, QByteArray(4, '\0'));
        const QByteArray block = tiff(true, entries) + QByteArray(100 * 1024, 'x');
        Probe info;
        info.processBytes(block, kPath);
        QCOMPARE(info.ExifError, QString());
        const QRegularExpression entryLine(QStringLiteral("x1234 # [^#]*# 99=[^*]*\\* (\\d+) #"));
        QCOMPARE(info.DebugData.count(entryLine), 2000);
        QVERIFY(info.TagComp > 100 * 1024);
        QCOMPARE(info.TagValue, QList<double>{0});
        QCOMPARE(info.TagBottom, QList<qint32>{0});
    }

    void offsetsIntoASharedRegionStayLinear()
    {
        // 65,535 Exif offsets two bytes apart into one region of large Undefined values: few
        // directories are walked, and the text made (values, joins and the debug log) stays
        // within a small multiple of the file's size
        const QByteArray block = sharedRegionExifOffsets(2 * 1024 * 1024);
        ExifInfo info;
        info.processBytes(block, kPath);
        QCOMPARE(info.ExifError, QString());
        const qsizetype walked = info.DebugData.count(QStringLiteral("Exif SubIFD : starts at byte"));
        QVERIFY2(walked >= 1 && walked <= 64, qPrintable(QString::number(walked)));
        QVERIFY(info.DebugData.contains(QStringLiteral("directories in one file")));
        qint64 text = info.DebugData.size();
        for (int i = 0; i < info.ExifDict.count(); ++i)
            text += info.ExifDict.key(i).size() + info.ExifDict.valueAt(i).size();
        QVERIFY2(text < 4 * block.size(), qPrintable(QString::number(text)));
    }

    // A value text keeps at most its first 65,536 characters, then "..."; one that fits is
    // kept whole, and a joined text is cut like a single one.
    void longValueTextsAreCut_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        const qsizetype longest = metadata::ValueText::kLongestText;
        const auto cut = [longest](const QString& full) { return full.left(longest) + QStringLiteral("..."); };
        const auto numbers = [](int count, qint64 value) { return QList<qint64>(count, value); };
        const auto joined = [](int count, const QString& piece) {
            return QStringList(count, piece).join(QStringLiteral(", "));
        };
        const QString unknown = QStringLiteral("Unknown(1234)");

        QTest::newRow("Undefined that fits") << tiff(true, {Entry::bytes(0x1234, 7, 32767, QByteArray(32767, '\xAB'))})
                                             << unknown << QStringLiteral("&h") + QString(QStringLiteral("AB")).repeated(32767);
        QTest::newRow("long Undefined") << tiff(true, {Entry::bytes(0x1234, 7, 40000, QByteArray(40000, '\xAB'))})
                                        << unknown << QStringLiteral("&h") + QString(QStringLiteral("AB")).repeated(32767) + QStringLiteral("...");
        QTest::newRow("ASCII that fits") << tiff(true, {Entry::ascii(0x1234, QByteArray(longest, 'a'))}) << unknown
                                         << QString(longest, QLatin1Char('a'));
        QTest::newRow("long ASCII") << tiff(true, {Entry::ascii(0x1234, QByteArray(70000, 'a'))}) << unknown
                                    << cut(QString(70000, QLatin1Char('a')));
        // A cut that would split a surrogate pair leaves no half character: U+FFFD stands for it.
        QTest::newRow("long UTF-8 cut inside a pair")
            << tiff(true, {Entry::ascii(0x1234, QByteArray(longest - 1, 'a') + QByteArray("\xF0\x9F\x98\x80").repeated(10))})
            << unknown << QString(longest - 1, QLatin1Char('a')) + QChar(QChar::ReplacementCharacter) + QStringLiteral("...");
        QTest::newRow("bytes that fit") << tiff(true, {Entry::num(0x1234, 1, numbers(20000, 7))}) << unknown
                                        << joined(20000, QStringLiteral("7"));
        QTest::newRow("many bytes") << tiff(true, {Entry::num(0x1234, 1, numbers(30000, 7))}) << unknown
                                    << cut(joined(30000, QStringLiteral("7")));
        QTest::newRow("many rationals") << tiff(true, {Entry::num(0x1234, 5, numbers(40000, 3))}) << unknown
                                        << cut(joined(20000, QStringLiteral("3/3")));
        QTest::newRow("long ComponentsConfiguration")
            << tiff(true, {}, {Entry::bytes(37121, 7, 30000, QByteArray(30000, '\x02'))})
            << QStringLiteral("ComponentsConfiguration") << cut(QStringLiteral("Cb ").repeated(30000));
        QTest::newRow("joined texts")
            << tiff(true, {Entry::ascii(270, QByteArray(40000, 'a')), Entry::ascii(270, QByteArray(40000, 'b')),
                           Entry::ascii(270, QByteArray(10, 'c'))})
            << QStringLiteral("ImageDescription")
            << cut(QString(40000, QLatin1Char('a')) + QStringLiteral("; ") + QString(40000, QLatin1Char('b')));
        QByteArray later(40000, '\xAB');
        later[35000] = '\x01';
        QTest::newRow("Undefined values equal as far as shown")
            << tiff(true, {Entry::bytes(37500, 7, 40000, QByteArray(40000, '\xAB')), Entry::bytes(37500, 7, 40000, later)})
            << QStringLiteral("MakerNote") << QStringLiteral("&h") + QString(QStringLiteral("AB")).repeated(32767) + QStringLiteral("...");
    }
    void longValueTextsAreCut()
    {
        QFETCH(QByteArray, block);
        QFETCH(QString, key);
        QFETCH(QString, text);
        ExifInfo info;
        info.processBytes(block, kPath);
        QCOMPARE(info.ExifError, QString());
        QCOMPARE(info.ExifDict.value(key), text);
    }

    // A cut value's text is made from the bytes its cut keeps: only those are read, whether
    // they are UTF-8 is judged on them, and the stored text holds no more than it shows.
    void longValuesReadOnlyWhatTheirTextShows_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        const auto cut = [](const QString& full) {
            return full.left(metadata::ValueText::kLongestText) + QStringLiteral("...");
        };
        const QByteArray letters = QByteArray("\xC3\xA9").repeated(150000);
        QTest::newRow("text with a bad byte after its cut")
            << tiff(true, {Entry::bytes(270, 2, 300001, letters + "\xFF")}) << "ImageDescription"
            << cut(QString::fromUtf8(letters));
        QTest::newRow("text whose read ends inside a character")
            << tiff(true, {Entry::bytes(270, 2, 300002, 'a' + letters + '\0')}) << "ImageDescription"
            << cut(QLatin1Char('a') + QString::fromUtf8(letters));
        QTest::newRow("version tag with a bad byte after its cut")
            << tiff(true, {Entry::bytes(36864, 7, 300001, letters + "\xFF")}) << "ExifVersion"
            << cut(QString::fromUtf8(letters));
        QTest::newRow("Undefined value of a megabyte")
            << tiff(true, {Entry::bytes(0x1234, 7, 1 << 20, QByteArray(1 << 20, '\x5A'))}) << "Unknown(1234)"
            << cut(QStringLiteral("&h") + QStringLiteral("5A").repeated(40000));
        // a short value far beyond what the stream reads ahead of the directory
        QByteArray far = tiff(true, {Entry::bytes(0x1234, 5, 1, QByteArray(8, '\0'))});
        far.replace(8 + 2 + 8, 4, number(200000, 4, true));
        far += QByteArray(200000 - far.size(), '\0') + number(3, 4, true) + number(4, 4, true);
        QTest::newRow("fraction far from its directory") << far << "Unknown(1234)" << "3/4";
    }
    void longValuesReadOnlyWhatTheirTextShows()
    {
        QFETCH(QByteArray, block);
        QFETCH(QString, key);
        QFETCH(QString, text);
        Probe info;
        info.processBytes(block, kPath);
        const QString value = info.ExifDict.value(key);
        QCOMPARE(value, text);
        QVERIFY2(value.capacity() < value.size() + 16, qPrintable(QString::number(value.capacity())));
        QVERIFY(info.TagUndefined.size() <= metadata::ValueText::kTextBytes);
        if (info.TagType == 7 && key.startsWith(QLatin1String("Unknown")))
            QCOMPARE(info.TagUndefined.size(), metadata::TagDict::kHexBytesKept);

        // a file reads the same, its values read past the stream's buffer
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("long.tif"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(block) == block.size());
        file.close();
        ExifInfo fromFile;
        fromFile.ProcessFile(path);
        QCOMPARE(fromFile.ExifDict.value(key), text);
    }

    void valueTextBeyondTheFileBudgetIsTheCutMark()
    {
        // forty long texts over one region of 70 KB, then a short text and an IPTC block: the
        // file's budget holds a few of the long texts; the value that does not fit, and every
        // one after it, reads as the cut mark alone
        QList<Entry> entries;
        for (int i = 0; i < 40; ++i)
            entries << Entry::bytes(quint16(0xC000 + i), 2, 70000, QByteArray(4, '\0'));
        entries << Entry::ascii(271, "Can") << Entry::bytes(0x83BB, 7, 9, iptcDataset(90, "Oslo"));
        QByteArray block = tiff(true, entries);
        const qsizetype regionAt = block.size();
        for (int i = 0; i < 40; ++i)
            block.replace(8 + 2 + 12 * i + 8, 4, number(quint32(regionAt), 4, true));
        block += QByteArray("region ").repeated(10000);
        ExifInfo info;
        info.processBytes(block, kPath);

        const QString full = QString::fromLatin1(block.mid(regionAt, metadata::ValueText::kLongestText)) + QStringLiteral("...");
        int kept = 0;
        while (kept < 40 && info.ExifDict.value(QStringLiteral("Unknown(%1)").arg(0xC000 + kept, 0, 16).toUpper()) == full)
            ++kept;
        QVERIFY2(kept >= 1 && kept < 40, qPrintable(QString::number(kept)));
        for (int i = kept; i < 40; ++i)
            QCOMPARE(info.ExifDict.value(QStringLiteral("Unknown(%1)").arg(0xC000 + i, 0, 16).toUpper()), QStringLiteral("..."));
        QCOMPARE(info.ExifDict.value("Make"), QStringLiteral("..."));
        QCOMPARE(info.IPTCDict.value("City"), QStringLiteral("..."));
        QCOMPARE(info.ExifError, QString());
    }

    // A list of numbers keeps the elements its text shows, each read and kept only once the
    // file's budget has granted it: a list the budget has no room for takes no room at all.
    void numberListsFillOnlyWhatTheBudgetGrants()
    {
        // 100,000 bytes of 7: each element's text "7, " takes three characters, so the
        // 21,847th is the last one before the cut
        Probe kept;
        kept.processBytes(tiff(true, {Entry::num(0x1234, 1, QList<qint64>(100000, 7))}), kPath);
        QVERIFY(kept.ExifDict.value("Unknown(1234)").endsWith(QStringLiteral("7, 7, 7...")));
        QCOMPARE(kept.TagValue.size(), 21847);
        QCOMPARE(kept.TagBottom.size(), 21847);

        // forty texts of 70,000 bytes over one region spend the file's budget; the doubles
        // after them, counted to the end of the file, read as the cut mark alone, and no room
        // is taken for their elements
        QList<crafted::RegionValue> values;
        for (int i = 0; i < 40; ++i)
            values.append({quint16(0xC000 + i), 2, 70000, 0});
        values.append({0xC100, 12, 0xFFFFFFFFu, 0});
        Probe spent;
        spent.processBytes(crafted::valuesInRegion(values, QByteArray("region ").repeated(10000), 0), kPath);
        QCOMPARE(spent.ExifDict.value("Unknown(C100)"), QStringLiteral("..."));
        QVERIFY(spent.TagValue.isEmpty() && spent.TagBottom.isEmpty());
        QVERIFY2(spent.TagValue.capacity() < 64 && spent.TagBottom.capacity() < 64,
                 qPrintable(QString::number(spent.TagValue.capacity())));
    }

    // However large the file, the value text of one read stops at 4 Mi characters: in a TIFF
    // of 2.5 MB, a hundred texts of 65,536 characters over one shared region keep 64 of them.
    void valueTextStopsAtItsFixedBound()
    {
        QList<crafted::RegionValue> values;
        for (int i = 0; i < 100; ++i)
            values.append({quint16(0xC000 + i), 2, 65537, 0});
        const QByteArray block = crafted::valuesInRegion(values, QByteArray(65536, 'a') + '\0', 2500 * 1000);
        ExifInfo info;
        info.processBytes(block, kPath);
        const QString whole(65536, QLatin1Char('a'));
        int kept = 0;
        for (int i = 0; i < 100; ++i) {
            const QString value = info.ExifDict.value(QStringLiteral("Unknown(%1)").arg(0xC000 + i, 0, 16).toUpper());
            QVERIFY(value == whole || value == QStringLiteral("..."));
            kept += value == whole;
        }
        QCOMPARE(kept, 64);
    }

    // However large the file, the value bytes of one read stop at 32 MiB: in a TIFF of 9 MiB,
    // 32 XMP packets of 1 MiB less 1 KB are read with a short text after them; a 33rd packet
    // passes the bound, and it and every value after it read as nothing (an XMP packet) or the
    // cut mark (a text).
    void valueBytesStopAtTheirFixedBound_data()
    {
        QTest::addColumn<int>("packets");
        QTest::addColumn<bool>("allRead");
        QTest::newRow("32 packets") << 32 << true;
        QTest::newRow("33 packets") << 33 << false;
    }
    void valueBytesStopAtTheirFixedBound()
    {
        QFETCH(int, packets);
        QFETCH(bool, allRead);
        constexpr quint32 kPacket = (1 << 20) - 1024;
        constexpr quint32 kStep = 4096;
        // each packet starts kStep bytes after the one before, with its number
        QByteArray region(kPacket + kStep * packets, 'x');
        for (int i = 0; i < packets; ++i)
            region.replace(i * kStep, 4, number(i, 4, true));
        QList<crafted::RegionValue> values;
        for (int i = 0; i < packets; ++i)
            values.append({700, 7, kPacket, quint32(i * kStep)});
        values.append({271, 2, 6, quint32(region.size())});
        region += QByteArray("Canon", 6);
        ExifInfo info;
        info.processBytes(crafted::valuesInRegion(values, region, 9 << 20), kPath);
        QCOMPARE(info.XMPMetadata, allRead ? region.mid((packets - 1) * kStep, kPacket) : QByteArray());
        QCOMPARE(info.ExifDict.value("Make"), allRead ? QStringLiteral("Canon") : QStringLiteral("..."));
    }

    // A walk that goes back and forth between a directory and what its entries point to far from
    // it keeps the directory in one read buffer while the other follows the far reads: reading on
    // from where it stands there, forward or back, grows the far buffer, and a jump takes a small
    // window. A file of tens of thousands of such entries is read no more than a few times over,
    // in reads of 16 KB on average where the targets follow one another, also at distances that a
    // small window does not reach and in files of tens of megabytes, the directory before its
    // values or after them. Where the targets are scattered, a file of a few megabytes is taken
    // whole after a thousand small reads; a larger one is never held whole, and each of its far
    // values costs a small read. Values that keep stepping forward around the file cost a small
    // read each once the file has been read a few times over.
    void farBlocksAndValuesAreReadAFewTimesOver_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<bool>("inIptc"); // where the checked value is kept
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("mostReads");
        QTest::addColumn<qint64>("mostHeld"); // the largest read
        using crafted::Order;
        constexpr qint64 kMiB = 1 << 20;
        constexpr qint64 kEntries = 65535;
        // reads of 16 KB on average, and a thousand small ones besides where the file is small
        // and its targets jump about, or one for each far value where it is large
        const auto inBuffers = [](qint64 size) { return size / (16 * 1024); };
        const auto smallScattered = [&](qint64 size) { return inBuffers(size) + 1000; };
        const auto largeScattered = [&](qint64 size) { return inBuffers(size) + kEntries; };
        // the last entry's rational, its numerator and denominator where its offset points
        const auto lastRational = [](const QByteArray& block) {
            const auto le32 = [&block](qsizetype from) {
                return quint32(uchar(block.at(from))) | quint32(uchar(block.at(from + 1))) << 8
                       | quint32(uchar(block.at(from + 2))) << 16 | quint32(uchar(block.at(from + 3))) << 24;
            };
            const qsizetype at = le32(le32(4) + 2 + 12 * (kEntries - 1) + 8);
            return QString::number(le32(at)) + QLatin1Char('/') + QString::number(qint32(le32(at + 4)));
        };
        const auto addRationals = [&](const QByteArray& name, const QByteArray& block, qint64 mostReads,
                                      qint64 mostHeld) {
            QTest::newRow(name.constData())
                << block << false << "Unknown(FFFF)" << lastRational(block) << mostReads << mostHeld;
        };
        const struct {
            Order order;
            const char* name;
        } orders[] = {{Order::Forward, " in order"}, {Order::Reversed, " reversed"}, {Order::Scattered, " scattered"}};
        for (const auto& [order, name] : orders) {
            const qint64 mostReads = order == Order::Scattered ? smallScattered(kMiB) : inBuffers(kMiB);
            QTest::newRow(QByteArray("IPTC blocks") + name) << crafted::farBlocks(kMiB, 0x83BB, 32767, order) << true
                                                           << "Keywords" << "Keyword" << mostReads << kMiB;
            QTest::newRow(QByteArray("resource blocks") + name)
                << crafted::farBlocks(kMiB, 0x8649, 32767, order) << false << "Photoshop Image Resource Blocks"
                << "See IPTC data" << mostReads << kMiB;
            addRationals(QByteArray("rationals") + name, crafted::sharedRegion(kMiB, 5, 1, order), mostReads, kMiB);
        }
        addRationals("rationals scattered, 2 MiB", crafted::sharedRegion(2 * kMiB, 5, 1, Order::Scattered),
                     smallScattered(2 * kMiB), 2 * kMiB);
        addRationals("rationals scattered, 4 MiB", crafted::sharedRegion(4 * kMiB, 5, 1, Order::Scattered),
                     smallScattered(4 * kMiB), 4 * kMiB);
        // the largest file whose reading jumps about that is taken whole
        addRationals("rationals scattered, 8 MiB", crafted::sharedRegion(8 * kMiB, 5, 1, Order::Scattered),
                     smallScattered(8 * kMiB), 8 * kMiB);
        // past the size up to which a file whose reading jumps about is taken whole: held in
        // buffers, never whole (no read takes a tenth of it)
        addRationals("rationals in order, 12 MiB", crafted::sharedRegion(12 * kMiB, 5, 1, Order::Forward),
                     inBuffers(12 * kMiB), 12 * kMiB / 10);
        addRationals("rationals in order before their directory, 20 MiB",
                     crafted::valuesBeforeDirectory(20 * kMiB, Order::Forward), inBuffers(20 * kMiB), 20 * kMiB / 10);
        addRationals("rationals scattered before their directory, 24 MiB",
                     crafted::valuesBeforeDirectory(24 * kMiB, Order::Scattered), largeScattered(24 * kMiB),
                     24 * kMiB / 10);
        addRationals("rationals striding, 12 MiB", crafted::sharedRegion(12 * kMiB, 5, 1, Order::Striding),
                     largeScattered(12 * kMiB), 12 * kMiB / 10);
        // A value larger than a read buffer is read past the buffers after what a buffer holds of
        // its start, and a buffer that holds the whole file holds far more than the value: it
        // gives the value's bytes and no more.
        constexpr int kRationals = 2000;
        constexpr quint32 kValueBytes = 100000;
        const QByteArray scatteredThenLarge = crafted::scatteredThenLargeValue(4 * kMiB, kRationals, kValueBytes);
        const qint64 valueAt = 8 + 2 + 12 * (kRationals + 1) + 4 + crafted::kLargeValueAt;
        QTest::newRow("rationals scattered, then a value of 100,000 bytes, 4 MiB")
            << scatteredThenLarge << false << "ExifVersion"
            << metadata::ValueText::fromBytes(scatteredThenLarge.mid(valueAt, kValueBytes), true)
            << smallScattered(4 * kMiB) << 4 * kMiB;
    }
    void farBlocksAndValuesAreReadAFewTimesOver()
    {
        QFETCH(QByteArray, block);
        QFETCH(bool, inIptc);
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(qint64, mostReads);
        QFETCH(qint64, mostHeld);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("far.tif"));
        QVERIFY(testsupport::writeFile(path, block));
        Probe info;
        info.setDebugLog(false);
        info.ProcessFile(path);
        QCOMPARE(info.ExifError, QString());
        QCOMPARE((inIptc ? info.IPTCDict : info.ExifDict).value(key), text);
        QVERIFY2(info.Instream->bytesRead() <= 4 * block.size(), qPrintable(QString::number(info.Instream->bytesRead())));
        QVERIFY2(info.Instream->fileReads() <= mostReads, qPrintable(QString::number(info.Instream->fileReads())));
        QVERIFY2(info.Instream->largestRead() <= mostHeld, qPrintable(QString::number(info.Instream->largestRead())));
    }

    void directoriesLinkedTwiceAreWalkedOnce()
    {
        // five directories linked in a loop by Exif offsets, each with a text to the end of the
        // file: each is walked once, and the link back to IFD0 ends the walk
        const QByteArray block = crafted::directoryChain(4096, 5);
        ExifInfo info;
        info.processBytes(block, kPath);
        QCOMPARE(keys(info.ExifDict), QStringList({"Unknown(C100)", "Unknown(C101)", "Unknown(C102)", "Unknown(C103)",
                                                   "Unknown(C104)", "ExifOffset"}));
        QCOMPARE(info.DebugData.count(QStringLiteral("Exif SubIFD : starts at byte")), 4);
        QCOMPARE(info.DebugData.count(QStringLiteral("directory at byte 8 already walked")), 1);
        // the texts start a byte apart after the five 30-byte directories
        QCOMPARE(info.ExifDict.value("Unknown(C104)"), metadata::textFromBytes(block.mid(8 + 5 * 30 + 4)));
    }

    void repeatedIptcDatasetsAreBounded()
    {
        // a block of 30,000 Keywords datasets holds more than the file's entry budget: the
        // reading stops there with what it stored
        QByteArray repeated = iptcDataset(25, "a").repeated(30000);
        ExifInfo info;
        info.processBytes(tiff(false, {Entry::bytes(0x83BB, 7, repeated.size(), repeated)}), kPath);
        QCOMPARE(info.IPTCDict.value("Keywords"), QStringLiteral("a"));
        QVERIFY(info.DebugData.contains(QStringLiteral("more datasets than the file's size holds")));

        // 1000 IPTC entries that start a dataset apart in one block of 20,000: each block is
        // new, but together they read no more datasets than the file's entry budget
        repeated = iptcDataset(25, "a").repeated(20000);
        QList<Entry> entries;
        for (int i = 0; i < 1000; ++i)
            entries << Entry::bytes(0x83BB, 7, repeated.size() - 6 * i, QByteArray(4, '\0'));
        QByteArray block = tiff(true, entries);
        const qsizetype blockAt = block.size();
        for (int i = 0; i < 1000; ++i)
            block.replace(8 + 2 + 12 * i + 8, 4, number(quint32(blockAt + 6 * i), 4, true));
        block += repeated;
        qint64 yields = 0;
        metadata::setYieldFunction([&yields] { ++yields; });
        ExifInfo shifted;
        shifted.processBytes(block, kPath);
        metadata::setYieldFunction({});
        QCOMPARE(shifted.IPTCDict.value("Keywords"), QStringLiteral("a"));
        // one yield per record of the budget, and one more for each block where it ends
        QVERIFY2(yields <= 256 + block.size() / 12 + 1000, qPrintable(QString::number(yields)));
    }

    // The folded pieces of the IPTC texts, kept for telling a repeat, are charged to the text
    // budget with what they cost in memory: an IPTC block of 2.5 MB of distinct two-character
    // pieces holds no more than the budget's fixed bound (4 Mi characters, 8 MiB) and a quarter
    // more. The first texts keep their pieces; once the budget is spent, the values after them
    // read as the cut mark alone.
    void iptcPiecesAreChargedWhatTheyCost()
    {
#ifdef ZV_SANITIZE
        QSKIP("the sanitizers' allocator gives no heap figures: the heap is measured without them");
#endif
        const QByteArray iptc = crafted::iptcPieces(2500 * 1000);
        const QByteArray block = crafted::valuesInRegion({{0x83BB, 7, quint32(iptc.size()), 0}}, iptc, 0);
        // the heap in use: small blocks and the large ones the allocator maps on their own
        const auto heap = [] {
            const struct mallinfo2 info = mallinfo2();
            return qint64(info.uordblks + info.hblkhd);
        };
        const qint64 before = heap();
        ExifInfo info;
        info.setDebugLog(false);
        info.processBytes(block, kPath);
        const qint64 held = heap() - before;
        QVERIFY2(held <= 10 * 1024 * 1024, qPrintable(QString::number(held)));
        const int firstLength = uchar(iptc.at(3)) << 8 | uchar(iptc.at(4));
        QCOMPARE(info.IPTCDict.value("Object Name"), QString::fromLatin1(iptc.mid(5, firstLength)));
        QCOMPARE(info.IPTCDict.value("Writer/Editor"), QStringLiteral("..."));
        QCOMPARE(info.IPTCError, QString());
    }

    void offsetsIntoTheirOwnDirectoryStayBounded()
    {
        // 64 Exif offsets two bytes apart into IFD0's own entries: every target is a
        // directory not walked before, read out of step with the entries, so each declares
        // thousands of entries and some hold values that run over the rest of the file. The
        // walk visits no more entries than the file's size holds (one yield per entry, and
        // one per 4096 elements of a long value), a value longer than the longest text is cut
        // with the cut mark, and the ordinary tags read as in any file
        const QList<Entry> ordinary = {Entry::ascii(271, "Crafted"), Entry::ascii(272, "Offsets Cam"),
                                       Entry::num(274, 3, {6}), Entry::num(282, 5, {72, 1})};
        const QByteArray block = exifOffsetsIntoOwnEntries(256 * 1024, 64, ordinary);
        qint64 yields = 0;
        metadata::setYieldFunction([&yields] { ++yields; });
        ExifInfo info;
        info.processBytes(block, kPath);
        metadata::setYieldFunction({});
        QCOMPARE(info.ExifError, QString());
        QVERIFY2(yields <= block.size() / 12 + 1024, qPrintable(QString::number(yields)));

        QCOMPARE(info.ExifDict.value("Make"), QStringLiteral("Crafted"));
        QCOMPARE(info.ExifDict.value("Model"), QStringLiteral("Offsets Cam"));
        QCOMPARE(info.ExifDict.value("Orientation"), QStringLiteral("90 deg CCW"));
        QCOMPARE(info.ExifDict.value("XResolution"), QStringLiteral("72"));
        QVERIFY(info.ExifDict.value("ExifOffset").startsWith(QStringLiteral("8; 10; 12")));

        const qsizetype cutLength = metadata::ValueText::kLongestText + 3;
        int cut = 0;
        for (int i = 0; i < info.ExifDict.count(); ++i) {
            const QString value = info.ExifDict.valueAt(i);
            QVERIFY2(value.size() <= cutLength, qPrintable(info.ExifDict.key(i)));
            if (value.size() == cutLength && value.endsWith(QStringLiteral("...")))
                ++cut;
        }
        QVERIFY(cut >= 1);
    }

    void walksGiveOtherThreadsATurn()
    {
        // a yield per entry at least; a yield that throws (a stopped thread) ends the walk
        // with the entries stored before it
        int yields = 0;
        metadata::setYieldFunction([&yields] { ++yields; });
        const QByteArray block = tiff(true, {Entry::ascii(271, "Make"), Entry::ascii(272, "Model")},
                                      {Entry::num(40962, 4, {640})});
        ExifInfo info;
        info.processBytes(jpeg({exifSegment(block)}), kPath);
        QVERIFY2(yields >= 4, qPrintable(QString::number(yields)));

        int left = 2;
        metadata::setYieldFunction([&left] {
            if (--left == 0)
                throw std::runtime_error("stopped");
        });
        ExifInfo stopped;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, stopped.processBytes(block, kPath));
        metadata::setYieldFunction({});
        QCOMPARE(keys(stopped.ExifDict), QStringList({"Make"}));
    }

    void fileWrittenByExiftool()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("written.jpg"));
        const testsupport::ToolRun written = testsupport::jpegByExiftool(
            path, {"-Make=Zorvane Labs", "-Model=Test Cam", "-Orientation#=8", "-ExposureTime=1/125", "-FNumber=5.6",
                   "-ISO=400", "-EXIF:Flash#=25", "-EXIF:LightSource#=21", "-DateTimeOriginal=2010:05:14 08:30:00",
                   "-IPTC:Keywords=Sea", "-IPTC:Keywords=Sky", "-IPTC:City=Tromsø", "-XMP:Title=Fjord"},
            QSize(64, 48));
        if (written == testsupport::ToolRun::Missing)
            QSKIP("exiftool is not installed");
        QCOMPARE(written, testsupport::ToolRun::Ok);
        ExifInfo info;
        info.ProcessFile(path);
        QCOMPARE(info.ExifError, QString());
        QCOMPARE(info.IPTCError, QString());
        QCOMPARE(info.ExifDict.value("Make"), QStringLiteral("Zorvane Labs"));
        QCOMPARE(info.ExifDict.value("Model"), QStringLiteral("Test Cam"));
        QCOMPARE(info.ExifDict.value("Orientation"), QStringLiteral("90 deg CW"));
        QCOMPARE(info.ExifDict.value("ExposureTime"), QStringLiteral("1/125sec"));
        QCOMPARE(info.ExifDict.value("FNumber"), QStringLiteral("F5.6"));
        QCOMPARE(info.ExifDict.value("ISOSpeedRating"), QStringLiteral("ISO400"));
        QCOMPARE(info.ExifDict.value("Flash"), QStringLiteral("Fired,Auto"));
        QCOMPARE(info.ExifDict.value("LightSource"), QStringLiteral("D65"));
        QCOMPARE(info.ExifDict.value("DateTimeOriginal"), QStringLiteral("2010:05:14 08:30:00"));
        QCOMPARE(info.IPTCDict.value("Keywords"), QStringLiteral("Sea; Sky"));
        QCOMPARE(info.IPTCDict.value("City"), QString::fromUtf8("Tromsø"));
        QVERIFY(info.XMPMetadata.contains("Fjord"));
    }
};

QTEST_MAIN(PhotoReaderTest)
#include "tst_photoreader.moc"
