// Moves a folder of small files across file systems, as the renaming run's carry-out moves it
// (the copy, its flush to the disk, then the delete of what was copied), next to `mv` + `sync`
// on a folder of its own made alike, in the same run. By default from the memory file system
// where Linux keeps its shared memory (/dev/shm) to the temporary folder, which is on a disk.
// Both sides start with nothing left to write (a sync before each). Target: within 1.5x mv + sync.
//     build/bin/bench_engine_folder_move [files] [the folder to move from, on another file system]

#include "engine/DiskActions.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder of files of 4 KiB.
bool makeFolder(const QString& path, int files)
{
    if (!QDir().mkpath(path))
        return false;
    const QByteArray bytes(4096, 'f');
    for (int i = 0; i < files; ++i) {
        QFile file(path + QStringLiteral("/file%1.jpg").arg(i, 6, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
    }
    return true;
}

qint64 ourMove(const QString& item, const QString& target)
{
    ::sync();
    QElapsedTimer timer;
    timer.start();
    const engine::ItemCopy move = engine::moveItem(item, target, {});
    if (!move.outcome.done || move.renamed)
        return -1;
    engine::deleteCopiedSource(item, target, move.source);
    return timer.elapsed();
}

qint64 mvAndSync(const QString& item, const QString& into)
{
    ::sync();
    QElapsedTimer timer;
    timer.start();
    if (QProcess::execute(QStringLiteral("mv"), {item, into}) != 0 || QProcess::execute(QStringLiteral("sync"), {}) != 0)
        return -1;
    return timer.elapsed();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? std::max(1, atoi(argv[1])) : 2000;
    const QString from = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("/dev/shm");
    QTemporaryDir sources(from + QStringLiteral("/bench_engine_folder_move-XXXXXX"));
    QTemporaryDir targets;
    struct stat here {};
    struct stat there {};
    if (!sources.isValid() || !targets.isValid() || ::stat(QFile::encodeName(sources.path()).constData(), &here) != 0
        || ::stat(QFile::encodeName(targets.path()).constData(), &there) != 0 || here.st_dev == there.st_dev) {
        std::printf("skipped: %s is no other file system than %s\n", qUtf8Printable(from),
                    qUtf8Printable(QDir::tempPath()));
        return 0;
    }
    const QString ours = sources.filePath(QStringLiteral("ours"));
    const QString theirs = sources.filePath(QStringLiteral("theirs"));
    if (!makeFolder(ours, files) || !makeFolder(theirs, files)) {
        std::printf("could not make the folders\n");
        return 1;
    }
    std::printf("a folder of %d files of 4 KiB moved from %s to %s\n", files, qUtf8Printable(from),
                qUtf8Printable(QDir::tempPath()));
    const qint64 mv = mvAndSync(theirs, targets.path());
    const qint64 moved = ourMove(ours, targets.filePath(QStringLiteral("ours")));
    const bool whole = QDir(targets.filePath(QStringLiteral("ours"))).entryList(QDir::Files).size() == files
                       && !QFileInfo::exists(ours);
    std::printf("  mv + sync:               %6lld ms\n", static_cast<long long>(mv));
    std::printf("  moveItem + delete:       %6lld ms%s\n", static_cast<long long>(moved), whole ? "" : " (NOT MOVED WHOLE)");
    if (mv > 0 && moved >= 0)
        std::printf("  ratio to mv + sync:      %.2fx, target 1.5x: %s\n", double(moved) / double(mv),
                    double(moved) <= 1.5 * double(mv) ? "met" : "MISSED");
    return 0;
}
