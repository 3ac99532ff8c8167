#pragma once
// The desktop program's end by SIGTERM or SIGHUP (a session's logout, a service manager): the
// program quits as its Quit does, with a renaming run under way stopped as a Stop answered OK
// stops it (its clean-up done first), and with no question left waiting for a user who is gone:
// every dialog open is cancelled, and from then on every message is written to standard error
// and answered as Cancel answers it, so the end messages of the stopped run are told without
// being waited for. Once the event loop has ended, the program ends by the same signal
// (SignalStop::endBySignal).

#include <memory>

class SignalStop;
class frmMain;

namespace quitonsignal {

// Takes SIGTERM and SIGHUP for the program's life; call after the application object exists.
// A second signal while the program closes says so on standard error.
void takeSignals(const char* program);

// The SignalStop that takeSignals keeps: while it lives, SIGTERM and SIGHUP are taken as above.
// For tests, which take them for one row at a time.
std::unique_ptr<SignalStop> quitOnSignals(const char* program);

// What the first signal does, on the event loop: the dialogs cancelled, the messages unattended,
// then the program's Quit at the loop's next turn. For tests, which call it without a signal.
void quitUnattended();

// The Stop of the window's rename run under way, asked as its Stop item asks it and answered OK
// (the question is not shown): the run stops where a Stop stops it, its clean-up done first.
// Nothing happens where no run is under way. zorvane-run calls it at a signal.
void stopRun(frmMain& window);

} // namespace quitonsignal
