#pragma once
// The tag readers and the ID3 writer know nothing of the program's cooperative threads: their
// walk loops (segments, directory entries, value elements, frames, atoms, objects, chunks), and
// the byte stream's long passes over an unsynchronised stretch, call yieldToOthers(), and the
// program says once at start-up what that does, which is to give the other threads a turn.
// Unset, it does nothing. The function may throw (a stopped thread unwinds from its yield): the
// readers own everything through RAII, so the exception passes through them to their caller
// with the results read so far.

#include <QtGlobal>
#include <functional>

namespace metadata {

// Sets the function every reader and the writer call at their yield points; an empty function
// removes it.
void setYieldFunction(std::function<void()> yield);
void yieldToOthers();

// The turns of a walk over entries that may be a few bytes each or megabytes each (the audio
// reader's frames, atoms, objects, attributes and chunks): entry() is called at every entry with
// the bytes the read has taken so far (ByteStream::bytesRead), and gives the other threads a turn
// at the first entry, then once kEntriesPerTurn entries have passed or kBytesPerTurn bytes have
// been read since the last turn, whichever comes first. A turn offered looks at the clock, which
// costs as much as passing a small entry over; between two turns a walk meets at most
// kEntriesPerTurn entries and reads less than kBytesPerTurn bytes besides the last entry's own.
class EntryTurns {
public:
    static constexpr int kEntriesPerTurn = 64;
    static constexpr qint64 kBytesPerTurn = 1024 * 1024;

    void entry(qint64 bytesRead)
    {
        if (untilTurn_-- == 0 || bytesRead - bytesAtTurn_ >= kBytesPerTurn) {
            untilTurn_ = kEntriesPerTurn - 1;
            bytesAtTurn_ = bytesRead;
            yieldToOthers();
        }
    }

private:
    int untilTurn_ = 0;
    qint64 bytesAtTurn_ = 0;
};

} // namespace metadata
