#pragma once
// Hostile audio files made to a given size, shared by the reader's tests (a few hundred bytes to
// 64 MB, and sparse files of zeros up to 2^62 bytes) and bench_audio_read --crafted (10 and
// 64 MB) and --sparse. The families:
//
// Nested claims: one small unit repeated, whose nested size claims far more than the unit holds.
//   AiffComments    18-byte AIFF "COMT" chunks, each with one comment that claims 65,535 bytes
//   WavId3Title     28-byte WAV "id3 " chunks: an ID3v2.3 tag that claims the largest size,
//                   holding one "TIT2" frame that claims 0x7FFFFFFF bytes
//   AiffId3Picture  the same in AIFF "ID3 " chunks, with an "APIC" frame
//   Mp4Covers       16-byte "moov" atoms, each holding a "covr" item that claims 0x7FFFFFFF bytes
// A reader that holds every nested read to its parent goes on after each unit to the end of the
// file, in time and memory linear in the file. Of the ID3 chunks only the first is read (a
// file's first ID3 tag is its tag): the WAV file's title is that unit's empty title frame, and
// the AIFF picture file ends with a "NAME" chunk instead of a tag. Whether the reader reads the
// real title after the units depends on what the units left of the read's budget: each unit
// that holds an entry (an empty comment or picture) is charged for it, and the title is read
// only where it still fits. At 10 and 64 MB the AIFF comment file keeps the file name's title or
// the real one, the AIFF picture file and the MP4 file the real one.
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
//   WavId3Frames      Id3DistinctIds in a WAV "id3 " chunk
//   AiffId3Frames     Id3DistinctIds in an AIFF "ID3 " chunk
//   AiffId3Unsynced   Id3UnsyncedTag in an AIFF "ID3 " chunk
//   WavId3Unsynced    Id3UnsyncedTag in a WAV "id3 " chunk
//   Id3Pictures       one ID3v2.3 tag of 14-byte "APIC" frames (4 payload bytes, no picture)
//   AiffAnnotations   empty AIFF "ANNO" chunks
//   AiffTinyComments  AIFF "COMT" chunks of 65,535 comments of one byte each
//   Mp4Comments       one "ilst" of 16-byte "\xA9cmt" items
//   Mp4Covers1        one "ilst" of 25-byte "covr" items, each a one-byte JPEG
//   AsfAttributes     ASF Extended Content Description Objects of 65,535 empty attributes each,
//                     every attribute with a name of its own
// The title comes last and is read only where the read's budget still has room for it: a large
// file of tiny entries keeps the file name's title, or the real one where the last entries passed
// over left room for it.
//
// One large value: a file whose one value takes the given share of it (by default all of it but a
// kilobyte); audio or padding fills the rest.
//   AiffNameLatin1      an AIFF "NAME" chunk of bytes that are not UTF-8 ("caf\xE9 ...")
//   AiffAnnoLatin1      the same as an "ANNO" chunk
//   Id3TitleBlank       an ID3v2.3 "TIT2" frame in ISO-8859-1 whose text begins with a blank
//   Id3TitleBadUtf8     an ID3v2.3 "TIT2" frame in UTF-8 of bytes that are not UTF-8
//   Mp4PlainTitle       a QuickTime "\xA9nam" atom of the plain form (no "data" atom) in "udta",
//                       of bytes that are not UTF-8
//   AsfLibraryBytes     an ASF Metadata Library record of a byte array
//   Mp3Cover            an ordinary MP3: title, artist and a JPEG cover picture in an ID3v2.3 tag,
//                       then MPEG audio
//   Mp3Cover24Length    the same in ID3v2.4, the picture frame with a data-length indicator
// Each reads as its value (cut to the longest a value text holds, for a text), in memory near
// what the read keeps.
//
// Passed over: millions of entries that a reader passes over by their headers alone. The work of
// such a file is all in the walk's step from one header to the next: what the step reads, the
// text it makes and the turn it offers the other threads.
//   AsfObjects           an ASF Header Object of 24-byte child objects of a kind not read
//   AsfExtensionObjects  a Header Extension Object of 24-byte inner objects of a kind not read
//   Id3v22Frames         an ID3v2.2 tag of 7-byte frames (one payload byte), ids of no field
//   Id3v24Frames         an ID3v2.4 tag of 11-byte frames (one payload byte), ids of no field
//   Mp4Atoms             an "ilst" of 12-byte atoms, too short to be an item
//   AiffChunks           empty AIFF chunks of a kind not read
//   WavChunks            empty WAV chunks of a kind not read
// Each file ends with a real title. The ID3 frames are kept while the read's budget lasts and
// passed over after it, the title among them; every other shape charges nothing to the budget
// for what it passes over, so its title is read where the file holds fewer entries than the most
// a read meets (AudioMetaData::kMostEntries, a million: files of a few megabytes), and not at
// 64 MB, where the walk ends at the last of them.
//
// Spaced: entries passed over as above, each a little more than 32 bytes after the one before,
// so that the walk's every step lands past a small window read where the step before landed.
//   WavJunkChunks           WAV "junk" chunks of 34-byte bodies
//   Mp4FreeAtoms            top-level "free" atoms of 41 bytes
//   AsfPadding40            an ASF Header Object of Padding Objects with 40-byte bodies
//   Id3Frames43             an ID3v2.3 tag of 43-byte frames, ids of no field
//   Id3UnsyncedFrames43     an ID3v2.3 tag flagged unsynchronised as a whole: one-byte frames with
//                           ids of their own, each byte an FF and its zero byte, spend the read's
//                           budget over the first quarter of the file, and 43-byte frames follow
//   WavId3UnsyncedFrames43  the same tag in a WAV "id3 " chunk
// The titles of the ID3 shapes are passed over with the frames before them.
//
// Large frames: an ID3v2 tag flagged unsynchronised as a whole whose frames are larger than a
// read buffer, as pictures and long texts are: frames of 70,000 bytes alternate with frames of
// 20 (24 in ID3v2.2, whose headers are shorter), each body an FF and its zero byte, then its own
// bytes. A walk that passes over or reads a large frame lands past every buffer, and the header
// after the short frame runs past the small window read where it landed.
//   Id3UnsyncedLargeFrames         an ID3v2.3 tag: one-byte frames with ids of their own, each
//                                  byte an FF and its zero byte, spend the read's budget over the
//                                  first quarter of the file, so the large frames are passed over
//   Id3UnsyncedLargeFramesKept     the same without the one-byte frames: the large frames are
//                                  kept, the title after them too
//   WavId3UnsyncedLargeFrames      the first in a WAV "id3 " chunk
//   WavId3UnsyncedLargeFramesKept  the second in a WAV "id3 " chunk
//   AiffId3UnsyncedLargeFrames     the first in an AIFF "ID3 " chunk
//   Id3v22UnsyncedLargeFrames      the first as an ID3v2.2 tag, the ids of its one-byte frames all
//                                  beginning with "!" (none is "ID3", which would end the tag)
//
// Large values one after another: values of a mebibyte each, kept while the read's budget lasts,
// so that the walk reads megabytes over a few dozen entries.
//   Id3Pictures1MiB          an ID3v2.3 tag of "APIC" frames, each a JPEG picture of 1 MiB
//   Id3UnsyncedPictures1MiB  the same tag flagged unsynchronised as a whole (its bytes hold no FF,
//                            so none changes)
//   Mp4Covers1MiB            an "ilst" of "covr" items, each a JPEG picture of 1 MiB
//
// Zeros (ZeroShape): files of any length, sparse where the file system takes them, of a header
// followed by zeros to the end, or by one chunk or atom that claims a great length and then
// zeros. A chunk walk over zeros meets an empty chunk every 9 bytes (an id and a size of zero,
// then a zero pad byte), an atom walk a size of zero every 4 bytes.
//   WavZeros       "RIFF", "WAVE" and a "fmt " chunk
//   AiffZeros      "FORM", "AIFF" and a "COMM" chunk
//   WavLongChunk   the same as WavZeros, then a "data" chunk of 0x7FFFFFFF bytes
//   AiffLongChunk  the same as AiffZeros, then an "SSND" chunk of 0x7FFFFFFF bytes
//   Mp4Moov        "ftyp", then a "moov" of the 64-bit size form that reaches to the end
//   Mp4Udta        the same with a top-level "udta"
//   Mp4MoovUdta    the same "moov", holding a "udta" of 0x7FFFFFFF bytes
//
// Claims (ClaimShape): sparse files of a few written pieces and zeros, whose ID3v2.3 tags are
// flagged unsynchronised as a whole and claim the largest size a tag has (256 MiB), so that a
// tag is walked only by undoing it.
//   WavId3Chunks   WAV "id3 " chunks of such a tag each, the first empty (padding at once), the
//                  later ones holding a real title first
//   AiffId3Chunks  the same in AIFF "ID3 " chunks
//   Mp3FrameClaim  an MP3 file whose tag's first frame claims 192 MiB of zeros, and a real title
//                  after them
//   WavFrameClaim  the same tag in a WAV "id3 " chunk

#include "AudioBytes.h"

#include <QByteArray>
#include <QtEndian>
#include <algorithm>
#include <array>

namespace craftedaudio {

enum class Shape {
    AiffComments, WavId3Title, AiffId3Picture, Mp4Covers,
    Id3Comments, Id3DistinctIds, Id3v24Unsynced, Id3UnsyncedTag, WavId3Frames, AiffId3Frames,
    AiffId3Unsynced, WavId3Unsynced, Id3Pictures,
    AiffAnnotations, Mp4Comments, AsfAttributes, AiffTinyComments, Mp4Covers1,
    AiffNameLatin1, AiffAnnoLatin1, Id3TitleBlank, Id3TitleBadUtf8, Mp4PlainTitle, AsfLibraryBytes,
    Mp3Cover, Mp3Cover24Length,
    AsfObjects, AsfExtensionObjects, Id3v22Frames, Id3v24Frames, Mp4Atoms, AiffChunks, WavChunks,
    WavJunkChunks, Mp4FreeAtoms, AsfPadding40, Id3Frames43, Id3UnsyncedFrames43, WavId3UnsyncedFrames43,
    Id3UnsyncedLargeFrames, Id3UnsyncedLargeFramesKept, WavId3UnsyncedLargeFrames, WavId3UnsyncedLargeFramesKept,
    AiffId3UnsyncedLargeFrames, Id3v22UnsyncedLargeFrames,
    Id3Pictures1MiB, Id3UnsyncedPictures1MiB, Mp4Covers1MiB,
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

inline constexpr std::array<ShapeName, 14> kTinyShapes = {{
    {Shape::Id3Comments, "id3-comm-5", "mp3"},
    {Shape::Id3DistinctIds, "id3-distinct-ids", "mp3"},
    {Shape::Id3v24Unsynced, "id3v24-unsynced", "mp3"},
    {Shape::Id3UnsyncedTag, "id3-unsynced-tag", "mp3"},
    {Shape::WavId3Frames, "wav-id3-distinct-ids", "wav"},
    {Shape::AiffId3Frames, "aiff-id3-distinct-ids", "aif"},
    {Shape::AiffId3Unsynced, "aiff-id3-unsynced-tag", "aif"},
    {Shape::WavId3Unsynced, "wav-id3-unsynced-tag", "wav"},
    {Shape::Id3Pictures, "id3-apic-4", "mp3"},
    {Shape::AiffAnnotations, "aiff-anno", "aif"},
    {Shape::Mp4Comments, "mp4-cmt-16", "m4a"},
    {Shape::AsfAttributes, "asf-attributes", "wma"},
    {Shape::AiffTinyComments, "aiff-comt-1", "aif"},
    {Shape::Mp4Covers1, "mp4-covr-1", "m4a"},
}};

inline constexpr std::array<ShapeName, 8> kValueShapes = {{
    {Shape::AiffNameLatin1, "aiff-name-latin1", "aif"},
    {Shape::AiffAnnoLatin1, "aiff-anno-latin1", "aif"},
    {Shape::Id3TitleBlank, "id3-tit2-blank", "mp3"},
    {Shape::Id3TitleBadUtf8, "id3-tit2-bad-utf8", "mp3"},
    {Shape::Mp4PlainTitle, "mp4-plain-nam", "mov"},
    {Shape::AsfLibraryBytes, "asf-library-bytes", "wma"},
    {Shape::Mp3Cover, "mp3-cover", "mp3"},
    {Shape::Mp3Cover24Length, "mp3-v24-cover-length", "mp3"},
}};

inline constexpr std::array<ShapeName, 7> kPassedOverShapes = {{
    {Shape::AsfObjects, "asf-objects-24", "wma"},
    {Shape::AsfExtensionObjects, "asf-extension-24", "wma"},
    {Shape::Id3v22Frames, "id3v22-one-byte", "mp3"},
    {Shape::Id3v24Frames, "id3v24-one-byte", "mp3"},
    {Shape::Mp4Atoms, "mp4-atoms-12", "m4a"},
    {Shape::AiffChunks, "aiff-chunks-8", "aif"},
    {Shape::WavChunks, "wav-chunks-8", "wav"},
}};

inline constexpr std::array<ShapeName, 6> kSpacedShapes = {{
    {Shape::WavJunkChunks, "wav-junk-34", "wav"},
    {Shape::Mp4FreeAtoms, "mp4-free-41", "m4a"},
    {Shape::AsfPadding40, "asf-padding-40", "wma"},
    {Shape::Id3Frames43, "id3-frames-43", "mp3"},
    {Shape::Id3UnsyncedFrames43, "id3-unsynced-frames-43", "mp3"},
    {Shape::WavId3UnsyncedFrames43, "wav-id3-unsynced-frames-43", "wav"},
}};

inline constexpr std::array<ShapeName, 6> kLargeFrameShapes = {{
    {Shape::Id3UnsyncedLargeFrames, "id3-unsynced-70k", "mp3"},
    {Shape::Id3UnsyncedLargeFramesKept, "id3-unsynced-70k-kept", "mp3"},
    {Shape::WavId3UnsyncedLargeFrames, "wav-id3-unsynced-70k", "wav"},
    {Shape::WavId3UnsyncedLargeFramesKept, "wav-id3-unsynced-70k-kept", "wav"},
    {Shape::AiffId3UnsyncedLargeFrames, "aiff-id3-unsynced-70k", "aif"},
    {Shape::Id3v22UnsyncedLargeFrames, "id3v22-unsynced-70k", "mp3"},
}};

inline constexpr std::array<ShapeName, 3> kLargeValuesShapes = {{
    {Shape::Id3Pictures1MiB, "id3-apic-1mib", "mp3"},
    {Shape::Id3UnsyncedPictures1MiB, "id3-unsynced-apic-1mib", "mp3"},
    {Shape::Mp4Covers1MiB, "mp4-covr-1mib", "m4a"},
}};

enum class ZeroShape { WavZeros, AiffZeros, WavLongChunk, AiffLongChunk, Mp4Moov, Mp4Udta, Mp4MoovUdta };

struct ZeroShapeName {
    ZeroShape shape;
    const char* name;
    const char* suffix;
};

inline constexpr std::array<ZeroShapeName, 7> kZeroShapes = {{
    {ZeroShape::WavZeros, "wav-zeros", "wav"},
    {ZeroShape::AiffZeros, "aiff-zeros", "aif"},
    {ZeroShape::WavLongChunk, "wav-long-chunk-zeros", "wav"},
    {ZeroShape::AiffLongChunk, "aiff-long-chunk-zeros", "aif"},
    {ZeroShape::Mp4Moov, "mp4-moov-zeros", "m4a"},
    {ZeroShape::Mp4Udta, "mp4-udta-zeros", "m4a"},
    {ZeroShape::Mp4MoovUdta, "mp4-moov-udta-zeros", "m4a"},
}};

enum class ClaimShape { WavId3Chunks, AiffId3Chunks, Mp3FrameClaim, WavFrameClaim };

struct ClaimShapeName {
    ClaimShape shape;
    const char* name;
    const char* suffix;
};

inline constexpr std::array<ClaimShapeName, 4> kClaimShapes = {{
    {ClaimShape::WavId3Chunks, "wav-id3-chunks-unsynced-256mib", "wav"},
    {ClaimShape::AiffId3Chunks, "aiff-id3-chunks-unsynced-256mib", "aif"},
    {ClaimShape::Mp3FrameClaim, "mp3-unsynced-frame-claim", "mp3"},
    {ClaimShape::WavFrameClaim, "wav-unsynced-frame-claim", "wav"},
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
    case Shape::AiffId3Picture:
        return "NAME" + be32(quint32(qstrlen(kRealTitle))) + kRealTitle;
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

// One ID3v2 tag of tiny frames, then the title frame (a 2.3 frame unless given), in a file of
// about size bytes.
template <typename Entry>
QByteArray id3File(char version, qint64 size, qint64* count, Entry entry, const QByteArray& title = titleFrame())
{
    QByteArray bytes = QByteArray("ID3") + version + QByteArray(2, '\0') + QByteArray(4, '\0');
    bytes.reserve(size + 64);
    *count = appendEntries(bytes, size - 32, entry);
    bytes += title;
    const QByteArray tagSize = syncsafe(quint32(bytes.size() - 10));
    std::copy(tagSize.cbegin(), tagSize.cend(), bytes.begin() + 6);
    return bytes;
}

// ASF GUIDs as stored: the first three groups little-endian.
inline QByteArray asfHeaderGuid() { return QByteArray::fromHex("3026B2758E66CF11A6D900AA0062CE6C"); }
inline QByteArray asfHeaderExtensionGuid() { return QByteArray::fromHex("B503BF5F2EA9CF118EE300C00C205365"); }
// The Padding Object's GUID: a real object that the reader does not read.
inline QByteArray asfPaddingGuid() { return QByteArray::fromHex("74D40618DFCA0945A4BA9AABCB96AAE8"); }

// The Content Description Object of the real title.
inline QByteArray asfTitle()
{
    QByteArray title;
    for (const char c : QByteArray(kRealTitle))
        title += le16(quint16(uchar(c)));
    title += QByteArray(2, '\0');
    const QByteArray content = le16(quint16(title.size())) + le16(0) + le16(0) + le16(0) + le16(0) + title;
    return QByteArray::fromHex("3326B2758E66CF11A6D900AA0062CE6C") + le64(quint64(24 + content.size())) + content;
}

// An ID3v2 tag, its size field not yet set, as the file of the given suffix holds it: the tag
// itself ("mp3"), or in a WAV "id3 " chunk ("wav") or an AIFF "ID3 " chunk ("aif"), each
// followed by its pad byte where its size is odd.
inline QByteArray inContainer(QByteArray tag, const char* suffix)
{
    const QByteArray tagSize = syncsafe(quint32(tag.size() - 10));
    std::copy(tagSize.cbegin(), tagSize.cend(), tag.begin() + 6);
    if (qstrcmp(suffix, "mp3") == 0)
        return tag;
    const QByteArray pad(tag.size() % 2, '\0');
    if (qstrcmp(suffix, "aif") == 0) {
        const QByteArray chunk = "ID3 " + be32(quint32(tag.size())) + tag + pad;
        return QByteArray("FORM") + be32(quint32(4 + chunk.size())) + "AIFF" + chunk;
    }
    const QByteArray chunk = "id3 " + le32(quint32(tag.size())) + tag + pad;
    return QByteArray("RIFF") + le32(quint32(4 + chunk.size())) + "WAVE" + chunk;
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
    case Shape::WavId3Frames:
    case Shape::AiffId3Frames:
        return inContainer(tiny(Shape::Id3DistinctIds, size, count), shape == Shape::WavId3Frames ? "wav" : "aif");
    case Shape::AiffId3Unsynced:
    case Shape::WavId3Unsynced:
        return inContainer(tiny(Shape::Id3UnsyncedTag, size, count), shape == Shape::WavId3Unsynced ? "wav" : "aif");
    case Shape::AiffAnnotations: {
        QByteArray bytes = QByteArray("FORM") + be32(0) + "AIFF";
        bytes.reserve(size + 64);
        *count = appendEntries(bytes, size - 32, [](qint64) { return "ANNO" + be32(0); });
        bytes += "NAME" + be32(quint32(qstrlen(kRealTitle))) + kRealTitle;
        qToBigEndian(quint32(bytes.size() - 8), bytes.data() + 4);
        return bytes;
    }
    case Shape::AiffTinyComments: {
        QByteArray bytes = QByteArray("FORM") + be32(0) + "AIFF";
        bytes.reserve(size + 64);
        *count = 0;
        // time stamp, marker id, a length of 1 and the comment's one byte
        const QByteArray comment = be32(0) + QByteArray::fromHex("0000" "0001") + 'c';
        do {
            const qint64 room = qMax<qint64>(1, (size - 64 - bytes.size()) / comment.size());
            const quint16 comments = quint16(qMin<qint64>(65535, room));
            const QByteArray data = audiobytes::bigEndian(comments) + comment.repeated(comments);
            bytes += "COMT" + be32(quint32(data.size())) + data;
            if (data.size() % 2)
                bytes += '\0';
            *count += comments;
        } while (bytes.size() < size - 64);
        bytes += "NAME" + be32(quint32(qstrlen(kRealTitle))) + kRealTitle;
        qToBigEndian(quint32(bytes.size() - 8), bytes.data() + 4);
        return bytes;
    }
    case Shape::Mp4Comments:
    case Shape::Mp4Covers1: {
        QByteArray items;
        items.reserve(size + 64);
        *count = appendEntries(items, size - 128, [shape](qint64) {
            if (shape == Shape::Mp4Covers1)
                return atom("covr", atom("data", be32(13) + be32(0) + '\xFF'));
            return be32(16) + "\xA9" "cmt" + be32(0) + "data";
        });
        items += atom("\xA9nam", atom("data", be32(1) + be32(0) + kRealTitle));
        return atom("ftyp", QByteArray("M4A ") + be32(0))
               + atom("moov", atom("udta", atom("meta", be32(0) + atom("ilst", items))));
    }
    case Shape::AsfAttributes: {
        const QByteArray extended = QByteArray::fromHex("40A4D0D207E3D21197F000A0C95EA850");
        QByteArray bytes = asfHeaderGuid() + le64(0) + le32(0) + "\x01\x02";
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
        bytes += asfTitle();
        qToLittleEndian(quint64(bytes.size()), bytes.data() + 16);
        qToLittleEndian(objects + 1, bytes.data() + 24);
        return bytes;
    }
    default:
        return {};
    }
}

// A frame id of the given length that no frame table row holds (none begins with "Z"), of its
// own for every index below 68^(length - 1).
inline QByteArray unknownId(qint64 index, int length)
{
    return 'Z' + distinctId(index).right(length - 1);
}

// The chunks of an AIFF or WAV file: chunks of the given id and body size (even, so no pad byte
// follows) to about size bytes, then the title.
inline QByteArray chunkFile(bool aiff, qint64 size, qint64* count, const QByteArray& id = "zzzz", quint32 body = 0)
{
    QByteArray bytes = aiff ? QByteArray("FORM") + be32(0) + "AIFF" : QByteArray("RIFF") + le32(0) + "WAVE";
    bytes.reserve(size + 64);
    const QByteArray chunk = id + (aiff ? be32(body) : le32(body)) + QByteArray(body, 'j');
    *count = appendEntries(bytes, size - 64, [&chunk](qint64) { return chunk; });
    if (aiff) {
        bytes += "NAME" + be32(quint32(qstrlen(kRealTitle))) + kRealTitle;
        qToBigEndian(quint32(bytes.size() - 8), bytes.data() + 4);
    } else {
        const QByteArray tag = realId3Tag();
        bytes += "id3 " + le32(quint32(tag.size())) + tag;
        qToLittleEndian(quint32(bytes.size() - 8), bytes.data() + 4);
    }
    return bytes;
}

inline QByteArray passedOver(Shape shape, qint64 size, qint64* count)
{
    const QByteArray unknownObject = asfPaddingGuid() + le64(24);
    const auto asfFile = [](const QByteArray& children, quint32 objects) {
        return asfHeaderGuid() + le64(quint64(30 + children.size())) + le32(objects) + "\x01\x02" + children;
    };
    switch (shape) {
    case Shape::AsfObjects: {
        QByteArray children;
        children.reserve(size + 64);
        *count = appendEntries(children, size - 128, [&](qint64) { return unknownObject; });
        children += asfTitle();
        return asfFile(children, quint32(*count + 1));
    }
    case Shape::AsfExtensionObjects: {
        QByteArray inner;
        inner.reserve(size + 64);
        *count = appendEntries(inner, size - 160, [&](qint64) { return unknownObject; });
        const QByteArray body = QByteArray(16, '\0') + le16(6) + le32(quint32(inner.size())) + inner;
        const QByteArray extension = asfHeaderExtensionGuid() + le64(quint64(24 + body.size())) + body;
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
    default:
        return {};
    }
}

inline QByteArray spaced(Shape shape, qint64 size, qint64* count)
{
    // a frame of 33 payload bytes whose id no field has
    const auto frame43 = [](qint64 i) {
        return unknownId(i, 4) + be32(33) + QByteArray(2, '\0') + QByteArray(33, 'x');
    };
    switch (shape) {
    case Shape::WavJunkChunks:
        return chunkFile(false, size, count, "junk", 34);
    case Shape::Mp4FreeAtoms: {
        QByteArray bytes = atom("ftyp", QByteArray("M4A ") + be32(0));
        bytes.reserve(size + 128);
        *count = appendEntries(bytes, size - 128, [](qint64) { return atom("free", QByteArray(33, '\0')); });
        const QByteArray title = atom("\xA9nam", atom("data", be32(1) + be32(0) + kRealTitle));
        return bytes + atom("moov", atom("udta", atom("meta", be32(0) + atom("ilst", title))));
    }
    case Shape::AsfPadding40: {
        QByteArray children;
        children.reserve(size + 64);
        *count = appendEntries(children, size - 128,
                               [](qint64) { return asfPaddingGuid() + le64(24 + 40) + QByteArray(40, '\0'); });
        children += asfTitle();
        return asfHeaderGuid() + le64(quint64(30 + children.size())) + le32(quint32(*count + 1)) + "\x01\x02"
               + children;
    }
    case Shape::Id3Frames43:
        return id3File(3, size, count, frame43);
    case Shape::Id3UnsyncedFrames43:
    case Shape::WavId3UnsyncedFrames43: {
        QByteArray tag = QByteArray("ID3\x03\0\x80", 6) + QByteArray(4, '\0');
        tag.reserve(size + 64);
        const qint64 small = appendEntries(tag, size / 4, [](qint64 i) {
            return distinctId(i) + be32(1) + QByteArray(2, '\0') + QByteArray("\xFF\0", 2);
        });
        *count = small + appendEntries(tag, size - 128, frame43);
        tag += titleFrame();
        return inContainer(tag, shape == Shape::Id3UnsyncedFrames43 ? "mp3" : "wav");
    }
    default:
        return {};
    }
}

inline QByteArray largeFrames(Shape shape, qint64 size, qint64* count)
{
    const bool v22 = shape == Shape::Id3v22UnsyncedLargeFrames;
    const bool kept = shape == Shape::Id3UnsyncedLargeFramesKept || shape == Shape::WavId3UnsyncedLargeFramesKept;
    const int idSize = v22 ? 3 : 4;
    // a frame whose body of the given size is an FF, then fill; stored with the zero byte that
    // unsynchronisation puts after the FF
    const auto frame = [v22](const QByteArray& id, qint64 body, char fill) {
        const QByteArray header = id + (v22 ? be32(quint32(body)).right(3) : be32(quint32(body)) + QByteArray(2, '\0'));
        return header + QByteArray("\xFF\0", 2) + QByteArray(body - 1, fill);
    };
    QByteArray tag = QByteArray("ID3") + char(v22 ? 2 : 3) + QByteArray("\0\x80", 2) + QByteArray(4, '\0');
    tag.reserve(size + 64);
    *count = 0;
    const auto oneByteId = [v22](qint64 i) { return v22 ? '!' + distinctId(i).right(2) : distinctId(i); };
    if (!kept)
        *count = appendEntries(tag, size / 4, [&](qint64 i) { return frame(oneByteId(i), 1, 'x'); });
    const qint64 shortFrame = v22 ? 24 : 20;
    *count += appendEntries(tag, size - 128, [&](qint64 i) {
        return i % 2 == 0 ? frame(unknownId(i, idSize), 70000, 'l') : frame(unknownId(i, idSize), shortFrame, 's');
    });
    tag += v22 ? QByteArray("TT2\0\0", 5) + char(qstrlen(kRealTitle) + 1) + '\0' + kRealTitle : titleFrame();
    const bool wav = shape == Shape::WavId3UnsyncedLargeFrames || shape == Shape::WavId3UnsyncedLargeFramesKept;
    return inContainer(tag, wav ? "wav" : shape == Shape::AiffId3UnsyncedLargeFrames ? "aif" : "mp3");
}

inline bool isSpaced(Shape shape)
{
    return std::any_of(kSpacedShapes.cbegin(), kSpacedShapes.cend(),
                       [shape](const ShapeName& spacedShape) { return spacedShape.shape == shape; });
}

inline bool isLargeFrames(Shape shape)
{
    return std::any_of(kLargeFrameShapes.cbegin(), kLargeFrameShapes.cend(),
                       [shape](const ShapeName& large) { return large.shape == shape; });
}

inline bool isPassedOver(Shape shape)
{
    return std::any_of(kPassedOverShapes.cbegin(), kPassedOverShapes.cend(),
                       [shape](const ShapeName& passed) { return passed.shape == shape; });
}

inline bool isValue(Shape shape)
{
    return std::any_of(kValueShapes.cbegin(), kValueShapes.cend(),
                       [shape](const ShapeName& value) { return value.shape == shape; });
}

// Appends count bytes of pattern repeated, the last repeat cut short; the bytes are copied in
// doubling blocks, so tens of megabytes take a few copies' time.
inline void appendRepeated(QByteArray& bytes, const QByteArray& pattern, qint64 count)
{
    const qsizetype start = bytes.size();
    bytes.resize(start + count);
    char* out = bytes.data() + start;
    qint64 done = qMin<qint64>(count, pattern.size());
    std::copy_n(pattern.constData(), done, out);
    while (done < count) {
        const qint64 step = qMin(done, count - done);
        std::copy_n(out, step, out + done);
        done += step;
    }
}

// Frames or items of a mebibyte each (a JPEG picture), to about size bytes, then the title.
inline QByteArray largeValues(Shape shape, qint64 size, qint64* count)
{
    constexpr qint64 kValue = 1024 * 1024;
    QByteArray picture = QByteArray("\xFF\xD8\xFF\xE0", 4);
    appendRepeated(picture, "cover ", kValue - picture.size());
    if (shape == Shape::Mp4Covers1MiB) {
        QByteArray items;
        items.reserve(size + 128);
        const QByteArray item = atom("covr", atom("data", be32(13) + be32(0) + picture));
        *count = appendEntries(items, size - item.size() - 256, [&item](qint64) { return item; });
        items += atom("\xA9nam", atom("data", be32(1) + be32(0) + kRealTitle));
        return atom("ftyp", QByteArray("M4A ") + be32(0))
               + atom("moov", atom("udta", atom("meta", be32(0) + atom("ilst", items))));
    }
    const QByteArray head("\0image/jpeg\0\x03\0", 14);
    const QByteArray frame = "APIC" + be32(quint32(head.size() + picture.size())) + QByteArray(2, '\0') + head + picture;
    QByteArray tag = QByteArray("ID3\x03\0", 5) + char(shape == Shape::Id3UnsyncedPictures1MiB ? 0x80 : 0)
                     + QByteArray(4, '\0');
    tag.reserve(size + 128);
    *count = appendEntries(tag, size - frame.size() - 128, [&frame](qint64) { return frame; });
    tag += titleFrame();
    return inContainer(tag, "mp3");
}

inline bool isLargeValues(Shape shape)
{
    return std::any_of(kLargeValuesShapes.cbegin(), kLargeValuesShapes.cend(),
                       [shape](const ShapeName& large) { return large.shape == shape; });
}

// The words of a text that is not UTF-8: each "\xE9" is followed by a blank.
inline const QByteArray kLatin1Words = "caf\xE9 ";

// A frame of an ID3v2.3 tag, or of a 2.4 tag with syncsafe sizes, whose payload of size bytes
// follows its header.
inline QByteArray id3FrameHeader(const QByteArray& id, qint64 size, bool v24, quint16 flags = 0)
{
    return id + (v24 ? syncsafe(quint32(size)) : be32(quint32(size))) + audiobytes::bigEndian(flags);
}

// The file of a large-value shape: its value of valueBytes, the file about size bytes. The
// value's bytes are written once, in place.
inline QByteArray largeValue(Shape shape, qint64 size, qint64 valueBytes)
{
    // What the headers around the value take is small beside it; the rest of the file is audio
    // or padding.
    const qint64 rest = qMax<qint64>(0, size - valueBytes - 512);
    QByteArray bytes;
    bytes.reserve(size + 1024);
    switch (shape) {
    case Shape::AiffNameLatin1:
    case Shape::AiffAnnoLatin1: {
        bytes = QByteArray("FORM") + be32(0) + "AIFF";
        bytes.reserve(size + 1024);
        bytes += (shape == Shape::AiffNameLatin1 ? "NAME" : "ANNO") + be32(quint32(valueBytes));
        appendRepeated(bytes, kLatin1Words, valueBytes);
        if (valueBytes % 2)
            bytes += '\0';
        bytes += "SSND" + be32(quint32(8 + rest));
        appendRepeated(bytes, QByteArray(1, '\0'), 8 + rest);
        qToBigEndian(quint32(bytes.size() - 8), bytes.data() + 4);
        return bytes;
    }
    case Shape::Id3TitleBlank:
    case Shape::Id3TitleBadUtf8:
    case Shape::Mp3Cover:
    case Shape::Mp3Cover24Length: {
        const bool v24 = shape == Shape::Mp3Cover24Length;
        bytes = QByteArray("ID3") + char(v24 ? 4 : 3) + QByteArray(6, '\0');
        bytes.reserve(size + 1024);
        if (shape == Shape::Id3TitleBlank) {
            bytes += id3FrameHeader("TIT2", valueBytes, false) + QByteArray(1, '\0') + ' ';
            appendRepeated(bytes, kLatin1Words, valueBytes - 2);
        } else if (shape == Shape::Id3TitleBadUtf8) {
            bytes += id3FrameHeader("TIT2", valueBytes, false) + '\3';
            appendRepeated(bytes, kLatin1Words, valueBytes - 1);
        } else {
            const QByteArray title = QByteArray(1, '\0') + kRealTitle;
            const QByteArray artist("\0An artist", 10);
            bytes += id3FrameHeader("TIT2", title.size(), v24) + title + id3FrameHeader("TPE1", artist.size(), v24) + artist;
            // a JPEG picture; ID3v2.4 puts a data-length indicator (the data's size, syncsafe)
            // ahead of it
            const QByteArray head("\0image/jpeg\0\x03\0", 14);
            const qint64 data = valueBytes;
            bytes += v24 ? id3FrameHeader("APIC", 4 + data, true, 0x0001) + syncsafe(quint32(data))
                         : id3FrameHeader("APIC", data, false);
            bytes += head + QByteArray("\xFF\xD8\xFF\xE0", 4);
            appendRepeated(bytes, "cover ", data - head.size() - 4);
        }
        const QByteArray tagSize = syncsafe(quint32(bytes.size() - 10));
        std::copy(tagSize.cbegin(), tagSize.cend(), bytes.begin() + 6);
        // MPEG-1 layer III frames at 128 kbit/s
        appendRepeated(bytes, QByteArray("\xFF\xFB\x90\x00", 4) + QByteArray(413, '\0'), rest - rest % 417);
        return bytes;
    }
    case Shape::Mp4PlainTitle: {
        // the plain form: a 2-byte length and a 2-byte language ahead of the text
        const qint64 name = 12 + valueBytes;
        bytes = atom("ftyp", QByteArray("M4A ") + be32(0)) + be32(quint32(8 + 8 + name)) + "moov"
                + be32(quint32(8 + name)) + "udta" + be32(quint32(name)) + "\xA9nam"
                + be32(quint32(valueBytes)).right(2) + QByteArray::fromHex("55C4");
        bytes.reserve(size + 1024);
        appendRepeated(bytes, kLatin1Words, valueBytes);
        bytes += be32(quint32(8 + rest)) + "mdat";
        appendRepeated(bytes, QByteArray(1, '\0'), rest);
        return bytes;
    }
    case Shape::AsfLibraryBytes: {
        // the Header Object holding a Header Extension Object holding a Metadata Library Object
        // of one record, then the Data Object's header and the audio
        const QByteArray name = distinctName(0);
        const qint64 record = 12 + name.size() + valueBytes;
        const qint64 library = 24 + 2 + record;
        const qint64 extension = 46 + library;
        bytes = QByteArray::fromHex("3026B2758E66CF11A6D900AA0062CE6C") + le64(quint64(30 + extension)) + le32(1)
                + "\x01\x02" + QByteArray::fromHex("B503BF5F2EA9CF118EE300C00C205365") + le64(quint64(extension))
                + QByteArray(16, '\0') + le16(6) + le32(quint32(library))
                + QByteArray::fromHex("941C23449894D149A1411D134E457054") + le64(quint64(library)) + le16(1)
                + le16(0) + le16(0) + le16(quint16(name.size())) + le16(1) + le32(quint32(valueBytes)) + name;
        bytes.reserve(size + 1024);
        appendRepeated(bytes, kLatin1Words, valueBytes);
        bytes += QByteArray::fromHex("3626B2758E66CF11A6D900AA0062CE6C") + le64(quint64(24 + rest));
        appendRepeated(bytes, QByteArray(1, '\0'), rest);
        return bytes;
    }
    default:
        return {};
    }
}

} // namespace detail

// The number of crafted units (nested claims) or entries (tiny entries; one large value; entries
// passed over) in a file of about size bytes.
inline qint64 unitCount(Shape shape, qint64 size)
{
    if (detail::isValue(shape))
        return 1;
    if (!detail::isNested(shape)) {
        qint64 count = 0;
        detail::isSpaced(shape)        ? detail::spaced(shape, size, &count)
        : detail::isLargeFrames(shape) ? detail::largeFrames(shape, size, &count)
        : detail::isLargeValues(shape) ? detail::largeValues(shape, size, &count)
        : detail::isPassedOver(shape)  ? detail::passedOver(shape, size, &count)
                                       : detail::tiny(shape, size, &count);
        return count;
    }
    const qint64 room = size - detail::nestedHead(shape).size() - detail::nestedTail(shape).size();
    return qMax<qint64>(1, room / detail::nestedUnit(shape).size());
}

// A file of about size bytes (at least one unit or entry), the real title last; for one large
// value, a file whose value takes all of it but a kilobyte. The outer size fields (FORM, RIFF,
// the ID3 tag, the atoms, the ASF Header Object) count the whole file, as a writer puts them.
inline QByteArray crafted(Shape shape, qint64 size)
{
    if (detail::isValue(shape))
        return detail::largeValue(shape, size, size - 1024);
    if (!detail::isNested(shape)) {
        qint64 count = 0;
        return detail::isSpaced(shape)        ? detail::spaced(shape, size, &count)
               : detail::isLargeFrames(shape) ? detail::largeFrames(shape, size, &count)
               : detail::isLargeValues(shape) ? detail::largeValues(shape, size, &count)
               : detail::isPassedOver(shape)  ? detail::passedOver(shape, size, &count)
                                              : detail::tiny(shape, size, &count);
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

// A file of a large-value shape of about size bytes whose value takes valueBytes of it.
inline QByteArray craftedValue(Shape shape, qint64 size, qint64 valueBytes)
{
    return detail::largeValue(shape, size, valueBytes);
}

// The bytes at the start of a file of a zeros shape of size bytes; zeros fill the rest of it.
inline QByteArray zerosHead(ZeroShape shape, qint64 size)
{
    using detail::atom;
    using detail::be32;
    using detail::le32;
    const QByteArray ftyp = atom("ftyp", QByteArray("M4A ") + be32(0));
    // a "moov" or "udta" of the 64-bit size form that reaches from after "ftyp" to the end
    const auto toTheEnd = [&](const QByteArray& type) {
        return be32(1) + type + audiobytes::bigEndian(quint64(size - ftyp.size()));
    };
    switch (shape) {
    case ZeroShape::WavZeros:
    case ZeroShape::WavLongChunk: {
        // PCM, two channels of 16 bits at 44,100 Hz
        const QByteArray format = QByteArray::fromHex("0100" "0200" "44AC0000" "10B10200" "0400" "1000");
        const QByteArray head = QByteArray("RIFF") + le32(0xFFFFFFFF) + "WAVE" + "fmt " + le32(16) + format;
        return shape == ZeroShape::WavZeros ? head : head + "data" + le32(0x7FFFFFFF);
    }
    case ZeroShape::AiffZeros:
    case ZeroShape::AiffLongChunk: {
        // two channels, no sample frames, 16 bits at 44,100 Hz (an 80-bit extended number)
        const QByteArray common = QByteArray::fromHex("0002" "00000000" "0010" "400EAC44000000000000");
        const QByteArray head = QByteArray("FORM") + be32(0xFFFFFFFF) + "AIFF" + "COMM" + be32(18) + common;
        return shape == ZeroShape::AiffZeros ? head : head + "SSND" + be32(0x7FFFFFFF);
    }
    case ZeroShape::Mp4Moov:
        return ftyp + toTheEnd("moov");
    case ZeroShape::Mp4Udta:
        return ftyp + toTheEnd("udta");
    case ZeroShape::Mp4MoovUdta:
        return ftyp + toTheEnd("moov") + be32(0x7FFFFFFF) + "udta";
    }
    return {};
}

// The pieces of a claims shape's file, each at its offset, and *size, the file's length; chunks
// is the number of ID3 chunks of the chunk shapes.
inline QList<std::pair<qint64, QByteArray>> claimPieces(ClaimShape shape, int chunks, qint64* size)
{
    using detail::be32;
    using detail::le32;
    constexpr qint64 kLargestTag = 0x0FFFFFFF; // 7F 7F 7F 7F syncsafe
    const QByteArray header = QByteArray("ID3\x03\0\x80", 6) + QByteArray::fromHex("7F7F7F7F");
    const quint32 chunk = quint32(header.size() + kLargestTag);
    const QByteArray wavHead = QByteArray("RIFF") + le32(0xFFFFFFFF) + "WAVE";
    switch (shape) {
    case ClaimShape::WavId3Chunks:
    case ClaimShape::AiffId3Chunks: {
        const bool aiff = shape == ClaimShape::AiffId3Chunks;
        QList<std::pair<qint64, QByteArray>> pieces{{0, aiff ? QByteArray("FORM") + be32(0xFFFFFFFF) + "AIFF" : wavHead}};
        qint64 at = 12;
        for (int i = 0; i < chunks; ++i) {
            const QByteArray tag = i == 0 ? header : header + detail::titleFrame();
            pieces.append({at, (aiff ? "ID3 " + be32(chunk) : "id3 " + le32(chunk)) + tag});
            at += 8 + chunk + chunk % 2;
        }
        *size = at;
        return pieces;
    }
    case ClaimShape::Mp3FrameClaim:
    case ClaimShape::WavFrameClaim: {
        // zeros, which unsynchronisation leaves as they are
        constexpr quint32 kClaimed = 192 << 20;
        const QByteArray claim = header + "PRIV" + be32(kClaimed) + QByteArray(2, '\0');
        const qint64 at = shape == ClaimShape::Mp3FrameClaim ? 0 : wavHead.size() + 8;
        const QList<std::pair<qint64, QByteArray>> tag{{at, claim}, {at + claim.size() + kClaimed, detail::titleFrame()}};
        if (shape == ClaimShape::Mp3FrameClaim) {
            *size = header.size() + kLargestTag + 4096;
            return tag;
        }
        *size = at + chunk;
        return QList<std::pair<qint64, QByteArray>>{{0, wavHead + "id3 " + le32(chunk)}} + tag;
    }
    }
    return {};
}

} // namespace craftedaudio
