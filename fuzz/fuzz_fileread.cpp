// Feeds arbitrary bytes to the audio and the photo reader twice: from a file, as the program
// reads, and from memory, as fuzz_audio and fuzz_photo do, and stops at the first difference
// between the two results. A read from a file goes through the byte stream's two read buffers,
// the small windows of far reads, the whole-file read of a small file and the resynchronising
// stream over a file's buffers, none of which a read from memory reaches; the seeds are large
// enough to reach them (far and scattered values, walks of entries spaced farther apart than a
// small window, a tag flagged unsynchronised as a whole). A finding is a difference, a crash, a
// sanitizer report, a leak or a hang.

#include "metadata/audio/AudioMetaData.h"
#include "metadata/photo/ExifInfo.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

// One text of everything a read leaves in the audio reader's results.
QByteArray audioResults(const metadata::AudioMetaData& tags)
{
    QByteArray out;
    const auto add = [&out](const QString& text) { out += text.toUtf8() + '\n'; };
    const auto addBytes = [&out](const QByteArray& bytes) { out += bytes.toHex() + '\n'; };
    for (const QString* text : {&tags.Album, &tags.Artist, &tags.Genre, &tags.Title, &tags.Composer, &tags.Grouping,
                                &tags.EncoderUsed, &tags.Publisher, &tags.Copyright, &tags.ModifiedBy,
                                &tags.AlbumArtist})
        add(*text);
    for (const qint32 number : {tags.Year, tags.TrackNumber, tags.TAGMajorVersion, tags.TAGMinorVersion,
                                tags.TAGBugVersion, tags.DiskNumber, tags.TrackCount, tags.DiskCount, tags.Error,
                                tags.FileFlags, tags.BeatsPerMInute, qint32(tags.Compilation), tags.MetaDataKind()})
        add(QString::number(number));
    for (const QList<metadata::AudioMultiLanguageStringObject>* list : {&tags.Comments, &tags.Lyrics}) {
        add(QString::number(list->size()));
        for (const metadata::AudioMultiLanguageStringObject& item : *list) {
            addBytes(item.Language);
            addBytes(item.Description);
            add(item.value);
        }
    }
    add(QString::number(tags.artwork.size()));
    for (const metadata::AudioPictureObject& picture : tags.artwork) {
        add(picture.Description);
        add(QString::number(picture.Type) + QLatin1Char(' ') + QString::number(picture.format));
        addBytes(picture.RAWPictureData);
    }
    if (tags.AllTags) {
        for (int i = 0; i < tags.AllTags->count(); ++i) {
            const QString key = tags.AllTags->key(i);
            add(key);
            add(metadata::AudioTagDictionary::valueText(tags.AllTags->value(key)));
        }
    }
    return out;
}

// One text of everything a read leaves in the photo reader's results.
QByteArray photoResults(const metadata::ExifInfo& info)
{
    QByteArray out = (info.ExifError + QLatin1Char('\n') + info.IPTCError + QLatin1Char('\n')).toUtf8()
                     + info.XMPMetadata.toHex() + '\n';
    for (const metadata::TagDict* dict : {&info.ExifDict, &info.IPTCDict}) {
        for (int i = 0; i < dict->count(); ++i)
            out += (dict->key(i) + QLatin1Char('\n') + dict->valueAt(i) + QLatin1Char('\n')).toUtf8();
        out += '\n';
    }
    return out;
}

void mustAgree(const char* reader, const QByteArray& fromFile, const QByteArray& fromMemory)
{
    if (fromFile == fromMemory)
        return;
    std::fprintf(stderr, "the %s reader reads the file otherwise than the same bytes in memory:\n"
                         "--- from the file\n%s\n--- from memory\n%s\n",
                 reader, fromFile.left(4096).constData(), fromMemory.left(4096).constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One file, rewritten for each input, in a folder of the process's own.
    static QTemporaryDir folder;
    static const QString path = QDir(folder.path()).filePath(QStringLiteral("fuzz_input.mp3"));
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            std::abort();
        for (size_t done = 0; done < size;) {
            const ssize_t n = ::write(fd, data + done, size - done);
            if (n <= 0)
                std::abort();
            done += size_t(n);
        }
        ::close(fd);
    }
    // The fuzzer's own bytes, not a copy, as in fuzz_audio and fuzz_photo.
    const QByteArray input =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    metadata::AudioMetaData fromFile;
    fromFile.Read(path);
    metadata::AudioMetaData fromMemory;
    fromMemory.ReadBytes(input, QStringLiteral("fuzz_input.mp3"));
    mustAgree("audio", audioResults(fromFile), audioResults(fromMemory));

    metadata::ExifInfo photoFromFile;
    photoFromFile.setDebugLog(false);
    photoFromFile.ProcessFile(path);
    metadata::ExifInfo photoFromMemory;
    photoFromMemory.setDebugLog(false);
    photoFromMemory.processBytes(input, QStringLiteral("fuzz_input.mp3"));
    mustAgree("photo", photoResults(photoFromFile), photoResults(photoFromMemory));
    return 0;
}
