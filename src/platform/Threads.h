#pragma once
// Cooperative threads. A worker is a fiber that runs on the user-interface thread, so it may
// touch widgets, and nothing else runs between two of its yields: there are no locks. The
// scheduler resumes runnable workers from a 0 ms timer of the event loop, one worker per tick;
// a worker's yield goes back to the event loop only once its time slice (10 ms by default) is
// used up, which keeps a yield at every loop end cheap while the window stays responsive.
//
// A worker that needs a modal dialog or a message box asks through the interaction seam; the
// request is carried out on the main stack by the scheduler and the worker waits, parked, for
// the answer (runOnMainStack). A system call that may block for long (a flush to the disk)
// runs on a system thread while the worker waits, parked, the same way (runOnSystemThread).
// Kill takes effect at the worker's next yield: its stack unwinds through a private exception
// type, so destructors run. Code that catches (...) inside a worker must rethrow, or know the
// stop for what it is (isStop); a killed worker that swallows it is stopped again at its next
// yield. A worker holds its stops (StopsHeld) while it does what must not be left half done,
// such as removing what a failed copy made: a Kill meanwhile waits, as a thread whose
// cancellation is switched off waits, and takes effect at the first yield after the hold.
// An exception that escapes a worker's handler is reported (qWarning and the handler set with
// setWorkerErrorHandler) and ends that worker only.

#include <QObject>
#include <QString>

#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

namespace detail {
struct Fiber;
struct SystemJob;
}

enum class ThreadState {
    NotRunning, // never started, or its handler has returned, thrown or been killed
    Running,    // started and not yet ended, waiting for a dialog's answer included
};

class Thread : public QObject {
    Q_OBJECT
public:
    explicit Thread(QObject* parent = nullptr);
    // Ends a running worker as KillAndWait does.
    ~Thread() override;

    // The Run event: the code the worker runs, from its beginning, at every Run.
    void setRunHandler(std::function<void()> handler);

    // Starts the worker when it is not running; while it runs, does nothing. The handler
    // begins at the scheduler's next tick.
    void Run();
    ThreadState State() const;
    // Ends a running worker at its next yield, where its stack unwinds. Called on the
    // user-interface thread, the worker has unwound when Kill returns, unless it holds its stops
    // (StopsHeld) or waits for a dialog that is open right now: it then goes on, with its turns
    // as before, until it lets its stops go or the dialog closes, and ends at its next yield.
    // Called from a worker, the target ends at its own next turn.
    void Kill();
    // Kills the worker and, on the user-interface thread, has it ended before returning: a
    // worker that holds its stops goes on right here to its first yield after them, without
    // giving the event loop a turn (a window that goes away takes the controls the worker
    // writes). Only a worker waiting for a dialog that is open right now ends later, when it
    // closes. From a worker it is Kill.
    void KillAndWait();

signals:
    // The handler has ended (returned, thrown or been killed). Raised on the main stack.
    void finished();

private:
    std::function<void()> runHandler_;
    std::shared_ptr<detail::Fiber> fiber_;
};

// Gives the other threads a turn, then returns. Inside a worker it switches only when the time
// slice has passed (and stops a killed worker); on the user-interface thread it does nothing.
void YieldToNextThread();
// Like YieldToNextThread; beforeSwitch runs first whenever the call gives the event loop a
// turn (in a worker whose time slice has passed; on the user-interface thread at every call).
// A worker passes what only the window shows, such as a progress bar's value, this way: the
// window sees it at every turn of the event loop, without paying for it at every loop end.
void YieldToNextThreadShowing(const std::function<void()>& beforeSwitch);

// True while a worker's code runs (false on the main stack, and on a system thread).
bool inWorker();

// Holds the running worker's stops while it lives, for work that must not be left half done
// once begun (removing what a failed copy made, the sources of a verified move): a Kill
// meanwhile does not end the worker, which goes on with its yields, waits and system calls as
// usual, so the window and the other workers keep their turns; the Kill takes effect at the
// worker's first yield after the last hold has ended. Holds nest. A dialog asked for while
// holding is not answered once the worker's Thread goes (KillAndWait): hold none across one.
// On the main stack it does nothing.
class StopsHeld {
public:
    StopsHeld();
    ~StopsHeld();
    StopsHeld(const StopsHeld&) = delete;
    StopsHeld& operator=(const StopsHeld&) = delete;

private:
    detail::Fiber* fiber_;
};

// Whether the exception is the one a Kill unwinds a worker by. Code that catches (...) to
// clean up may end its part there, as though it had failed, and return: the Kill is still
// asked for, and takes effect at the worker's next yield.
bool isStop(const std::exception_ptr& exception);

// How many times a worker has given up its turn since start-up. Two readings that differ
// mean other work (the event loop, the user, another worker) may have run in between.
quint64 switchCount();

// Runs work on the main stack. From a worker, the worker waits until the scheduler has run it;
// an exception thrown by work is rethrown in the worker. On the main stack it runs at once.
void runOnMainStack(const std::function<void()>& work);

// Runs work on a system thread (one of a pool kept for such calls), for a call that may block
// for long (a flush to the disk). From a worker, the worker waits until work has returned: a
// call that returns within what is left of its time slice is waited for without a switch, a
// longer one parks the worker while the event loop and the other workers go on. An exception
// thrown by work is rethrown in the worker. Kill during the wait unwinds the worker at once,
// without waiting for work, which ends on its own: so work must own what it uses (captures by
// value or by shared ownership), never refer to the worker's stack. A worker that holds its
// stops waits for work whatever comes. Work and what it owns are destroyed on that system
// thread. On the main stack, and in a worker whose stack an exception is unwinding (a
// destructor), work runs at once, right here: a park there would let the unwinding go on
// before work is done. On a system thread too it runs at once, and there the yields return at
// once and a hold of the stops holds nothing: code written for a worker may run there as it is.
void runOnSystemThread(std::function<void()> work);

// A call started on a system thread (startOnSystemThread) that the worker does not wait for yet:
// it goes on beside the worker, which does other work meanwhile (takes what the call before
// gave) and waits for it later. Destroyed unwaited, or replaced by another, it is left to end on
// its own. One call has one waiter: it moves, and cannot be copied, so no call is waited for
// twice nor its exception thrown twice.
class [[nodiscard]] SystemCallUnderWay {
public:
    SystemCallUnderWay() = default;
    SystemCallUnderWay(SystemCallUnderWay&& other) noexcept = default;
    SystemCallUnderWay& operator=(SystemCallUnderWay&& other) noexcept = default;
    SystemCallUnderWay(const SystemCallUnderWay&) = delete;
    SystemCallUnderWay& operator=(const SystemCallUnderWay&) = delete;

    // Whether a call was started and not yet waited for.
    bool pending() const { return job_ != nullptr; }
    // Waits for the call as runOnSystemThread waits for its own: at once where it has returned,
    // without a switch where it returns within what is left of the time slice, else parked; an
    // exception it threw is rethrown here. Kill during the wait unwinds the worker at once, unless
    // it holds its stops, and leaves the call under way, still pending: a worker that must not
    // leave it so waits for it again with its stops held. Once it has returned, it is no longer
    // pending.
    void wait();

private:
    friend SystemCallUnderWay startOnSystemThread(std::function<void()> work);
    std::shared_ptr<detail::SystemJob> job_;
};

// Starts work on a system thread as runOnSystemThread does, and returns at once. Work owns what it
// uses, as there; two calls started before the first is waited for may run at the same time.
// Where runOnSystemThread would run work right here (off a worker, while its stack unwinds), so
// does this, and the wait then only rethrows what work threw.
SystemCallUnderWay startOnSystemThread(std::function<void()> work);

// Waits until condition() holds, letting workers and events run meanwhile: on the main stack
// it runs a local event loop, in a worker it yields. timeoutMs < 0 waits without limit.
// Returns whether the condition holds. Guard the caller against being entered again
// meanwhile (ReentryGuard).
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = -1);

// The time a worker runs before a yield returns to the event loop. Zero switches at every
// yield (tests use it to make switches visible).
void setTimeSlice(std::chrono::milliseconds slice);
std::chrono::milliseconds timeSlice();

// A stable sort in steps: runs of a few thousand items, then merges of neighbouring runs, with
// a yield after each step, so a worker sorting a hundred thousand items lets the user
// interface run meanwhile.
template <class T, class Less>
void sortYielding(std::vector<T>& items, Less less)
{
    constexpr std::ptrdiff_t kRun = 4096;
    const auto first = items.begin();
    const std::ptrdiff_t n = std::ptrdiff_t(items.size());
    for (std::ptrdiff_t i = 0; i < n; i += kRun) {
        std::stable_sort(first + i, first + std::min(i + kRun, n), less);
        YieldToNextThread();
    }
    for (std::ptrdiff_t width = kRun; width < n; width *= 2) {
        for (std::ptrdiff_t i = 0; i + width < n; i += 2 * width) {
            std::inplace_merge(first + i, first + i + width, first + std::min(i + 2 * width, n), less);
            YieldToNextThread();
        }
    }
}

// Called on the main stack with a description of an exception that escaped a worker's
// handler. The message also goes to qWarning. An empty handler removes it.
void setWorkerErrorHandler(std::function<void(const QString& message)> handler);

// Keeps a handler that waits (a local event loop) from being entered again meanwhile, by a
// second click or a close:
//     ReentryGuard guard(searching_);
//     if (!guard) return;              // already under way
class ReentryGuard {
public:
    explicit ReentryGuard(bool& busy) : busy_(busy), entered_(!busy) { busy_ = true; }
    ~ReentryGuard()
    {
        if (entered_)
            busy_ = false;
    }
    ReentryGuard(const ReentryGuard&) = delete;
    ReentryGuard& operator=(const ReentryGuard&) = delete;

    // True for the first entry; false when the guarded code is already under way.
    explicit operator bool() const { return entered_; }

private:
    bool& busy_;
    bool entered_;
};

} // namespace platform
