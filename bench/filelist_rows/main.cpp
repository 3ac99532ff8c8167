// Prints the time of the Before list's row commands on 10,000 rows of real files: moving every
// other row up (5,000 selected rows, the most separate runs), moving one block of 5,000 rows
// up, and removing every other row. Each figure is the best of five runs.
//
// Then, on 100,000 rows of real files, what the user waits for, with the longest gap between
// two ticks of a 10 ms timer on the user-interface thread (target: under 50 ms): a sort by a
// heading, a move with every row selected (the rows are rebuilt and their dates read again),
// selecting rows one call at a time, and the processor time of the idle window after a
// cancelled folder add. Beside each, the same work done the way it was done before, for
// comparison. The window opens offscreen over a settings file in a temporary folder.

#include "../common/AnsweringSeam.h"
#include "../common/EmptyFiles.h"
#include "../common/GapMeter.h"
#include "app/modDoOrvask.h"
#include "app/modVantrel.h"
#include "lang/modLanguages.h"
#include "mainwindow/FileRow.h"
#include "mainwindow/frmMain.h"
#include "platform/ListControl.h"
#include "platform/Threads.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <limits>

namespace {

constexpr int kRows = 10000;

void fill(frmMain& w, const QTemporaryDir& folder, const std::function<bool(int)>& selected)
{
    w.lstBefore->DeleteAllRows();
    for (int i = 0; i < kRows; ++i) {
        w.lstBefore->AddRow(folder.filePath(QStringLiteral("item%1.txt").arg(i)));
        if (selected(i))
            w.lstBefore->setSelected(w.lstBefore->LastIndex(), true);
    }
}

double bestOfFive(frmMain& w, const QTemporaryDir& folder, const std::function<bool(int)>& selected,
                  const std::function<void()>& command)
{
    double best = std::numeric_limits<double>::max();
    for (int run = 0; run < 5; ++run) {
        fill(w, folder, selected);
        QElapsedTimer timer;
        timer.start();
        command();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

void printMeasured(QTextStream& out, const char* what, const bench::Measured& m)
{
    out << what << m.ms << " ms, longest UI gap " << m.longestGapMs << " ms (processor " << m.processorMs
        << " ms)\n";
    out.flush();
}

void hundredThousandRows(frmMain& w, QTextStream& out)
{
    constexpr int kMany = 100000;
    QTemporaryDir folder;
    const QStringList paths = bench::makeEmptyFiles(folder.path(), kMany);
    if (paths.isEmpty())
        return;
    platform::ListControl& list = *w.lstBefore;
    const auto fill = [&] {
        list.DeleteAllRows();
        // Reversed, so a sort moves every row.
        for (int i = kMany - 1; i >= 0; --i)
            list.AddRow(paths.at(i));
        list.listModel()->flush();
        QCoreApplication::processEvents();
    };
    const auto lastRowHasItsDates = [&list] { return !list.Cell(list.ListCount() - 1, 2).isEmpty(); };

    out << "\n100,000 rows (target: longest UI gap under 50 ms)\n";
    fill();
    printMeasured(out, "sort by the path heading, until sorted:      ", bench::measure([&] {
        list.clickHeading(0);
        platform::waitUntil([&list] { return list.List(0).endsWith(QLatin1String("file000000.jpg")); });
        QCoreApplication::processEvents();
    }));
    fill();
    {
        QElapsedTimer clock;
        clock.start();
        std::vector<int> order(size_t(list.ListCount()));
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = int(i);
        std::stable_sort(order.begin(), order.end(), [&list](int a, int b) {
            return QString::compare(list.List(a), list.List(b), Qt::CaseInsensitive) < 0;
        });
        out << "  before: the sort in one go, comparing texts ignoring case (the order alone): " << clock.elapsed()
            << " ms\n";
    }

    fill();
    for (int i = 0; i < kMany; ++i)
        list.setSelected(i, true);
    QCoreApplication::processEvents();
    printMeasured(out, "move up, every row selected, dates re-read:  ", bench::measure([&] {
        w.moveUp();
        platform::waitUntil(lastRowHasItsDates);
        QCoreApplication::processEvents();
    }));
    {
        QElapsedTimer clock;
        clock.start();
        for (int row = 0; row < list.ListCount(); ++row) {
            const filerow::ItemInfo item = filerow::readItem(list.List(row));
            list.setCell(row, 1, item.created);
            list.setCell(row, 2, item.modified);
        }
        out << "  before: the dates of every row read in one go: " << clock.elapsed() << " ms\n";
    }

    fill();
    printMeasured(out, "select 8,000 separate rows one call at a time: ", bench::measure([&] {
        for (int i = 0; i < 16000; i += 2)
            list.setSelected(i, true);
        QCoreApplication::processEvents();
    }));
    list.setListIndex(-1);
    {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 4000; i += 2)
            list.selectionModel()->select(list.listModel()->index(i, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
        out << "  before: 2,000 rows through the view's selection model one call at a time: " << clock.elapsed()
            << " ms\n";
    }
    list.DeleteAllRows();
}

void idleAfterCancelledAdd(frmMain& w, QTextStream& out)
{
    {
        const bench::AnsweringSeam cancelling(platform::Answer::Cancel);
        w.AddFolder(QString(), QStringLiteral("*.*"), QString());
        platform::waitUntil([&w] { return w.thrAddFolder->State() != platform::ThreadState::Running; });
    }
    printMeasured(out, "\nidle window for 2 s after a cancelled folder add: ",
                  bench::measure([] { platform::waitUntil([] { return false; }, 2000); }));

    // Before: Qt's own bar at a range of 0 to 0, shown the same way.
    QProgressBar plain;
    plain.setRange(0, 0);
    plain.resize(860, 20);
    plain.show();
    printMeasured(out, "  before: a plain progress bar at 0 to 0 for 2 s: ",
                  bench::measure([] { platform::waitUntil([] { return false; }, 2000); }));
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    for (int i = 0; i < kRows; ++i) {
        QFile file(folder.filePath(QStringLiteral("item%1.txt").arg(i)));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
    }
    modDoOrvask::doOrvask();
    modLanguages::setMessages();
    modVantrel::DBPrefs = folder.filePath(QStringLiteral("prefs.rsd"));
    modVantrel::createDatabase();

    frmMain w;
    w.bAutoTest = false;
    w.show();
    const auto everyOther = [](int i) { return i % 2 == 1; };
    const auto lowerHalf = [](int i) { return i >= kRows / 2; };

    const double alternateUp = bestOfFive(w, folder, everyOther, [&] { w.moveUp(); });
    const double blockUp = bestOfFive(w, folder, lowerHalf, [&] { w.moveUp(); });
    const double removeAlternate = bestOfFive(w, folder, everyOther, [&] { w.RemoveSelected(); });
    const double removeBlock = bestOfFive(w, folder, lowerHalf, [&] { w.RemoveSelected(); });

    QTextStream out(stdout);
    const auto line = [&](const char* what, double ms) {
        out << what << QString::number(ms, 'f', 1) << " ms (target: under 100 ms)\n";
    };
    line("move up, 5,000 of 10,000 rows selected (every other row): ", alternateUp);
    line("move up, 5,000 of 10,000 rows selected (one block):       ", blockUp);
    line("remove selected, every other row of 10,000:               ", removeAlternate);
    line("remove selected, one block of 5,000 of 10,000:            ", removeBlock);
    out.flush();

    hundredThousandRows(w, out);
    idleAfterCancelledAdd(w, out);
    return 0;
}
