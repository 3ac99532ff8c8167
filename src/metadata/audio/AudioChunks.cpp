// AIFF and WAV files: the form type ("AIFF"; "WAVE" inside "RIFF"), then the chunks one after
// another to the end of the file. AIFF gives the NAME, AUTH, "(c) " and ANNO texts (raw bytes,
// nothing trimmed) and the comments of a COMT chunk; both give the ID3v2 tag of an "ID3 " chunk.
// AIFF-C ("AIFC") is not read. A chunk may be followed by one zero pad byte, recognised by its
// value. A negative chunk size, or one that runs past the end of the file, ends the walk.

#include "metadata/audio/AudioChunks.h"

#include "metadata/audio/AudioMetaData.h"
#include "metadata/stream/ByteStream.h"
#include "metadata/stream/Yield.h"

namespace metadata {
namespace {

bool sameId(const QByteArray& id, const char* known)
{
    return id.compare(QByteArray(known), Qt::CaseInsensitive) == 0;
}

} // namespace

void AudioMetaData::readAIFF(ByteStream& stream)
{
    stream.setPosition(0);
    stream.littleEndian = false;
    stream.read(4);
    stream.readUInt32();
    if (!sameId(stream.read(4), "AIFF")) {
        IntMetaDataKind = KindNone;
        return;
    }
    walkChunks(stream);
}

void AudioMetaData::readWAV(ByteStream& stream)
{
    stream.setPosition(0);
    stream.littleEndian = true;
    if (!sameId(stream.read(4), "RIFF")) {
        IntMetaDataKind = KindNone;
        return;
    }
    stream.readUInt32();
    if (!sameId(stream.read(4), "WAVE")) {
        IntMetaDataKind = KindNone;
        return;
    }
    walkChunks(stream);
}

void AudioMetaData::walkChunks(ByteStream& stream)
{
    using namespace AudioChunks;
    const bool aiff = IntMetaDataKind == KindAIFF;
    while (stream.position() + kChunkHeaderSize < stream.length()) {
        yieldToOthers();
        const QByteArray id = stream.read(4);
        const qint32 size = stream.readInt32();
        if (size < 0)
            return;
        const qint64 dataStart = stream.position();
        if (sameId(id, kID3)) {
            stream.skip(3);
            TAGMajorVersion = 2;
            const bool littleEndian = stream.littleEndian;
            ReadID3Block(stream);
            stream.littleEndian = littleEndian;
        } else if (aiff && sameId(id, kComments)) {
            const quint16 count = stream.readUInt16();
            for (quint16 i = 0; i < count && !stream.eof(); ++i) {
                yieldToOthers();
                stream.skip(6); // time stamp and marker id
                const quint16 length = stream.readUInt16();
                Comments.append(AudioMultiLanguageStringObject(BytesAsText(stream.read(length)), {}, {}));
            }
        } else if (aiff && sameId(id, kName)) {
            Title = BytesAsText(stream.read(size));
        } else if (aiff && sameId(id, kAuthor)) {
            Artist = BytesAsText(stream.read(size));
        } else if (aiff && sameId(id, kCopyright)) {
            Copyright = BytesAsText(stream.read(size));
        } else if (aiff && sameId(id, kAnnotation)) {
            Comments.append(AudioMultiLanguageStringObject(BytesAsText(stream.read(size)), {}, {}));
        }
        if (size > stream.length() - dataStart)
            return;
        stream.setPosition(dataStart + size);
        // A zero byte here is a pad byte; anything else starts the next chunk's id.
        if (!stream.eof() && stream.readUInt8() != 0)
            stream.setPosition(stream.position() - 1);
    }
}

} // namespace metadata
