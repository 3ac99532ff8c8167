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
    qint64 added = 0;
    qint64 duplicates = 0;
    qint64 handled = 0;
    for (const QString& item : chosen) {
        const QFileInfo info(item);
        const QString path = info.absoluteFilePath();
        // Remembered in memory only; the folder-add thread is what stores "lastFolder".
        lastFolder = info.absolutePath();
        if (isInList(path)) {
            ++duplicates;
        } else {
            ++added;
            const filerow::ItemInfo read = filerow::readItem(path);
            filerow::append(*lstBefore, path, read, read.isFolder ? folderPicture : filePicture);
        }
        ++handled;
        ProgressBar1->setValue(int(handled));
        platform::YieldToNextThread();
    }
    txtStatus->setText(filerow::addedStatus(added, duplicates));
    mAdded = qint32(std::min<qint64>(added, INT32_MAX));
    mDupes = qint32(std::min<qint64>(duplicates, INT32_MAX));
    checkFileCount();
}

bool frmMain::isInList(const QString& path) const
{
    // Paths compare exactly: two names that differ only in letter case are two files here.
    return lstBefore->hasColumn0Text(path);
}
