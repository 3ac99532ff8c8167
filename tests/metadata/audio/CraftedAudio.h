#pragma once
// Hostile audio files made to a given size, shared by the reader's tests (a few hundred bytes)
// and bench_audio_read --crafted (hundreds of KB and MB). Each repeats one small unit whose
// nested size claims far more than the unit holds, then ends with a real tag:
//
//   AiffComments    18-byte AIFF "COMT" chunks, each with one comment that claims 65,535 bytes
//   WavId3Title     28-byte WAV "id3 " chunks: an ID3v2.3 tag that claims the largest size,
//                   holding one "TIT2" frame that claims 0x7FFFFFFF bytes
//   AiffId3Picture  the same in AIFF "ID3 " chunks, with an "APIC" frame
//   Mp4Covers       16-byte "moov" atoms, each holding a "covr" item that claims 0x7FFFFFFF bytes
//
// The last tag sets the title to kRealTitle: a reader that holds every nested read to its
// parent and goes on after it still finds it, in time and memory linear in the file.

#include <QByteArray>
#include <QtEndian>
#include <array>

namespace craftedaudio {

enum class Shape { AiffComments, WavId3Title, AiffId3Picture, Mp4Covers };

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

inline constexpr const char* kRealTitle = "Real title";

namespace detail {

inline QByteArray be32(quint32 v)
{
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b;
}

inline QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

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

inline QByteArray realId3Tag()
{
    const QByteArray title = '\0' + QByteArray(kRealTitle);
    const quint32 body = quint32(10 + title.size());
    // syncsafe, and small enough that every byte is below 0x80
    return id3Tag(be32(body), "TIT2", quint32(title.size()), title);
}

inline QByteArray unit(Shape shape)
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
    }
    return {};
}

inline QByteArray head(Shape shape)
{
    switch (shape) {
    case Shape::AiffComments:
    case Shape::AiffId3Picture:
        return QByteArray("FORM") + be32(0) + "AIFF";
    case Shape::WavId3Title:
        return QByteArray("RIFF") + le32(0) + "WAVE";
    case Shape::Mp4Covers:
        return atom("ftyp", QByteArray("M4A ") + be32(0));
    }
    return {};
}

inline QByteArray tail(Shape shape)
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
    }
    return {};
}

} // namespace detail

// The number of crafted units in a file of about size bytes.
inline qint64 unitCount(Shape shape, qint64 size)
{
    const qint64 room = size - detail::head(shape).size() - detail::tail(shape).size();
    return qMax<qint64>(1, room / detail::unit(shape).size());
}

// A file of about size bytes (at least one unit): the container's head, the crafted units, then
// the real tag. The outer size field (FORM, RIFF) counts the whole file, as a writer puts it.
inline QByteArray crafted(Shape shape, qint64 size)
{
    const QByteArray unit = detail::unit(shape);
    QByteArray bytes = detail::head(shape);
    bytes.reserve(size + 256);
    for (qint64 i = unitCount(shape, size); i > 0; --i)
        bytes += unit;
    bytes += detail::tail(shape);
    if (shape == Shape::AiffComments || shape == Shape::AiffId3Picture)
        qToBigEndian(quint32(bytes.size() - 8), bytes.data() + 4);
    else if (shape == Shape::WavId3Title)
        qToLittleEndian(quint32(bytes.size() - 8), bytes.data() + 4);
    return bytes;
}

} // namespace craftedaudio
