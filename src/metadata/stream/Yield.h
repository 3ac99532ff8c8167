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

// The turns of a walk over entries that may be a few bytes each (the audio reader's frames,
// atoms, objects, attributes and chunks): entry() is called at every entry and gives the other
// threads a turn at the first and then at every kEntriesPerTurn-th. A turn offered looks at the
// clock, which costs as much as passing a small entry over; between two turns a walk does the
// work of at most kEntriesPerTurn entries, of which what is kept is bounded by the read's budget
// and what is passed over costs its header.
class EntryTurns {
public:
    static constexpr int kEntriesPerTurn = 64;

    void entry()
    {
        if (untilTurn_-- == 0) {
            untilTurn_ = kEntriesPerTurn - 1;
            yieldToOthers();
        }
    }

private:
    int untilTurn_ = 0;
};

} // namespace metadata
