// Times AudioMetaData::WriteTo on a generated MP3: the in-place path (the new frames fit the old
// tag) against the whole-file rewrite through a new file in the same folder, and prints
// milliseconds per write, megabytes per second and the peak memory of the process.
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
    return 0;
}
