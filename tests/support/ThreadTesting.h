#pragma once
// For tests that start the program's worker threads.

namespace platform {
class Thread;
}

namespace testsupport {

// Waits, letting events and workers run, until the thread has ended; false when it still runs
// after timeoutMs.
bool threadEnds(const platform::Thread& thread, int timeoutMs = 10000);

// Ends a thread that a test left running: kills it and waits until it has unwound.
void stopThread(platform::Thread& thread);

} // namespace testsupport
