#pragma once
// A call on an open file or folder that may block for long (a flush to the disk), made on one of
// the scheduler's system threads (platform::runOnSystemThread) while a worker waits parked.

#include "platform/Threads.h"

#include <cerrno>
#include <functional>
#include <optional>
#include <type_traits>

namespace fs {

// Runs call on a system thread with a descriptor of its own for the same open file or folder,
// closed once the call is done, so a worker unwound meanwhile frees nothing the call uses.
// Returns the call's result, or the error number when no such descriptor could be made.
int runOnSystemThread(int descriptor, std::function<int(int descriptor)> call);

// Runs work on a system thread while the worker waits, parked, so that a volume that stalls (a
// network share, a FUSE program that pauses) holds neither the window nor its Stop. work may use
// what its caller holds, its stack included: a Stop during the wait takes effect at the worker's
// first yield after work has returned (the worker holds its stops meanwhile, as it does for a
// piece of a file's bytes under way), so that what work did (a rename, an entry made) is seen and
// reported by its caller, while the window goes on answering. Elsewhere (the main stack, a system
// thread) work runs right here.
void runWholeOnSystemThread(const std::function<void()>& work);

// Calls call as runWholeOnSystemThread runs work, and returns what it returns, with errno as the
// call left it.
template <typename Call>
std::invoke_result_t<Call&> offTheWindow(Call&& call)
{
    using Result = std::invoke_result_t<Call&>;
    if (!platform::inWorker())
        return call();
    int error = 0;
    if constexpr (std::is_void_v<Result>) {
        runWholeOnSystemThread([&] {
            call();
            error = errno;
        });
        errno = error;
    } else {
        std::optional<Result> result;
        runWholeOnSystemThread([&] {
            result.emplace(call());
            error = errno;
        });
        errno = error;
        return std::move(*result);
    }
}

} // namespace fs
