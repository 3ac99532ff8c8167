#pragma once
// The peers a benchmark measures itself against run as processes of their own (cp, mv, sync): a
// process's start-up is then part of their time, and is taken off it.

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <limits>

namespace bench {

// Runs the program to its end, its output discarded; true where it exited with 0.
inline bool runProcess(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// What starting a process costs, in nanoseconds: the best of three runs of `true`.
inline qint64 startUp()
{
    qint64 best = std::numeric_limits<qint64>::max();
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer timer;
        timer.start();
        runProcess(QStringLiteral("true"), {});
        best = std::min(best, timer.nsecsElapsed());
    }
    return best;
}

} // namespace bench
