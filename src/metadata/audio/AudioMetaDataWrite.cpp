// The ID3 tag writer of AudioMetaData: an ID3v2 tag (versions 2.2, 2.3 and 2.4) at the start of
// an MPEG audio file, or a 128-byte ID3v1 block at its end.
//
// An ID3v2 write first brings AllTags up to date with the object's fields (the frame set), then
// writes every AllTags entry as one frame (a list entry as one frame per element). Frames that
// fit the old tag are written over it in place, padded with zero bytes to its old size; anything
// else rewrites the whole file through a new file in the same folder (AudioFileUpdate), so the
// user's file is never left half written. No unsynchronisation, extended header or footer is
// written, and the header's flags for them are cleared. Frame sizes are plain 32-bit numbers in
// 2.3 and syncsafe in 2.4, as the readers of 2.4 tags expect. A frame with an empty body, or
// whose id does not fit the version, is left out.
//
// AllTags keeps one payload per frame id, but a tag may hold several frames of one id (three
// TXXX, two TPE1, two PRIV). Where a field and its AllTags entry are still as the read left
// them, every frame read under that id is written back in order. In the version it was read
// in a frame goes back byte for byte with its flags, so compressed and encrypted frames stay
// readable. In the other of 2.3 and 2.4 a plain frame goes over as its data, a compressed one
// with its flags and size field put in that version's form, and an encrypted or grouped one
// (whose extra bytes the two versions order differently) is left out rather than written as
// something that reads as garbage. A changed field or entry is written as new frames.
//
// Limits: a tag (frames and padding) must fit the 28-bit syncsafe size, a 2.2 frame body its
// 24-bit size; a write that does not fit fails before the file is touched.

#include "metadata/audio/AudioMetaData.h"

#include "metadata/audio/AudioFileUpdate.h"
#include "metadata/audio/AudioID3.h"
#include "metadata/stream/ByteStream.h"
#include "metadata/stream/Yield.h"

#include <QStringEncoder>
#include <QtEndian>
#include <algorithm>
#include <stdexcept>

namespace metadata {
namespace {

constexpr qint64 kLargestTagSize = 0x0FFFFFFF;    // 28 bits, syncsafe
constexpr qint64 kLargest22FrameSize = 0x00FFFFFF; // 24 bits
constexpr qint64 kLargest23FrameSize = 0x7FFFFFFF; // read back as a signed 32-bit number
constexpr qint64 kCopyChunkSize = 1024 * 1024;
constexpr int kID3v1Size = 128;
// Header flags of structures this writer never writes: unsynchronisation, extended header (in
// 2.2 whole-tag compression) and footer.
constexpr int kUnwrittenStructureFlags = 0x80 | 0x40 | 0x10;

// What the target file carries, settled before anything is written.
enum class FileClass { None, ID3v2, ID3v1, BareAudio };

struct FileLayout {
    FileClass fileClass = FileClass::None;
    qint64 oldTagSize = 0;   // S: the old ID3v2 tag's declared size
    qint64 keptStart = 0;    // the kept audio: the bytes a rewrite keeps
    qint64 keptEnd = 0;
};

// Frame flags that change how a body reads, in 2.3 and in 2.4.
constexpr quint16 kCompressed23 = 0x0080;
constexpr quint16 kEncryptedOrGrouped23 = 0x0040 | 0x0020;
constexpr quint16 kCompressed24 = 0x0008;
constexpr quint16 kEncryptedOrGrouped24 = 0x0004 | 0x0040;
constexpr quint16 kDataLength24 = 0x0001;

bool sameBytes(const QByteArray& read, const char* signature)
{
    return read.compare(QByteArray(signature), Qt::CaseInsensitive) == 0;
}

QByteArray encodeUtf16LE(const QString& text)
{
    QStringEncoder encoder(QStringEncoder::Utf16LE);
    return encoder.encode(text);
}

// How each frame-set step makes its entry.
enum class Step { Text, NumberPair, Year, Comments, Genre, Pictures, Lyrics, Compilation };

struct FrameStep {
    const char* id22;
    const char* id23;
    Step step;
    QString AudioMetaData::*text = nullptr;
    qint32 AudioMetaData::*number = nullptr;
    qint32 AudioMetaData::*count = nullptr;
};

// The frame set in its order; the year's 2.4 id ("TDRC") is chosen in updateFrameSet.
const FrameStep kFrameSet[] = {
    {"TT2", "TIT2", Step::Text, &AudioMetaData::Title},
    {"TP1", "TPE1", Step::Text, &AudioMetaData::Artist},
    {"TP2", "TPE2", Step::Text, &AudioMetaData::AlbumArtist},
    {"TAL", "TALB", Step::Text, &AudioMetaData::Album},
    {"TRK", "TRCK", Step::NumberPair, nullptr, &AudioMetaData::TrackNumber, &AudioMetaData::TrackCount},
    {"TYE", "TYER", Step::Year},
    {"COM", "COMM", Step::Comments},
    {"TCO", "TCON", Step::Genre},
    {"TCM", "TCOM", Step::Text, &AudioMetaData::Composer},
    {"TEN", "TENC", Step::Text, &AudioMetaData::EncoderUsed},
    {"TPA", "TPOS", Step::NumberPair, nullptr, &AudioMetaData::DiskNumber, &AudioMetaData::DiskCount},
    {"TT1", "TIT1", Step::Text, &AudioMetaData::Grouping},
    {"PIC", "APIC", Step::Pictures},
    {"TPB", "TPUB", Step::Text, &AudioMetaData::Publisher},
    {"TCR", "TCOP", Step::Text, &AudioMetaData::Copyright},
    {"ULT", "USLT", Step::Lyrics},
    {"TCP", "TCMP", Step::Compilation},
};

// "N/C", or "N" without a count; empty (the entry goes) when both are 0.
QString numberPair(qint32 number, qint32 count)
{
    if (number == 0 && count == 0)
        return {};
    if (count != 0)
        return QString::number(number) + QLatin1Char('/') + QString::number(count);
    return QString::number(number);
}

// The "0000" pattern: at least four digits; a negative number keeps its sign in front.
QString fourDigits(qint32 number)
{
    const QString digits = QString::number(qAbs(qint64(number))).rightJustified(4, QLatin1Char('0'));
    return number < 0 ? QLatin1Char('-') + digits : digits;
}

// A description held as the bytes of the frame it was read from, back to text. Comment and
// lyrics objects do not say which encoding those bytes are in: a byte-order mark shows UTF-16,
// and so does any zero byte (an ISO-8859-1 or UTF-8 description ends at its first zero byte),
// without a mark big-endian, as in an encoding-2 frame. Anything else is UTF-8 when valid, else
// ISO-8859-1, as every byte string of this reader.
QString descriptionText(const QByteArray& held)
{
    const bool utf16 = held.startsWith("\xFF\xFE") || held.startsWith("\xFE\xFF")
                       || held.contains('\0');
    if (!utf16)
        return textFromBytes(held);
    QStringDecoder decoder(held.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE
                                                       : QStringDecoder::Utf16BE);
    const QByteArray text = held.startsWith("\xFF\xFE") || held.startsWith("\xFE\xFF")
                                ? held.mid(2) : held;
    QString decoded = decoder.decode(text);
    decoded.remove(QChar(u'\0'));
    return decoded;
}

// A description in a frame's text encoding (0, 1 or 3), without terminator.
QByteArray encodeDescription(const QString& text, char encoding)
{
    switch (encoding) {
    case 1:
        return QByteArray("\xFF\xFE", 2) + encodeUtf16LE(text);
    case 3:
        return text.toUtf8();
    default:
        return text.toLatin1();
    }
}

bool fitsLatin1(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            return false;
    }
    return true;
}

QByteArray terminatorFor(char encoding)
{
    return QByteArray(encoding == 1 || encoding == 2 ? 2 : 1, '\0');
}

// The three-letter image format of a 2.2 picture frame. A picture whose format the object does
// not know is named by its first bytes where they show a common image type.
QByteArray imageFormat(const AudioPictureObject& picture)
{
    if (picture.format == 1)
        return "JPG";
    if (picture.format == 2)
        return "PNG";
    const QByteArray& data = picture.RAWPictureData;
    if (data.startsWith("\xFF\xD8"))
        return "JPG";
    if (data.startsWith("\x89PNG"))
        return "PNG";
    if (data.startsWith("GIF8"))
        return "GIF";
    if (data.startsWith("BM"))
        return "BMP";
    return "XXX";
}

// One field of an ID3v1 block: ISO-8859-1, cut or padded with zero bytes to its width.
QByteArray id3v1Field(const QString& text, int width)
{
    return text.toLatin1().left(width).leftJustified(width, '\0');
}

QByteArray syncSafeBytes(qint64 size)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((size >> (7 * (3 - i))) & 0x7F);
    return bytes;
}

QByteArray bigEndian(qint64 value, int width)
{
    QByteArray bytes(width, '\0');
    for (int i = 0; i < width; ++i)
        bytes[i] = static_cast<char>((value >> (8 * (width - 1 - i))) & 0xFF);
    return bytes;
}

// A frame id as this writer puts it in a header: upper-case letters and digits only, three of
// them for 2.2 and four for 2.3 and 2.4. Ids read in another letter case are written upper-case
// (the program compares ids ignoring case); an id of the other version's length is left out,
// because its header would not fit the layout.
QByteArray frameIdFor(const QString& key, bool version22)
{
    const QByteArray id = key.toUpper().toLatin1();
    if (id.size() != (version22 ? 3 : 4))
        return {};
    for (const char c : id) {
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return {};
    }
    return id;
}

using SizeReader = qint32 (*)(const QByteArray&);
using Yield = void (*)();

// Settles what the file carries (the first sign that holds decides). asInteger reads the old
// tag's size field; yield gives other threads a turn while zero bytes are skipped.
FileLayout findLayout(ByteStream& stream, SizeReader asInteger, Yield yield)
{
    FileLayout layout;
    const qint64 length = stream.length();
    stream.setPosition(0);
    const QByteArray start = stream.read(10);
    if (sameBytes(start.left(3), "ID3")) {
        stream.setPosition(6);
        const QByteArray size = stream.read(4);
        const qint64 declared = asInteger(size);
        if (size.size() < 4 || declared < 0 || 10 + declared > length)
            throw std::runtime_error("the old ID3v2 tag runs past the end of the file");
        layout.fileClass = FileClass::ID3v2;
        layout.oldTagSize = declared;
        layout.keptStart = 10 + declared;
        layout.keptEnd = length;
        return layout;
    }
    if (length >= kID3v1Size) {
        stream.setPosition(length - kID3v1Size);
        if (sameBytes(stream.read(3), "TAG")) {
            layout.fileClass = FileClass::ID3v1;
            layout.keptStart = 0;
            layout.keptEnd = length - kID3v1Size;
            return layout;
        }
    }
    // Bare MPEG audio: the first non-zero byte starts an 11-bit frame sync.
    stream.setPosition(0);
    while (!stream.eof()) {
        const qint64 chunkStart = stream.position();
        const QByteArray chunk = stream.read(kCopyChunkSize);
        qsizetype i = 0;
        while (i < chunk.size() && chunk.at(i) == '\0')
            ++i;
        if (i < chunk.size()) {
            stream.setPosition(chunkStart + i);
            const QByteArray sync = stream.read(2);
            if (sync.size() == 2 && uchar(sync.at(0)) == 0xFF && uchar(sync.at(1)) >= 0xE0) {
                layout.fileClass = FileClass::BareAudio;
                layout.keptStart = 0;
                layout.keptEnd = length;
            }
            return layout;
        }
        yield();
    }
    return layout;
}

// Copies the bytes from..to of the stream to the replacement.
bool copyRange(ByteStream& stream, qint64 from, qint64 to, AudioFileUpdate::Replacement& out,
               Yield yield)
{
    stream.setPosition(from);
    while (stream.position() < to) {
        const QByteArray chunk = stream.read(qMin(kCopyChunkSize, to - stream.position()));
        if (chunk.isEmpty() || !out.write(chunk))
            return false;
        yield();
    }
    return true;
}

} // namespace

AudioMetaData::AudioMetaData(qint32 kind, qint32 majorVersion, qint32 minorVersion)
    : TAGMajorVersion(majorVersion), TAGMinorVersion(minorVersion), IntMetaDataKind(kind)
{
    CreateDictionaries();
    AllTags.emplace();
}

double AudioMetaData::AsSynchSafe(double size)
{
    const auto n = static_cast<qint64>(size);
    return double((n % 128) + ((n / 128) % 128) * 256 + ((n / 16384) % 128) * 65536
                  + ((n / 2097152) % 128) * 16777216);
}

QByteArray AudioMetaData::StringAsTagData(const QString& text) const
{
    char encoding = 0;
    if (IntMetaDataKind == KindID3 && TAGMajorVersion >= 2)
        encoding = TAGMinorVersion >= 4 ? 3 : 1;
    const QString trimmed = text.trimmed();
    switch (encoding) {
    case 1:
        return QByteArray("\x01\xFF\xFE", 3) + encodeUtf16LE(trimmed) + QByteArray(2, '\0');
    case 3:
        return QByteArray(1, '\x03') + trimmed.toUtf8() + QByteArray(1, '\0');
    default:
        return QByteArray(1, '\0') + trimmed.toLatin1() + QByteArray(1, '\0');
    }
}

void AudioMetaData::UpdateTagInfo(const QString& frameId, const QString& value)
{
    AudioTagDictionary& tags = AllTags.value();
    if (value.isEmpty())
        tags.remove(frameId);
    else if (IntMetaDataKind == KindID3)
        tags.set(frameId, StringAsTagData(value));
    else
        tags.set(frameId, value.left(255));
}

QByteArray AudioMetaData::AMLSOAsRAWData(const AudioMultiLanguageStringObject& item) const
{
    if (IntMetaDataKind != KindID3 || TAGMajorVersion <= 1)
        return item.value.toUtf8();
    const QByteArray text = StringAsTagData(item.value);
    const char encoding = text.at(0);
    // The language field is exactly three bytes; a missing code is "XXX", the ID3 mark for an
    // unknown language.
    QByteArray language = item.Language.left(3);
    if (language.size() < 3)
        language = "XXX";
    // The description goes into the encoding this frame declares, whatever frame it came from.
    return text.left(1) + language
           + encodeDescription(descriptionText(item.Description), encoding)
           + terminatorFor(encoding) + text.mid(1);
}

QByteArray AudioMetaData::APOasRawData(const AudioPictureObject& picture) const
{
    if (IntMetaDataKind == KindMP4)
        return picture.RAWPictureData;
    if (IntMetaDataKind != KindID3)
        return {};
    // ISO-8859-1 when the description fits it; otherwise the frame's Unicode encoding, so a
    // description in another script is not turned into question marks.
    char encoding = 0;
    if (!fitsLatin1(picture.Description))
        encoding = TAGMinorVersion >= 4 ? 3 : 1;
    QByteArray payload(1, encoding);
    if (TAGMinorVersion < 3) {
        payload += imageFormat(picture);
    } else {
        payload += picture.formatAsString(2).toLatin1();
        payload += '\0';
    }
    payload += static_cast<char>(picture.Type & 0xFF);
    payload += encodeDescription(picture.Description, encoding);
    payload += terminatorFor(encoding);
    payload += picture.RAWPictureData;
    return payload;
}

AudioMetaData::FramesReadIndex AudioMetaData::indexFramesRead() const
{
    FramesReadIndex index;
    for (const ID3Frame& frame : framesRead_) {
        if (const std::optional<AudioID3::FrameKey> key = AudioID3::FrameKey::of(frame.id))
            index[*key].append(&frame);
    }
    return index;
}

bool AudioMetaData::keptAsRead(const FramesReadIndex& framesRead, const QString& id) const
{
    if (framesRead.isEmpty() || !AllTags)
        return false;
    const QVariant value = AllTags->value(id);
    if (value.typeId() != QMetaType::QByteArray)
        return false;
    const std::optional<AudioID3::FrameKey> key = AudioID3::FrameKey::of(id);
    const auto frames = key ? framesRead.constFind(*key) : framesRead.cend();
    return frames != framesRead.cend() && frames->last()->payload == value.toByteArray();
}

std::optional<std::pair<QByteArray, quint16>> AudioMetaData::carriedOver(const ID3Frame& frame) const
{
    if (framesReadVersion_ == TAGMinorVersion)
        return std::pair{frame.body, frame.flags};
    // 2.2 frames have no flags at all; 2.4 and any later version share one frame layout.
    if (framesReadVersion_ < 3 || TAGMinorVersion < 3)
        return std::pair{frame.payload, quint16(0)};
    const bool from23 = framesReadVersion_ == 3;
    if (from23 == (TAGMinorVersion == 3))
        return std::pair{frame.body, frame.flags};
    if (frame.flags & (from23 ? kEncryptedOrGrouped23 : kEncryptedOrGrouped24))
        return std::nullopt;
    if (!(frame.flags & (from23 ? kCompressed23 : kCompressed24)))
        return std::pair{frame.payload, quint16(0)};
    // Both versions put the decompressed size ahead of the zlib data: 2.3 as a plain
    // big-endian number, 2.4 as a syncsafe data-length indicator.
    if (frame.body.size() < 4 || (!from23 && !(frame.flags & kDataLength24)))
        return std::nullopt;
    const quint32 size = from23 ? qFromBigEndian<quint32>(frame.body.constData())
                                : quint32(AsInteger(frame.body.left(4)));
    if (from23 && size > 0x0FFFFFFF)
        return std::nullopt;
    const QByteArray sizeField = from23 ? syncSafeBytes(size) : bigEndian(size, 4);
    return std::pair{sizeField + frame.body.mid(4),
                     quint16(from23 ? kCompressed24 | kDataLength24 : kCompressed23)};
}

AudioMetaData AudioMetaData::fieldsAsRead() const
{
    AudioMetaData fields(KindID3, 2, framesReadVersion_);
    for (const ID3Frame& frame : framesRead_) {
        if (!fields.applyID3Frame(AudioID3::findFrame(frame.id), frame.payload))
            break;
    }
    return fields;
}

namespace {

bool sameTexts(const QList<AudioMultiLanguageStringObject>& a,
               const QList<AudioMultiLanguageStringObject>& b)
{
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(), [](const auto& x, const auto& y) {
        return x.value == y.value && x.Language == y.Language && x.Description == y.Description;
    });
}

bool samePictures(const QList<AudioPictureObject>& a, const QList<AudioPictureObject>& b)
{
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(), [](const auto& x, const auto& y) {
        return x.Description == y.Description && x.Type == y.Type && x.format == y.format
               && x.RAWPictureData == y.RAWPictureData;
    });
}

} // namespace

void AudioMetaData::updateFrameSet(const FramesReadIndex& framesRead)
{
    const bool version22 = TAGMinorVersion == 2;
    const bool readHere = !framesRead_.empty();
    const AudioMetaData asRead = readHere ? fieldsAsRead() : AudioMetaData();
    // A step whose field the caller left as the read gave it keeps the frames read under its id.
    const auto unchanged = [&](const FrameStep& row) {
        switch (row.step) {
        case Step::Text:
            return this->*row.text == asRead.*row.text;
        case Step::NumberPair:
            return this->*row.number == asRead.*row.number && this->*row.count == asRead.*row.count;
        case Step::Year:
            return Year == asRead.Year;
        case Step::Genre:
            return Genre == asRead.Genre;
        case Step::Comments:
            return sameTexts(Comments, asRead.Comments);
        case Step::Lyrics:
            return sameTexts(Lyrics, asRead.Lyrics);
        case Step::Pictures:
            return samePictures(artwork, asRead.artwork);
        case Step::Compilation:
            return Compilation == asRead.Compilation;
        }
        return false;
    };
    for (const FrameStep& row : kFrameSet) {
        QString id = QString::fromLatin1(version22 ? row.id22 : row.id23);
        if (row.step == Step::Year && !version22 && TAGMinorVersion != 3)
            id = QStringLiteral("TDRC");
        if (readHere && keptAsRead(framesRead, id) && unchanged(row))
            continue;
        switch (row.step) {
        case Step::Text:
            UpdateTagInfo(id, this->*row.text);
            break;
        case Step::NumberPair:
            UpdateTagInfo(id, numberPair(this->*row.number, this->*row.count));
            break;
        case Step::Year:
            UpdateTagInfo(id, fourDigits(Year));
            break;
        case Step::Genre: {
            const qint32 number = GenreID(Genre);
            UpdateTagInfo(id, version22 || number == 255
                                  ? Genre
                                  : QLatin1Char('(') + QString::number(number) + QLatin1Char(')'));
            break;
        }
        case Step::Comments:
        case Step::Lyrics: {
            const QList<AudioMultiLanguageStringObject>& items =
                row.step == Step::Comments ? Comments : Lyrics;
            QVariantList payloads;
            for (const AudioMultiLanguageStringObject& item : items)
                payloads.append(AMLSOAsRAWData(item));
            setListEntry(id, payloads);
            break;
        }
        case Step::Pictures: {
            QVariantList payloads;
            for (const AudioPictureObject& picture : artwork)
                payloads.append(APOasRawData(picture));
            setListEntry(id, payloads);
            break;
        }
        case Step::Compilation:
            UpdateTagInfo(id, Compilation ? QStringLiteral("1") : QString());
            break;
        }
    }
}

void AudioMetaData::setListEntry(const QString& frameId, const QVariantList& payloads)
{
    if (payloads.isEmpty())
        AllTags->remove(frameId);
    else
        AllTags->set(frameId, payloads);
}

bool AudioMetaData::buildFrames(const FramesReadIndex& framesRead, QByteArray& frames) const
{
    const bool version22 = TAGMinorVersion == 2;
    const bool syncSafeSizes = TAGMinorVersion >= 4;
    const qint64 largestBody = version22 ? kLargest22FrameSize
                               : syncSafeSizes ? kLargestTagSize : kLargest23FrameSize;
    frames.clear();
    const AudioTagDictionary& tags = *AllTags;
    for (int i = 0; i < tags.count(); ++i) {
        const QString key = tags.key(i);
        const QByteArray id = frameIdFor(key, version22);
        if (id.isEmpty())
            continue;
        const QVariant value = tags.value(key);
        QList<std::pair<QByteArray, quint16>> bodies;
        if (keptAsRead(framesRead, key)) {
            for (const ID3Frame* frame : framesRead.value(*AudioID3::FrameKey::of(key))) {
                if (const auto carried = carriedOver(*frame))
                    bodies.append(*carried);
            }
        } else if (value.typeId() == QMetaType::QVariantList) {
            for (const QVariant& element : value.toList())
                bodies.append({element.toByteArray(), 0});
        } else if (value.typeId() == QMetaType::QByteArray) {
            bodies.append({value.toByteArray(), 0});
        }
        for (const auto& [body, flags] : bodies) {
            if (body.isEmpty())
                continue;
            if (body.size() > largestBody)
                return false;
            frames += id;
            if (version22) {
                frames += bigEndian(body.size(), 3);
            } else {
                frames += syncSafeSizes ? syncSafeBytes(body.size()) : bigEndian(body.size(), 4);
                frames += bigEndian(flags, 2);
            }
            frames += body;
            if (frames.size() > kLargestTagSize)
                return false;
        }
        yieldToOthers();
    }
    return true;
}

QByteArray AudioMetaData::id3v2Header(qint64 tagSize) const
{
    QByteArray header("ID3", 3);
    header += static_cast<char>(TAGMinorVersion);
    header += static_cast<char>(TAGBugVersion);
    header += static_cast<char>(FileFlags & ~kUnwrittenStructureFlags);
    header += bigEndian(static_cast<qint64>(AsSynchSafe(double(tagSize))), 4);
    return header;
}

QByteArray AudioMetaData::id3v1Block() const
{
    QByteArray block("TAG", 3);
    block += id3v1Field(Title, 30);
    block += id3v1Field(Artist, 30);
    block += id3v1Field(Album, 30);
    block += id3v1Field(QString::number(Year), 4);
    block += id3v1Field(Comments.isEmpty() ? QString() : Comments.first().value, 28);
    // ID3v1.1 keeps the track in one byte behind a zero byte; a number that does not fit one
    // byte would spill into the comment, so it is left out.
    block += '\0';
    block += static_cast<char>(TrackNumber >= 0 && TrackNumber <= 255 ? TrackNumber : 0);
    block += static_cast<char>(GenreID(Genre) & 0xFF);
    return block;
}

bool AudioMetaData::WriteTo(const QString& path)
{
    Error = 0;
    const QString target = AudioFileUpdate::resolveTarget(path);
    if (target.isEmpty()) {
        Error = WriteErrorNoFile;
        return false;
    }
    if (AudioFileUpdate::isLocked(target)) {
        Error = WriteErrorLocked;
        return false;
    }
    if (!AudioFileUpdate::isReadable(target)) {
        Error = WriteErrorNotReadable;
        return false;
    }
    if (!AudioFileUpdate::isWritable(target)) {
        Error = WriteErrorNotWritable;
        return false;
    }
    // Held from before the stream opens, so that whatever the stream reads came after the status
    // a rewrite's commit compares with.
    AudioFileUpdate::OldFile old(target);
    const std::unique_ptr<ByteStream> stream = old.isOpen() ? ByteStream::openReadWrite(target) : nullptr;
    if (!stream) {
        Error = WriteErrorOpen;
        return false;
    }
    stream->littleEndian = false;

    const FileLayout layout = findLayout(*stream, &AsInteger, &yieldToOthers);
    if (layout.fileClass == FileClass::None) {
        Error = WriteErrorNoAudio;
        return false;
    }
    if (IntMetaDataKind != KindID3)
        return false;
    if (!keptAll_) {
        Error = WriteErrorPartialRead;
        return false;
    }

    // Writes head, then the kept audio, then tail into a new file that replaces the old one.
    const auto rewrite = [&](const QByteArray& head, const QByteArray& tail) {
        AudioFileUpdate::Replacement replacement(old);
        const bool written = replacement.open() && replacement.write(head)
                             && copyRange(*stream, layout.keptStart, layout.keptEnd, replacement,
                                          &yieldToOthers)
                             && replacement.write(tail) && replacement.commit();
        if (!written)
            Error = replacement.refused() ? WriteErrorNotWritable : WriteErrorWriteFailed;
        return written;
    };
    // Writes the tag region, or the block at the end, over the file itself. A write cut short
    // part-way (a disk error, a size limit) would leave a damaged tag: what stood there is put
    // back, an append is taken back off the file, and where even that fails the whole file is
    // rewritten through a new one (head, kept audio, tail), so the path never names a file
    // whose tag is half old and half new. The kept audio lies outside the region written here.
    const auto writeInPlace = [&](qint64 position, const QByteArray& bytes, const QByteArray& head,
                                  const QByteArray& tail) {
        const qint64 oldLength = stream->length();
        stream->setPosition(position);
        const QByteArray before = stream->read(bytes.size());
        stream->setPosition(position);
        if (stream->write(bytes) && stream->flush()) {
            if (old.stillNamed())
                return true;
            Error = WriteErrorWriteFailed;
            return false;
        }
        stream->setPosition(position);
        bool restored = stream->write(before) && stream->flush();
        if (bytes.size() > oldLength - position)
            restored = stream->resize(oldLength) && restored;
        // The damaged file is this write's own change, which the rewrite that mends it must not
        // take for another program's.
        if (restored || !old.takeAsItIs() || !rewrite(head, tail)) {
            Error = WriteErrorWriteFailed;
            return false;
        }
        return true;
    };

    if (TAGMajorVersion == 2) {
        const FramesReadIndex framesRead = indexFramesRead();
        updateFrameSet(framesRead);
        QByteArray frames;
        if (!buildFrames(framesRead, frames)) {
            Error = WriteErrorTooLarge;
            return false;
        }
        const qint64 frameBytes = frames.size();
        if (layout.fileClass == FileClass::ID3v2 && frameBytes <= layout.oldTagSize) {
            QByteArray tag = id3v2Header(layout.oldTagSize) + frames;
            tag.append(layout.oldTagSize - frameBytes, '\0');
            return writeInPlace(0, tag, id3v2Header(frameBytes) + frames, {});
        }
        return rewrite(id3v2Header(frameBytes) + frames, {});
    }
    if (TAGMajorVersion == 1) {
        const QByteArray block = id3v1Block();
        switch (layout.fileClass) {
        case FileClass::ID3v1:
            return writeInPlace(stream->length() - kID3v1Size, block, {}, block);
        case FileClass::BareAudio:
            return writeInPlace(stream->length(), block, {}, block);
        default:
            return rewrite({}, block);
        }
    }
    return false;
}

} // namespace metadata
