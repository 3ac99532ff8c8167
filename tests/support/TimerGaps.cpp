/*
 * Measures the longest gap between ticks of a 10 ms timer on the current thread, and derives a
 * wait bound from an idle baseline.
 */
#include "TimerGaps.h"

#include <QEventLoop>

#include <algorithm>

namespace testsupport {

TimerGaps::TimerGaps()
{
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] { longest_ = std::max(longest_, sinceTick_.restart()); });
    sinceTick_.start();
    timer_.start();
}

qint64 TimerGaps::longest() const
{
    // Includes the open gap since the last tick, so a thread held right now still counts.
    return std::max(longest_, sinceTick_.elapsed());
}

qint64 TimerGaps::idleLongest()
{
    const TimerGaps gaps;
    QEventLoop loop;
    QTimer::singleShot(330, &loop, &QEventLoop::quit);
    loop.exec();
    return gaps.longest();
}

qint64 TimerGaps::waitBound(qint64 faultMs)
{
    // faultMs 300 with an idle longest of 20 gives max(100, 80) = 100.
    return std::max(faultMs / 3, 4 * idleLongest());
}

} // namespace testsupport
