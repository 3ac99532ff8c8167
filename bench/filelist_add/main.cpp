// Adds a folder of 100,000 empty files (made in a temporary folder) to the main window's
// Before list through the folder-add thread, then adds the same folder again (every file a
// duplicate), and prints for each add the wall time, the peak memory so far and the longest
// gap between two ticks of a 10 ms timer on the user-interface thread; beside them the time of
// `find DIR -type f` over the same tree in the same run. Targets: under 2 s for each add,
// gap under 50 ms.
//     build/bin/bench_filelist_add [files]

#include "../common/EmptyFiles.h"
#include "../common/GapMeter.h"
#include "../common/PrivateData.h"
#include "../common/ProcStatus.h"
#include "app/modVantrel.h"
#include "mainwindow/RecursiveSearch.h"
#include "mainwindow/frmMain.h"
#include "platform/ListControl.h"
#include "platform/Threads.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

using bench::cpuMs;
using bench::statusKb;

void addOnce(frmMain& window, const QString& folder, const char* label)
{
    const bench::Measured m = bench::measure([&window, &folder] {
        window.AddFolder(folder, QStringLiteral("*.*"), QString());
        platform::waitUntil([&window] { return window.thrAddFolder->State() != platform::ThreadState::Running; });
    });
    std::printf("%-28s %7lld ms (processor %5lld ms)   rows %7d   peak RSS %7.1f MB   longest UI gap %4lld ms   \"%s\"\n", label,
                static_cast<long long>(m.ms), static_cast<long long>(m.processorMs), window.lstBefore->ListCount(),
                statusKb("VmHWM") / 1024.0, static_cast<long long>(m.longestGapMs), qUtf8Printable(window.txtStatus->text()));
}

} // namespace

int main(int argc, char** argv)
{
    bench::PrivateData home;
    QApplication app(argc, argv);
    const int files = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;
    bench::startServices();
    modVantrel::savePrefsData(QStringLiteral("WarnedOnce"), QStringLiteral("True"));

    QTemporaryDir tree;
    QElapsedTimer clock;
    clock.start();
    if (bench::makeEmptyFiles(tree.path(), files).isEmpty())
        return 1;
    std::printf("made %d empty files in %lld ms\n", files, static_cast<long long>(clock.elapsed()));

    frmMain window;
    window.bAutoTest = false;
    window.show();
    QApplication::processEvents();
    std::printf("peak RSS with the window open: %.1f MB\n", statusKb("VmHWM") / 1024.0);

    // The search alone, on the user-interface thread (its yields do nothing there).
    clock.restart();
    qint64 cpuBefore = cpuMs();
    modUsefulFunctions::RecursiveSearch(tree.path(), QStringLiteral("*.*"), QString(), false);
    std::printf("%-28s %7lld ms (processor %5lld ms)   found %lld\n", "search alone",
                static_cast<long long>(clock.elapsed()), static_cast<long long>(cpuMs() - cpuBefore),
                static_cast<long long>(modUsefulFunctions::mFileSearch.size()));
    modUsefulFunctions::mFileSearch.clear();

    addOnce(window, tree.path(), "folder add, all new");
    addOnce(window, tree.path(), "folder add, all duplicates");

    QProcess find;
    clock.restart();
    find.start(QStringLiteral("find"), {tree.path(), QStringLiteral("-type"), QStringLiteral("f")});
    find.waitForFinished(-1);
    const qint64 findMs = clock.elapsed();
    const qsizetype lines = find.readAllStandardOutput().count('\n');
    std::printf("%-28s %7lld ms   files %6lld\n", "find DIR -type f", static_cast<long long>(findMs),
                static_cast<long long>(lines));
    return 0;
}
