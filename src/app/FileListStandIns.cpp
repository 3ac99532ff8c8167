/*
 * Carries out the main window's file list commands: Add appends the chosen files and folders to
 * lstBefore, AddFolder only stores a folder and its patterns on the window, Remove clears both
 * lists once confirmed, and doSearch shows one search window.
 */
#include "app/FileListStandIns.h"

#include "lang/modLanguages.h"
#include "mainwindow/frmMain.h"
#include "platform/Interaction.h"
#include "platform/ListControl.h"

#include <QPointer>
#include <QWidget>

namespace filelist {

void Add(frmMain& w)
{
    platform::OpenRequest request;
    request.foldersToo = true;
    request.showHidden = true;
    request.initialFolder = w.lastFolder;
    const QStringList chosen = platform::interaction().openItems(request);
    for (const QString& path : chosen)
        w.lstBefore->AddRow(path);
    w.checkToolbar();
}

void AddFolder(frmMain& w, const QString& folder, const QString& include, const QString& exclude)
{
    w.mDir = folder;
    w.mSearch = include;
    w.mExclude = exclude;
}

void Remove(frmMain& w)
{
    const QString question = modLanguages::getCaption(QStringLiteral("MSG_DELFILES0"));
    if (platform::askOkCancel(question) == platform::Answer::Ok) {
        w.lstBefore->DeleteAllRows();
        w.lstAfter->DeleteAllRows();
    }
    // Runs even when the question is cancelled.
    w.checkToolbar();
}

void doSearch(frmMain&)
{
    // WA_DeleteOnClose deletes the window when it closes, which nulls this QPointer, so the next
    // call builds a fresh window.
    static QPointer<QWidget> searchWindow;
    if (!searchWindow) {
        searchWindow = new QWidget;
        searchWindow->setObjectName(QStringLiteral("frmSearch"));
        searchWindow->setAttribute(Qt::WA_DeleteOnClose);
        searchWindow->setWindowTitle(QStringLiteral("File Search"));
        searchWindow->resize(500, 300);
    }
    searchWindow->show();
}

} // namespace filelist
