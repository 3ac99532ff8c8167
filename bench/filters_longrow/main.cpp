// Loads a filter-set file whose one filter row is 5 MB long ("Add prefix > " and 5 MB of
// text) into the main window, with the Advanced tab shown, and prints what the user waits for
// with the longest gap between two ticks of a 10 ms timer on the user-interface thread
// (target: a few milliseconds above the 10 ms tick): the load until the list has been drawn
// (beside it, the file's own read and split, which the load does in one go), a click on the
// long row and on the next, and a resize of the window (the lists lay out and draw again).
// Then a Before list row of the same length, shown and clicked. Each step lets the event
// loop run for a third of a second after it, so its repaints are counted.
//     build/bin/bench_filters_longrow [megabytes]

#include "../common/AnsweringSeam.h"
#include "../common/GapMeter.h"
#include "../common/PrivateData.h"
#include "../common/ProcStatus.h"
#include "filters/FilterSetFile.h"
#include "mainwindow/frmMain.h"
#include "platform/ListControl.h"
#include "platform/Threads.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdio>

namespace {

void letItShow()
{
    platform::waitUntil([] { return false; }, 330);
}

void click(platform::ListControl& list, int row)
{
    const QPoint at = list.visualRect(list.listModel()->index(row, 0)).center();
    QWidget* target = list.viewport();
    const QPointF global = target->mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

void print(const char* what, const bench::Measured& m)
{
    std::printf("%-44s %7lld ms (processor %7lld ms)   longest UI gap %6lld ms   peak RSS %7.1f MB\n", what,
                static_cast<long long>(m.ms), static_cast<long long>(m.processorMs),
                static_cast<long long>(m.longestGapMs), bench::statusKb("VmHWM") / 1024.0);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    bench::PrivateData home;
    QApplication app(argc, argv);
    const int megabytes = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    bench::startServices();

    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("long.act"));
    QByteArray longText;
    longText.reserve(megabytes * 1024 * 1024);
    while (longText.size() < megabytes * 1024 * 1024)
        longText += "holiday_2024_";
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return 1;
        out.write("Make upper case\nAdd prefix > " + longText + "\nAdd suffix > _done\nFILE=/tmp/a.jpg\n");
    }

    frmMain w;
    w.bAutoTest = false;
    w.resize(900, 550);
    w.TabPanel1->setCurrentIndex(1);
    w.show();
    letItShow();
    std::printf("filter row of %d MB (\"Add prefix > \" and the text)\n", megabytes);

    {
        // The open dialog chooses the file.
        const bench::AnsweringSeam opening(platform::Answer::Cancel, {file});
        print("load the filter set, until drawn:", bench::measure([&] {
            w.cmdLoad_Action();
            letItShow();
        }));
    }
    // The part of the load that is no list's: the file read whole and split into lines.
    print("  of which reading and splitting the file:", bench::measure([&] {
        const std::optional<QByteArray> text = filters::readFilterSetFile(file);
        if (text)
            filters::parseFilterSet(*text);
    }));
    const QString row = w.lstFilters->List(1);
    print("click on the long row:", bench::measure([&] {
        click(*w.lstFilters, 1);
        letItShow();
    }));
    print("click on the next row:", bench::measure([&] {
        click(*w.lstFilters, 2);
        letItShow();
    }));
    print("resize the window:", bench::measure([&] {
        w.resize(1000, 600);
        letItShow();
    }));

    print("a Before list row of the same length:", bench::measure([&] {
        w.lstBefore->AddRow(row);
        letItShow();
    }));
    print("click on it:", bench::measure([&] {
        click(*w.lstBefore, w.lstBefore->ListCount() - 1);
        letItShow();
    }));
    return 0;
}
