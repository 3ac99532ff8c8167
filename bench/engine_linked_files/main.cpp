// Copies folders whose files have several names as a user does, through the whole program
// (zorvane-run, the main window's run without showing it), within the memory file system where
// Linux keeps its shared memory (/dev/shm): 20,000 files of 1 KiB as they are, then with a file
// of two names in front of them, then 20,000 files of two names each (each second name beside its
// first), the last next to cp -a, which also keeps them as one file. Each is timed less a
// process's start-up, five rounds taken in turn so that all meet the same load, the best of each
// kept. Printed: the times, the ratio of the pair's copy to the plain one's (target: at most
// 1.3x) and of ours to cp -a's for the two names each (target: at most 1.3x).
//     build/bin/bench_engine_linked_files [the memory file system's folder]

#include "../common/CopyRuns.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <unistd.h>

namespace {

constexpr int kRounds = 5;
constexpr int kFiles = 20000;

enum class Names { One, PairInFront, TwoEach };

// A folder of kFiles files of 1 KiB, with the names asked.
bool makeFolder(const QString& folder, Names names)
{
    if (!QDir().mkpath(folder))
        return false;
    const QByteArray bytes(1024, 'x');
    const auto secondName = [](const QString& path, const QString& second) {
        return ::link(QFile::encodeName(path).constData(), QFile::encodeName(second).constData()) == 0;
    };
    if (names == Names::PairInFront
        && !(bench::writeFile(folder + QStringLiteral("/a pair"), bytes)
             && secondName(folder + QStringLiteral("/a pair"), folder + QStringLiteral("/b pair"))))
        return false;
    for (int i = 0; i < kFiles; ++i) {
        const QString path = folder + QStringLiteral("/file%1").arg(i, 6, 10, QLatin1Char('0'));
        if (!bench::writeFile(path, bytes) || (names == Names::TwoEach && !secondName(path, path + QStringLiteral(" second"))))
            return false;
    }
    return true;
}

struct Timed {
    qint64 best = std::numeric_limits<qint64>::max();
    bool failed = false;
    void take(qint64 time, qint64 startUp, bool whole)
    {
        failed = failed || time < 0 || !whole;
        best = std::min(best, time - startUp);
    }
    double ms() const { return double(best) / 1e6; }
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/dev/shm");
    QTemporaryDir memory(root + QStringLiteral("/bench_engine_linked_files-XXXXXX"));
    if (!memory.isValid()) {
        std::printf("skipped: no temporary folder in %s\n", qUtf8Printable(root));
        return 0;
    }
    const QString runTool = QStringLiteral(ZV_RUN_TOOL);
    const qint64 ourStart = bench::runToolStartUp(runTool, memory.path());
    const qint64 cpStart = bench::startUp();
    const struct {
        Names names;
        const char* folder;
    } cases[] = {{Names::One, "plain"}, {Names::PairInFront, "pair"}, {Names::TwoEach, "two"}};
    for (const auto& one : cases) {
        const QString folder = memory.filePath(QString::fromLatin1(one.folder));
        if (!makeFolder(folder, one.names)) {
            std::printf("skipped: the files could not be made\n");
            return 0;
        }
        bench::writeFile(folder + QStringLiteral(".act"), bench::copyInto(folder, memory.filePath(QStringLiteral("ours"))));
    }
    std::printf("within %s, best of %d rounds; less start-up: zorvane-run %.1f ms, cp %.1f ms\n", qUtf8Printable(root),
                kRounds, double(ourStart) / 1e6, double(cpStart) / 1e6);
    Timed ours[3];
    Timed theirs;
    const QString out = memory.filePath(QStringLiteral("ours"));
    const QString cpOut = memory.filePath(QStringLiteral("theirs"));
    for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < 3; ++i) {
            const QString folder = memory.filePath(QString::fromLatin1(cases[i].folder));
            const QString copy = out + QLatin1Char('/') + QString::fromLatin1(cases[i].folder) + QStringLiteral("-copy");
            QDir(out).removeRecursively();
            QDir().mkpath(out);
            ::sync();
            const qint64 time = bench::timed(runTool, {folder + QStringLiteral(".act"), QStringLiteral("--rename-now")});
            ours[i].take(time, ourStart, QDir(copy).count() == QDir(folder).count());
        }
        // A folder of its own each round: cp -a into one that is there copies into it. Whether
        // it is whole is looked at once cp has run.
        const QString cpCopy = cpOut + QString::number(round);
        ::sync();
        const QString two = memory.filePath(QStringLiteral("two"));
        const qint64 time = bench::timed(QStringLiteral("cp"), {QStringLiteral("-a"), two, cpCopy});
        theirs.take(time, cpStart, QDir(cpCopy).count() == QDir(two).count());
        QDir(cpCopy).removeRecursively();
    }
    const double pair = ours[1].ms() / std::max(ours[0].ms(), 1e-6);
    const double twoEach = ours[2].ms() / std::max(theirs.ms(), 1e-6);
    const auto failed = [](const Timed& timed) { return timed.failed ? " (A COPY FAILED)" : ""; };
    std::printf("20,000 files of 1 KiB:                 zorvane-run %7.1f ms%s\n", ours[0].ms(), failed(ours[0]));
    std::printf("the same, a file of two names in front: zorvane-run %7.1f ms, %.2fx the time without it (target "
                "1.3x: %s)%s\n",
                ours[1].ms(), pair, pair <= 1.3 ? "met" : "MISSED", failed(ours[1]));
    std::printf("20,000 files of two names each:         zorvane-run %7.1f ms%s, cp -a %7.1f ms%s, %.2fx cp -a's time "
                "(target 1.3x: %s)\n",
                ours[2].ms(), failed(ours[2]), theirs.ms(), failed(theirs), twoEach, twoEach <= 1.3 ? "met" : "MISSED");
    return 0;
}
