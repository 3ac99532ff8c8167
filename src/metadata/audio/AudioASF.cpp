// ASF (WMA) files: the children of the Header Object. The Content Description Object gives the
// title, author, copyright, description and rating; the attributes of the Extended Content
// Description Object and of the Metadata Library Object (inside the Header Extension Object)
// go into AllTags and through ProcessASFTag. Nothing after the Header Object is read.
//
// All numbers are little-endian, texts UTF-16LE. Every object size and attribute length is
// checked against the object around it (the Header Object's children against the Header
// Object's size): an object under 24 bytes or past its parent, or an attribute past its
// object, ends the walk with what was read so far. After each object the walk goes on at the
// object's end as its size gives it. An attribute or a content description past the read's
// budget is not kept.

#include "metadata/audio/AudioASF.h"

#include "metadata/audio/AudioMetaData.h"
#include "metadata/stream/ByteStream.h"
#include "metadata/stream/Yield.h"

#include <QLatin1String>
#include <QtEndian>

namespace metadata {
namespace {

bool sameGUID(const QString& guid, const char* known)
{
    return guid.compare(QLatin1String(known), Qt::CaseInsensitive) == 0;
}

} // namespace

QString AudioMetaData::ReadWindowsUTF16String(ByteStream& stream, qint64 length)
{
    if (length <= 0)
        return {};
    QString text = textFromUtf16(stream.read(length), true);
    // Writers store the terminator inside the length; only that one is dropped.
    if (text.endsWith(QChar(u'\0')))
        text.chop(1);
    return text;
}

namespace {

// The bytes an attribute value of the given type takes. A BOOL is 4 bytes in the Extended
// Content Description Object and 2 in the Metadata Library Object; a GUID is followed by 4
// more bytes in the former.
qint64 asfValueWidth(quint16 type, qint64 length, bool metadataLibrary)
{
    switch (type) {
    case 2: return metadataLibrary ? 2 : 4;
    case 3: return 4;
    case 4: return 8;
    case 5: return 2;
    case 6: return metadataLibrary ? 16 : 20;
    default: return length;
    }
}

} // namespace

// Reads one attribute value of the given type; false when it would run past end.
bool AudioMetaData::readASFValue(ByteStream& stream, quint16 type, qint64 length, qint64 end,
                                 bool metadataLibrary, QVariant* value)
{
    const qint64 width = asfValueWidth(type, length, metadataLibrary);
    if (width < 0 || width > end - stream.position())
        return false;
    switch (type) {
    case 0:
        *value = ReadWindowsUTF16String(stream, width);
        break;
    case 1:
        *value = stream.read(width);
        break;
    case 2:
        *value = QString::number(width == 4 ? stream.readUInt32() : stream.readUInt16());
        break;
    case 3:
        *value = QString::number(stream.readUInt32());
        break;
    case 4:
        *value = QString::number(stream.readUInt64());
        break;
    case 5:
        *value = QString::number(stream.readUInt16());
        break;
    case 6:
        *value = ReadGUID(stream);
        stream.skip(width - 16);
        break;
    default:
        stream.skip(width);
        *value = QString();
        break;
    }
    return true;
}

void AudioMetaData::readASF(ByteStream& stream)
{
    using namespace AudioASF;
    stream.littleEndian = true;
    stream.setPosition(16);
    // The children count ends the walk; the Header Object's size holds its children.
    const quint64 headerSize = stream.readUInt64();
    const ByteStream::Window header(stream, qint64(qMin(headerSize, quint64(stream.length()))));
    const quint32 children = stream.readUInt32();
    stream.skip(2);
    for (quint32 i = 0; i < children; ++i) {
        yieldToOthers();
        const qint64 start = stream.position();
        if (stream.remaining() < kObjectHeaderSize)
            return;
        const QString guid = ReadGUID(stream);
        const quint64 size = stream.readUInt64();
        if (size < quint64(kObjectHeaderSize) || size > quint64(stream.length() - start))
            return;
        const qint64 end = start + qint64(size);
        bool whole = true;
        if (sameGUID(guid, kContentDescription))
            whole = readASFContentDescription(stream, end);
        else if (sameGUID(guid, kExtendedContentDescription))
            whole = readASFAttributes(stream, end, false);
        else if (sameGUID(guid, kHeaderExtension))
            whole = readASFHeaderExtension(stream, end);
        if (!whole)
            return;
        stream.setPosition(end);
    }
}

bool AudioMetaData::readASFContentDescription(ByteStream& stream, qint64 end)
{
    quint16 lengths[5];
    for (quint16& length : lengths)
        length = stream.readUInt16();
    qint64 total = 0;
    for (quint16 length : lengths)
        total += length;
    if (total > end - stream.position())
        return false;
    if (!keep(total))
        return true;
    Title = ReadWindowsUTF16String(stream, lengths[0]);
    Artist = ReadWindowsUTF16String(stream, lengths[1]);
    Copyright = ReadWindowsUTF16String(stream, lengths[2]);
    Comments.append(createAMLSO(ReadWindowsUTF16String(stream, lengths[3])));
    AllTags->set(QStringLiteral("Rating"), ReadWindowsUTF16String(stream, lengths[4]));
    return true;
}

bool AudioMetaData::readASFAttributes(ByteStream& stream, qint64 end, bool metadataLibrary)
{
    const quint16 count = stream.readUInt16();
    for (quint16 i = 0; i < count; ++i) {
        yieldToOthers();
        qint64 nameLength = 0;
        quint16 type = 0;
        qint64 valueLength = 0;
        QString name;
        if (metadataLibrary) {
            stream.skip(4); // language list index and stream number
            nameLength = stream.readUInt16();
            type = stream.readUInt16();
            valueLength = stream.readUInt32();
            if (stream.position() > end || nameLength > end - stream.position())
                return false;
            name = ReadWindowsUTF16String(stream, nameLength);
        } else {
            nameLength = stream.readUInt16();
            if (stream.position() > end || nameLength > end - stream.position())
                return false;
            name = ReadWindowsUTF16String(stream, nameLength);
            type = stream.readUInt16();
            valueLength = stream.readUInt16();
        }
        if (stream.position() > end)
            return false;
        const qint64 width = asfValueWidth(type, valueLength, metadataLibrary);
        if (width >= 0 && width <= end - stream.position() && !keep(nameLength + width)) {
            stream.skip(width);
            continue;
        }
        QVariant value;
        if (!readASFValue(stream, type, valueLength, end, metadataLibrary, &value))
            return false;
        AllTags->set(name, value);
        ProcessASFTag(name, value);
    }
    return true;
}

bool AudioMetaData::readASFHeaderExtension(ByteStream& stream, qint64 end)
{
    using namespace AudioASF;
    ReadGUID(stream);
    stream.readUInt16();
    const quint32 dataSize = stream.readUInt32();
    if (dataSize > end - stream.position())
        return false;
    const qint64 dataEnd = stream.position() + dataSize;
    while (dataEnd - stream.position() >= kObjectHeaderSize) {
        yieldToOthers();
        const qint64 start = stream.position();
        const QString guid = ReadGUID(stream);
        const quint64 size = stream.readUInt64();
        if (size < quint64(kObjectHeaderSize) || size > quint64(dataEnd - start))
            return false;
        const qint64 objectEnd = start + qint64(size);
        if (sameGUID(guid, kMetadataLibrary) && !readASFAttributes(stream, objectEnd, true))
            return false;
        stream.setPosition(objectEnd);
    }
    return true;
}

void AudioMetaData::ProcessASFTag(const QString& name, const QVariant& value)
{
    const auto is = [&name](const char* known) {
        return name.compare(QLatin1String(known), Qt::CaseInsensitive) == 0;
    };
    const QString text = AudioTagDictionary::valueText(value);
    if (is("Title"))
        Title = text;
    else if (is("WM/AlbumTitle"))
        Album = text;
    else if (is("WM/AlbumArtist"))
        Artist = text;
    else if (is("WM/Composer"))
        Composer = text;
    else if (is("WMFSDKVersion"))
        EncoderUsed = text;
    else if (is("WM/GenreID") || is("WM/Genre"))
        Genre = text;
    else if (is("WM/TrackNumber"))
        TrackNumber = TextAsNumber(text);
    else if (is("WM/Year"))
        Year = TextAsNumber(text);
    else if (is("WM/Publisher"))
        Publisher = text;
    else if (is("Copyright"))
        Copyright = text;
    else if (is("WM/Picture"))
        artwork.append(createPicture(value.typeId() == QMetaType::QByteArray ? value.toByteArray()
                                                                             : text.toUtf8()));
    else if (is("WM/Lyrics"))
        Lyrics.append(createAMLSO(text));
}

void AudioMetaData::readWMPicture(AudioPictureObject& picture, const QByteArray& data) const
{
    // Layout: type byte, 32-bit data length, MIME type and description as zero-terminated
    // UTF-16LE, then the picture data, which is the last "data length" bytes of the value.
    picture.Type = static_cast<uchar>(data.at(0));
    if (data.size() < 5)
        return;
    const quint32 length = qFromLittleEndian<quint32>(data.constData() + 1);
    if (length <= quint32(data.size() - 5))
        picture.RAWPictureData = sharedTail(data, data.size() - qsizetype(length));
    const auto text = [&data](qsizetype from, qsizetype* next) {
        qsizetype end = from;
        while (end + 1 < data.size() && (data.at(end) != '\0' || data.at(end + 1) != '\0'))
            end += 2;
        *next = end + 2;
        return textFromUtf16(QByteArrayView(data).sliced(from, qMin(end, data.size()) - from), true);
    };
    qsizetype next = 0;
    const QString mime = text(5, &next);
    if (mime.compare(QLatin1String("image/JPEG"), Qt::CaseInsensitive) == 0)
        picture.format = 1;
    else if (mime.compare(QLatin1String("image/png"), Qt::CaseInsensitive) == 0)
        picture.format = 2;
    if (next < data.size())
        picture.Description = text(next, &next);
}

} // namespace metadata
