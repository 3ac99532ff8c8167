// Fills a list control with 100,000 file rows (path, two date cells, a row picture) from a
// cooperative worker, the way the folder-add thread does, and prints the wall time, the memory
// the fill added and the longest gap between two ticks of a 10 ms timer on the
// user-interface thread. Targets: under 0.5 s, under 60 MB, gap under 50 ms.
//     build/bin/bench_platform_list [rows]

#include "../common/ProcStatus.h"
#include "platform/ListControl.h"
#include "platform/Threads.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <cstdio>

namespace {

using bench::statusKb;

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;

    platform::ListControl list;
    list.setColumnCount(3);
    list.resize(800, 600);
    list.show();
    QPixmap file(16, 16);
    file.fill(Qt::darkBlue);
    // The window has been painted once with rows before, as in the program: fonts and glyphs
    // are loaded before the clock starts.
    list.AddRow(QStringLiteral("/pictures/warm-up.jpg"));
    list.setCell(0, 1, QStringLiteral("2024-05-06 07:08:09"));
    list.listModel()->flush();
    QCoreApplication::processEvents();
    list.DeleteAllRows();
    QCoreApplication::processEvents();

    // Five rounds, each into an empty list: the memory is that of the first round (the peak
    // stays where it was after that); time and gap are given per round, since this kind of
    // machine now and then stalls a process for tens of milliseconds on its own.
    const long rssBefore = statusKb("VmRSS");
    std::printf("rows: %d per round; targets: < 0.5 s, < 60 MB added, gap < 50 ms\n", rows);
    for (int round = 1; round <= 5; ++round) {
        list.DeleteAllRows();
        QCoreApplication::processEvents();
        qint64 longestGap = 0;
        QElapsedTimer sinceTick;
        QTimer ui;
        ui.setInterval(10);
        QObject::connect(&ui, &QTimer::timeout, [&] { longestGap = std::max(longestGap, sinceTick.restart()); });

        bool done = false;
        platform::Thread worker;
        worker.setRunHandler([&] {
            const QString date = QStringLiteral("2024-05-06 07:08:09");
            for (int i = 0; i < rows; ++i) {
                list.AddRow(QStringLiteral("/pictures/holiday/IMG_") + QString::number(i) + QStringLiteral(".jpg"));
                list.setCell(list.LastIndex(), 1, date);
                list.setCell(list.LastIndex(), 2, date);
                list.setRowPicture(list.LastIndex(), file);
                platform::YieldToNextThread();
            }
            done = true;
        });

        QElapsedTimer wall;
        wall.start();
        sinceTick.start();
        ui.start();
        worker.Run();
        platform::waitUntil([&] { return done; });
        list.listModel()->flush();
        QCoreApplication::processEvents(); // the view lays out and paints the new rows
        const qint64 ms = wall.elapsed();
        ui.stop();
        longestGap = std::max(longestGap, sinceTick.elapsed());

        std::printf("round %d: wall time %.3f s, longest gap between 10 ms UI ticks %lld ms", round, ms / 1000.0,
                    static_cast<long long>(longestGap));
        if (round == 1) {
            const long hwm = statusKb("VmHWM");
            std::printf(", peak memory added %.1f MB (VmHWM %ld kB - VmRSS before %ld kB)", (hwm - rssBefore) / 1024.0,
                        hwm, rssBefore);
        }
        std::printf(" (%d rows)\n", list.ListCount());
    }
    return 0;
}
