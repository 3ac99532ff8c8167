// A Stop answered while a renaming run copies or removes a folder of 20,000 small files: in the
// copy's last entry (a file of 64 MiB), whose clean-up then removes all the copy made; in the
// clean-up of a copy that failed at its last entry (a FIFO); and in the removal of the sources of
// a folder moved across file systems, whose copy was verified. The Stop waits for that removal,
// which goes on with its turns: the longest time the window waits for a turn (the gap between two
// ticks of a 10 ms timer on the user-interface thread), from the Stop's answer to the run's end,
// is the figure. Target: at most 100 ms. Beside it, the most entries one hand-over of the removal
// took (target: at most 1,024, so that the worker's share of a batch takes a bounded time), and
// what each round left: a stopped copy leaves nothing at the target; a move whose sources were
// being removed ends whole, its sources gone and its copy complete, and where the Stop came during
// the last item's removal the run ends with its summary rather than "Canceled". Three rounds of
// each, through the main window, its run and its Stop question, answered by a seam of this
// benchmark.
//     build/bin/bench_engine_stop_cleanup [files] [the folder to work in]

#include "../common/AlbumFiles.h"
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
#include <QRegularExpression>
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
    if (!bench::makeAlbum(path, files))
        return false;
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

// The most entries of one removal batch the target allows: a batch's entries are decided on the
// window's thread, back to back.
constexpr std::size_t kMostInOneBatch = 1024;

struct Round {
    qint64 stopToEndMs = -1;
    qint64 longestGapMs = -1;
    std::size_t largestBatch = 0;
    QString ending; // the status line the run ended with
    QString left;   // what the round left, in words: in capitals where not what the Stop must leave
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
    std::atomic<std::size_t> largestBatch{0};
    fs::setRemovalLookedCall([&removals](int, const QByteArray&, bool) { ++removals; });
    fs::setRemovalBatchCall([&largestBatch](std::size_t entries) {
        std::size_t most = largestBatch.load();
        while (entries > most && !largestBatch.compare_exchange_weak(most, entries)) {
        }
    });
    const bench::StopTimes times = bench::stoppedRun(w, album, out, move, [&] {
        return stop == Stop::InTheCopy ? w.txtStatus->text().startsWith(QStringLiteral("Copying zz last.bin"))
                                       : removals > 0;
    });
    round.stopToEndMs = times.toEndMs;
    round.longestGapMs = times.longestGapMs;
    fs::setRemovalLookedCall({});
    fs::setRemovalBatchCall({});
    round.largestBatch = largestBatch;
    // The summary's time differs from round to round, and tells nothing of how it ended.
    round.ending = w.txtStatus->text().remove(QRegularExpression(QStringLiteral(" - Time: [0-9.]+ Seconds$")));

    const QDir outFolder(out);
    const QStringList left = outFolder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (move) {
        const auto copied = uint(QDir(out + QStringLiteral("/album"))
                                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                                     .size());
        const bool sourceGone = !QFileInfo::exists(album);
        round.left = (sourceGone ? QStringLiteral("its source gone") : QStringLiteral("ITS SOURCE LEFT"))
                     + (copied == uint(files) ? QStringLiteral(", its copy whole")
                                              : QStringLiteral(", ONLY %1 OF %2 COPIED").arg(copied).arg(files));
    } else {
        round.left = left.isEmpty() ? QStringLiteral("nothing at the target")
                                    : QStringLiteral("%1 ENTRIES LEFT AT THE TARGET").arg(left.size());
    }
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
        std::size_t batchMost = 0;
        QStringList times;
        QStringList seen;
        for (int i = 0; i < 3; ++i) {
            const Round round = stopRun(w, scratch.path(), files, at.stop);
            gapMost = std::max(gapMost, round.longestGapMs);
            batchMost = std::max(batchMost, round.largestBatch);
            times << QString::number(round.stopToEndMs);
            const QString ending = QStringLiteral("\"%1\", %2").arg(round.ending, round.left);
            if (!seen.contains(ending))
                seen << ending;
        }
        std::printf("%-36s Stop to the run's end %s ms; longest UI gap %lld ms (target 100: %s); largest removal "
                    "batch %zu entries (target %zu: %s)\n",
                    at.name, qUtf8Printable(times.join(QStringLiteral(", "))), static_cast<long long>(gapMost),
                    gapMost <= 100 ? "met" : "MISSED", batchMost, kMostInOneBatch,
                    batchMost <= kMostInOneBatch ? "met" : "MISSED");
        for (const QString& ending : seen)
            std::printf("%-36s ended with %s\n", "", qUtf8Printable(ending));
        std::fflush(stdout);
    }
    fs::setMoveRenameCall({});
    return 0;
}
