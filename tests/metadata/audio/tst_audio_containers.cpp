// The MP4/QuickTime atom walk, the ASF header objects and attribute mapping, and the AIFF and
// WAV chunk walks.

#include "AudioFixtures.h"
#include "CraftedAudio.h"

#include <QTemporaryDir>
#include <algorithm>
#include <QtTest>

using metadata::AudioMetaData;
using metadata::AudioMetaDataTestAccess;
using metadata::AudioTagDictionary;
using namespace audiofixtures;

namespace {

AudioMetaData readBytes(const QByteArray& bytes, const QString& name = QStringLiteral("file.bin"))
{
    AudioMetaData tags;
    tags.ReadBytes(bytes, name);
    return tags;
}

// Reads bytes into *tags and gives the number of turns the read offered the other threads.
qint64 turnsOfRead(const QByteArray& bytes, AudioMetaData* tags)
{
    qint64 turns = 0;
    metadata::setYieldFunction([&turns] { ++turns; });
    *tags = readBytes(bytes);
    metadata::setYieldFunction({});
    return turns;
}

// A turn costs as much as passing an entry over: a walk of entries offers far fewer turns than
// it has entries, and still often enough that the window stays responsive.
bool turnsAreFew(qint64 turns, qint64 entries)
{
    return turns >= entries / 256 && turns <= entries / 16;
}

// --- MP4 ---

QByteArray atom(const QByteArray& type, const QByteArray& payload)
{
    return be32(quint32(8 + payload.size())) + type + payload;
}

// An ilst item in the "data" form.
QByteArray item(const QByteArray& name, quint32 typeWord, const QByteArray& value)
{
    return atom(name, atom("data", be32(typeWord) + be32(0) + value));
}

QByteArray textItem(const QByteArray& name, const QByteArray& text)
{
    return item(name, 1, text);
}

const QByteArray kFtyp = atom("ftyp", "M4A \0\0\0\0M4A mp42");

QByteArray moovWith(const QByteArray& items)
{
    const QByteArray meta = atom("meta", be32(0) + atom("hdlr", QByteArray(25, 'h')) + atom("ilst", items));
    return atom("moov", atom("mvhd", QByteArray(100, '\0')) + atom("trak", atom("tkhd", QByteArray(20, '\0')))
                            + atom("udta", meta));
}

// --- ASF ---

QByteArray guid(const char* text)
{
    // The text form's first three groups are little-endian numbers, the rest bytes in order.
    const QByteArray hex = QByteArray(text).replace('-', "");
    const QByteArray raw = QByteArray::fromHex(hex);
    const auto reversed = [](QByteArray bytes) {
        std::reverse(bytes.begin(), bytes.end());
        return bytes;
    };
    return reversed(raw.mid(0, 4)) + reversed(raw.mid(4, 2)) + reversed(raw.mid(6, 2)) + raw.mid(8);
}

const char* const kHeader = "75B22630-668E-11CF-A6D9-00AA0062CE6C";
const char* const kContent = "75B22633-668E-11CF-A6D9-00AA0062CE6C";
const char* const kExtended = "D2D0A440-E307-11D2-97F0-00A0C95EA850";
const char* const kExtension = "5FBF03B5-A92E-11CF-8EE3-00C00C205365";
const char* const kLibrary = "44231C94-9498-49D1-A141-1D134E457054";
const char* const kFileProperties = "8CABDCA1-A947-11CF-8EE4-00C00C205365";

QByteArray asfObject(const char* id, const QByteArray& body)
{
    return guid(id) + le64(quint64(24 + body.size())) + body;
}

QByteArray utf16(const QString& text, bool terminated = true)
{
    QByteArray out;
    for (QChar c : text)
        out += le16(c.unicode());
    return terminated ? out + QByteArray(2, '\0') : out;
}

QByteArray asfFile(const QList<QByteArray>& children)
{
    QByteArray body;
    for (const QByteArray& child : children)
        body += child;
    return guid(kHeader) + le64(quint64(30 + body.size())) + le32(quint32(children.size())) + "\x01\x02"
           + body;
}

QByteArray contentDescription(const QString& title, const QString& author, const QString& copyright,
                              const QString& description, const QString& rating)
{
    const QList<QByteArray> texts{utf16(title), utf16(author), utf16(copyright), utf16(description), utf16(rating)};
    QByteArray body;
    for (const QByteArray& t : texts)
        body += le16(quint16(t.size()));
    for (const QByteArray& t : texts)
        body += t;
    return asfObject(kContent, body);
}

QByteArray descriptor(const QString& name, quint16 type, const QByteArray& value, int length = -1)
{
    const QByteArray n = utf16(name);
    return le16(quint16(n.size())) + n + le16(type) + le16(quint16(length < 0 ? value.size() : length)) + value;
}

QByteArray extendedContent(const QList<QByteArray>& descriptors)
{
    QByteArray body = le16(quint16(descriptors.size()));
    for (const QByteArray& d : descriptors)
        body += d;
    return asfObject(kExtended, body);
}

QByteArray libraryRecord(const QString& name, quint16 type, const QByteArray& value)
{
    const QByteArray n = utf16(name);
    return le16(0) + le16(0) + le16(quint16(n.size())) + le16(type) + le32(quint32(value.size())) + n + value;
}

QByteArray headerExtension(const QList<QByteArray>& inner)
{
    QByteArray data;
    for (const QByteArray& object : inner)
        data += object;
    return asfObject(kExtension, QByteArray(16, '\0') + le16(6) + le32(quint32(data.size())) + data);
}

QByteArray metadataLibrary(const QList<QByteArray>& records)
{
    QByteArray body = le16(quint16(records.size()));
    for (const QByteArray& r : records)
        body += r;
    return asfObject(kLibrary, body);
}

QByteArray wmPicture(quint8 type, const QString& mime, const QString& description, const QByteArray& data)
{
    return QByteArray(1, char(type)) + le32(quint32(data.size())) + utf16(mime) + utf16(description) + data;
}

// --- AIFF and WAV ---

QByteArray id3v23(const QByteArray& title)
{
    return id3Tag(3, id3Frame(3, "TIT2", '\0' + title) + id3Frame(3, "COMM", QByteArray("\0eng\0from id3", 13)));
}

} // namespace

class AudioContainersTest : public QObject {
    Q_OBJECT

private slots:
    void mp4Items()
    {
        const QByteArray items = textItem("\xA9nam", "Name") + textItem("\xA9" "ART", "Artist")
                                 + textItem("\xA9" "alb", "Album") + textItem("\xA9grp", "Group")
                                 + item("trkn", 0, QByteArray::fromHex("00000005000C0000"))
                                 + item("disk", 0, QByteArray::fromHex("000000010002"))
                                 + item("gnre", 0, QByteArray::fromHex("0012"))
                                 + textItem("\xA9" "day", "2009-06-03T07:00:00Z") + textItem("\xA9wrt", "Writer")
                                 + textItem("\xA9" "cmt", "first") + textItem("\xA9" "cmt", "second")
                                 + textItem("@inf", "info") + textItem("\xA9inf", "not a comment")
                                 + textItem("\xA9too", "Encoder") + textItem("cprt", "Copy")
                                 + textItem("\xA9lyr", "Words") + item("covr", 13, QByteArray("\xFF\xD8", 2) + QByteArray(998, 'j'))
                                 + atom("----", QByteArray(40, 'f'));
        const AudioMetaData tags = readBytes(kFtyp + moovWith(items) + atom("mdat", QByteArray(64, '\0')));
        QCOMPARE(tags.TagType(), QStringLiteral("Quicktime/MP4"));
        QCOMPARE(tags.TagVersion(), QStringLiteral("2.0.0"));
        QCOMPARE(tags.Title, QStringLiteral("Name"));
        QCOMPARE(tags.Artist, QStringLiteral("Artist"));
        QCOMPARE(tags.Album, QStringLiteral("Album"));
        QCOMPARE(tags.Grouping, QStringLiteral("Group"));
        QCOMPARE(tags.TrackNumber, 5);
        QCOMPARE(tags.TrackCount, 12);
        QCOMPARE(tags.DiskNumber, 1);
        QCOMPARE(tags.DiskCount, 2);
        QCOMPARE(tags.Genre, QStringLiteral("Rock")); // 18 minus one
        QCOMPARE(tags.Year, 2009);
        QCOMPARE(tags.Composer, QStringLiteral("Writer"));
        QCOMPARE(tags.EncoderUsed, QStringLiteral("Encoder"));
        QCOMPARE(tags.Copyright, QStringLiteral("Copy"));
        QCOMPARE(tags.Comments.size(), 3);
        QCOMPARE(tags.Comments.at(0).value, QStringLiteral("first"));
        QCOMPARE(tags.Comments.at(1).value, QStringLiteral("second"));
        QCOMPARE(tags.Comments.at(2).value, QStringLiteral("info"));
        QVERIFY(tags.Comments.at(0).Language.isEmpty() && tags.Comments.at(0).Description.isEmpty());
        QCOMPARE(tags.Lyrics.size(), 1);
        QCOMPARE(tags.artwork.size(), 1);
        QCOMPARE(tags.artwork.at(0).RAWPictureData.size(), 1000);
        QCOMPARE(tags.artwork.at(0).format, 0);
        QCOMPARE(tags.AllTags->value(QStringLiteral("trkn")).toString(), QString());
        QCOMPARE(tags.AllTags->value(QStringLiteral("©day")).toString(), QStringLiteral("2009-06-03T07:00:00Z"));
        QVERIFY(tags.AllTags->hasKey(QStringLiteral("©inf")));
        QVERIFY(!tags.AllTags->hasKey(QStringLiteral("----")));
    }

    void mp4ItemValues_data()
    {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("genre");
        QTest::newRow("UTF-16 data is no text") << item("\xA9nam", 2, utf16("x")) << "" << "";
        QTest::newRow("gnre 0 has no genre") << item("gnre", 0, QByteArray::fromHex("0000")) << "file" << "Unknown";
        QTest::newRow("gnre cut short") << atom("gnre", QByteArray(6, '\0')) << "file" << "Unknown";
        QTest::newRow("upper-case item name") << textItem("\xA9NAM", "Loud") << "Loud" << "";
        QTest::newRow("a surrogate written as UTF-8 is no text of its own")
            << textItem("\xA9nam", "Sur\xED\xA0\x80x") << QStringLiteral("Sur\uFFFD\uFFFD\uFFFDx") << "";
    }
    void mp4ItemValues()
    {
        QFETCH(QByteArray, item);
        QFETCH(QString, title);
        QFETCH(QString, genre);
        const AudioMetaData tags = readBytes(kFtyp + moovWith(item), QStringLiteral("file.m4a"));
        QCOMPARE(tags.Title, title);
        QCOMPARE(tags.Genre, genre);
    }

    // A cover is read whole whatever the letter case of its atom's type, though only the head of
    // any other item is read.
    void mp4CoversAreReadWhole_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::newRow("covr") << QByteArray("covr");
        QTest::newRow("COVR") << QByteArray("COVR");
        QTest::newRow("CoVr") << QByteArray("CoVr");
    }
    void mp4CoversAreReadWhole()
    {
        QFETCH(QByteArray, type);
        const QByteArray cover = QByteArray("\xFF\xD8", 2) + QByteArray(300 * 1000, 'c');
        const AudioMetaData tags = readBytes(kFtyp + moovWith(item(type, 13, cover)), QStringLiteral("file.m4a"));
        QCOMPARE(tags.artwork.size(), 1);
        QVERIFY(tags.artwork.at(0).RAWPictureData == cover);
    }

    void mp4TopLevelWalk_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("title");
        const QByteArray moov = moovWith(textItem("\xA9nam", "Found"));
        const QByteArray mdat = atom("mdat", QByteArray(100, 'a'));
        QTest::newRow("moov after mdat") << kFtyp + mdat + moov << "Found";
        QTest::newRow("64-bit mdat before moov")
            << kFtyp + be32(1) + "mdat" + QByteArray::fromHex("0000000000000020") + QByteArray(16, 'a') + moov << "Found";
        QTest::newRow("upper-case MOOV") << kFtyp + moov.left(4) + "MOOV" + moov.mid(8) << "Found";
        QTest::newRow("containers in mixed case")
            << kFtyp + QByteArray(moov).replace("udta", "UdTa").replace("meta", "META").replace("ilst", "iLsT") << "Found";
        QTest::newRow("mdat to the end of the file") << kFtyp + be32(0) + "mdat" + QByteArray(32, 'a') + moov << "m4a";
        // Sizes are unsigned: one past the end of the file ends the walk, and an item's inside a
        // container is cut at the container's end.
        QTest::newRow("size past the end of the file ends the walk") << kFtyp + be32(0xFFFFFFF0) + "free" + moov << "m4a";
        QTest::newRow("item's size of 2^31 cut at its container's end")
            << kFtyp + moovWith(be32(0x80000000) + "\xA9nam" + atom("data", be32(1) + be32(0) + "Cut")) << "Cut";
        QTest::newRow("size under 8 ends the walk") << kFtyp + be32(4) + "free" + moov << "m4a";
        QTest::newRow("truncated moov") << kFtyp + moov.left(60) << "m4a";
        QTest::newRow("QuickTime plain text in udta")
            << kFtyp + atom("moov", atom("udta", atom("\xA9nam", QByteArray("\0\x05\x15\xC7Plain\0rest", 15)))) << "Plain";
    }
    void mp4TopLevelWalk()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, title);
        const AudioMetaData tags = readBytes(bytes, QStringLiteral("m4a.x"));
        QCOMPARE(tags.MetaDataKind(), 3);
        QCOMPARE(tags.Title, title);
    }

    void mp4DeepNestingEnds()
    {
        QByteArray nested = textItem("\xA9nam", "Deep");
        for (int i = 0; i < 100; ++i)
            nested = atom("udta", nested);
        const AudioMetaData tags = readBytes(kFtyp + atom("moov", nested), QStringLiteral("deep.m4a"));
        QCOMPARE(tags.Title, QStringLiteral("deep"));
    }

    void mutagenM4A()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("fixture.m4a"));
        QVERIFY(testsupport::writeFile(path, kFtyp + atom("moov", atom("mvhd", QByteArray(100, '\0')))
                                                 + atom("mdat", QByteArray(16, '\0'))));
        const QString script = QStringLiteral(R"(
from mutagen.mp4 import MP4Tags, MP4Cover
tags = MP4Tags()
tags['\xa9nam'] = ['Näme ✓']
tags['\xa9ART'] = ['Artist']
tags['trkn'] = [(3, 9)]
tags['disk'] = [(1, 2)]
tags['\xa9gen'] = ['Jazz']
tags['covr'] = [MP4Cover(b'\xff\xd8' + bytes(300), MP4Cover.FORMAT_JPEG)]
tags.save(sys.argv[1])
)");
        AUDIO_RUN_MUTAGEN(script, QStringList{path});
        const AudioMetaData tags(path);
        QCOMPARE(tags.MetaDataKind(), 3);
        QCOMPARE(tags.Title, QStringLiteral("Näme ✓"));
        QCOMPARE(tags.Artist, QStringLiteral("Artist"));
        QCOMPARE(tags.TrackNumber, 3);
        QCOMPARE(tags.TrackCount, 9);
        QCOMPARE(tags.DiskNumber, 1);
        QCOMPARE(tags.DiskCount, 2);
        QCOMPARE(tags.Genre, QStringLiteral("Jazz"));
        QCOMPARE(tags.artwork.size(), 1);
        QCOMPARE(tags.artwork.at(0).RAWPictureData.size(), 302);
        for (const char* key : {"©nam", "©ART", "trkn", "disk", "©gen", "covr"})
            QVERIFY2(tags.AllTags->hasKey(QString::fromUtf8(key)), key);
    }

    void asfObjects()
    {
        const QByteArray jpeg = QByteArray("\xFF\xD8", 2) + QByteArray(70000, 'p');
        const QByteArray bytes = asfFile({
            contentDescription(QStringLiteral("CD title"), QStringLiteral("Author"), QStringLiteral("(C)"),
                               QStringLiteral("Description"), QStringLiteral("Good")),
            asfObject(kFileProperties, QByteArray(80, '\0')),
            extendedContent({
                descriptor(QStringLiteral("WM/AlbumTitle"), 0, utf16(QStringLiteral("Album"))),
                descriptor(QStringLiteral("WM/AlbumArtist"), 0, utf16(QStringLiteral("Album Artist"))),
                descriptor(QStringLiteral("WM/TrackNumber"), 3, le32(7)),
                descriptor(QStringLiteral("wm/year"), 0, utf16(QStringLiteral("2004"))),
                descriptor(QStringLiteral("WM/GenreID"), 0, utf16(QStringLiteral("(17)"))),
                descriptor(QStringLiteral("IsVBR"), 2, le32(1)),
                descriptor(QStringLiteral("Big"), 4, le64(1234567890123ULL)),
                descriptor(QStringLiteral("Small"), 5, le16(42)),
                descriptor(QStringLiteral("Id"), 6, guid(kHeader) + le32(0)),
                descriptor(QStringLiteral("Odd"), 9, "abc"),
                descriptor(QStringLiteral("WM/Picture"), 1, wmPicture(4, QStringLiteral("image/png"), QString(), "png")),
                descriptor(QStringLiteral("WM/Lyrics"), 0, utf16(QStringLiteral("La la"))),
            }),
            headerExtension({asfObject(kFileProperties, QByteArray(8, '\0')),
                             metadataLibrary({libraryRecord(QStringLiteral("WM/Composer"), 0, utf16(QStringLiteral("Composer"))),
                                              libraryRecord(QStringLiteral("Flag"), 2, le16(0)),
                                              libraryRecord(QStringLiteral("WM/Picture"), 1,
                                                            wmPicture(3, QStringLiteral("image/jpeg"), QStringLiteral("Front"), jpeg)),
                                              libraryRecord(QStringLiteral("LibraryId"), 6, guid(kLibrary))})}),
        });
        const AudioMetaData tags = readBytes(bytes);
        QCOMPARE(tags.TagType(), QStringLiteral("ASF"));
        QCOMPARE(tags.Title, QStringLiteral("CD title"));
        QCOMPARE(tags.Artist, QStringLiteral("Album Artist")); // the later attribute wins
        QVERIFY(tags.AlbumArtist.isEmpty());
        QCOMPARE(tags.Copyright, QStringLiteral("(C)"));
        QCOMPARE(tags.Comments.size(), 1);
        QCOMPARE(tags.Comments.at(0).value, QStringLiteral("Description"));
        QCOMPARE(tags.Album, QStringLiteral("Album"));
        QCOMPARE(tags.TrackNumber, 7);
        QCOMPARE(tags.Year, 2004);
        QCOMPARE(tags.Genre, QStringLiteral("(17)"));
        QCOMPARE(tags.Composer, QStringLiteral("Composer"));
        QCOMPARE(tags.Lyrics.size(), 1);
        QCOMPARE(tags.Lyrics.at(0).value, QStringLiteral("La la"));

        const auto text = [&tags](const char* key) { return tags.AllTags->value(QString::fromUtf8(key)).toString(); };
        QCOMPARE(text("Rating"), QStringLiteral("Good"));
        QCOMPARE(text("WM/TrackNumber"), QStringLiteral("7"));
        QCOMPARE(text("IsVBR"), QStringLiteral("1"));
        QCOMPARE(text("Flag"), QStringLiteral("0"));
        QCOMPARE(text("Big"), QStringLiteral("1234567890123"));
        QCOMPARE(text("Small"), QStringLiteral("42"));
        QCOMPARE(text("Id"), QString::fromLatin1(kHeader));
        QCOMPARE(text("LibraryId"), QString::fromLatin1(kLibrary));
        QCOMPARE(text("Odd"), QString());
        QCOMPARE(tags.AllTags->key(4), QStringLiteral("wm/year"));

        // in file order: the extended content's picture, then the library's 70,000-byte one
        QCOMPARE(tags.artwork.size(), 2);
        QCOMPARE(tags.artwork.at(0).format, 2);
        QCOMPARE(tags.artwork.at(0).Type, 4);
        QCOMPARE(tags.artwork.at(0).RAWPictureData, QByteArray("png"));
        QCOMPARE(tags.artwork.at(1).Type, 3);
        QCOMPARE(tags.artwork.at(1).format, 1);
        QCOMPARE(tags.artwork.at(1).Description, QStringLiteral("Front"));
        QCOMPARE(tags.artwork.at(1).RAWPictureData, jpeg);
    }

    void asfWalkEnds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("title");
        const QByteArray cd = contentDescription(QStringLiteral("T"), {}, {}, {}, {});
        QTest::newRow("no children") << asfFile({}) << "file";
        QTest::newRow("object size 0") << asfFile({guid(kFileProperties) + le64(0) + QByteArray(40, '\0'), cd}) << "file";
        QTest::newRow("object past the file") << asfFile({guid(kFileProperties) + le64(1 << 30), cd}) << "file";
        QTest::newRow("more children than written") << asfFile({cd}).replace(24, 4, le32(1000000)) << "T";
        QTest::newRow("child past the Header Object's size")
            << asfFile({asfObject(kFileProperties, QByteArray(40, '\0')), cd}).replace(16, 8, le64(30 + 64)) << "file";
        QTest::newRow("attribute past its object")
            << asfFile({extendedContent({descriptor(QStringLiteral("Title"), 0, utf16(QStringLiteral("x")), 5000)}), cd}) << "file";
        QTest::newRow("empty content description") << asfFile({contentDescription({}, {}, {}, {}, {})}) << "";
    }
    void asfWalkEnds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, title);
        const AudioMetaData tags = readBytes(bytes);
        QCOMPARE(tags.MetaDataKind(), 2);
        QCOMPARE(tags.Title, title);
    }

    void asfWalkGoesOnFromTheDeclaredEnd()
    {
        // a content description whose declared size holds 16 bytes more than its texts: the
        // next object is found at the declared end, not where the texts ended
        QByteArray cd = contentDescription(QStringLiteral("T"), {}, {}, {}, {});
        cd.replace(16, 8, le64(quint64(cd.size() + 16)));
        cd += QByteArray(16, '\xEE');
        const AudioMetaData tags = readBytes(asfFile(
            {cd, extendedContent({descriptor(QStringLiteral("WM/AlbumTitle"), 0, utf16(QStringLiteral("After")))})}));
        QCOMPARE(tags.Title, QStringLiteral("T"));
        QCOMPARE(tags.Album, QStringLiteral("After"));
    }

    // An object is told by all 16 bytes of its GUID as stored: one byte other than the Content
    // Description Object's, in any group, or the text form's bytes in their written order, make
    // an object of another kind, which is passed over.
    void asfObjectsAreToldByEveryByteOfTheirGuid_data()
    {
        QTest::addColumn<int>("changedByte"); // -1 none
        QTest::addColumn<bool>("asWritten");  // the text form's bytes in order
        QTest::addColumn<QString>("title");
        QTest::newRow("the GUID") << -1 << false << "T";
        QTest::newRow("first group") << 0 << false << "file";
        QTest::newRow("second group") << 5 << false << "file";
        QTest::newRow("third group") << 7 << false << "file";
        QTest::newRow("fourth group") << 8 << false << "file";
        QTest::newRow("last byte") << 15 << false << "file";
        QTest::newRow("bytes in the text's order") << -1 << true << "file";
    }
    void asfObjectsAreToldByEveryByteOfTheirGuid()
    {
        QFETCH(int, changedByte);
        QFETCH(bool, asWritten);
        QFETCH(QString, title);
        QByteArray cd = contentDescription(QStringLiteral("T"), {}, {}, {}, {});
        if (asWritten)
            cd.replace(0, 16, QByteArray::fromHex(QByteArray(kContent).replace('-', "")));
        if (changedByte >= 0)
            cd[changedByte] = char(cd.at(changedByte) ^ 0x20);
        const AudioMetaData tags = readBytes(asfFile({cd}));
        QCOMPARE(tags.MetaDataKind(), 2);
        QCOMPARE(tags.Title, title);
    }

    // What keeping an attribute costs follows the row its name finds, as ProcessASFTag finds it:
    // a byte array of 150,000 bytes costs its bytes in AllTags, and under a name whose field
    // takes it as text also the text that field keeps, cut at 65,536 characters, two bytes each.
    void attributeCostFollowsTheRowItsNameFinds_data()
    {
        QTest::addColumn<QByteArray>("name"); // UTF-16LE, as stored
        QTest::addColumn<bool>("field");
        QTest::newRow("WM/AlbumTitle") << utf16(QStringLiteral("WM/AlbumTitle")) << true;
        QTest::newRow("in lower case") << utf16(QStringLiteral("wm/albumtitle")) << true;
        QTest::newRow("without its terminator") << utf16(QStringLiteral("WM/AlbumTitle"), false) << true;
        QTest::newRow("long s folds to s") << utf16(QStringLiteral("WM/Compo\u017Fer")) << true;
        QTest::newRow("odd last byte") << utf16(QStringLiteral("WM/AlbumTitle"), false) + 'x' << true;
        QTest::newRow("one letter more") << utf16(QStringLiteral("WM/AlbumTitles")) << false;
        QTest::newRow("two terminators") << utf16(QStringLiteral("WM/AlbumTitle")) + QByteArray(2, '\0') << false;
        QTest::newRow("another name") << utf16(QStringLiteral("WM/MCDI")) << false;
        QTest::newRow("longer than every row's name") << utf16(QString(40, QLatin1Char('x'))) << false;
    }
    void attributeCostFollowsTheRowItsNameFinds()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, field);
        const QByteArray value(150000, 'v');
        // a Metadata Library record, whose data length has 32 bits
        const QByteArray record = le16(0) + le16(0) + le16(quint16(name.size())) + le16(1)
                                  + le32(quint32(value.size())) + name + value;
        const QByteArray file = asfFile({headerExtension({asfObject(kLibrary, le16(1) + record)})});
        const AudioMetaData tags = readBytes(file);
        QCOMPARE(tags.AllTags->count(), 1);
        const qint64 spent = file.size() + AudioMetaDataTestAccess::keepAllowance - AudioMetaDataTestAccess::budgetLeft(tags);
        const qint64 text = 2 * metadata::ValueText::kLongestText;
        QVERIFY2(field ? spent > value.size() + text : spent < value.size() + text / 2, qPrintable(QString::number(spent)));
        QCOMPARE(tags.Album.size() + tags.Composer.size(), field ? metadata::ValueText::kLongestText + 3 : 0);
    }

    void windowsStringsWithAndWithoutTerminator()
    {
        const QByteArray bytes = asfFile({extendedContent({
            descriptor(QStringLiteral("A"), 0, utf16(QStringLiteral("abc"), true)),
            descriptor(QStringLiteral("B"), 0, utf16(QStringLiteral("abc"), false)),
            descriptor(QStringLiteral("C"), 0, utf16(QStringLiteral("abc"), true) + le16(0)),
        })});
        const AudioMetaData tags = readBytes(bytes);
        QCOMPARE(tags.AllTags->value(QStringLiteral("A")).toString(), QStringLiteral("abc"));
        QCOMPARE(tags.AllTags->value(QStringLiteral("B")).toString(), QStringLiteral("abc"));
        QCOMPARE(tags.AllTags->value(QStringLiteral("C")).toString(), QString::fromUtf16(u"abc\0", 4));
    }

    // A lone surrogate in any ASF text becomes U+FFFD: the content description, an attribute's
    // name and value, a library record and a picture's description.
    void loneSurrogatesInAsfTexts()
    {
        const QString high(QChar(0xD800));
        const QString low(QChar(0xDC00));
        const QString r(QChar::ReplacementCharacter);
        const QByteArray jpeg("\xFF\xD8jpeg", 6);
        const QByteArray bytes = asfFile({
            contentDescription("Sur" + high + "x", low + "Artist", {}, {}, {}),
            extendedContent({descriptor(QStringLiteral("WM/AlbumTitle"), 0, utf16("Album" + high)),
                             descriptor("Mood" + low + high, 0, utf16(QStringLiteral("calm"))),
                             descriptor(QStringLiteral("WM/Picture"), 1,
                                        wmPicture(3, QStringLiteral("image/jpeg"), "Cover" + high, jpeg))}),
            headerExtension({metadataLibrary({libraryRecord(QStringLiteral("WM/Composer"), 0, utf16(high))})}),
        });
        const AudioMetaData tags = readBytes(bytes);
        QCOMPARE(tags.Title, "Sur" + r + "x");
        QCOMPARE(tags.Artist, r + "Artist");
        QCOMPARE(tags.Album, "Album" + r);
        QCOMPARE(tags.AllTags->value("Mood" + r + r).toString(), QStringLiteral("calm"));
        QCOMPARE(tags.artwork.size(), 1);
        QCOMPARE(tags.artwork.at(0).Description, "Cover" + r);
        QCOMPARE(tags.artwork.at(0).RAWPictureData, jpeg);
        QCOMPARE(tags.Composer, r);
    }

    void mutagenWMA()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("fixture.wma"));
        // A header with a File Properties Object and an empty Data Object: enough for mutagen.
        const QByteArray properties = asfObject(kFileProperties, QByteArray(16, '\0') + QByteArray(48, '\0')
                                                                     + le32(2) + le32(0) + le32(0) + le32(0));
        QVERIFY(testsupport::writeFile(path, asfFile({properties}) + guid("75B22636-668E-11CF-A6D9-00AA0062CE6C")
                                                 + le64(50) + QByteArray(26, '\0')));
        const QString script = QStringLiteral(R"(
from mutagen.asf import ASF, ASFByteArrayAttribute, ASFBoolAttribute, ASFDWordAttribute
f = ASF(sys.argv[1])
f['Title'] = ['Tïtle']
f['Author'] = ['Author']
f['WM/AlbumTitle'] = ['Album']
f['WM/AlbumArtist'] = ['Album Artist']
f['WM/TrackNumber'] = [ASFDWordAttribute(5)]
f['WM/Year'] = ['2010']
f['WM/Genre'] = ['Jazz']
f['WM/Publisher'] = ['Label']
f['IsGood'] = [ASFBoolAttribute(True)]
f['Blob'] = [ASFByteArrayAttribute(b'\x01\x02')]
f.save()
)");
        AUDIO_RUN_MUTAGEN(script, QStringList{path});
        const AudioMetaData tags(path);
        QCOMPARE(tags.MetaDataKind(), 2);
        QCOMPARE(tags.Title, QStringLiteral("Tïtle"));
        QCOMPARE(tags.Artist, QStringLiteral("Album Artist"));
        QCOMPARE(tags.Album, QStringLiteral("Album"));
        QCOMPARE(tags.TrackNumber, 5);
        QCOMPARE(tags.Year, 2010);
        QCOMPARE(tags.Genre, QStringLiteral("Jazz"));
        QCOMPARE(tags.Publisher, QStringLiteral("Label"));
        QCOMPARE(tags.AllTags->value(QStringLiteral("IsGood")).toString(), QStringLiteral("1"));
        QCOMPARE(tags.AllTags->value(QStringLiteral("Blob")).toByteArray(), QByteArray("\x01\x02"));
        for (const char* key : {"WM/AlbumTitle", "WM/AlbumArtist", "WM/TrackNumber", "WM/Year", "WM/Genre", "Rating"})
            QVERIFY2(tags.AllTags->hasKey(QString::fromLatin1(key)), key);
    }

    void aiffChunks()
    {
        QByteArray comments = QByteArray::fromHex("0002") + be32(0) + QByteArray::fromHex("0001") + QByteArray::fromHex("0003")
                              + "abc" + be32(0) + QByteArray::fromHex("0002") + QByteArray::fromHex("0004") + "defg";
        const QByteArray chunks = aiffChunk("COMM", QByteArray(18, '\0')) + aiffChunk("NAME", "Odd") + '\0'
                                  + aiffChunk("AUTH", QByteArray("Author\0", 7)) + '\0' + aiffChunk("(c) ", "2024")
                                  + aiffChunk("ANNO", "Note") + aiffChunk("COMT", comments)
                                  + aiffChunk("SSND", QByteArray(16, '\0'));
        const AudioMetaData tags = readBytes(aiffFile(chunks));
        QCOMPARE(tags.TagType(), QStringLiteral("AIFF"));
        QCOMPARE(tags.Title, QStringLiteral("Odd"));
        QCOMPARE(tags.Artist, QString::fromLatin1("Author\0", 7)); // raw bytes, the zero kept
        QCOMPARE(tags.Copyright, QStringLiteral("2024"));
        QCOMPARE(tags.Comments.size(), 3);
        QCOMPARE(tags.Comments.at(0).value, QStringLiteral("Note"));
        QCOMPARE(tags.Comments.at(1).value, QStringLiteral("abc"));
        QCOMPARE(tags.Comments.at(2).value, QStringLiteral("defg"));
        QVERIFY(tags.AllTags->isEmpty());
    }

    void chunkWalks_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        const QByteArray tag = id3v23("Tagged");
        QTest::newRow("AIFF with ID3 chunk") << aiffFile(aiffChunk("ID3 ", tag)) << 4 << "Tagged";
        QTest::newRow("AIFC is not read") << aiffFile(aiffChunk("NAME", "x"), "AIFC") << 0 << "file";
        QTest::newRow("RIFF but not WAVE") << wavFile(wavChunk("id3 ", tag), "AVI ") << 0 << "file";
        QTest::newRow("WAV chunk of odd size, pad, next chunk")
            << wavFile(wavChunk("fmt ", QByteArray(16, '\0')) + wavChunk("junk", "odd") + '\0' + wavChunk("id3 ", tag))
            << 5 << "Tagged";
        // A file's first ID3 tag is the one read; a text chunk sets its field wherever it stands.
        QTest::newRow("WAV with two ID3 chunks")
            << wavFile(wavChunk("id3 ", tag + 'x') + '\0' + wavChunk("ID3 ", id3v23("Second"))) << 5 << "Tagged";
        QTest::newRow("AIFF with two ID3 chunks")
            << aiffFile(aiffChunk("ID3 ", id3v23("First")) + aiffChunk("ID3 ", tag)) << 4 << "First";
        QTest::newRow("AIFF name chunk after the ID3 chunk")
            << aiffFile(aiffChunk("ID3 ", tag) + aiffChunk("ID3 ", id3v23("Second")) + aiffChunk("NAME", "Named"))
            << 4 << "Named";
        QTest::newRow("AIFF name chunk before the ID3 chunk")
            << aiffFile(aiffChunk("NAME", "Named") + aiffChunk("ID3 ", tag)) << 4 << "Tagged";
        QTest::newRow("WAV upper-case ID3 chunk") << wavFile(wavChunk("ID3 ", tag)) << 5 << "Tagged";
        QTest::newRow("AIFF lower-case name chunk") << aiffFile(aiffChunk("name", "Lower")) << 4 << "Lower";
        QTest::newRow("AIFF form type in lower case") << aiffFile(aiffChunk("NAME", "x"), "aiff") << 4 << "x";
        QTest::newRow("a chunk id of a letter beyond ASCII is another id")
            << aiffFile(aiffChunk("N\xC1ME", "x")) << 4 << "file";
        QTest::newRow("ID3 tag held to its chunk")
            << wavFile(wavChunk("id3 ", QByteArray("ID3\x03\0\0\x7F\x7F\x7F\x7FTIT2", 14) + be32(0x100)
                                            + QByteArray("\0\0\0Cut", 6))
                       + wavChunk("data", "Audio"))
            << 5 << "Cut";
        QTest::newRow("odd chunk followed by an id byte")
            << aiffFile(aiffChunk("ANNO", "abc") + aiffChunk("NAME", "Next")) << 4 << "Next";
        QTest::newRow("even chunk, next id starts with zero")
            << aiffFile(aiffChunk("ANNO", "ab") + QByteArray(1, '\0') + aiffChunk("NAME", "x").mid(1)) << 4 << "file";
        QTest::newRow("chunk header 8 bytes before the end") << aiffFile(aiffChunk("NAME", "")) << 4 << "file";
        QTest::newRow("size of 2^31 past the file ends the walk")
            << aiffFile("ANNO" + be32(0x80000000) + aiffChunk("NAME", "x")) << 4 << "file";
        QTest::newRow("size past the file") << aiffFile("NAME" + be32(1000) + "short") << 4 << "short";
        // The long sizes of an RF64 or BW64 file stand in its ds64 chunk; a RIFF file has none.
        const auto ds64 = [](quint64 dataSize, const QByteArray& table) {
            return wavChunk("ds64", le64(0) + le64(dataSize) + le64(0) + le32(quint32(table.size() / 12)) + table);
        };
        const QByteArray longData = "data" + le32(0xFFFFFFFF) + "audio!";
        QTest::newRow("RF64, data size in ds64")
            << "RF64" + le32(0xFFFFFFFF) + "WAVE" + ds64(6, {}) + longData + wavChunk("id3 ", tag) << 5 << "Tagged";
        QTest::newRow("BW64, a chunk's size in the ds64 table")
            << "BW64" + le32(0xFFFFFFFF) + "WAVE" + ds64(6, "junk" + le64(3)) + longData + "junk" + le32(0xFFFFFFFF)
                   + "abc" + '\0' + wavChunk("id3 ", tag)
            << 5 << "Tagged";
        // A chunk's size is the first the ds64 chunks give it: of the file's first ds64 chunk, and
        // of a table's first row for the chunk's id.
        QTest::newRow("RF64 with two ds64 chunks")
            << "RF64" + le32(0xFFFFFFFF) + "WAVE" + ds64(6, {}) + ds64(1000000, {}) + longData + wavChunk("id3 ", tag) << 5
            << "Tagged";
        QTest::newRow("BW64 with two rows of one id in the ds64 table")
            << "BW64" + le32(0xFFFFFFFF) + "WAVE" + ds64(6, "junk" + le64(3) + "junk" + le64(1000000)) + longData + "junk"
                   + le32(0xFFFFFFFF) + "abc" + '\0' + wavChunk("id3 ", tag)
            << 5 << "Tagged";
        QTest::newRow("RF64 without ds64: the long size runs past the file")
            << "RF64" + le32(0xFFFFFFFF) + "WAVE" + longData + wavChunk("id3 ", tag) << 5 << "file";
        QTest::newRow("RIFF does not take a ds64 chunk's sizes")
            << wavFile(ds64(6, {}) + longData + wavChunk("id3 ", tag)) << 5 << "file";
    }
    void chunkWalks()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, kind);
        QFETCH(QString, title);
        const AudioMetaData tags = readBytes(bytes);
        QCOMPARE(tags.MetaDataKind(), kind);
        QCOMPARE(tags.Title, title);
        QCOMPARE(tags.Error, 0);
    }

    // The rows a ds64 table keeps are charged to the read's budget, each at least the id and the
    // size it holds; a later row of an id is not kept, and costs nothing.
    void ds64RowsAreChargedToTheBudget_data()
    {
        QTest::addColumn<bool>("distinct");
        QTest::newRow("rows of distinct ids") << true;
        QTest::newRow("rows of one id") << false;
    }
    void ds64RowsAreChargedToTheBudget()
    {
        QFETCH(bool, distinct);
        constexpr int kRows = 1000;
        QByteArray table;
        for (int i = 0; i < kRows; ++i)
            table += (distinct ? "j" + QByteArray::number(i).rightJustified(3, '0') : QByteArray("junk")) + le64(3);
        const QByteArray file = "RF64" + le32(0xFFFFFFFF) + "WAVE"
                                + wavChunk("ds64", le64(0) + le64(6) + le64(0) + le32(kRows) + table) + "data"
                                + le32(0xFFFFFFFF) + "audio!";
        const AudioMetaData tags = readBytes(file);
        QCOMPARE(tags.MetaDataKind(), int(AudioMetaData::KindWAV));
        const qint64 spent = file.size() + AudioMetaDataTestAccess::keepAllowance - AudioMetaDataTestAccess::budgetLeft(tags);
        const qint64 rowBytes = 12; // an id and a 64-bit size
        if (distinct)
            QVERIFY2(spent >= kRows * rowBytes, qPrintable(QString::number(spent)));
        else
            QVERIFY2(spent > 0 && spent < 10 * rowBytes, qPrintable(QString::number(spent)));
    }

    void id3ChunkFillsComments()
    {
        const AudioMetaData tags = readBytes(wavFile(wavChunk("id3 ", id3v23("T"))));
        QCOMPARE(tags.TAGMajorVersion, 2);
        QCOMPARE(tags.Comments.size(), 1);
        QCOMPARE(tags.Comments.at(0).value, QStringLiteral("from id3"));
        QCOMPARE(tags.Comments.at(0).Language, QByteArray("eng"));
    }

    // Each crafted unit claims far more than its chunk or atom holds: the claim is cut at the
    // parent's end, so nothing of the units is kept, and the walk goes on after each unit to
    // the real title at the end. Of the ID3 chunks only the first is read: the WAV file's title
    // is its first unit's empty title frame, not the real tag's at the end.
    void craftedNestedSizesStayInTheirParents_data()
    {
        QTest::addColumn<int>("shape");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<qint64>("entries"); // the units that hold an (empty) comment or picture
        using craftedaudio::Shape;
        for (const craftedaudio::ShapeName& shape : craftedaudio::kShapes) {
            const qint64 units = craftedaudio::unitCount(shape.shape, 300);
            const QString real = QString::fromLatin1(craftedaudio::kRealTitle);
            switch (shape.shape) {
            case Shape::WavId3Title: QTest::newRow(shape.name) << int(shape.shape) << 5 << QString() << qint64(0); break;
            case Shape::AiffId3Picture: QTest::newRow(shape.name) << int(shape.shape) << 4 << real << qint64(1); break;
            case Shape::Mp4Covers: QTest::newRow(shape.name) << int(shape.shape) << 3 << real << units; break;
            default: QTest::newRow(shape.name) << int(shape.shape) << 4 << real << units; break;
            }
        }
    }
    void craftedNestedSizesStayInTheirParents()
    {
        QFETCH(int, shape);
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(qint64, entries);
        const auto crafted = craftedaudio::Shape(shape);
        const QByteArray bytes = craftedaudio::crafted(crafted, 300);
        QVERIFY(craftedaudio::unitCount(crafted, 300) >= 8);
        const AudioMetaData tags = readBytes(bytes);
        QCOMPARE(tags.MetaDataKind(), kind);
        QCOMPARE(tags.Title, title);

        qint64 kept = 0;
        for (const auto& comment : tags.Comments)
            kept += comment.value.size();
        for (const auto& picture : tags.artwork)
            kept += picture.RAWPictureData.size();
        QCOMPARE(kept, 0);
        QCOMPARE(qint64(tags.Comments.size() + tags.artwork.size()), entries);
        for (int i = 0; i < tags.AllTags->count(); ++i)
            QVERIFY(AudioTagDictionary::valueText(tags.AllTags->value(tags.AllTags->key(i))).size() <= 16);
    }

    // What one read keeps shares a budget of about the file's size: entries past it (here
    // 10,000 empty comments, each an object in a list) are passed over, and the reader still ends.
    void keptEntriesShareOneBudget()
    {
        QByteArray comments = QByteArray::fromHex("2710"); // 10,000
        for (int i = 0; i < 10000; ++i)
            comments += be32(0) + QByteArray::fromHex("0001") + QByteArray::fromHex("0000");
        const AudioMetaData tags = readBytes(aiffFile(aiffChunk("COMT", comments) + aiffChunk("NAME", "Late")));
        QVERIFY(tags.Comments.size() > 0);
        QVERIFY(tags.Comments.size() < 10000);
    }

    // Entries of a few bytes each, which the reader keeps as objects, list elements and
    // dictionary entries, are charged what those cost in memory: the smallest of them (an empty
    // picture object) takes 64 bytes, so the budget pays for far fewer entries than its bytes.
    void tinyEntriesAreChargedWhatTheyCost_data()
    {
        QTest::addColumn<int>("shape");
        for (const craftedaudio::ShapeName& shape : craftedaudio::kTinyShapes)
            QTest::newRow(shape.name) << int(shape.shape);
    }
    void tinyEntriesAreChargedWhatTheyCost()
    {
        QFETCH(int, shape);
        constexpr qint64 size = 2 * 1000 * 1000;
        const auto crafted = craftedaudio::Shape(shape);
        const AudioMetaData tags = readBytes(craftedaudio::crafted(crafted, size));
        const qint64 kept = qMax<qint64>(tags.Comments.size() + tags.artwork.size(), tags.AllTags->count());
        const qint64 budget = size + AudioMetaDataTestAccess::keepAllowance;
        QVERIFY2(kept > 1000 && kept <= budget / 64, qPrintable(QString::number(kept)));
        QVERIFY(kept < craftedaudio::unitCount(crafted, size));
    }

    // A tag of as many frames as a read has entries is read whole: the padding after its last
    // frame is no entry, so the read is not cut short (the budget was spent long before, and the
    // frames after that were passed over); one frame more, and the walk ends there, cut short.
    void aTagOfAsManyFramesAsEntriesIsReadWhole_data()
    {
        QTest::addColumn<qint64>("frames");
        QTest::addColumn<bool>("cutShort");
        const qint64 most = AudioMetaDataTestAccess::mostEntries;
        QTest::newRow("as many frames as entries") << most << false;
        QTest::newRow("one frame more") << most + 1 << true;
    }
    void aTagOfAsManyFramesAsEntriesIsReadWhole()
    {
        QFETCH(qint64, frames);
        QFETCH(bool, cutShort);
        QByteArray bytes = QByteArray("ID3\x03\0\0", 6) + QByteArray(4, '\0');
        for (qint64 i = 0; i < frames; ++i)
            bytes += craftedaudio::detail::oneByteFrame(i, false);
        bytes += QByteArray(64, '\0');
        const QByteArray tagSize = syncsafe(quint32(bytes.size() - 10));
        std::copy(tagSize.cbegin(), tagSize.cend(), bytes.begin() + 6);
        const AudioMetaData tags = readBytes(bytes + QByteArray(128, '\xFF'));
        QCOMPARE(tags.MetaDataKind(), int(AudioMetaData::KindID3));
        QCOMPARE(tags.cutShort(), cutShort);
    }

    // Entries that no reader keeps cost their headers: a read walks past hundreds of thousands
    // of them (fewer than the most entries a read meets) to the title after them (where the
    // budget is not spent on them), keeps nothing of them, and offers the other threads a turn
    // only every few dozen entries.
    void entriesPassedOverCostTheirHeaders_data()
    {
        QTest::addColumn<int>("shape");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("kept"); // whether the ID3 frames are kept while the budget lasts
        for (const craftedaudio::ShapeName& shape : craftedaudio::kPassedOverShapes) {
            const QString suffix = QLatin1String(shape.suffix);
            const int kind = suffix == QLatin1String("wma")   ? 2
                             : suffix == QLatin1String("mp3") ? 1
                             : suffix == QLatin1String("m4a") ? 3
                             : suffix == QLatin1String("aif") ? 4
                                                              : 5;
            QTest::newRow(shape.name) << int(shape.shape) << kind << (kind == 1);
        }
    }
    void entriesPassedOverCostTheirHeaders()
    {
        QFETCH(int, shape);
        QFETCH(int, kind);
        QFETCH(bool, kept);
        constexpr qint64 size = 3 * 1000 * 1000;
        const auto crafted = craftedaudio::Shape(shape);
        const qint64 entries = craftedaudio::unitCount(crafted, size);
        QVERIFY(entries >= 100000);
        AudioMetaData tags;
        const qint64 turns = turnsOfRead(craftedaudio::crafted(crafted, size), &tags);
        QCOMPARE(tags.MetaDataKind(), kind);
        QCOMPARE(tags.Comments.size(), kind == 2 ? 1 : 0); // the ASF title's content description
        QCOMPARE(tags.artwork.size(), 0);
        if (kept) {
            // frames are kept until the budget is spent, the title after them is not
            QCOMPARE(tags.Title, QStringLiteral("file"));
            QVERIFY(tags.AllTags->count() > 1000);
            QVERIFY(tags.AllTags->count() < entries / 10);
        } else {
            QCOMPARE(tags.Title, QString::fromLatin1(craftedaudio::kRealTitle));
            QVERIFY(tags.AllTags->count() <= 1);
        }
        QVERIFY2(turnsAreFew(turns, entries), qPrintable(QString::number(turns)));
    }

    // The walks of entries that are kept while the budget lasts, the attributes of an ASF object
    // and the comments of an AIFF "COMT" chunk, offer turns as the walks of entries passed over do.
    void walksOfKeptEntriesOfferTurns_data()
    {
        QTest::addColumn<int>("shape");
        QTest::newRow("ASF attributes") << int(craftedaudio::Shape::AsfAttributes);
        QTest::newRow("AIFF comments") << int(craftedaudio::Shape::AiffTinyComments);
    }
    void walksOfKeptEntriesOfferTurns()
    {
        QFETCH(int, shape);
        constexpr qint64 size = 3 * 1000 * 1000;
        const auto crafted = craftedaudio::Shape(shape);
        const qint64 entries = craftedaudio::unitCount(crafted, size);
        QVERIFY(entries >= 100000);
        AudioMetaData tags;
        const qint64 turns = turnsOfRead(craftedaudio::crafted(crafted, size), &tags);
        QVERIFY(tags.Comments.size() + tags.AllTags->count() > 1000);
        QVERIFY2(turnsAreFew(turns, entries), qPrintable(QString::number(turns)));
    }

    // Turns come by the bytes a read takes of its file (or of memory) as well as by its entries:
    // a tag of pictures of 1 MiB each, kept, offers a turn after each picture however few the
    // entries, so no stretch between two turns reads more than a turn's bytes and the picture
    // after them. So do the same tag unsynchronised as a whole, whose pictures are undone as
    // they are read, and an "ilst" of such covers.
    void largeEntriesOfferTurnsByTheBytesRead_data()
    {
        QTest::addColumn<int>("shape");
        QTest::addColumn<bool>("fromFile");
        for (const craftedaudio::ShapeName& shape : craftedaudio::kLargeValuesShapes) {
            QTest::addRow("%s, from a file", shape.name) << int(shape.shape) << true;
            QTest::addRow("%s, from memory", shape.name) << int(shape.shape) << false;
        }
    }
    void largeEntriesOfferTurnsByTheBytesRead()
    {
        QFETCH(int, shape);
        QFETCH(bool, fromFile);
        constexpr qint64 size = 8 * 1024 * 1024;
        constexpr qint64 kPicture = 1024 * 1024;
        const QByteArray bytes = craftedaudio::crafted(craftedaudio::Shape(shape), size);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pictures.bin"));
        QVERIFY(testsupport::writeFile(path, bytes));
        const std::unique_ptr<metadata::ByteStream> stream =
            fromFile ? metadata::ByteStream::openRead(path) : std::make_unique<metadata::ByteStream>(bytes);
        QVERIFY(stream);
        // The most pictures kept and the most bytes taken between two turns, the read's start and
        // end counted as turns.
        AudioMetaData tags;
        qsizetype picturesAtTurn = 0;
        qsizetype mostPictures = 0;
        qint64 bytesAtTurn = 0;
        qint64 mostBytes = 0;
        const auto turn = [&] {
            mostPictures = qMax(mostPictures, tags.artwork.size() - picturesAtTurn);
            picturesAtTurn = tags.artwork.size();
            mostBytes = qMax(mostBytes, stream->bytesRead() - bytesAtTurn);
            bytesAtTurn = stream->bytesRead();
        };
        metadata::setYieldFunction(turn);
        AudioMetaDataTestAccess::readStream(tags, *stream, QStringLiteral("pictures.bin"));
        metadata::setYieldFunction({});
        turn();
        QVERIFY2(tags.artwork.size() >= 6, qPrintable(QString::number(tags.artwork.size())));
        // a turn's bytes, less what a read buffer held of the first picture's start, and the
        // picture after them
        QVERIFY2(mostPictures <= 2, qPrintable(QString::number(mostPictures)));
        // the file's bytes, where the stream takes them from a file
        if (fromFile)
            QVERIFY2(mostBytes <= metadata::EntryTurns::kBytesPerTurn + kPicture + 64 * 1024,
                     qPrintable(QString::number(mostBytes)));
    }

    // A file of hundreds of thousands of small entries is taken from the disk once, in reads of
    // a buffer each: the ID3 tags of AIFF and WAV chunks come from the chunk walk's read buffer,
    // flagged unsynchronised or not, and a whole tag flagged unsynchronised is undone from the
    // read buffers as they read on, once. The frames are kept, undone where flagged, until the
    // budget is spent. So is a walk whose steps lie farther apart than a small read takes, at any
    // size: chunks, atoms, objects and frames passed over, and frames of a tag unsynchronised as
    // a whole that are larger than a buffer, passed over or kept, in an MP3, a WAV or an AIFF
    // file, in ID3v2.3 and 2.2. The read from the file gives what the same bytes give from
    // memory, where no buffer is refilled.
    void craftedFilesAreReadOnce_data()
    {
        QTest::addColumn<int>("shape");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QByteArray>("firstFrame"); // the first frame's payload, where it has one
        using craftedaudio::Shape;
        const QList<Shape> unsynchronised = {Shape::Id3UnsyncedTag, Shape::AiffId3Unsynced, Shape::WavId3Unsynced,
                                             Shape::Id3UnsyncedFrames43, Shape::WavId3UnsyncedFrames43,
                                             Shape::Id3UnsyncedLargeFrames, Shape::WavId3UnsyncedLargeFrames,
                                             Shape::AiffId3UnsyncedLargeFrames};
        const QList<Shape> oneByteFrames = {Shape::Id3DistinctIds, Shape::Id3v24Unsynced, Shape::WavId3Frames,
                                            Shape::AiffId3Frames};
        const auto addRow = [&](const craftedaudio::ShapeName& shape, qint64 size, const char* sizeName) {
            QTest::newRow(qPrintable(QLatin1String(shape.name) + QLatin1String(sizeName)))
                << int(shape.shape) << size
                << (unsynchronised.contains(shape.shape) ? QByteArray("\xFF")
                    : oneByteFrames.contains(shape.shape) ? QByteArray("x")
                                                          : QByteArray());
        };
        constexpr qint64 small = 2 * 1000 * 1000;
        for (const craftedaudio::ShapeName& shape : craftedaudio::kTinyShapes)
            addRow(shape, small, "");
        for (const craftedaudio::ShapeName& shape : craftedaudio::kPassedOverShapes)
            addRow(shape, small, "");
        // on both sides of the size up to which a file whose reading jumps about is read whole
        for (const craftedaudio::ShapeName& shape : craftedaudio::kSpacedShapes) {
            addRow(shape, small, " 2 MB");
            addRow(shape, 12 * 1000 * 1000, " 12 MB");
        }
        for (const craftedaudio::ShapeName& shape : craftedaudio::kLargeFrameShapes)
            addRow(shape, 12 * 1024 * 1024, " 12 MiB");
    }
    void craftedFilesAreReadOnce()
    {
        QFETCH(int, shape);
        QFETCH(qint64, size);
        QFETCH(QByteArray, firstFrame);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("crafted.bin"));
        const QByteArray bytes = craftedaudio::crafted(craftedaudio::Shape(shape), size);
        QVERIFY(testsupport::writeFile(path, bytes));
        const std::unique_ptr<metadata::ByteStream> file = metadata::ByteStream::openRead(path);
        QVERIFY(file);
        AudioMetaData tags;
        AudioMetaDataTestAccess::readStream(tags, *file, QStringLiteral("crafted.bin"));
        QVERIFY(tags.MetaDataKind() != 0);
        // Every walk reaches its end: the frames a tag unsynchronised as a whole passes over cost
        // the read's entries no more than their bytes are worth.
        QVERIFY(!tags.cutShort());
        if (!firstFrame.isEmpty()) {
            QVERIFY2(tags.AllTags->count() > 1000, qPrintable(QString::number(tags.AllTags->count())));
            QCOMPARE(tags.AllTags->value(QStringLiteral("!!!!")).toByteArray(), firstFrame);
        }
        const AudioMetaData inMemory = readBytes(bytes, QStringLiteral("crafted.bin"));
        QCOMPARE(tags.Title, inMemory.Title);
        QCOMPARE(tags.AllTags->count(), inMemory.AllTags->count());
        for (int i = 0; i < tags.AllTags->count(); ++i) {
            const QString key = tags.AllTags->key(i);
            QCOMPARE(key, inMemory.AllTags->key(i));
            QVERIFY2(tags.AllTags->value(key) == inMemory.AllTags->value(key), qPrintable(key));
        }
        // no more than a read buffer besides, in reads of a whole buffer each
        constexpr qint64 kBuffer = 64 * 1024;
        QVERIFY2(file->bytesRead() <= size + kBuffer, qPrintable(QString::number(file->bytesRead())));
        QVERIFY2(file->fileReads() <= size / kBuffer + 2, qPrintable(QString::number(file->fileReads())));
    }

    // The budget stops at a fixed cap, whatever the file's size: a cover of 80 MB in a file of
    // 100 MB (sparse, so it takes no room on disk) is passed over unread, and the title after it
    // is still read.
    void theBudgetHasAFixedCap()
    {
        constexpr qint64 coverBytes = 80 * 1000 * 1000;
        constexpr qint64 fileBytes = 100 * 1000 * 1000;
        QVERIFY(coverBytes > AudioMetaDataTestAccess::keepCap);
        const QByteArray title = textItem("\xA9nam", "After the cover");
        const qint64 cover = 8 + 16 + coverBytes;
        const qint64 ilst = 8 + cover + title.size();
        const qint64 meta = 12 + ilst;
        const qint64 udta = 8 + meta;
        const QByteArray head = kFtyp + be32(quint32(8 + udta)) + "moov" + be32(quint32(udta)) + "udta"
                                + be32(quint32(meta)) + "meta" + be32(0) + be32(quint32(ilst)) + "ilst"
                                + be32(quint32(cover)) + "covr" + be32(quint32(cover - 8)) + "data" + be32(13)
                                + be32(0);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("large.m4a")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(head) == head.size());
        QVERIFY(file.seek(head.size() + coverBytes));
        QVERIFY(file.write(title) == title.size());
        QVERIFY(file.resize(fileBytes));
        file.close();

        const AudioMetaData tags(file.fileName());
        QCOMPARE(tags.MetaDataKind(), int(AudioMetaData::KindMP4));
        QCOMPARE(tags.artwork.size(), 0);
        QCOMPARE(tags.Title, QStringLiteral("After the cover"));
    }

    void mutagenAiffAndWav_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("kind");
        QTest::newRow("AIFF") << "fixture.aif" << untaggedAiff() << 4;
        QTest::newRow("WAV") << "fixture.wav" << untaggedWav() << 5;
    }
    void mutagenAiffAndWav()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QVERIFY(testsupport::writeFile(path, bytes));
        const QString script = QStringLiteral(R"(
import mutagen
from mutagen.id3 import TIT2, TPE1, TRCK
f = mutagen.File(sys.argv[1])
f.add_tags()
f.tags.add(TIT2(encoding=1, text='Chünk title'))
f.tags.add(TPE1(encoding=0, text='Artist'))
f.tags.add(TRCK(encoding=0, text='4/8'))
f.save()
)");
        AUDIO_RUN_MUTAGEN(script, QStringList{path});
        const AudioMetaData tags(path);
        QCOMPARE(tags.MetaDataKind(), kind);
        QCOMPARE(tags.TAGMajorVersion, 2);
        QCOMPARE(tags.Title, QStringLiteral("Chünk title"));
        QCOMPARE(tags.Artist, QStringLiteral("Artist"));
        QCOMPARE(tags.TrackNumber, 4);
        QCOMPARE(tags.TrackCount, 8);
        QVERIFY(tags.AllTags->hasKey(QStringLiteral("TIT2")));
    }
};

QTEST_GUILESS_MAIN(AudioContainersTest)
#include "tst_audio_containers.moc"
