#pragma once
// Copies of a folder through the whole program (zorvane-run, the main window's run without
// showing it, with "Save files to" another folder), timed as processes beside their peers.

#include "Processes.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <limits>

namespace bench {

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A filter-set file that copies the folder into the target folder under a new name
// (item-copy).
inline QByteArray copyInto(const QString& item, const QString& target)
{
    return "Add suffix > -copy\nFILE=" + QFile::encodeName(item) + "\nSAVEIN=False\nDELORIG=False\nNEWFOLDER="
           + QFile::encodeName(target) + "\n";
}

// Wall time of the program to its end, in nanoseconds; -1 where it failed.
inline qint64 timed(const QString& program, const QStringList& arguments)
{
    QElapsedTimer clock;
    clock.start();
    return runProcess(program, arguments) ? clock.nsecsElapsed() : -1;
}

// zorvane-run's start-up and end, in nanoseconds: a Test of one empty file made in folder, the
// best of three.
inline qint64 runToolStartUp(const QString& runTool, const QString& folder)
{
    const QString empty = folder + QStringLiteral("/empty");
    const QString act = folder + QStringLiteral("/start.act");
    writeFile(empty, {});
    writeFile(act, "Add suffix > -x\nFILE=" + QFile::encodeName(empty) + "\nSAVEIN=True\n");
    qint64 best = std::numeric_limits<qint64>::max();
    for (int i = 0; i < 3; ++i)
        best = std::min(best, timed(runTool, {act, QStringLiteral("--test")}));
    return best;
}

} // namespace bench
