// ASF (WMA) files: the children of the Header Object. The Content Description Object gives the
// title, author, copyright, description and rating; the attributes of the Extended Content
// Description Object and of the Metadata Library Object (inside the Header Extension Object)
// go into AllTags and through ProcessASFTag. Nothing after the Header Object is read. A text is
// cut as every value text is, and only the bytes it is made from are read; a byte array is kept
// whole.
//
// All numbers are little-endian, texts UTF-16LE. Every object size and attribute length is
// checked against the object around it (the Header Object's children against the Header
// Object's size): an object under 24 bytes or past its parent, or an attribute past its
// object, ends the walk with what was read so far. After each object the walk goes on at the
// object's end as its size gives it. An attribute or a content description that does not fit the
// read's budget is passed over; every object and attribute is one of the read's entries
// (AudioMetaData::Read), and the walk ends at the last of them.

#include "metadata/audio/AudioASF.h"

#include "metadata/audio/AudioMetaData.h"
#include "metadata/stream/ByteStream.h"
#include "metadata/stream/Yield.h"

#include <QLatin1StringView>
#include <QtEndian>
#include <array>

namespace metadata {
namespace AudioASF {

QString Guid::text() const
{
    // data1-data2-data3, then the last eight bytes in order, as 2 and 6.
    QString text(36, Qt::Uninitialized);
    qsizetype at = 0;
    const auto put = [&text, &at](quint64 value, int digits) {
        for (int i = digits - 1; i >= 0; --i)
            text[at++] = QLatin1Char("0123456789ABCDEF"[(value >> (4 * i)) & 0xF]);
    };
    put(low & 0xFFFFFFFF, 8);
    text[at++] = QLatin1Char('-');
    put((low >> 32) & 0xFFFF, 4);
    text[at++] = QLatin1Char('-');
    put(low >> 48, 4);
    for (int i = 0; i < 8; ++i) {
        if (i == 0 || i == 2)
            text[at++] = QLatin1Char('-');
        put((high >> (8 * i)) & 0xFF, 2);
    }
    return text;
}

// The attributes that fill fields, in the order they are tried; names compare ignoring case.
enum class Target { Text, Number, Picture, Lyrics };

struct AttributeRow {
    QLatin1StringView name;
    Target target;
    QString AudioMetaData::*text = nullptr;
    qint32 AudioMetaData::*number = nullptr;
};

namespace {

using M = AudioMetaData;
constexpr AttributeRow kAttributeRows[] = {
    {QLatin1StringView("Title"), Target::Text, &M::Title},
    {QLatin1StringView("WM/AlbumTitle"), Target::Text, &M::Album},
    {QLatin1StringView("WM/AlbumArtist"), Target::Text, &M::Artist},
    {QLatin1StringView("WM/Composer"), Target::Text, &M::Composer},
    {QLatin1StringView("WMFSDKVersion"), Target::Text, &M::EncoderUsed},
    {QLatin1StringView("WM/GenreID"), Target::Text, &M::Genre},
    {QLatin1StringView("WM/Genre"), Target::Text, &M::Genre},
    {QLatin1StringView("WM/TrackNumber"), Target::Number, nullptr, &M::TrackNumber},
    {QLatin1StringView("WM/Year"), Target::Number, nullptr, &M::Year},
    {QLatin1StringView("WM/Publisher"), Target::Text, &M::Publisher},
    {QLatin1StringView("Copyright"), Target::Text, &M::Copyright},
    {QLatin1StringView("WM/Picture"), Target::Picture},
    {QLatin1StringView("WM/Lyrics"), Target::Lyrics},
};

// Case folding keeps a text's length: a name finds only a row of its own length, and no name
// longer than this finds a row.
constexpr qsizetype kLongestRowName = [] {
    qsizetype longest = 0;
    for (const AttributeRow& row : kAttributeRows)
        longest = qMax(longest, row.name.size());
    return longest;
}();

const AttributeRow* attributeRow(QStringView name)
{
    for (const AttributeRow& row : kAttributeRows) {
        if (name.size() == row.name.size() && name.compare(row.name, Qt::CaseInsensitive) == 0)
            return &row;
    }
    return nullptr;
}

// The row of the UTF-16LE name of bytes bytes at the stream's position, as attributeRow finds
// it from the name's text; reads no more of the name than a row's name can be.
const AttributeRow* attributeRowAt(ByteStream& stream, qint64 bytes)
{
    // The name as ReadWindowsUTF16String makes it: an odd last byte left out, one terminating
    // NUL dropped. A unit that is not text (a lone surrogate) matches no row either way.
    qsizetype units = qsizetype(bytes / 2);
    if (units > kLongestRowName + 1)
        return nullptr;
    std::array<char16_t, kLongestRowName + 1> name{};
    for (qsizetype i = 0; i < units; ++i)
        name[i] = stream.readUInt16();
    if (units > 0 && name[units - 1] == u'\0')
        --units;
    return attributeRow(QStringView(name.data(), units));
}

} // namespace
} // namespace AudioASF

QString AudioMetaData::ReadWindowsUTF16String(ByteStream& stream, qint64 length)
{
    if (length <= 0)
        return {};
    // Only the units that the cut keeps, and one that shows the text is cut, are read; the
    // rest is passed over.
    const qint64 read = qMin<qint64>(length, 2 * (ValueText::kLongestText + 2));
    QString text = textFromUtf16(stream.read(read), true);
    stream.skip(length - read);
    // Writers store the terminator inside the length; only that one is dropped.
    if (read == length && text.endsWith(QChar(u'\0')))
        text.chop(1);
    ValueText::cutLongText(text);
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

// Reads one attribute value of the given type over its width (asfValueWidth), which the caller
// has held to the object's end.
QVariant AudioMetaData::readASFValue(ByteStream& stream, quint16 type, qint64 width)
{
    switch (type) {
    case 0:
        return ReadWindowsUTF16String(stream, width);
    case 1:
        return stream.read(width);
    case 2:
        return QString::number(width == 4 ? stream.readUInt32() : stream.readUInt16());
    case 3:
        return QString::number(stream.readUInt32());
    case 4:
        return QString::number(stream.readUInt64());
    case 5:
        return QString::number(stream.readUInt16());
    case 6: {
        const QString guid = ReadGUID(stream).text();
        stream.skip(width - 16);
        return guid;
    }
    default:
        stream.skip(width);
        return QString();
    }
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
        if (!nextEntry(stream))
            return;
        const qint64 start = stream.position();
        if (stream.remaining() < kObjectHeaderSize)
            return;
        const Guid guid = ReadGUID(stream);
        const quint64 size = stream.readUInt64();
        if (size < quint64(kObjectHeaderSize) || size > quint64(stream.length() - start))
            return;
        const qint64 end = start + qint64(size);
        bool whole = true;
        if (guid == kContentDescription)
            whole = readASFContentDescription(stream, end);
        else if (guid == kExtendedContentDescription)
            whole = readASFAttributes(stream, end, false);
        else if (guid == kHeaderExtension)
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
    // Five texts of their own (UTF-16 keeps its bytes' size), the comment and the "Rating" entry.
    const qint64 cost = 5 * kStringCost + total + kListElementCost + kTagEntryCost;
    return keepOrPass(stream, stream.position() + total, cost, [&] {
        Title = ReadWindowsUTF16String(stream, lengths[0]);
        Artist = ReadWindowsUTF16String(stream, lengths[1]);
        Copyright = ReadWindowsUTF16String(stream, lengths[2]);
        Comments.append(createAMLSO(ReadWindowsUTF16String(stream, lengths[3])));
        AllTags->set(QStringLiteral("Rating"), ReadWindowsUTF16String(stream, lengths[4]));
    });
}

bool AudioMetaData::readASFAttributes(ByteStream& stream, qint64 end, bool metadataLibrary)
{
    const quint16 count = stream.readUInt16();
    for (quint16 i = 0; i < count; ++i) {
        if (!nextEntry(stream))
            return false;
        // The Extended Content Description Object puts the name ahead of the value's type and
        // length, the Metadata Library Object after them.
        qint64 nameLength = 0;
        quint16 type = 0;
        qint64 valueLength = 0;
        qint64 nameStart = 0;
        if (metadataLibrary) {
            stream.skip(4); // language list index and stream number
            nameLength = stream.readUInt16();
            type = stream.readUInt16();
            valueLength = stream.readUInt32();
            nameStart = stream.position();
            if (nameStart > end || nameLength > end - nameStart)
                return false;
            stream.skip(nameLength);
        } else {
            nameLength = stream.readUInt16();
            nameStart = stream.position();
            if (nameStart > end || nameLength > end - nameStart)
                return false;
            stream.skip(nameLength);
            type = stream.readUInt16();
            valueLength = stream.readUInt16();
        }
        const qint64 valueStart = stream.position();
        const qint64 width = asfValueWidth(type, valueLength, metadataLibrary);
        if (valueStart > end || width < 0 || width > end - valueStart)
            return false;
        // The row the name finds tells what keeping the attribute costs; the name's text is made
        // only when it is kept.
        stream.setPosition(nameStart);
        const AudioASF::AttributeRow* row = AudioASF::attributeRowAt(stream, nameLength);
        stream.setPosition(valueStart);
        const bool walkOn = keepOrPass(stream, valueStart + width, asfAttributeCost(row, type, nameLength, width), [&] {
            stream.setPosition(nameStart);
            const QString name = ReadWindowsUTF16String(stream, nameLength);
            stream.setPosition(valueStart);
            const QVariant value = readASFValue(stream, type, width);
            AllTags->set(name, value);
            ProcessASFTag(name, value);
        }, row && row->target == AudioASF::Target::Picture);
        if (!walkOn)
            return false;
    }
    return true;
}

bool AudioMetaData::readASFHeaderExtension(ByteStream& stream, qint64 end)
{
    using namespace AudioASF;
    stream.skip(16 + 2); // Reserved Fields 1 (a GUID) and 2, not checked
    const quint32 dataSize = stream.readUInt32();
    if (dataSize > end - stream.position())
        return false;
    const qint64 dataEnd = stream.position() + dataSize;
    while (dataEnd - stream.position() >= kObjectHeaderSize) {
        if (!nextEntry(stream))
            return false;
        const qint64 start = stream.position();
        const Guid guid = ReadGUID(stream);
        const quint64 size = stream.readUInt64();
        if (size < quint64(kObjectHeaderSize) || size > quint64(dataEnd - start))
            return false;
        const qint64 objectEnd = start + qint64(size);
        if (guid == kMetadataLibrary && !readASFAttributes(stream, objectEnd, true))
            return false;
        stream.setPosition(objectEnd);
    }
    return true;
}

qint64 AudioMetaData::asfAttributeCost(const AudioASF::AttributeRow* row, quint16 type, qint64 nameBytes,
                                       qint64 width)
{
    using AudioASF::Target;
    // The name as key and as folded key (UTF-16 keeps its bytes' size), the AllTags entry, and
    // the value: a text (two bytes a character), the bytes of a byte array, or a short text of
    // a number or GUID.
    qint64 cost = kTagEntryCost + 2 * nameBytes;
    if (type == 0)
        cost += textCost((width + 1) / 2);
    else
        cost += kStringCost + (type == 1 ? width : 72);
    if (!row)
        return cost;
    // A field or lyrics takes a byte array as a text of its own, a picture takes a text as its
    // UTF-8 bytes (three a character at most); a picture shares a byte array's bytes.
    if (row->target != Target::Picture && type == 1)
        cost += textCost(width);
    else if (row->target == Target::Picture && type != 1)
        cost += kStringCost + 3 * qMin((width + 1) / 2, kLongestValueText);
    if (row->target == Target::Picture || row->target == Target::Lyrics)
        cost += kListElementCost;
    return cost;
}

void AudioMetaData::ProcessASFTag(const QString& name, const QVariant& value)
{
    using AudioASF::Target;
    const AudioASF::AttributeRow* row = AudioASF::attributeRow(name);
    if (!row)
        return;
    switch (row->target) {
    case Target::Text:
        this->*row->text = AudioTagDictionary::valueText(value);
        break;
    case Target::Number:
        this->*row->number = TextAsNumber(AudioTagDictionary::valueText(value));
        break;
    case Target::Picture:
        artwork.append(createPicture(value.typeId() == QMetaType::QByteArray
                                         ? value.toByteArray()
                                         : AudioTagDictionary::valueText(value).toUtf8()));
        break;
    case Target::Lyrics:
        Lyrics.append(createAMLSO(AudioTagDictionary::valueText(value)));
        break;
    }
}

void AudioMetaData::readWMPicture(AudioPictureObject& picture, const QByteArray& data)
{
    // Layout: type byte, 32-bit data length, MIME type and description as zero-terminated
    // UTF-16LE, then the picture data, which is the last "data length" bytes of the value.
    picture.Type = static_cast<uchar>(data.at(0));
    if (data.size() < 5)
        return;
    const quint32 length = qFromLittleEndian<quint32>(data.constData() + 1);
    if (length <= quint32(data.size() - 5))
        picture.RAWPictureData = sharedTail(data, data.size() - qsizetype(length));
    // The UTF-16LE text from from up to its zero terminator; next is where the one after it starts.
    const auto text = [&data](qsizetype from, qsizetype* next) {
        qsizetype end = from;
        while (end + 1 < data.size() && (data.at(end) != '\0' || data.at(end + 1) != '\0'))
            end += 2;
        *next = end + 2;
        return QByteArrayView(data).sliced(from, qMin(end, data.size()) - from);
    };
    qsizetype next = 0;
    // Only a MIME type as short as the two known ones is worth a text.
    const QByteArrayView mimeBytes = text(5, &next);
    const QString mime = mimeBytes.size() <= 2 * qsizetype(sizeof "image/JPEG") ? textFromUtf16(mimeBytes, true) : QString();
    if (mime.compare(QLatin1String("image/JPEG"), Qt::CaseInsensitive) == 0)
        picture.format = 1;
    else if (mime.compare(QLatin1String("image/png"), Qt::CaseInsensitive) == 0)
        picture.format = 2;
    if (next >= data.size())
        return;
    const QByteArrayView description = text(next, &next);
    if (keepText(description.size()))
        picture.Description = ValueText::fromUtf16(description, true);
}

} // namespace metadata
