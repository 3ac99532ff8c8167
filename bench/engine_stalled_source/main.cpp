// A renaming run whose source stalls, as a folder on a network volume whose server pauses: a
// folder of small files on a FUSE volume of the benchmark's own (stalling_volume.py), whose every
// look at one of the files (the third) sleeps for seconds, copied through the main window to a
// folder in memory. Printed: the longest time the window waited for a turn from the run's start to
// its end (the gap between two ticks of a 10 ms timer), and how long after the user's Stop (clicked
// a quarter of a second into the stall, its question answered OK by a seam of this benchmark) the
// window could paint "Stopping". Target: each within 100 ms, the stall's seconds whatever they
// are. Also whether the stopped copy left nothing. Another name may stall in place of the third
// file's ("album": the folder item itself). Needs root (a FUSE volume others may use) and
// python3-fusepy.
//     build/bin/bench_engine_stalled_source [files] [seconds] [the name whose looks stall]

#include "../common/AlbumFiles.h"
#include "../common/AnsweringSeam.h"
#include "../common/GapMeter.h"
#include "../common/PrivateData.h"
#include "mainwindow/frmMain.h"
#include "platform/ListControl.h"
#include "platform/Threads.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <linux/magic.h>
#include <sys/statfs.h>

namespace {

bool isFuse(const QString& path)
{
    struct statfs volume {};
    return ::statfs(QFile::encodeName(path).constData(), &volume) == 0 && volume.f_type == FUSE_SUPER_MAGIC;
}

} // namespace

int main(int argc, char** argv)
{
    bench::PrivateData home;
    QApplication app(argc, argv);
    bench::startServices();
    const int files = argc > 1 ? std::max(3, std::atoi(argv[1])) : 200;
    const double seconds = argc > 2 ? std::max(0.5, std::atof(argv[2])) : 3.0;
    QTemporaryDir scratch(QStringLiteral("/dev/shm/stalled-source-XXXXXX"));
    if (!scratch.isValid()) {
        std::fprintf(stderr, "no folder to work in\n");
        return 1;
    }
    const QString backing = scratch.filePath(QStringLiteral("backing"));
    const QString volume = scratch.filePath(QStringLiteral("volume"));
    const QString out = scratch.filePath(QStringLiteral("out"));
    const QString marker = scratch.filePath(QStringLiteral("stalled"));
    const QString stalled =
        argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("f%1.jpg").arg(2, 6, 10, QLatin1Char('0'));
    if (!bench::makeAlbum(backing + QStringLiteral("/album"), files) || !QDir().mkpath(volume) || !QDir().mkpath(out)) {
        std::fprintf(stderr, "the files could not be made\n");
        return 1;
    }
    const int mounted = QProcess::execute(QStringLiteral("/usr/bin/python3"),
                                          {QStringLiteral(ZV_STALLING_VOLUME), QStringLiteral(ZV_PASSTHROUGH_DIR),
                                           backing, volume, stalled, QString::number(seconds), marker});
    if (mounted != 0 || !isFuse(volume)) {
        std::printf("skipped: the stalling FUSE volume could not be mounted (root and python3-fusepy needed)\n");
        return 0;
    }
    int result = 0;
    {
        // OK to the Stop question, and to any end message.
        const bench::AnsweringSeam answers(platform::Answer::Ok);
        frmMain w;
        w.show();
        w.bAutoTest = false;
        w.lstBefore->DeleteAllRows();
        w.lstAfter->DeleteAllRows();
        w.lstBefore->AddRow(volume + QStringLiteral("/album"));
        w.chkSaveFiles->setChecked(false);
        w.chkDelete->setChecked(false);
        w.fSaveAs = out;
        bench::settle();
        bench::GapMeter gap;
        gap.start();
        w.doRename(true);
        const bool stalls = platform::waitUntil(
            [&] { return QFileInfo::exists(marker) || w.thrRename->State() != platform::ThreadState::Running; }, 600000)
                            && QFileInfo::exists(marker);
        QElapsedTimer clock;
        clock.start();
        qint64 clickedLate = -1;
        qint64 toStopping = -1;
        QTimer::singleShot(250, [&] {
            clickedLate = std::max<qint64>(0, clock.elapsed() - 250);
            QElapsedTimer answer;
            answer.start();
            w.bCancelPushed = true;
            w.doRename(true);
            toStopping = answer.elapsed();
        });
        platform::waitUntil([&] { return toStopping >= 0 && w.thrRename->State() != platform::ThreadState::Running; },
                            1200000);
        const qint64 longestWait = gap.stop();
        const qint64 stopAnswer = clickedLate + toStopping;
        const bool nothingLeft =
            QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty();
        std::printf("%d files of 1 KiB on a FUSE volume whose every look at %s sleeps %.1f s%s\n", files,
                    qUtf8Printable(stalled), seconds, stalls ? "" : " (THE STALL WAS NOT MET)");
        std::printf("longest window wait %lld ms (target 100: %s); Stop answered %lld ms after its click (target 100: "
                    "%s); %s\n",
                    static_cast<long long>(longestWait), longestWait <= 100 ? "met" : "MISSED",
                    static_cast<long long>(stopAnswer), stopAnswer <= 100 ? "met" : "MISSED",
                    nothingLeft ? "the stopped copy left nothing" : "THE STOPPED COPY LEFT ENTRIES");
        std::fflush(stdout);
        result = stalls && nothingLeft ? 0 : 1;
    }
    QProcess::execute(QStringLiteral("fusermount"), {QStringLiteral("-u"), volume});
    return result;
}
