#include "fs/SystemThreadCall.h"

#include "fs/FileDescriptor.h"
#include "platform/Threads.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <utility>

namespace fs {

int runOnSystemThread(int descriptor, std::function<int(int descriptor)> call)
{
    struct Shared {
        Shared(int own, std::function<int(int)> with) : item(own), call(std::move(with)) {}
        FileDescriptor item;
        std::function<int(int)> call;
        int result = 0;
    };
    const int own = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return errno;
    auto shared = std::make_shared<Shared>(own, std::move(call));
    platform::runOnSystemThread([shared] { shared->result = shared->call(shared->item.get()); });
    return shared->result;
}

void runWholeOnSystemThread(const std::function<void()>& work)
{
    platform::SystemCallUnderWay underWay = platform::startOnSystemThread([&work] { work(); });
    // Whatever work did (a rename, a file made) its caller must still see and report: a Stop
    // during the wait takes effect at the worker's next yield after it, not as work returns.
    const platform::StopsHeld reportedFirst;
    underWay.wait();
}

} // namespace fs
