// MP4, M4A and QuickTime files: the top-level atoms, then "moov", "udta", "meta" and "ilst",
// whose items become fields, comments, lyrics, pictures and AllTags entries. Items come in the
// "data" form of an ilst list (type word 1 is UTF-8 text) or as QuickTime's plain user-data
// text (2-byte length, 2-byte language, text). "trak" and freeform "----" items are not read.
//
// The top-level walk goes on past "mdat" (files with the index at the end are common) and
// skips it by its size: 32-bit, the 64-bit form (size 1) or to the end of the file (size 0),
// without reading it. A size that cannot move forward ends the walk; nesting is capped at
// kMaxDepth. An atom is read only within its container: one that claims more is cut at the
// container's end, so the container's walk goes on after what its child read. An item that does
// not fit the read's budget is passed over at the cost of its header. Only a "covr" item is read
// whole (its picture keeps its bytes); of any other item, only the head that its numbers and its
// text (cut as every value text is) need.

#include "metadata/audio/AudioMP4.h"

#include "metadata/audio/AudioMetaData.h"
#include "metadata/audio/FourCC.h"
#include "metadata/stream/ByteStream.h"
#include "metadata/stream/Yield.h"

#include <QtEndian>
#include <array>

namespace metadata {
namespace AudioMP4 {
namespace {

constexpr std::array<char16_t, 128> kMacRoman = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7};

bool isName(const QString& name, const char16_t* wanted)
{
    return name.compare(QStringView(wanted), Qt::CaseInsensitive) == 0;
}

// A signed 16-bit big-endian number at an offset of an item's payload; 0 past its end.
qint32 itemNumber(const QByteArray& payload, qsizetype offset)
{
    if (offset + 2 > payload.size())
        return 0;
    return qFromBigEndian<qint16>(payload.constData() + offset);
}

// Bytes from an offset up to the first zero byte or the end of the payload, where they stand;
// *ended tells whether a zero byte ends them.
QByteArrayView bytesToZero(const QByteArray& payload, qsizetype offset, bool* ended)
{
    *ended = false;
    if (offset >= payload.size())
        return {};
    const qsizetype zero = payload.indexOf('\0', offset);
    *ended = zero >= 0;
    return QByteArrayView(payload).sliced(offset, (zero < 0 ? payload.size() : zero) - offset);
}

} // namespace

QString atomName(const QByteArray& type)
{
    QString name;
    for (const char byte : type) {
        const auto b = static_cast<uchar>(byte);
        name += b < 0x80 ? QChar(b) : QChar(kMacRoman[b - 0x80]);
    }
    return name;
}

} // namespace AudioMP4

void AudioMetaData::readMP4(ByteStream& stream)
{
    stream.setPosition(0);
    TAGMajorVersion = 2;
    while (stream.remaining() >= 8) {
        turns_.entry();
        const qint64 start = stream.position();
        qint64 size = stream.readInt32();
        const quint32 type = FourCC::folded(stream.readUInt32());
        if (size == 1)
            size = qint64(qMin<quint64>(stream.readUInt64(), quint64(stream.length())));
        else if (size == 0)
            size = stream.length() - start;
        if (size < 8)
            return;
        const qint64 end = qMin(start + size, stream.length());
        if (FourCC::isAnyOf(type, {FourCC::of("moov"), FourCC::of("udta")}))
            ReadQTAtom(stream, end, 1);
        stream.setPosition(end);
    }
}

void AudioMetaData::ReadQTAtom(ByteStream& stream, qint64 end, int depth)
{
    const ByteStream::Window container(stream, end);
    using FourCC::isAnyOf;
    while (stream.remaining() > 7) {
        const qint64 childStart = stream.position();
        const qint32 childSize = stream.readInt32();
        // A size of 0 or less costs these four bytes and nothing else (the version word of a
        // "meta" atom reads this way).
        if (childSize <= 0)
            continue;
        // The type is named only for an item that is kept.
        const quint32 type = stream.readUInt32();
        const quint32 folded = FourCC::folded(type);
        const qint64 childEnd = qMin(childStart + childSize, stream.length());
        turns_.entry();
        if (isAnyOf(folded, {FourCC::of("udta"), FourCC::of("meta"), FourCC::of("ilst")})) {
            if (depth < AudioMP4::kMaxDepth)
                ReadQTAtom(stream, childEnd, depth + 1);
            else
                stream.setPosition(childEnd);
            continue;
        }
        if (isAnyOf(folded, {FourCC::of("mvhd"), FourCC::of("trak"), FourCC::of("iods"), FourCC::of("hdlr"),
                             FourCC::of("----")})
            || childSize < 13) {
            stream.setPosition(childEnd);
            continue;
        }
        const qint64 bytes = childEnd - stream.position();
        keepOrPass(stream, childEnd, mp4ItemCost(stream, folded, bytes), [&] {
            char typeBytes[4];
            qToBigEndian(type, typeBytes);
            // A picture is kept whole; of any other item, only what its text can keep.
            const qint64 read = folded == FourCC::of("covr") ? bytes : qMin(bytes, AudioMP4::kItemHead);
            applyMP4Item(AudioMP4::atomName(QByteArray(typeBytes, 4)), stream.read(read), read == bytes);
        });
    }
}

qint64 AudioMetaData::mp4ItemCost(ByteStream& stream, quint32 foldedType, qint64 bytes)
{
    // The head of the item's payload tells whether it holds a text: the "data" form with the
    // type word 1, or the plain form.
    const qint64 start = stream.position();
    const QByteArray head = stream.read(qMin<qint64>(12, bytes));
    stream.setPosition(start);
    const bool dataForm = head.mid(4, 4).compare("data", Qt::CaseInsensitive) == 0;
    const bool text = !dataForm || (head.size() == 12 && qFromBigEndian<quint32>(head.constData() + 8) == 1);
    // The payload of a picture, which keeps it, the text, the AllTags entry, and the object of a
    // comment, lyrics or picture item.
    qint64 cost = kTagEntryCost;
    if (text)
        cost += textCost(bytes);
    if (foldedType == FourCC::of("covr"))
        cost += bytes + kListElementCost;
    else if (FourCC::isAnyOf(foldedType, {FourCC::of("\xA9" "cmt"), FourCC::of("@inf"), FourCC::of("desc"),
                                          FourCC::of("\xA9" "lyr")}))
        cost += kListElementCost;
    return cost;
}

void AudioMetaData::applyMP4Item(const QString& name, const QByteArray& payload, bool whole)
{
    using AudioMP4::isName;
    const bool dataForm = payload.mid(4, 4).compare("data", Qt::CaseInsensitive) == 0;
    QString text;
    bool ended = false;
    if (!dataForm) {
        const QByteArrayView bytes = AudioMP4::bytesToZero(payload, 4, &ended);
        text = ValueText::fromBytes(bytes, ended || whole);
    } else if (payload.size() >= 12 && qFromBigEndian<quint32>(payload.constData() + 8) == 1) {
        // UTF-8 as it stands, with no check.
        text = ValueText::fromUtf8(AudioMP4::bytesToZero(payload, 16, &ended));
    }

    if (isName(name, u"©aut") || isName(name, u"©ART"))
        Artist = text;
    else if (isName(name, u"©nam"))
        Title = text;
    else if (isName(name, u"©alb"))
        Album = text;
    else if (isName(name, u"©grp"))
        Grouping = text;
    else if (isName(name, u"disk")) {
        DiskNumber = AudioMP4::itemNumber(payload, 18);
        DiskCount = AudioMP4::itemNumber(payload, 20);
    } else if (isName(name, u"trkn")) {
        TrackNumber = AudioMP4::itemNumber(payload, 18);
        TrackCount = AudioMP4::itemNumber(payload, 20);
    } else if (isName(name, u"gnre"))
        // The genre atom holds the ID3v1 genre number plus one.
        Genre = GenreFromID(AudioMP4::itemNumber(payload, 16) - 1);
    else if (isName(name, u"©gen"))
        Genre = text;
    else if (isName(name, u"©day"))
        Year = TextAsNumber(text);
    else if (isName(name, u"©wrt"))
        Composer = text;
    else if (isName(name, u"©cmt") || isName(name, u"@inf") || isName(name, u"desc"))
        Comments.append(createAMLSO(text));
    else if (isName(name, u"©too"))
        EncoderUsed = text;
    else if (isName(name, u"covr"))
        artwork.append(createPicture(sharedTail(payload, 16)));
    else if (isName(name, u"cprt"))
        Copyright = text;
    else if (isName(name, u"©lyr"))
        Lyrics.append(createAMLSO(text));
    AllTags->set(name, text);
}

} // namespace metadata
