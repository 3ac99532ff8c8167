#pragma once
// Audio files of millions of entries that a reader passes over by their headers alone, shared by
// the reader's tests (a few hundred KB) and bench_audio_read --crafted (10 and 64 MB). The work
// of such a file is all in the walk's step from one header to the next: what the step reads, the
// text it makes and the turn it offers the other threads.
//   AsfObjects           an ASF Header Object of 24-byte child objects of a kind not read
//   AsfExtensionObjects  a Header Extension Object of 24-byte inner objects of a kind not read
//   Id3v22Frames         an ID3v2.2 tag of 7-byte frames (one payload byte), ids of no field
//   Id3v24Frames         an ID3v2.4 tag of 11-byte frames (one payload byte), ids of no field
//   Mp4Atoms             an "ilst" of 12-byte atoms, too short to be an item
//   AiffChunks           empty AIFF chunks of a kind not read
//   WavChunks            empty WAV chunks of a kind not read
// Each file ends with a real title. The ID3 frames are kept while the read's budget lasts and
// passed over after it, the title among them; every other shape charges nothing for what it
// passes over, so its title is read.

#include "CraftedAudio.h"

namespace passedover {

enum class Shape { AsfObjects, AsfExtensionObjects, Id3v22Frames, Id3v24Frames, Mp4Atoms, AiffChunks, WavChunks };

struct ShapeName {
    Shape shape;
    const char* name;   // for reports and file names
    const char* suffix; // the file name's extension
};

inline constexpr std::array<ShapeName, 7> kShapes = {{
    {Shape::AsfObjects, "asf-objects-24", "wma"},
    {Shape::AsfExtensionObjects, "asf-extension-24", "wma"},
    {Shape::Id3v22Frames, "id3v22-one-byte", "mp3"},
    {Shape::Id3v24Frames, "id3v24-one-byte", "mp3"},
    {Shape::Mp4Atoms, "mp4-atoms-12", "m4a"},
    {Shape::AiffChunks, "aiff-chunks-8", "aif"},
    {Shape::WavChunks, "wav-chunks-8", "wav"},
}};

namespace detail {

using audiobytes::be32;
using audiobytes::le16;
using audiobytes::le32;
using audiobytes::le64;
using audiobytes::syncsafe;
using craftedaudio::kRealTitle;
using craftedaudio::detail::appendEntries;
using craftedaudio::detail::atom;
using craftedaudio::detail::distinctId;

// GUIDs as stored: the first three groups little-endian.
inline QByteArray headerGuid() { return QByteArray::fromHex("3026B2758E66CF11A6D900AA0062CE6C"); }
inline QByteArray contentDescriptionGuid() { return QByteArray::fromHex("3326B2758E66CF11A6D900AA0062CE6C"); }
inline QByteArray headerExtensionGuid() { return QByteArray::fromHex("B503BF5F2EA9CF118EE300C00C205365"); }
// The Padding Object's GUID: a real object that the reader does not read.
inline QByteArray paddingGuid() { return QByteArray::fromHex("74D40618DFCA0945A4BA9AABCB96AAE8"); }

inline QByteArray unknownObject() { return paddingGuid() + le64(24); }

inline QByteArray asfTitle()
{
    QByteArray title;
    for (const char c : QByteArray(kRealTitle))
        title += le16(quint16(uchar(c)));
    title += QByteArray(2, '\0');
    const QByteArray content = le16(quint16(title.size())) + le16(0) + le16(0) + le16(0) + le16(0) + title;
    return contentDescriptionGuid() + le64(quint64(24 + content.size())) + content;
}

// A Header Object of the given children, its size and count as a writer puts them.
inline QByteArray asfFile(const QByteArray& children, quint32 count)
{
    return headerGuid() + le64(quint64(30 + children.size())) + le32(count) + "\x01\x02" + children;
}

// A frame id of the given length that no frame table row holds (none begins with "Z"), of its
// own for every index below 68^(length - 1).
inline QByteArray unknownId(qint64 index, int length)
{
    return 'Z' + distinctId(index).right(length - 1);
}

// One ID3v2 tag of the given version, of entries to about size bytes, then its title frame.
template <typename Entry>
QByteArray id3File(char version, qint64 size, qint64* count, Entry entry, const QByteArray& title)
{
    QByteArray bytes = QByteArray("ID3") + version + QByteArray(2, '\0') + QByteArray(4, '\0');
    bytes.reserve(size + 64);
    *count = appendEntries(bytes, size - 32, entry);
    bytes += title;
    const QByteArray tagSize = syncsafe(quint32(bytes.size() - 10));
    std::copy(tagSize.cbegin(), tagSize.cend(), bytes.begin() + 6);
    return bytes;
}

// The chunks of an AIFF or WAV file: empty chunks to about size bytes, then the title.
inline QByteArray chunkFile(bool aiff, qint64 size, qint64* count)
{
    QByteArray bytes = aiff ? QByteArray("FORM") + be32(0) + "AIFF" : QByteArray("RIFF") + le32(0) + "WAVE";
    bytes.reserve(size + 64);
    *count = appendEntries(bytes, size - 64, [](qint64) { return QByteArray("zzzz", 4) + QByteArray(4, '\0'); });
    if (aiff) {
        bytes += "NAME" + be32(quint32(qstrlen(kRealTitle))) + kRealTitle;
        qToBigEndian(quint32(bytes.size() - 8), bytes.data() + 4);
    } else {
        const QByteArray tag = craftedaudio::detail::realId3Tag();
        bytes += "id3 " + le32(quint32(tag.size())) + tag;
        qToLittleEndian(quint32(bytes.size() - 8), bytes.data() + 4);
    }
    return bytes;
}

inline QByteArray make(Shape shape, qint64 size, qint64* count)
{
    switch (shape) {
    case Shape::AsfObjects: {
        QByteArray children;
        children.reserve(size + 64);
        *count = appendEntries(children, size - 128, [](qint64) { return unknownObject(); });
        children += asfTitle();
        return asfFile(children, quint32(*count + 1));
    }
    case Shape::AsfExtensionObjects: {
        QByteArray inner;
        inner.reserve(size + 64);
        *count = appendEntries(inner, size - 160, [](qint64) { return unknownObject(); });
        const QByteArray body = QByteArray(16, '\0') + le16(6) + le32(quint32(inner.size())) + inner;
        const QByteArray extension = headerExtensionGuid() + le64(quint64(24 + body.size())) + body;
        return asfFile(extension + asfTitle(), 2);
    }
    case Shape::Id3v22Frames:
        return id3File(2, size, count, [](qint64 i) { return unknownId(i, 3) + QByteArray("\0\0\x01", 3) + 'x'; },
                       QByteArray("TT2\0\0", 5) + char(qstrlen(kRealTitle) + 1) + '\0' + kRealTitle);
    case Shape::Id3v24Frames:
        return id3File(4, size, count,
                       [](qint64 i) { return unknownId(i, 4) + syncsafe(1) + QByteArray(2, '\0') + 'x'; },
                       "TIT2" + syncsafe(quint32(qstrlen(kRealTitle) + 1)) + QByteArray(2, '\0') + '\0' + kRealTitle);
    case Shape::Mp4Atoms: {
        QByteArray items;
        items.reserve(size + 64);
        *count = appendEntries(items, size - 128, [](qint64) { return be32(12) + "zzzz" + be32(0); });
        items += atom("\xA9nam", atom("data", be32(1) + be32(0) + kRealTitle));
        return atom("ftyp", QByteArray("M4A ") + be32(0))
               + atom("moov", atom("udta", atom("meta", be32(0) + atom("ilst", items))));
    }
    case Shape::AiffChunks:
        return chunkFile(true, size, count);
    case Shape::WavChunks:
        return chunkFile(false, size, count);
    }
    return {};
}

} // namespace detail

// A file of about size bytes (at least one entry), the real title last.
inline QByteArray crafted(Shape shape, qint64 size)
{
    qint64 count = 0;
    return detail::make(shape, size, &count);
}

// The number of entries passed over in a file of about size bytes.
inline qint64 entryCount(Shape shape, qint64 size)
{
    qint64 count = 0;
    detail::make(shape, size, &count);
    return count;
}

} // namespace passedover
