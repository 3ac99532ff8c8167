#include "metadata/audio/AudioMultiLanguageStringObject.h"

namespace metadata {

AudioMultiLanguageStringObject::AudioMultiLanguageStringObject(const QString& value,
                                                               const QByteArray& language,
                                                               const QByteArray& description)
    : Language(language), value(value), Description(description)
{
}

} // namespace metadata
