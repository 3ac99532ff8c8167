// A Stop answered while a renaming run copies or removes a folder of 20,000 small files: in the
// copy's last entry (a file of 64 MiB), whose clean-up then removes all the copy made; in the
// clean-up of a copy that failed at its last entry (a FIFO); and in the removal of the sources of
// a folder moved across file systems, whose copy was verified. The Stop waits for that removal,
// which goes on with its turns: the longest time the window waits for a turn (the gap between two
// ticks of a 10 ms timer on the user-interface thread), from the Stop's answer to the run's end,
// is the figure. Target: at most 100 ms. Three rounds of each, through the main window, its run
// and its Stop question, answered by a seam of this benchmark.
//     build/bin/bench_engine_stop_cleanup [files] [the folder to work in]

#include "../common/AnsweringSeam.h"
#include "../common/PrivateData.h"
#include "../common/StoppedRun.h"
#include "fs/CallSeams.h"
#include "fs/CheckedRemoval.h"
#include "fs/DiskActions.h"
#include "mainwindow/frmMain.h"
#include "platform/ListControl.h"
#include "platform/Threads.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace {

// Where the Stop comes.
enum class Stop {
    InTheCopy,         // in the copy's last entry: its clean-up removes all the copy made
    InTheCleanUp,      // in the clean-up of a copy that failed at its last entry
    InTheSourceRemoval // in the removal of the sources of a verified move
};

// A folder of files of 1 KiB, and last, a file of 64 MiB or a FIFO, which no copy takes.
bool makeAlbum(const QString& path, int files, Stop stop)
{
    if (!QDir().mkpath(path))
        return false;
    const QByteArray bytes(1024, 'f');
    for (int i = 0; i < files; ++i) {
        QFile file(path + QStringLiteral("/f%1.jpg").arg(i, 6, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
    }
    if (stop == Stop::InTheCleanUp)
        return ::mkfifo(QFile::encodeName(path + QStringLiteral("/zz fifo")).constData(), 0600) == 0;
    if (stop == Stop::InTheCopy) {
        QFile last(path + QStringLiteral("/zz last.bin"));
        const QByteArray mebibyte(1 << 20, 'z');
        if (!last.open(QIODevice::WriteOnly))
            return false;
        for (int i = 0; i < 64; ++i)
            if (last.write(mebibyte) != mebibyte.size())
                return false;
    }
    return true;
}

struct Round {
    qint64 stopToEndMs = -1;
    qint64 longestGapMs = -1;
    bool whole = false; // the outcome the Stop must leave: nothing of a failed copy, no source of a move
};

// One renaming run of the folder into out, stopped where asked.
Round stopRun(frmMain& w, const QString& work, int files, Stop stop)
{
    Round round;
    const bool move = stop == Stop::InTheSourceRemoval;
    const QString album = work + QStringLiteral("/album");
    const QString out = work + QStringLiteral("/out");
    if (!makeAlbum(album, files, stop) || !QDir().mkpath(out))
        return round;
    std::atomic<int> removals{0};
    fs::setRemovalLookedCall([&removals](int, const QByteArray&, bool) { ++removals; });
    const bench::StopTimes times = bench::stoppedRun(w, album, out, move, [&] {
        return stop == Stop::InTheCopy ? w.txtStatus->text().startsWith(QStringLiteral("Copying zz last.bin"))
                                       : removals > 0;
    });
    round.stopToEndMs = times.toEndMs;
    round.longestGapMs = times.longestGapMs;
    fs::setRemovalLookedCall({});

    const QDir outFolder(out);
    const QStringList left = outFolder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    round.whole = w.txtStatus->text() == QStringLiteral("Canceled")
                  && (move ? !QFileInfo::exists(album) && QDir(out + QStringLiteral("/album")).count() == uint(files) + 2
                           : left.isEmpty());
    QDir(album).removeRecursively();
    QDir(out).removeRecursively();
    return round;
}

} // namespace

int main(int argc, char** argv)
{
    bench::PrivateData home;
    QApplication app(argc, argv);
    bench::startServices();
    const int files = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
    QTemporaryDir scratch(argc > 2 ? QString::fromLocal8Bit(argv[2]) + QStringLiteral("/stop-XXXXXX") : QString());
    if (!scratch.isValid()) {
        std::fprintf(stderr, "no folder to work in\n");
        return 1;
    }
    // OK to the Stop question, and to any end message.
    const bench::AnsweringSeam answers(platform::Answer::Ok);
    // Each item keeps its name; within one file system a move is a rename, so the moves here
    // take the path of a move across file systems.
    fs::setMoveRenameCall([](const QString&, const QString&) { return fs::DiskOutcome::targetFailed(EXDEV); });
    frmMain w;
    w.show();
    w.bAutoTest = false;

    std::printf("A Stop answered while a run removes %d files of 1 KiB, in %s\n", files,
                qUtf8Printable(scratch.path()));
    const struct {
        Stop stop;
        const char* name;
    } cases[] = {{Stop::InTheCopy, "in the copy, then its clean-up:"},
                 {Stop::InTheCleanUp, "in the clean-up of a failed copy:"},
                 {Stop::InTheSourceRemoval, "in the removal of a move's sources:"}};
    for (const auto& at : cases) {
        qint64 gapMost = 0;
        QStringList times;
        bool whole = true;
        for (int i = 0; i < 3; ++i) {
            const Round round = stopRun(w, scratch.path(), files, at.stop);
            gapMost = std::max(gapMost, round.longestGapMs);
            times << QString::number(round.stopToEndMs);
            whole = whole && round.whole;
        }
        std::printf("%-36s Stop to the run's end %s ms; longest UI gap %lld ms (target: 100)%s\n", at.name,
                    qUtf8Printable(times.join(QStringLiteral(", "))), static_cast<long long>(gapMost),
                    whole ? "" : " (NOT LEFT AS IT SHOULD BE)");
        std::fflush(stdout);
    }
    fs::setMoveRenameCall({});
    return 0;
}
