#pragma once
// What a preview run goes over: everything of the window that decides what a renaming run
// does to which item. Rename may act only while the window still holds exactly the job that
// the last preview without errors showed (the main window keeps it), and a renaming run goes
// over that job alone.

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace engine {

struct PreviewedJob {
    QStringList paths;       // column 0 of the Before list's rows, in order
    QStringList filterRows;  // the filter list's rows, in order
    bool originalLocation = true;
    bool deleteOriginals = false;
    QString saveFolder;      // fSaveAs

    // What the preview showed of the job, which the window does not hold and so never takes
    // part in telling whether the window still holds the job. A renaming run carries out only
    // these names: the disk may change between the two runs (a file deleted shifts the numbers
    // after it, a tag rewritten changes its text), and then an item would get a name nobody saw.
    QStringList targets;     // per row of paths, the whole path of the target it showed;
                             // empty for a job no preview showed
    QDateTime runDate;       // the current date its Add date rows took
};

} // namespace engine
