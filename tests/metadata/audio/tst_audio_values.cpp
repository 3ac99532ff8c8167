// What the audio reader's values cost: a large value is read once, decoded once and cut as every
// value text is, so a file of one value of tens of megabytes peaks near what the read keeps; and
// the budget charges each kind of entry near what keeping it really costs.
//
// The peaks are measured in a process of its own (this executable, started again with
// --read-peak), as the resident high-water mark of the whole process. Neither is measured under
// the sanitizers, whose allocator keeps freed memory back and reports no heap figures.

#include "AudioFixtures.h"
#include "CraftedAudio.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <malloc.h>

using metadata::AudioMetaData;
using metadata::AudioMetaDataTestAccess;
namespace ValueText = metadata::ValueText;
using namespace audiofixtures;

namespace {

constexpr qint64 kMegabyte = 1000 * 1000;

// Reads the file at path and prints the process's resident peak in kB, then what the read kept:
// the title's length, the characters of the comments, the bytes of the pictures and the bytes or
// characters of the longest AllTags value.
int readAndReport(const char* path)
{
    AudioMetaData tags;
    tags.Read(QString::fromLocal8Bit(path));
    qint64 comments = 0;
    for (const auto& comment : tags.Comments)
        comments += comment.value.size();
    qint64 pictures = 0;
    for (const auto& picture : tags.artwork)
        pictures += picture.RAWPictureData.size();
    qint64 longestTag = 0;
    for (int i = 0; tags.AllTags && i < tags.AllTags->count(); ++i) {
        const QVariant value = tags.AllTags->value(tags.AllTags->key(i));
        longestTag = qMax<qint64>(longestTag, value.typeId() == QMetaType::QByteArray ? value.toByteArray().size()
                                                                                        : value.toString().size());
    }
    long peak = -1;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                peak = line.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
    std::printf("%ld %lld %lld %lld %lld\n", peak, static_cast<long long>(tags.Title.size()),
                static_cast<long long>(comments), static_cast<long long>(pictures),
                static_cast<long long>(longestTag));
    return 0;
}

QByteArray atom(const QByteArray& type, const QByteArray& payload)
{
    return be32(quint32(8 + payload.size())) + type + payload;
}

QByteArray utf16le(const QString& text)
{
    QByteArray bytes;
    for (const QChar c : text)
        bytes += le16(c.unicode());
    return bytes;
}

// An ASF file whose Metadata Library holds one record: a name, a value type and the value's bytes.
QByteArray asfLibraryFile(const QString& name, quint16 type, const QByteArray& value)
{
    const QByteArray nameBytes = utf16le(name) + QByteArray(2, '\0');
    const QByteArray record = le16(0) + le16(0) + le16(quint16(nameBytes.size())) + le16(type)
                              + le32(quint32(value.size())) + nameBytes + value;
    const QByteArray library = QByteArray::fromHex("941C23449894D149A1411D134E457054")
                               + le64(quint64(26 + record.size())) + le16(1) + record;
    const QByteArray extension = QByteArray::fromHex("B503BF5F2EA9CF118EE300C00C205365")
                                 + le64(quint64(46 + library.size())) + QByteArray(16, '\0') + le16(6)
                                 + le32(quint32(library.size())) + library;
    return QByteArray::fromHex("3026B2758E66CF11A6D900AA0062CE6C") + le64(quint64(30 + extension.size()))
           + le32(1) + "\x01\x02" + extension;
}

// What TagDataAsString gives, made the plain way: the whole text decoded, trimmed, its NULs
// removed, then cut.
QString wholeFrameText(const QByteArray& data)
{
    if (data.isEmpty())
        return {};
    const auto encoding = uchar(data.at(0));
    const bool utf16 = encoding == 1 || encoding == 2;
    if (data.size() <= (utf16 ? 2 : 1))
        return {};
    QString text;
    switch (encoding) {
    case 0:
        text = QString::fromLatin1(data.mid(1).split('\0').first());
        break;
    case 1:
    case 2: {
        QByteArray buffer = data + '\0';
        text = AudioMetaData::readUTF16String(buffer, 1);
        break;
    }
    case 3:
        text = QString::fromUtf8(data.mid(1));
        break;
    default:
        text = QString::fromLatin1(data.split('\0').first());
        break;
    }
    text = text.trimmed();
    text.remove(QChar(u'\0'));
    return ValueText::cutText(text);
}

QString cut(const QString& text)
{
    return ValueText::cutText(text);
}

} // namespace

class AudioValuesTest : public QObject {
    Q_OBJECT

private slots:
    // A text frame's text is decoded piece by piece and no further than its cut needs, yet it is
    // the text that decoding the whole frame, trimming it, removing its NULs and cutting it gives.
    void frameTextsAreCutAsIfDecodedWhole_data()
    {
        QTest::addColumn<QByteArray>("data");
        const qsizetype longest = ValueText::kLongestText;
        const QByteArray a(70000, 'a');
        QTest::newRow("Latin-1 past the cut") << '\0' + a;
        QTest::newRow("Latin-1 at the cut, then blanks") << '\0' + QByteArray(longest, 'a') + QByteArray(100, ' ');
        QTest::newRow("Latin-1 under the cut, then blanks and a letter")
            << '\0' + QByteArray(longest - 6, 'a') + QByteArray(100, ' ') + 'b';
        QTest::newRow("Latin-1 with blanks before") << '\0' + QByteArray(100000, ' ') + QByteArray(longest, 'a');
        QTest::newRow("Latin-1 ends at its zero byte") << '\0' + QByteArray(100, 'a') + '\0' + a;
        QTest::newRow("no encoding byte") << 'Z' + a;
        QTest::newRow("UTF-8 of letters and NULs") << '\3' + QByteArray("a\0", 2).repeated(70000);
        QTest::newRow("UTF-8 of NULs after the text")
            << '\3' + QByteArray(longest - 1000, 'a') + QByteArray(2 * kMegabyte, '\0') + QByteArray(5, ' ');
        QTest::newRow("UTF-8 of blanks before a NUL")
            << '\3' + QByteArray(longest - 10, 'a') + QByteArray(300000, ' ') + QByteArray(1, '\0') + ' ';
        QTest::newRow("UTF-8 not valid") << '\3' + QByteArray("caf\xE9 ").repeated(30000);
        QTest::newRow("UTF-8 of three-byte characters") << '\3' + QByteArray("\xE6\x97\xA5").repeated(70000);
        QTest::newRow("UTF-8 sequences cut short, no ASCII") << '\3' + QByteArray("\xE2\x82").repeated(100000);
        QTest::newRow("UTF-8 with a byte-order mark, and one inside")
            << '\3' + QByteArray("\xEF\xBB\xBF") + QByteArray(65535, 'a') + QByteArray("\xEF\xBB\xBF") + a;
        QTest::newRow("UTF-8 ending in a sequence cut short")
            << '\3' + QByteArray(longest - 2, ' ') + QByteArray(longest - 10, 'b') + "\xF0\x9F\x98";
        // The first piece ends after 65,536 bytes of the text.
        QTest::newRow("UTF-8 of a character before stray continuation bytes at a border")
            << '\3' + QByteArray("\xE6\x97\xA5") + QByteArray("\xC3\xA9").repeated(32764)
                   + QByteArray("\xF0\x9F\x98\x80\x80\x80") + QByteArray("\xC3\xA9").repeated(100);
        QTest::newRow("UTF-8 with a byte-order mark at a border")
            << '\3' + QByteArray("a\0", 2).repeated(32768) + QByteArray("\xEF\xBB\xBF") + "b";
        QTest::newRow("UTF-16 with a mark") << '\1' + QByteArray("\xFF\xFE", 2) + QByteArray("a\0", 2).repeated(70000);
        QTest::newRow("UTF-16 big-endian pairs of surrogates")
            << '\2' + QByteArray("\xD8\x3D\xDE\x00", 4).repeated(50000);
        QTest::newRow("UTF-16 big-endian, a border between the halves of a pair")
            << '\2' + QByteArray("\0a", 2) + QByteArray("\xD8\x3D\xDE\x00", 4).repeated(40000);
        QTest::newRow("UTF-16 little-endian pairs, a lone one inside")
            << '\1' + QByteArray("\xFF\xFE", 2) + QByteArray("\x3D\xD8\x00\xDE", 4).repeated(30000) + "\x3D\xD8"
                   + QByteArray("\x3D\xD8\x00\xDE", 4).repeated(30000);
        QTest::newRow("UTF-16 ends at an FF FF pair")
            << '\1' + QByteArray("\xFF\xFE", 2) + QByteArray("b\0", 2).repeated(1000) + "\xFF\xFF" + a;
        QTest::newRow("UTF-16 of blanks, an odd byte last")
            << '\2' + QByteArray("\0 ", 2).repeated(100000) + QByteArray("\0x", 2) + QByteArray("\xD8\x3D\xDC", 3);
        QTest::newRow("UTF-16 of NUL units between letters")
            << '\1' + QByteArray("\xFF\xFE", 2) + QByteArray("c\0\0\0", 4).repeated(70000);
    }
    void frameTextsAreCutAsIfDecodedWhole()
    {
        QFETCH(QByteArray, data);
        QCOMPARE(AudioMetaDataTestAccess::TagDataAsString(data), wholeFrameText(data));
    }

    // Frames of every encoding made of the bytes that matter to the decoding (blanks, NULs, marks,
    // pieces of UTF-8 sequences and of surrogates): short ones; long ones whose pieces end inside
    // sequences, among blanks and NULs or in text with no ASCII byte; and UTF-16 and UTF-8 ones
    // whose first piece ends among such bytes with no ASCII byte near. Each gives the text that
    // decoding it whole gives.
    void frameTextsOfRandomBytesAreAsIfDecodedWhole()
    {
        static const QByteArray kPieces[] = {" ", QByteArray(1, '\0'), "a", "\xFF", "\xFE", "\xE2", "\x82", "\xAC",
                                             "\xD8", "\xDC", "\t", "\xA0", "\xE6\x97\xA5", "\xF0\x9F\x98\x80",
                                             "\xEF\xBB\xBF", QByteArray("\x3D\xD8\x00\xDE", 4), "\x80", "\xBF"};
        constexpr int kCount = int(sizeof kPieces / sizeof kPieces[0]);
        // The pieces without an ASCII byte, where a piece's border has no ASCII byte to end after.
        QList<QByteArray> nonAscii;
        for (const QByteArray& piece : kPieces) {
            if (std::all_of(piece.cbegin(), piece.cend(), [](char c) { return uchar(c) >= 0x80; }))
                nonAscii.append(piece);
        }
        enum Mode { BlanksAndNuls, NoAscii, AnyPiece };
        QRandomGenerator random(48);
        const auto append = [&](QByteArray& data, Mode mode, qint64 size) {
            while (data.size() < size) {
                if (mode == NoAscii)
                    data += nonAscii.at(random.bounded(int(nonAscii.size())));
                else if (mode == BlanksAndNuls && random.bounded(10) < 8)
                    data += kPieces[random.bounded(2)];
                else
                    data += kPieces[random.bounded(kCount)];
            }
        };
        for (int i = 0; i < 20060; ++i) {
            const bool longOne = i >= 20000;
            QByteArray data(1, char(random.bounded(5)));
            const auto mode = Mode(random.bounded(3));
            append(data, mode, longOne ? 60000 + random.bounded(250000) : random.bounded(1, 14));
            QCOMPARE(AudioMetaDataTestAccess::TagDataAsString(data), wholeFrameText(data));
        }
        // The first piece ends 65,536 bytes into the text: among the random bytes that follow a
        // filler of two-byte characters.
        const QByteArray filler = QByteArray("\xC3\xA9").repeated(32768);
        for (int i = 0; i < 1500; ++i) {
            QByteArray data(1, char(1 + i % 3));
            data += filler.first(filler.size() - 2 * random.bounded(16));
            append(data, NoAscii, 1 + filler.size() + 32);
            QCOMPARE(AudioMetaDataTestAccess::TagDataAsString(data), wholeFrameText(data));
        }
    }

    // Every reader's value text is cut as the photo reader cuts its value texts, from no more
    // bytes than the cut needs; the bytes of a frame stay whole.
    void longValueTextsAreCut_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("comment");
        const QByteArray latin1 = QByteArray("caf\xE9 ").repeated(30000);
        const QString latin1Text = QString::fromLatin1(latin1);
        const QByteArray letters(kMegabyte, 'x');
        const QString lettersText = QString::fromLatin1(letters);
        QTest::newRow("AIFF NAME") << aiffFile(aiffChunk("NAME", latin1)) << cut(latin1Text) << QString();
        QTest::newRow("AIFF NAME at the cut")
            << aiffFile(aiffChunk("NAME", letters.left(ValueText::kLongestText))) << lettersText.left(ValueText::kLongestText)
            << QString();
        QTest::newRow("AIFF ANNO") << aiffFile(aiffChunk("ANNO", letters)) << QStringLiteral("file") << cut(lettersText);
        QTest::newRow("ID3 TIT2") << id3Tag(3, id3Frame(3, "TIT2", '\0' + letters)) << cut(lettersText) << QString();
        QTest::newRow("ID3 COMM")
            << id3Tag(3, id3Frame(3, "COMM", QByteArray("\0engd\0", 6) + letters)) << QStringLiteral("file")
            << cut(lettersText);
        QTest::newRow("MP4 plain-form title")
            << atom("ftyp", "M4A \0\0\0\0") + atom("moov", atom("udta", atom("\xA9nam", QByteArray(4, '\0') + latin1)))
            << cut(latin1Text) << QString();
        QTest::newRow("MP4 data-form title")
            << atom("ftyp", "M4A \0\0\0\0")
                   + atom("moov", atom("udta", atom("\xA9nam", atom("data", be32(1) + be32(0) + letters))))
            << cut(lettersText) << QString();
        QTest::newRow("ASF text") << asfLibraryFile(QStringLiteral("Title"), 0, utf16le(lettersText) + QByteArray(2, '\0'))
                                  << cut(lettersText) << QString();
        QTest::newRow("ASF text at the cut, with its terminator")
            << asfLibraryFile(QStringLiteral("Title"), 0,
                              utf16le(lettersText.left(ValueText::kLongestText)) + QByteArray(2, '\0'))
            << lettersText.left(ValueText::kLongestText) << QString();
        QTest::newRow("ASF bytes as a title") << asfLibraryFile(QStringLiteral("Title"), 1, latin1) << cut(latin1Text)
                                              << QString();
        // Of these bytes, the first 196,614 are read: the last character read is cut off after
        // two of its four bytes, and the bytes are UTF-8 all the same.
        const QByteArray faces = QByteArray("\xF0\x9F\x98\x80").repeated(50000);
        QTest::newRow("ASF bytes of four-byte characters as a title")
            << asfLibraryFile(QStringLiteral("Title"), 1, faces) << cut(QString::fromUtf8(faces)) << QString();
    }
    void longValueTextsAreCut()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, title);
        QFETCH(QString, comment);
        AudioMetaData tags;
        tags.ReadBytes(file, QStringLiteral("file.bin"));
        QCOMPARE(tags.Title, title);
        QCOMPARE(tags.Comments.isEmpty() ? QString() : tags.Comments.constLast().value, comment);
        // AllTags keeps an ID3 frame's bytes whole; its text, as a tag token takes it, is cut.
        if (tags.MetaDataKind() == AudioMetaData::KindID3) {
            const QString id = tags.AllTags->key(0);
            QCOMPARE(tags.AllTags->value(id).toByteArray().size(), kMegabyte + (id == "COMM" ? 6 : 1));
            QCOMPARE(tags.TagText(id), id == "COMM" ? cut(QString::fromLatin1(tags.AllTags->value(id).toByteArray()))
                                                     : title);
        }
    }

    // The text a tag token takes of a value (valueText) is cut however the value is made up: the
    // joined texts of a list, and bytes judged UTF-8 on those that are read, a character cut off
    // after the last of them included.
    void valueTextsOfListsAndBytesAreCut_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        const QString first(40000, QLatin1Char('a'));
        const QString second(40000, QLatin1Char('b'));
        QTest::newRow("a list of texts") << QVariant(QVariantList{first, second}) << cut(first + second);
        QTest::newRow("a list of bytes") << QVariant(QVariantList{first.toLatin1(), second.toLatin1()})
                                         << cut(first + second);
        const QByteArray faces = QByteArray("\xF0\x9F\x98\x80").repeated(50000);
        QTest::newRow("bytes of four-byte characters") << QVariant(faces) << cut(QString::fromUtf8(faces));
    }
    void valueTextsOfListsAndBytesAreCut()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QCOMPARE(metadata::AudioTagDictionary::valueText(value), text);
    }

    // One value as large as the file, read in a process of its own at 64 MB: the process peaks
    // within 100 MB, what the read keeps (a picture's or a frame's bytes) and a fixed few MB.
    void largeValuesReadWithinTheirBound_data()
    {
        QTest::addColumn<int>("shape");
        QTest::addColumn<int>("title");
        QTest::addColumn<int>("comments");
        QTest::addColumn<bool>("picture");
        QTest::addColumn<bool>("bytesKept");
        const int cutText = int(ValueText::kLongestText + 3);
        using craftedaudio::Shape;
        const auto row = [](Shape shape) -> QTestData& {
            const auto name = std::find_if(craftedaudio::kValueShapes.cbegin(), craftedaudio::kValueShapes.cend(),
                                           [shape](const craftedaudio::ShapeName& value) { return value.shape == shape; });
            return QTest::newRow(name->name) << int(shape);
        };
        row(Shape::AiffNameLatin1) << cutText << 0 << false << false;
        row(Shape::AiffAnnoLatin1) << -1 << cutText << false << false;
        row(Shape::Id3TitleBlank) << cutText << 0 << false << true;
        row(Shape::Id3TitleBadUtf8) << cutText << 0 << false << true;
        row(Shape::Mp4PlainTitle) << cutText << 0 << false << false;
        row(Shape::AsfLibraryBytes) << -1 << 0 << false << true;
        row(Shape::Mp3Cover) << int(qstrlen(craftedaudio::kRealTitle)) << 0 << true << true;
        row(Shape::Mp3Cover24Length) << int(qstrlen(craftedaudio::kRealTitle)) << 0 << true << true;
    }
    void largeValuesReadWithinTheirBound()
    {
#ifdef ZV_SANITIZE
        QSKIP("the sanitizers' allocator keeps freed memory back: peaks are measured without them");
#endif
        QFETCH(int, shape);
        QFETCH(int, title);
        QFETCH(int, comments);
        QFETCH(bool, picture);
        QFETCH(bool, bytesKept);
        constexpr qint64 size = 64 * kMegabyte;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("large.bin"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write(craftedaudio::crafted(craftedaudio::Shape(shape), size)) > 0);
        }
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--read-peak"), path});
        QVERIFY(child.waitForFinished(-1));
        QCOMPARE(child.exitCode(), 0);
        const QList<QByteArray> report = child.readAllStandardOutput().trimmed().split(' ');
        QCOMPARE(report.size(), 5);
        const qint64 peakKb = report.at(0).toLongLong();
        QVERIFY2(peakKb > 0 && peakKb <= 100 * 1000, qPrintable(QStringLiteral("peak %1 kB").arg(peakKb)));
        if (title >= 0)
            QCOMPARE(report.at(1).toInt(), title);
        QCOMPARE(report.at(2).toInt(), comments);
        // the picture, or the frame's or byte array's bytes, all but the few of the file's headers
        QCOMPARE(report.at(3).toLongLong() > size - 2000, picture);
        QCOMPARE(report.at(4).toLongLong() > size - 2000, bytesKept);
    }

    // Each kind of entry is charged near what it costs in memory once kept: a file of tiny
    // entries spends the budget, and the heap that the kept entries hold is no more than a
    // little above what they were charged. Charging a kind a quarter of its cost keeps four
    // times as many of them.
    void eachKindOfEntryIsChargedNearWhatItCosts_data()
    {
        QTest::addColumn<int>("shape");
        for (const craftedaudio::ShapeName& shape : craftedaudio::kTinyShapes)
            QTest::newRow(shape.name) << int(shape.shape);
    }
    void eachKindOfEntryIsChargedNearWhatItCosts()
    {
#ifdef ZV_SANITIZE
        QSKIP("the sanitizers' allocator gives no heap figures: the heap is measured without them");
#endif
        QFETCH(int, shape);
        constexpr qint64 size = 4 * kMegabyte;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tiny.bin"));
        QVERIFY(testsupport::writeFile(path, craftedaudio::crafted(craftedaudio::Shape(shape), size)));
        const qint64 budget = QFileInfo(path).size() + AudioMetaDataTestAccess::keepAllowance;

        // the heap in use: small blocks and the large ones the allocator maps on their own
        const auto heap = [] {
            const struct mallinfo2 info = mallinfo2();
            return qint64(info.uordblks + info.hblkhd);
        };
        const qint64 before = heap();
        AudioMetaData tags;
        tags.Read(path);
        const qint64 held = heap() - before;
        const qint64 charged = budget - AudioMetaDataTestAccess::budgetLeft(tags);
        const qint64 entries = qMax<qint64>(tags.Comments.size() + tags.artwork.size(), tags.AllTags->count());
        QVERIFY2(entries > 1000 && held > 0, qPrintable(QString::number(entries)));
        QVERIFY2(charged >= budget - 64 * 1024, "the file's entries do not spend the budget");
        // what each entry holds against what it was charged
        QVERIFY2(held <= charged * 5 / 4, qPrintable(QStringLiteral("%1 entries hold %2 bytes, charged %3")
                                                         .arg(entries).arg(held).arg(charged)));
    }

    // An item's charge comes of its own bytes: a short MP4 item of the "data" form whose bytes end
    // before its type word is charged the same whatever follows it in its container.
    void shortItemsAreChargedByTheirOwnBytes()
    {
        const QByteArray item = atom("\xA9nam", QByteArray("\0\0\0\0data", 8));
        const auto charged = [&item](const QByteArray& after) {
            const QByteArray file = atom("ftyp", "M4A ") + atom("moov", atom("udta", item + after));
            AudioMetaData tags;
            tags.ReadBytes(file, QStringLiteral("file.m4a"));
            return qint64(file.size()) + AudioMetaDataTestAccess::keepAllowance - AudioMetaDataTestAccess::budgetLeft(tags);
        };
        // four bytes that would read as the type word of a text
        QCOMPARE(charged(be32(1)), charged(be32(2)));
    }

    // A charge below zero is refused, as one that does not fit: it would raise the budget.
    void negativeChargesAreRefused()
    {
        AudioMetaData tags;
        tags.ReadBytes(aiffFile({}), QStringLiteral("file.aif"));
        const qint64 left = AudioMetaDataTestAccess::budgetLeft(tags);
        QVERIFY(!AudioMetaDataTestAccess::keep(tags, -1));
        QCOMPARE(AudioMetaDataTestAccess::budgetLeft(tags), left);
        QVERIFY(AudioMetaDataTestAccess::keep(tags, 0));
        QVERIFY(AudioMetaDataTestAccess::keep(tags, left));
        QVERIFY(!AudioMetaDataTestAccess::keep(tags, 1));
    }

    // An ID3v2.4 picture frame with a data-length indicator holds its bytes once: in a clip
    // whose cover is more than half of it, the cover is read, and the tag can be written back.
    void coverWithDataLengthInAShortClip()
    {
        const QByteArray cover = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray("cover ").repeated(100000);
        const QByteArray data = QByteArray("\0image/jpeg\0\x03\0", 14) + cover;
        const QByteArray apic = "APIC" + syncsafe(quint32(4 + data.size())) + QByteArray("\0\x01", 2)
                                + syncsafe(quint32(data.size())) + data;
        const QByteArray audio = (QByteArray("\xFF\xFB\x90\x00", 4) + QByteArray(413, '\0')).repeated(600);
        const QByteArray file = id3Tag(4, id3Frame(4, "TIT2", QByteArray("\0Clip", 5)) + apic) + audio;
        QVERIFY(cover.size() > file.size() / 2);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ringtone.mp3"));
        QVERIFY(testsupport::writeFile(path, file));

        AudioMetaData tags(path);
        QCOMPARE(tags.artwork.size(), 1);
        QVERIFY(tags.artwork.at(0).RAWPictureData == cover);
        tags.Title = QStringLiteral("New clip");
        QVERIFY2(tags.WriteTo(path), qPrintable(QString::number(tags.Error)));
        const AudioMetaData back(path);
        QCOMPARE(back.Title, QStringLiteral("New clip"));
        QCOMPARE(back.artwork.size(), 1);
        QVERIFY(back.artwork.at(0).RAWPictureData == cover);
    }
};

int main(int argc, char* argv[])
{
    if (argc == 3 && qstrcmp(argv[1], "--read-peak") == 0)
        return readAndReport(argv[2]);
    QCoreApplication app(argc, argv);
    AudioValuesTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_audio_values.moc"
