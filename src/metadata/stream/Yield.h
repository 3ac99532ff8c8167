#pragma once
// The tag readers and the ID3 writer know nothing of the program's cooperative threads: their
// walk loops (segments, directory entries, value elements, frames, atoms, objects, chunks)
// call yieldToOthers(), and the program says once at start-up what that does, which is to give
// the other threads a turn. Unset, it does nothing. The function may throw (a stopped thread
// unwinds from its yield): the readers own everything through RAII, so the exception passes
// through them to their caller with the results read so far.

#include <functional>

namespace metadata {

// Sets the function every reader and the writer call at their yield points; an empty function
// removes it.
void setYieldFunction(std::function<void()> yield);
void yieldToOthers();

} // namespace metadata
