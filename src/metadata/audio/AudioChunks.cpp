// AIFF and WAV files: the form type ("AIFF"; "WAVE" inside "RIFF", or inside "RF64" or "BW64",
// the forms of a WAV file over 4 GiB), then the chunks one after another to the end of the file.
// AIFF gives the NAME, AUTH, "(c) " and ANNO texts (raw bytes, nothing trimmed) and the comments
// of a COMT chunk; both give the ID3v2 tag of their first "ID3 " chunk (a text chunk after it
// still sets its field). AIFF-C ("AIFC") is not read. A chunk may be followed by one zero pad
// byte, recognised by its value. Chunk sizes are unsigned, as the files are written (audio of 2
// to 4 GiB is one chunk, and the tags after it are read). An RF64 or BW64 file writes 0xFFFFFFFF
// in the size field of a chunk too long for it and the true 64-bit size in its "ds64" chunk,
// which comes first: the data chunk's size, and a table of the sizes of other chunks. A size
// that runs past the end of the file ends the walk, and so does the read's last entry
// (AudioMetaData::Read): every chunk, every comment and every row of a ds64 table is one, so a
// file of zeros, an empty chunk every 9 bytes, is walked within a fixed bound however long.
// What a chunk holds (its comments, its ID3 tag) is read only within the chunk, and the walk
// goes on at the chunk's end; a comment or text that does not fit the read's budget is not kept.
// A text is cut as every value text is, and only the bytes it is made from are read.

#include "metadata/audio/AudioChunks.h"

#include "metadata/audio/AudioMetaData.h"
#include "metadata/audio/FourCC.h"
#include "metadata/stream/ByteStream.h"
#include "metadata/stream/Yield.h"

#include <limits>

namespace metadata {
namespace {

// The four bytes of a chunk id, the first highest, whatever the stream's byte order, folded as
// the known ids are (FourCC::of).
quint32 readId(ByteStream& stream)
{
    const bool littleEndian = stream.littleEndian;
    stream.littleEndian = false;
    const quint32 id = FourCC::folded(stream.readUInt32());
    stream.littleEndian = littleEndian;
    return id;
}

} // namespace

void AudioMetaData::readAIFF(ByteStream& stream)
{
    stream.setPosition(0);
    stream.littleEndian = false;
    stream.read(4);
    stream.readUInt32();
    if (readId(stream) != FourCC::of("AIFF")) {
        IntMetaDataKind = KindNone;
        return;
    }
    walkChunks(stream, false);
}

void AudioMetaData::readWAV(ByteStream& stream)
{
    using namespace AudioChunks;
    stream.setPosition(0);
    stream.littleEndian = true;
    const quint32 form = readId(stream);
    if (form != kRiff && form != kRf64 && form != kBw64) {
        IntMetaDataKind = KindNone;
        return;
    }
    stream.readUInt32();
    if (readId(stream) != FourCC::of("WAVE")) {
        IntMetaDataKind = KindNone;
        return;
    }
    walkChunks(stream, form != kRiff);
}

void AudioMetaData::walkChunks(ByteStream& stream, bool sizesInDs64)
{
    using namespace AudioChunks;
    const bool aiff = IntMetaDataKind == KindAIFF;
    bool tagRead = false;
    // The 64-bit sizes of an RF64 or BW64 file, once its ds64 chunk has been read.
    std::optional<Ds64> ds64;
    while (stream.remaining() > kChunkHeaderSize) {
        if (!nextEntry(stream))
            return;
        const quint32 id = readId(stream);
        const quint32 field = stream.readUInt32();
        qint64 size = field;
        if (ds64 && field == kSizeInDs64)
            size = ds64->sizeOf(id);
        const qint64 dataStart = stream.position();
        if (sizesInDs64 && !ds64 && id == kDs64) {
            const ByteStream::Window chunk(stream, dataStart + qMin<qint64>(size, stream.remaining()));
            ds64.emplace();
            if (!readDs64(stream, *ds64))
                return;
        }
        // A file's first ID3 tag is its tag, as the common tag libraries take it: a later ID3
        // chunk is passed over, so a file of many costs no more than one.
        if (id != kID3 || !tagRead) {
            const ByteStream::Window chunk(stream, dataStart + qMin<qint64>(size, stream.remaining()));
            if (!readChunk(stream, id, aiff))
                return;
        }
        tagRead = tagRead || id == kID3;
        if (size > stream.length() - dataStart)
            return;
        stream.setPosition(dataStart + size);
        // A zero byte here is a pad byte; anything else starts the next chunk's id.
        if (!stream.eof() && stream.readUInt8() != 0)
            stream.setPosition(stream.position() - 1);
    }
}

qint64 AudioMetaData::Ds64::sizeOf(quint32 id) const
{
    if (id == AudioChunks::kData)
        return dataSize;
    const auto row = table.constFind(id);
    return row == table.cend() ? qint64(AudioChunks::kSizeInDs64) : *row;
}

bool AudioMetaData::readDs64(ByteStream& stream, Ds64& ds64)
{
    // A size beyond what a file can be is past the end of any file.
    const auto size = [&stream] {
        return qint64(qMin<quint64>(stream.readUInt64(), quint64(std::numeric_limits<qint64>::max())));
    };
    // The RIFF size: the walk runs to the end of the file, as it does in a RIFF file.
    stream.readUInt64();
    ds64.dataSize = size();
    stream.readUInt64(); // the sample count
    const quint32 rows = stream.readUInt32();
    for (quint32 i = 0; i < rows && stream.remaining() >= AudioChunks::kDs64RowSize; ++i) {
        if (!nextEntry(stream))
            return false;
        const quint32 id = readId(stream);
        const qint64 rowSize = size();
        // A chunk's first row is its size; a row is kept at what its place in the table costs.
        if (!ds64.table.contains(id) && keep(kDs64RowCost))
            ds64.table.insert(id, rowSize);
    }
    return true;
}

// Acts on one chunk by its id, the stream held to the chunk's data.
bool AudioMetaData::readChunk(ByteStream& stream, quint32 id, bool aiff)
{
    using namespace AudioChunks;
    // The text of bytes of the chunk from the stream's position, the read's budget paying for the
    // text and for what holds it (nothing for a field, a list element for a comment); take is
    // given it once the budget has granted it.
    const auto textOf = [this, &stream](qint64 bytes, qint64 holder, const auto& take) {
        return keepOrPass(stream, stream.position() + bytes, holder + textCost(bytes), [&] {
            const qint64 read = qMin(bytes, ValueText::kTextBytes);
            take(ValueText::fromBytes(stream.read(read), read == bytes));
        });
    };
    // A text chunk's data, all of it, as a field's text or as a comment.
    const auto keepData = [&stream, &textOf](qint64 holder, const auto& take) {
        return textOf(stream.remaining(), holder, take);
    };
    const auto comment = [this](const QString& text) {
        Comments.append(AudioMultiLanguageStringObject(text, {}, {}));
    };
    if (id == kID3) {
        stream.skip(3);
        TAGMajorVersion = 2;
        const bool littleEndian = stream.littleEndian;
        ReadID3Block(stream);
        stream.littleEndian = littleEndian;
    } else if (aiff && id == kComments) {
        const quint16 count = stream.readUInt16();
        for (quint16 i = 0; i < count && !stream.eof(); ++i) {
            if (!nextEntry(stream))
                return false;
            stream.skip(6); // time stamp and marker id
            const qint64 length = qMin<qint64>(stream.readUInt16(), stream.remaining());
            if (!textOf(length, kListElementCost, comment))
                return false;
        }
    } else if (aiff && id == kName) {
        return keepData(0, [this](const QString& text) { Title = text; });
    } else if (aiff && id == kAuthor) {
        return keepData(0, [this](const QString& text) { Artist = text; });
    } else if (aiff && id == kCopyright) {
        return keepData(0, [this](const QString& text) { Copyright = text; });
    } else if (aiff && id == kAnnotation) {
        return keepData(kListElementCost, comment);
    }
    return true;
}

} // namespace metadata
