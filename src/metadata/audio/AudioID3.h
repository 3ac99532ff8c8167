#pragma once
// The ID3 frame table that the reader (AudioID3.cpp) and the tag writer share: which frame ids
// fill which AudioMetaData field, in the 2.2 form and the 2.3/2.4 forms, and how the frame's
// text becomes the field's value.

#include "metadata/audio/AudioMetaData.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QLatin1StringView>
#include <QStringView>
#include <array>
#include <optional>

namespace metadata::AudioID3 {

// A frame id as the reader and the writer match ids: case folded as AllTags folds its keys, and
// whole, so "\0TT2" is not "TT2" and "TIT2" is not "TIT". The one key by which the frame table
// and the writer's index of the frames read are looked up. A tag's ids have 3 or 4 characters
// of any bytes; a text of more than 4 characters is no frame id and has no key.
class FrameKey {
public:
    static std::optional<FrameKey> of(QStringView id);
    // An id as a tag holds it: its bytes, a character each.
    static std::optional<FrameKey> of(QLatin1StringView id);

    friend bool operator==(const FrameKey&, const FrameKey&) = default;
    friend size_t qHash(const FrameKey& key, size_t seed = 0) noexcept
    {
        // Keys of one length differ in their units; the length only separates "\0TT2" from
        // "TT2", which is rare enough to share a hash.
        return qHash(key.units_, seed);
    }

private:
    FrameKey(quint64 units, int size) : units_(units), size_(size) {}
    template <typename Id>
    static std::optional<FrameKey> folded(Id id);

    quint64 units_ = 0; // the folded id's UTF-16 units, the first in the highest 16 bits
    int size_ = 0;
};

enum class Conversion {
    Text,       // TagDataAsString of the payload
    Number,     // the text's leading number
    NumberPair, // "7/12": number before the first "/", count after it
    Genre,      // "(17)" through the genre table, any other text unchanged
    Flag,       // true when the text reads as the number 1
    Comment,    // createAMLSO appended to Comments
    Lyrics,     // createAMLSO appended to Lyrics
    Picture,    // createPicture appended to artwork
    EndOfTag,   // an "ID3" frame id ends the frame walk
};

struct FrameRow {
    const char* id22;      // the 3-character id of an ID3v2.2 tag
    const char* id23;      // the 4-character id of an ID3v2.3/2.4 tag
    const char* id23Other; // a second 2.3/2.4 id for the same field, or nullptr
    Conversion conversion;
    QString AudioMetaData::*text = nullptr;
    qint32 AudioMetaData::*number = nullptr;
    qint32 AudioMetaData::*count = nullptr;
    bool AudioMetaData::*flag = nullptr;
};

// The rows in the order they are tried; ids compare ignoring case, whatever the tag's version.
const std::array<FrameRow, 20>& frameTable();
// The first row that holds the id of key, or nullptr (also for no key).
const FrameRow* findFrame(const std::optional<FrameKey>& key);
const FrameRow* findFrame(QStringView id);

} // namespace metadata::AudioID3
