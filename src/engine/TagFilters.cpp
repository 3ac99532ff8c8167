/*
 * Fills a tag row's format template from an item's audio or photo metadata and puts the result
 * before or after the working name. applyTagFilter takes the format and position parts from the
 * row, asks TagReaders for the reader of the row's kind, and passes fillTemplate a lookup that
 * answers each bracketed token from that reader. TagReaders reads a file at most once per kind
 * until reset. It keeps the error number of a refused read, so every later call for that item
 * throws again. The loops over tag lists yield to other threads as they go.
 */
#include "engine/TagFilters.h"

#include "app/modProgramSpecific.h"
#include "app/modUsefulFunctions.h"
#include "engine/NameFilters.h"
#include "filters/FilterTypes.h"
#include "metadata/audio/AudioMetaData.h"
#include "metadata/photo/ExifInfo.h"
#include "platform/Threads.h"

#include <cstring>
#include <exception>
#include <stdexcept>

namespace engine {
namespace {

using metadata::AudioMetaData;

// One named audio field: the token it answers to, and a function that takes its text from the
// reader.
struct AudioField {
    const char* token;
    QString (*text)(const AudioMetaData&);
};

// audioTagValue searches this table first, in order and ignoring letter case, so a raw tag whose
// id equals one of these tokens is never reached. The counts are padded to their own width, which
// gives two digits at least.
const AudioField kAudioFields[] = {
    {"Album", [](const AudioMetaData& a) { return a.Album; }},
    {"Artist", [](const AudioMetaData& a) { return a.Artist; }},
    {"Composer", [](const AudioMetaData& a) { return a.Composer; }},
    {"Copyright", [](const AudioMetaData& a) { return a.Copyright; }},
    {"Disk Count", [](const AudioMetaData& a) { return audioNumberText(a.DiskCount, a.DiskCount); }},
    {"Disk Number", [](const AudioMetaData& a) { return audioNumberText(a.DiskNumber, a.DiskCount); }},
    {"Encoder Used", [](const AudioMetaData& a) { return a.EncoderUsed; }},
    {"Genre", [](const AudioMetaData& a) { return a.Genre; }},
    {"Grouping", [](const AudioMetaData& a) { return a.Grouping; }},
    {"Publisher", [](const AudioMetaData& a) { return a.Publisher; }},
    {"Title", [](const AudioMetaData& a) { return a.Title; }},
    {"Track Count", [](const AudioMetaData& a) { return audioNumberText(a.TrackCount, a.TrackCount); }},
    {"Track Number", [](const AudioMetaData& a) { return audioNumberText(a.TrackNumber, a.TrackCount); }},
    {"Year", [](const AudioMetaData& a) { return QString::number(a.Year); }},
};

// The format template of a tag row's first part: the text between its first ":" and the
// next ":" (or its end), trimmed. The presets write "Format:[Model]" with no blank after the
// colon, the dialogs "Format: [Model]".
std::optional<QString> formatTemplate(const QString& part)
{
    // Example: in "Format:[Model]:x" the first colon is at 6 and the next at 14, so mid(7, 7)
    // gives "[Model]". With no second colon, mid(7, -1) takes the rest of the part.
    const qsizetype colon = part.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return std::nullopt;
    const qsizetype end = part.indexOf(QLatin1Char(':'), colon + 1);
    return part.mid(colon + 1, end < 0 ? -1 : end - colon - 1).trimmed();
}

} // namespace

QStringList templateTokens(const QString& formatTemplate)
{
    QStringList tokens;
    // Example: "[Artist] - [Title]" splits into "", "Artist] - " and "Title]". Piece 0 lies before
    // the first "[", so it is skipped, and the tokens are "Artist" and "Title".
    const QStringList pieces = formatTemplate.split(QLatin1Char('['));
    for (qsizetype i = 1; i < pieces.size(); ++i)
        tokens.append(pieces.at(i).section(QLatin1Char(']'), 0, 0).trimmed());
    return tokens;
}

QString fillTemplate(const QString& formatTemplate, const TagLookup& lookup)
{
    QString filled = formatTemplate;
    // A token that appears twice is looked up twice. The first replace has already taken every
    // occurrence, so the second changes nothing.
    for (const QString& token : templateTokens(formatTemplate)) {
        std::optional<QString> value;
        try {
            value = lookup(token);
        } catch (const std::exception&) {
            // Nothing read for this token. The stop signal of a cancelled run is no
            // std::exception and goes on up.
        }
        if (value) {
            modProgramSpecific::CorrectEntry(*value);
            filled.replace(QLatin1Char('[') + token + QLatin1Char(']'), *value, Qt::CaseSensitive);
        }
        platform::YieldToNextThread();
    }
    return filled;
}

QString audioNumberText(qint32 value, qint32 widthOf)
{
    // Example: (3, 150) gives width 3 and "003"; (5, 9) gives width 1, which is raised to 2, and
    // "05".
    const qint32 width = qint32(QString::number(widthOf).size());
    return modUsefulFunctions::PadZero(QString::number(value), width == 1 ? 2 : width);
}

std::optional<QString> audioTagValue(const AudioMetaData& reader, const QString& token)
{
    for (const AudioField& field : kAudioFields)
        if (token.compare(QLatin1String(field.token), Qt::CaseInsensitive) == 0)
            return field.text(reader);
    // With no raw tag table, only the fourteen fields can answer.
    if (!reader.AllTags)
        return std::nullopt;
    for (int i = 0; i < reader.AllTags->count(); ++i) {
        const QString key = reader.AllTags->key(i);
        // Only the key is trimmed, not the token, and the first match in AllTags order wins.
        if (key.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return reader.TagText(key);
        platform::YieldToNextThread();
    }
    return std::nullopt;
}

std::optional<QString> photoTagValue(const metadata::ExifInfo& reader, const QString& token)
{
    const metadata::TagDict& tags = reader.ExifDict;
    for (int i = 0; i < tags.count(); ++i) {
        if (tags.key(i).trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return tags.valueAt(i);
        platform::YieldToNextThread();
    }
    return std::nullopt;
}

TagReaders::TagReaders() = default;
TagReaders::~TagReaders() = default;

namespace {

// A read of the item's file that the system refused: the tags read before it are no whole read
// of the file, and a name built from them would be a name built from missing tags. The item's
// row says why, in the system's words, as every exception of an item does.
class TagReadError : public std::runtime_error {
public:
    // std::strerror turns the errno value into the system's message, which becomes the row text.
    explicit TagReadError(int error) : std::runtime_error(std::strerror(error)) {}
};

} // namespace

const AudioMetaData& TagReaders::audio(const QString& path)
{
    if (!audio_) {
        // The reader is stored before it reads, so a Read that throws still marks the file as read
        // for this item and it is not read again. The error number is taken from the failed reader
        // before it is replaced with an empty one.
        audio_ = std::make_unique<AudioMetaData>();
        try {
            audio_->Read(path, false);
            audioReadError_ = audio_->ReadError;
        } catch (const std::exception&) {
            // A damaged file: the item counts as having no tags.
            audioReadError_ = audio_->ReadError;
            audio_ = std::make_unique<AudioMetaData>();
        }
    }
    // This is checked on every call, so each tag row of the item fails with the same reason.
    if (audioReadError_ != 0)
        throw TagReadError(audioReadError_);
    return *audio_;
}

const metadata::ExifInfo& TagReaders::photo(const QString& path)
{
    if (!photo_) {
        photo_ = std::make_unique<metadata::ExifInfo>();
        photo_->setDebugLog(false);
        try {
            photo_->ProcessFile(path);
            photoReadError_ = photo_->readError();
        } catch (const std::exception&) {
            photoReadError_ = photo_->readError();
            photo_ = std::make_unique<metadata::ExifInfo>();
        }
    }
    if (photoReadError_ != 0)
        throw TagReadError(photoReadError_);
    return *photo_;
}

void TagReaders::reset()
{
    // RenameRun::item calls this before each item, so no reader or error carries over to the next
    // file.
    audio_.reset();
    photo_.reset();
    audioReadError_ = 0;
    photoReadError_ = 0;
}

bool applyTagFilter(qint32 type, const QStringList& parts, WorkingName& working, TagReaders& readers,
                    const QString& itemPath)
{
    const std::optional<QString> format = parts.size() > 1 ? formatTemplate(parts.at(1)) : std::nullopt;
    const std::optional<QString> position = parts.size() > 2 ? labelledValue(parts.at(2)) : std::nullopt;
    if (!format || !position)
        return false;
    TagLookup lookup;
    if (type == ftAudioTags) {
        // A TagReadError from here leaves applyTagFilter and reaches RenameRun::item's catch,
        // which writes it as the item's row.
        const AudioMetaData& reader = readers.audio(itemPath);
        // The lambda holds a reference into readers. That reference stays valid because nothing
        // resets readers while fillTemplate runs.
        lookup = [&reader](const QString& token) { return audioTagValue(reader, token); };
    } else if (type == ftPhotoTags) {
        const metadata::ExifInfo& reader = readers.photo(itemPath);
        lookup = [&reader](const QString& token) { return photoTagValue(reader, token); };
    } else {
        return false;
    }
    const QString filled = fillTemplate(*format, lookup);
    // Position "0" prefixes and "1" appends. Any other value leaves the name unchanged and still
    // returns true.
    if (*position == QLatin1String("0"))
        working.name = filled + working.name;
    else if (*position == QLatin1String("1"))
        working.name += filled;
    return true;
}

} // namespace engine
