// libFuzzer target: the ID3 tag writer over any bytes, as a user's file. The bytes go into a
// file, which is read as the program reads an audio file; the object read (or, when the read
// found no ID3 tag, a new one) is written back in each ID3v2 version, with its title kept and
// with a new title, and then as an ID3v1 block. Every write starts from the bytes given.
//
// A finding is a crash, a sanitizer report, a leak or a hang, and also: a write that fails
// but leaves the file changed; an ID3v2 write whose file is not a tag of the version written
// followed by exactly the audio of the old file; a new title that does not read back; an ID3v1
// write whose file does not end with the block.

#include "metadata/audio/AudioMetaData.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>

using metadata::AudioMetaData;

namespace {

const QString kNewTitle = QStringLiteral("A new title \u00e9\u4e2d");

// The folder of the scratch file every write goes to; it lives as long as the process. The
// writer syncs each file it rewrites to the disk: in a folder held in memory (/dev/shm) the
// syncs cost nothing and the runs go some twenty times faster.
QTemporaryDir& scratchFolder()
{
    static const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    static QTemporaryDir folder(base + QStringLiteral("/zvfuzzwrite.XXXXXX"));
    return folder;
}

const QString& scratchPath()
{
    static const QString path = scratchFolder().filePath(QStringLiteral("input.mp3"));
    return path;
}

// A failed check ends the run as a finding, without leaving the scratch folder behind.
void check(bool condition)
{
    if (!condition) {
        scratchFolder().remove();
        std::abort();
    }
}

bool putFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a write keeps of the old file behind the new tag: after an ID3v2 tag, what follows it
// (its size field read as the reader reads it: plain when a byte has its top bit set, else
// syncsafe); with an ID3v1 block at the end, all but that block; otherwise the whole file.
QByteArray keptAudio(const QByteArray& input)
{
    if (input.size() >= 10 && input.first(3).compare("ID3", Qt::CaseInsensitive) == 0) {
        const QByteArray field = input.sliced(6, 4);
        const bool plain = std::any_of(field.cbegin(), field.cend(), [](char c) { return uchar(c) >= 0x80; });
        qint64 size = 0;
        for (const char c : field)
            size = plain ? size << 8 | uchar(c) : size << 7 | uchar(c);
        return input.mid(10 + size);
    }
    if (input.size() >= 128 && input.sliced(input.size() - 128, 3).compare("TAG", Qt::CaseInsensitive) == 0)
        return input.chopped(128);
    return input;
}

// The object to write: what the read of the file gave when it is an ID3 tag, else a new tag.
std::unique_ptr<AudioMetaData> tagsToWrite(const QString& path, qint32 majorVersion, qint32 minorVersion)
{
    auto tags = std::make_unique<AudioMetaData>(path);
    if (tags->MetaDataKind() != AudioMetaData::KindID3)
        tags = std::make_unique<AudioMetaData>(AudioMetaData::KindID3, majorVersion, minorVersion);
    tags->TAGMajorVersion = majorVersion;
    tags->TAGMinorVersion = minorVersion;
    return tags;
}

// Puts input into the file, reads it, writes the tag in the version given (with the new title
// when asked) and returns the file's bytes after a write that succeeded. A write that failed
// must have left the file as it was.
std::optional<QByteArray> writtenOver(const QString& path, const QByteArray& input, qint32 majorVersion,
                                      qint32 minorVersion, bool newTitle)
{
    if (!putFile(path, input))
        return std::nullopt;
    const std::unique_ptr<AudioMetaData> tags = tagsToWrite(path, majorVersion, minorVersion);
    if (newTitle)
        tags->Title = kNewTitle;
    bool written = false;
    try {
        written = tags->WriteTo(path);
    } catch (const std::runtime_error&) {
        // An old tag that claims more than the file holds is refused before anything is written.
    }
    const QByteArray output = fileBytes(path);
    if (!written) {
        check(output == input);
        return std::nullopt;
    }
    return output;
}

void writeID3v2(const QString& path, const QByteArray& input, qint32 version, bool newTitle)
{
    const std::optional<QByteArray> output = writtenOver(path, input, 2, version, newTitle);
    if (!output)
        return;
    // The header, the frames and padding of the declared size, then what the old file kept.
    check(output->size() >= 10 && output->startsWith("ID3") && output->at(3) == char(version));
    qint64 tagSize = 0;
    for (int i = 6; i < 10; ++i) {
        check((uchar(output->at(i)) & 0x80) == 0);
        tagSize = tagSize << 7 | uchar(output->at(i));
    }
    check(10 + tagSize <= output->size());
    check(output->sliced(10 + tagSize) == keptAudio(input));

    const AudioMetaData back(path);
    check(back.MetaDataKind() == AudioMetaData::KindID3 && back.TAGMinorVersion == version);
    // The title frame, where the read back reached it, holds the new title.
    const QString titleId = version == 2 ? QStringLiteral("TT2") : QStringLiteral("TIT2");
    if (newTitle && back.AllTags->hasKey(titleId))
        check(back.Title == kNewTitle);
}

void writeID3v1(const QString& path, const QByteArray& input)
{
    const std::optional<QByteArray> output = writtenOver(path, input, 1, 1, true);
    if (output)
        check(output->size() >= 128 && output->sliced(output->size() - 128).startsWith("TAGA new title"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The fuzzer's own bytes, not a copy: an input of tens of megabytes is held once more only
    // by the file read back after each write.
    const QByteArray input =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString& path = scratchPath();
    for (const qint32 version : {2, 3, 4}) {
        writeID3v2(path, input, version, false);
        writeID3v2(path, input, version, true);
    }
    writeID3v1(path, input);
    return 0;
}
