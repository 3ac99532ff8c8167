#include "platform/Threads.h"

namespace platform {

void YieldToNextThread() {}

} // namespace platform
