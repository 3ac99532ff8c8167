#pragma once
// A comment or lyrics text with the language and description of an ID3v2 comment or lyrics
// frame: the element type of AudioMetaData::Comments and AudioMetaData::Lyrics.
//
// Language and Description hold the frame's bytes as they stand, not decoded (a description
// from a UTF-16 frame keeps its byte-order mark), so the tag writer can put them back
// unchanged; both are empty for every other container. value is the decoded text.

#include <QByteArray>
#include <QString>

namespace metadata {

class AudioMultiLanguageStringObject {
public:
    AudioMultiLanguageStringObject() = default;
    AudioMultiLanguageStringObject(const QString& text, const QByteArray& language,
                                   const QByteArray& description);

    QByteArray Language;
    QString value;
    QByteArray Description;
};

} // namespace metadata

// Its members move by their bytes, so a long list grows without copying every element.
Q_DECLARE_TYPEINFO(metadata::AudioMultiLanguageStringObject, Q_RELOCATABLE_TYPE);
