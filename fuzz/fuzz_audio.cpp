// Feeds arbitrary bytes to the audio tag reader as if they were a file's content, read as the
// rename filters read a file (the dump flag off). Every container it knows is reached through
// the same detection the program uses. A finding is a crash, a sanitizer report, a leak, a hang
// or an allocation past the fuzzer's memory limit.

#include "metadata/audio/AudioMetaData.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The fuzzer's own bytes, not a copy: an input of tens of megabytes is held once, and a
    // read one byte past its end meets the sanitizer rather than a copy's terminating zero.
    const QByteArray input =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    metadata::AudioMetaData tags;
    tags.ReadBytes(input, QStringLiteral("fuzz_input.mp3"), false);
    // Touch every result so a bad string or list shows up here.
    qsizetype total = tags.Title.size() + tags.Comments.size() + tags.Lyrics.size();
    for (const metadata::AudioPictureObject& picture : tags.artwork)
        total += picture.RAWPictureData.size() + picture.Description.size();
    for (int i = 0; i < tags.AllTags->count(); ++i)
        total += tags.TagText(tags.AllTags->key(i)).size();
    return total < 0 ? 1 : 0;
}
