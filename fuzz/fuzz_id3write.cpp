// libFuzzer target: the ID3 tag writer over any bytes, as a user's file. The bytes go into a
// file, which is read as the program reads an audio file; the object read (or, when the read
// found no ID3 tag, a new one) is written back in each ID3v2 version, with its title kept and
// with a new title, and then as an ID3v1 block. Every write starts from the bytes given.
//
// The writer copies the audio a megabyte at a time, which an input of a few kilobytes never
// fills: some inputs are lengthened by more than a megabyte first, their audio going on with
// the input's own bytes over and over (before the ID3v1 block, where one ends the input). A
// byte lost or doubled where a chunk ends then shifts all that follows. Few inputs are
// lengthened: each costs the fuzzer tens of times what an input of a few kilobytes costs.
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

// A file's bytes as they stand, mapped rather than read while this lives: the files of a
// lengthened input are megabytes, which a read would copy at every look.
class FileBytes {
public:
    explicit FileBytes(const QString& path) : file_(path)
    {
        if (!file_.open(QIODevice::ReadOnly) || file_.size() == 0)
            return;
        if (const uchar* data = file_.map(0, file_.size())) {
            bytes_ = QByteArrayView(data, file_.size());
        } else {
            read_ = file_.readAll();
            bytes_ = read_;
        }
    }
    QByteArrayView bytes() const { return bytes_; }

private:
    QFile file_;
    QByteArray read_;
    QByteArrayView bytes_;
};

bool endsWithID3v1(QByteArrayView input)
{
    return input.size() >= 128 && input.sliced(input.size() - 128, 3).compare("TAG", Qt::CaseInsensitive) == 0;
}

// Whether the input is lengthened: one in 64, by a checksum of its bytes (FNV-1a), so that
// a mutation of a lengthened input is lengthened no more often than any other input, and the
// fuzzer's corpus does not fill with them. It is lengthened by a chunk and a few bytes,
// whatever its tag claims.
bool lengthens(QByteArrayView input)
{
    quint32 hash = 2166136261u;
    for (const char c : input)
        hash = (hash ^ uchar(c)) * 16777619u;
    return hash % 64 == 0;
}
constexpr qsizetype kLengthenedBy = (1 << 20) + 4099;

QByteArray lengthened(const QByteArray& input)
{
    const QByteArray block = endsWithID3v1(input) ? input.last(128) : QByteArray();
    // An input that is nothing but the block repeats the block.
    const QByteArray repeated = input.size() > block.size() ? input.chopped(block.size()) : input;
    const qsizetype size = repeated.size() + kLengthenedBy;
    // Doubled, not added to piece by piece: the bytes still repeat at the input's length.
    QByteArray bytes = repeated;
    bytes.reserve(size + block.size());
    while (bytes.size() < size)
        bytes += QByteArrayView(bytes).first(std::min(bytes.size(), size - bytes.size()));
    return bytes + block;
}

// What a write keeps of the old file behind the new tag: after an ID3v2 tag, what follows it
// (its size field read as the reader reads it: plain when a byte has its top bit set, else
// syncsafe); with an ID3v1 block at the end, all but that block; otherwise the whole file.
QByteArrayView keptAudio(QByteArrayView input)
{
    if (input.size() >= 10 && input.first(3).compare("ID3", Qt::CaseInsensitive) == 0) {
        const QByteArrayView field = input.sliced(6, 4);
        const bool plain = std::any_of(field.cbegin(), field.cend(), [](char c) { return uchar(c) >= 0x80; });
        qint64 size = 0;
        for (const char c : field)
            size = plain ? size << 8 | uchar(c) : size << 7 | uchar(c);
        return 10 + size < input.size() ? input.sliced(10 + size) : QByteArrayView();
    }
    if (endsWithID3v1(input))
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
// when asked) and says whether the write succeeded; output then holds the file's bytes. A write
// that failed must have left the file as it was.
bool writtenOver(const QString& path, const QByteArray& input, qint32 majorVersion, qint32 minorVersion,
                 bool newTitle, std::optional<FileBytes>& output)
{
    if (!putFile(path, input))
        return false;
    const std::unique_ptr<AudioMetaData> tags = tagsToWrite(path, majorVersion, minorVersion);
    if (newTitle)
        tags->Title = kNewTitle;
    bool written = false;
    try {
        written = tags->WriteTo(path);
    } catch (const std::runtime_error&) {
        // An old tag that claims more than the file holds is refused before anything is written.
    }
    output.emplace(path);
    if (!written) {
        check(output->bytes() == input);
        return false;
    }
    return true;
}

void writeID3v2(const QString& path, const QByteArray& input, qint32 version, bool newTitle)
{
    std::optional<FileBytes> file;
    if (!writtenOver(path, input, 2, version, newTitle, file))
        return;
    const QByteArrayView output = file->bytes();
    // The header, the frames and padding of the declared size, then what the old file kept.
    check(output.size() >= 10 && output.startsWith("ID3") && output.at(3) == char(version));
    qint64 tagSize = 0;
    for (int i = 6; i < 10; ++i) {
        check((uchar(output.at(i)) & 0x80) == 0);
        tagSize = tagSize << 7 | uchar(output.at(i));
    }
    check(10 + tagSize <= output.size());
    check(output.sliced(10 + tagSize) == keptAudio(input));

    const AudioMetaData back(path);
    check(back.MetaDataKind() == AudioMetaData::KindID3 && back.TAGMinorVersion == version);
    // The title frame, where the read back reached it, holds the new title.
    const QString titleId = version == 2 ? QStringLiteral("TT2") : QStringLiteral("TIT2");
    if (newTitle && back.AllTags->hasKey(titleId))
        check(back.Title == kNewTitle);
}

void writeID3v1(const QString& path, const QByteArray& input)
{
    std::optional<FileBytes> file;
    if (writtenOver(path, input, 1, 1, true, file))
        check(file->bytes().size() >= 128 && file->bytes().last(128).startsWith("TAGA new title"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The fuzzer's own bytes, not a copy: an input of tens of megabytes is not held again.
    const QByteArray given =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QByteArray input = lengthens(given) ? lengthened(given) : given;
    const QString& path = scratchPath();
    for (const qint32 version : {2, 3, 4}) {
        writeID3v2(path, input, version, false);
        writeID3v2(path, input, version, true);
    }
    writeID3v1(path, input);
    return 0;
}
