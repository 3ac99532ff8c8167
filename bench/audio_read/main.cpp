// Reads the tags of audio files with AudioMetaData::Read in one process and prints files per
// second and memory, next to the I/O floor (open, read the first 64 KB and the last 128 bytes,
// close) and mutagen (python3-mutagen) reading the same files, all in the same run.
// Usage: bench_audio_read [files per kind, default 1000] [FILE...]; given files are read as
// one more group.
//        bench_audio_read --crafted [--mib N,...] [FOLDER [SHAPE...]]
// reads the hostile files of the reader's tests (CraftedAudio.h: nested claims, tiny entries,
// one large value, entries passed over by their headers, entries passed over a little more than
// 32 bytes apart, and unsynchronised tags of frames larger than a read buffer) at 10 MB and
// 64 MB, or at the sizes in MiB given, each in a process of its own, and prints the time, the
// processor time, the read calls and bytes it took of the file, the longest time the read went
// without offering the other threads a turn (which the window waits, as the readers run on its
// thread) and the resident peak of each read against its bounds (0.5 s per 10 MB, or 0.25 s for
// entries passed over, and 0.1 s; a read call per 16 KB of the file and a thousand besides;
// 100 MB); with a folder, the files are written there and kept (for the fuzzer's seeds,
// zorvane-tags or zorvane-run), and with shapes named, only those are made. The crafted files
// also hold large values one after another (pictures of 1 MiB), whose longest gap between turns
// shows that turns come by the bytes read as well as by the entries.
//        bench_audio_read --sparse [FOLDER]
// reads the zeros shapes of the reader's tests (CraftedAudio.h: WAV and AIFF files of zeros, or
// of one chunk that claims 0x7FFFFFFF bytes and then zeros; MP4 files whose 64-bit "moov" or
// "udta" covers zeros) at 1 GiB, 16 GiB and 2^62 bytes, and their claims shapes (ID3 tags
// unsynchronised as a whole that claim 256 MiB: 64 WAV or AIFF chunks of them, 16 GiB; a tag
// whose first frame claims all of it), sparse files made in FOLDER (the temporary folder by
// default; its file system must take such lengths, as a memory file system does), each in a
// process of its own, and prints the same figures against fixed bounds whatever the length
// (0.25 s, a thousand read calls, 100 MB).
//
// MP3: ID3v2.3 with 20 frames, every second file with a 500 KB cover picture; and an MP3
// tagged by mutagen as the writer's tests make it (texts, a comment, a cover), copied.
// M4A: "ftyp", "moov" with "mvhd" and an "ilst" of 14 items, then "mdat".
// WMA: a Header Object with Content Description, File Properties and Extended Content
// Description (12 attributes) objects, then an empty Data Object.

#include "../common/Id3Bytes.h"
#include "../common/IoFloor.h"
#include "../common/ProcStatus.h"
#include "CraftedAudio.h"
#include "metadata/audio/AudioMetaData.h"
#include "metadata/stream/Yield.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstdio>
#include <functional>
#include <sys/resource.h>

namespace {

using bench::syncsafe;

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

QByteArray be32Atom(const QByteArray& type, const QByteArray& payload)
{
    return be32(quint32(8 + payload.size())) + type + payload;
}

QByteArray m4aFile(int index)
{
    const auto textItem = [](const QByteArray& name, const QByteArray& text) {
        return be32Atom(name, be32Atom("data", be32(1) + be32(0) + text));
    };
    QByteArray items;
    for (const char* name : {"\xA9nam", "\xA9" "ART", "\xA9" "alb", "\xA9grp", "\xA9" "day", "\xA9wrt",
                             "\xA9" "cmt", "\xA9too", "cprt", "\xA9lyr", "\xA9gen", "desc"})
        items += textItem(name, QByteArray(name).mid(1) + " text " + QByteArray::number(index));
    items += be32Atom("trkn", be32Atom("data", be32(0) + be32(0) + QByteArray::fromHex("0000000300090000")));
    items += be32Atom("disk", be32Atom("data", be32(0) + be32(0) + QByteArray::fromHex("000000010002")));
    const QByteArray meta = be32Atom("meta", be32(0) + be32Atom("hdlr", QByteArray(25, '\0'))
                                                 + be32Atom("ilst", items));
    const QByteArray mvhd = be32Atom("mvhd", QByteArray(12, '\0') + be32(1000) + be32(1000) + QByteArray(80, '\0'));
    return be32Atom("ftyp", QByteArray("M4A \0\0\0\0M4A mp42", 16)) + be32Atom("moov", mvhd + be32Atom("udta", meta))
           + be32Atom("mdat", QByteArray(4096, '\0'));
}

QByteArray le(quint64 v, int size)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

QByteArray guid(const char* text)
{
    const QByteArray raw = QByteArray::fromHex(QByteArray(text).replace('-', ""));
    QByteArray out;
    for (int i = 3; i >= 0; --i)
        out += raw.at(i);
    out += raw.at(5);
    out += raw.at(4);
    out += raw.at(7);
    out += raw.at(6);
    return out + raw.mid(8);
}

QByteArray utf16(const QByteArray& text)
{
    QByteArray out;
    for (char c : text)
        out += QByteArray(1, c) + '\0';
    return out + QByteArray(2, '\0');
}

QByteArray asfObject(const char* id, const QByteArray& body)
{
    return guid(id) + le(quint64(24 + body.size()), 8) + body;
}

QByteArray wmaFile(int index)
{
    const QByteArray number = QByteArray::number(index);
    const QList<QByteArray> texts{utf16("Title " + number), utf16("Author"), utf16("Copyright"),
                                  utf16("Description"), utf16("")};
    QByteArray content;
    for (const QByteArray& t : texts)
        content += le(quint64(t.size()), 2);
    for (const QByteArray& t : texts)
        content += t;
    QByteArray descriptors = le(12, 2);
    for (const char* name : {"WM/AlbumTitle", "WM/AlbumArtist", "WM/Composer", "WM/Genre", "WM/Year",
                             "WM/Publisher", "WMFSDKVersion", "WM/Lyrics", "WM/Mood", "WM/Conductor"}) {
        const QByteArray n = utf16(name);
        const QByteArray v = utf16(QByteArray(name) + " " + number);
        descriptors += le(quint64(n.size()), 2) + n + le(0, 2) + le(quint64(v.size()), 2) + v;
    }
    const QByteArray track = utf16("WM/TrackNumber");
    descriptors += le(quint64(track.size()), 2) + track + le(3, 2) + le(4, 2) + le(7, 4);
    const QByteArray vbr = utf16("IsVBR");
    descriptors += le(quint64(vbr.size()), 2) + vbr + le(2, 2) + le(4, 2) + le(0, 4);
    const QByteArray properties = QByteArray(16, '\0') + QByteArray(48, '\0') + le(2, 4) + le(0, 4) + le(0, 4) + le(0, 4);
    const QByteArray children = asfObject("75B22633-668E-11CF-A6D9-00AA0062CE6C", content)
                                + asfObject("8CABDCA1-A947-11CF-8EE4-00C00C205365", properties)
                                + asfObject("D2D0A440-E307-11D2-97F0-00A0C95EA850", descriptors);
    return guid("75B22630-668E-11CF-A6D9-00AA0062CE6C") + le(quint64(30 + children.size()), 8) + le(3, 4)
           + "\x01\x02" + children + guid("75B22636-668E-11CF-A6D9-00AA0062CE6C") + le(50, 8)
           + QByteArray(26, '\0');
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
    if (files.paths.isEmpty())
        return;
    bench::ioFloorFilesPerSecond(files.paths, 1); // warm the page cache
    const double floor = bench::ioFloorFilesPerSecond(files.paths, 3);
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
    std::printf("%s: Read over %lld files: %.0f files/s (checksum %lld); I/O floor %.0f files/s, ours is %.0f%% "
                "of it\n",
                qPrintable(files.kind), static_cast<long long>(files.paths.size()), ours,
                static_cast<long long>(checksum), floor, 100 * ours / floor);
    std::printf("%s: resident memory before %ld KB, after 10%% %ld KB, after all %ld KB, peak %ld KB\n",
                qPrintable(files.kind), rssBefore, rssAfterTenth, rssAfter, peakRssKb());

    const QString script = QStringLiteral(
        "import sys, time\n"
        "try:\n    import mutagen, mutagen.id3, mutagen.mp4, mutagen.asf\n"
        "except ImportError:\n    sys.exit(77)\n"
        "paths = sys.stdin.read().split('\\n')\n"
        "start = time.perf_counter()\n"
        "for p in paths:\n    try:\n        t = %1\n    except Exception:\n        pass\n"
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

// Run in a fresh process, so the peak is this read's alone: reads the file once and prints
// the time, what was kept and the resident peak, against the bounds of a hostile file: the
// given seconds per 10 MB and 0.1 s, and 100 MB resident; with fixed bounds (a sparse file of
// any length), 0.25 s and a thousand read calls whatever the file's length.
int readCrafted(const QString& path, const QString& label, double secondsPer10MB, bool fixedBounds = false)
{
    const long peakBefore = bench::statusKb("VmHWM");
    const qint64 cpuBefore = bench::cpuMs();
    const qint64 callsBefore = bench::ioCount("syscr");
    const qint64 bytesBefore = bench::ioCount("rchar");
    QElapsedTimer timer;
    timer.start();
    // the longest stretch between two turns offered, the read's start and end counted as turns
    qint64 lastTurn = 0;
    qint64 longestGap = 0;
    const auto turn = [&] {
        const qint64 now = timer.nsecsElapsed();
        longestGap = qMax(longestGap, now - lastTurn);
        lastTurn = now;
    };
    metadata::setYieldFunction(turn);
    metadata::AudioMetaData tags;
    tags.Read(path);
    turn();
    metadata::setYieldFunction({});
    const double seconds = timer.nsecsElapsed() / 1e9;
    const double cpuSeconds = (bench::cpuMs() - cpuBefore) / 1e3;
    const qint64 calls = bench::ioCount("syscr") - callsBefore;
    const qint64 bytes = bench::ioCount("rchar") - bytesBefore;
    const long peak = bench::statusKb("VmHWM");
    qint64 kept = 0;
    for (const metadata::AudioMultiLanguageStringObject& comment : tags.Comments)
        kept += comment.value.size();
    for (const metadata::AudioPictureObject& picture : tags.artwork)
        kept += picture.RAWPictureData.size();
    const qint64 size = QFileInfo(path).size();
    const double tenMegabytes = double(size) / (10 * 1000 * 1000);
    const bool within = fixedBounds ? seconds <= 0.25 && calls <= 1000 && peak <= 100 * 1024
                                    : seconds <= secondsPer10MB * tenMegabytes + 0.1
                                          && calls <= size / (16 * 1024) + 1000 && peak <= 100 * 1024;
    std::printf("%s %-34s %7.3f s (%.2f s of processor time), %lld read calls taking %lld bytes, longest "
                "gap between turns %.3f s, peak resident %7ld KB (%ld KB before the read) %s; %lld comments, %lld "
                "pictures, %lld tags, %lld bytes and characters kept in comments and pictures; title of %lld "
                "characters \"%s\"\n",
                fixedBounds ? "sparse" : "crafted", qPrintable(label), seconds, cpuSeconds,
                static_cast<long long>(calls), static_cast<long long>(bytes),
                longestGap / 1e9, peak, peakBefore, within ? "within" : "OVER",
                static_cast<long long>(tags.Comments.size()), static_cast<long long>(tags.artwork.size()),
                static_cast<long long>(tags.AllTags ? tags.AllTags->count() : 0),
                static_cast<long long>(kept), static_cast<long long>(tags.Title.size()),
                qPrintable(tags.Title.left(40)));
    return 0;
}

// Each crafted shape at the given sizes (or only the shapes named), read in a process of its
// own; a read that takes more than a minute is stopped and reported so. A shape of one large
// value is read twice: with the value taking the whole file, and with it taking a third of it.
void reportCrafted(const QString& self, const QString& keepIn, const QStringList& only, const QList<qint64>& sizes)
{
    struct Crafted {
        const char* name;
        const char* suffix;
        std::function<QByteArray(qint64)> make;
        double secondsPer10MB;
        const char* variant = "";
    };
    QList<Crafted> shapes;
    for (const craftedaudio::ShapeName& shape : craftedaudio::kShapes)
        shapes.append({shape.name, shape.suffix, [s = shape.shape](qint64 size) { return craftedaudio::crafted(s, size); }, 0.5});
    for (const craftedaudio::ShapeName& shape : craftedaudio::kTinyShapes)
        shapes.append({shape.name, shape.suffix, [s = shape.shape](qint64 size) { return craftedaudio::crafted(s, size); }, 0.5});
    for (const craftedaudio::ShapeName& shape : craftedaudio::kValueShapes) {
        shapes.append({shape.name, shape.suffix, [s = shape.shape](qint64 size) { return craftedaudio::crafted(s, size); }, 0.5});
        shapes.append({shape.name, shape.suffix, [s = shape.shape](qint64 size) { return craftedaudio::craftedValue(s, size, size / 3); },
                       0.5, "-third"});
    }
    for (const craftedaudio::ShapeName& shape : craftedaudio::kPassedOverShapes)
        shapes.append({shape.name, shape.suffix, [s = shape.shape](qint64 size) { return craftedaudio::crafted(s, size); }, 0.25});
    for (const craftedaudio::ShapeName& shape : craftedaudio::kSpacedShapes)
        shapes.append({shape.name, shape.suffix, [s = shape.shape](qint64 size) { return craftedaudio::crafted(s, size); }, 0.5});
    for (const craftedaudio::ShapeName& shape : craftedaudio::kLargeFrameShapes)
        shapes.append({shape.name, shape.suffix, [s = shape.shape](qint64 size) { return craftedaudio::crafted(s, size); }, 0.5});
    for (const craftedaudio::ShapeName& shape : craftedaudio::kLargeValuesShapes)
        shapes.append({shape.name, shape.suffix, [s = shape.shape](qint64 size) { return craftedaudio::crafted(s, size); }, 0.5});

    QTemporaryDir scratch;
    const QString folder = keepIn.isEmpty() ? scratch.path() : keepIn;
    QDir().mkpath(folder);
    for (const Crafted& shape : shapes) {
        if (!only.isEmpty() && !only.contains(QLatin1String(shape.name)))
            continue;
        for (const qint64 size : sizes) {
            const QString name = QStringLiteral("%1%2-%3.%4")
                                     .arg(QLatin1String(shape.name), QLatin1String(shape.variant))
                                     .arg(size % (1024 * 1024) == 0 ? QStringLiteral("%1mib").arg(size >> 20)
                                                                    : QStringLiteral("%1m").arg(size / 1000000))
                                     .arg(QLatin1String(shape.suffix));
            const QString path = folder + QLatin1Char('/') + name;
            {
                QFile file(path);
                if (!file.open(QIODevice::WriteOnly) || file.write(shape.make(size)) < 0) {
                    std::printf("crafted %s: cannot write the file\n", qPrintable(name));
                    continue;
                }
            }
            std::fflush(stdout);
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(self, {QStringLiteral("--crafted-read"), path, name, QString::number(shape.secondsPer10MB)});
            if (!child.waitForFinished(60000)) {
                child.kill();
                child.waitForFinished(-1);
                std::printf("crafted %-28s stopped after 60 s\n", qPrintable(name));
            } else if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
                std::printf("crafted %-28s ended abnormally (exit code %d)\n", qPrintable(name), child.exitCode());
            }
            if (keepIn.isEmpty())
                QFile::remove(path);
        }
    }
}

// A sparse file in folder of size bytes and the pieces written where they stand, read in a process
// of its own; a read that takes more than a minute is stopped and reported so.
void readSparse(const QString& self, const QString& folder, const QString& name, qint64 size,
                const QList<std::pair<qint64, QByteArray>>& pieces)
{
    const QString path = folder + QLatin1Char('/') + name;
    {
        QFile file(path);
        bool made = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.resize(size);
        for (const auto& [at, bytes] : pieces)
            made = made && file.seek(at) && file.write(bytes) == bytes.size();
        if (!made) {
            std::printf("sparse %-34s cannot make the file here (%s)\n", qPrintable(name),
                        qPrintable(file.errorString()));
            QFile::remove(path);
            return;
        }
    }
    std::fflush(stdout);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(self, {QStringLiteral("--crafted-read"), path, name, QStringLiteral("0"), QStringLiteral("fixed")});
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished(-1);
        std::printf("sparse %-34s stopped after 60 s\n", qPrintable(name));
    } else if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::printf("sparse %-34s ended abnormally (exit code %d)\n", qPrintable(name), child.exitCode());
    }
    QFile::remove(path);
}

// Each zeros shape at 1 GiB, 16 GiB and 2^62 bytes, then each claims shape (its chunk shapes of
// 64 chunks, 16 GiB), sparse files in folder.
void reportSparse(const QString& self, const QString& folder)
{
    for (const craftedaudio::ZeroShapeName& shape : craftedaudio::kZeroShapes) {
        for (const int log2 : {30, 34, 62}) {
            const qint64 size = qint64(1) << log2;
            const QString name = QStringLiteral("%1-2^%2.%3").arg(QLatin1String(shape.name)).arg(log2).arg(
                QLatin1String(shape.suffix));
            readSparse(self, folder, name, size, {{0, craftedaudio::zerosHead(shape.shape, size)}});
        }
    }
    for (const craftedaudio::ClaimShapeName& shape : craftedaudio::kClaimShapes) {
        qint64 size = 0;
        const auto pieces = craftedaudio::claimPieces(shape.shape, 64, &size);
        readSparse(self, folder, QStringLiteral("%1.%2").arg(QLatin1String(shape.name), QLatin1String(shape.suffix)),
                   size, pieces);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if ((args.size() == 4 || args.size() == 5) && args.first() == QLatin1String("--crafted-read"))
        return readCrafted(args.at(1), args.at(2), args.at(3).toDouble(), args.value(4) == QLatin1String("fixed"));
    if (!args.isEmpty() && args.first() == QLatin1String("--sparse")) {
        QTemporaryDir scratch;
        reportSparse(app.applicationFilePath(), args.size() > 1 ? args.at(1) : scratch.path());
        return 0;
    }
    if (!args.isEmpty() && args.first() == QLatin1String("--crafted")) {
        QStringList rest = args.mid(1);
        QList<qint64> sizes{10 * 1000 * 1000, 64 * 1000 * 1000};
        if (rest.size() >= 2 && rest.first() == QLatin1String("--mib")) {
            sizes.clear();
            for (const QString& mib : rest.at(1).split(QLatin1Char(',')))
                sizes.append(qMax(1, mib.toInt()) * qint64(1024 * 1024));
            rest = rest.mid(2);
        }
        reportCrafted(app.applicationFilePath(), rest.value(0), rest.mid(1), sizes);
        return 0;
    }
    const int count = argc > 1 ? qMax(1, atoi(argv[1])) : 1000;
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fputs("cannot make a temporary folder\n", stderr);
        return 0;
    }

    const auto make = [&dir, count](Files& files, const QString& suffix, const auto& content) {
        for (int i = 0; i < count; ++i) {
            const QString path = dir.filePath(QStringLiteral("file%1.%2").arg(i).arg(suffix));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(content(i)) < 0)
                return false;
            files.paths << path;
        }
        return true;
    };
    Files mp3{QStringLiteral("MP3"), {}, QStringLiteral("mutagen.id3.ID3(p)")};
    Files m4a{QStringLiteral("M4A"), {}, QStringLiteral("mutagen.mp4.MP4(p)")};
    Files wma{QStringLiteral("WMA"), {}, QStringLiteral("mutagen.asf.ASF(p)")};
    if (!make(mp3, QStringLiteral("mp3"), [](int i) { return mp3File(i, i % 2 == 0); })
        || !make(m4a, QStringLiteral("m4a"), m4aFile) || !make(wma, QStringLiteral("wma"), wmaFile)) {
        std::fputs("cannot write the files\n", stderr);
        return 0;
    }
    measure(mp3);
    measure(m4a);
    measure(wma);
    Files tagged{QStringLiteral("MP3 by mutagen"), {}, QStringLiteral("mutagen.id3.ID3(p)")};
    const QString first = dir.filePath(QStringLiteral("tagged0.mp3"));
    QFile audio(first);
    if (audio.open(QIODevice::WriteOnly) && audio.write(QByteArray("\xFF\xFB\x90\x64", 4) + QByteArray(20000, '\x55')) > 0) {
        audio.close();
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"), QStringLiteral("import sys\n"
                                                           "from mutagen.id3 import ID3, TIT2, TPE1, TALB, TRCK, TDRC, COMM, APIC\n"
                                                           "t = ID3()\n"
                                                           "t.add(TIT2(encoding=1, text=['A title']))\n"
                                                           "t.add(TPE1(encoding=1, text=['An artist']))\n"
                                                           "t.add(TALB(encoding=1, text=['An album']))\n"
                                                           "t.add(TRCK(encoding=0, text=['3/12']))\n"
                                                           "t.add(TDRC(encoding=0, text=['2004']))\n"
                                                           "t.add(COMM(encoding=1, lang='eng', desc='d', text=['c']))\n"
                                                           "t.add(APIC(encoding=0, mime='image/jpeg', type=3, desc='cover', "
                                                           "data=b'\\xff\\xd8' + bytes(30000)))\n"
                                                           "t.save(sys.argv[1], v2_version=3)\n"),
                      first});
        if (python.waitForFinished(60000) && python.exitCode() == 0) {
            tagged.paths << first;
            for (int i = 1; i < count; ++i) {
                const QString path = dir.filePath(QStringLiteral("tagged%1.mp3").arg(i));
                if (QFile::copy(first, path))
                    tagged.paths << path;
            }
        }
    }
    measure(tagged);
    const QStringList given = app.arguments().mid(2);
    Files others{QStringLiteral("given"), given, QStringLiteral("mutagen.File(p)")};
    measure(others);
    return 0;
}
