// bench_photo_read [--per-size N] [FILE...]
// bench_photo_read --crafted [NAME...]         (the crafted files alone, or those named)
// bench_photo_read --crafted FILE LABEL on|off (one crafted read with the debug log on or off;
//                                               the bench runs it itself)
//
// Reads photos with ExifInfo::ProcessFile in this one process and prints files per second,
// next to the I/O floor (open, read the first 64 KB and the last 128 bytes, close) and
// `exiv2 -pa` over the same files in the same run (one exiv2 process per batch of files, its
// output discarded). Without file arguments it reads a mix: JPEGs tagged by exiftool as the
// tests make them, and JPEGs of three sizes with a camera-like Exif segment (some thirty
// tags), each kind reported apart, after the crafted TIFFs, each read in a fresh process
// with its time, the bytes and reads it took of the file and its resident peak (VmHWM): the
// hostile TIFFs of the tests (65,535 Exif offsets into one shared region, and into IFD0's own
// entries) and six shapes at 10 MB and 100 MB (eight ASCII values to the end of the file, four
// Undefined values to the end, 65,535 ASCII values of 64 KB and 65,535 Undefined values of
// 32 KB over one shared region, a looping chain of 40 directories with an ASCII value to the
// end each, and directories of 65,535 short entries linked in a loop), 65,535 lists of doubles
// and of shorts with the count 0xFFFFFFFF at 1, 10 and 100 MB, and at 1 and 10 MB entries that
// each point far from their directory, their targets in order, reversed and scattered: 32,767
// IPTC blocks or Photoshop resource blocks, and 65,535 rationals (also at 2, 4, 8 and 100 MB
// scattered, at 12 and 100 MB in order and striding around the file a little less than 64 KB at
// a time, and before their directory at 20 MB in order and at 24 and 100 MB scattered); an IPTC
// block of 2.5 MB of distinct two-character pieces, alone at 3 and 10 MB and, at 64 MB, in a TIFF
// that fills every budget of the read at once (a 31 MB XMP packet, that block and 65,497 short
// entries). A crafted read should take at most 0.5 s per 10 MB and 0.1 s, with a peak of at most
// 100 MB. Prints figures, never fails.

#include "../common/IoFloor.h"
#include "../common/ProcStatus.h"
#include "PhotoFixtures.h"
#include "metadata/photo/ExifInfo.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

namespace {

QByteArray be16(quint32 v) { return QByteArray(1, char(v >> 8)) + char(v); }
QByteArray be32(quint32 v) { return be16(v >> 16) + be16(v & 0xFFFF); }

struct Entry {
    quint16 tag, type;
    quint32 count;
    QByteArray value;  // big-endian bytes
};

QByteArray ascii(const char* s) { return QByteArray(s) + '\0'; }
QByteArray rational(quint32 n, quint32 d) { return be32(n) + be32(d); }

QByteArray directory(const QList<Entry>& entries, quint32 at)
{
    QByteArray dir = be16(entries.size());
    QByteArray data;
    const quint32 dataAt = at + 2 + 12 * entries.size() + 4;
    for (const Entry& e : entries) {
        dir += be16(e.tag) + be16(e.type) + be32(e.count);
        if (e.value.size() > 4) {
            dir += be32(dataAt + data.size());
            data += e.value;
            if (data.size() % 2)
                data += '\0';
        } else {
            dir += e.value + QByteArray(4 - e.value.size(), '\0');
        }
    }
    return dir + be32(0) + data;
}

// A camera-like Exif block: IFD0 and an Exif sub-directory.
QByteArray exifSegment(int index)
{
    const QByteArray date = QStringLiteral("2021:06:%1 10:%2:00").arg(1 + index % 28, 2, 10, QLatin1Char('0'))
                                .arg(index % 60, 2, 10, QLatin1Char('0')).toLatin1() + '\0';
    QList<Entry> exif = {
        {33434, 5, 1, rational(1, 250)},   {33437, 5, 1, rational(28, 10)},   {34850, 3, 1, be16(2) + be16(0)},
        {34855, 3, 1, be16(200) + be16(0)}, {36864, 7, 4, "0231"},             {36867, 2, 20, date},
        {36868, 2, 20, date},              {37121, 7, 4, QByteArray("\1\2\3\0", 4)},
        {37377, 10, 1, rational(8, 1)},    {37378, 5, 1, rational(3, 1)},     {37380, 10, 1, rational(0, 3)},
        {37383, 3, 1, be16(5) + be16(0)},  {37385, 3, 1, be16(16) + be16(0)}, {37386, 5, 1, rational(50, 1)},
        {37500, 7, 64, QByteArray(64, '\x11')}, {40960, 7, 4, "0100"},        {40961, 3, 1, be16(1) + be16(0)},
        {40962, 4, 1, be32(6000)},         {40963, 4, 1, be32(4000)},         {41986, 3, 1, be16(0) + be16(0)},
        {41987, 3, 1, be16(0) + be16(0)},  {41990, 3, 1, be16(0) + be16(0)},
    };
    QList<Entry> ifd0 = {
        {271, 2, 6, ascii("Canon")},       {272, 2, 14, ascii("Canon EOS R5")}, {274, 3, 1, be16(1) + be16(0)},
        {282, 5, 1, rational(72, 1)},      {283, 5, 1, rational(72, 1)},       {296, 3, 1, be16(2) + be16(0)},
        {305, 2, 10, ascii("Bench 1.0")},  {306, 2, 20, date},                 {34665, 4, 1, be32(0)},
    };
    const quint32 ifd0Size = directory(ifd0, 8).size();
    ifd0.last().value = be32(8 + ifd0Size);
    const QByteArray tiff = QByteArray("MM\0\x2A", 4) + be32(8) + directory(ifd0, 8) + directory(exif, 8 + ifd0Size);
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    return QByteArray("\xFF\xE1", 2) + be16(payload.size() + 2) + payload;
}

QStringList makeJpegs(const QString& folder, const QString& label, QSize size, int count)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, Qt::darkBlue);
    gradient.setColorAt(1, Qt::yellow);
    painter.fillRect(image.rect(), gradient);
    painter.end();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    const QByteArray jpeg = buffer.data();
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString path = QStringLiteral("%1/%2_%3.jpg").arg(folder, label).arg(i, 4, 10, QLatin1Char('0'));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            continue;
        f.write(jpeg.left(2) + exifSegment(i) + jpeg.mid(2));
        paths << path;
    }
    return paths;
}

// The tags the rename filters ask for most, looked up after each read.
const QStringList kFilterTags = {QStringLiteral("DateTimeOriginal"), QStringLiteral("Make"),
                                 QStringLiteral("Model"), QStringLiteral("ExposureTime")};

double readerFilesPerSecond(const QStringList& files, int passes, int* tags, qint64* filterText)
{
    QElapsedTimer timer;
    timer.start();
    qint64 total = 0;
    qint64 text = 0;
    for (int p = 0; p < passes; ++p) {
        for (const QString& file : files) {
            metadata::ExifInfo info;
            info.setDebugLog(false); // as the rename filters read
            info.ProcessFile(file);
            total += info.ExifDict.count();
            for (const QString& tag : kFilterTags)
                text += info.ExifDict.value(tag).size();
        }
    }
    const double perSecond = files.size() * passes / (timer.nsecsElapsed() / 1e9);
    *tags = int(total / qMax(1, passes * int(files.size())));
    *filterText = text / qMax(1, passes * int(files.size()));
    return perSecond;
}

double exiv2FilesPerSecond(const QString& exiv2, const QStringList& files)
{
    if (exiv2.isEmpty())
        return 0;
    QElapsedTimer timer;
    timer.start();
    for (qsizetype at = 0; at < files.size(); at += 100) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        p.start(exiv2, QStringList{QStringLiteral("-pa")} + files.mid(at, 100));
        p.waitForFinished(-1);
    }
    return files.size() / (timer.nsecsElapsed() / 1e9);
}

QString ratio(double a, double b)
{
    return b > 0 ? QString::number(a / b, 'f', 1) + QLatin1Char('x') : QStringLiteral("n/a");
}

void report(const QString& label, const QStringList& files, const QString& exiv2)
{
    if (files.isEmpty())
        return;
    qint64 bytes = 0;
    for (const QString& file : files)
        bytes += QFileInfo(file).size();
    int tags = 0;
    qint64 filterText = 0;
    readerFilesPerSecond(files, 1, &tags, &filterText);  // warm the page cache
    const double floor = bench::ioFloorFilesPerSecond(files, 5);
    const double ours = readerFilesPerSecond(files, 5, &tags, &filterText);
    const double theirs = exiv2FilesPerSecond(exiv2, files);
    std::printf("%-9s %5lld files %9lld bytes avg  I/O floor %8.0f files/s  ProcessFile %8.0f files/s (%d tags, "
                "%lld characters of filter tags, %s of the floor)  exiv2 -pa %6.0f files/s  ours %s\n",
                qPrintable(label), static_cast<long long>(files.size()),
                static_cast<long long>(bytes / files.size()), floor, ours, tags, static_cast<long long>(filterText),
                qPrintable(QString::number(100 * ours / floor, 'f', 0) + QLatin1Char('%')), theirs,
                qPrintable(ratio(ours, theirs)));
}

// JPEGs tagged by exiftool with the tags the tests write, copied count times.
QStringList makeExiftoolJpegs(const QString& folder, int count)
{
    const QString exiftool = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
    if (exiftool.isEmpty()) {
        std::puts("exiftool not found (tools/deps.sh test installs it): no exiftool-tagged files");
        return {};
    }
    const QString first = folder + QStringLiteral("/exiftool_0000.jpg");
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    if (!image.save(first, "JPEG", 85))
        return {};
    QProcess tool;
    tool.start(exiftool, {QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                          QStringLiteral("-Make=Zorvane Labs"), QStringLiteral("-Model=Test Cam"),
                          QStringLiteral("-Orientation#=8"), QStringLiteral("-ExposureTime=1/125"),
                          QStringLiteral("-FNumber=5.6"), QStringLiteral("-ISO=400"), QStringLiteral("-EXIF:Flash#=25"),
                          QStringLiteral("-DateTimeOriginal=2010:05:14 08:30:00"),
                          QStringLiteral("-IPTC:Keywords=Sea"), QStringLiteral("-IPTC:Keywords=Sky"),
                          QStringLiteral("-XMP:Title=Fjord"), first});
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
        return {};
    QStringList paths{first};
    for (int i = 1; i < count; ++i) {
        const QString path = QStringLiteral("%1/exiftool_%2.jpg").arg(folder).arg(i, 4, 10, QLatin1Char('0'));
        if (QFile::copy(first, path))
            paths << path;
    }
    return paths;
}

// The crafted TIFFs by name, at about megabytes MB.
QByteArray craftedBytes(const QString& name, qint64 megabytes)
{
    const qint64 size = megabytes * 1024 * 1024;
    if (name == QLatin1String("shared"))
        return fixtures::sharedRegionExifOffsets(size);
    if (name == QLatin1String("own"))
        return fixtures::exifOffsetsIntoOwnEntries(size);
    if (name == QLatin1String("ascii-end"))
        return fixtures::crafted::asciiToTheEnd(size);
    if (name == QLatin1String("undef-end"))
        return fixtures::crafted::undefinedToTheEnd(size);
    if (name == QLatin1String("ascii-64k"))
        return fixtures::crafted::sharedRegion(size, 2, 64 * 1024);
    if (name == QLatin1String("undef-32k"))
        return fixtures::crafted::sharedRegion(size, 7, 32 * 1024);
    if (name == QLatin1String("chain"))
        return fixtures::crafted::directoryChain(size);
    if (name == QLatin1String("many-dirs"))
        return fixtures::crafted::manyDirectories(size);
    if (name == QLatin1String("doubles"))
        return fixtures::crafted::numbersToTheEnd(size, 12);
    if (name == QLatin1String("shorts"))
        return fixtures::crafted::numbersToTheEnd(size, 3);
    // an IPTC block of distinct two-character pieces, alone and in a TIFF that fills every
    // budget at once
    if (name == QLatin1String("iptc-pieces"))
        return fixtures::crafted::valuesInRegion({{0x83BB, 7, quint32(2500 * 1000), 0}},
                                                 fixtures::crafted::iptcPieces(2500 * 1000), size);
    if (name == QLatin1String("all-budgets"))
        return fixtures::crafted::allBudgets(size, 31 * 1000 * 1000, fixtures::crafted::iptcPieces(2500 * 1000));
    // entries that each point far from their directory, in the three orders
    using fixtures::crafted::Order;
    const Order order = name.endsWith(QLatin1String("-rev"))         ? Order::Reversed
                        : name.endsWith(QLatin1String("-scattered")) ? Order::Scattered
                        : name.endsWith(QLatin1String("-striding"))  ? Order::Striding
                                                                     : Order::Forward;
    if (name.startsWith(QLatin1String("iptc-far")))
        return fixtures::crafted::farBlocks(size, 0x83BB, 32767, order);
    if (name.startsWith(QLatin1String("8bim-far")))
        return fixtures::crafted::farBlocks(size, 0x8649, 32767, order);
    if (name.startsWith(QLatin1String("rationals-far")))
        return fixtures::crafted::sharedRegion(size, 5, 1, order);
    if (name.startsWith(QLatin1String("rationals-before-dir")))
        return fixtures::crafted::valuesBeforeDirectory(size, order);
    return {};
}

// Run in a fresh process, so the peak is this file's alone: reads the crafted file at path
// once and prints the time, the tags, the longest value text, all value text and the
// resident peak.
int readCrafted(const QString& path, const QString& label, bool debugLog)
{
    const long peakBefore = bench::statusKb("VmHWM");
    const qint64 cpuBefore = bench::cpuMs();
    QElapsedTimer timer;
    timer.start();
    // The stream, to tell how much of the file the read took.
    struct Reader : metadata::ExifInfo {
        using ExifInfo::Instream;
    } info;
    info.setDebugLog(debugLog);
    info.ProcessFile(path);
    qsizetype longest = 0;
    qint64 text = 0;
    for (const metadata::TagDict* dict : {&info.ExifDict, &info.IPTCDict}) {
        for (int i = 0; i < dict->count(); ++i) {
            const qsizetype size = dict->valueAt(i).size();
            longest = qMax(longest, size);
            text += size;
        }
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    const double cpuSeconds = (bench::cpuMs() - cpuBefore) / 1e3;
    const double bound = 0.5 * double(QFileInfo(path).size()) / (10 * 1000 * 1000) + 0.1;
    std::printf("crafted   %s, debug log %-3s: %6.3f s (%.2f s of processor time; bound %.2f s) %s, %5d tags, "
                "longest value text %6lld, all value text %8lld characters, %lld bytes of the file read in %lld "
                "reads, peak resident %7ld KB (%ld KB before the read)\n",
                qPrintable(label), debugLog ? "on" : "off", seconds, cpuSeconds, bound,
                seconds <= bound ? "within" : "OVER", info.ExifDict.count(), static_cast<long long>(longest),
                static_cast<long long>(text), static_cast<long long>(info.Instream ? info.Instream->bytesRead() : 0),
                static_cast<long long>(info.Instream ? info.Instream->fileReads() : 0), bench::statusKb("VmHWM"),
                peakBefore);
    return 0;
}

// The crafted TIFFs, each read in a process of its own with the debug log on and off.
void reportCrafted(const QString& self, const QString& folder, const QStringList& only)
{
    const struct {
        const char* name;
        int megabytes;
    } kRuns[] = {{"shared", 10},    {"own", 10},       {"own", 40},        {"ascii-end", 10}, {"ascii-end", 100},
                 {"undef-end", 10}, {"undef-end", 100}, {"ascii-64k", 10}, {"ascii-64k", 100}, {"undef-32k", 10},
                 {"undef-32k", 100}, {"chain", 10},     {"chain", 100},    {"many-dirs", 10}, {"many-dirs", 100},
                 {"doubles", 1},    {"doubles", 10},    {"doubles", 100},  {"shorts", 1},     {"shorts", 10},
                 {"shorts", 100},   {"iptc-far", 1},    {"iptc-far", 10},  {"iptc-far-rev", 1}, {"iptc-far-rev", 10},
                 {"iptc-far-scattered", 1}, {"iptc-far-scattered", 10}, {"8bim-far", 1}, {"8bim-far", 10},
                 {"8bim-far-rev", 1}, {"8bim-far-rev", 10}, {"8bim-far-scattered", 1}, {"8bim-far-scattered", 10},
                 {"rationals-far", 1}, {"rationals-far", 10}, {"rationals-far-rev", 1}, {"rationals-far-rev", 10},
                 {"rationals-far-scattered", 1}, {"rationals-far-scattered", 2}, {"rationals-far-scattered", 4},
                 {"rationals-far-scattered", 8}, {"rationals-far-scattered", 10}, {"rationals-far-scattered", 100}, {"rationals-far", 12},
                 {"rationals-far", 100}, {"rationals-before-dir", 20}, {"rationals-before-dir-scattered", 24},
                 {"rationals-before-dir-scattered", 100}, {"rationals-far-striding", 12},
                 {"rationals-far-striding", 100}, {"iptc-pieces", 3},
                 {"iptc-pieces", 10}, {"all-budgets", 64}};
    for (const auto& run : kRuns) {
        if (!only.isEmpty() && !only.contains(QLatin1String(run.name)))
            continue;
        const QString path = folder + QStringLiteral("/crafted.tif");
        {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(craftedBytes(run.name, run.megabytes)) < 0)
                continue;
        }
        const QString label = QStringLiteral("%1 %2 MB TIFF").arg(QLatin1String(run.name), -9).arg(run.megabytes, 3);
        for (const char* log : {"on", "off"}) {
            std::fflush(stdout);
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(self, {QStringLiteral("--crafted"), path, label, QLatin1String(log)});
            child.waitForFinished(-1);
        }
        QFile::remove(path);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc == 5 && qstrcmp(argv[1], "--crafted") == 0
        && (qstrcmp(argv[4], "on") == 0 || qstrcmp(argv[4], "off") == 0)) {
        // The crafted read runs without a GUI application, so its peak is mostly the read's.
        QCoreApplication app(argc, argv);
        const QStringList args = app.arguments().mid(1);
        return readCrafted(args.at(1), args.at(2), args.at(3) == QLatin1String("on"));
    }
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (!args.isEmpty() && args.first() == QLatin1String("--crafted")) {
        QTemporaryDir dir;
        reportCrafted(app.applicationFilePath(), dir.path(), args.mid(1));
        return 0;
    }
    int perSize = 150;
    if (args.size() >= 2 && args.first() == QLatin1String("--per-size")) {
        perSize = qMax(1, args.at(1).toInt());
        args = args.mid(2);
    }
    const QString exiv2 = QStandardPaths::findExecutable(QStringLiteral("exiv2"));
    if (exiv2.isEmpty())
        std::puts("exiv2 not found (tools/deps.sh bench installs it): only our figures are shown");
    if (!args.isEmpty()) {
        report(QStringLiteral("given"), args, exiv2);
        return 0;
    }
    QTemporaryDir dir;
    reportCrafted(app.applicationFilePath(), dir.path(), {});
    const QStringList tagged = makeExiftoolJpegs(dir.path(), perSize);
    const QStringList small = makeJpegs(dir.path(), QStringLiteral("small"), QSize(160, 120), perSize);
    const QStringList medium = makeJpegs(dir.path(), QStringLiteral("medium"), QSize(1600, 1200), perSize);
    const QStringList large = makeJpegs(dir.path(), QStringLiteral("large"), QSize(6000, 4000), perSize);
    report(QStringLiteral("exiftool"), tagged, exiv2);
    report(QStringLiteral("small"), small, exiv2);
    report(QStringLiteral("medium"), medium, exiv2);
    report(QStringLiteral("large"), large, exiv2);
    report(QStringLiteral("mix"), tagged + small + medium + large, exiv2);
    return 0;
}
