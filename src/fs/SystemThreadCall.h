#pragma once
// A call on an open file or folder that may block for long (a flush to the disk), made on one of
// the scheduler's system threads (platform::runOnSystemThread) while a worker waits parked.

#include <functional>

namespace fs {

// Runs call on a system thread with a descriptor of its own for the same open file or folder,
// closed once the call is done, so a worker unwound meanwhile frees nothing the call uses.
// Returns the call's result, or the error number when no such descriptor could be made.
int runOnSystemThread(int descriptor, std::function<int(int descriptor)> call);

} // namespace fs
