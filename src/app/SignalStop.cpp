#include "app/SignalStop.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The pipe the handler writes each signal's number to, and the first signal's number: set
// before the handler is, read and written by the handler without a lock.
int pipeEnds[2] = {-1, -1};
volatile std::sig_atomic_t firstSignal = 0;

struct Taken {
    int number;
    struct sigaction before;
};
std::vector<Taken> taken;

extern "C" void onSignal(int number)
{
    const int savedErrno = errno;
    if (firstSignal == 0)
        firstSignal = number;
    const unsigned char byte = static_cast<unsigned char>(number);
    // A full pipe holds enough signals already to wake the loop.
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

SignalStop::SignalStop(std::initializer_list<int> signalNumbers, std::function<void(int)> first,
                       std::function<void(int)> again)
    : first_(std::move(first)), again_(std::move(again))
{
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SignalStop::takeSignals);
    sigset_t unblocked;
    sigemptyset(&unblocked);
    for (const int number : signalNumbers) {
        struct sigaction before {};
        if (::sigaction(number, nullptr, &before) != 0 || before.sa_handler == SIG_IGN)
            continue;
        struct sigaction handler {};
        handler.sa_handler = &onSignal;
        sigemptyset(&handler.sa_mask);
        // A read or a write under way when the signal comes goes on: the program stops where its
        // own Stop would, not inside a system call.
        handler.sa_flags = SA_RESTART;
        if (::sigaction(number, &handler, nullptr) == 0) {
            taken.push_back({number, before});
            sigaddset(&unblocked, number);
        }
    }
    // A signal blocked by whoever started the program would never come.
    ::sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
}

SignalStop::~SignalStop()
{
    for (const Taken& signal : taken)
        ::sigaction(signal.number, &signal.before, nullptr);
    taken.clear();
    firstSignal = 0;
    delete notifier_;
    for (int& end : pipeEnds) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
}

int SignalStop::received()
{
    return firstSignal;
}

void SignalStop::endBySignal()
{
    const int number = firstSignal;
    if (number == 0)
        return;
    std::fflush(stdout);
    std::fflush(stderr);
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    ::sigaction(number, &defaultAction, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(number);
    // A signal whose default action does not end the process (none of those taken here).
    std::_Exit(128 + number);
}

void SignalStop::takeSignals()
{
    unsigned char bytes[64];
    ssize_t count = 0;
    while ((count = ::read(pipeEnds[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i) {
            if (!std::exchange(called_, true)) {
                if (first_)
                    first_(bytes[i]);
            } else if (again_) {
                again_(bytes[i]);
            }
        }
    }
}
