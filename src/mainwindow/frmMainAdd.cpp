// Adding files by dialog and the duplicate test of the Before list.

#include "mainwindow/frmMain.h"

#include "app/BundleResources.h"
#include "mainwindow/FileRow.h"
#include "platform/Interaction.h"
#include "platform/ListControl.h"
#include "platform/Threads.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>

void frmMain::Add()
{
    AddFiles();
}

void frmMain::AddFiles()
{
    platform::OpenRequest request;
    request.initialFolder = lastFolder.isEmpty() ? QDir::homePath() : lastFolder;
    request.multiple = true;
    request.foldersToo = false;
    request.showHidden = false;
    const QStringList chosen = platform::interaction().openItems(request);

    ProgressBar1->setMaximum(int(chosen.size()));
    const QPixmap filePicture = bundle::imgFile();
    const QPixmap folderPicture = bundle::imgFolder();
    filerow::AddCounts counts;
    qint64 handled = 0;
    for (const QString& item : chosen) {
        const QFileInfo info(item);
        const QString path = info.absoluteFilePath();
        const bool faithful = filerow::pathIsFaithful(path);
        // Remembered in memory only; the folder-add thread is what stores "lastFolder". A path
        // that names no item faithfully is not remembered either.
        if (faithful)
            lastFolder = info.absolutePath();
        if (!faithful) {
            ++counts.leftOut;
        } else if (isInList(path)) {
            ++counts.duplicates;
        } else {
            ++counts.added;
            const filerow::ItemInfo read = filerow::readItem(path);
            filerow::append(*lstBefore, path, read, read.isFolder ? folderPicture : filePicture);
        }
        ++handled;
        ProgressBar1->setValue(int(handled));
        platform::YieldToNextThread();
    }
    // Ends as a folder add does: the rows just listed can be previewed at once, a preset's
    // numbering padded for them.
    checkToolbarAndSimple();
    txtStatus->setText(filerow::addedStatus(counts));
    mAdded = qint32(std::min<qint64>(counts.added, INT32_MAX));
    mDupes = qint32(std::min<qint64>(counts.duplicates, INT32_MAX));
    checkFileCount();
}

bool frmMain::isInList(const QString& path) const
{
    // Paths compare exactly: two names that differ only in letter case are two files here.
    return lstBefore->hasColumn0Text(path);
}
