// Reads the tags of generated audio files with AudioMetaData::Read in one process and prints
// files per second and memory, next to mutagen (python3-mutagen) reading the same files in
// the same run. Usage: bench_audio_read [files per kind, default 1000].
//
// MP3: ID3v2.3 with 20 frames, every second file with a 500 KB cover picture.

#include "metadata/audio/AudioMetaData.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstdio>
#include <sys/resource.h>

namespace {

QByteArray syncsafe(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[3 - i] = char((v >> (7 * i)) & 0x7F);
    return b;
}

QByteArray be32(quint32 v)
{
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b;
}

QByteArray id3Frame(const QByteArray& id, const QByteArray& payload)
{
    return id + be32(quint32(payload.size())) + QByteArray(2, '\0') + payload;
}

QByteArray mp3File(int index, bool withCover)
{
    static const char* const ids[] = {"TIT2", "TPE1", "TPE2", "TALB", "TRCK", "TYER", "TCON",
                                      "TCOM", "TENC", "TPOS", "TIT1", "TPUB", "TCOP", "TPE4",
                                      "TBPM", "TCMP", "TXXX", "TSSE"};
    QByteArray frames;
    for (const char* id : ids)
        frames += id3Frame(id, '\0' + QByteArray(id) + " text " + QByteArray::number(index));
    frames += id3Frame("COMM", QByteArray("\0eng\0", 5) + "a comment");
    if (withCover) {
        QByteArray cover = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(500 * 1024, char(index));
        frames += id3Frame("APIC", QByteArray("\0image/jpeg\0\x03\0", 14) + cover);
    } else {
        frames += id3Frame("USLT", QByteArray("\0eng\0", 5) + "some lyrics");
    }
    const QByteArray body = frames + QByteArray(256, '\0');
    return QByteArray("ID3\x03\0\0", 6) + syncsafe(quint32(body.size())) + body
           + QByteArray("\xFF\xFB\x90\x00", 4) + QByteArray(4096, '\0');
}

long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

long currentRssKb()
{
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLong() * 4 : 0;
}

struct Files {
    QString kind;
    QStringList paths;
    QString mutagenLoader; // a python expression over the name p
};

void measure(const Files& files)
{
    const long rssBefore = currentRssKb();
    long rssAfterTenth = 0;
    QElapsedTimer timer;
    timer.start();
    qint64 checksum = 0;
    for (int i = 0; i < files.paths.size(); ++i) {
        metadata::AudioMetaData tags;
        tags.Read(files.paths.at(i));
        checksum += tags.Title.size() + tags.artwork.size();
        if (i == files.paths.size() / 10)
            rssAfterTenth = currentRssKb();
    }
    const double ours = double(files.paths.size()) * 1000.0 / qMax<qint64>(1, timer.elapsed());
    const long rssAfter = currentRssKb();
    std::printf("%s: Read over %lld files: %.0f files/s (checksum %lld)\n", qPrintable(files.kind),
                static_cast<long long>(files.paths.size()), ours, static_cast<long long>(checksum));
    std::printf("%s: resident memory before %ld KB, after 10%% %ld KB, after all %ld KB, peak %ld KB\n",
                qPrintable(files.kind), rssBefore, rssAfterTenth, rssAfter, peakRssKb());

    const QString script = QStringLiteral(
        "import sys, time\n"
        "try:\n    import mutagen, mutagen.id3, mutagen.mp4, mutagen.asf\n"
        "except ImportError:\n    sys.exit(77)\n"
        "paths = sys.stdin.read().split('\\n')\n"
        "start = time.perf_counter()\n"
        "for p in paths:\n    t = %1\n"
        "print(len(paths) / (time.perf_counter() - start))\n")
                               .arg(files.mutagenLoader);
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script});
    python.write(files.paths.join(QLatin1Char('\n')).toUtf8());
    python.closeWriteChannel();
    if (!python.waitForFinished(600000) || python.exitCode() != 0) {
        std::printf("%s: mutagen not measured (%s)\n", qPrintable(files.kind),
                    python.exitCode() == 77 ? "python3-mutagen is not installed"
                                            : python.readAllStandardError().constData());
        return;
    }
    const double theirs = python.readAllStandardOutput().trimmed().toDouble();
    std::printf("%s: mutagen over the same files: %.0f files/s; ours is %.1fx\n",
                qPrintable(files.kind), theirs, theirs > 0 ? ours / theirs : 0.0);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? qMax(1, atoi(argv[1])) : 1000;
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fputs("cannot make a temporary folder\n", stderr);
        return 0;
    }

    Files mp3{QStringLiteral("MP3"), {}, QStringLiteral("mutagen.id3.ID3(p)")};
    for (int i = 0; i < count; ++i) {
        const QString path = dir.filePath(QStringLiteral("song%1.mp3").arg(i));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(mp3File(i, i % 2 == 0)) < 0)
            return 0;
        mp3.paths << path;
    }
    measure(mp3);
    return 0;
}
