// Prints the time of the Before list's row commands on 10,000 rows of real files: moving every
// other row up (5,000 selected rows, the most separate runs), moving one block of 5,000 rows
// up, and removing every other row. Each figure is the best of five runs. The window opens
// offscreen over a settings file in a temporary folder.

#include "app/modDoOrvask.h"
#include "app/modVantrel.h"
#include "lang/modLanguages.h"
#include "mainwindow/frmMain.h"
#include "platform/ListControl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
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
    return 0;
}
