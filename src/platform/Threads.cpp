#include "platform/Threads.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPointer>
#include <QRunnable>
#include <QThreadPool>
#include <QTimer>
#include <QtGlobal>

#include <boost/context/detail/fcontext.hpp>
#include <boost/context/protected_fixedsize_stack.hpp>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cxxabi.h>
#include <exception>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define ZV_ASAN_FIBERS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZV_ASAN_FIBERS 1
#endif
#endif
#ifdef ZV_ASAN_FIBERS
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif
// The thread checker keeps a clock and a stack per thread: each fiber is told to it as a thread
// of its own, and each jump as a switch, or it would take one fiber's frames for another's.
#if defined(__SANITIZE_THREAD__)
#define ZV_TSAN_FIBERS 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZV_TSAN_FIBERS 1
#endif
#endif
#ifdef ZV_TSAN_FIBERS
#include <sanitizer/tsan_interface.h>
#endif

namespace fctx = boost::context::detail;

namespace platform {
namespace detail {

// Thrown at a killed worker's yield. Not derived from std::exception, so handlers for ordinary
// errors let it pass on to the fiber's entry.
struct KillSignal {};

// A piece of work a worker hands to the main stack (a dialog, a message box).
struct Job {
    std::function<void()> work;
    bool started = false;
    bool done = false;
    bool cancelled = false;
    std::exception_ptr error;
};

// A call that blocks, which a worker hands to a system thread. Shared by the worker and that
// thread: a killed worker leaves it to the thread.
struct SystemJob {
    std::function<void()> work;
    std::exception_ptr error;
    std::mutex lock;
    std::condition_variable ended; // done has become true
    bool done = false;             // work has returned
    bool parked = false;           // the worker stopped waiting on ended and parked
};

enum class Park {
    None,   // running, or never started
    Yield,  // gave up its turn; runnable
    Job,    // waits until its job has run on the main stack
    System, // waits until its system job has returned (or it is killed)
};

// The C++ runtime keeps its exception bookkeeping (the exceptions being handled, the count of
// those in flight) per system thread. Fibers share one system thread, so each fiber keeps its
// own copy, swapped in while it runs; otherwise a worker parked inside a catch block would
// corrupt the main stack's bookkeeping, and the reverse. The layout is the Itanium C++ ABI's.
struct EhGlobals {
    void* caughtExceptions = nullptr;
    unsigned int uncaughtExceptions = 0;
};

struct Fiber {
    std::function<void()> handler;
    QPointer<Thread> owner;
    boost::context::stack_context stack{};
    fctx::fcontext_t context = nullptr; // where the fiber is suspended
    fctx::fcontext_t resumer = nullptr; // where its next suspension returns to
    bool started = false;
    bool finished = false;
    bool killed = false;
    int stopsHeld = 0; // StopsHeld alive on its stack: a Kill waits until none is
    bool onStack = false; // running now, or running an event loop further down this stack
    Park park = Park::None;
    std::shared_ptr<Job> job;
    std::shared_ptr<SystemJob> systemJob;
    QString error;
    EhGlobals eh;
#ifdef ZV_ASAN_FIBERS
    void* fakeStack = nullptr;
    const void* resumerBottom = nullptr;
    size_t resumerSize = 0;
#endif
#ifdef ZV_TSAN_FIBERS
    void* tsanFiber = nullptr;   // this fiber, as the thread checker knows it
    void* tsanResumer = nullptr; // whoever resumed it last
#endif
};

} // namespace detail

namespace {

using detail::Fiber;
using detail::Job;
using detail::KillSignal;
using detail::Park;
using detail::SystemJob;
using Clock = std::chrono::steady_clock;

// Virtual size; only the pages a worker touches take memory. Below it sits a guard page, so an
// overflow faults instead of writing into other memory.
constexpr std::size_t kStackSize = 8 * 1024 * 1024;

// The worker running on this thread. Workers run on the user-interface thread alone: on a
// system thread there is none, and what a worker would hand over or yield runs there at once.
thread_local Fiber* running = nullptr;
quint64 switches = 0;
std::chrono::milliseconds slice{10};
Clock::time_point sliceStart;
std::function<void(const QString&)> errorHandler;

detail::EhGlobals& ehGlobals()
{
    return *reinterpret_cast<detail::EhGlobals*>(abi::__cxa_get_globals());
}

void throwIfKilled(const Fiber& f)
{
    // During unwinding (a destructor that yields) a second exception would end the program.
    if (f.killed && f.stopsHeld == 0 && std::uncaught_exceptions() == 0)
        throw KillSignal{};
}

// Runs on the fiber: back to whoever resumed it, until it is resumed again.
void suspend(Fiber& f, Park why)
{
    f.park = why;
    ++switches;
#ifdef ZV_ASAN_FIBERS
    __sanitizer_start_switch_fiber(&f.fakeStack, f.resumerBottom, f.resumerSize);
#endif
#ifdef ZV_TSAN_FIBERS
    __tsan_switch_to_fiber(f.tsanResumer, 0);
#endif
    fctx::transfer_t t = fctx::jump_fcontext(f.resumer, nullptr);
#ifdef ZV_ASAN_FIBERS
    __sanitizer_finish_switch_fiber(f.fakeStack, &f.resumerBottom, &f.resumerSize);
#endif
    f.resumer = t.fctx;
    throwIfKilled(f);
}

[[noreturn]] void fiberEntry(fctx::transfer_t t)
{
    auto* f = static_cast<Fiber*>(t.data);
#ifdef ZV_ASAN_FIBERS
    __sanitizer_finish_switch_fiber(nullptr, &f->resumerBottom, &f->resumerSize);
#endif
    f->resumer = t.fctx;
    // Nothing may leave this frame: below it there is no caller to unwind into.
    try {
        if (!f->killed)
            f->handler();
    } catch (const KillSignal&) {
    } catch (const std::exception& e) {
        f->error = QString::fromUtf8(e.what());
        if (f->error.isEmpty())
            f->error = QStringLiteral("std::exception");
    } catch (...) {
        f->error = QStringLiteral("an exception of unknown type");
    }
    f->finished = true;
#ifdef ZV_ASAN_FIBERS
    // nullptr: this stack is left for good, so its fake frames can go.
    __sanitizer_start_switch_fiber(nullptr, f->resumerBottom, f->resumerSize);
#endif
#ifdef ZV_TSAN_FIBERS
    __tsan_switch_to_fiber(f->tsanResumer, 0);
#endif
    fctx::jump_fcontext(f->resumer, nullptr);
    Q_UNREACHABLE();
}

boost::context::protected_fixedsize_stack stackAllocator()
{
    return boost::context::protected_fixedsize_stack(kStackSize);
}

void releaseStack(Fiber& f)
{
    if (!f.stack.sp)
        return;
#ifdef ZV_ASAN_FIBERS
    // Frames left poisoned on this stack must not haunt whatever is mapped here next.
    ASAN_UNPOISON_MEMORY_REGION(static_cast<char*>(f.stack.sp) - f.stack.size, f.stack.size);
#endif
    stackAllocator().deallocate(f.stack);
    f.stack = {};
#ifdef ZV_TSAN_FIBERS
    if (f.tsanFiber) {
        __tsan_destroy_fiber(f.tsanFiber);
        f.tsanFiber = nullptr;
    }
#endif
}

void report(const QString& error)
{
    qWarning("A worker thread stopped on an exception: %s", qPrintable(error));
    if (!errorHandler)
        return;
    try {
        errorHandler(error);
    } catch (...) {
        qWarning("The worker error handler threw in turn");
    }
}

class Scheduler;

// The scheduler a system thread wakes when its job has returned; cleared, under the lock,
// before the scheduler goes, so a thread that ends later wakes nothing.
std::mutex wakeLock;
Scheduler* wakeTarget = nullptr;

class Scheduler : public QObject {
    Q_OBJECT
public:
    explicit Scheduler(QObject* parent) : QObject(parent)
    {
        tick_.setInterval(0);
        connect(&tick_, &QTimer::timeout, this, &Scheduler::tick);
        std::lock_guard<std::mutex> lock(wakeLock);
        wakeTarget = this;
    }

    ~Scheduler() override
    {
        {
            std::lock_guard<std::mutex> lock(wakeLock);
            wakeTarget = nullptr;
        }
        // The application is going away: unwind what still runs, so its destructors run, and
        // what a worker holds its stops for is finished first. No window is left to hear of a
        // worker's end (a message box it opened then would stand over nothing).
        const auto fibers = fibers_;
        for (const auto& f : fibers) {
            f->owner = nullptr;
            killAndWait(f);
        }
        for (const auto& f : fibers_) {
            f->finished = true;
            releaseStack(*f);
        }
    }

    void add(std::shared_ptr<Fiber> f)
    {
        fibers_.push_back(std::move(f));
        tick_.start();
    }

    void kill(const std::shared_ptr<Fiber>& fiber)
    {
        Fiber& f = *fiber;
        if (f.finished)
            return;
        f.killed = true;
        if (!f.started) {
            f.finished = true;
            end(fiber);
            return;
        }
        // It goes on with its turns, and the Kill takes effect at its first yield after the hold.
        if (f.stopsHeld > 0)
            return;
        if (f.park == Park::Job && f.job) {
            // A dialog open for it may use objects on its stack: unwind once it has closed.
            if (f.job->started)
                return;
            f.job->cancelled = true;
            f.job.reset();
            f.park = Park::Yield;
        }
        if (running || f.onStack) {
            // Called from a worker: the target unwinds at its next turn.
            tick_.start();
            return;
        }
        resume(fiber);
    }

    // Kills the worker and, on the main stack, runs it to its end right here: its turns come
    // back to this loop, and a system call it waits for is waited for here. Only a worker
    // waiting for a dialog open right now ends later, once that dialog has closed.
    void killAndWait(const std::shared_ptr<Fiber>& fiber)
    {
        kill(fiber);
        Fiber& f = *fiber;
        while (!f.finished && !running && !f.onStack) {
            if (f.park == Park::Job) {
                if (!f.job || f.job->started)
                    return;
                f.job->cancelled = true;
                f.job.reset();
                f.park = Park::Yield;
            } else if (f.park == Park::System) {
                const std::shared_ptr<SystemJob> job = f.systemJob;
                std::unique_lock<std::mutex> lock(job->lock);
                job->ended.wait(lock, [&job] { return job->done; });
            }
            resume(fiber);
        }
    }

    // Called from any system thread: a worker waiting for a system job may go on. The call is
    // posted by name, so that Qt alone makes and frees what carries it: a functor posted here was
    // made on this thread and run and freed on the window's, in an order that only Qt's own locks
    // keep, which the thread checker does not see.
    static void wakeFromSystemThread()
    {
        std::lock_guard<std::mutex> lock(wakeLock);
        if (wakeTarget)
            QMetaObject::invokeMethod(wakeTarget, "wake", Qt::QueuedConnection);
    }

signals:
    // A worker's turn has ended (it yielded, parked or finished).
    void sliceEnded();

private slots:
    // A system job has returned for a parked worker: the next tick finds it runnable.
    void wake() { tick_.start(); }

private:
    static bool runnable(const Fiber& f)
    {
        if (f.finished || f.onStack || f.park == Park::Job)
            return false;
        // A killed worker unwinds at once, its system job left to end on its own, unless it
        // holds its stops: then it waits for the job as before.
        if (f.park != Park::System || (f.killed && f.stopsHeld == 0))
            return true;
        std::lock_guard<std::mutex> lock(f.systemJob->lock);
        return f.systemJob->done;
    }

    void tick()
    {
        const std::size_t n = fibers_.size();
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t k = (next_ + i) % n;
            if (runnable(*fibers_[k])) {
                next_ = k + 1;
                resume(fibers_[k]);
                return;
            }
        }
        // Nothing runnable: a finished job or a new Run starts the timer again.
        tick_.stop();
    }

    void resume(std::shared_ptr<Fiber> fiber)
    {
        Fiber& f = *fiber;
        if (!f.started) {
            f.started = true;
            f.stack = stackAllocator().allocate();
            f.context = fctx::make_fcontext(f.stack.sp, f.stack.size, fiberEntry);
#ifdef ZV_TSAN_FIBERS
            f.tsanFiber = __tsan_create_fiber(0);
#endif
        }
        Fiber* previous = running;
        running = &f;
        f.onStack = true;
        f.park = Park::None;
        sliceStart = Clock::now();
        std::swap(ehGlobals(), f.eh);
#ifdef ZV_ASAN_FIBERS
        void* fake = nullptr;
        __sanitizer_start_switch_fiber(&fake, static_cast<char*>(f.stack.sp) - f.stack.size, f.stack.size);
#endif
#ifdef ZV_TSAN_FIBERS
        f.tsanResumer = __tsan_get_current_fiber();
        __tsan_switch_to_fiber(f.tsanFiber, 0);
#endif
        fctx::transfer_t t = fctx::jump_fcontext(f.context, &f);
#ifdef ZV_ASAN_FIBERS
        __sanitizer_finish_switch_fiber(fake, nullptr, nullptr);
#endif
        std::swap(ehGlobals(), f.eh);
        f.context = t.fctx;
        f.onStack = false;
        running = previous;

        if (f.finished)
            end(fiber);
        else if (f.park == Park::Job)
            QMetaObject::invokeMethod(
                this, [this, weak = std::weak_ptr<Fiber>(fiber), job = f.job] { runJob(weak, job); },
                Qt::QueuedConnection);
        emit sliceEnded();
    }

    // Runs on the main stack, from the event loop: a modal dialog may start its own loop here,
    // and the other workers go on meanwhile.
    void runJob(const std::weak_ptr<Fiber>& weak, const std::shared_ptr<Job>& job)
    {
        if (job->cancelled)
            return;
        job->started = true;
        try {
            job->work();
        } catch (...) {
            job->error = std::current_exception();
        }
        job->done = true;
        if (auto f = weak.lock(); f && !f->finished) {
            f->job.reset();
            f->park = Park::Yield;
            tick_.start();
        }
    }

    void end(const std::shared_ptr<Fiber>& fiber)
    {
        std::shared_ptr<Fiber> keep = fiber;
        releaseStack(*keep);
        keep->handler = nullptr;
        const auto at = std::find(fibers_.begin(), fibers_.end(), keep);
        if (at != fibers_.end()) {
            // Keep the turn order: the worker after the removed one is still the next.
            if (std::size_t(at - fibers_.begin()) < next_)
                --next_;
            fibers_.erase(at);
        }
        if (!keep->error.isEmpty())
            report(keep->error);
        if (keep->owner)
            emit keep->owner->finished();
    }

    QTimer tick_;
    std::vector<std::shared_ptr<Fiber>> fibers_;
    std::size_t next_ = 0;
};

QPointer<Scheduler> instance;

Scheduler& scheduler()
{
    if (!instance)
        instance = new Scheduler(QCoreApplication::instance());
    return *instance;
}

} // namespace

Thread::Thread(QObject* parent) : QObject(parent) {}

Thread::~Thread()
{
    if (fiber_)
        fiber_->owner = nullptr; // no finished() from a half-destroyed object
    KillAndWait();
}

void Thread::setRunHandler(std::function<void()> handler) { runHandler_ = std::move(handler); }

void Thread::Run()
{
    if (State() == ThreadState::Running || !runHandler_)
        return;
    fiber_ = std::make_shared<Fiber>();
    fiber_->handler = runHandler_;
    fiber_->owner = this;
    scheduler().add(fiber_);
}

ThreadState Thread::State() const
{
    return fiber_ && !fiber_->finished ? ThreadState::Running : ThreadState::NotRunning;
}

void Thread::Kill()
{
    if (fiber_ && !fiber_->finished)
        scheduler().kill(fiber_);
}

void Thread::KillAndWait()
{
    if (fiber_ && !fiber_->finished)
        scheduler().killAndWait(fiber_);
}

namespace {

// A turn given up whatever is left of the time slice.
void yieldNow(Fiber& f)
{
    throwIfKilled(f);
    suspend(f, Park::Yield);
}

} // namespace

void YieldToNextThread()
{
    Fiber* f = running;
    // A destructor that yields while its stack unwinds finishes the unwinding first.
    if (!f || std::uncaught_exceptions() > 0)
        return;
    if (Clock::now() - sliceStart < slice) {
        throwIfKilled(*f);
        return;
    }
    yieldNow(*f);
}

void YieldToNextThreadShowing(const std::function<void()>& beforeSwitch)
{
    Fiber* f = running;
    // The clock is read once, and first: this runs at every loop end of a long run, and the
    // count of exceptions under way (a destructor that yields finishes its unwinding first)
    // is asked only when the slice is over.
    if (f && (Clock::now() - sliceStart < slice || std::uncaught_exceptions() > 0)) {
        throwIfKilled(*f);
        return;
    }
    beforeSwitch();
    if (f)
        yieldNow(*f);
}

bool inWorker() { return running != nullptr; }

StopsHeld::StopsHeld() : fiber_(running)
{
    if (fiber_)
        ++fiber_->stopsHeld;
}

StopsHeld::~StopsHeld()
{
    if (fiber_)
        --fiber_->stopsHeld;
}

bool isStop(const std::exception_ptr& exception)
{
    if (!exception)
        return false;
    try {
        std::rethrow_exception(exception);
    } catch (const KillSignal&) {
        return true;
    } catch (...) {
    }
    return false;
}

quint64 switchCount() { return switches; }

void runOnMainStack(const std::function<void()>& work)
{
    Fiber* f = running;
    if (!f) {
        work();
        return;
    }
    throwIfKilled(*f);
    auto job = std::make_shared<Job>();
    job->work = work;
    f->job = job;
    suspend(*f, Park::Job);
    if (job->error)
        std::rethrow_exception(job->error);
}

namespace {

// The system threads that run the workers' blocking calls, kept for reuse: a move of many
// small files hands several calls per file over. Never destroyed, so the program's end does
// not wait for a flush that still runs. A child made by fork has none of its parent's threads,
// which its parent's pool would count on: it starts a pool of its own. Asked on the user-interface
// thread alone, where the workers run.
QThreadPool& systemThreads()
{
    static QThreadPool* pool = nullptr;
    static pid_t owner = 0;
    const pid_t process = ::getpid();
    if (!pool || owner != process) {
        pool = new QThreadPool;
        owner = process;
    }
    return *pool;
}

// A system job's run on one of those threads; the pool deletes it there once it has run.
class SystemRun final : public QRunnable {
public:
    explicit SystemRun(std::shared_ptr<SystemJob> job) : job_(std::move(job)) {}

    void run() override
    {
#ifdef ZV_TSAN_FIBERS
        // First, before anything the worker wrote is read: the job itself included.
        __tsan_acquire(this);
#endif
        SystemJob& job = *job_;
        try {
            job.work();
        } catch (...) {
            job.error = std::current_exception();
        }
        job.work = nullptr;
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(job.lock);
            job.done = true;
            wake = job.parked;
        }
        job.ended.notify_all();
        if (wake)
            Scheduler::wakeFromSystemThread();
    }

private:
    const std::shared_ptr<SystemJob> job_;
};

} // namespace

void runOnSystemThread(std::function<void()> work)
{
    startOnSystemThread(std::move(work)).wait();
}

SystemCallUnderWay startOnSystemThread(std::function<void()> work)
{
    SystemCallUnderWay call;
    call.job_ = std::make_shared<SystemJob>();
    const std::shared_ptr<SystemJob>& job = call.job_;
    Fiber* f = running;
    // A destructor that runs while the worker's stack unwinds must not park: the unwinding would
    // go on without waiting for it. It runs here, as the yields then return at once.
    if (!f || std::uncaught_exceptions() > 0) {
        try {
            work();
        } catch (...) {
            job->error = std::current_exception();
        }
        job->done = true;
        return call;
    }
    throwIfKilled(*f);
    job->work = std::move(work);
    auto* run = new SystemRun(job);
#ifdef ZV_TSAN_FIBERS
    // The pool's queue orders what the worker wrote before the hand-over (the call made above
    // included) before the system thread's run of it, by a lock inside Qt that the thread checker
    // does not see: it is told, for this run alone. Told on one address for every run, each would
    // seem ordered after the worker's later hand-overs too, and a race between the worker and a
    // call still under way beside it (a batch of files' copies) would go unseen.
    __tsan_release(run);
#endif
    systemThreads().start(run);
    return call;
}

void SystemCallUnderWay::wait()
{
    const std::shared_ptr<SystemJob> job = job_;
    if (!job)
        return;
    Fiber* f = running;
    // A call that returns within what is left of the time slice is waited for here, as though
    // it ran on this thread: most flushes of small files do, and a park for each of them would
    // give the event loop a turn (and the window a redraw) several times per file. A longer
    // one parks the worker.
    bool done = false;
    {
        std::unique_lock<std::mutex> lock(job->lock);
        if (f && !job->done && std::uncaught_exceptions() == 0) {
            done = job->ended.wait_until(lock, sliceStart + slice, [&job] { return job->done; });
            job->parked = !done;
        } else {
            // Off a worker, or while its stack unwinds, the call is waited for right here.
            job->ended.wait(lock, [&job] { return job->done; });
            done = true;
        }
    }
    if (!done) {
        f->systemJob = job;
        struct Forget {
            Fiber& f;
            ~Forget() { f.systemJob.reset(); }
        } forget{*f};
        suspend(*f, Park::System);
    }
    job_.reset();
    if (job->error)
        std::rethrow_exception(job->error);
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    if (condition())
        return true;
    const QDeadlineTimer deadline = timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever)
                                                  : QDeadlineTimer(timeoutMs);
    if (inWorker()) {
        // This worker has nothing to do meanwhile: it gives up each turn at once.
        while (!condition() && !deadline.hasExpired())
            yieldNow(*running);
        return condition();
    }
    QEventLoop loop;
    auto check = [&] {
        if (condition() || deadline.hasExpired())
            loop.quit();
    };
    // After every worker turn, and now and then for conditions set by plain events.
    QObject::connect(&scheduler(), &Scheduler::sliceEnded, &loop, check);
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &loop, check);
    poll.start();
    loop.exec();
    return condition();
}

void setTimeSlice(std::chrono::milliseconds newSlice) { slice = newSlice; }
std::chrono::milliseconds timeSlice() { return slice; }

void setWorkerErrorHandler(std::function<void(const QString& message)> handler)
{
    errorHandler = std::move(handler);
}

} // namespace platform

#include "Threads.moc"
