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
#include <QFileInfo>
#include <QHashFunctions>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sanitizer/asan_interface.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The file an input stands for: the input's bytes, where each run (the marker F5 "RUN", a count
// of three bytes, most significant first, a length byte k and k bytes) stands for its k bytes
// repeated count times. A run cut short by the input's end stays as it is. The file stops at
// kLargestFile bytes: sixteen read buffers, room for a thousand far reads scattered wide enough
// that the stream takes the file whole, and for a dozen frames larger than a buffer. An input
// costs about what its file's bytes and entries cost to read four times over, so a larger file
// buys no reach, only fewer inputs.
//
// Why a run over the seeds tries some 50 inputs a second where the audio target tries
// thousands: the seeds stand for what only a large file has, tens of thousands of entries (frames,
// rationals, chunks) or walks spaced wider than a read buffer, and each is read four times under
// the sanitizers, every entry allocating what it keeps and its result text. Making the file is
// not what costs, once its block is made only once (fileOf): an input of 800 KB of zeros (an
// "mdat" before its "moov") takes about 9 ms, one of 100 KB holding 2,300 frames 40 to 70 ms.
// Capping the file at 256 KiB or 128 KiB took the run over the seeds from 41 to 44 or 55 inputs a
// second and lost the reach of the seeds that need more (the whole-file read after a thousand
// far reads, a tag passed over once the budget is spent), so the cap stays where that reach
// needs it.
constexpr qsizetype kLargestFile = 1024 * 1024;
constexpr QByteArrayView kRunMarker("\xF5RUN", 4);

// Writes the file an input stands for into out, where out is not null, and gives its size: the
// file is made in one block, each run copied from what it has written already, so an input of
// megabytes costs a few copies of them.
qsizetype expand(QByteArrayView input, char* out)
{
    constexpr qsizetype kRunHead = kRunMarker.size() + 3 + 1;
    qsizetype size = 0;
    const auto put = [&](QByteArrayView bytes, qsizetype count) {
        const qsizetype want = qMin(bytes.size() * count, kLargestFile - size);
        if (out && want > 0) {
            char* const start = out + size;
            qsizetype done = qMin(want, bytes.size());
            std::memcpy(start, bytes.data(), size_t(done));
            for (; done < want; done *= 2)
                std::memcpy(start + done, start, size_t(qMin(done, want - done)));
        }
        size += qMax<qsizetype>(0, want);
    };
    qsizetype at = 0;
    while (at < input.size() && size < kLargestFile) {
        const qsizetype run = input.indexOf(kRunMarker, at);
        if (run < 0 || input.size() - run < kRunHead) {
            put(input.sliced(at), 1);
            break;
        }
        put(input.sliced(at, run - at), 1);
        const auto byte = [&input](qsizetype i) { return qsizetype(uchar(input.at(i))); };
        const qsizetype count = byte(run + 4) << 16 | byte(run + 5) << 8 | byte(run + 6);
        const QByteArrayView pattern = input.sliced(run + kRunHead, qMin(byte(run + 7), input.size() - run - kRunHead));
        put(pattern, count);
        at = run + kRunHead + pattern.size();
    }
    return size;
}

// The file's bytes: an input without a run is the fuzzer's own bytes, held in a block of exactly
// their size; the file an input with runs stands for is made in one block of kLargestFile bytes
// kept for the whole run, whose bytes past the file are poisoned for the address sanitizer, so
// that a read past the file's end is a report in both. A block of its own for each input cost a
// mapping of a mebibyte made and unmade each time, with the page faults and the flushes of the
// address translations that go with it: more than the reads of most inputs.
QByteArray fileOf(const uint8_t* data, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (!input.contains(kRunMarker))
        return QByteArray::fromRawData(input.data(), input.size());
    static char* const block = new char[kLargestFile];
    const qsizetype length = expand(input, nullptr);
    ASAN_UNPOISON_MEMORY_REGION(block, size_t(length));
    expand(input, block);
    ASAN_POISON_MEMORY_REGION(block + length, size_t(kLargestFile - length));
    return QByteArray::fromRawData(block, length);
}

// A value as a result text holds it: a short one whole, a longer one by its length, its first
// bytes and a hash of all of it, so that the text of a read that keeps megabytes stays small and
// is made in the time of a pass over them.
QByteArray shown(QByteArrayView bytes)
{
    constexpr qsizetype kWhole = 256;
    if (bytes.size() <= kWhole)
        return bytes.toByteArray();
    return QByteArray::number(bytes.size()) + " bytes, " + bytes.first(kWhole).toByteArray().toHex() + "..., hash "
           + QByteArray::number(quint64(qHashBits(bytes.data(), size_t(bytes.size()))), 16);
}

QByteArray shownText(const QString& text)
{
    return shown(QByteArrayView(reinterpret_cast<const char*>(text.utf16()), text.size() * 2));
}

// One text of everything a read leaves in the audio reader's results.
QByteArray audioResults(const metadata::AudioMetaData& tags)
{
    QByteArray out;
    const auto add = [&out](const QString& text) { out += shownText(text) + '\n'; };
    const auto addBytes = [&out](const QByteArray& bytes) { out += shown(bytes) + '\n'; };
    for (const QString* text : {&tags.Album, &tags.Artist, &tags.Genre, &tags.Title, &tags.Composer, &tags.Grouping,
                                &tags.EncoderUsed, &tags.Publisher, &tags.Copyright, &tags.ModifiedBy,
                                &tags.AlbumArtist})
        add(*text);
    for (const qint32 number : {tags.Year, tags.TrackNumber, tags.TAGMajorVersion, tags.TAGMinorVersion,
                                tags.TAGBugVersion, tags.DiskNumber, tags.TrackCount, tags.DiskCount, tags.Error,
                                tags.FileFlags, tags.BeatsPerMInute, qint32(tags.Compilation), tags.MetaDataKind(),
                                // where a walk ended at its bound: the two reads end theirs alike,
                                // also where what they kept agrees
                                qint32(tags.cutShort())})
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
            // The bytes of an ID3 frame as they are; any other value as it is shown.
            const QVariant value = tags.AllTags->value(key);
            if (value.typeId() == QMetaType::QByteArray)
                addBytes(value.toByteArray());
            else
                add(metadata::AudioTagDictionary::valueText(value));
        }
    }
    return out;
}

// One text of everything a read leaves in the photo reader's results.
QByteArray photoResults(const metadata::ExifInfo& info)
{
    QByteArray out = (info.ExifError + QLatin1Char('\n') + info.IPTCError + QLatin1Char('\n')).toUtf8()
                     + shown(info.XMPMetadata) + '\n';
    for (const metadata::TagDict* dict : {&info.ExifDict, &info.IPTCDict}) {
        for (int i = 0; i < dict->count(); ++i)
            out += shownText(dict->key(i)) + '\n' + shownText(dict->valueAt(i)) + '\n';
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
    // One file, rewritten for each input and held in memory (a file without a folder, which the
    // readers open by its name under /proc), as a file system's cache holds a file just written:
    // the readers read it through a descriptor as they read any file. Truncating and writing a
    // file on a disk took three quarters of the time of a small input, more than its four reads.
    static const int fd = ::memfd_create("fuzz_input", MFD_CLOEXEC);
    if (fd < 0)
        std::abort();
    static const QString path = QStringLiteral("/proc/self/fd/%1").arg(fd);
    static const QString name = QFileInfo(path).fileName();
    const QByteArray input = fileOf(data, size);
    for (qsizetype done = 0; done < input.size();) {
        const ssize_t n = ::pwrite(fd, input.constData() + done, size_t(input.size() - done), off_t(done));
        if (n <= 0)
            std::abort();
        done += n;
    }
    if (::ftruncate(fd, off_t(input.size())) != 0)
        std::abort();

    metadata::AudioMetaData fromFile;
    fromFile.Read(path);
    metadata::AudioMetaData fromMemory;
    fromMemory.ReadBytes(input, name);
    mustAgree("audio", audioResults(fromFile), audioResults(fromMemory));

    metadata::ExifInfo photoFromFile;
    photoFromFile.setDebugLog(false);
    photoFromFile.ProcessFile(path);
    metadata::ExifInfo photoFromMemory;
    photoFromMemory.setDebugLog(false);
    photoFromMemory.processBytes(input, name);
    mustAgree("photo", photoResults(photoFromFile), photoResults(photoFromMemory));
    return 0;
}
