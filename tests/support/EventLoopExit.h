#pragma once
// For tests that run inside the application's own event loop.

#include <functional>

namespace testsupport {

// Runs the action inside the application's own event loop and returns the loop's exit code:
// 0 when the action quit the program, 99 when nothing quit it within the time.
int exitCodeOf(const std::function<void()>& action, int timeoutMs);

} // namespace testsupport
