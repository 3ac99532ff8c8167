// ID3 tags: the 128-byte ID3v1 tag at the end of a file (v1.0 and v1.1) and ID3v2.2, 2.3 and
// 2.4 tags, at the start of an MP3 file or in the ID3 chunk of an AIFF or WAV file.
//
// ID3v2: every frame's raw payload goes into AllTags under its id; twenty ids fill fields.
// An extended header is skipped (and ignored when its flag is set but no header was written);
// unsynchronisation (of the whole tag up to 2.3, piece by piece as the walk goes, or of a 2.4
// frame, where its bytes stand) and the 2.4 data-length indicator are undone, so AllTags holds
// each frame's data (sharing the bytes of the frame's body); compressed and encrypted frames are
// kept as stored. A frame's text is decoded piece by piece and only as far as its cut needs.
// An empty frame with a real id is passed over; zero bytes where a frame id should be (padding)
// end the walk. Frame sizes: 24-bit in 2.2, plain signed 32-bit in 2.3 (negative ends the
// walk), syncsafe in 2.4. The tag is read only within its stated size and
// what holds it (the file, or an AIFF or WAV chunk), and a frame only within the tag, so no
// size can make the reader allocate more than the tag's bytes. A frame that does not fit the
// read's budget is passed over at the cost of its header (in a tag unsynchronised as a whole,
// whose bytes are undone to be passed, up to the tag's own size, at most 256 MiB); every frame
// is one of the read's entries (AudioMetaData::Read), and the walk ends at the last of them.

#include "metadata/audio/AudioID3.h"

#include "metadata/stream/ByteStream.h"
#include "metadata/stream/Yield.h"

#include <QHash>
#include <QStringDecoder>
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
                const std::optional<FrameKey> rowKey = id ? FrameKey::of(QLatin1StringView(id)) : std::nullopt;
                if (rowKey && !rows.contains(*rowKey))
                    rows.insert(*rowKey, &row);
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

// Unsynchronisation puts a zero byte after every FF; taking them out again gives the data. The
// bytes are undone where they stand, as the data is never longer than what was stored.
void undoUnsynchronisation(QByteArray& bytes)
{
    const qsizetype size = bytes.size();
    char* data = bytes.data();
    qsizetype kept = 0;
    for (qsizetype i = 0; i < size; ++i) {
        data[kept++] = data[i];
        if (uchar(data[i]) == 0xFF && i + 1 < size && data[i + 1] == '\0')
            ++i;
    }
    bytes.truncate(kept);
}

// A frame's text is decoded this many bytes at a time.
constexpr qsizetype kPieceBytes = 64 * 1024;

// The text of an ID3 text frame as it stays: white space trimmed at both ends, then every NUL
// character removed, then cut as every value text is. It takes the decoded text piece by piece
// and holds no more than the cut keeps, so a frame of many megabytes is never decoded whole:
// once the text is sure to be cut, nothing after it matters.
class FrameText {
public:
    // Takes the next piece of the text; false once nothing that follows can change the result.
    bool take(QStringView piece)
    {
        for (const QChar c : piece) {
            if (c.isSpace()) {
                // White space at the start goes. Later white space belongs to the text only when
                // something else follows it: a NUL character does, as the trim comes before the
                // NULs are removed.
                if (started_ && blanks_.size() <= ValueText::kLongestText)
                    blanks_ += c;
                continue;
            }
            started_ = true;
            if (!blanks_.isEmpty()) {
                kept_ += blanks_;
                blanks_.clear();
            }
            if (c != QChar(u'\0'))
                kept_ += c;
            if (ValueText::isCut(kept_))
                return false;
        }
        return true;
    }
    QString text()
    {
        ValueText::cutLongText(kept_);
        return std::move(kept_);
    }

private:
    QString kept_;
    QString blanks_;
    bool started_ = false;
};

// The decoded text of an ID3 text frame, the bytes after its encoding byte, handed to take piece
// by piece until take returns false. A piece ends where the decoding of what follows does not
// depend on what went before: after an ASCII byte in UTF-8, never inside a UTF-16 surrogate pair.
template <typename Take>
void decodeFrameText(char encodingByte, QByteArrayView text, Take&& take)
{
    const auto latin1 = [&take](QByteArrayView bytes) {
        // ISO-8859-1 ends at the first zero byte.
        const qsizetype zero = bytes.indexOf('\0');
        bytes = bytes.first(zero < 0 ? bytes.size() : zero);
        for (qsizetype from = 0; from < bytes.size(); from += kPieceBytes) {
            if (!take(QString::fromLatin1(bytes.sliced(from, qMin(kPieceBytes, bytes.size() - from)))))
                return;
        }
    };
    switch (uchar(encodingByte)) {
    case 0:
        latin1(text);
        break;
    case 1:
    case 2: {
        // As readUTF16String reads it: the byte order from the first two bytes, a mark skipped,
        // the text up to the first aligned FF FF pair, an odd last byte paired with a zero byte.
        const auto b0 = uchar(text.at(0));
        const auto b1 = uchar(text.at(1));
        if (b0 == 0xFF && b1 == 0xFF)
            return;
        const bool littleEndian = b0 == 0xFF;
        qsizetype pos = (b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF) ? 2 : 0;
        const auto endMark = [&text](qsizetype at) {
            return uchar(text.at(at)) == 0xFF && uchar(text.at(at + 1)) == 0xFF;
        };
        // Whole pieces while more than a few bytes follow, so no piece is a lone unit.
        while (text.size() - pos >= 16) {
            qsizetype end = pos + qMin(kPieceBytes, (text.size() - pos - 8) & ~qsizetype(1));
            for (qsizetype at = pos; at < end; at += 2) {
                if (endMark(at)) {
                    take(textFromUtf16(text.sliced(pos, at - pos), littleEndian));
                    return;
                }
            }
            const char16_t last = littleEndian ? char16_t(uchar(text.at(end - 2)) | uchar(text.at(end - 1)) << 8)
                                               : char16_t(uchar(text.at(end - 2)) << 8 | uchar(text.at(end - 1)));
            if (QChar::isHighSurrogate(last))
                end -= 2;
            if (!take(textFromUtf16(text.sliced(pos, end - pos), littleEndian)))
                return;
            pos = end;
        }
        QByteArray rest = text.sliced(pos).toByteArray();
        if (rest.size() % 2)
            rest.append('\0');
        for (qsizetype at = 0; at < rest.size(); at += 2) {
            if (uchar(rest.at(at)) == 0xFF && uchar(rest.at(at + 1)) == 0xFF) {
                rest.truncate(at);
                break;
            }
        }
        take(textFromUtf16(rest, littleEndian));
        break;
    }
    case 3: {
        // Every byte, zero bytes included; a byte-order mark at the start is dropped.
        for (qsizetype pos = 0; pos < text.size();) {
            qsizetype end = qMin(text.size(), pos + kPieceBytes);
            if (end < text.size()) {
                qsizetype ascii = end;
                while (ascii > pos && ascii > end - 64 && uchar(text.at(ascii - 1)) >= 0x80)
                    --ascii;
                if (ascii > pos && uchar(text.at(ascii - 1)) < 0x80) {
                    end = ascii;
                } else {
                    // No ASCII byte near: the piece ends on the nearest byte that is no
                    // continuation byte (10xxxxxx), where no sequence runs across the border. A
                    // sequence holds at most three continuation bytes, so where the border's byte
                    // and the three before it all are, none runs across it and it stays.
                    const auto continuation = [&text](qsizetype at) { return (uchar(text.at(at)) & 0xC0) == 0x80; };
                    qsizetype lead = end;
                    while (lead > pos && lead > end - 3 && continuation(lead))
                        --lead;
                    if (lead > pos && !continuation(lead))
                        end = lead;
                }
            }
            QStringDecoder utf8(QStringDecoder::Utf8, pos == 0 ? QStringDecoder::Flag::Stateless
                                                               : QStringDecoder::Flag::Stateless
                                                                     | QStringDecoder::Flag::ConvertInitialBom);
            if (!take(QString(utf8.decode(text.sliced(pos, end - pos)))))
                return;
            pos = end;
        }
        break;
    }
    default: {
        // No encoding byte at all: the text starts with that byte.
        const QChar first = QChar(uchar(encodingByte));
        if (take(QStringView(&first, 1)))
            latin1(text);
        break;
    }
    }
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
    return textFromBytes(bytes).trimmed();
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
    const ByteStream::Window tag(stream, stream.position() + qMin<qint64>(tagSize, stream.remaining()));

    if (TAGMinorVersion < 4 && (FileFlags & kUnsynchronisationFlag) && tagSize > 0) {
        // Up to 2.3 unsynchronisation covers the whole tag, frame headers included: walk the
        // tag as it stands for, undone as the walk reads it. What the walk passes over is undone
        // all the same, up to the tag's own bytes.
        allowUnsynchronisedPasses(stream.remaining());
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
    if ((FileFlags & kExtendedHeaderFlag) && (TAGMinorVersion == 3 || TAGMinorVersion == 4)
        && !skipExtendedHeader(stream))
        return;

    const bool version22 = TAGMinorVersion < 3;
    const qsizetype idSize = version22 ? 3 : 4;
    while (TAGMinorVersion <= 4) {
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
        // Padding reads as a zero size, and so does a tag cut short by the end of the file:
        // the walk ends there with nothing left unread, so they are no entry of the read. An
        // empty frame with a real id is one, and is passed over: the frames after it still count.
        const bool empty = size == 0 && id[0] != '\0' && !stream.eof();
        if (size < 1 && !empty)
            return;
        if (!nextEntry(stream))
            return;
        if (empty)
            continue;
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
        const bool walkOn = keepOrPass(stream, stream.position() + bytes, id3FrameCost(row, bytes), [&] {
            // One text of the id, shared by AllTags and the record kept for the writer.
            const QString idText(frameId);
            QByteArray body = stream.read(bytes);
            if (unsynchronised)
                undoUnsynchronisation(body);
            // The data follows the data-length indicator: it is the tail of the body, held once.
            const QByteArray payload = dataLength ? sharedTail(body, 4) : body;
            AllTags->set(idText, payload);
            framesRead_.push_back({idText, frameFlags, body, payload});
            framesReadVersion_ = TAGMinorVersion;
            goOn = applyID3Frame(row, payload);
        }, row && row->conversion == AudioID3::Conversion::Picture);
        if (!walkOn || !goOn || stream.eof())
            return;
    }
}

qint64 AudioMetaData::id3FrameCost(const AudioID3::FrameRow* row, qint64 bytes) const
{
    // The frame's bytes are held once, shared by AllTags, the record kept for the writer (whose
    // body also holds a data-length indicator) and a picture's data.
    qint64 cost = kFrameRecordCost + kTagEntryCost + bytes;
    switch (row ? row->conversion : AudioID3::Conversion::EndOfTag) {
    case AudioID3::Conversion::Text:
    case AudioID3::Conversion::Genre:
        cost += textCost(bytes);
        break;
    case AudioID3::Conversion::Comment:
    case AudioID3::Conversion::Lyrics:
        // The description is charged when the layout tells its size (applyID3Frame).
        cost += kListElementCost + textCost(bytes);
        break;
    case AudioID3::Conversion::Picture:
        cost += kListElementCost;
        break;
    default:
        break;
    }
    return cost;
}

bool AudioMetaData::skipExtendedHeader(ByteStream& stream)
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
        return true;
    }
    return passOver(stream, stream.position() + size);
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
    case Conversion::Lyrics: {
        // The description is a copy of its own, charged once the layout tells its size; one that
        // does not fit stays empty.
        const CommentLayout layout = commentLayout(payload);
        const AudioMultiLanguageStringObject item = commentFrame(payload, layout, keep(layout.descriptionEnd - 4));
        (row->conversion == Conversion::Comment ? Comments : Lyrics).append(item);
        break;
    }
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
    return textFromUtf16(QByteArrayView(buffer).sliced(from, end - from), true);
}

QString AudioMetaData::TagDataAsString(const QByteArray& data)
{
    if (data.isEmpty())
        return {};
    return TagDataAsString(data.at(0), QByteArrayView(data).sliced(1));
}

QString AudioMetaData::TagDataAsString(char encoding, QByteArrayView text)
{
    // UTF-16 needs two bytes for one character; a single UTF-8 byte is a whole text ("9" of a
    // track frame), so UTF-8 is bounded like ISO-8859-1.
    const bool utf16 = uchar(encoding) == 1 || uchar(encoding) == 2;
    if (1 + text.size() <= (utf16 ? 2 : 1))
        return {};
    // Trimmed before the NULs go, so ID3v2.4 multi-values join with no separator.
    FrameText frameText;
    decodeFrameText(encoding, text, [&frameText](QStringView piece) { return frameText.take(piece); });
    return frameText.text();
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
        return AudioMultiLanguageStringObject(ValueText::fromBytes(data), {}, {});
    return commentFrame(data, commentLayout(data), true);
}

AudioMetaData::CommentLayout AudioMetaData::commentLayout(const QByteArray& data)
{
    // Layout: encoding byte, 3 language bytes, description, terminator (two zero bytes at an
    // even distance from the description's start for UTF-16, else one), then the text. The
    // layout is read as if two zero bytes followed the payload: a terminator found there is no
    // terminator, but a last byte of zero where a pair begins ends the description.
    const qsizetype size = data.size();
    const bool utf16 = size > 0 && (data.at(0) == '\1' || data.at(0) == '\2');
    qsizetype terminator = -1;
    if (!utf16)
        terminator = data.indexOf('\0', 4);
    else if ((terminator = alignedZeroPair(data, 4)) < 0 && size > 4 && (size - 4) % 2 == 1
             && data.at(size - 1) == '\0')
        terminator = size - 1;
    if (terminator < 0) {
        // No terminator inside the payload: the description runs to its end, no text follows.
        return {qMax<qsizetype>(4, size), size};
    }
    return {terminator, qMin(size, terminator + (utf16 ? 2 : 1))};
}

AudioMultiLanguageStringObject AudioMetaData::commentFrame(const QByteArray& data, CommentLayout layout,
                                                           bool withDescription) const
{
    const char encoding = data.isEmpty() ? '\0' : data.at(0);
    const QByteArray description = withDescription ? data.mid(4, layout.descriptionEnd - 4) : QByteArray();
    return AudioMultiLanguageStringObject(TagDataAsString(encoding, QByteArrayView(data).sliced(layout.textStart)),
                                          data.mid(1, 3), description);
}

void AudioMetaData::readAPIC(AudioPictureObject& picture, const QByteArray& data)
{
    // Layout: encoding byte, MIME type and a zero byte, picture type byte, description in the
    // encoding with its terminator, picture data to the end.
    const auto encoding = static_cast<uchar>(data.at(0));
    const qsizetype mimeEnd = data.indexOf('\0', 1);
    const QByteArrayView mime = span(data, 1, mimeEnd);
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
        const QByteArrayView mark = span(data, descriptionStart, descriptionStart + 2);
        const bool bareTerminator = mark == QByteArrayView("\0\0", 2);
        if (encoding == 1 && !bareTerminator) {
            littleEndian = mark == QByteArrayView("\xFF\xFE", 2);
            textStart += 2;
        }
        const qsizetype end = alignedZeroPair(data, textStart);
        const QByteArrayView text = span(data, textStart, end);
        if (keepText(text.size()))
            picture.Description = ValueText::fromUtf16(text, littleEndian);
        if (end >= 0)
            picture.RAWPictureData = sharedTail(data, end + 2);
        return;
    }
    const qsizetype end = data.indexOf('\0', descriptionStart);
    const QByteArrayView description = span(data, descriptionStart, end);
    // ID3 text follows its encoding byte: 3 is UTF-8, every other value ISO-8859-1.
    if (keepText(description.size()))
        picture.Description = encoding == 3 ? ValueText::fromUtf8(description) : ValueText::fromLatin1(description);
    if (end >= 0)
        picture.RAWPictureData = sharedTail(data, end + 1);
}

void AudioMetaData::readPIC(AudioPictureObject& picture, const QByteArray& data)
{
    // Layout: encoding byte, 3-letter image format, picture type byte, description with its
    // terminator, picture data to the end.
    const auto encoding = static_cast<uchar>(data.at(0));
    const QByteArrayView imageFormat = span(data, 1, 4);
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
            // A description that runs past the cut is taken only as far as the cut needs; it holds
            // no zero character, as an aligned zero pair would have ended it.
            QByteArray terminated = description.first(qMin(description.size(), 2 * (ValueText::kLongestText + 2)))
                                        .toByteArray();
            terminated.append('\0');
            picture.Description = readUTF16String(terminated, 0).remove(QChar(u'\0'));
            ValueText::cutLongText(picture.Description);
        } else {
            picture.Description = ValueText::fromLatin1(description);
        }
    }
    if (end >= 0)
        picture.RAWPictureData = sharedTail(data, end + (encoding == 1 ? 2 : 1));
}

} // namespace metadata
