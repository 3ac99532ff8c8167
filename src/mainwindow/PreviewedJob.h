#pragma once
// What a preview run goes over: everything of the window that decides what a renaming run
// does to which item. Rename may act only while the window still holds exactly the job that
// the last preview without errors showed (frmMain keeps it; see PreviewedJob.cpp).

#include <QString>
#include <QStringList>

struct PreviewedJob {
    QStringList paths;       // column 0 of the Before list's rows, in order
    QStringList filterRows;  // the filter list's rows, in order
    bool originalLocation = true;
    bool deleteOriginals = false;
    QString saveFolder;      // fSaveAs
};
