// A Stop answered late in a renaming run that copies a folder of many small files (1 KiB each)
// within one file system: how long the window waits from the Stop question's OK until it can
// paint "Stopping" (the Stop's call on the user-interface thread, which has the stopped worker
// unwind as far as it can at once), and the longest time it waits for a turn from the OK to the
// run's end (the gap between two ticks of a 10 ms timer). The Stop comes once nine tenths of the
// files are copied, where the most is there to undo. Target: at most 100 ms from OK to
// "Stopping", for 20,000 and 200,000 files. Three rounds each, through the main window, its run
// and its Stop question, answered by a seam of this benchmark.
//     build/bin/bench_engine_stop_answer [files...] [--in the folder to work in]

#include "../common/AlbumFiles.h"
#include "../common/AnsweringSeam.h"
#include "../common/PrivateData.h"
#include "../common/StoppedRun.h"
#include "mainwindow/frmMain.h"
#include "platform/ListControl.h"
#include "platform/Threads.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct Round {
    qint64 toStoppingMs = -1; // from the OK to the Stop's return, when "Stopping" can be painted
    qint64 longestGapMs = -1; // from the OK to the run's end
    bool whole = false;       // nothing of the stopped copy left
};

Round stopRun(frmMain& w, const QString& album, const QString& out, int files)
{
    // The file the status line names as copied now.
    const QRegularExpression copying(QStringLiteral("^Copying f(\\d+)\\.jpg"));
    const int late = files / 10 * 9;
    const bench::StopTimes times = bench::stoppedRun(w, album, out, false, [&] {
        const QRegularExpressionMatch match = copying.match(w.txtStatus->text());
        return (match.hasMatch() && match.captured(1).toInt() >= late)
               || w.thrRename->State() != platform::ThreadState::Running;
    });
    Round round{times.toStoppingMs, times.longestGapMs, false};
    round.whole = w.txtStatus->text() == QStringLiteral("Canceled")
                  && QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty();
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    return round;
}

} // namespace

int main(int argc, char** argv)
{
    bench::PrivateData home;
    QApplication app(argc, argv);
    bench::startServices();
    std::vector<int> counts;
    QString in;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--in") == 0 && i + 1 < argc)
            in = QString::fromLocal8Bit(argv[++i]);
        else
            counts.push_back(std::max(1, std::atoi(argv[i])));
    }
    if (counts.empty())
        counts = {20000, 200000};
    QTemporaryDir scratch((in.isEmpty() ? QStringLiteral("/dev/shm") : in) + QStringLiteral("/stop-answer-XXXXXX"));
    if (!scratch.isValid()) {
        std::fprintf(stderr, "no folder to work in\n");
        return 1;
    }
    // OK to the Stop question, and to any end message.
    const bench::AnsweringSeam answers(platform::Answer::Ok);
    frmMain w;
    w.show();
    w.bAutoTest = false;
    std::printf("A Stop answered once nine tenths of a folder's files of 1 KiB are copied, in %s\n",
                qUtf8Printable(scratch.path()));
    for (const int files : counts) {
        const QString album = scratch.filePath(QStringLiteral("album"));
        const QString out = scratch.filePath(QStringLiteral("out"));
        if (!bench::makeAlbum(album, files) || !QDir().mkpath(out)) {
            std::printf("%d files: skipped, the files could not be made\n", files);
            continue;
        }
        QStringList toStopping;
        qint64 mostToStopping = 0;
        qint64 gapMost = 0;
        bool whole = true;
        for (int i = 0; i < 3; ++i) {
            const Round round = stopRun(w, album, out, files);
            toStopping << QString::number(round.toStoppingMs);
            mostToStopping = std::max(mostToStopping, round.toStoppingMs);
            gapMost = std::max(gapMost, round.longestGapMs);
            whole = whole && round.whole;
        }
        std::printf("%7d files: OK to \"Stopping\" %s ms (target 100: %s); longest UI gap to the run's end %lld ms%s\n",
                    files, qUtf8Printable(toStopping.join(QStringLiteral(", "))), mostToStopping <= 100 ? "met" : "MISSED",
                    static_cast<long long>(gapMost), whole ? "" : " (NOT LEFT AS IT SHOULD BE)");
        std::fflush(stdout);
        QDir(album).removeRecursively();
    }
    return 0;
}
