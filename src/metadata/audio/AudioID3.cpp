// ID3 tags: the 128-byte ID3v1 tag at the end of a file (v1.0 and v1.1) and ID3v2.2, 2.3 and
// 2.4 tags, at the start of an MP3 file or in the ID3 chunk of an AIFF or WAV file.
//
// ID3v2: every frame's raw payload goes into AllTags under its id; twenty ids fill fields.
// An extended header is skipped (and ignored when its flag is set but no header was written);
// unsynchronisation (of the whole tag up to 2.3, piece by piece as the walk goes, or of a 2.4
// frame) and the 2.4 data-length indicator are undone, so AllTags holds each frame's data;
// compressed and encrypted frames are kept as stored. An empty frame with a real id is
// passed over; zero bytes where a frame id should be (padding) end the walk. Frame sizes: 24-bit in 2.2, plain signed 32-bit in 2.3
// (negative ends the walk), syncsafe in 2.4. The tag is read only within its stated size and
// what holds it (the file, or an AIFF or WAV chunk), and a frame only within the tag, so no
// size can make the reader allocate more than the tag's bytes. A frame that does not fit the
// read's budget is passed over at the cost of its header.

#include "metadata/audio/AudioID3.h"

#include "metadata/stream/ByteStream.h"
#include "metadata/stream/Yield.h"

#include <QHash>
#include <QStringList>
#include <QtEndian>
#include <algorithm>

namespace metadata {
namespace AudioID3 {

const std::array<FrameRow, 20>& frameTable()
{
    using M = AudioMetaData;
    static const std::array<FrameRow, 20> rows = {{
        {"TT2", "TIT2", nullptr, Conversion::Text, &M::Title},
        {"TP1", "TPE1", nullptr, Conversion::Text, &M::Artist},
        {"TP2", "TPE2", nullptr, Conversion::Text, &M::AlbumArtist},
        {"TAL", "TALB", nullptr, Conversion::Text, &M::Album},
        {"TRK", "TRCK", nullptr, Conversion::NumberPair, nullptr, &M::TrackNumber, &M::TrackCount},
        {"TYE", "TYER", "TDRC", Conversion::Number, nullptr, &M::Year},
        {"COM", "COMM", nullptr, Conversion::Comment},
        {"TCO", "TCON", nullptr, Conversion::Genre, &M::Genre},
        {"TCM", "TCOM", nullptr, Conversion::Text, &M::Composer},
        {"TEN", "TENC", "TSSE", Conversion::Text, &M::EncoderUsed},
        {"TPA", "TPOS", nullptr, Conversion::NumberPair, nullptr, &M::DiskNumber, &M::DiskCount},
        {"TT1", "TIT1", nullptr, Conversion::Text, &M::Grouping},
        {"ID3", "ID3", nullptr, Conversion::EndOfTag},
        {"PIC", "APIC", nullptr, Conversion::Picture},
        {"TPB", "TPUB", nullptr, Conversion::Text, &M::Publisher},
        {"TCR", "TCOP", nullptr, Conversion::Text, &M::Copyright},
        {"ULT", "USLT", nullptr, Conversion::Lyrics},
        {"TP4", "TPE4", nullptr, Conversion::Text, &M::ModifiedBy},
        {"TBP", "TBPM", nullptr, Conversion::Number, nullptr, &M::BeatsPerMInute},
        {"TCP", "TCMP", nullptr, Conversion::Flag, nullptr, nullptr, nullptr, &M::Compilation},
    }};
    return rows;
}

namespace {

char16_t unitOf(char c) { return uchar(c); }
char16_t unitOf(QChar c) { return c.unicode(); }
QString textOf(QLatin1StringView id) { return QString(id); }
QString textOf(QStringView id) { return id.toString(); }

} // namespace

template <typename Id>
std::optional<FrameKey> FrameKey::folded(Id id)
{
    if (id.size() > 4)
        return std::nullopt;
    // ASCII, which nearly every id is, folds to lower case; any other character as AllTags folds
    // it (QString::toCaseFolded), which keeps the text's length.
    quint64 units = 0;
    for (const auto c : id) {
        const char16_t unit = unitOf(c);
        if (unit >= 0x80) {
            const QString text = textOf(id).toCaseFolded();
            if (text.size() > 4)
                return std::nullopt;
            units = 0;
            for (const QChar folded : text)
                units = units << 16 | folded.unicode();
            return FrameKey(units, int(text.size()));
        }
        units = units << 16 | (unit >= u'A' && unit <= u'Z' ? unit + (u'a' - u'A') : unit);
    }
    return FrameKey(units, int(id.size()));
}

std::optional<FrameKey> FrameKey::of(QStringView id)
{
    return folded(id);
}

std::optional<FrameKey> FrameKey::of(QLatin1StringView id)
{
    return folded(id);
}

const FrameRow* findFrame(const std::optional<FrameKey>& key)
{
    // Every frame read is looked up, also one the read's budget passes over.
    static const QHash<FrameKey, const FrameRow*> index = [] {
        QHash<FrameKey, const FrameRow*> rows;
        for (const FrameRow& row : frameTable()) {
            for (const char* id : {row.id22, row.id23, row.id23Other}) {
                // The first row of an id is the one a search along the table finds.
                const std::optional<FrameKey> key = id ? FrameKey::of(QLatin1StringView(id)) : std::nullopt;
                if (key && !rows.contains(*key))
                    rows.insert(*key, &row);
            }
        }
        return rows;
    }();
    return key ? index.value(*key) : nullptr;
}

const FrameRow* findFrame(QStringView id)
{
    return findFrame(FrameKey::of(id));
}

} // namespace AudioID3

namespace {

constexpr quint8 kUnsynchronisationFlag = 0x80;
constexpr quint8 kExtendedHeaderFlag = 0x40;
constexpr quint16 kFrameUnsynchronisedFlag = 0x0002;
constexpr quint16 kFrameDataLengthFlag = 0x0001;

// Unsynchronisation puts a zero byte after every FF; taking them out again gives the data.
QByteArray resynchronised(const QByteArray& bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        out.append(bytes.at(i));
        if (uchar(bytes.at(i)) == 0xFF && i + 1 < bytes.size() && bytes.at(i + 1) == '\0')
            ++i;
    }
    return out;
}

// A size field's four bytes, the first highest, as AsInteger reads them: plain when a byte has
// its top bit set, else syncsafe.
qint32 sizeFromBytes(quint32 bytes)
{
    if (bytes & 0x80808080)
        return static_cast<qint32>(bytes);
    return static_cast<qint32>((bytes >> 3 & 0x0FE00000) | (bytes >> 2 & 0x001FC000) | (bytes >> 1 & 0x00003F80)
                               | (bytes & 0x7F));
}

// ID3v1 text fields: NUL bytes removed wherever they stand, then trimmed.
QString id3v1Text(const QByteArray& field)
{
    QByteArray bytes = field;
    bytes.replace('\0', QByteArray());
    return AudioMetaData::BytesAsText(bytes).trimmed();
}

// The bytes of data from from up to end, or to its end when end is -1; none when from lies past
// it.
QByteArrayView span(const QByteArray& data, qsizetype from, qsizetype end)
{
    const qsizetype start = qMin(from, data.size());
    return QByteArrayView(data).sliced(start, qMax(start, end < 0 ? data.size() : end) - start);
}

// Index of the first two zero bytes at an even distance from start, or -1.
qsizetype alignedZeroPair(const QByteArray& bytes, qsizetype start)
{
    for (qsizetype i = start; i + 1 < bytes.size(); i += 2) {
        if (bytes.at(i) == '\0' && bytes.at(i + 1) == '\0')
            return i;
    }
    return -1;
}

} // namespace

void AudioMetaData::readID3v1(ByteStream& stream)
{
    // The stream stands just after "TAG", 125 bytes before the end of the file.
    const qint64 start = stream.position();
    TAGMinorVersion = 1;
    Title = id3v1Text(stream.read(30));
    Artist = id3v1Text(stream.read(30));
    Album = id3v1Text(stream.read(30));
    Year = TextAsNumber(QString::fromLatin1(stream.read(4)));
    // ID3v1.1 keeps the track in byte 126 behind a zero byte 125; in ID3v1.0 both bytes belong
    // to a 30-byte comment and there is no track.
    stream.setPosition(start + 122);
    const QByteArray trackBytes = stream.read(2);
    const bool version11 = trackBytes.size() == 2 && trackBytes.at(0) == '\0';
    stream.setPosition(start + 94);
    Comments.append(createAMLSO(id3v1Text(stream.read(version11 ? 28 : 30))));
    TrackNumber = version11 ? static_cast<uchar>(trackBytes.at(1)) : 0;
    stream.setPosition(start + 124);
    Genre = GenreFromID(stream.readUInt8());
}

void AudioMetaData::ReadID3Block(ByteStream& stream)
{
    stream.littleEndian = false;
    TAGMinorVersion = stream.readUInt8();
    TAGBugVersion = stream.readUInt8();
    FileFlags = stream.readUInt8();
    const qint32 tagSize = AsInteger(stream.read(4));
    const ByteStream::Window tag(stream, stream.position() + tagSize);

    if (TAGMinorVersion < 4 && (FileFlags & kUnsynchronisationFlag) && tagSize > 0) {
        // Up to 2.3 unsynchronisation covers the whole tag, frame headers included: walk the
        // tag as it stands for, undone as the walk reads it.
        const std::unique_ptr<ByteStream> resynchronisedTag =
            ByteStream::resynchronised(stream, stream.length());
        readID3Frames(*resynchronisedTag);
        stream.setPosition(stream.length());
        return;
    }
    readID3Frames(stream);
}

void AudioMetaData::readID3Frames(ByteStream& stream)
{
    if ((FileFlags & kExtendedHeaderFlag) && (TAGMinorVersion == 3 || TAGMinorVersion == 4))
        skipExtendedHeader(stream);

    const bool version22 = TAGMinorVersion < 3;
    const qsizetype idSize = version22 ? 3 : 4;
    while (TAGMinorVersion <= 4) {
        turns_.entry();
        // The header is read as numbers, and the id becomes text only for a frame that is kept.
        // A header that the end of the file cuts short ends the walk before its size, as padding
        // does.
        if (stream.remaining() < (version22 ? 6 : 8))
            return;
        quint32 idBytes = 0;
        qint64 size = 0;
        quint16 frameFlags = 0;
        if (version22) {
            const quint32 idAndSize = stream.readUInt32();
            idBytes = idAndSize >> 8;
            size = qint64(idAndSize & 0xFF) << 16 | stream.readUInt16();
        } else {
            idBytes = stream.readUInt32();
            size = TAGMinorVersion == 3 ? qint64(stream.readInt32()) : qint64(sizeFromBytes(stream.readUInt32()));
            frameFlags = stream.readUInt16();
        }
        char id[4];
        for (qsizetype i = 0; i < idSize; ++i)
            id[i] = char(idBytes >> (8 * (idSize - 1 - i)));
        // Padding reads as a zero size, and so does a tag cut short by the end of the file.
        // An empty frame with a real id is passed over: the frames after it still count.
        if (size == 0 && id[0] != '\0' && !stream.eof())
            continue;
        if (size < 1)
            return;
        const qint64 bytes = qMin(size, stream.remaining());
        const QLatin1StringView frameId(id, idSize);
        const AudioID3::FrameRow* row = AudioID3::findFrame(AudioID3::FrameKey::of(frameId));
        const bool unsynchronised = TAGMinorVersion == 4 && ((FileFlags & kUnsynchronisationFlag)
                                                             || (frameFlags & kFrameUnsynchronisedFlag));
        if (TAGMinorVersion == 4)
            frameFlags &= ~kFrameUnsynchronisedFlag;
        // The data-length indicator is four bytes ahead of the frame's own data.
        const bool dataLength = TAGMinorVersion == 4 && (frameFlags & kFrameDataLengthFlag);
        bool goOn = true;
        keepOrPass(stream, stream.position() + bytes, id3FrameCost(row, bytes, dataLength), [&] {
            // One text of the id, shared by AllTags and the record kept for the writer.
            const QString idText(frameId);
            QByteArray payload = stream.read(bytes);
            if (unsynchronised)
                payload = resynchronised(payload);
            const QByteArray body = payload;
            if (dataLength)
                payload.remove(0, 4);
            AllTags->set(idText, payload);
            framesRead_.push_back({idText, frameFlags, body, payload});
            framesReadVersion_ = TAGMinorVersion;
            goOn = applyID3Frame(row, payload);
        });
        if (!goOn || stream.eof())
            return;
    }
}

qint64 AudioMetaData::id3FrameCost(const AudioID3::FrameRow* row, qint64 bytes, bool dataLength) const
{
    // The payload is shared by AllTags, the record kept for the writer and a picture's data;
    // a data-length indicator leaves the writer's body apart from it.
    qint64 cost = kFrameRecordCost + kTagEntryCost + bytes * (dataLength ? 2 : 1);
    switch (row ? row->conversion : AudioID3::Conversion::EndOfTag) {
    case AudioID3::Conversion::Text:
    case AudioID3::Conversion::Genre:
        cost += kStringCost + 2 * bytes;
        break;
    case AudioID3::Conversion::Comment:
    case AudioID3::Conversion::Lyrics:
        cost += kListElementCost + 2 * bytes;
        break;
    case AudioID3::Conversion::Picture:
        cost += kListElementCost;
        break;
    default:
        break;
    }
    return cost;
}

void AudioMetaData::skipExtendedHeader(ByteStream& stream)
{
    // Some writers set the flag without writing the header: a size field that reads as a
    // frame id means the frames start right here.
    const qint64 start = stream.position();
    const QByteArray sizeBytes = stream.read(4);
    const bool looksLikeFrameId = std::all_of(sizeBytes.cbegin(), sizeBytes.cend(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
    // 2.3 counts the bytes after the size field; 2.4 counts the whole header, syncsafe.
    const qint64 size = TAGMinorVersion == 3 ? qint64(qFromBigEndian<quint32>(sizeBytes.leftJustified(4, '\0').constData()))
                                             : qint64(AsInteger(sizeBytes)) - 4;
    if (sizeBytes.size() < 4 || looksLikeFrameId || size < 0 || size > stream.remaining()) {
        stream.setPosition(start);
        return;
    }
    stream.skip(size);
}

// Sets the field of the frame table's row (none for an id of no row); false when the row ends
// the tag.
bool AudioMetaData::applyID3Frame(const AudioID3::FrameRow* row, const QByteArray& payload)
{
    using AudioID3::Conversion;
    if (!row)
        return true;
    switch (row->conversion) {
    case Conversion::Text:
        this->*row->text = TagDataAsString(payload);
        break;
    case Conversion::Number:
        this->*row->number = TextAsNumber(TagDataAsString(payload));
        break;
    case Conversion::NumberPair: {
        const QString text = TagDataAsString(payload);
        if (text.contains(QLatin1Char('/'))) {
            const QStringList parts = text.split(QLatin1Char('/'));
            this->*row->number = TextAsNumber(parts.at(0));
            this->*row->count = TextAsNumber(parts.at(1));
        } else {
            this->*row->number = TextAsNumber(text);
        }
        break;
    }
    case Conversion::Genre: {
        const QString text = TagDataAsString(payload);
        if (text.startsWith(QLatin1Char('(')) && text.endsWith(QLatin1Char(')')) && text.size() >= 2)
            this->*row->text = GenreFromID(TextAsNumber(text.mid(1, text.size() - 2)));
        else
            this->*row->text = text;
        break;
    }
    case Conversion::Flag:
        this->*row->flag = TextAsNumber(TagDataAsString(payload)) == 1;
        break;
    case Conversion::Comment:
        Comments.append(createAMLSO(payload));
        break;
    case Conversion::Lyrics:
        Lyrics.append(createAMLSO(payload));
        break;
    case Conversion::Picture:
        artwork.append(createPicture(payload));
        break;
    case Conversion::EndOfTag:
        return false;
    }
    return true;
}

QString AudioMetaData::readUTF16String(QByteArray& buffer, qint32 start)
{
    if (start < 0 || buffer.size() <= qsizetype(start) + 2)
        return {};
    const auto b0 = static_cast<uchar>(buffer.at(start));
    const auto b1 = static_cast<uchar>(buffer.at(start + 1));
    if (b0 == 0xFF && b1 == 0xFF)
        return {};
    bool littleEndian = b0 == 0xFF;
    qsizetype from = start;
    if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF))
        from += 2;
    qsizetype end = from;
    for (; end + 1 < buffer.size(); end += 2) {
        if (uchar(buffer.at(end)) == 0xFF && uchar(buffer.at(end + 1)) == 0xFF)
            break;
        if (!littleEndian) {
            const char first = buffer.at(end);
            buffer[end] = buffer.at(end + 1);
            buffer[end + 1] = first;
        }
    }
    return textFromUtf16(buffer.mid(from, end - from), true);
}

QString AudioMetaData::TagDataAsString(const QByteArray& data)
{
    // One zero byte more than the data, so every scan for a terminator ends inside the buffer.
    QByteArray buffer = data;
    buffer.append('\0');
    const auto encoding = static_cast<uchar>(buffer.at(0));
    // UTF-16 needs two bytes for one character; a single UTF-8 byte is a whole text ("9" of a
    // track frame), so UTF-8 is bounded like ISO-8859-1.
    const bool utf16 = encoding == 1 || encoding == 2;
    if (data.size() <= (utf16 ? 2 : 1))
        return {};
    QString text;
    switch (encoding) {
    case 0:
        text = QString::fromLatin1(buffer.constData() + 1, buffer.indexOf('\0', 1) - 1);
        break;
    case 1:
    case 2:
        text = readUTF16String(buffer, 1);
        break;
    case 3:
        text = QString::fromUtf8(data.constData() + 1, data.size() - 1);
        break;
    default:
        // No encoding byte at all: the text starts at byte 0.
        text = QString::fromLatin1(buffer.constData(), buffer.indexOf('\0'));
        break;
    }
    // Trimmed before the NULs go, so ID3v2.4 multi-values join with no separator.
    text = text.trimmed();
    text.remove(QChar(u'\0'));
    return text;
}

qint32 AudioMetaData::AsInteger(const QByteArray& data)
{
    const QByteArray bytes = data.left(4).rightJustified(4, '\0');
    return sizeFromBytes(qFromBigEndian<quint32>(bytes.constData()));
}

AudioMultiLanguageStringObject AudioMetaData::createAMLSO(const QByteArray& data) const
{
    const bool id3v2 = (IntMetaDataKind == KindID3 || IntMetaDataKind == KindAIFF
                        || IntMetaDataKind == KindWAV)
                       && TAGMajorVersion > 1;
    if (!id3v2)
        return AudioMultiLanguageStringObject(BytesAsText(data), {}, {});

    // Layout: encoding byte, 3 language bytes, description, terminator (two zero bytes at an
    // even distance from the description's start for UTF-16, else one), then the text.
    const qsizetype size = data.size();
    QByteArray buffer = data;
    buffer.append(2, '\0');
    const auto encoding = static_cast<uchar>(buffer.at(0));
    const bool utf16 = encoding == 1 || encoding == 2;
    qsizetype terminator = utf16 ? alignedZeroPair(buffer, 4) : buffer.indexOf('\0', 4);
    qsizetype textStart = terminator + (utf16 ? 2 : 1);
    if (terminator < 0 || terminator >= size) {
        // No terminator inside the payload: the description runs to its end, no text follows.
        terminator = size;
        textStart = size;
    }
    const QByteArray language = data.mid(1, 3);
    const QByteArray description = size > 4 ? data.mid(4, terminator - 4) : QByteArray();
    QByteArray text(1, char(encoding));
    text += data.mid(textStart);
    return AudioMultiLanguageStringObject(TagDataAsString(text), language, description);
}

void AudioMetaData::readAPIC(AudioPictureObject& picture, const QByteArray& data)
{
    // Layout: encoding byte, MIME type and a zero byte, picture type byte, description in the
    // encoding with its terminator, picture data to the end.
    const auto encoding = static_cast<uchar>(data.at(0));
    const qsizetype mimeEnd = data.indexOf('\0', 1);
    const QByteArray mime = mimeEnd < 0 ? data.mid(1) : data.mid(1, mimeEnd - 1);
    if (mime.compare("image/png", Qt::CaseInsensitive) == 0)
        picture.format = 2;
    else if (mime.compare("image/jpeg", Qt::CaseInsensitive) == 0)
        picture.format = 1;
    if (mimeEnd < 0 || mimeEnd + 1 >= data.size())
        return;
    picture.Type = static_cast<uchar>(data.at(mimeEnd + 1));
    const qsizetype descriptionStart = mimeEnd + 2;

    if (encoding == 1 || encoding == 2) {
        qsizetype textStart = descriptionStart;
        bool littleEndian = false;
        // An empty description is often written as the terminator alone, with no mark.
        const bool bareTerminator = data.mid(descriptionStart, 2) == QByteArray(2, '\0');
        if (encoding == 1 && !bareTerminator) {
            littleEndian = data.mid(descriptionStart, 2) == QByteArray("\xFF\xFE", 2);
            textStart += 2;
        }
        const qsizetype end = alignedZeroPair(data, textStart);
        const QByteArrayView text = span(data, textStart, end);
        if (keepText(text.size()))
            picture.Description = textFromUtf16(text, littleEndian);
        if (end >= 0)
            picture.RAWPictureData = sharedTail(data, end + 2);
        return;
    }
    const qsizetype end = data.indexOf('\0', descriptionStart);
    const QByteArrayView description = span(data, descriptionStart, end);
    // ID3 text follows its encoding byte: 3 is UTF-8, every other value ISO-8859-1.
    if (keepText(description.size()))
        picture.Description = encoding == 3 ? QString::fromUtf8(description)
                                            : QString::fromLatin1(description);
    if (end >= 0)
        picture.RAWPictureData = sharedTail(data, end + 1);
}

void AudioMetaData::readPIC(AudioPictureObject& picture, const QByteArray& data)
{
    // Layout: encoding byte, 3-letter image format, picture type byte, description with its
    // terminator, picture data to the end.
    const auto encoding = static_cast<uchar>(data.at(0));
    const QByteArray imageFormat = data.mid(1, 3);
    if (imageFormat.compare("PNG", Qt::CaseInsensitive) == 0)
        picture.format = 2;
    else if (imageFormat.compare("JPG", Qt::CaseInsensitive) == 0)
        picture.format = 1;
    if (data.size() < 5)
        return;
    picture.Type = static_cast<uchar>(data.at(4));
    const qsizetype end = encoding == 1 ? alignedZeroPair(data, 5) : data.indexOf('\0', 5);
    const QByteArrayView description = span(data, 5, end);
    if (keepText(description.size())) {
        if (encoding == 1) {
            QByteArray terminated = description.toByteArray();
            terminated.append('\0');
            picture.Description = readUTF16String(terminated, 0).remove(QChar(u'\0'));
        } else {
            picture.Description = QString::fromLatin1(description);
        }
    }
    if (end >= 0)
        picture.RAWPictureData = sharedTail(data, end + (encoding == 1 ? 2 : 1));
}

} // namespace metadata
