// Drops on the main window and the Before list's own events.

#include "mainwindow/frmMain.h"

#include "app/BundleResources.h"
#include "engine/NameText.h"
#include "mainwindow/FileRow.h"
#include "platform/ListControl.h"
#include "platform/Threads.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>

#include <memory>
#include <optional>

namespace {

// The dropped item's path as text, or nothing when its bytes (the URL carries them
// percent-encoded) do not survive the trip to text: such a name is never listed.
std::optional<QString> droppedPath(const QUrl& item)
{
    const QByteArray bytes = QByteArray::fromPercentEncoding(item.path(QUrl::FullyEncoded).toLatin1());
    if (!engine::bytesSurviveAsText(bytes))
        return std::nullopt;
    return QFileInfo(item.toLocalFile()).absoluteFilePath();
}

} // namespace

// A drop lists each dropped file as a row with its path alone (no dates, no duplicate test)
// and hands each dropped folder to the folder-add thread, then runs the enabling rule and the
// Simple tab's refresh once, as a folder add and the open dialog end: a preset numbers the files
// for their new count at once. Items whose names are not valid UTF-8 are left out. A drop of
// files alone writes the status line only to say how many it left out; one that hands folders
// over has them say what the whole drop added, its own files and names left out included: each
// folder add's end writes the status line, which would hide the drop's.
void frmMain::Event_DropObject(const QList<QUrl>& items)
{
    const QPixmap filePicture = bundle::imgFile();
    // Shared with the drop's folder adds, which add their own counts as each ends. They begin
    // only after the drop has ended (a yield on the window's thread gives nobody a turn), so
    // each finds the drop's counts whole.
    const auto counts = std::make_shared<filerow::AddCounts>();
    bool foldersHandedOver = false;
    for (const QUrl& item : items) {
        if (item.isLocalFile() && !item.toLocalFile().isEmpty()) {
            if (const std::optional<QString> path = droppedPath(item)) {
                // A link to a folder is taken as a link, like the folder search takes it.
                const QFileInfo entry(*path);
                if (entry.isDir() && !entry.isSymLink()) {
                    dropOfFolderAdd_[AddFolder(*path, QStringLiteral("*.*"), QString())] = counts;
                    foldersHandedOver = true;
                } else {
                    lstBefore->AddRow(*path);
                    ++counts->added;
                    if (!filePicture.isNull())
                        lstBefore->setRowPicture(lstBefore->LastIndex(), filePicture);
                }
            } else {
                ++counts->leftOut;
            }
        }
        platform::YieldToNextThread();
    }
    if (!foldersHandedOver && counts->leftOut > 0)
        txtStatus->setText(filerow::addedStatus(*counts));
    checkToolbarAndSimple();
}

void frmMain::dragEnterEvent(QDragEnterEvent* event)
{
    // Any drop is taken: one without files still runs the enabling rule.
    event->acceptProposedAction();
}

void frmMain::dragMoveEvent(QDragMoveEvent* event)
{
    event->acceptProposedAction();
}

void frmMain::dropEvent(QDropEvent* event)
{
    event->acceptProposedAction();
    const QMimeData* mime = event->mimeData();
    Event_DropObject(mime && mime->hasUrls() ? mime->urls() : QList<QUrl>());
}

void frmMain::lstBefore_Change()
{
    checkToolbar();
}

bool frmMain::lstBefore_DragRow(QMimeData&, int)
{
    checkToolbar();
    return false;
}

// Dragging rows to a new place and sorting by a heading shift the rows like a move does:
// refused while a renaming run addresses them by index (True keeps the list from moving them).
bool frmMain::lstBefore_DragReorderRows(int, int)
{
    if (!mayShiftBeforeRows())
        return true;
    checkToolbar();
    return false;
}

bool frmMain::lstBefore_SortColumn(int)
{
    if (!mayShiftBeforeRows())
        return true;
    checkToolbar();
    return false;
}
