// MP4, M4A and QuickTime files: the top-level atoms, then "moov", "udta", "meta" and "ilst",
// whose items become fields, comments, lyrics, pictures and AllTags entries. Items come in the
// "data" form of an ilst list (type word 1 is UTF-8 text) or as QuickTime's plain user-data
// text (2-byte length, 2-byte language, text). "trak" and freeform "----" items are not read.
//
// The top-level walk goes on past "mdat" (files with the index at the end are common) and
// skips it by its size: 32-bit unsigned, the 64-bit form (size 1) or to the end of the file
// (size 0), without reading it. A size that cannot move forward ends the walk; nesting is capped
// at kMaxDepth. Every atom, and every size field of 0 inside a container (passed over at the
// cost of its four bytes), is one of the read's entries (AudioMetaData::Read), so a container of
// zeros is walked within a fixed bound however long. An atom is read only within its container:
// one that claims more is cut at the container's end, so the container's walk goes on after what
// its child read. An item that does not fit the read's budget is passed over at the cost of its
// header. Only a "covr" item is read whole (its picture keeps its bytes); of any other item, only
// the head that its numbers and its text (cut as every value text is) need. The atoms the walks
// know, containers and items alike, are the rows of one table, found by their types (compared
// ignoring case, FourCC.h).

#include "metadata/audio/AudioMP4.h"

#include "metadata/audio/AudioMetaData.h"
#include "metadata/audio/FourCC.h"
#include "metadata/stream/ByteStream.h"
#include "metadata/stream/Yield.h"

#include <QtEndian>
#include <array>

namespace metadata {
namespace AudioMP4 {

// What the walk does with an atom of a row's type.
enum class Role {
    // Containers, whose children are walked: "moov" at the top of the file only, "udta" there
    // and inside a container, "meta" and "ilst" inside a container only. Where a container is not
    // walked, its atom is taken as an atom of no row is: passed over at the top of the file, an
    // item that fills no field inside a container.
    TopContainer,
    Container,
    InnerContainer,
    Skipped,    // inside a container, passed over by its size
    Text,       // an item whose text sets a text field
    Year,       // an item whose text's leading number sets Year
    NumberPair, // an item whose numbers at payload offsets 18 and 20 set a number and its count
    Genre,      // an item whose number at payload offset 16 is the ID3v1 genre number plus one
    Comment,    // an item whose text is appended to Comments
    Lyrics,     // an item whose text is appended to Lyrics
    Picture,    // an item whose bytes from payload offset 16 are a picture appended to artwork
};

struct AtomRow {
    quint32 type; // FourCC::of: types compare ignoring case
    Role role;
    QString AudioMetaData::*text = nullptr;
    qint32 AudioMetaData::*number = nullptr;
    qint32 AudioMetaData::*count = nullptr;
};

namespace {

using M = AudioMetaData;
using FourCC::of;
constexpr AtomRow kAtomRows[] = {
    {of("moov"), Role::TopContainer},
    {of("udta"), Role::Container},
    {of("meta"), Role::InnerContainer},
    {of("ilst"), Role::InnerContainer},
    {of("mvhd"), Role::Skipped},
    {of("trak"), Role::Skipped},
    {of("iods"), Role::Skipped},
    {of("hdlr"), Role::Skipped},
    {of("----"), Role::Skipped},
    {of("\xA9" "aut"), Role::Text, &M::Artist},
    {of("\xA9" "nam"), Role::Text, &M::Title},
    {of("\xA9" "ART"), Role::Text, &M::Artist},
    {of("\xA9" "alb"), Role::Text, &M::Album},
    {of("\xA9" "grp"), Role::Text, &M::Grouping},
    {of("disk"), Role::NumberPair, nullptr, &M::DiskNumber, &M::DiskCount},
    {of("trkn"), Role::NumberPair, nullptr, &M::TrackNumber, &M::TrackCount},
    {of("gnre"), Role::Genre, &M::Genre},
    {of("\xA9" "gen"), Role::Text, &M::Genre},
    {of("\xA9" "day"), Role::Year, nullptr, &M::Year},
    {of("\xA9" "wrt"), Role::Text, &M::Composer},
    {of("\xA9" "cmt"), Role::Comment},
    // "@inf" begins with the commercial at (40), not with A9.
    {of("@inf"), Role::Comment},
    {of("desc"), Role::Comment},
    {of("\xA9" "too"), Role::Text, &M::EncoderUsed},
    {of("covr"), Role::Picture},
    {of("cprt"), Role::Text, &M::Copyright},
    {of("\xA9" "lyr"), Role::Lyrics},
};

// The inner atom that holds an item's value in the "data" form.
constexpr quint32 kDataAtom = of("data");

// The row of an atom type (FourCC::folded), or nullptr.
const AtomRow* findAtom(quint32 foldedType)
{
    for (const AtomRow& row : kAtomRows) {
        if (row.type == foldedType)
            return &row;
    }
    return nullptr;
}

bool walkedAtTop(const AtomRow* row)
{
    return row && (row->role == Role::TopContainer || row->role == Role::Container);
}

bool walkedInside(const AtomRow* row)
{
    return row && (row->role == Role::Container || row->role == Role::InnerContainer);
}

// The row that an item of the row's type takes: none for a type of no row, and none for a
// container read as an item ("moov" inside a container), which fills no field.
const AtomRow* itemRow(const AtomRow* row)
{
    if (!row)
        return nullptr;
    switch (row->role) {
    case Role::TopContainer:
    case Role::Container:
    case Role::InnerContainer:
    case Role::Skipped:
        return nullptr;
    default:
        return row;
    }
}

// True when the payload holds its value in the "data" form: an inner atom of type "data" at
// payload offset 4.
bool isDataForm(QByteArrayView payload)
{
    return payload.size() >= 8 && FourCC::folded(qFromBigEndian<quint32>(payload.data() + 4)) == kDataAtom;
}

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

QString atomName(quint32 type)
{
    QString name(4, Qt::Uninitialized);
    for (int i = 0; i < 4; ++i) {
        const auto b = uchar(type >> (24 - 8 * i));
        name[i] = b < 0x80 ? QChar(b) : QChar(kMacRoman[b - 0x80]);
    }
    return name;
}

} // namespace AudioMP4

void AudioMetaData::readMP4(ByteStream& stream)
{
    stream.setPosition(0);
    TAGMajorVersion = 2;
    while (stream.remaining() >= 8) {
        if (!nextEntry(stream))
            return;
        const qint64 start = stream.position();
        // Sizes are unsigned: an "mdat" of 2 to 4 GiB in the 32-bit form is common.
        qint64 size = stream.readUInt32();
        const quint32 type = FourCC::folded(stream.readUInt32());
        if (size == 1)
            size = qint64(qMin<quint64>(stream.readUInt64(), quint64(stream.length())));
        else if (size == 0)
            size = stream.length() - start;
        if (size < 8)
            return;
        const qint64 end = start + qMin(size, stream.length() - start);
        if (AudioMP4::walkedAtTop(AudioMP4::findAtom(type)))
            ReadQTAtom(stream, end, 1);
        stream.setPosition(end);
    }
}

void AudioMetaData::ReadQTAtom(ByteStream& stream, qint64 end, int depth)
{
    using AudioMP4::Role;
    const ByteStream::Window container(stream, end);
    while (stream.remaining() > 7) {
        if (!nextEntry(stream))
            return;
        const qint64 childStart = stream.position();
        const quint32 childSize = stream.readUInt32();
        // A size of 0 costs these four bytes and is an entry of its own (the version word of a
        // "meta" atom reads this way).
        if (childSize == 0)
            continue;
        // The type is named only for an item that is kept.
        const quint32 type = stream.readUInt32();
        const AudioMP4::AtomRow* row = AudioMP4::findAtom(FourCC::folded(type));
        const qint64 childEnd = childStart + qMin<qint64>(childSize, stream.length() - childStart);
        if (AudioMP4::walkedInside(row)) {
            if (depth < AudioMP4::kMaxDepth)
                ReadQTAtom(stream, childEnd, depth + 1);
            else
                stream.setPosition(childEnd);
            continue;
        }
        if ((row && row->role == Role::Skipped) || childSize < 13) {
            stream.setPosition(childEnd);
            continue;
        }
        const AudioMP4::AtomRow* item = AudioMP4::itemRow(row);
        const qint64 bytes = childEnd - stream.position();
        const bool walkOn = keepOrPass(stream, childEnd, mp4ItemCost(stream, item, bytes), [&] {
            // A picture is kept whole; of any other item, only what its text can keep.
            const qint64 read = item && item->role == Role::Picture ? bytes : qMin(bytes, AudioMP4::kItemHead);
            applyMP4Item(item, type, stream.read(read), read == bytes);
        }, item && item->role == Role::Picture);
        if (!walkOn)
            return;
    }
}

qint64 AudioMetaData::mp4ItemCost(ByteStream& stream, const AudioMP4::AtomRow* item, qint64 bytes)
{
    using AudioMP4::Role;
    // The head of the item's payload tells whether it holds a text: the "data" form with the
    // type word 1, or the plain form.
    const qint64 start = stream.position();
    const QByteArray head = stream.read(qMin<qint64>(12, bytes));
    stream.setPosition(start);
    const bool dataForm = AudioMP4::isDataForm(head);
    const bool text = !dataForm || (head.size() == 12 && qFromBigEndian<quint32>(head.constData() + 8) == 1);
    // The payload of a picture, which keeps it, the text, the AllTags entry, and the object of a
    // comment, lyrics or picture item.
    qint64 cost = kTagEntryCost;
    if (text)
        cost += textCost(bytes);
    if (item && item->role == Role::Picture)
        cost += bytes + kListElementCost;
    else if (item && (item->role == Role::Comment || item->role == Role::Lyrics))
        cost += kListElementCost;
    return cost;
}

void AudioMetaData::applyMP4Item(const AudioMP4::AtomRow* item, quint32 type, const QByteArray& payload,
                                 bool whole)
{
    using AudioMP4::Role;
    QString text;
    bool ended = false;
    if (!AudioMP4::isDataForm(payload)) {
        const QByteArrayView bytes = AudioMP4::bytesToZero(payload, 4, &ended);
        text = ValueText::fromBytes(bytes, ended || whole);
    } else if (payload.size() >= 12 && qFromBigEndian<quint32>(payload.constData() + 8) == 1) {
        // UTF-8 as it stands, with no check.
        text = ValueText::fromUtf8(AudioMP4::bytesToZero(payload, 16, &ended));
    }

    if (item) {
        switch (item->role) {
        case Role::Text:
            this->*item->text = text;
            break;
        case Role::Year:
            this->*item->number = TextAsNumber(text);
            break;
        case Role::NumberPair:
            this->*item->number = AudioMP4::itemNumber(payload, 18);
            this->*item->count = AudioMP4::itemNumber(payload, 20);
            break;
        case Role::Genre:
            // The genre atom holds the ID3v1 genre number plus one.
            this->*item->text = GenreFromID(AudioMP4::itemNumber(payload, 16) - 1);
            break;
        case Role::Comment:
            Comments.append(createAMLSO(text));
            break;
        case Role::Lyrics:
            Lyrics.append(createAMLSO(text));
            break;
        case Role::Picture:
            artwork.append(createPicture(sharedTail(payload, 16)));
            break;
        default:
            break;
        }
    }
    AllTags->set(AudioMP4::atomName(type), text);
}

} // namespace metadata
