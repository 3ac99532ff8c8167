// The ID3 tag writer: text, comment and picture payloads, the frame set, the ID3v2 tag layout,
// in-place writing against the whole-file rewrite, and the ID3v1 block.

#include "AudioFixtures.h"
#include "metadata/audio/AudioID3.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QtTest>
#include <stdexcept>

using metadata::AudioMetaData;
using metadata::AudioMultiLanguageStringObject;
using metadata::AudioPictureObject;
using namespace audiofixtures;

namespace metadata {

// Gives the tests a way to call AudioMetaData members that they otherwise could not reach; each
// wrapper only forwards its arguments and returns the member's result unchanged.
struct AudioMetaDataWriterTestAccess {
    static double AsSynchSafe(double size) { return AudioMetaData::AsSynchSafe(size); }
    static QByteArray StringAsTagData(const AudioMetaData& tags, const QString& text)
    {
        return tags.StringAsTagData(text);
    }
    static void UpdateTagInfo(AudioMetaData& tags, const QString& id, const QString& value)
    {
        tags.UpdateTagInfo(id, value);
    }
    static QByteArray AMLSOAsRAWData(const AudioMetaData& tags,
                                     const AudioMultiLanguageStringObject& item)
    {
        return tags.AMLSOAsRAWData(item);
    }
    static QByteArray APOasRawData(const AudioMetaData& tags, const AudioPictureObject& picture)
    {
        return tags.APOasRawData(picture);
    }
    // Passes the object's own index of frames read, so the frame set is rebuilt against what was
    // read from the file, or against nothing for a newly constructed object.
    static void updateFrameSet(AudioMetaData& tags) { tags.updateFrameSet(tags.indexFramesRead()); }
    static QString TagDataAsString(const QByteArray& data) { return AudioMetaData::TagDataAsString(data); }
    static AudioMultiLanguageStringObject createAMLSO(const AudioMetaData& tags, const QByteArray& data)
    {
        return tags.createAMLSO(data);
    }
    // Takes the tags by value, so whatever createPicture changes lands on a copy and the caller's
    // object stays as it was.
    static AudioPictureObject createPicture(AudioMetaData tags, const QByteArray& data)
    {
        return tags.createPicture(data);
    }
};

} // namespace metadata

using Access = metadata::AudioMetaDataWriterTestAccess;

namespace {

// Drops the spaces first, so the expected bytes can be written in readable groups such as "01 FFFE
// 6100".
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// MPEG audio: a frame header, then bytes that vary, so a checksum notices any shift.
QByteArray mpegAudio(int size = 2000)
{
    // Starts with the four header bytes; the later bytes run from 1 to 251 and repeat, so shifting
    // the audio by even one byte changes its checksum.
    QByteArray audio("\xFF\xFB\x90\x64", 4);
    for (int i = 4; i < size; ++i)
        audio += char((i * 7 + 3) % 251 + 1);
    return audio;
}

QByteArray sha1(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
}

// A 2.3 tag of exactly tagSize bytes (after its header): one title frame and zero padding.
QByteArray oldTag23(int tagSize)
{
    // leftJustified pads with zeros up to tagSize but never truncates, so a tagSize smaller than
    // the title frame would leave the frames longer than the declared size.
    const QByteArray frames = id3Frame(3, "TIT2", QByteArray(1, '\0') + "Old title");
    return QByteArray("ID3\x03\x00\x00", 6) + syncsafe(quint32(tagSize))
           + frames.leftJustified(tagSize, '\0');
}

// A new 2.3 object whose frames come to exactly frameBytes: the frame set's year frame (23
// bytes) and one "TXXX" frame that fills the rest.
AudioMetaData objectWithFrameBytes(int frameBytes)
{
    // The three numbers are the kind, major and minor version; kind 1 with major 2 is the ID3v2
    // object the tests write.
    AudioMetaData tags(1, 2, 3);
    // The "TXXX" body is frameBytes minus the 23-byte year frame and minus its own 10-byte header;
    // for 300 that gives 267 bytes of 'x'.
    tags.AllTags->set(QStringLiteral("TXXX"), QByteArray(frameBytes - 23 - 10, 'x'));
    return tags;
}

QString writeFixture(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    // An empty path tells the caller the fixture could not be written.
    if (!testsupport::writeFile(path, bytes))
        return {};
    return path;
}

// The size an ID3v2 tag header declares.
qint64 declaredSize(const QByteArray& file)
{
    // Bytes 6 to 9 of the header hold seven bits each; for 00 00 02 2C that is 2 * 128 + 44 = 300.
    qint64 size = 0;
    for (int i = 6; i < 10; ++i)
        size = (size << 7) | (uchar(file.at(i)) & 0x7F);
    return size;
}

// The frames of an ID3v2 tag as (id, body) in file order.
QList<std::pair<QByteArray, QByteArray>> framesOf(const QByteArray& file)
{
    QList<std::pair<QByteArray, QByteArray>> frames;
    // The fourth byte of the header is the minor version: 2.2 frames have a 3-byte id and a 3-byte
    // size, 2.3 and 2.4 frames a 4-byte id, a 4-byte size and two flag bytes.
    const int version = file.at(3);
    const int idSize = version == 2 ? 3 : 4;
    const int headerSize = version == 2 ? 6 : 10;
    const qint64 end = 10 + declaredSize(file);
    qint64 pos = 10;
    // A zero byte where an id should start is padding, so the walk stops there, or at the declared
    // end of the tag, whichever comes first.
    while (pos + headerSize <= end && file.at(pos) != '\0') {
        const QByteArray id = file.mid(pos, idSize);
        const QByteArray sizeBytes = file.mid(pos + idSize, version == 2 ? 3 : 4);
        qint64 size = 0;
        for (const char b : sizeBytes)
            size = (size << (version == 4 ? 7 : 8)) | uchar(b);
        frames.append({id, file.mid(pos + headerSize, size)});
        pos += headerSize + size;
    }
    return frames;
}

} // namespace

class Id3WriterTest : public QObject {
    Q_OBJECT

private slots:
    void asSynchSafe_data()
    {
        QTest::addColumn<double>("size");
        QTest::addColumn<double>("syncsafe");
        // 127 fits in the low seven bits and stays as it is; 128 needs the next byte, which gives
        // 0x100.
        QTest::newRow("127") << 127.0 << double(0x7F);
        QTest::newRow("128") << 128.0 << double(0x100);
        // 300 is 2 * 128 + 44, so the low byte is 0x2C and the next one is 0x02.
        QTest::newRow("300") << 300.0 << double(0x22C);
        QTest::newRow("1000") << 1000.0 << double(0x768);
        QTest::newRow("16384") << 16384.0 << double(0x10000);
        // 268435455 is the largest value that fits in 28 bits, and it fills all four bytes with
        // 0x7F.
        QTest::newRow("largest") << 268435455.0 << double(0x7F7F7F7F);
    }
    void asSynchSafe()
    {
        QFETCH(double, size);
        QFETCH(double, syncsafe);
        QCOMPARE(Access::AsSynchSafe(size), syncsafe);
    }

    void stringAsTagData_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("payload");
        // 2.2 and 2.3 objects get encoding byte 01, a byte-order mark and a two-byte terminator;
        // 2.4 objects get encoding byte 03 and a single zero.
        QTest::newRow("2.3 UTF-16") << 1 << 2 << 3 << "abc" << hex("01 FFFE 6100 6200 6300 0000");
        QTest::newRow("2.2 UTF-16") << 1 << 2 << 2 << "abc" << hex("01 FFFE 6100 6200 6300 0000");
        QTest::newRow("2.4 UTF-8") << 1 << 2 << 4 << "abc" << hex("03 616263 00");
        // Surrounding spaces are trimmed before encoding, so "  abc " writes the same bytes as
        // "abc".
        QTest::newRow("trimmed") << 1 << 2 << 4 << "  abc " << hex("03 616263 00");
        QTest::newRow("non-Latin 2.4") << 1 << 2 << 4 << QString::fromUtf8("日本")
                                       << hex("03 E697A5 E69CAC 00");
        QTest::newRow("non-Latin 2.3") << 1 << 2 << 3 << QString::fromUtf8("日本")
                                       << hex("01 FFFE E565 2C67 0000");
        // Empty text still writes the encoding byte, the mark and the terminator.
        QTest::newRow("empty keeps mark and end") << 1 << 2 << 3 << "" << hex("01 FFFE 0000");
        // Objects that are not ID3v2, such as the ID3v1 and MP4 objects here, get encoding byte 00
        // and one-byte characters.
        QTest::newRow("ID3v1 object") << 1 << 1 << 1 << "abc" << hex("00 616263 00");
        QTest::newRow("MP4 object") << 3 << 2 << 0 << "abc" << hex("00 616263 00");
    }
    void stringAsTagData()
    {
        QFETCH(int, kind);
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(QString, text);
        QFETCH(QByteArray, payload);
        const AudioMetaData tags(kind, major, minor);
        QCOMPARE(Access::StringAsTagData(tags, text).toHex(' '), payload.toHex(' '));
    }

    void updateTagInfo()
    {
        AudioMetaData tags(1, 2, 4);
        Access::UpdateTagInfo(tags, QStringLiteral("TIT2"), QStringLiteral("x"));
        // A non-empty value is stored as the encoded payload, here the 2.4 form: encoding byte 03,
        // the text, then a zero.
        QCOMPARE(tags.AllTags->value(QStringLiteral("TIT2")).toByteArray(), hex("03 78 00"));
        Access::UpdateTagInfo(tags, QStringLiteral("TIT2"), QString());
        // Empty text removes the entry instead of storing an empty payload.
        QVERIFY(!tags.AllTags->hasKey(QStringLiteral("TIT2")));
        Access::UpdateTagInfo(tags, QStringLiteral("TPE1"), QString());
        // Clearing an id that was never set does not add an entry either, so the map stays empty.
        QCOMPARE(tags.AllTags->count(), 0);

        AudioMetaData mp4(3, 2, 0);
        Access::UpdateTagInfo(mp4, QStringLiteral("name"), QString(300, QLatin1Char('n')));
        // For the MP4 object the text is stored as a string and cut to 255 characters.
        QCOMPARE(mp4.AllTags->value(QStringLiteral("name")).toString(), QString(255, QLatin1Char('n')));
    }

    // The text of each frame-set entry, decoded as the reader decodes it ("<none>" when absent).
    void frameSet_data()
    {
        QTest::addColumn<int>("minor");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("text");
        QTest::newRow("track and count") << 3 << "track" << QVariant(QPoint(3, 12)) << "TRCK" << "3/12";
        QTest::newRow("track alone") << 3 << "track" << QVariant(QPoint(3, 0)) << "TRCK" << "3";
        // A count without a number still writes the number part as 0, while number and count both
        // zero write no frame at all.
        QTest::newRow("count alone") << 3 << "track" << QVariant(QPoint(0, 12)) << "TRCK" << "0/12";
        QTest::newRow("no track") << 3 << "track" << QVariant(QPoint(0, 0)) << "TRCK" << "<none>";
        QTest::newRow("disk 2.2") << 2 << "disk" << QVariant(QPoint(1, 2)) << "TPA" << "1/2";
        QTest::newRow("no disk") << 4 << "disk" << QVariant(QPoint(0, 0)) << "TPOS" << "<none>";
        // The year is always written as four digits with leading zeros, even when it is 0.
        QTest::newRow("year 0") << 3 << "year" << QVariant(0) << "TYER" << "0000";
        QTest::newRow("year 99") << 3 << "year" << QVariant(99) << "TYER" << "0099";
        QTest::newRow("year 2.4") << 4 << "year" << QVariant(2009) << "TDRC" << "2009";
        QTest::newRow("year 2.2") << 2 << "year" << QVariant(2009) << "TYE" << "2009";
        // A genre found in the table becomes its index in parentheses, and the look-up ignores
        // case, so both "Rock" and "rock" give "(17)".
        QTest::newRow("genre Rock") << 3 << "genre" << QVariant("Rock") << "TCON" << "(17)";
        QTest::newRow("genre rock") << 4 << "genre" << QVariant("rock") << "TCON" << "(17)";
        QTest::newRow("genre Blues") << 3 << "genre" << QVariant("Blues") << "TCON" << "(0)";
        // A genre not found in the table, and "Unknown", are written as their own text.
        QTest::newRow("genre not in table") << 3 << "genre" << QVariant("Chillout") << "TCON" << "Chillout";
        QTest::newRow("genre Unknown") << 3 << "genre" << QVariant("Unknown") << "TCON" << "Unknown";
        // 2.2 objects write the genre name even when the table has it.
        QTest::newRow("genre 2.2 by name") << 2 << "genre" << QVariant("Rock") << "TCO" << "Rock";
        QTest::newRow("no genre") << 3 << "genre" << QVariant("") << "TCON" << "<none>";
        QTest::newRow("compilation") << 3 << "compilation" << QVariant(true) << "TCMP" << "1";
        QTest::newRow("no compilation") << 2 << "compilation" << QVariant(false) << "TCP" << "<none>";
        // A title of only spaces still writes a frame, but its text is trimmed to empty.
        QTest::newRow("blank title stays") << 3 << "title" << QVariant("   ") << "TIT2" << "";
        QTest::newRow("title 2.2") << 2 << "title" << QVariant("T") << "TT2" << "T";
        QTest::newRow("album artist") << 4 << "albumartist" << QVariant("AA") << "TPE2" << "AA";
    }
    void frameSet()
    {
        QFETCH(int, minor);
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(QString, id);
        QFETCH(QString, text);
        AudioMetaData tags(1, 2, minor);
        if (field == QLatin1String("track")) {
            tags.TrackNumber = value.toPoint().x();
            tags.TrackCount = value.toPoint().y();
        } else if (field == QLatin1String("disk")) {
            tags.DiskNumber = value.toPoint().x();
            tags.DiskCount = value.toPoint().y();
        } else if (field == QLatin1String("year")) {
            tags.Year = value.toInt();
        } else if (field == QLatin1String("genre")) {
            tags.Genre = value.toString();
        } else if (field == QLatin1String("compilation")) {
            tags.Compilation = value.toBool();
        } else if (field == QLatin1String("title")) {
            tags.Title = value.toString();
        } else {
            tags.AlbumArtist = value.toString();
        }
        Access::updateFrameSet(tags);
        const QString got = tags.AllTags->hasKey(id)
                                ? Access::TagDataAsString(tags.AllTags->value(id).toByteArray())
                                : QStringLiteral("<none>");
        QCOMPARE(got, text);
    }

    void frameSetOfANewObjectIsTheYear()
    {
        AudioMetaData tags(1, 2, 3);
        Access::updateFrameSet(tags);
        // A fresh object's year of 0 is the only field that produces a frame; every other field is
        // empty or zero.
        QCOMPARE(tags.AllTags->count(), 1);
        QCOMPARE(tags.AllTags->key(0), QStringLiteral("TYER"));
        QCOMPARE(tags.AllTags->value(QStringLiteral("TYER")).toByteArray(),
                 hex("01 FFFE 3000 3000 3000 3000 0000"));
    }

    void frameSetListsAndUntouchedEntries()
    {
        AudioMetaData tags(1, 2, 3);
        tags.AllTags->set(QStringLiteral("TXXX"), QByteArray("\0user\0value", 11));
        tags.AllTags->set(QStringLiteral("USLT"), QByteArray("old lyrics"));
        tags.Comments = {AudioMultiLanguageStringObject(QStringLiteral("first"), "eng", {}),
                         AudioMultiLanguageStringObject(QStringLiteral("second"), "deu", {})};
        Access::updateFrameSet(tags);
        // An entry that no field writes, such as this "TXXX", keeps the bytes set directly on it.
        QCOMPARE(tags.AllTags->value(QStringLiteral("TXXX")).toByteArray(), QByteArray("\0user\0value", 11));
        // The "USLT" entry set directly is dropped when the frame set is rebuilt.
        QVERIFY(!tags.AllTags->hasKey(QStringLiteral("USLT")));
        // Comments are stored as one list under "COMM", one payload per comment in the object's
        // order.
        const QVariantList comments = tags.AllTags->value(QStringLiteral("COMM")).toList();
        QCOMPARE(comments.size(), 2);
        QCOMPARE(Access::createAMLSO(tags, comments.at(0).toByteArray()).value, QStringLiteral("first"));
        QCOMPARE(Access::createAMLSO(tags, comments.at(1).toByteArray()).Language, QByteArray("deu"));

        tags.Comments.clear();
        Access::updateFrameSet(tags);
        // With no comments left, the "COMM" entry is removed rather than left as an empty list.
        QVERIFY(!tags.AllTags->hasKey(QStringLiteral("COMM")));
    }

    // The frame set tells a field the caller changed from one as the frames read set it through
    // the reader's own look-up of ids, whole and ignoring case: "\0TT2" set no title, so a title
    // set to its text is a change and the title frame is written anew, while frames read under
    // an id in another letter case are one id's frames, kept as they were read.
    void frameSetFindsFramesReadByWholeIds()
    {
        const QByteArray frames = id3Frame(3, "TIT2", QByteArray("\0Old", 4))
                                  + id3Frame(3, QByteArray("\0TT2", 4), QByteArray("\0Hidden", 7))
                                  + id3Frame(3, "TPE1", QByteArray("\0First", 6))
                                  + id3Frame(3, "tpe1", QByteArray("\0Second", 7));
        AudioMetaData tags;
        tags.ReadBytes(id3Tag(3, frames) + mpegAudio(), QStringLiteral("song.mp3"));
        QCOMPARE(tags.Title, QStringLiteral("Old"));
        // Both artist frames were read, and the later "tpe1" frame supplies the artist.
        QCOMPARE(tags.Artist, QStringLiteral("Second"));
        tags.Title = QStringLiteral("Hidden");
        Access::updateFrameSet(tags);
        QCOMPARE(Access::TagDataAsString(tags.AllTags->value(QStringLiteral("TIT2")).toByteArray()),
                 QStringLiteral("Hidden"));
        // The frame read under the id with the leading zero byte keeps the bytes it was read with.
        QCOMPARE(tags.AllTags->value(QString::fromLatin1("\0TT2", 4)).toByteArray(), QByteArray("\0Hidden", 7));
        // The key in upper case holds the later, lower-case frame's body, unchanged.
        QCOMPARE(tags.AllTags->value(QStringLiteral("TPE1")).toByteArray(), QByteArray("\0Second", 7));
    }

    void commentPayload_data()
    {
        QTest::addColumn<int>("minor");
        QTest::addColumn<QByteArray>("language");
        QTest::addColumn<QByteArray>("description");
        QTest::addColumn<QByteArray>("payload");
        // A comment payload is the encoding byte, three language bytes, the description, a
        // terminator, the text and a second terminator.
        QTest::newRow("2.4 Latin description") << 4 << QByteArray("eng") << QByteArray("d")
                                               << hex("03 656E67 64 00 7478 74 00");
        // 2.3 objects write both the description and the text as UTF-16, each with its own
        // byte-order mark and a two-byte terminator.
        QTest::newRow("2.3 Latin description to UTF-16")
            << 3 << QByteArray("eng") << QByteArray("d")
            << hex("01 656E67 FFFE 6400 0000 FFFE 7400 7800 7400 0000");
        // A description handed over as UTF-16 bytes with a mark is converted into the object's
        // encoding.
        QTest::newRow("2.4 UTF-16 description to UTF-8")
            << 4 << QByteArray("eng") << hex("FFFE 6400 E565") << hex("03 656E67 64 E697A5 00 747874 00");
        // Bytes without a mark that look like big-endian UTF-16 are converted too, so the zero
        // bytes do not end up in the payload.
        QTest::newRow("2.4 big-endian description") << 4 << QByteArray("eng") << hex("0064 0065")
                                                    << hex("03 656E67 6465 00 747874 00");
        QTest::newRow("2.4 UTF-8 description") << 4 << QByteArray("eng") << QByteArray("\xC3\xA9")
                                               << hex("03 656E67 C3A9 00 747874 00");
        // An empty language is filled with three placeholder bytes, and a longer one is cut to
        // three, so the language field always has three bytes.
        QTest::newRow("empty language") << 4 << QByteArray() << QByteArray()
                                        << hex("03 585858 00 747874 00");
        QTest::newRow("long language") << 4 << QByteArray("engl") << QByteArray()
                                       << hex("03 656E67 00 747874 00");
    }
    void commentPayload()
    {
        QFETCH(int, minor);
        QFETCH(QByteArray, language);
        QFETCH(QByteArray, description);
        QFETCH(QByteArray, payload);
        const AudioMetaData tags(1, 2, minor);
        const AudioMultiLanguageStringObject item(QStringLiteral("txt"), language, description);
        QCOMPARE(Access::AMLSOAsRAWData(tags, item).toHex(' '), payload.toHex(' '));
        // And the reader takes the payload apart again.
        const AudioMultiLanguageStringObject back = Access::createAMLSO(tags, payload);
        QCOMPARE(back.value, QStringLiteral("txt"));
        // Whatever language was passed in, the payload read back always has a three-byte language.
        QCOMPARE(back.Language.size(), 3);
    }

    void commentOutsideId3IsTheText()
    {
        const AudioMetaData mp4(3, 2, 0);
        const AudioMultiLanguageStringObject item(QStringLiteral("plain"), "eng", "d");
        // Outside ID3 the payload is only the text; the language and description are not written.
        QCOMPARE(Access::AMLSOAsRAWData(mp4, item), QByteArray("plain"));
    }

    void picturePayload_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("payload");
        const QByteArray jpeg = hex("FFD8FFE0");
        const QByteArray gif = QByteArray("GIF89a");
        // A "PIC" payload for 2.2 is the encoding byte, a three-byte format, the picture type, the
        // description with its terminator, then the picture bytes.
        QTest::newRow("PIC JPEG") << 1 << 2 << 1 << "d" << jpeg << hex("00 4A5047 03 64 00 FFD8FFE0");
        // With format 0 the three format bytes are taken from the GIF data itself; data that is
        // not recognised gets three placeholder bytes instead.
        QTest::newRow("PIC unknown GIF") << 1 << 2 << 0 << "" << gif << (hex("00 474946 03 00") + gif);
        QTest::newRow("PIC unknown bytes") << 1 << 2 << 0 << "" << QByteArray("zz")
                                           << hex("00 585858 03 00 7A7A");
        // An "APIC" payload for 2.3 and 2.4 has a zero-terminated MIME string in place of the
        // three-byte format, and format 0 writes "Unknown".
        QTest::newRow("APIC PNG") << 1 << 3 << 2 << "d" << QByteArray("p")
                                  << (QByteArray(1, '\0') + "image/png" + hex("00 03 64 00") + "p");
        QTest::newRow("APIC unknown") << 1 << 4 << 0 << "" << QByteArray("p")
                                      << (QByteArray(1, '\0') + "Unknown" + hex("00 03 00") + "p");
        // A non-Latin description switches the encoding byte to 01 with UTF-16 in 2.3, and to 03
        // with UTF-8 in 2.4.
        QTest::newRow("APIC non-Latin 2.3") << 1 << 3 << 1 << QString::fromUtf8("日") << jpeg
                                            << (QByteArray(1, '\1') + "image/jpeg"
                                                + hex("00 03 FFFE E565 0000 FFD8FFE0"));
        QTest::newRow("APIC non-Latin 2.4") << 1 << 4 << 1 << QString::fromUtf8("日") << jpeg
                                            << (QByteArray(1, '\3') + "image/jpeg"
                                                + hex("00 03 E697A5 00 FFD8FFE0"));
        // An MP4 payload is the picture bytes alone, while the ASF and AIFF objects produce no
        // payload at all.
        QTest::newRow("MP4") << 3 << 0 << 1 << "d" << jpeg << jpeg;
        QTest::newRow("ASF") << 2 << 0 << 1 << "d" << jpeg << QByteArray();
        QTest::newRow("AIFF") << 4 << 3 << 1 << "d" << jpeg << QByteArray();
    }
    void picturePayload()
    {
        QFETCH(int, kind);
        QFETCH(int, minor);
        QFETCH(int, format);
        QFETCH(QString, description);
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, payload);
        const AudioMetaData tags(kind, 2, minor);
        AudioPictureObject picture;
        picture.Description = description;
        picture.Type = 3;
        picture.format = format;
        picture.RAWPictureData = data;
        const QByteArray written = Access::APOasRawData(tags, picture);
        QCOMPARE(written.toHex(' '), payload.toHex(' '));
        // Only ID3 payloads are read back, because the round trip goes through the ID3 picture
        // reader.
        if (kind == 1) {
            const AudioPictureObject back = Access::createPicture(tags, written);
            QCOMPARE(back.RAWPictureData, data);
            QCOMPARE(back.Type, 3);
            // Zero characters are removed before comparing, so a terminator kept by the reader
            // does not make the descriptions differ.
            QCOMPARE(QString(back.Description).remove(QChar(u'\0')), description);
        }
    }

    void frameHeaders_data()
    {
        QTest::addColumn<int>("minor");
        QTest::addColumn<QByteArray>("frameHeader");
        // 300 is written as 00 01 2C in 2.2 and as 00 00 01 2C in 2.3, but as the syncsafe 00 00
        // 02 2C in 2.4; both four-byte forms are followed by two zero flag bytes.
        QTest::newRow("2.2") << 2 << (QByteArray("TXX") + hex("00012C"));
        QTest::newRow("2.3 plain") << 3 << (QByteArray("TXXX") + hex("0000012C 0000"));
        QTest::newRow("2.4 syncsafe") << 4 << (QByteArray("TXXX") + hex("0000022C 0000"));
    }
    void frameHeaders()
    {
        QFETCH(int, minor);
        QFETCH(QByteArray, frameHeader);
        QTemporaryDir dir;
        const QString path = writeFixture(dir, QStringLiteral("bare.mp3"), mpegAudio());
        AudioMetaData tags(1, 2, minor);
        tags.Year = 2009;
        tags.FileFlags = 0xF0; // unsynchronisation, extended header, experimental, footer
        tags.TAGBugVersion = 1;
        tags.AllTags->set(QLatin1String(frameHeader.left(minor == 2 ? 3 : 4)), QByteArray(300, 'v'));
        tags.AllTags->set(QString::fromLatin1(minor == 2 ? "WXX" : "WXXX"), QByteArray()); // empty body
        // The file holds bare audio with no tag, so the write has to insert a complete tag in
        // front of it.
        QVERIFY(tags.WriteTo(path));
        const QByteArray file = testsupport::readFile(path);
        // Whatever the object's flags, the written header is "ID3", the minor version, a 1, and a
        // flags byte with only bit 0x20 set.
        QCOMPARE(file.left(6), QByteArray("ID3") + char(minor) + '\1' + '\x20');
        QVERIFY(file.contains(frameHeader + QByteArray(300, 'v')));
        const auto frames = framesOf(file);
        // The frame set with an empty body is left out of the file entirely.
        QCOMPARE(frames.size(), 2); // the year and the 300-byte frame; no empty frame
        QVERIFY(file.endsWith(mpegAudio()));
        AudioMetaData back(path);
        QCOMPARE(back.TAGMinorVersion, minor);
        QCOMPARE(back.Year, 2009);
        // The 300-byte frame is written before the year frame that the frame set adds.
        QCOMPARE(frames.at(0).first, frameHeader.left(minor == 2 ? 3 : 4));
        QCOMPARE(back.AllTags->value(QLatin1String(frames.at(0).first)).toByteArray(), QByteArray(300, 'v'));
    }

    void headerSizeOverFrames()
    {
        QTemporaryDir dir;
        const QString path = writeFixture(dir, QStringLiteral("bare.mp3"), mpegAudio());
        AudioMetaData tags = objectWithFrameBytes(300);
        QVERIFY(tags.WriteTo(path));
        // Written in front of bare audio, the tag declares exactly its 300 frame bytes, syncsafe
        // 00 00 02 2C, with no padding.
        QCOMPARE(testsupport::readFile(path).mid(6, 4), hex("0000022C"));
    }

    void twoCommentsGiveTwoFrames()
    {
        QTemporaryDir dir;
        const QString path = writeFixture(dir, QStringLiteral("bare.mp3"), mpegAudio());
        AudioMetaData tags(1, 2, 3);
        tags.Comments = {AudioMultiLanguageStringObject(QStringLiteral("one"), "eng", {}),
                         AudioMultiLanguageStringObject(QStringLiteral("two"), "eng", "b")};
        QVERIFY(tags.WriteTo(path));
        AudioMetaData back(path);
        // Each comment gets its own frame, and they are read back in the order they were written.
        QCOMPARE(back.Comments.size(), 2);
        QCOMPARE(back.Comments.at(0).value, QStringLiteral("one"));
        QCOMPARE(back.Comments.at(1).value, QStringLiteral("two"));
    }

    // Frames read under the ids of another version, or in lower case, are written so that the
    // tag stays well formed.
    void frameIdsFitTheVersion()
    {
        QTemporaryDir dir;
        const QByteArray frames = id3Frame(3, "TIT2", hex("00 4F6C64")) + id3Frame(3, "tpe1", hex("00 4172"))
                                  + id3Frame(3, "TXXX", hex("00 7500 76"));
        const QString path = writeFixture(dir, QStringLiteral("old.mp3"), id3Tag(3, frames) + mpegAudio());
        AudioMetaData tags(path);
        // The artist comes from the lower-case "tpe1" frame.
        QCOMPARE(tags.Artist, QStringLiteral("Ar"));
        // Lowering the minor version on the object that was read forces every frame id to be
        // written in its 2.2 form.
        tags.TAGMinorVersion = 2;
        QVERIFY(tags.WriteTo(path));
        const auto written22 = framesOf(testsupport::readFile(path));
        for (const auto& frame : written22)
            QCOMPARE(frame.first.size(), 3);
        AudioMetaData back22(path);
        QCOMPARE(back22.Title, QStringLiteral("Old"));
        QCOMPARE(back22.Artist, QStringLiteral("Ar"));

        // The same object is written again as 2.3, so the ids it now holds have to become four
        // upper-case letters again.
        tags.TAGMinorVersion = 3;
        QVERIFY(tags.WriteTo(path));
        QList<QByteArray> ids;
        for (const auto& frame : framesOf(testsupport::readFile(path)))
            ids.append(frame.first);
        QVERIFY(ids.contains("TPE1"));
        QVERIFY(ids.contains("TXXX"));
        QVERIFY(!ids.contains("TT2"));
    }

    void inPlace_data()
    {
        QTest::addColumn<int>("frameBytes");
        QTest::addColumn<bool>("inPlace");
        // The old tag declares 1000 bytes, so frames of up to 1000 bytes fit inside it and one
        // byte more does not.
        QTest::newRow("600 in 1000") << 600 << true;
        QTest::newRow("exactly 1000") << 1000 << true;
        QTest::newRow("one byte more") << 1001 << false;
    }
    void inPlace()
    {
        QFETCH(int, frameBytes);
        QFETCH(bool, inPlace);
        QTemporaryDir dir;
        const QByteArray audio = mpegAudio(5000) + id3v1("Old", "", "", "1999", "", 1, 17);
        const QByteArray original = oldTag23(1000) + audio;
        const QString path = writeFixture(dir, QStringLiteral("tagged.mp3"), original);
        AudioMetaData tags = objectWithFrameBytes(frameBytes);
        QVERIFY(tags.WriteTo(path));
        QCOMPARE(tags.Error, 0);
        const QByteArray file = testsupport::readFile(path);
        if (inPlace) {
            // Writing in place keeps the file length, the declared size of 1000 (syncsafe 00 00 07
            // 68, i.e. 7 * 128 + 104), and zero padding after the new frames.
            QCOMPARE(file.size(), original.size());
            QCOMPARE(file.mid(6, 4), hex("00000768"));
            QCOMPARE(file.mid(10 + frameBytes, 1000 - frameBytes), QByteArray(1000 - frameBytes, '\0'));
        } else {
            // Without room in the old tag, the whole file is rewritten and the tag grows to
            // exactly the frame bytes, with no padding.
            QCOMPARE(file.size(), original.size() + (frameBytes - 1000));
            QCOMPARE(file.mid(6, 4), syncsafe(quint32(frameBytes)));
        }
        // The audio after the tag, the old ID3v1 block included, is untouched.
        QCOMPARE(sha1(file.mid(file.size() - audio.size())), sha1(audio));
        // Only the year frame and the "TXXX" frame are written; the old title frame does not
        // survive.
        QCOMPARE(framesOf(file).size(), 2);
        // Only the fixture is left in the directory, so neither path leaves a temporary or backup
        // file beside it.
        QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size() == 1);
    }

    void fileClasses_data()
    {
        QTest::addColumn<QByteArray>("original");
        QTest::addColumn<int>("error");
        QTest::addColumn<QByteArray>("keptAudio");
        const QByteArray audio = mpegAudio();
        const QByteArray v1 = id3v1("T", "A", "B", "2000", "c", 3, 1);
        // Bare audio that ends with an ID3v1 block loses the block, but after an existing ID3v2
        // tag the block is kept as part of the audio.
        QTest::newRow("ID3v1 block dropped") << (audio + v1) << 0 << audio;
        QTest::newRow("ID3v2 and ID3v1 keep the block") << (oldTag23(20) + audio + v1) << 0 << (audio + v1);
        // A header spelled "id3" in lower case is still taken as a tag and replaced.
        QTest::newRow("lower-case id3") << (QByteArray("id3") + oldTag23(20).mid(3) + audio) << 0 << audio;
        // Zero bytes before the frame sync are kept with the audio, and a file of only three sync
        // bytes is still accepted.
        QTest::newRow("zero bytes before the sync") << (QByteArray(4096, '\0') + audio) << 0
                                                    << (QByteArray(4096, '\0') + audio);
        QTest::newRow("short file with sync") << QByteArray("\xFF\xFB\x90", 3) << 0 << QByteArray("\xFF\xFB\x90", 3);
        // Error 6 covers files with no usable sync: all zeros, a RIFF file, a non-zero byte before
        // the sync, and an empty file.
        QTest::newRow("only zero bytes") << QByteArray(500, '\0') << 6 << QByteArray();
        QTest::newRow("WAV") << (QByteArray("RIFF") + QByteArray(300, '\1')) << 6 << QByteArray();
        QTest::newRow("sync not at the first non-zero byte") << (QByteArray(10, '\0') + "x" + audio) << 6
                                                             << QByteArray();
        QTest::newRow("empty file") << QByteArray() << 6 << QByteArray();
    }
    void fileClasses()
    {
        QFETCH(QByteArray, original);
        QFETCH(int, error);
        QFETCH(QByteArray, keptAudio);
        QTemporaryDir dir;
        const QString path = writeFixture(dir, QStringLiteral("f.mp3"), original);
        AudioMetaData tags(1, 2, 4);
        tags.Title = QStringLiteral("New");
        QCOMPARE(tags.WriteTo(path), error == 0);
        QCOMPARE(tags.Error, error);
        const QByteArray file = testsupport::readFile(path);
        if (error != 0) {
            // On an error the file is left byte for byte as it was.
            QCOMPARE(file, original);
            return;
        }
        QVERIFY(file.endsWith(keptAudio));
        // A rewrite has no padding: the tag ends where the kept audio begins.
        QCOMPARE(10 + declaredSize(file), qint64(file.size() - keptAudio.size()));
        AudioMetaData back(path);
        QCOMPARE(back.Title, QStringLiteral("New"));
        // The version read back is that of the object written, not of the tag that was in the
        // file.
        QCOMPARE(back.TagVersion(), QStringLiteral("2.4.0"));
    }

    void notAnId3ObjectWritesNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("major");
        // The MP4 object and the object with major version 3 are refused without changing the
        // file.
        QTest::newRow("MP4 object") << 3 << 2;
        QTest::newRow("major version 3") << 1 << 3;
    }
    void notAnId3ObjectWritesNothing()
    {
        QFETCH(int, kind);
        QFETCH(int, major);
        QTemporaryDir dir;
        const QByteArray original = oldTag23(30) + mpegAudio();
        const QString path = writeFixture(dir, QStringLiteral("f.mp3"), original);
        AudioMetaData tags(kind, major, 3);
        tags.Title = QStringLiteral("x");
        QVERIFY(!tags.WriteTo(path));
        // Unlike the error-6 cases, a refused object leaves Error at 0.
        QCOMPARE(tags.Error, 0);
        QCOMPARE(testsupport::readFile(path), original);
    }

    void oldTagPastTheEndIsRaised()
    {
        QTemporaryDir dir;
        // The header declares 5000 bytes, but only 100 bytes of audio follow it.
        const QByteArray original = QByteArray("ID3\x03\x00\x00", 6) + syncsafe(5000) + mpegAudio(100);
        const QString path = writeFixture(dir, QStringLiteral("f.mp3"), original);
        AudioMetaData tags(1, 2, 3);
        // Here WriteTo throws std::runtime_error rather than returning false, and the file and
        // Error are left untouched.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, tags.WriteTo(path));
        QCOMPARE(tags.Error, 0);
        QCOMPARE(testsupport::readFile(path), original);
    }

    void id3v1Block_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<int>("track");
        QTest::addColumn<QString>("genre");
        QTest::addColumn<QByteArray>("block");
        const auto field = [](const QByteArray& text, int width) { return text.leftJustified(width, '\0'); };
        const QByteArray fortyChars = QByteArray("0123456789").repeated(4);
        // The 128-byte block is "TAG", title, artist and album at 30 bytes each, the year in 4
        // bytes, the comment in 28, then a zero, the track and the genre byte.
        QTest::newRow("long title cut")
            << QString::fromLatin1(fortyChars) << 2004 << "" << 7 << "Rock"
            << ("TAG" + fortyChars.left(30) + field("Ar", 30) + field("Al", 30) + "2004" + field("", 28)
                + hex("00 07 11"));
        // An unknown genre writes 0xFF, the track 0 writes 0, and the year 0 is written as "0"
        // followed by zeros.
        QTest::newRow("year 0, unknown genre")
            << "T" << 0 << "c" << 0 << "Chillout"
            << ("TAG" + field("T", 30) + field("Ar", 30) + field("Al", 30) + field("0", 4) + field("c", 28)
                + hex("00 00 FF"));
        // Year 12345 is cut to its first four digits, and the title is written as Latin-1, one
        // byte per character.
        QTest::newRow("year 12345, Latin-1 title")
            << QString::fromUtf8("Café") << 12345 << "" << 1 << "Blues"
            << ("TAG" + field("Caf\xE9", 30) + field("Ar", 30) + field("Al", 30) + "1234" + field("", 28)
                + hex("00 01 00"));
        // A track of 300 does not fit in a byte and writes 0; an empty genre writes 0xFF.
        QTest::newRow("track beyond a byte")
            << "T" << 1 << "" << 300 << ""
            << ("TAG" + field("T", 30) + field("Ar", 30) + field("Al", 30) + field("1", 4) + field("", 28)
                + hex("00 00 FF"));
    }
    void id3v1Block()
    {
        QFETCH(QString, title);
        QFETCH(int, year);
        QFETCH(QString, comment);
        QFETCH(int, track);
        QFETCH(QString, genre);
        QFETCH(QByteArray, block);
        QTemporaryDir dir;
        const QByteArray audio = mpegAudio();
        const QString path = writeFixture(dir, QStringLiteral("bare.mp3"), audio);
        AudioMetaData tags(1, 1, 1);
        tags.Title = title;
        tags.Artist = QStringLiteral("Ar");
        tags.Album = QStringLiteral("Al");
        tags.Year = year;
        if (!comment.isEmpty())
            tags.Comments.append(AudioMultiLanguageStringObject(comment, {}, {}));
        tags.TrackNumber = track;
        tags.Genre = genre;
        QVERIFY(tags.WriteTo(path));
        // The block is appended after the audio, which itself stays as it was.
        QCOMPARE(testsupport::readFile(path).toHex(' '), (audio + block).toHex(' '));

        // Written again over the block it now has: in place, same length.
        tags.Title = QStringLiteral("Again");
        QVERIFY(tags.WriteTo(path));
        const QByteArray again = testsupport::readFile(path);
        // The second write replaces the block that is now there, so the file is still the audio
        // plus one 128-byte block.
        QCOMPARE(again.size(), audio.size() + 128);
        AudioMetaData back(path);
        QCOMPARE(back.TagVersion(), QStringLiteral("1.1.0"));
        QCOMPARE(back.Title, QStringLiteral("Again"));
        QCOMPARE(back.Artist, QStringLiteral("Ar"));
    }

    void id3v1ReplacesAnId3v2Tag_data()
    {
        QTest::addColumn<bool>("oldBlock");
        QTest::newRow("ID3v2 only") << false;
        QTest::newRow("ID3v2 and an old block") << true;
    }
    void id3v1ReplacesAnId3v2Tag()
    {
        QFETCH(bool, oldBlock);
        QTemporaryDir dir;
        // With oldBlock set, the old ID3v1 block counts as part of the audio that has to survive.
        const QByteArray audio = mpegAudio() + (oldBlock ? id3v1("Old", "", "", "", "", 1, 0) : QByteArray());
        const QString path = writeFixture(dir, QStringLiteral("v2.mp3"), oldTag23(200) + audio);
        AudioMetaData tags(path);
        QCOMPARE(tags.Title, QStringLiteral("Old title"));
        // Switching the object that was read to major version 1 makes the write drop the ID3v2 tag
        // and write an ID3v1 block instead.
        tags.TAGMajorVersion = 1;
        tags.Year = 2001;
        QVERIFY(tags.WriteTo(path));
        const QByteArray file = testsupport::readFile(path);
        // The file is the kept bytes, the old block included when there was one, followed by
        // exactly one new 128-byte block.
        QCOMPARE(file.size(), audio.size() + 128);
        QVERIFY(file.startsWith(audio));
        AudioMetaData back(path);
        QCOMPARE(back.TagVersion(), QStringLiteral("1.1.0"));
        // The title read from the ID3v2 tag carries over into the new block, while the year is the
        // newly set value.
        QCOMPARE(back.Title, QStringLiteral("Old title"));
        QCOMPARE(back.Year, 2001);
    }
};

// Runs the test slots without a GUI application object.
QTEST_GUILESS_MAIN(Id3WriterTest)
#include "tst_id3writer.moc"
