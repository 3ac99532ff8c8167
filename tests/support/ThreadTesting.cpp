/*
 * Waits until a worker thread leaves Running, and kills one still running before waiting for it to
 * end.
 */
#include "ThreadTesting.h"

#include "platform/Threads.h"

namespace testsupport {

bool threadEnds(const platform::Thread& thread, int timeoutMs)
{
    return platform::waitUntil([&thread] { return thread.State() != platform::ThreadState::Running; }, timeoutMs);
}

void stopThread(platform::Thread& thread)
{
    // A thread not running is left alone.
    if (thread.State() == platform::ThreadState::Running) {
        thread.Kill();
        threadEnds(thread);
    }
}

} // namespace testsupport
