#pragma once
// A renaming run of the main window started into a folder and stopped part-way, its Stop question
// answered OK by the benchmark's seam (AnsweringSeam): how long the window waited.

#include "GapMeter.h"

#include "mainwindow/frmMain.h"
#include "platform/ListControl.h"
#include "platform/Threads.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QString>

#include <functional>

namespace bench {

// In ms: from the Stop's OK to its return, where the window can paint "Stopping" (the stopped
// worker unwinds on the window's thread as far as it can at once); from the OK to the run's end;
// and the longest time the window waited for a turn meanwhile.
struct StopTimes {
    qint64 toStoppingMs = -1;
    qint64 toEndMs = -1;
    qint64 longestGapMs = -1;
};

// Runs the item into out (a copy, or a move where move is set) and stops it once stopComes holds.
inline StopTimes stoppedRun(frmMain& w, const QString& item, const QString& out, bool move,
                            const std::function<bool()>& stopComes)
{
    w.lstBefore->DeleteAllRows();
    w.lstAfter->DeleteAllRows();
    w.lstBefore->AddRow(item);
    w.chkSaveFiles->setChecked(false);
    w.chkDelete->setChecked(move);
    w.fSaveAs = out;
    settle();
    w.doRename(true);
    platform::waitUntil(stopComes, 1200000);
    StopTimes times;
    GapMeter gap;
    QElapsedTimer clock;
    gap.start();
    clock.start();
    w.bCancelPushed = true;
    w.doRename(true);
    times.toStoppingMs = clock.elapsed();
    platform::waitUntil([&] { return w.thrRename->State() != platform::ThreadState::Running; }, 1200000);
    times.toEndMs = clock.elapsed();
    times.longestGapMs = gap.stop();
    return times;
}

} // namespace bench
