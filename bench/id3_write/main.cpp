// Times AudioMetaData::WriteTo on a generated MP3: the in-place path (the new frames fit the old
// tag) against the whole-file rewrite through a new file in the same folder, and prints
// milliseconds per write, megabytes per second and the peak memory of the process. Then it reads
// and writes back, unchanged, ID3v2.3 tags of 5,000 to 40,000 one-byte frames, each with an id of
// its own, and prints the time of the read and of the write: the writer finds each id's frames
// through an index made once per write, so the write grows linearly with the frames (at most 1 s
// for 40,000).
// Usage: bench_id3_write [audio megabytes, default 20] [writes per path, default 20].

#include "../common/Id3Bytes.h"
#include "metadata/audio/AudioMetaData.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {

using bench::syncsafe;

// An ID3v2.3 tag of 4096 bytes (one title frame and padding), then the audio.
QByteArray mp3File(qint64 audioBytes)
{
    const QByteArray title = QByteArray("\0Title", 6);
    QByteArray frames = QByteArray("TIT2") + QByteArray("\0\0\0\x06\0\0", 6) + title;
    frames = frames.leftJustified(4096, '\0');
    QByteArray audio(audioBytes, '\x55');
    audio[0] = '\xFF';
    audio[1] = '\xFB';
    return QByteArray("ID3\x03\0\0", 6) + syncsafe(4096) + frames + audio;
}

// An ID3v2.3 tag of frameCount one-byte frames with the ids "Z000", "Z001", ... (letters and
// digits, none of them a frame the reader maps to a field) and 256 bytes of padding, where the
// title and year frames that a write adds fit, then audioBytes of audio. The audio gives the
// read's budget room for every frame.
QByteArray distinctFramesFile(int frameCount, qint64 audioBytes)
{
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QByteArray frames;
    frames.reserve(frameCount * 11);
    for (int i = 0; i < frameCount; ++i) {
        frames += 'Z';
        frames += digits[i / (36 * 36) % 36];
        frames += digits[i / 36 % 36];
        frames += digits[i % 36];
        frames += QByteArray("\0\0\0\x01\0\0x", 7);
    }
    frames += QByteArray(256, '\0');
    QByteArray audio(audioBytes, '\x55');
    audio[0] = '\xFF';
    audio[1] = '\xFB';
    return QByteArray("ID3\x03\0\0", 6) + syncsafe(quint32(frames.size())) + frames + audio;
}

// Reads each tag of distinct frames and writes it back as it was read.
bool writeBackDistinctFrames(const QString& path)
{
    for (const int frameCount : {5000, 10000, 20000, 40000}) {
        {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(distinctFramesFile(frameCount, 16 * 1024 * 1024)) < 0)
                return false;
        }
        QElapsedTimer timer;
        timer.start();
        metadata::AudioMetaData tags(path);
        const double readMs = double(timer.nsecsElapsed()) / 1e6;
        const int kept = tags.AllTags ? tags.AllTags->count() : 0;
        timer.restart();
        const bool written = tags.WriteTo(path);
        const double writeMs = double(timer.nsecsElapsed()) / 1e6;
        std::printf("%6d distinct frames: read %8.2f ms (%d frames kept), written back %8.2f ms%s\n",
                    frameCount, readMs, kept, writeMs,
                    written ? "" : qPrintable(QStringLiteral(", FAILED with error %1").arg(tags.Error)));
    }
    return true;
}

long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 20;
    const int writes = argc > 2 ? QByteArray(argv[2]).toInt() : 20;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.mp3"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(mp3File(megabytes * 1024 * 1024)) < 0)
            return 1;
    }
    std::printf("file: %lld MB of audio behind a 4096-byte ID3v2.3 tag, %d writes per path\n",
                static_cast<long long>(megabytes), writes);

    for (const bool fits : {true, false}) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < writes; ++i) {
            metadata::AudioMetaData tags(path);
            tags.Title = QStringLiteral("Title %1").arg(i);
            if (!fits) // a frame too big for the old tag (and for the one the last write made)
                tags.AllTags->set(QStringLiteral("TXXX"), QByteArray(8192 + 2 * i, 'x'));
            if (!tags.WriteTo(path)) {
                std::printf("write failed, error %d\n", tags.Error);
                return 1;
            }
        }
        const double ms = double(timer.nsecsElapsed()) / 1e6 / writes;
        if (fits)
            std::printf("in place:    %9.2f ms per write\n", ms);
        else
            std::printf("whole file:  %9.2f ms per write, %.1f MB of file per second\n", ms,
                        double(megabytes) / (ms / 1000.0));
    }
    // The generated file is held twice while it is made; that sets most of this figure.
    std::printf("peak memory: %ld KB\n", peakRssKb());
    if (!writeBackDistinctFrames(dir.filePath(QStringLiteral("frames.mp3"))))
        return 1;
    return 0;
}
