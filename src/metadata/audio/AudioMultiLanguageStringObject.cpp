/*
 * Stores a comment or lyrics text with its frame's language and description bytes as given, with
 * no decoding.
 */
#include "metadata/audio/AudioMultiLanguageStringObject.h"

namespace metadata {

AudioMultiLanguageStringObject::AudioMultiLanguageStringObject(const QString& text,
                                                               const QByteArray& language,
                                                               const QByteArray& description)
    : Language(language), value(text), Description(description)
{
}

} // namespace metadata
