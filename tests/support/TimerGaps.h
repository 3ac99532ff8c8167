#pragma once
// How long the window's thread went without a turn while a test's job ran: the longest wait of a
// 10 ms timer of that thread between its ticks. A loaded machine delays every turn a little; a job
// that holds the window delays one by as long as it holds it. A row bounds the longest wait by
// what its fault would hold the window (waitBound), beside what the same timer waits on this
// machine now with nothing else to do, so that load alone does not fail it.

#include <QElapsedTimer>
#include <QTimer>

namespace testsupport {

class TimerGaps {
public:
    // Starts the timer.
    TimerGaps();
    TimerGaps(const TimerGaps&) = delete;
    TimerGaps& operator=(const TimerGaps&) = delete;

    // In ms: the longest wait so far, the time since the last tick included.
    qint64 longest() const;

    // The longest wait of the timer over a third of a second of the event loop with nothing else
    // to run, in ms.
    static qint64 idleLongest();
    // The longest wait a row allows a job whose fault would hold the window faultMs: a third of
    // that, or four times the idle timer's own longest wait where the machine's load alone makes
    // that more.
    static qint64 waitBound(qint64 faultMs);

private:
    QTimer timer_;
    QElapsedTimer sinceTick_;
    qint64 longest_ = 0;
};

} // namespace testsupport
