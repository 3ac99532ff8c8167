#pragma once
// Hostile audio files made to a given size, shared by the reader's tests (a few hundred bytes to
// a few MB) and bench_audio_read --crafted (10 and 64 MB). Two families, each file ending with a
// real title:
//
// Nested claims: one small unit repeated, whose nested size claims far more than the unit holds.
//   AiffComments    18-byte AIFF "COMT" chunks, each with one comment that claims 65,535 bytes
//   WavId3Title     28-byte WAV "id3 " chunks: an ID3v2.3 tag that claims the largest size,
//                   holding one "TIT2" frame that claims 0x7FFFFFFF bytes
//   AiffId3Picture  the same in AIFF "ID3 " chunks, with an "APIC" frame
//   Mp4Covers       16-byte "moov" atoms, each holding a "covr" item that claims 0x7FFFFFFF bytes
// A reader that holds every nested read to its parent and goes on after it finds the title
// after the units, in time and memory linear in the file.
//
// Tiny entries: millions of well-formed entries of a few bytes, each of which a reader keeps as
// an object, a list element or a dictionary entry that costs far more than its bytes.
//   Id3Comments       one ID3v2.3 tag of 15-byte "COMM" frames (5 payload bytes)
//   Id3DistinctIds    one ID3v2.3 tag of one-byte frames, each with an id of its own
//   Id3v24Unsynced    one ID3v2.4 tag of one-byte frames with ids of their own, each flagged
//                     unsynchronised
//   Id3UnsyncedTag    one ID3v2.3 tag flagged unsynchronised as a whole, of one-byte frames with
//                     ids of their own, each byte an FF followed by the zero byte that
//                     unsynchronisation puts after it
//   WavId3Chunks      WAV "ID3 " chunks, each an ID3v2.3 tag of 16 one-byte frames with ids of
//                     their own
//   Id3Pictures       one ID3v2.3 tag of 14-byte "APIC" frames (4 payload bytes, no picture)
//   AiffAnnotations   empty AIFF "ANNO" chunks
//   Mp4Comments       one "ilst" of 16-byte "\xA9cmt" items
//   AsfAttributes     ASF Extended Content Description Objects of 65,535 empty attributes each,
//                     every attribute with a name of its own
// The title comes last and is kept only while the read's budget lasts: a large file of tiny
// entries keeps the file name's title.

#include "AudioBytes.h"

#include <QByteArray>
#include <QtEndian>
#include <algorithm>
#include <array>

namespace craftedaudio {

enum class Shape {
    AiffComments, WavId3Title, AiffId3Picture, Mp4Covers,
    Id3Comments, Id3DistinctIds, Id3v24Unsynced, Id3UnsyncedTag, WavId3Chunks, Id3Pictures,
    AiffAnnotations, Mp4Comments, AsfAttributes,
};

struct ShapeName {
    Shape shape;
    const char* name;   // for reports and file names
    const char* suffix; // the file name's extension
};

inline constexpr std::array<ShapeName, 4> kShapes = {{
    {Shape::AiffComments, "aiff-comt", "aif"},
    {Shape::WavId3Title, "wav-id3-tit2", "wav"},
    {Shape::AiffId3Picture, "aiff-id3-apic", "aif"},
    {Shape::Mp4Covers, "mp4-moov-covr", "m4a"},
}};

inline constexpr std::array<ShapeName, 9> kTinyShapes = {{
    {Shape::Id3Comments, "id3-comm-5", "mp3"},
    {Shape::Id3DistinctIds, "id3-distinct-ids", "mp3"},
    {Shape::Id3v24Unsynced, "id3v24-unsynced", "mp3"},
    {Shape::Id3UnsyncedTag, "id3-unsynced-tag", "mp3"},
    {Shape::WavId3Chunks, "wav-id3-chunks", "wav"},
    {Shape::Id3Pictures, "id3-apic-4", "mp3"},
    {Shape::AiffAnnotations, "aiff-anno", "aif"},
    {Shape::Mp4Comments, "mp4-cmt-16", "m4a"},
    {Shape::AsfAttributes, "asf-attributes", "wma"},
}};

inline constexpr const char* kRealTitle = "Real title";

namespace detail {

using audiobytes::be32;
using audiobytes::le16;
using audiobytes::le32;
using audiobytes::le64;
using audiobytes::syncsafe;

inline QByteArray atom(const QByteArray& type, const QByteArray& payload)
{
    return be32(quint32(8 + payload.size())) + type + payload;
}

// An ID3v2.3 tag of one frame, its sizes as given.
inline QByteArray id3Tag(const QByteArray& tagSize, const QByteArray& frameId, quint32 frameSize,
                         const QByteArray& payload)
{
    return QByteArray("ID3\x03\0\0", 6) + tagSize + frameId + be32(frameSize) + QByteArray(2, '\0')
           + payload;
}

inline QByteArray titleFrame()
{
    const QByteArray title = '\0' + QByteArray(kRealTitle);
    return "TIT2" + be32(quint32(title.size())) + QByteArray(2, '\0') + title;
}

inline QByteArray realId3Tag()
{
    // syncsafe, and small enough that every byte is below 0x80
    const QByteArray frame = titleFrame();
    return QByteArray("ID3\x03\0\0", 6) + be32(quint32(frame.size())) + frame;
}

// A frame id of its own for every index below 68^4, made of the characters from '!' to 'Z'
// and from '[' to '~' without the lower-case letters, so no two fold to one key.
inline QByteArray distinctId(qint64 index)
{
    static const QByteArray alphabet = [] {
        QByteArray chars;
        for (char c = '!'; c <= '~'; ++c) {
            if (c < 'a' || c > 'z')
                chars += c;
        }
        return chars;
    }();
    QByteArray id(4, '\0');
    for (int i = 3; i >= 0; --i) {
        id[i] = alphabet.at(index % alphabet.size());
        index /= alphabet.size();
    }
    return id;
}

// UTF-16LE with its terminator: a name of its own for every index, three characters from the
// CJK block, which have no case.
inline QByteArray distinctName(qint64 index)
{
    QByteArray name;
    for (int i = 0; i < 3; ++i) {
        name += le16(quint16(0x4E00 + index % 4096));
        index /= 4096;
    }
    return name + QByteArray(2, '\0');
}

inline QByteArray nestedUnit(Shape shape)
{
    switch (shape) {
    case Shape::AiffComments:
        // count 1; time stamp, marker id, and a text length of 65,535
        return "COMT" + be32(10) + QByteArray::fromHex("0001" "00000000" "0000" "FFFF");
    case Shape::WavId3Title:
        return "id3 " + le32(20) + id3Tag(QByteArray::fromHex("7F7F7F7F"), "TIT2", 0x7FFFFFFF, {});
    case Shape::AiffId3Picture:
        return "ID3 " + be32(20) + id3Tag(QByteArray::fromHex("7F7F7F7F"), "APIC", 0x7FFFFFFF, {});
    case Shape::Mp4Covers:
        return be32(16) + "moov" + be32(0x7FFFFFFF) + "covr";
    default:
        return {};
    }
}

inline QByteArray nestedHead(Shape shape)
{
    switch (shape) {
    case Shape::AiffComments:
    case Shape::AiffId3Picture:
        return QByteArray("FORM") + be32(0) + "AIFF";
    case Shape::WavId3Title:
        return QByteArray("RIFF") + le32(0) + "WAVE";
    case Shape::Mp4Covers:
        return atom("ftyp", QByteArray("M4A ") + be32(0));
    default:
        return {};
    }
}

inline QByteArray nestedTail(Shape shape)
{
    switch (shape) {
    case Shape::AiffComments:
        return "NAME" + be32(quint32(qstrlen(kRealTitle))) + kRealTitle;
    case Shape::WavId3Title: {
        const QByteArray tag = realId3Tag();
        return "id3 " + le32(quint32(tag.size())) + tag;
    }
    case Shape::AiffId3Picture: {
        const QByteArray tag = realId3Tag();
        return "ID3 " + be32(quint32(tag.size())) + tag;
    }
    case Shape::Mp4Covers: {
        const QByteArray item = atom("\xA9nam", atom("data", be32(1) + be32(0) + kRealTitle));
        return atom("moov", atom("udta", atom("meta", be32(0) + atom("ilst", item))));
    }
    default:
        return {};
    }
}

inline bool isNested(Shape shape)
{
    return shape == Shape::AiffComments || shape == Shape::WavId3Title
           || shape == Shape::AiffId3Picture || shape == Shape::Mp4Covers;
}

// Entries of a tiny shape repeated until the bytes reach size; returns how many.
template <typename Entry>
qint64 appendEntries(QByteArray& bytes, qint64 size, Entry entry)
{
    qint64 count = 0;
    do
        bytes += entry(count++);
    while (bytes.size() < size);
    return count;
}

inline QByteArray oneByteFrame(qint64 index, bool version24)
{
    return distinctId(index) + (version24 ? syncsafe(1) + QByteArray("\0\x02", 2) : be32(1) + QByteArray(2, '\0'))
           + 'x';
}

// One ID3v2 tag of tiny frames, then the title frame, in a file of about size bytes.
template <typename Entry>
QByteArray id3File(char version, qint64 size, qint64* count, Entry entry)
{
    QByteArray bytes = QByteArray("ID3") + version + QByteArray(2, '\0') + QByteArray(4, '\0');
    bytes.reserve(size + 64);
    *count = appendEntries(bytes, size - 32, entry);
    bytes += titleFrame();
    const QByteArray tagSize = syncsafe(quint32(bytes.size() - 10));
    std::copy(tagSize.cbegin(), tagSize.cend(), bytes.begin() + 6);
    return bytes;
}

inline QByteArray tiny(Shape shape, qint64 size, qint64* count)
{
    switch (shape) {
    case Shape::Id3Comments:
        return id3File(3, size, count, [](qint64) {
            return "COMM" + be32(5) + QByteArray(2, '\0') + QByteArray("\0eng\0", 5);
        });
    case Shape::Id3DistinctIds:
        return id3File(3, size, count, [](qint64 i) { return oneByteFrame(i, false); });
    case Shape::Id3v24Unsynced:
        return id3File(4, size, count, [](qint64 i) { return oneByteFrame(i, true); });
    case Shape::Id3UnsyncedTag: {
        QByteArray bytes = id3File(3, size, count, [](qint64 i) {
            return distinctId(i) + be32(1) + QByteArray(2, '\0') + QByteArray("\xFF\0", 2);
        });
        bytes[5] = char(0x80);
        return bytes;
    }
    case Shape::Id3Pictures:
        return id3File(3, size, count, [](qint64) {
            return "APIC" + be32(4) + QByteArray(2, '\0') + QByteArray("\0\0\x03\0", 4);
        });
    case Shape::WavId3Chunks: {
        QByteArray bytes = QByteArray("RIFF") + le32(0) + "WAVE";
        bytes.reserve(size + 256);
        qint64 frames = 0;
        const qint64 chunks = appendEntries(bytes, size - 64, [&frames](qint64) {
            QByteArray tag;
            for (int i = 0; i < 16; ++i)
                tag += oneByteFrame(frames++, false);
            tag = QByteArray("ID3\x03\0\0", 6) + syncsafe(quint32(tag.size())) + tag;
            return "ID3 " + le32(quint32(tag.size())) + tag;
        });
        *count = chunks * 16;
        const QByteArray tag = realId3Tag();
        bytes += "ID3 " + le32(quint32(tag.size())) + tag;
        qToLittleEndian(quint32(bytes.size() - 8), bytes.data() + 4);
        return bytes;
    }
    case Shape::AiffAnnotations: {
        QByteArray bytes = QByteArray("FORM") + be32(0) + "AIFF";
        bytes.reserve(size + 64);
        *count = appendEntries(bytes, size - 32, [](qint64) { return "ANNO" + be32(0); });
        bytes += "NAME" + be32(quint32(qstrlen(kRealTitle))) + kRealTitle;
        qToBigEndian(quint32(bytes.size() - 8), bytes.data() + 4);
        return bytes;
    }
    case Shape::Mp4Comments: {
        QByteArray items;
        items.reserve(size + 64);
        *count = appendEntries(items, size - 128, [](qint64) {
            return be32(16) + "\xA9" "cmt" + be32(0) + "data";
        });
        items += atom("\xA9nam", atom("data", be32(1) + be32(0) + kRealTitle));
        return atom("ftyp", QByteArray("M4A ") + be32(0))
               + atom("moov", atom("udta", atom("meta", be32(0) + atom("ilst", items))));
    }
    case Shape::AsfAttributes: {
        // GUIDs as stored: the first three groups little-endian.
        const QByteArray header = QByteArray::fromHex("3026B2758E66CF11A6D900AA0062CE6C");
        const QByteArray extended = QByteArray::fromHex("40A4D0D207E3D21197F000A0C95EA850");
        const QByteArray description = QByteArray::fromHex("3326B2758E66CF11A6D900AA0062CE6C");
        QByteArray bytes = header + le64(0) + le32(0) + "\x01\x02";
        bytes.reserve(size + 256);
        quint32 objects = 0;
        qint64 attributes = 0;
        while (bytes.size() < size - 128) {
            QByteArray object = extended + le64(0) + le16(0);
            quint16 inObject = 0;
            while (inObject < 65535 && bytes.size() + object.size() < size - 128) {
                const QByteArray name = distinctName(attributes++);
                object += le16(quint16(name.size())) + name + le16(0) + le16(0);
                ++inObject;
            }
            qToLittleEndian(quint64(object.size()), object.data() + 16);
            qToLittleEndian(inObject, object.data() + 24);
            bytes += object;
            ++objects;
        }
        *count = attributes;
        QByteArray title;
        for (const char c : QByteArray(kRealTitle))
            title += le16(quint16(uchar(c)));
        title += QByteArray(2, '\0');
        const QByteArray content = le16(quint16(title.size())) + le16(0) + le16(0) + le16(0) + le16(0) + title;
        bytes += description + le64(quint64(24 + content.size())) + content;
        qToLittleEndian(quint64(bytes.size()), bytes.data() + 16);
        qToLittleEndian(objects + 1, bytes.data() + 24);
        return bytes;
    }
    default:
        return {};
    }
}

} // namespace detail

// The number of crafted units (nested claims) or entries (tiny entries) in a file of about size
// bytes.
inline qint64 unitCount(Shape shape, qint64 size)
{
    if (!detail::isNested(shape)) {
        qint64 count = 0;
        detail::tiny(shape, size, &count);
        return count;
    }
    const qint64 room = size - detail::nestedHead(shape).size() - detail::nestedTail(shape).size();
    return qMax<qint64>(1, room / detail::nestedUnit(shape).size());
}

// A file of about size bytes (at least one unit or entry), the real title last. The outer size
// fields (FORM, RIFF, the ID3 tag, the atoms, the ASF Header Object) count the whole file, as a
// writer puts them.
inline QByteArray crafted(Shape shape, qint64 size)
{
    if (!detail::isNested(shape)) {
        qint64 count = 0;
        return detail::tiny(shape, size, &count);
    }
    const QByteArray unit = detail::nestedUnit(shape);
    QByteArray bytes = detail::nestedHead(shape);
    bytes.reserve(size + 256);
    for (qint64 i = unitCount(shape, size); i > 0; --i)
        bytes += unit;
    bytes += detail::nestedTail(shape);
    if (shape == Shape::AiffComments || shape == Shape::AiffId3Picture)
        qToBigEndian(quint32(bytes.size() - 8), bytes.data() + 4);
    else if (shape == Shape::WavId3Title)
        qToLittleEndian(quint32(bytes.size() - 8), bytes.data() + 4);
    return bytes;
}

} // namespace craftedaudio
