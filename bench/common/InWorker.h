#pragma once
// Runs a piece of work in one of the program's worker threads, as the rename run runs its items,
// and waits for it with a local event loop: its yields and its calls handed to a system thread
// then cost what they cost in the program.

#include "platform/Threads.h"

#include <functional>

namespace bench {

inline void inWorker(const std::function<void()>& work)
{
    platform::Thread thread;
    thread.setRunHandler(work);
    thread.Run();
    platform::waitUntil([&thread] { return thread.State() == platform::ThreadState::NotRunning; });
}

} // namespace bench
