// The object model and the read driver: open the file, take the default title from its name,
// recognise the container by a fixed series of probes (the first match wins) and hand the
// stream to that container's reader. The driver itself reads at most 34 bytes at fixed places.

#include "metadata/audio/AudioMetaData.h"

#include "metadata/audio/AudioASF.h"
#include "metadata/audio/AudioTables.h"
#include "metadata/stream/ByteStream.h"

#include <QFile>
#include <QScopeGuard>
#include <QFileInfo>
#include <limits>

namespace metadata {
namespace {

// Signatures compare ignoring the case of letters.
bool sameBytes(const QByteArray& read, const char* signature)
{
    return read.compare(QByteArray(signature), Qt::CaseInsensitive) == 0;
}

} // namespace

AudioMetaData::AudioMetaData(const QString& path, bool dumpAllTags)
    : DumpAllTags(dumpAllTags)
{
    CreateDictionaries();
    if (!path.isEmpty())
        Read(path, false);
}

void AudioMetaData::Read(const QString& path, bool dumpAllTags)
{
    Read(path.isEmpty() ? QByteArray() : QFile::encodeName(path), dumpAllTags);
}

void AudioMetaData::Read(const QByteArray& nativePath, bool dumpAllTags)
{
    Error = 0;
    if (nativePath.isEmpty())
        return;
    const std::unique_ptr<ByteStream> stream = ByteStream::openRead(nativePath);
    if (!stream)
        return;
    const QString path = QFile::decodeName(nativePath);
    Log(QStringLiteral("File: ") + path);
    // Told also where the reader ends on an exception, which the refused read may have caused.
    const auto tellReadError = qScopeGuard([this, &stream] { ReadError = stream->readError(); });
    readStream(*stream, QFileInfo(path).fileName(), dumpAllTags);
}

void AudioMetaData::ReadBytes(const QByteArray& bytes, const QString& fileName, bool dumpAllTags)
{
    Error = 0;
    ByteStream stream(bytes);
    readStream(stream, fileName, dumpAllTags);
}

void AudioMetaData::readStream(ByteStream& stream, const QString& fileName, bool dumpAllTags)
{
    // A kind left from an earlier file would send this one to the wrong reader: start clean.
    *this = AudioMetaData();
    DumpAllTags = dumpAllTags;
    AllTags.emplace();
    keepBudget_ = qMin(stream.length(), kKeepCap) + kKeepAllowance;
    passAllowance_ = kMostPassedOver;
    entriesLeft_ = kMostEntries;
    stream.littleEndian = false;

    QString title = fileName;
    title.replace(QLatin1Char('_'), QLatin1Char(' ')).replace(QLatin1Char('-'), QLatin1Char(' '));
    const qsizetype dot = title.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        title.truncate(dot);
    Title = title;

    detect(stream);
    switch (IntMetaDataKind) {
    case KindNone:
        Error = ErrorUnknownContainer;
        break;
    case KindID3:
        if (TAGMajorVersion == 2)
            ReadID3Block(stream);
        else if (TAGMajorVersion == 1)
            readID3v1(stream);
        break;
    case KindASF:
        readASF(stream);
        break;
    case KindMP4:
        readMP4(stream);
        break;
    case KindAIFF:
        readAIFF(stream);
        break;
    case KindWAV:
        readWAV(stream);
        break;
    default:
        break;
    }
    stream.close();
    Log(QStringLiteral("Picture Count: ") + QString::number(artwork.size()));
}

void AudioMetaData::detect(ByteStream& stream)
{
    stream.setPosition(0);
    if (sameBytes(stream.read(3), "ID3")) {
        IntMetaDataKind = KindID3;
        TAGMajorVersion = 2;
        return;
    }
    // A file under 128 bytes has no room for an ID3v1 tag.
    if (stream.length() >= 128) {
        stream.setPosition(stream.length() - 128);
        if (sameBytes(stream.read(3), "TAG")) {
            IntMetaDataKind = KindID3;
            TAGMajorVersion = 1;
            return;
        }
    }
    stream.setPosition(4);
    if (sameBytes(stream.read(4), "ftyp")) {
        IntMetaDataKind = KindMP4;
        return;
    }
    stream.setPosition(0);
    if (sameBytes(stream.read(4), "FORM")) {
        IntMetaDataKind = KindAIFF;
        return;
    }
    stream.setPosition(0);
    // A WAV file over 4 GiB is an RF64 or a BW64 one.
    const QByteArray form = stream.read(4);
    if (sameBytes(form, "RIFF") || sameBytes(form, "RF64") || sameBytes(form, "BW64")) {
        IntMetaDataKind = KindWAV;
        return;
    }
    stream.setPosition(0);
    if (stream.length() >= 16 && ReadGUID(stream) == AudioASF::kHeaderObject)
        IntMetaDataKind = KindASF;
}

bool AudioMetaData::keep(qint64 cost)
{
    if (cost < 0 || cost > keepBudget_) {
        keptAll_ = false;
        return false;
    }
    keepBudget_ -= cost;
    return true;
}

bool AudioMetaData::nextEntry(const ByteStream& stream)
{
    if (entriesLeft_ <= 0) {
        cutShortHere();
        return false;
    }
    --entriesLeft_;
    turns_.entry(stream.bytesRead());
    return true;
}

bool AudioMetaData::passOver(ByteStream& stream, qint64 end)
{
    // A pass to the stream's end reads nothing: nothing is read after it.
    if (stream.passingOverReads() && end < stream.length()) {
        const qint64 bytes = qMax<qint64>(0, end - stream.position());
        const qint64 allowed = qMin(bytes, passAllowance_);
        const qint64 entries = (bytes - allowed) / kPassedBytesPerEntry;
        if (entries > entriesLeft_) {
            cutShortHere();
            return false;
        }
        passAllowance_ -= allowed;
        entriesLeft_ -= entries;
    }
    stream.setPosition(end);
    return true;
}

QString AudioMetaData::TagVersion() const
{
    return QStringLiteral("%1.%2.%3").arg(TAGMajorVersion).arg(TAGMinorVersion).arg(TAGBugVersion);
}

QString AudioMetaData::TagText(const QString& key) const
{
    if (!AllTags)
        return {};
    const QVariant value = AllTags->value(key);
    // An ID3v2 text or URL frame keeps its encoding byte in AllTags; the bytes as they stand
    // would put that byte (or UTF-16 pairs) into a name. The raw tags of an MP3, AIFF or WAV
    // file all come from an ID3v2 tag, whether at the start of the file or in a chunk.
    const bool id3Container = IntMetaDataKind == KindID3 || IntMetaDataKind == KindAIFF
                              || IntMetaDataKind == KindWAV;
    const bool id3TextFrame = id3Container && value.typeId() == QMetaType::QByteArray
                              && (key.startsWith(QLatin1Char('T'), Qt::CaseInsensitive)
                                  || key.startsWith(QLatin1Char('W'), Qt::CaseInsensitive));
    return id3TextFrame ? TagDataAsString(value.toByteArray()) : AudioTagDictionary::valueText(value);
}

QString AudioMetaData::TagType() const
{
    switch (IntMetaDataKind) {
    case KindNone: return QStringLiteral("[none]");
    case KindID3: return QStringLiteral("ID3");
    case KindASF: return QStringLiteral("ASF");
    case KindMP4: return QStringLiteral("Quicktime/MP4");
    case KindAIFF: return QStringLiteral("AIFF");
    case KindWAV: return QStringLiteral("WAV");
    default: return {};
    }
}

const QMap<qint32, QString>& AudioMetaData::Genres()
{
    return AudioTables::genres();
}

const QMap<qint32, QString>& AudioMetaData::PictureTypes()
{
    return AudioTables::pictureTypes();
}

void AudioMetaData::CreateDictionaries()
{
    AudioTables::genres();
    AudioTables::pictureTypes();
}

QString AudioMetaData::GenreFromID(qint32 id)
{
    return Genres().value(id, QStringLiteral("Unknown"));
}

qint32 AudioMetaData::GenreID(const QString& genre)
{
    const QMap<qint32, QString>& genres = Genres();
    for (auto it = genres.cbegin(); it != genres.cend(); ++it) {
        if (it.value().compare(genre, Qt::CaseInsensitive) == 0)
            return it.key();
    }
    return 255;
}

qint32 AudioMetaData::TextAsNumber(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text.at(i).unicode() - '0');
        if (value > std::numeric_limits<qint32>::max())
            value = qint64(std::numeric_limits<qint32>::max()) + 1; // stays saturated
    }
    if (negative)
        value = -value;
    return static_cast<qint32>(qBound(qint64(std::numeric_limits<qint32>::min()), value,
                                      qint64(std::numeric_limits<qint32>::max())));
}

AudioASF::Guid AudioMetaData::ReadGUID(ByteStream& stream)
{
    const bool wasLittleEndian = stream.littleEndian;
    stream.littleEndian = true;
    AudioASF::Guid guid;
    guid.low = stream.readUInt64();
    guid.high = stream.readUInt64();
    stream.littleEndian = wasLittleEndian;
    return guid;
}

QByteArray AudioMetaData::sharedTail(const QByteArray& whole, qsizetype from)
{
    if (from >= whole.size())
        return {};
    QByteArray tail = whole;
    if (from > 0) {
        // The shared block stays valid for as long as any array points into it, and the tail
        // ends where whole ends, so whole's terminating zero serves the tail as well.
        QByteArray::DataPointer& data = tail.data_ptr();
        data.ptr += from;
        data.size -= from;
    }
    return tail;
}

AudioMultiLanguageStringObject AudioMetaData::createAMLSO(const QString& text) const
{
    return AudioMultiLanguageStringObject(text, {}, {});
}

AudioPictureObject AudioMetaData::createPicture(const QByteArray& data)
{
    AudioPictureObject picture;
    if (data.isEmpty())
        return picture;
    switch (IntMetaDataKind) {
    case KindID3:
    case KindAIFF:
    case KindWAV:
        if (TAGMinorVersion < 3)
            readPIC(picture, data);
        else
            readAPIC(picture, data);
        break;
    case KindASF:
        readWMPicture(picture, data);
        break;
    case KindMP4:
        picture.RAWPictureData = data;
        break;
    default:
        break;
    }
    return picture;
}

} // namespace metadata
