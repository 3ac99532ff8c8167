#pragma once
// SIGINT, SIGTERM and SIGHUP as a program's own request to stop: a terminal's Ctrl-C, timeout's
// or a service manager's SIGTERM and a session's end come to the program's event loop as a call,
// so that the program stops as its user would stop it (a run's Stop, a Quit), with its clean-up
// done, and then ends by the same signal, as the tools beside it do.
//
// The handler itself only writes a byte to a pipe, which is all a handler may safely do; the
// pipe's reading end wakes the event loop (a QSocketNotifier), whose call does the work. A
// signal that was ignored when the program started (nohup's SIGHUP, SIGINT of a job a shell
// started in the background) stays ignored, as the user arranged.

#include <QObject>

#include <functional>
#include <initializer_list>

class QSocketNotifier;

class SignalStop : public QObject {
    Q_OBJECT
public:
    // Takes the signals given (one SignalStop at a time, made after the application object).
    // first is called on the event loop's thread at the first of them to come, with its number;
    // again at each one after it, while the program is still stopping. The signals' earlier
    // handlers come back when the object goes.
    SignalStop(std::initializer_list<int> signalNumbers, std::function<void(int)> first,
               std::function<void(int)> again);
    ~SignalStop() override;
    SignalStop(const SignalStop&) = delete;
    SignalStop& operator=(const SignalStop&) = delete;

    // The number of the first signal that came while a SignalStop lives, or 0. It counts from
    // the moment it came, even where the event loop has not turned since: a program that is
    // about to begin a run asks here first.
    static int received();

    // Ends the process by the signal received, with the signal's default action, so that whoever
    // started it sees it ended by that signal (a shell's status 130 for SIGINT, 143 for SIGTERM).
    // Standard output and error are flushed first. Does nothing when no signal came. Call it
    // while the SignalStop lives.
    static void endBySignal();

private:
    void takeSignals();

    std::function<void(int)> first_;
    std::function<void(int)> again_;
    QSocketNotifier* notifier_ = nullptr;
    bool called_ = false;
};
