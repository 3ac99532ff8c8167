// Feeds arbitrary bytes to the audio tag reader as if they were a file's content. Every
// container it knows is reached through the same detection the program uses.

#include "metadata/audio/AudioMetaData.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    metadata::AudioMetaData tags;
    tags.ReadBytes(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)),
                   QStringLiteral("fuzz_input.mp3"));
    return 0;
}
