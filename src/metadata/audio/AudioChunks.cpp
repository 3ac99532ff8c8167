// AIFF and WAV files: the form type ("AIFF"; "WAVE" inside "RIFF"), then the chunks one after
// another to the end of the file. AIFF gives the NAME, AUTH, "(c) " and ANNO texts (raw bytes,
// nothing trimmed) and the comments of a COMT chunk; both give the ID3v2 tag of their first
// "ID3 " chunk (a text chunk after it still sets its field).
// AIFF-C ("AIFC") is not read. A chunk may be followed by one zero pad byte, recognised by its
// value. Chunk sizes are unsigned in WAV and signed in AIFF, as each format defines them. A
// negative AIFF chunk size, or a size that runs past the end of the file, ends the walk, and so
// does the read's last entry (AudioMetaData::Read): every chunk and every comment is one, so a
// file of zeros, an empty chunk every 9 bytes, is walked within a fixed bound however long.
// What a chunk holds (its comments, its ID3 tag) is read only within the chunk, and the walk
// goes on at the chunk's end; a comment or text that does not fit the read's budget is not kept.
// A text is cut as every value text is, and only the bytes it is made from are read.

#include "metadata/audio/AudioChunks.h"

#include "metadata/audio/AudioMetaData.h"
#include "metadata/audio/FourCC.h"
#include "metadata/stream/ByteStream.h"
#include "metadata/stream/Yield.h"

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
    walkChunks(stream);
}

void AudioMetaData::readWAV(ByteStream& stream)
{
    stream.setPosition(0);
    stream.littleEndian = true;
    if (readId(stream) != FourCC::of("RIFF")) {
        IntMetaDataKind = KindNone;
        return;
    }
    stream.readUInt32();
    if (readId(stream) != FourCC::of("WAVE")) {
        IntMetaDataKind = KindNone;
        return;
    }
    walkChunks(stream);
}

void AudioMetaData::walkChunks(ByteStream& stream)
{
    using namespace AudioChunks;
    const bool aiff = IntMetaDataKind == KindAIFF;
    bool tagRead = false;
    while (stream.remaining() > kChunkHeaderSize) {
        if (!nextEntry(stream))
            return;
        const quint32 id = readId(stream);
        // A RIFF chunk's size is unsigned: a WAV file's audio of 2 to 4 GiB is one chunk, and its
        // tag may follow it. AIFF defines its sizes as signed: a size of 2^31 or more ends the walk.
        const quint32 field = stream.readUInt32();
        if (aiff && qint32(field) < 0)
            return;
        const qint64 size = field;
        const qint64 dataStart = stream.position();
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
