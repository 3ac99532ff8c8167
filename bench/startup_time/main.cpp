// Time from process start to the main window on the screen, the splash's 3-second wait left
// out: the program's own start-up (application object, start-up sequence, start-up and splash
// windows) runs in a child process, which fires the splash timer at once and reports when the
// main window is exposed. The parent measures from starting the child to that report.
//
// Usage: bench_startup_time [RUNS]   (default 15). Uses the X display when DISPLAY is set, else
// the offscreen platform. Settings live in a temporary data folder of the benchmark's own.

#include "app/App.h"
#include "app/AppOpen.h"
#include "app/frmSplash.h"
#include "app/modVantrel.h"
#include "mainwindow/frmMain.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QElapsedTimer sinceMain;

// The agreement accepted once, on a fresh data folder: the first start's sequence, timed.
int childAccept(int argc, char** argv)
{
    App app(argc, argv);
    QElapsedTimer t;
    t.start();
    modOrvask::eventAppOpen();
    const qint64 sequence = t.elapsed();
    modVantrel::savePrefsData(QStringLiteral("UserAgreement2"), QStringLiteral("True"));
    std::printf("%lld\n", static_cast<long long>(sequence));
    return 0;
}

// A start as the user has it after the first: the splash, then the main window.
int childStart(int argc, char** argv)
{
    App app(argc, argv);
    const qint64 appMade = sinceMain.elapsed();
    qint64 openEvent = 0;
    qint64 mainCreated = 0;
    QTimer::singleShot(0, &app, [&] {
        const qint64 begin = sinceMain.elapsed();
        app.Event_Open();
        openEvent = sinceMain.elapsed() - begin;
        const qint64 beforeMain = sinceMain.elapsed();
        frmSplash::instance()->timSplash_Action();
        mainCreated = sinceMain.elapsed() - beforeMain;
        QWindow* handle = frmMain::existing()->windowHandle();
        while (!handle || !handle->isExposed()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            handle = frmMain::existing()->windowHandle();
        }
        QCoreApplication::processEvents();
        std::printf("shown %lld %lld %lld %lld\n", static_cast<long long>(sinceMain.elapsed()),
                    static_cast<long long>(openEvent), static_cast<long long>(mainCreated),
                    static_cast<long long>(appMade));
        std::fflush(stdout);
        App::quitProgram();
    });
    return app.exec();
}

struct Run {
    double total;   // ms from starting the process to the main window exposed
    double inMain;  // ms of that spent after main() began
    double openEvent;
    double mainWindow;
    double appObject;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    sinceMain.start();
    if (argc > 1 && qstrcmp(argv[1], "--accept") == 0)
        return childAccept(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--start") == 0)
        return childStart(argc, argv);

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    QTemporaryDir root;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), root.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("HOME"), root.path());
    if (!env.contains(QStringLiteral("DISPLAY")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString platform = env.value(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));

    auto runChild = [&](const char* mode, QString* output) {
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(mode)});
        if (!child.waitForFinished(60000) || child.exitCode() != 0)
            return false;
        *output = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
        return true;
    };

    QString out;
    if (!runChild("--accept", &out)) {
        std::printf("the first start failed\n");
        return 0;
    }
    std::printf("platform: %s\n", qPrintable(platform));
    std::printf("first start, start-up sequence on a fresh data folder: %s ms\n", qPrintable(out));

    std::vector<Run> measured;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer wall;
        QProcess child;
        child.setProcessEnvironment(env);
        wall.start();
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--start")});
        double total = -1;
        QString line;
        while (child.state() != QProcess::NotRunning || child.canReadLine()) {
            if (child.canReadLine() || child.waitForReadyRead(100)) {
                while (child.canReadLine()) {
                    line = QString::fromUtf8(child.readLine()).trimmed();
                    if (line.startsWith(QLatin1String("shown ")) && total < 0)
                        total = wall.nsecsElapsed() / 1e6;
                }
            }
            if (total >= 0 || wall.elapsed() > 60000)
                break;
        }
        child.waitForFinished(10000);
        const QStringList parts = line.split(QLatin1Char(' '));
        if (total < 0 || parts.size() != 5) {
            std::printf("run %d: no main window reported\n", i + 1);
            continue;
        }
        measured.push_back({total, parts[1].toDouble(), parts[2].toDouble(), parts[3].toDouble(), parts[4].toDouble()});
    }
    if (measured.empty())
        return 0;
    auto column = [&](double Run::*field) {
        std::vector<double> v;
        for (const Run& r : measured)
            v.push_back(r.*field);
        return v;
    };
    const std::vector<double> totals = column(&Run::total);
    std::printf("runs: %zu\n", measured.size());
    std::printf("process start to main window, splash wait excluded: median %.1f ms, min %.1f ms, max %.1f ms (target under 300 ms)\n",
                median(totals), *std::min_element(totals.begin(), totals.end()),
                *std::max_element(totals.begin(), totals.end()));
    std::printf("  of which after main() began: median %.1f ms\n", median(column(&Run::inMain)));
    std::printf("  application object made (platform connection): median %.1f ms\n",
                median(column(&Run::appObject)));
    std::printf("  open event (start-up sequence, start-up and splash windows): median %.1f ms\n",
                median(column(&Run::openEvent)));
    std::printf("  main window created and set up: median %.1f ms\n", median(column(&Run::mainWindow)));
    return 0;
}
