// Copies a folder of many small files as a user does, through the whole program (zorvane-run,
// the main window's run without showing it, with "Save files to" another folder), next to cp -a
// in the same run, within the memory file system where Linux keeps its shared memory (/dev/shm):
// 20,000 files of 1 KiB, then 5,000 empty files. Each of the two is timed less a process's
// start-up (zorvane-run's: a Test of one empty file; cp's: `true`), five rounds taken in turn so
// that both meet the same load, the best of each kept. Printed: the times and the ratio of cp
// -a's to ours. Target: 1.0x or better, cp -a's speed at least.
//     build/bin/bench_engine_small_files [the memory file system's folder]

#include "../common/CopyRuns.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

constexpr int kRounds = 5;

using bench::copyInto;
using bench::timed;
using bench::writeFile;

void oneCase(const QString& memory, const char* what, int count, int size, qint64 ourStart, qint64 cpStart)
{
    const QString source = memory + QStringLiteral("/source");
    const QString ours = memory + QStringLiteral("/ours");
    const QString theirs = memory + QStringLiteral("/theirs");
    QDir(source).removeRecursively();
    if (!QDir().mkpath(source) || !QDir().mkpath(ours)) {
        std::printf("  skipped: the folders could not be made\n");
        return;
    }
    const QByteArray bytes(size, 'x');
    for (int i = 0; i < count; ++i) {
        if (!writeFile(source + QStringLiteral("/file%1").arg(i, 6, 10, QLatin1Char('0')), bytes)) {
            std::printf("  skipped: the files could not be made\n");
            return;
        }
    }
    const QString act = memory + QStringLiteral("/copy.act");
    writeFile(act, copyInto(source, ours));
    qint64 bestOurs = std::numeric_limits<qint64>::max();
    qint64 bestTheirs = std::numeric_limits<qint64>::max();
    bool failed = false;
    for (int round = 0; round < kRounds; ++round) {
        QDir(ours + QStringLiteral("/source-copy")).removeRecursively();
        QDir(theirs).removeRecursively();
        ::sync();
        const qint64 our = timed(QStringLiteral(ZV_RUN_TOOL), {act, QStringLiteral("--rename-now")});
        const qint64 their = timed(QStringLiteral("cp"), {QStringLiteral("-a"), source, theirs});
        failed = failed || our < 0 || their < 0 || QDir(ours + QStringLiteral("/source-copy")).count() != uint(count + 2);
        bestOurs = std::min(bestOurs, our - ourStart);
        bestTheirs = std::min(bestTheirs, their - cpStart);
    }
    const double ratio = double(bestTheirs) / double(std::max<qint64>(bestOurs, 1));
    std::printf("%s: zorvane-run %7.1f ms, cp -a %7.1f ms, ratio to cp -a %.2fx (target 1.0x: %s)%s\n", what,
                double(bestOurs) / 1e6, double(bestTheirs) / 1e6, ratio, ratio >= 1.0 ? "met" : "MISSED",
                failed ? " (A COPY FAILED)" : "");
    QDir(source).removeRecursively();
    QDir(ours).removeRecursively();
    QDir(theirs).removeRecursively();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/dev/shm");
    QTemporaryDir memory(root + QStringLiteral("/bench_engine_small_files-XXXXXX"));
    if (!memory.isValid()) {
        std::printf("skipped: no temporary folder in %s\n", qUtf8Printable(root));
        return 0;
    }
    const qint64 ourStart = bench::runToolStartUp(QStringLiteral(ZV_RUN_TOOL), memory.path());
    const qint64 cpStart = bench::startUp();
    std::printf("within %s, best of %d rounds; less start-up: zorvane-run %.1f ms, cp %.1f ms\n", qUtf8Printable(root),
                kRounds, double(ourStart) / 1e6, double(cpStart) / 1e6);
    oneCase(memory.path(), "20,000 files of 1 KiB", 20000, 1024, ourStart, cpStart);
    oneCase(memory.path(), "5,000 empty files    ", 5000, 0, ourStart, cpStart);
    return 0;
}
