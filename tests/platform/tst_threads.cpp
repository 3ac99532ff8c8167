#include "ScriptedInteraction.h"
#include "fs/FileDescriptor.h"
#include "fs/SystemThreadCall.h"
#include "platform/Threads.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using platform::ThreadState;

namespace {

// Counts its destructions, to show that a killed worker's stack unwinds.
struct Tracked {
    explicit Tracked(int& destroyed) : destroyed_(destroyed) {}
    ~Tracked() { ++destroyed_; }
    int& destroyed_;
};

bool waitForEnd(const platform::Thread& t)
{
    return platform::waitUntil([&] { return t.State() == ThreadState::NotRunning; }, 5000);
}

// Descends depth calls, each holding a Tracked, then yields forever counting its passes.
void nestAndSpin(int depth, int& destroyed, int& passes)
{
    Tracked here(destroyed);
    if (depth > 0) {
        nestAndSpin(depth - 1, destroyed, passes);
        return;
    }
    while (passes >= 0) { // ends only by Kill
        ++passes;
        platform::YieldToNextThread();
    }
}

} // namespace

// A program's life and end, in a process of its own: a worker that holds its stops for a
// clean-up runs when the application goes away, with its Thread still there, as the main
// window's threads are; its clean-up lasts until the application is closing down. 0 when the
// clean-up finished and the worker's stack unwound.
int playProgramEnd()
{
    bool started = false;
    bool cleanedUp = false;
    int destroyed = 0;
    std::unique_ptr<platform::Thread> worker;
    {
        int argc = 1;
        char name[] = "tst_threads";
        char* argv[] = {name, nullptr};
        QCoreApplication application(argc, argv);
        worker = std::make_unique<platform::Thread>();
        worker->setRunHandler([&] {
            Tracked guard(destroyed);
            const platform::StopsHeld finishFirst;
            started = true;
            while (!QCoreApplication::closingDown())
                platform::YieldToNextThread();
            cleanedUp = true;
        });
        platform::setTimeSlice(std::chrono::milliseconds(0));
        worker->Run();
        if (!platform::waitUntil([&] { return started; }, 5000))
            return 1;
    }
    return cleanedUp && destroyed == 1 ? 0 : 2;
}

class ThreadsTest : public QObject {
    Q_OBJECT
public:
    // Run before the test's own application is made: where the test started this program again
    // to see a program's end, that is all it does.
    static void initMain()
    {
        if (qEnvironmentVariableIsSet("ZV_PLAY_PROGRAM_END"))
            std::exit(playProgramEnd());
    }

private slots:
    void init() { platform::setTimeSlice(std::chrono::milliseconds(0)); }
    void cleanup()
    {
        platform::setTimeSlice(std::chrono::milliseconds(10));
        platform::setWorkerErrorHandler({});
    }

    void workersInterleaveOnlyAtYields()
    {
        QStringList log;
        auto worker = [&log](const QString& name) {
            return [&log, name] {
                for (int i = 0; i < 3; ++i) {
                    // no yield between these two: nothing may come between them
                    log << name + QString::number(i) + "a";
                    log << name + QString::number(i) + "b";
                    platform::YieldToNextThread();
                }
            };
        };
        platform::Thread a, b;
        a.setRunHandler(worker("A"));
        b.setRunHandler(worker("B"));
        a.Run();
        b.Run();
        QCOMPARE(a.State(), ThreadState::Running);
        QVERIFY(log.isEmpty()); // workers start at the scheduler's next turn, not inside Run
        QVERIFY(waitForEnd(a) && waitForEnd(b));
        QCOMPARE(log.join(' '), QString("A0a A0b B0a B0b A1a A1b B1a B1b A2a A2b B2a B2b"));
        QVERIFY(!platform::inWorker());
        platform::YieldToNextThread(); // on the user-interface thread: nothing happens
    }

    // The hook of YieldToNextThreadShowing runs exactly when the event loop is about to get a
    // turn: at every call with a zero slice, never within a long slice, and on the main stack
    // at every call.
    void showingHookRunsBeforeEachSwitch()
    {
        QStringList log;
        platform::Thread a, b;
        a.setRunHandler([&] {
            for (int i = 0; i < 3; ++i) {
                log << "A" + QString::number(i);
                platform::YieldToNextThreadShowing([&log, i] { log << "show" + QString::number(i); });
            }
        });
        b.setRunHandler([&] { log << "B"; });
        a.Run();
        b.Run();
        QVERIFY(waitForEnd(a) && waitForEnd(b));
        QCOMPARE(log.join(' '), QString("A0 show0 B A1 show1 A2 show2"));

        log.clear();
        platform::setTimeSlice(std::chrono::hours(1));
        a.setRunHandler([&] {
            for (int i = 0; i < 100; ++i)
                platform::YieldToNextThreadShowing([&log] { log << "show"; });
        });
        a.Run();
        QVERIFY(waitForEnd(a));
        QVERIFY(log.isEmpty());

        int shown = 0;
        platform::YieldToNextThreadShowing([&shown] { ++shown; });
        QCOMPARE(shown, 1);
    }

    void yieldWithinTimeSliceKeepsTheTurn()
    {
        platform::setTimeSlice(std::chrono::hours(1));
        QStringList log;
        platform::Thread a, b;
        a.setRunHandler([&] {
            for (int i = 0; i < 1000; ++i) {
                log << "A";
                platform::YieldToNextThread();
            }
        });
        b.setRunHandler([&] { log << "B"; });
        a.Run();
        b.Run();
        QVERIFY(waitForEnd(a) && waitForEnd(b));
        QCOMPARE(log.size(), 1001);
        const int atB = log.indexOf("B");
        QVERIFY2(atB == 0 || atB == 1000, "A's turn was split");
    }

    void secondRunOfRunningThreadStartsNothing()
    {
        int starts = 0;
        bool release = false;
        platform::Thread t;
        QSignalSpy finished(&t, &platform::Thread::finished);
        t.setRunHandler([&] {
            ++starts;
            platform::waitUntil([&] { return release; });
        });
        t.Run();
        QVERIFY(platform::waitUntil([&] { return starts == 1; }, 5000));
        t.Run();
        QCoreApplication::processEvents();
        release = true;
        QVERIFY(waitForEnd(t));
        QCOMPARE(starts, 1);
        QCOMPARE(finished.count(), 1);
        // once it has ended, Run starts it again from the beginning
        t.Run();
        QVERIFY(waitForEnd(t));
        QCOMPARE(starts, 2);
    }

    void killStopsAtNextYieldAndRunsDestructors_data()
    {
        QTest::addColumn<int>("depth");
        QTest::newRow("in the handler") << 0;
        QTest::newRow("inside nested calls") << 4;
    }
    void killStopsAtNextYieldAndRunsDestructors()
    {
        QFETCH(int, depth);
        int destroyed = 0;
        int passes = 0;
        platform::Thread t;
        QSignalSpy finished(&t, &platform::Thread::finished);
        t.setRunHandler([&] { nestAndSpin(depth, destroyed, passes); });
        t.Run();
        QVERIFY(platform::waitUntil([&] { return passes >= 3; }, 5000));
        const int passesAtKill = passes;
        t.Kill();
        QCOMPARE(t.State(), ThreadState::NotRunning);
        QCOMPARE(destroyed, depth + 1);
        QCOMPARE(passes, passesAtKill); // not resumed past its yield
        QCOMPARE(finished.count(), 1);
    }

    void killEdgeCases()
    {
        // killed before its first turn: the handler never runs
        bool ran = false;
        platform::Thread early;
        early.setRunHandler([&] { ran = true; });
        early.Run();
        early.Kill();
        QCOMPARE(early.State(), ThreadState::NotRunning);
        QCoreApplication::processEvents();
        QVERIFY(!ran);

        // a worker that swallows the kill with catch (...) is stopped again at its next yield
        bool swallowed = false, started = false;
        platform::Thread stubborn;
        stubborn.setRunHandler([&] {
            started = true;
            try {
                for (;;)
                    platform::YieldToNextThread();
            } catch (...) {
                swallowed = true;
            }
            for (;;)
                platform::YieldToNextThread();
        });
        stubborn.Run();
        QVERIFY(platform::waitUntil([&] { return started; }, 5000));
        stubborn.Kill();
        QVERIFY(swallowed);
        QCOMPARE(stubborn.State(), ThreadState::NotRunning);

        // killed by another worker: it unwinds at its own next turn
        int destroyed = 0, passes = 0;
        platform::Thread victim, killer;
        victim.setRunHandler([&] { nestAndSpin(2, destroyed, passes); });
        killer.setRunHandler([&] {
            platform::waitUntil([&] { return passes > 0; });
            victim.Kill();
        });
        victim.Run();
        killer.Run();
        QVERIFY(waitForEnd(victim) && waitForEnd(killer));
        QCOMPARE(destroyed, 3);

        // a Thread destroyed while its worker runs unwinds it
        destroyed = 0;
        passes = 0;
        {
            platform::Thread shortLived;
            shortLived.setRunHandler([&] { nestAndSpin(1, destroyed, passes); });
            shortLived.Run();
            QVERIFY(platform::waitUntil([&] { return passes > 0; }, 5000));
        }
        QCOMPARE(destroyed, 2);
    }

    // A worker hands a call on an open file to a system thread and waits, parked, while the call
    // is held: the event loop goes on meanwhile, Kill unwinds the worker at once (the call still
    // held), and the call keeps a descriptor of its own, which still reads the file after the
    // worker has closed its own on the way out.
    void killUnwindsAWorkerParkedOnASystemCall()
    {
        QTemporaryFile file;
        QVERIFY(file.open());
        QCOMPARE(file.write("held"), qint64(4));
        QVERIFY(file.flush());
        // Shared with the call, which outlives the worker and, should a check fail, the test.
        struct Held {
            std::atomic<bool> holding{false};
            std::atomic<bool> released{false};
            std::atomic<bool> returned{false};
            std::atomic<bool> descriptorOpen{false};
            char read[4] = {};
        };
        const auto held = std::make_shared<Held>();
        int destroyed = 0;
        bool wentOn = false;
        platform::Thread worker;
        worker.setRunHandler([&] {
            Tracked guard(destroyed);
            fs::FileDescriptor own(::open(QFile::encodeName(file.fileName()).constData(), O_RDONLY | O_CLOEXEC));
            fs::runOnSystemThread(own.get(), [held](int descriptor) {
                held->holding = true;
                for (int waited = 0; !held->released && waited < 20000; waited += 5)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                struct stat st {};
                held->descriptorOpen = ::fstat(descriptor, &st) == 0;
                const bool read = ::pread(descriptor, held->read, sizeof held->read, 0) == sizeof held->read;
                held->returned = true;
                return read ? 0 : errno;
            });
            wentOn = true;
        });
        int ticks = 0;
        QTimer timer;
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start();
        worker.Run();
        const auto release = qScopeGuard([held] { held->released = true; });

        QVERIFY(platform::waitUntil([&] { return held->holding.load(); }, 5000));
        const int ticksAtHold = ticks;
        QVERIFY(platform::waitUntil([&] { return ticks >= ticksAtHold + 5; }, 5000));
        QVERIFY2(!held->returned, "the event loop did not run while the call was held");
        QCOMPARE(worker.State(), ThreadState::Running);

        worker.Kill();
        QCOMPARE(worker.State(), ThreadState::NotRunning);
        QCOMPARE(destroyed, 1);
        QVERIFY(!held->returned);
        QVERIFY(!wentOn);

        held->released = true;
        QVERIFY(platform::waitUntil([&] { return held->returned.load(); }, 5000));
        QVERIFY(held->descriptorOpen);
        QCOMPARE(QByteArray(held->read, sizeof held->read), QByteArray("held"));
    }

    // A call started on a system thread goes on beside the worker, which works meanwhile and waits
    // for it later: the call sees what the worker did after the start, and its exception comes
    // back at the wait. A Kill during that wait unwinds the worker with the call still pending,
    // and a wait with the stops held then waits for it to its end. Off a worker it runs at once.
    void callStartedOnASystemThreadGoesOnBesideTheWorker()
    {
        struct Shared {
            std::atomic<bool> workerWentOn{false};
            std::atomic<bool> sawWorker{false};
            std::atomic<bool> released{false};
            std::atomic<bool> returned{false};
        };
        const auto shared = std::make_shared<Shared>();
        const auto release = qScopeGuard([shared] { shared->released = true; });
        const auto waitFor = [](const std::atomic<bool>& flag) {
            for (int waited = 0; !flag && waited < 20000; waited += 1)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        bool rethrown = false;
        bool pendingAfterKill = false;
        bool returnedAfterHeldWait = false;
        bool looping = false;
        platform::Thread worker;
        worker.setRunHandler([&] {
            platform::SystemCallUnderWay call = platform::startOnSystemThread([shared, waitFor] {
                waitFor(shared->workerWentOn);
                shared->sawWorker = shared->workerWentOn.load();
            });
            QVERIFY(call.pending());
            shared->workerWentOn = true;
            call.wait();
            QVERIFY(!call.pending());
            call = platform::startOnSystemThread([] { throw std::runtime_error("disk gone"); });
            try {
                call.wait();
            } catch (const std::runtime_error&) {
                rethrown = true;
            }
            call = platform::startOnSystemThread([shared, waitFor] {
                waitFor(shared->released);
                shared->returned = true;
            });
            try {
                looping = true;
                call.wait();
            } catch (...) {
                pendingAfterKill = call.pending();
                const platform::StopsHeld finishFirst;
                call.wait();
                returnedAfterHeldWait = shared->returned;
                throw;
            }
        });
        worker.Run();
        QVERIFY(platform::waitUntil([&] { return looping; }, 5000));
        QVERIFY(shared->sawWorker);
        QVERIFY(rethrown);
        worker.Kill();
        QCOMPARE(worker.State(), ThreadState::Running);
        QVERIFY(pendingAfterKill);
        shared->released = true;
        QVERIFY(waitForEnd(worker));
        QVERIFY(returnedAfterHeldWait);

        const std::thread::id mainThread = std::this_thread::get_id();
        std::thread::id ranOn;
        platform::SystemCallUnderWay atOnce = platform::startOnSystemThread([&] { ranOn = std::this_thread::get_id(); });
        QVERIFY(ranOn == mainThread);
        atOnce.wait();
        QVERIFY(!atOnce.pending());
    }

    // A clean-up that runs while Kill unwinds a worker (a guard's destructor) and hands a call to a
    // system thread gets it run right there, on the worker's own stack, before Kill returns: a
    // park would let the unwinding go on without the call's result, and the clean-up would be
    // left half done. A call made by the same worker before the Kill still goes to a system thread.
    void cleanUpDuringAKillRunsItsSystemCallsInline()
    {
        const std::thread::id mainThread = std::this_thread::get_id();
        std::thread::id before;
        std::thread::id during;
        bool cleanedUp = false;
        bool looping = false;
        int result = -1;
        struct CleanUp {
            std::function<void()> work;
            ~CleanUp() { work(); }
        };
        platform::Thread worker;
        worker.setRunHandler([&] {
            platform::runOnSystemThread([&before] { before = std::this_thread::get_id(); });
            CleanUp cleanUp{[&] {
                QTemporaryFile file;
                if (!file.open())
                    return;
                result = fs::runOnSystemThread(int(file.handle()), [&during](int) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    during = std::this_thread::get_id();
                    return 7;
                });
                cleanedUp = true;
            }};
            // Set by the worker once the call has returned to it: the call's own write is seen
            // while the worker may still be parked on it, before the clean-up stands.
            looping = true;
            for (;;)
                platform::YieldToNextThread();
        });
        worker.Run();
        QVERIFY(platform::waitUntil([&] { return looping; }, 5000));
        QVERIFY(before != mainThread);
        worker.Kill();
        QCOMPARE(worker.State(), ThreadState::NotRunning);
        QVERIFY(cleanedUp);
        QCOMPARE(result, 7);
        QVERIFY(during == mainThread);
    }

    // A worker that holds its stops while it cleans up after a Kill, as a copy removes what it
    // made, goes on with its turns: Kill returns at once, the event loop runs meanwhile, the
    // system call the worker waits for is waited for, not cut short, nested holds count, and the
    // Kill takes effect at the worker's first yield after the last hold. The worker knows the
    // Kill for what it is.
    void killWaitsForAWorkerHoldingItsStops()
    {
        // Shared with the call, which outlives the worker should a check fail.
        struct Held {
            std::atomic<bool> holding{false};
            std::atomic<bool> released{false};
        };
        const auto held = std::make_shared<Held>();
        int destroyed = 0;
        bool stop = false;
        bool callReturned = false;
        int turnsHeld = 0;
        int passesAfter = 0;
        bool looping = false;
        platform::Thread worker;
        QSignalSpy finished(&worker, &platform::Thread::finished);
        worker.setRunHandler([&] {
            Tracked guard(destroyed);
            looping = true;
            try {
                for (;;)
                    platform::YieldToNextThread();
            } catch (...) {
                stop = platform::isStop(std::current_exception());
                const platform::StopsHeld outer;
                {
                    const platform::StopsHeld inner;
                    platform::runOnSystemThread([held] {
                        held->holding = true;
                        for (int waited = 0; !held->released && waited < 20000; waited += 5)
                            std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    });
                    callReturned = true;
                }
                for (int i = 0; i < 5; ++i) {
                    ++turnsHeld;
                    platform::YieldToNextThread();
                }
            }
            for (;;) {
                ++passesAfter;
                platform::YieldToNextThread();
            }
        });
        int ticks = 0;
        QTimer timer;
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start();
        const auto release = qScopeGuard([held] { held->released = true; });
        worker.Run();
        QVERIFY(platform::waitUntil([&] { return looping; }, 5000));
        worker.Kill();
        QVERIFY(platform::waitUntil([&] { return held->holding.load(); }, 5000));
        QCOMPARE(worker.State(), ThreadState::Running);
        const int ticksAtHold = ticks;
        QVERIFY(platform::waitUntil([&] { return ticks >= ticksAtHold + 5; }, 5000));
        QVERIFY(!callReturned);
        QCOMPARE(destroyed, 0);

        held->released = true;
        QVERIFY(waitForEnd(worker));
        QVERIFY(stop);
        QVERIFY(callReturned);
        QCOMPARE(turnsHeld, 5);
        QCOMPARE(passesAfter, 1);
        QCOMPARE(destroyed, 1);
        QCOMPARE(finished.count(), 1);
        QVERIFY(!platform::isStop(std::make_exception_ptr(std::runtime_error("disk gone"))));
        QVERIFY(!platform::isStop(nullptr));
    }

    // A Thread that goes away while its worker holds its stops has the worker finish what it
    // holds them for before the destructor returns, without a turn of the event loop: the window
    // that owns such a thread takes with it the controls the worker writes.
    void threadGoneFinishesWhatItsWorkerHoldsItsStopsFor()
    {
        bool cleanedUp = false;
        bool started = false;
        int destroyed = 0;
        int ticks = 0;
        QTimer timer;
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        {
            platform::Thread worker;
            worker.setRunHandler([&] {
                Tracked guard(destroyed);
                const platform::StopsHeld finishFirst;
                started = true;
                platform::runOnSystemThread([] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); });
                for (int i = 0; i < 5; ++i)
                    platform::YieldToNextThread();
                cleanedUp = true;
            });
            worker.Run();
            QVERIFY(platform::waitUntil([&] { return started; }, 5000));
            timer.start();
            ticks = 0;
        }
        QCOMPARE(ticks, 0);
        QVERIFY(cleanedUp);
        QCOMPARE(destroyed, 1);
    }

    void workerDialogRunsOnMainStackWithScriptedAnswer()
    {
        ScriptedInteraction seam;
        seam.messageAnswers.enqueue(platform::Answer::Ok);
        bool dialogOnMainStack = false;
        seam.dialogAnswers.enqueue([&](QDialog&) {
            dialogOnMainStack = !platform::inWorker();
            return int(QDialog::Accepted);
        });
        seam.dialogAnswers.enqueue([](QDialog&) -> int { throw std::runtime_error("dialog failed"); });

        platform::Answer answer = platform::Answer::Cancel;
        int dialogResult = -1;
        QString rethrown;
        bool wentOn = false;
        platform::Thread t;
        t.setRunHandler([&] {
            answer = platform::askOkCancel(QStringLiteral("Cancel the run?"));
            QDialog dialog;
            dialog.setObjectName(QStringLiteral("msgBoxTest"));
            dialogResult = platform::interaction().runDialog(dialog);
            try {
                platform::interaction().runDialog(dialog);
            } catch (const std::runtime_error& e) {
                rethrown = QString::fromUtf8(e.what());
            }
            wentOn = true;
        });
        t.Run();
        QVERIFY(waitForEnd(t));
        QCOMPARE(answer, platform::Answer::Ok);
        QCOMPARE(dialogResult, int(QDialog::Accepted));
        QVERIFY(dialogOnMainStack);
        QCOMPARE(rethrown, QString("dialog failed"));
        QVERIFY(wentOn);
        QCOMPARE(seam.asked, QStringList({"message: Cancel the run?", "dialog: msgBoxTest", "dialog: msgBoxTest"}));
        QVERIFY(seam.messages.at(0).twoButtons);
    }

    void realMessageBoxFromWorkerLetsOtherWorkersRun()
    {
        // No scripted seam: the desktop message box runs its own loop on the main stack.
        int progressWhileOpen = 0;
        bool open = false;
        platform::Answer answer = platform::Answer::Cancel;
        platform::Thread asking, busy;
        asking.setRunHandler([&] {
            open = true;
            answer = platform::messageBox(QStringLiteral("Renamed 3 files"));
            open = false;
        });
        busy.setRunHandler([&] {
            while (progressWhileOpen < 5) {
                if (open)
                    ++progressWhileOpen;
                platform::YieldToNextThread();
            }
        });
        // Closes the box once the other worker has moved on meanwhile; a box left open would
        // end the test by its time limit.
        QTimer closer;
        closer.setInterval(5);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box && progressWhileOpen >= 5)
                box->defaultButton()->click(); // OK
        });
        closer.start();
        asking.Run();
        busy.Run();
        QVERIFY(waitForEnd(asking) && waitForEnd(busy));
        QCOMPARE(answer, platform::Answer::Ok);
        QCOMPARE(progressWhileOpen, 5);
    }

    void seamInstalledInsideWorker()
    {
        platform::Interaction* before = &platform::interaction();
        platform::Answer answer = platform::Answer::Cancel;
        QStringList asked;
        platform::Thread t;
        t.setRunHandler([&] {
            ScriptedInteraction seam;
            seam.messageAnswers.enqueue(platform::Answer::Ok);
            answer = platform::askOkCancel(QStringLiteral("Stop?"));
            asked = seam.asked;
        });
        t.Run();
        QVERIFY(waitForEnd(t));
        QCOMPARE(answer, platform::Answer::Ok);
        QCOMPARE(asked, QStringList{"message: Stop?"});
        QCOMPARE(&platform::interaction(), before);
    }

    void killWhileWaitingForDialogDoesNotHang()
    {
        ScriptedInteraction seam;
        platform::Thread t;
        int destroyed = 0;
        bool afterDialog = false;
        ThreadState stateDuringDialog = ThreadState::NotRunning;
        seam.dialogAnswers.enqueue([&](QDialog&) {
            t.Kill(); // returns at once: the dialog is still open
            stateDuringDialog = t.State();
            return int(QDialog::Accepted);
        });
        t.setRunHandler([&] {
            Tracked guard(destroyed);
            QDialog dialog;
            platform::interaction().runDialog(dialog);
            afterDialog = true;
        });
        t.Run();
        QVERIFY(waitForEnd(t));
        QCOMPARE(stateDuringDialog, ThreadState::Running);
        QVERIFY(!afterDialog);
        QCOMPARE(destroyed, 1);
    }

    void escapingExceptionIsReportedAndProgramGoesOn_data()
    {
        QTest::addColumn<bool>("standard");
        QTest::addColumn<QString>("reported");
        QTest::newRow("std::exception") << true << "disk gone";
        QTest::newRow("other type") << false << "an exception of unknown type";
    }
    void escapingExceptionIsReportedAndProgramGoesOn()
    {
        QFETCH(bool, standard);
        QFETCH(QString, reported);
        QStringList errors;
        platform::setWorkerErrorHandler([&](const QString& message) { errors << message; });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("worker thread stopped on an exception"));
        platform::Thread t;
        t.setRunHandler([standard] {
            platform::YieldToNextThread();
            if (standard)
                throw std::runtime_error("disk gone");
            throw 42;
        });
        t.Run();
        QVERIFY(waitForEnd(t));
        QCOMPARE(errors, QStringList{reported});
        // the scheduler still runs workers afterwards
        bool ranAfter = false;
        t.setRunHandler([&] { ranAfter = true; });
        t.Run();
        QVERIFY(waitForEnd(t));
        QVERIFY(ranAfter);
    }

    void exceptionsHandledAcrossYieldsStayApart()
    {
        // Each worker yields inside its catch block while the other throws and catches its own.
        QStringList rethrown;
        auto worker = [&rethrown](const char* what) {
            return [&rethrown, what] {
                try {
                    try {
                        throw std::runtime_error(what);
                    } catch (const std::exception&) {
                        platform::YieldToNextThread();
                        platform::YieldToNextThread();
                        throw;
                    }
                } catch (const std::exception& e) {
                    rethrown << QString::fromUtf8(what) + ":" + QString::fromUtf8(e.what());
                }
            };
        };
        platform::Thread a, b;
        a.setRunHandler(worker("a"));
        b.setRunHandler(worker("b"));
        a.Run();
        b.Run();
        QVERIFY(waitForEnd(a) && waitForEnd(b));
        rethrown.sort();
        QCOMPARE(rethrown, QStringList({"a:a", "b:b"}));
        QCOMPARE(std::uncaught_exceptions(), 0);
    }

    void uiWaitEndsWhenWorkerSetsConditionAndRefusesReentry()
    {
        bool done = false;
        int passesAfterDone = 0;
        platform::Thread t;
        t.setRunHandler([&] {
            for (int i = 0; i < 20; ++i)
                platform::YieldToNextThread();
            done = true;
            for (;;) {
                ++passesAfterDone;
                platform::YieldToNextThread();
            }
        });

        bool busy = false;
        int refused = 0;
        bool waited = false;
        auto handler = [&] {
            platform::ReentryGuard guard(busy);
            if (!guard) {
                ++refused;
                return;
            }
            waited = platform::waitUntil([&] { return done; }, 5000);
        };
        t.Run();
        QTimer::singleShot(0, handler); // a second click while the first one waits
        handler();
        QVERIFY(waited);
        QVERIFY(passesAfterDone <= 1); // the wait ended at the worker's first turn after done
        QCOMPARE(refused, 1);
        QVERIFY(!busy);
        t.Kill();
        QVERIFY(!platform::waitUntil([] { return false; }, 30)); // a timeout ends a wait too
    }

    // At the program's end the application goes, and with it every worker still running: one
    // that holds its stops for a clean-up finishes it first, and its stack unwinds. This program
    // started again, to play that end (playProgramEnd).
    void programEndFinishesWhatAWorkerHoldsItsStopsFor()
    {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ZV_PLAY_PROGRAM_END"), QStringLiteral("1"));
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }
};

QTEST_MAIN(ThreadsTest)
#include "tst_threads.moc"
