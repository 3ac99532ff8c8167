#pragma once
// Cooperative threads: workers are fibers that run on the user-interface thread and give up
// the processor only at yields.

namespace platform {

// Gives the other threads a turn, then returns. Cheap: inside a worker it switches only when
// a time slice has passed; on the user-interface thread it does nothing.
void YieldToNextThread();

} // namespace platform
