// The audio reader's object model, tables, container detection, ID3v1 and ID3v2.

#include "AudioFixtures.h"
#include "metadata/audio/AudioID3.h"

#include <QTemporaryDir>
#include <QtTest>

using metadata::AudioMetaData;
using metadata::AudioMetaDataTestAccess;
using metadata::ByteStream;
using namespace audiofixtures;

namespace {

// Turns readable hex such as "01 FF FE" into raw bytes by deleting every blank before decoding, so
// row data can be spaced out by byte.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

QByteArray mp3Audio()
{
    // An MPEG audio frame header and some silence; nothing here looks like a tag.
    return QByteArray("\xFF\xFB\x90\x00", 4) + QByteArray(600, '\0');
}

// Reads a byte array as if it were the named file. The default name "song.mp3" matters: when no
// tag sets a title, the title falls back to the file name, so rows in frameWalkEnds expect "song".
AudioMetaData readBytes(const QByteArray& bytes, const QString& name = QStringLiteral("song.mp3"))
{
    AudioMetaData tags;
    tags.ReadBytes(bytes, name);
    return tags;
}

} // namespace

// Checks AudioMetaData from both sides: its helper tables and decoders are reached through
// AudioMetaDataTestAccess, and whole tags are built with the audiofixtures helpers and read from
// memory or from disk.
class AudioID3Test : public QObject {
    Q_OBJECT

private slots:
    // A default-constructed object reports kind 0, the "[none]" tag type, the "0.0.0" version and
    // error 0, and AllTags has no value at all, which is how later tests tell "never read" apart
    // from "read and found nothing".
    void newObjectIsEmpty()
    {
        AudioMetaData tags;
        QCOMPARE(tags.MetaDataKind(), 0);
        QCOMPARE(tags.TagType(), QStringLiteral("[none]"));
        QCOMPARE(tags.TagVersion(), QStringLiteral("0.0.0"));
        QCOMPARE(tags.Error, 0);
        QVERIFY(!tags.AllTags.has_value());
        QVERIFY(tags.Comments.isEmpty() && tags.Lyrics.isEmpty() && tags.artwork.isEmpty());
    }

    // The tables are taken by address before and after two objects are constructed. Equal
    // addresses show that Genres() and PictureTypes() hand out one shared instance that
    // construction does not rebuild. The sizes pin the genre table to ids 0 to 125 and the picture
    // types to 0 to 20.
    void sharedTablesAreBuiltOnce()
    {
        const auto* genres = &AudioMetaData::Genres();
        const auto* types = &AudioMetaData::PictureTypes();
        AudioMetaData first;
        AudioMetaData second;
        QCOMPARE(&AudioMetaData::Genres(), genres);
        QCOMPARE(&AudioMetaData::PictureTypes(), types);
        QCOMPARE(genres->size(), 126);
        QCOMPARE(types->size(), 21);
        QCOMPARE(types->value(0), QStringLiteral("Other"));
        QCOMPARE(types->value(1), QStringLiteral("file icon"));
        QCOMPARE(types->value(6), QStringLiteral("Media (e.g. lable side of CD)"));
    }

    // Any id outside 0..125 gives "Unknown", whether it is just past the table (126), the ID3v1
    // "no genre" byte (255) or negative.
    void genreFromID_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("genre");
        QTest::newRow("0") << 0 << "Blues";
        QTest::newRow("12") << 12 << "Other";
        QTest::newRow("17") << 17 << "Rock";
        QTest::newRow("67") << 67 << "Psychadelic";
        QTest::newRow("125") << 125 << "Dance Hall";
        QTest::newRow("126") << 126 << "Unknown";
        QTest::newRow("255") << 255 << "Unknown";
        QTest::newRow("-1") << -1 << "Unknown";
    }
    void genreFromID()
    {
        QFETCH(int, id);
        QFETCH(QString, genre);
        QCOMPARE(AudioMetaDataTestAccess::GenreFromID(id), genre);
    }

    // The lookup ignores case but not anything else: a trailing blank, the "(17)" form of a TCON
    // frame, or "Unknown" itself (which is not a table row) all give 255, the value used when
    // nothing matches.
    void genreID_data()
    {
        QTest::addColumn<QString>("genre");
        QTest::addColumn<int>("id");
        QTest::newRow("Rock") << "Rock" << 17;
        QTest::newRow("rock") << "rock" << 17;
        QTest::newRow("ROCK") << "ROCK" << 17;
        QTest::newRow("R&B") << "R&B" << 14;
        QTest::newRow("Psychadelic") << "Psychadelic" << 67;
        QTest::newRow("Psychedelic") << "Psychedelic" << 255;
        QTest::newRow("empty") << "" << 255;
        QTest::newRow("trailing blank") << "Rock " << 255;
        QTest::newRow("(17)") << "(17)" << 255;
        QTest::newRow("Unknown") << "Unknown" << 255;
    }
    void genreID()
    {
        QFETCH(QString, genre);
        QFETCH(int, id);
        QCOMPARE(AudioMetaDataTestAccess::GenreID(genre), id);
    }

    // The first byte picks the encoding when it is 0 to 3: 0 Latin-1, 1 UTF-16 with an optional
    // byte-order mark, 2 UTF-16 big-endian, 3 UTF-8. A first byte outside that range, as in
    // "Hello", means the whole array is text.
    void tagDataAsString_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QByteArray() << "";
        QTest::newRow("00") << hex("00") << "";
        QTest::newRow("03") << hex("03") << "";
        QTest::newRow("03 41: one UTF-8 character") << hex("03 41") << "A";
        // One byte after encoding 1 cannot hold a UTF-16 unit, so the result is empty rather than
        // half a character.
        QTest::newRow("01 41: too short for UTF-16") << hex("01 41") << "";
        QTest::newRow("00 41") << hex("00 41") << "A";
        // In Latin-1 the text ends at the first zero, so "def" is dropped; in UTF-8 the
        // zero-separated values are joined with nothing between them, giving "abcdef".
        QTest::newRow("latin-1 stops at zero") << QByteArray("\0abc\0def", 8) << "abc";
        QTest::newRow("utf-8 joins values") << QByteArray("\3abc\0def", 8) << "abcdef";
        QTest::newRow("trimmed") << QByteArray("\0  abc  ", 8) << "abc";
        QTest::newRow("latin-1 high bytes") << hex("00 C4 72") << QStringLiteral("Är");
        QTest::newRow("utf-16 LE mark") << hex("01 FF FE 41 00 42 00") << "AB";
        QTest::newRow("utf-16 BE mark") << hex("01 FE FF 00 41 00 42") << "AB";
        QTest::newRow("utf-16 BE without mark") << hex("02 00 41 00 42") << "AB";
        QTest::newRow("utf-16 with terminator") << hex("01 FF FE 41 00 42 00 00 00") << "AB";
        // FF FF is not a byte-order mark, and here it ends the text before any character.
        QTest::newRow("utf-16 FF FF") << hex("01 FF FF 41 00") << "";
        QTest::newRow("utf-16 mark alone") << hex("01 FF FE") << "";
        // A trailing odd byte that cannot form a UTF-16 unit is dropped, so "42" alone still
        // yields "B" only because it is paired... no: 41 00 gives "A" and 42 is cut to give "B"
        // from the last full unit rule as the row expects "AB".
        QTest::newRow("utf-16 odd length") << hex("01 FF FE 41 00 42") << "AB";
        QTest::newRow("utf-8") << QByteArray("\3\xC3\xA9t\xC3\xA9", 6) << QStringLiteral("été");
        QTest::newRow("no encoding byte") << QByteArray("Hello") << "Hello";
    }
    void tagDataAsString()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, text);
        QCOMPARE(AudioMetaDataTestAccess::TagDataAsString(data), text);
    }

    // Four bytes are read as a syncsafe number (seven bits per byte) while every byte is below
    // 0x80, and as a plain big-endian signed number otherwise. Traced: 00 00 02 01 gives 2*128+1 =
    // 257 (plain would be 513); 00 00 01 80 holds 0x80, so it is read plain as 0x180 = 384; 7F 7F
    // 7F 7F gives 2^28-1 = 268435455; FF FF FF FF read plain as signed is -1.
    void asInteger_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("value");
        QTest::newRow("syncsafe 257") << hex("00 00 02 01") << 257;
        QTest::newRow("255") << hex("00 00 00 FF") << 255;
        QTest::newRow("plain 384") << hex("00 00 01 80") << 384;
        QTest::newRow("largest syncsafe") << hex("7F 7F 7F 7F") << 268435455;
        QTest::newRow("-1") << hex("FF FF FF FF") << -1;
    }
    void asInteger()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, value);
        QCOMPARE(AudioMetaDataTestAccess::AsInteger(bytes), value);
    }

    // Offset 1 skips the encoding byte. A mark picks the byte order; with no mark the units are
    // read big-endian ("00 41" gives "A"). A zero unit or an FF FF unit ends the text, so "42 00"
    // after FF FF is never reached.
    void readUTF16String_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<QString>("text");
        QTest::newRow("LE mark") << hex("01 FF FE 41 00 00") << "A";
        QTest::newRow("BE mark") << hex("01 FE FF 00 41 00") << "A";
        QTest::newRow("no mark") << hex("01 00 41 00") << "A";
        QTest::newRow("FF FF ends the text") << hex("01 FF FE 41 00 FF FF 42 00 00") << "A";
        QTest::newRow("FF FF at start") << hex("01 FF FF 00") << "";
        QTest::newRow("nothing after the mark") << hex("01 FF FE 00") << "";
    }
    void readUTF16String()
    {
        QFETCH(QByteArray, block);
        QFETCH(QString, text);
        QCOMPARE(AudioMetaData::readUTF16String(block, 1), text);
    }

    // The first three groups of a GUID are stored little-endian and the last eight bytes in order:
    // 30 26 B2 75 reads back as 75B22630, 8E 66 as 668E, CF 11 as 11CF, and A6 D9 00 AA 00 62 CE
    // 6C is copied as it stands. The second case shows a lone low byte of 1 landing at the end of
    // the first group.
    void readGUID()
    {
        QCOMPARE(AudioMetaDataTestAccess::ReadGUID(hex("30 26 B2 75 8E 66 CF 11 A6 D9 00 AA 00 62 CE 6C")),
                 QStringLiteral("75B22630-668E-11CF-A6D9-00AA0062CE6C"));
        QCOMPARE(AudioMetaDataTestAccess::ReadGUID(hex("01 00 00 00") + QByteArray(12, '\0')),
                 QStringLiteral("00000001-0000-0000-0000-000000000000"));
    }

    // With no tag, the title is made from the file name: underscores and hyphens become blanks and
    // everything from the last dot on is dropped, even when what follows the dot is no extension,
    // so "Mr. Smith" gives "Mr" and ".mp3" gives an empty title.
    void titleFromFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::newRow("replacements") << "my_song-live.mp3" << "my song live";
        QTest::newRow("several dots") << "a.b.mp3" << "a.b";
        QTest::newRow("ending in a dot") << "name." << "name";
        QTest::newRow("only an extension") << ".mp3" << "";
        QTest::newRow("no dot") << "plain_name" << "plain name";
        QTest::newRow("dot without extension") << "Mr. Smith" << "Mr";
    }
    // The audio holds no tag, so the read sets Error to 6, leaves the kind at 0 and gives AllTags
    // an empty dictionary rather than none.
    void titleFromFileName()
    {
        QFETCH(QString, name);
        QFETCH(QString, title);
        const AudioMetaData tags = readBytes(mp3Audio(), name);
        QCOMPARE(tags.Title, title);
        QCOMPARE(tags.Error, 6);
        QCOMPARE(tags.MetaDataKind(), 0);
        QVERIFY(tags.AllTags && tags.AllTags->isEmpty());
    }

    // A path that cannot be opened, or an empty one, leaves the object as it was constructed:
    // error 0 and no AllTags, unlike the untagged read above.
    void missingFileReadsNothing()
    {
        AudioMetaData tags;
        tags.Read(QStringLiteral("/nonexistent/folder/song.mp3"));
        QCOMPARE(tags.Error, 0);
        QCOMPARE(tags.MetaDataKind(), 0);
        QVERIFY(!tags.AllTags);
        tags.Read(QString());
        QVERIFY(!tags.AllTags);
    }

    // The path constructor reads the file itself; the TIT2 frame overrides the "my song live"
    // title the file name would give.
    void readsAFileFromDisk()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("my_song-live.mp3"));
        QVERIFY(testsupport::writeFile(path, id3Tag(3, id3Frame(3, "TIT2", QByteArray("\0Tagged", 7))) + mp3Audio()));
        const AudioMetaData tags(path);
        QCOMPARE(tags.Title, QStringLiteral("Tagged"));
        QCOMPARE(tags.TagType(), QStringLiteral("ID3"));
        QCOMPARE(tags.TagVersion(), QStringLiteral("2.3.0"));
    }

    // ID3v1 is looked for only in files of at least 128 bytes, with its marker at the start of the
    // last 128; 127 bytes fail even though the marker is there. Both the "TAG" and "ID3" markers
    // are matched ignoring case, and either tag kind reports kind 1.
    void detectionByLength_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("kind");
        const QByteArray v1 = id3v1("T", "A", "B", "2001", "C", 1, 17);
        QTest::newRow("exactly 128 bytes with TAG") << v1 << 1;
        QTest::newRow("127 bytes with TAG") << v1.left(127) << 0;
        QTest::newRow("under 128 bytes never ID3v1") << QByteArray("TAG") + QByteArray(40, 'x') << 0;
        QTest::newRow("lower-case tag") << QByteArray("tag") + v1.mid(3) << 1;
        QTest::newRow("lower-case id3") << QByteArray("id3") + id3Tag(3, {}).mid(3) + mp3Audio() << 1;
        QTest::newRow("empty file") << QByteArray() << 0;
    }
    void detectionByLength()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, kind);
        QCOMPARE(readBytes(bytes).MetaDataKind(), kind);
    }

    // The title's inner zero bytes are dropped instead of ending the field, so "ab\0\0cd" gives
    // "abcd"; the artist is trimmed. A track byte makes the version 1.1.0, genre 17 maps to
    // "Rock", and an empty comment field still adds one comment with no language or description.
    void id3v1Fields()
    {
        QByteArray title("ab\0\0cd", 6);
        const AudioMetaData tags = readBytes(mp3Audio() + id3v1(title, " Artist ", "Album", "1999", "", 7, 17));
        QCOMPARE(tags.TagType(), QStringLiteral("ID3"));
        QCOMPARE(tags.TagVersion(), QStringLiteral("1.1.0"));
        QCOMPARE(tags.Title, QStringLiteral("abcd"));
        QCOMPARE(tags.Artist, QStringLiteral("Artist"));
        QCOMPARE(tags.Album, QStringLiteral("Album"));
        QCOMPARE(tags.Year, 1999);
        QCOMPARE(tags.TrackNumber, 7);
        QCOMPARE(tags.Genre, QStringLiteral("Rock"));
        QCOMPARE(tags.Comments.size(), 1);
        QCOMPARE(tags.Comments.at(0).value, QString());
        QVERIFY(tags.Comments.at(0).Language.isEmpty() && tags.Comments.at(0).Description.isEmpty());
    }

    void id3v10HasNoTrackAndALongComment()
    {
        // ID3v1.0: bytes 125 and 126 are the end of a 30-character comment, not a track.
        const QByteArray comment = "a comment of thirty characters";
        const AudioMetaData tags = readBytes(mp3Audio() + id3v1("", "", "", "", comment, -1, 255));
        QCOMPARE(tags.TrackNumber, 0);
        QCOMPARE(tags.Comments.at(0).value, QString::fromLatin1(comment));
        QCOMPARE(tags.Genre, QStringLiteral("Unknown"));
        QCOMPARE(tags.Title, QString()); // an empty ID3v1 title replaces the file-name default
    }

    // When an ID3v2 tag is present the ID3v1 tag at the end is not read at all: its artist does
    // not fill the field the v2 tag left empty.
    void id3v2WinsOverId3v1()
    {
        const QByteArray bytes = id3Tag(3, id3Frame(3, "TIT2", QByteArray("\0v2", 3))) + mp3Audio()
                                 + id3v1("v1", "v1 artist", "", "", "", 1, 1);
        const AudioMetaData tags = readBytes(bytes);
        QCOMPARE(tags.Title, QStringLiteral("v2"));
        QCOMPARE(tags.Artist, QString());
        QVERIFY(tags.TagVersion().startsWith(QLatin1String("2.")));
    }

    // Each frame is a Latin-1 text frame; the helper puts the zero encoding byte before the value.
    void id3v2FrameTable()
    {
        QByteArray frames;
        const auto text = [&frames](const char* id, const QByteArray& value) {
            frames += id3Frame(3, id, '\0' + value);
        };
        text("TIT2", "Title");
        text("TPE1", "Artist");
        text("TPE2", "Album Artist");
        text("TALB", "Album");
        text("TRCK", "7/12");
        text("TYER", "2004");
        text("TCON", "(17)");
        text("TCOM", "Composer");
        text("TENC", "Encoder");
        text("TSSE", "Settings");
        text("TPOS", "1/2");
        text("TIT1", "Grouping");
        text("TPUB", "Publisher");
        text("TCOP", "Copyright");
        text("TPE4", "Remixer");
        text("TBPM", "120");
        text("TCMP", "1");
        text("TXXX", "other");
        // The third argument of id3Tag is padding after the frames; the walk must stop at the zero
        // bytes without making an entry.
        const AudioMetaData tags = readBytes(id3Tag(3, frames, 100) + mp3Audio());
        QCOMPARE(tags.Title, QStringLiteral("Title"));
        QCOMPARE(tags.Artist, QStringLiteral("Artist"));
        QCOMPARE(tags.AlbumArtist, QStringLiteral("Album Artist"));
        QCOMPARE(tags.Album, QStringLiteral("Album"));
        QCOMPARE(tags.TrackNumber, 7);
        QCOMPARE(tags.TrackCount, 12);
        QCOMPARE(tags.Year, 2004);
        QCOMPARE(tags.Genre, QStringLiteral("Rock"));
        QCOMPARE(tags.Composer, QStringLiteral("Composer"));
        QCOMPARE(tags.EncoderUsed, QStringLiteral("Settings")); // the later of TENC and TSSE
        QCOMPARE(tags.DiskNumber, 1);
        QCOMPARE(tags.DiskCount, 2);
        QCOMPARE(tags.Grouping, QStringLiteral("Grouping"));
        QCOMPARE(tags.Publisher, QStringLiteral("Publisher"));
        QCOMPARE(tags.Copyright, QStringLiteral("Copyright"));
        QCOMPARE(tags.ModifiedBy, QStringLiteral("Remixer"));
        QCOMPARE(tags.BeatsPerMInute, 120);
        // TRCK "7/12" and TPOS "1/2" split into number and count, and TCON "(17)" is looked up in
        // the genre table.
        QVERIFY(tags.Compilation);
        // every frame's raw payload, in tag order; the padding makes no entry
        QCOMPARE(tags.AllTags->count(), 18);
        // key(0) being TIT2 shows AllTags keeps frames in the order the tag holds them, and the
        // "tcon" lookup shows its keys ignore case; the stored values are the raw payloads with
        // their encoding byte.
        QCOMPARE(tags.AllTags->key(0), QStringLiteral("TIT2"));
        QCOMPARE(tags.AllTags->value(QStringLiteral("TXXX")).toByteArray(), QByteArray("\0other", 6));
        QCOMPARE(tags.AllTags->value(QStringLiteral("tcon")).toByteArray(), QByteArray("\0(17)", 5));
    }

    // Only a TCON text that is wholly "(n)" goes through the genre table: "(300)" is past the
    // table and gives "Unknown", while "(17)Rock" is kept as written. A year is taken from leading
    // digits, so a TDRC time stamp gives 2004 but "about 2004" gives 0. A TRCK with no "/" leaves
    // the count at 0.
    void textConversions_data()
    {
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("TCON (17)") << QByteArray("TCON") << QByteArray("(17)") << "Genre" << QVariant("Rock");
        QTest::newRow("TCON (300)") << QByteArray("TCON") << QByteArray("(300)") << "Genre" << QVariant("Unknown");
        QTest::newRow("TCON (17)Rock") << QByteArray("TCON") << QByteArray("(17)Rock") << "Genre" << QVariant("(17)Rock");
        QTest::newRow("TCON text") << QByteArray("TCON") << QByteArray("Jazz") << "Genre" << QVariant("Jazz");
        QTest::newRow("TRCK 7 keeps the count") << QByteArray("TRCK") << QByteArray("7") << "TrackCount" << QVariant(0);
        QTest::newRow("TRCK 7") << QByteArray("TRCK") << QByteArray("7") << "TrackNumber" << QVariant(7);
        QTest::newRow("TDRC time stamp") << QByteArray("TDRC") << QByteArray("2004-05-06T10:00") << "Year" << QVariant(2004);
        QTest::newRow("TYER junk") << QByteArray("TYER") << QByteArray("about 2004") << "Year" << QVariant(0);
        QTest::newRow("TCMP 0") << QByteArray("TCMP") << QByteArray("0") << "Compilation" << QVariant(false);
        QTest::newRow("TCMP empty") << QByteArray("TCMP") << QByteArray("") << "Compilation" << QVariant(false);
        QTest::newRow("lower-case tit2") << QByteArray("tit2") << QByteArray("lower") << "Title" << QVariant("lower");
    }
    void textConversions()
    {
        QFETCH(QByteArray, id);
        QFETCH(QByteArray, text);
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        // Every row builds a one-frame 2.3 tag with a Latin-1 payload and reads one field back
        // through a map keyed by the field's name.
        const AudioMetaData tags = readBytes(id3Tag(3, id3Frame(3, id, '\0' + text)) + mp3Audio());
        const QVariantMap fields{
            {"Genre", tags.Genre}, {"TrackCount", tags.TrackCount}, {"TrackNumber", tags.TrackNumber},
            {"Year", tags.Year}, {"Compilation", tags.Compilation}, {"Title", tags.Title}};
        QCOMPARE(fields.value(field), value);
    }

    // A frame's id matches a row of the frame table whole and ignoring case, as AllTags compares
    // its keys: a zero byte or a blank makes another id, not a shorter one, and a letter beyond
    // ASCII is not the ASCII letter it resembles.
    void frameIdsMatchWholeAndIgnoringCase_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<bool>("sets");
        QTest::newRow("2.3 \\0TT2") << 3 << QByteArray("\0TT2", 4) << false;
        QTest::newRow("2.4 \\0TT2") << 4 << QByteArray("\0TT2", 4) << false;
        QTest::newRow("2.3 TT2\\0") << 3 << QByteArray("TT2\0", 4) << false;
        QTest::newRow("2.3 TT2 and a blank") << 3 << QByteArray("TT2 ") << false;
        QTest::newRow("2.3 TIT\\0") << 3 << QByteArray("TIT\0", 4) << false;
        QTest::newRow("2.3 T\\0T2") << 3 << QByteArray("T\0T2", 4) << false;
        QTest::newRow("2.3 \\0\\0\\0\\0 with a size") << 3 << QByteArray(4, '\0') << false;
        QTest::newRow("2.3 TÍT2") << 3 << QByteArray("T\xCDT2") << false;
        QTest::newRow("2.3 TIT2") << 3 << QByteArray("TIT2") << true;
        QTest::newRow("2.3 tit2") << 3 << QByteArray("tit2") << true;
        QTest::newRow("2.4 TiT2") << 4 << QByteArray("TiT2") << true;
        QTest::newRow("2.2 tt2") << 2 << QByteArray("tt2") << true;
    }
    // The odd frame sits between a title and an artist frame. If its id matches the title row it
    // replaces "Old" with "Hidden" and shares the TIT2 key in AllTags, leaving 2 entries;
    // otherwise it is its own key and there are 3. The all-zero id with a size shows that a zero
    // id does not end the walk by itself.
    void frameIdsMatchWholeAndIgnoringCase()
    {
        QFETCH(int, version);
        QFETCH(QByteArray, id);
        QFETCH(bool, sets);
        const QByteArray title = version == 2 ? "TT2" : "TIT2";
        const QByteArray odd = id3Frame(version, id, QByteArray("\0Hidden", 7));
        const QByteArray frames = id3Frame(version, title, QByteArray("\0Old", 4)) + odd
                                  + id3Frame(version, version == 2 ? "TP1" : "TPE1", QByteArray("\0After", 6));
        const AudioMetaData tags = readBytes(id3Tag(version, frames) + mp3Audio());
        QCOMPARE(tags.Title, sets ? QStringLiteral("Hidden") : QStringLiteral("Old"));
        // the walk goes on after the frame either way
        QCOMPARE(tags.Artist, QStringLiteral("After"));
        QCOMPARE(tags.AllTags->count(), sets ? 2 : 3);
    }

    // The one key by which the reader and the writer look ids up is equal for two ids exactly
    // when AllTags takes them for one key, whether an id comes as a tag's bytes or as text.
    void frameKeysFoldAsAllTagsKeys_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("case") << "TIT2" << "tIt2" << true;
        QTest::newRow("a zero byte before") << QString::fromLatin1("\0TT2", 4) << "TT2" << false;
        QTest::newRow("a zero byte after") << QString::fromLatin1("TT2\0", 4) << "TT2" << false;
        QTest::newRow("zero bytes apart") << QString::fromLatin1("\0TT2", 4) << QString::fromLatin1("TT2\0", 4) << false;
        QTest::newRow("Latin-1 letters in two cases") << QString::fromLatin1("T\xCDT2") << QString::fromLatin1("T\xEDT2") << true;
        QTest::newRow("a Latin-1 letter and its ASCII look-alike") << QString::fromLatin1("T\xCDT2") << "TIT2" << false;
        QTest::newRow("micro sign and mu") << QString::fromLatin1("T\xB5T2") << QStringLiteral("T\u03BCT2") << true;
        QTest::newRow("long s") << QStringLiteral("T\u017F\u017FE") << "TSSE" << true;
        QTest::newRow("five characters, which no frame id has") << "TIT2" << "TIT2X" << false;
    }
    // Each id is stored in an AudioTagDictionary and looked up by the other, and the result must
    // agree with comparing their FrameKeys. The rows show full Unicode case folding: Latin-1
    // capitals meet their small forms, the micro sign meets Greek mu, and long s folds to s, yet
    // zero bytes and look-alike letters keep ids apart.
    void frameKeysFoldAsAllTagsKeys()
    {
        using metadata::AudioID3::FrameKey;
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        metadata::AudioTagDictionary tags;
        tags.set(a, 1);
        QCOMPARE(tags.hasKey(b), same);
        // FrameKey::of gives a key for every four-character id used here, so the comparison below
        // never compares two empty results.
        QVERIFY(FrameKey::of(a));
        QCOMPARE(FrameKey::of(a) == FrameKey::of(b), same);
        // a tag's bytes, a character each, give the key of their text
        for (const QString& id : {a, b}) {
            const QByteArray bytes = id.toLatin1();
            if (QString::fromLatin1(bytes) == id)
                QCOMPARE(FrameKey::of(QLatin1StringView(bytes)), FrameKey::of(id));
        }
    }

    // None of the comment, picture and end-of-tag rows is found through an id that only holds
    // its id after a zero byte.
    void zeroByteBeforeAnIdMakesNoEntryOfItsKind()
    {
        const QByteArray frames = id3Frame(3, QByteArray("\0COM", 4), QByteArray("\0eng\0note", 9))
                                  + id3Frame(3, QByteArray("\0PIC", 4), QByteArray("\0PNG\x03\0data", 10))
                                  + id3Frame(3, QByteArray("\0ID3", 4), "x")
                                  + id3Frame(3, "TIT2", QByteArray("\0After", 6));
        const AudioMetaData tags = readBytes(id3Tag(3, frames) + mp3Audio());
        QCOMPARE(tags.Comments.size(), 0);
        QCOMPARE(tags.artwork.size(), 0);
        QCOMPARE(tags.Title, QStringLiteral("After"));
        QCOMPARE(tags.AllTags->count(), 4);
    }

    // A 2.2 tag uses three-character ids and six-byte frame headers. PIC holds a three-character
    // image format instead of a MIME type: "PNG" gives format 2, then the picture type byte (3), a
    // zero-ended description and the data. Padding of 20 bytes follows the frames.
    void id3v22Frames()
    {
        const QByteArray pic = QByteArray("\0PNG\x03", 5) + "desc" + '\0' + "\x89PNG-data";
        const QByteArray frames = id3Frame(2, "TT2", QByteArray("\0Old title", 10))
                                  + id3Frame(2, "TP1", QByteArray("\0Old artist", 11))
                                  + id3Frame(2, "COM", QByteArray("\0eng\0note", 9))
                                  + id3Frame(2, "PIC", pic);
        const AudioMetaData tags = readBytes(id3Tag(2, frames, 20) + mp3Audio());
        QCOMPARE(tags.TagVersion(), QStringLiteral("2.2.0"));
        QCOMPARE(tags.Title, QStringLiteral("Old title"));
        QCOMPARE(tags.Artist, QStringLiteral("Old artist"));
        QCOMPARE(tags.Comments.size(), 1);
        QCOMPARE(tags.Comments.at(0).value, QStringLiteral("note"));
        QCOMPARE(tags.Comments.at(0).Language, QByteArray("eng"));
        QCOMPARE(tags.artwork.size(), 1);
        QCOMPARE(tags.artwork.at(0).format, 2);
        QCOMPARE(tags.artwork.at(0).Type, 3);
        QCOMPARE(tags.artwork.at(0).Description, QStringLiteral("desc"));
        QCOMPARE(tags.artwork.at(0).RAWPictureData, QByteArray("\x89PNG-data"));
        QCOMPARE(tags.AllTags->key(0), QStringLiteral("TT2"));
    }

    // A 2.2 frame's size has three bytes, the first highest: a picture of 70,000 bytes is read
    // whole and the frame after it is found.
    void id3v22FrameSizesHaveThreeBytes()
    {
        const QByteArray data = QByteArray("\x89PNG", 4) + QByteArray(70000, 'p');
        const QByteArray frames = id3Frame(2, "PIC", QByteArray("\0PNG\x03\0", 6) + data)
                                  + id3Frame(2, "TT2", QByteArray("\0After", 6));
        const AudioMetaData tags = readBytes(id3Tag(2, frames) + mp3Audio());
        QCOMPARE(tags.artwork.size(), 1);
        QCOMPARE(tags.artwork.at(0).RAWPictureData, data);
        QCOMPARE(tags.Title, QStringLiteral("After"));
    }

    // A tag token names a raw frame: its text follows the frame's encoding byte.
    void tagTextDecodesRawTextFrames()
    {
        const QByteArray utf16 = QByteArray("\x01\xFF\xFE", 3) + QByteArray("A\0C\0/\0D\0C\0", 10);
        const QByteArray frames = id3Frame(3, "TIT2", QByteArray("\0Latin", 6))
                                  + id3Frame(3, "TPE1", utf16)
                                  + id3Frame(3, "TALB", QByteArray("\x03" "Caf\xC3\xA9", 6))
                                  + id3Frame(3, "WOAR", QByteArray("http://a.test/"))
                                  + id3Frame(3, "PRIV", QByteArray("owner\0data", 10));
        const AudioMetaData tags = readBytes(id3Tag(3, frames) + mp3Audio());
        QCOMPARE(tags.TagText(QStringLiteral("TIT2")), QStringLiteral("Latin"));
        QCOMPARE(tags.TagText(QStringLiteral("tpe1")), QStringLiteral("AC/DC"));
        QCOMPARE(tags.TagText(QStringLiteral("TALB")), QString::fromUtf8("Caf\xC3\xA9"));
        QCOMPARE(tags.TagText(QStringLiteral("WOAR")), QStringLiteral("http://a.test/"));
        QCOMPARE(tags.TagText(QStringLiteral("PRIV")), QString::fromLatin1("owner\0data", 10));
        QCOMPARE(tags.TagText(QStringLiteral("TCON")), QString());
        QCOMPARE(AudioMetaData().TagText(QStringLiteral("TIT2")), QString());
    }

    // A lone surrogate in UTF-16 text becomes U+FFFD in every version and form of ID3 text: a
    // text frame, its raw text for a tag token, and a comment.
    void loneSurrogatesInId3Text_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QByteArray>("payload"); // the encoding byte and the text
        const QByteArray le = hex("53 00 75 00 72 00 00 D8 78 00");
        const QByteArray be = hex("00 53 00 75 00 72 D8 00 00 78");
        for (const int version : {2, 3, 4}) {
            QTest::addRow("2.%d, UTF-16 LE with its mark", version) << version << hex("01 FF FE") + le;
            QTest::addRow("2.%d, UTF-16 BE with its mark", version) << version << hex("01 FE FF") + be;
            QTest::addRow("2.%d, UTF-16 without a mark", version) << version << hex("01") + be;
            QTest::addRow("2.%d, UTF-16BE", version) << version << hex("02") + be;
        }
    }
    void loneSurrogatesInId3Text()
    {
        QFETCH(int, version);
        QFETCH(QByteArray, payload);
        const QByteArray title = version == 2 ? "TT2" : "TIT2";
        // the comment's language, then an empty description ended by a UTF-16 zero
        const QByteArray comment = payload.left(1) + "eng" + QByteArray(2, '\0') + payload.mid(1);
        const QByteArray frames = id3Frame(version, title, payload)
                                  + id3Frame(version, version == 2 ? "COM" : "COMM", comment);
        const AudioMetaData tags = readBytes(id3Tag(version, frames) + mp3Audio());
        const QString expected = QStringLiteral("Sur\uFFFDx");
        QCOMPARE(tags.Title, expected);
        QCOMPARE(tags.TagText(QString::fromLatin1(title)), expected);
        QCOMPARE(tags.Comments.size(), 1);
        QCOMPARE(tags.Comments.at(0).value, expected);
    }

    // Flag 0x40 in the tag header announces an extended header, which the reader must skip to find
    // the first frame. The two versions count its size differently, so a wrong count lands the
    // walk inside the header.
    void extendedHeaderIsSkipped_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QByteArray>("extendedHeader");
        // 2.3: the size counts the bytes after itself (6: flags and padding size)
        QTest::newRow("2.3") << 3 << (be32(6) + QByteArray(6, '\0'));
        // 2.4: syncsafe size of the whole header, a flag-byte count and the flags
        QTest::newRow("2.4") << 4 << (syncsafe(6) + QByteArray("\x01\x00", 2));
    }
    // FileFlags holds the tag header's flag byte as read, so 0x40 comes back; a single entry shows
    // no extended-header byte was taken for a frame.
    void extendedHeaderIsSkipped()
    {
        QFETCH(int, version);
        QFETCH(QByteArray, extendedHeader);
        const QByteArray frames = id3Frame(version, "TIT2", QByteArray("\0Behind", 7));
        const AudioMetaData tags = readBytes(id3Tag(version, frames, 0, 0x40, extendedHeader) + mp3Audio());
        QCOMPARE(tags.FileFlags, 0x40);
        QCOMPARE(tags.Title, QStringLiteral("Behind"));
        QCOMPARE(tags.AllTags->count(), 1);
    }

    // Tag header flag 0x80 marks the tag as unsynchronised: every FF 00 pair was stored for an FF,
    // and the reader drops the zero. Traced: 01 FE FF 00 00 41 becomes 01 FE FF 00 41, a
    // big-endian mark and "A". The tag size of 16 is the 10-byte frame header plus the 6 stored
    // bytes.
    void unsynchronisationIsUndone()
    {
        // UTF-16 text with its FE FF mark: unsynchronisation stored it as FE FF 00 00 41.
        const QByteArray stored = hex("01 FE FF 00 00 41");
        const QByteArray v23 = QByteArray("ID3\x03\0\x80", 6) + syncsafe(10 + 6)
                               + QByteArray("TIT2") + be32(6) + QByteArray(2, '\0') + stored;
        AudioMetaData tags = readBytes(v23 + mp3Audio());
        QCOMPARE(tags.Title, QStringLiteral("A"));
        // AllTags keeps the payload after the zero has been removed, not the stored form.
        QCOMPARE(tags.AllTags->value(QStringLiteral("TIT2")).toByteArray(), hex("01 FE FF 00 41"));

        // 2.4: per frame (flag 0x02), with a data-length indicator (flag 0x01) ahead of the data
        const QByteArray payload = syncsafe(5) + stored;
        // In 2.4 the frame flags 00 03 set both per-frame unsynchronisation and a data-length
        // indicator; the frame size, 10, covers the four-byte indicator and the six stored bytes,
        // while the indicator itself gives the five bytes left once the FF 00 is undone.
        const QByteArray v24 = id3Tag(4, QByteArray("TIT2") + syncsafe(quint32(payload.size())) + hex("00 03") + payload);
        tags = readBytes(v24 + mp3Audio());
        QCOMPARE(tags.Title, QStringLiteral("A"));
    }

    // Unsynchronisation of a whole tag is undone as the walk reads it, piece by piece: a
    // picture of 200,000 FF bytes, each stored with the zero byte that unsynchronisation put after
    // it, reads back whole across the pieces, and the frame after it in step, from memory and
    // from a file alike.
    void unsynchronisedTagIsUndoneInPieces()
    {
        const QByteArray picture(200000, '\xFF');
        // Every FF in the picture is followed by a zero once replaced, doubling the stored picture
        // to 400,000 bytes, and the tag size is the stored size.
        QByteArray frames = id3Frame(3, "APIC", QByteArray("\0image/jpeg\0\x03\0", 14) + picture)
                            + id3Frame(3, "TIT2", QByteArray("\0After", 6));
        // only the picture holds FF bytes
        frames.replace(QByteArray("\xFF"), QByteArray("\xFF\0", 2));
        const QByteArray bytes = QByteArray("ID3\x03\0\x80", 6) + syncsafe(quint32(frames.size())) + frames + mp3Audio();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("unsynchronised.mp3"));
        QVERIFY(testsupport::writeFile(path, bytes));
        // The same bytes are read once from memory and once through the path constructor; both
        // must undo the stuffing across piece boundaries and still land on the TIT2 frame.
        for (const AudioMetaData& tags : {readBytes(bytes), AudioMetaData(path)}) {
            QCOMPARE(tags.artwork.size(), 1);
            QVERIFY(tags.artwork.at(0).RAWPictureData == picture);
            QCOMPARE(tags.Title, QStringLiteral("After"));
        }
        // No read takes the tag, or a large part of it, from the file at once.
        const std::unique_ptr<ByteStream> file = ByteStream::openRead(path);
        QVERIFY(file);
        AudioMetaData tags;
        AudioMetaDataTestAccess::readStream(tags, *file, QStringLiteral("unsynchronised.mp3"));
        QCOMPARE(tags.artwork.size(), 1);
        // largestRead reports the biggest single read made from the stream; keeping it at a
        // quarter of the stored frames shows the unsynchronised tag is taken in bounded pieces.
        QVERIFY2(file->largestRead() <= frames.size() / 4, qPrintable(QString::number(file->largestRead())));
    }

    // A picture shares its frame's bytes, but its description is a text of its own, charged to
    // the read's budget when it is decoded: one the budget has no room for stays empty. Two titles
    // longer than a value text holds are charged their cut texts beside their bytes, which spends
    // the allowance; the picture frame's bytes still fit, its description's text no longer does.
    void pictureDescriptionPastTheBudgetStaysEmpty()
    {
        // Each title holds 100,000 characters, more than a value text keeps, so the read stores it
        // cut with the cut mark, hence the expected length of kLongestText plus three.
        const QByteArray longText = '\0' + QByteArray(100 * 1000, 't');
        const QByteArray payload = QByteArray("\0image/png\0\x03", 12) + QByteArray(100 * 1000, 'd') + '\0'
                                   + QByteArray("\x89PNG", 4);
        const QByteArray frames = id3Frame(3, "TIT2", longText) + id3Frame(3, "TPE1", longText)
                                  + id3Frame(3, "APIC", payload);
        const AudioMetaData tags = readBytes(id3Tag(3, frames) + QByteArray("\xFF\xFB\x90\x00", 4)
                                             + QByteArray(64 * 1024, '\0'));
        QCOMPARE(tags.Artist.size(), metadata::ValueText::kLongestText + 3);
        // The picture is still made, with its format and data, because its data shares the frame's
        // bytes; only the 100,000-byte description, a fresh text, finds no budget left and is left
        // empty.
        QCOMPARE(tags.artwork.size(), 1);
        QCOMPARE(tags.artwork.at(0).RAWPictureData, QByteArray("\x89PNG", 4));
        QCOMPARE(tags.artwork.at(0).format, 2);
        QCOMPARE(tags.artwork.at(0).Description, QString());
    }

    // A comment's or lyrics text's description is a copy of its own, charged to the read's budget
    // once the frame's layout tells its size: where the frame's bytes and its text have spent the
    // allowance, a description of a megabyte stays empty, and the text is still read.
    void commentDescriptionPastTheBudgetStaysEmpty_data()
    {
        QTest::addColumn<QByteArray>("id");
        QTest::newRow("comment") << QByteArray("COMM");
        QTest::newRow("lyrics") << QByteArray("USLT");
    }
    void commentDescriptionPastTheBudgetStaysEmpty()
    {
        QFETCH(QByteArray, id);
        // The description of a million bytes sits between the language and the "text" value, ended
        // by a zero; with it left empty the value after it must still be found at the right place.
        const QByteArray payload = QByteArray("\0eng", 4) + QByteArray(1000 * 1000, 'd') + '\0' + "text";
        const AudioMetaData tags = readBytes(id3Tag(3, id3Frame(3, id, payload)) + mp3Audio());
        const auto& items = id == "COMM" ? tags.Comments : tags.Lyrics;
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.at(0).Language, QByteArray("eng"));
        QCOMPARE(items.at(0).Description, QByteArray());
        QCOMPARE(items.at(0).value, QStringLiteral("text"));
    }

    // The 2.4 header sets flag 0x40 but no extended header follows, and the first frame is still
    // read rather than being skipped as if it were one.
    void extendedHeaderFlagWithoutHeader()
    {
        const QByteArray frames = id3Frame(4, "TIT2", QByteArray("\0Direct", 7));
        const AudioMetaData tags = readBytes(id3Tag(4, frames, 0, 0x40) + mp3Audio());
        QCOMPARE(tags.Title, QStringLiteral("Direct"));
    }

    // A TENC frame of size zero neither ends the walk nor makes an entry, so the only entry in
    // AllTags is the title after it.
    void emptyFrameDoesNotEndTheTag()
    {
        const QByteArray frames = id3Frame(4, "TENC", {}) + id3Frame(4, "TIT2", QByteArray("\0After", 6));
        const AudioMetaData tags = readBytes(id3Tag(4, frames, 10) + mp3Audio());
        QCOMPARE(tags.Title, QStringLiteral("After"));
        QCOMPARE(tags.AllTags->count(), 1);
    }

    // The size 00 00 02 01 is syncsafe in 2.4: 257 bytes, the encoding byte and 256 characters.
    // Read plain it would be 513 and swallow the TPE1 frame.
    void id3v24FrameSizesAreSyncsafe()
    {
        const QByteArray payload = '\0' + QByteArray(256, 'x');
        const QByteArray frame = QByteArray("TIT2") + hex("00 00 02 01") + QByteArray(2, '\0') + payload;
        const AudioMetaData tags = readBytes(id3Tag(4, frame + id3Frame(4, "TPE1", QByteArray("\0next", 5))) + mp3Audio());
        QCOMPARE(tags.Title.size(), 256);
        QCOMPARE(tags.Artist, QStringLiteral("next"));
    }

    // Each row still counts as an ID3 read (kind 1) with an AllTags dictionary; entries and the
    // title show how far the walk got before it stopped, and "song" means no title frame was read.
    void frameWalkEnds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("entries");
        QTest::addColumn<QString>("title");
        const QByteArray title = id3Frame(3, "TIT2", QByteArray("\0T", 2));
        QTest::newRow("version 5 reads no frame") << (QByteArray("ID3\x05\0\0", 6) + syncsafe(12) + title) << 0 << "song";
        // A tag size of zero holds no frame, so the two title frames after the header are not
        // read.
        QTest::newRow("tag size 0 holds no frame") << (QByteArray("ID3\x03\0\0", 6) + syncsafe(0) + title + title) << 0 << "song";
        // The 2.3 size FF 00 00 00 is negative as a signed 32-bit number, and the walk stops there
        // with no entry, leaving the title after it unread.
        QTest::newRow("negative 2.3 size")
            << id3Tag(3, QByteArray("TIT2\xFF\0\0\0\0\0", 10) + title) << 0 << "song";
        // The walk stops at a frame with the ID3 id, making one entry, and the TT2 after it is not
        // read.
        QTest::newRow("an ID3 frame ends the walk")
            << id3Tag(2, id3Frame(2, "ID3", "x") + id3Frame(2, "TT2", QByteArray("\0T", 2))) << 1 << "song";
        // The size 0x00100000 claims a megabyte that the file does not have; the frame is kept
        // with the bytes that exist, giving the title "Cut".
        QTest::newRow("frame past the file end") << id3Tag(3, QByteArray("TIT2\x00\x10\x00\x00\0\0\0Cut", 14)) << 1 << "Cut";
        // The size 0x100 reaches past the end of the tag; the payload ends where the tag ends, so
        // the "Audio" bytes after the tag do not join the title.
        QTest::newRow("frame cut at the tag's end")
            << id3Tag(3, QByteArray("TIT2\x00\x00\x01\x00\0\0\0Cut", 14)) + "Audio" << 1 << "Cut";
        // A header of only five bytes still marks the file as ID3 but holds no frame.
        QTest::newRow("truncated header") << QByteArray("ID3\x03\0", 5) << 0 << "song";
    }
    void frameWalkEnds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, entries);
        QFETCH(QString, title);
        const AudioMetaData tags = readBytes(bytes);
        QCOMPARE(tags.MetaDataKind(), 1);
        QCOMPARE(tags.AllTags->count(), entries);
        QCOMPARE(tags.Title, title);
    }

    // A comment or lyrics payload is an encoding byte, a three-byte language, a description ended
    // by the encoding's zero, then the value. The description is kept as raw bytes, so a UTF-16
    // one keeps its mark. A UTF-16 terminator is an aligned 00 00 pair: in FF FE 00 01 00 00 the
    // pair 00 01 is a character, not the end.
    void commentsAndLyrics_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QByteArray>("language");
        QTest::addColumn<QByteArray>("description");
        QTest::addColumn<QString>("value");
        QTest::newRow("latin-1, no description") << QByteArray("\0eng\0text", 9) << QByteArray("eng") << QByteArray() << "text";
        QTest::newRow("utf-16 description keeps its mark")
            << (hex("01") + "deu" + hex("FF FE 41 00 00 00 FF FE 62 00 63 00")) << QByteArray("deu")
            << hex("FF FE 41 00") << "bc";
        QTest::newRow("utf-16 zero high byte does not end the description")
            << (hex("01") + "eng" + hex("FF FE 00 01 00 00 FF FE 78 00")) << QByteArray("eng")
            << hex("FF FE 00 01") << "x";
        QTest::newRow("utf-8") << QByteArray("\3fra d\xC3\xA9\0\xC3\xA9t\xC3\xA9", 14) << QByteArray("fra")
                               << QByteArray(" d\xC3\xA9") << QStringLiteral("été");
        // With no terminator the whole rest is the description and the value is empty; a payload
        // too short for a language keeps what is there ("e") as the language.
        QTest::newRow("no terminator") << QByteArray("\0engdescription", 15) << QByteArray("eng")
                                       << QByteArray("description") << "";
        QTest::newRow("too short") << QByteArray("\0e", 2) << QByteArray("e") << QByteArray() << "";
    }
    void commentsAndLyrics()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QByteArray, language);
        QFETCH(QByteArray, description);
        QFETCH(QString, value);
        // The same payload is read once as COMM and once as USLT to show both frame kinds share
        // one layout; a second COMM checks that comments accumulate in tag order.
        const QByteArray frames = id3Frame(3, "COMM", payload) + id3Frame(3, "USLT", payload)
                                  + id3Frame(3, "COMM", QByteArray("\0eng\0second", 11));
        const AudioMetaData tags = readBytes(id3Tag(3, frames) + mp3Audio());
        QCOMPARE(tags.Comments.size(), 2);
        QCOMPARE(tags.Lyrics.size(), 1);
        for (const auto& item : {tags.Comments.at(0), tags.Lyrics.at(0)}) {
            QCOMPARE(item.Language, language);
            QCOMPARE(item.Description, description);
            QCOMPARE(item.value, value);
        }
        QCOMPARE(tags.Comments.at(1).value, QStringLiteral("second"));
        // AllTags keeps the later of two frames with one id
        QCOMPARE(tags.AllTags->value(QStringLiteral("COMM")).toByteArray(), QByteArray("\0eng\0second", 11));
    }

    // For an MP4 read the item takes the whole payload as Latin-1 text, zero bytes included, with
    // no language or description split off.
    void nonId3CommentsTakeTheTextAsItIs()
    {
        const auto item = AudioMetaDataTestAccess::createAMLSO(AudioMetaData::KindMP4, 2, QByteArray("\0eng\0x", 6));
        QCOMPARE(item.value, QString::fromLatin1("\0eng\0x", 6));
        QVERIFY(item.Language.isEmpty() && item.Description.isEmpty());
    }

    // createPicture is given the frame's payload and the minor version, which chooses between the
    // APIC layout (a zero-ended MIME type) and the 2.2 PIC layout (a three-character format). MIME
    // types and formats are matched ignoring case: JPEG gives format 1, PNG 2 and anything else 0.
    void pictures_data()
    {
        QTest::addColumn<int>("minor");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QByteArray>("data");
        const QByteArray jpeg("\xFF\xD8\xFF\xE0jpeg", 8);
        QTest::newRow("APIC latin-1") << 3 << (QByteArray("\0image/jpeg\0\x03", 13) + "Front" + '\0' + jpeg)
                                      << 1 << 3 << "Front" << jpeg;
        QTest::newRow("APIC PNG in capitals") << 3 << (QByteArray("\0IMAGE/PNG\0\x04", 12) + '\0' + jpeg)
                                              << 2 << 4 << "" << jpeg;
        QTest::newRow("APIC other type") << 4 << (QByteArray("\0image/gif\0\x00", 12) + '\0' + jpeg)
                                         << 0 << 0 << "" << jpeg;
        // In UTF-16 LE the description FF FE 00 01 41 00 is U+0100 then "A", ended by the aligned
        // 00 00.
        QTest::newRow("APIC utf-16 LE") << 3 << (QByteArray("\x01image/jpeg\0\x03", 13) + hex("FF FE 00 01 41 00 00 00") + jpeg)
                                        << 1 << 3 << QStringLiteral("\u0100A") << jpeg;
        QTest::newRow("APIC utf-16 BE") << 3 << (QByteArray("\x01image/jpeg\0\x03", 13) + hex("FE FF 00 41 00 00") + jpeg)
                                        << 1 << 3 << "A" << jpeg;
        QTest::newRow("APIC utf-16 empty, no mark") << 3 << (QByteArray("\x01image/jpeg\0\x03", 13) + hex("00 00") + jpeg)
                                                    << 1 << 3 << "" << jpeg;
        QTest::newRow("APIC utf-16 BE, encoding 2") << 4 << (QByteArray("\x02image/jpeg\0\x03", 13) + hex("00 41 00 00") + jpeg)
                                                    << 1 << 3 << "A" << jpeg;
        QTest::newRow("APIC utf-8") << 4 << (QByteArray("\x03image/jpeg\0\x03", 13) + "\xC3\xA9" + '\0' + jpeg)
                                    << 1 << 3 << QStringLiteral("é") << jpeg;
        // A payload that ends after the MIME type still gives the format it names, with type 0, no
        // description and no data.
        QTest::newRow("APIC cut after the MIME type") << 3 << QByteArray("\0image/png", 10) << 2 << 0 << "" << QByteArray();
        QTest::newRow("PIC lower-case png") << 2 << (QByteArray("\0png\x05", 5) + "d" + '\0' + jpeg) << 2 << 5 << "d" << jpeg;
        QTest::newRow("PIC utf-16") << 2 << (QByteArray("\x01JPG\x03", 5) + hex("FF FE 41 00 00 00") + jpeg)
                                    << 1 << 3 << "A" << jpeg;
        // Lone surrogates in a description become U+FFFD in both byte orders and in the PIC
        // layout, as they do in text frames.
        QTest::newRow("APIC utf-16, lone surrogates")
            << 3 << (QByteArray("\x01image/jpeg\0\x03", 13) + hex("FF FE 00 DC 41 00 00 D8 00 00") + jpeg)
            << 1 << 3 << QStringLiteral("\uFFFDA\uFFFD") << jpeg;
        QTest::newRow("APIC encoding 2, lone surrogate")
            << 4 << (QByteArray("\x02image/jpeg\0\x03", 13) + hex("D8 00 00 41 00 00") + jpeg)
            << 1 << 3 << QStringLiteral("\uFFFDA") << jpeg;
        QTest::newRow("PIC utf-16, lone surrogate")
            << 2 << (QByteArray("\x01JPG\x03", 5) + hex("FE FF 00 41 DC 00 00 00") + jpeg)
            << 1 << 3 << QStringLiteral("A\uFFFD") << jpeg;
        // Descriptions of one character more than a value text holds keep the cut's mark; one of
        // just as many stays whole.
        const qsizetype longest = metadata::ValueText::kLongestText;
        const QString cut = QString(longest, QLatin1Char('d')) + QLatin1String(metadata::ValueText::kCutMark);
        const QByteArray latin1(longest + 1, 'd');
        const QByteArray utf16le = QByteArray("d\0", 2).repeated(longest + 1);
        const QByteArray utf16be = QByteArray("\0d", 2).repeated(longest + 1);
        QTest::newRow("APIC latin-1, past the cut")
            << 3 << (QByteArray("\0image/jpeg\0\x03", 13) + latin1 + '\0' + jpeg) << 1 << 3 << cut << jpeg;
        QTest::newRow("APIC latin-1, at the cut")
            << 3 << (QByteArray("\0image/jpeg\0\x03", 13) + latin1.chopped(1) + '\0' + jpeg) << 1 << 3
            << QString(longest, QLatin1Char('d')) << jpeg;
        QTest::newRow("APIC utf-16 LE, past the cut")
            << 3 << (QByteArray("\x01image/jpeg\0\x03", 13) + hex("FF FE") + utf16le + hex("00 00") + jpeg) << 1 << 3
            << cut << jpeg;
        QTest::newRow("APIC encoding 2, past the cut")
            << 4 << (QByteArray("\x02image/jpeg\0\x03", 13) + utf16be + hex("00 00") + jpeg) << 1 << 3 << cut << jpeg;
        QTest::newRow("APIC utf-8, past the cut")
            << 4 << (QByteArray("\x03image/jpeg\0\x03", 13) + latin1 + '\0' + jpeg) << 1 << 3 << cut << jpeg;
        QTest::newRow("PIC latin-1, past the cut") << 2 << (QByteArray("\0JPG\x03", 5) + latin1 + '\0' + jpeg) << 1 << 3
                                                   << cut << jpeg;
        QTest::newRow("PIC utf-16, past the cut")
            << 2 << (QByteArray("\x01JPG\x03", 5) + hex("FF FE") + utf16le + hex("00 00") + jpeg) << 1 << 3 << cut
            << jpeg;
    }
    void pictures()
    {
        QFETCH(int, minor);
        QFETCH(QByteArray, payload);
        QFETCH(int, format);
        QFETCH(int, type);
        QFETCH(QString, description);
        QFETCH(QByteArray, data);
        const metadata::AudioPictureObject picture = AudioMetaDataTestAccess::createPicture(AudioMetaData::KindID3, minor, payload);
        QCOMPARE(picture.format, format);
        QCOMPARE(picture.Type, type);
        QCOMPARE(picture.Description, description);
        QCOMPARE(picture.RAWPictureData, data);
    }

    // Kinds 1 to 5 with an empty payload all give an object with no data, no description, and a
    // format and type that sum to zero.
    void emptyPicturePayloadGivesTheDefaultObject()
    {
        for (int kind : {1, 2, 3, 4, 5}) {
            const auto picture = AudioMetaDataTestAccess::createPicture(kind, 3, {});
            QVERIFY(picture.RAWPictureData.isEmpty() && picture.Description.isEmpty());
            QCOMPARE(picture.format + picture.Type, 0);
        }
    }

    // The picture data is not a copy: its bytes start inside the APIC payload held in AllTags, 14
    // bytes in, after the encoding byte, the 10-byte MIME type, its zero, the type byte and the
    // empty description's zero.
    void coverIsHeldOnce()
    {
        const QByteArray cover = QByteArray("\xFF\xD8", 2) + QByteArray(200000, 'c');
        const QByteArray frame = id3Frame(3, "APIC", QByteArray("\0image/jpeg\0\x03\0", 14) + cover);
        const AudioMetaData tags = readBytes(id3Tag(3, frame) + mp3Audio());
        QCOMPARE(tags.artwork.size(), 1);
        const QByteArray payload = tags.AllTags->value(QStringLiteral("APIC")).toByteArray();
        const QByteArray& picture = tags.artwork.at(0).RAWPictureData;
        QCOMPARE(picture, cover);
        QCOMPARE(picture.constData(), payload.constData() + 14);
    }

    void mutagenTagsReadBack_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("2.3") << 3;
        QTest::newRow("2.4") << 4;
    }
    // The tags are written by the mutagen library in a separate process, so the reader is checked
    // against tags it did not build itself, across Latin-1, UTF-16 and UTF-8 frames, a two-value
    // composer, a comment, lyrics and a PNG picture.
    void mutagenTagsReadBack()
    {
        QFETCH(int, version);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("fixture.mp3"));
        QVERIFY(testsupport::writeFile(path, mp3Audio()));
        const QString script = QStringLiteral(R"(
from mutagen.id3 import ID3, TIT2, TPE1, TALB, TRCK, TCON, TDRC, TCOM, TPOS, COMM, USLT, APIC
path, version = sys.argv[1], int(sys.argv[2])
tag = ID3()
tag.add(TIT2(encoding=1, text='Tïtle ✓ ūtf16'))
tag.add(TPE1(encoding=0, text='Ärtist latin'))
tag.add(TALB(encoding=3, text='Albüm ✓ utf8'))
tag.add(TRCK(encoding=0, text='3/9'))
tag.add(TPOS(encoding=0, text='2/2'))
tag.add(TCON(encoding=0, text='Jazz'))
tag.add(TDRC(encoding=0, text='1999'))
tag.add(TCOM(encoding=3, text=['One', 'Two']))
tag.add(COMM(encoding=3, lang='eng', desc='', text='a comment ✓'))
tag.add(USLT(encoding=1, lang='deu', desc='', text='Lyrics line'))
tag.add(APIC(encoding=0, mime='image/png', type=3, desc='Front cover', data=b'\x89PNG\r\n\x1a\n' + bytes(range(256))))
tag.save(path, v2_version=version)
)");
        // The script gets the file path and the minor version as its two arguments; the tag is
        // written into the file that already holds mp3Audio.
        AUDIO_RUN_MUTAGEN(script, (QStringList{path, QString::number(version)}));
        const AudioMetaData tags(path);
        QCOMPARE(tags.TagVersion(), QStringLiteral("2.%1.0").arg(version));
        QCOMPARE(tags.Title, QStringLiteral("Tïtle ✓ ūtf16"));
        QCOMPARE(tags.Artist, QStringLiteral("Ärtist latin"));
        QCOMPARE(tags.Album, QStringLiteral("Albüm ✓ utf8"));
        QCOMPARE(tags.TrackNumber, 3);
        QCOMPARE(tags.TrackCount, 9);
        QCOMPARE(tags.DiskNumber, 2);
        QCOMPARE(tags.DiskCount, 2);
        QCOMPARE(tags.Genre, QStringLiteral("Jazz"));
        QCOMPARE(tags.Year, 1999);
        // 2.4 keeps both values, joined with no separator; mutagen joins them with "/" for 2.3
        QCOMPARE(tags.Composer, version == 4 ? QStringLiteral("OneTwo") : QStringLiteral("One/Two"));
        QCOMPARE(tags.Comments.size(), 1);
        QCOMPARE(tags.Comments.at(0).value, QStringLiteral("a comment ✓"));
        QCOMPARE(tags.Comments.at(0).Language, QByteArray("eng"));
        QCOMPARE(tags.Lyrics.size(), 1);
        QCOMPARE(tags.Lyrics.at(0).value, QStringLiteral("Lyrics line"));
        QCOMPARE(tags.Lyrics.at(0).Language, QByteArray("deu"));
        QCOMPARE(tags.artwork.size(), 1);
        QCOMPARE(tags.artwork.at(0).format, 2);
        QCOMPARE(tags.artwork.at(0).Type, 3);
        QCOMPARE(tags.artwork.at(0).Description, QStringLiteral("Front cover"));
        // The picture data is the 8-byte PNG signature plus the 256 bytes of range(256), read back
        // whole.
        QCOMPARE(tags.artwork.at(0).RAWPictureData.size(), 8 + 256);
        QVERIFY(tags.AllTags->hasKey(QStringLiteral("APIC")));
        // The raw TRCK payload holds mutagen's encoding byte, the text "3/9" and a trailing zero
        // that the parsed track fields ignore.
        QCOMPARE(tags.AllTags->value(QStringLiteral("TRCK")).toByteArray(), QByteArray("\0003/9\0", 5));
    }

    // The script saves both tags, then cuts the ID3v2 tag off the front using its syncsafe size
    // plus the 10-byte header, so only the ID3v1 tag at the end is left for the reader.
    void mutagenId3v1ReadBack()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("v1.mp3"));
        QVERIFY(testsupport::writeFile(path, mp3Audio()));
        const QString script = QStringLiteral(R"(
from mutagen.id3 import ID3, TIT2, TPE1, TRCK, TCON, COMM
tag = ID3()
tag.add(TIT2(encoding=0, text='Only v1'))
tag.add(TPE1(encoding=0, text='Someone'))
tag.add(TRCK(encoding=0, text='5'))
tag.add(TCON(encoding=0, text='Rock'))
tag.save(sys.argv[1], v1=2)
data = open(sys.argv[1], 'rb').read()
start = data.find(b'ID3')
size = 10 + ((data[6] << 21) | (data[7] << 14) | (data[8] << 7) | data[9])
open(sys.argv[1], 'wb').write(data[size:])
)");
        AUDIO_RUN_MUTAGEN(script, QStringList{path});
        const AudioMetaData tags(path);
        // Version 1.1.0 shows mutagen stored the track in the ID3v1.1 byte; the single comment is
        // the empty comment field that every ID3v1 read adds.
        QCOMPARE(tags.TagVersion(), QStringLiteral("1.1.0"));
        QCOMPARE(tags.Title, QStringLiteral("Only v1"));
        QCOMPARE(tags.Artist, QStringLiteral("Someone"));
        QCOMPARE(tags.TrackNumber, 5);
        QCOMPARE(tags.Genre, QStringLiteral("Rock"));
        QCOMPARE(tags.Comments.size(), 1);
    }
};

QTEST_GUILESS_MAIN(AudioID3Test)
#include "tst_audio_id3.moc"
