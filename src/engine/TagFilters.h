#pragma once
// The tag filters "Audio tags" and "Photo tags": a format template whose tag tokens ("[Artist]",
// "[Model]") are filled from the item's metadata, put before or after the working name. Each
// item's file is read at most once per reader kind, at the first tag row of that kind.

#include "engine/RunItem.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace metadata {
class AudioMetaData;
class ExifInfo;
} // namespace metadata

namespace engine {

// The tokens of a template in template order, each trimmed: the text after every "[" up to
// the next "]" (or the end of that piece).
QStringList templateTokens(const QString& formatTemplate);

// A token's value, or none when the token names no tag.
using TagLookup = std::function<std::optional<QString>(const QString& token)>;

// Fills the template: for each token in turn, every "[" + token + "]" (case-sensitive, on the
// template as the earlier tokens left it) becomes the token's value, readied for a name by
// modProgramSpecific::CorrectEntry. A token without a value stays as it is, and so does one
// whose lookup fails with an exception: a reader that failed has read nothing.
QString fillTemplate(const QString& formatTemplate, const TagLookup& lookup);

// The text of an audio count or number: decimal, zero-padded to the length of the decimal
// text of widthOf, and to two digits at least ("Track Number" 3 of 150 gives "003").
QString audioNumberText(qint32 value, qint32 widthOf);

// The value of an audio token: one of the fourteen field names ("Album", "Track Number", ...,
// letter case ignored), else the first raw tag (AllTags) whose trimmed id equals the token.
std::optional<QString> audioTagValue(const metadata::AudioMetaData& reader, const QString& token);

// The value of a photo token: the first ExifDict key that, trimmed, equals the token.
std::optional<QString> photoTagValue(const metadata::ExifInfo& reader, const QString& token);

// The metadata readers of the current item, made when its first tag row of their kind comes.
class TagReaders {
public:
    TagReaders();
    ~TagReaders();
    TagReaders(const TagReaders&) = delete;
    TagReaders& operator=(const TagReaders&) = delete;

    // The item's reader, reading the file on first use. A reader that fails while reading is
    // put back empty: nothing read. A read of the file that the system refused (an input/output
    // error) throws a std::runtime_error whose text is the system's reason, at this call and
    // every later one for the item: the item's row tells it.
    const metadata::AudioMetaData& audio(const QString& path);
    const metadata::ExifInfo& photo(const QString& path);
    // Forgets both readers, for the next item.
    void reset();

private:
    std::unique_ptr<metadata::AudioMetaData> audio_;
    std::unique_ptr<metadata::ExifInfo> photo_;
    int audioReadError_ = 0;
    int photoReadError_ = 0;
};

// Applies a tag row (codes 11 and 12) to the working name. False when the row lacks its
// format part (or the part its ":"), or its position part (or the part its ": ").
bool applyTagFilter(qint32 type, const QStringList& parts, WorkingName& working, TagReaders& readers,
                    const QString& itemPath);

} // namespace engine
