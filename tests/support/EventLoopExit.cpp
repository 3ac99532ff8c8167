/*
 * Runs an action inside the application's event loop and returns the loop's exit code. A
 * single-shot timer ends the loop with 99.
 */
#include "EventLoopExit.h"

#include <QCoreApplication>
#include <QTimer>

namespace testsupport {

int exitCodeOf(const std::function<void()>& action, int timeoutMs)
{
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    timeout.start(timeoutMs);
    QTimer::singleShot(0, action);
    return QCoreApplication::exec();
}

} // namespace testsupport
