// With automatic testing on and preset 01 ("Change name") chosen, the time from the last key
// typed in the name field to the last row of its preview shown in the After list, at 10,000
// and 100,000 empty files: for one key with no run under way (the After list empty), and for a
// name typed a letter every 120 ms and every 10 ms, each key but the first coming while a
// preview runs. Beside each, its preview's own time, as the summary in the status line gives it;
// what a round takes beyond that is the cost of the keys (a running preview stopped, the new one
// started) and of showing the rows. Target: at most 100 ms beyond. Three rounds each, with the
// longest gap between two ticks of a 10 ms timer on the user-interface thread.
//     build/bin/bench_namefield_preview [files...]

#include "../common/EmptyFiles.h"
#include "../common/GapMeter.h"
#include "../common/PrivateData.h"
#include "mainwindow/frmMain.h"
#include "platform/ListControl.h"
#include "platform/Threads.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

void typeKey(QLineEdit* field, QChar letter)
{
    const int key = Qt::Key_A + (letter.toUpper().unicode() - u'A');
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(letter));
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(letter));
    QApplication::sendEvent(field, &release);
}

// The After list shows the preview of name: the run has ended, the list holds a row per file
// and the view has caught up with it, the first row carrying the name.
bool shows(frmMain& w, const QString& name, int files)
{
    return w.thrRename->State() != platform::ThreadState::Running && w.lstAfter->ListCount() == files
           && w.lstAfter->model()->rowCount() == files && w.lstAfter->List(0).startsWith(name)
           && w.lstAfter->List(0).at(name.size()).isDigit();
}

// Types name a letter every gapMs (none: the field holds all but its last letter, which is
// typed alone) and measures from the last key until its rows are shown.
bench::Measured lastKeyToRows(frmMain& w, const QString& name, int gapMs, int files)
{
    QLineEdit* field = w.txtNameSimple;
    // A text set in code is no edit: it starts nothing.
    field->setText(gapMs < 0 ? name.chopped(1) : QString());
    // One preview alone starts from an empty After list, the last one's rows freed: its time is
    // then the preview's own, and no more.
    if (gapMs < 0) {
        w.lstAfter->DeleteAllRows();
        bench::settle();
    }
    const QString typed = gapMs < 0 ? name.right(1) : name;
    for (qsizetype i = 0; i + 1 < typed.size(); ++i) {
        typeKey(field, typed.at(i));
        platform::waitUntil([] { return false; }, gapMs);
    }
    return bench::measure([&] {
        typeKey(field, typed.back());
        platform::waitUntil([&] { return shows(w, name, files); }, 120000);
        QCoreApplication::processEvents();
    });
}

void measureFiles(int files)
{
    QTemporaryDir tree;
    const QStringList paths = bench::makeEmptyFiles(tree.path(), files);
    if (paths.isEmpty())
        return;
    frmMain w;
    w.show();
    w.bAutoTest = true;
    for (const QString& path : paths)
        w.lstBefore->AddRow(path);
    w.cmbPresets->setEditText(QStringLiteral("Change name"));
    w.cmbPresets_Change();
    w.txtNameSimple->setFocus();
    bench::settle();

    std::printf("\n%d files\n", files);
    const char* names[] = {"Friday", "Saturday", "Sunday"};
    // A first look-up of a name the folder lacks costs the file system more than the next ones:
    // each name is previewed once before anything is measured, so every figure looks its
    // targets up alike.
    for (const char* name : names)
        lastKeyToRows(w, QString::fromLatin1(name), -1, files);
    for (const int gapMs : {-1, 120, 10}) {
        qint64 best = -1;
        qint64 worst = -1;
        qint64 gap = 0;
        qint64 beyond = 0; // the most a round took beyond its own preview's time
        QStringList ownTimes;
        for (const char* name : names) {
            const bench::Measured m = lastKeyToRows(w, QString::fromLatin1(name), gapMs, files);
            // The summary's time is the preview's own, from its first step to its last row.
            const QString seconds = w.txtStatus->text().section(QStringLiteral("Time: "), 1).section(QLatin1Char(' '), 0, 0);
            const qint64 own = qRound64(seconds.toDouble() * 1000);
            ownTimes << QString::number(own);
            best = best < 0 ? m.ms : std::min(best, m.ms);
            worst = std::max(worst, m.ms);
            gap = std::max(gap, m.longestGapMs);
            beyond = std::max(beyond, m.ms - own);
        }
        if (gapMs < 0)
            std::printf("one key, nothing running:          ");
        else
            std::printf("a letter every %3d ms, last key:   ", gapMs);
        std::printf("to the last row shown %5lld to %5lld ms (its preview's own time %s ms); beyond the preview's "
                    "own time at most %lld ms (target: 100); longest UI gap %lld ms\n",
                    static_cast<long long>(best), static_cast<long long>(worst),
                    qUtf8Printable(ownTimes.join(QStringLiteral(", "))), static_cast<long long>(beyond),
                    static_cast<long long>(gap));
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv)
{
    bench::PrivateData home;
    QApplication app(argc, argv);
    bench::startServices();
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::max(1, atoi(argv[i])));
    if (sizes.empty())
        sizes = {10000, 100000};
    for (const int files : sizes)
        measureFiles(files);
    return 0;
}
