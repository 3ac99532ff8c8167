// Feeds arbitrary bytes to the audio and the photo reader twice: from a file, as the program
// reads, and from memory, as fuzz_audio and fuzz_photo do, and stops at the first difference
// between the two results. A read from a file goes through the byte stream's two read buffers,
// the small windows of far reads, the whole-file read of a small file and the resynchronising
// stream over a file's buffers, none of which a read from memory reaches; the seeds are large
// enough to reach them (far and scattered values, walks of entries spaced farther apart than a
// small window, a tag flagged unsynchronised as a whole). An input may stand for a file larger
// than itself (fileOf), so that a short input reaches what only a large file has: frames and
// values farther apart than a read buffer holds, a tag that a walk passes over in large steps
// once the read's budget is spent. A finding is a difference, a crash, a sanitizer report, a leak
// or a hang.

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
#include <memory>
#include <unistd.h>

namespace {

// The file an input stands for: the input's bytes, where each run (the marker F5 "RUN", a count
// of three bytes, most significant first, a length byte k and k bytes) stands for its k bytes
// repeated count times. A run cut short by the input's end stays as it is. The file stops at
// kLargestFile bytes, a few times what a read buffer and the windows of far reads take.
constexpr qsizetype kLargestFile = 4 * 1024 * 1024;
constexpr QByteArrayView kRunMarker("\xF5RUN", 4);

QByteArray expanded(QByteArrayView input)
{
    constexpr qsizetype kRunHead = kRunMarker.size() + 3 + 1;
    QByteArray file;
    qsizetype at = 0;
    while (at < input.size() && file.size() < kLargestFile) {
        const qsizetype run = input.indexOf(kRunMarker, at);
        if (run < 0 || input.size() - run < kRunHead) {
            file += input.sliced(at);
            break;
        }
        file += input.sliced(at, run - at);
        const auto byte = [&input](qsizetype i) { return qsizetype(uchar(input.at(i))); };
        const qsizetype count = byte(run + 4) << 16 | byte(run + 5) << 8 | byte(run + 6);
        const QByteArrayView pattern = input.sliced(run + kRunHead, qMin(byte(run + 7), input.size() - run - kRunHead));
        if (!pattern.isEmpty())
            file += pattern.toByteArray().repeated(qMin(count, (kLargestFile - file.size()) / pattern.size() + 1));
        at = run + kRunHead + pattern.size();
    }
    file.truncate(kLargestFile);
    return file;
}

// The file's bytes held in a block of exactly their size, as the fuzzer holds its input, so that
// a read past their end is a sanitizer report: an input without a run is the fuzzer's own bytes.
struct FileBytes {
    std::unique_ptr<char[]> block;
    QByteArray bytes;
};

FileBytes fileOf(const uint8_t* data, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    FileBytes file;
    if (!input.contains(kRunMarker)) {
        file.bytes = QByteArray::fromRawData(input.data(), input.size());
        return file;
    }
    const QByteArray whole = expanded(input);
    file.block = std::make_unique<char[]>(size_t(whole.size()));
    std::copy(whole.cbegin(), whole.cend(), file.block.get());
    file.bytes = QByteArray::fromRawData(file.block.get(), whole.size());
    return file;
}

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
    const FileBytes file = fileOf(data, size);
    const QByteArray& input = file.bytes;
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            std::abort();
        for (qsizetype done = 0; done < input.size();) {
            const ssize_t n = ::write(fd, input.constData() + done, size_t(input.size() - done));
            if (n <= 0)
                std::abort();
            done += n;
        }
        ::close(fd);
    }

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
