#pragma once
// The user-interface gap of a benchmark: the longest time between two ticks of a 10 ms timer
// on the user-interface thread while the meter runs. A worker that holds the thread too long
// shows here as a gap well above 10 ms.

#include "ProcStatus.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace bench {

class GapMeter {
public:
    GapMeter()
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { longest_ = std::max(longest_, sinceTick_.restart()); });
    }
    void start()
    {
        longest_ = 0;
        sinceTick_.start();
        timer_.start();
    }
    // Stops the meter; the longest gap in ms, the time since the last tick included.
    qint64 stop()
    {
        timer_.stop();
        return std::max(longest_, sinceTick_.elapsed());
    }

private:
    QTimer timer_;
    QElapsedTimer sinceTick_;
    qint64 longest_ = 0;
};

// Lets the event loop run for a quarter of a second, so that what the set-up added is shown
// (lists show appended rows in steps up to a tenth of a second apart) before a measure
// starts: the measure then counts only its own work.
inline void settle()
{
    QEventLoop loop;
    QTimer::singleShot(250, &loop, &QEventLoop::quit);
    loop.exec();
}

// What a piece of work cost: wall time, processor time and the longest user-interface gap,
// all in ms.
struct Measured {
    qint64 ms = 0;
    qint64 processorMs = 0;
    qint64 longestGapMs = 0;
};

// Runs the work (which waits for its worker thread with a local event loop) under the gap
// meter.
template <class Work>
Measured measure(Work&& work)
{
    GapMeter gap;
    QElapsedTimer clock;
    gap.start();
    const qint64 processorBefore = cpuMs();
    clock.start();
    work();
    Measured m;
    m.ms = clock.elapsed();
    m.longestGapMs = gap.stop();
    m.processorMs = cpuMs() - processorBefore;
    return m;
}

} // namespace bench
