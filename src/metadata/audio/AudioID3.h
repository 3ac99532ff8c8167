#pragma once
// The ID3 frame table that the reader (AudioID3.cpp) and the tag writer share: which frame ids
// fill which AudioMetaData field, in the 2.2 form and the 2.3/2.4 forms, and how the frame's
// text becomes the field's value.

#include "metadata/audio/AudioMetaData.h"

#include <QByteArray>
#include <QStringView>
#include <array>

namespace metadata::AudioID3 {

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
// The first row whose ids hold id, or nullptr.
const FrameRow* findFrame(QStringView id);

} // namespace metadata::AudioID3
