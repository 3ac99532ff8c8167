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
    try {
        underWay.wait();
    } catch (...) {
        if (underWay.pending()) {
            const platform::StopsHeld finishFirst;
            underWay.wait();
        }
        throw;
    }
}

} // namespace fs
