#pragma once
// The File row of the Before list (column 0 the item's absolute path, columns 1 and 2 its
// creation and modification dates as SQL date-time text, a file or folder picture) and the
// add-result status line that every way of adding files reports with.

#include <QPixmap>
#include <QString>

namespace platform {
class ListControl;
}

namespace filerow {

// Whether a row's path names an item at all: only an absolute path does. An empty or
// relative text (say a row loaded from a hand-edited filter-set file) names nothing, and is
// treated as no item rather than resolved against the working folder.
bool namesItem(const QString& path);

// Whether a path handed over as text (by a dialog or a drop) names the one item on disk whose
// bytes it stands for: its text survives the trip to bytes (engine::textSurvivesAsBytes), and
// since only a text holding U+FFFD can stand for several byte strings, every such component
// exists with exactly its own bytes and no sibling of it turns into the same text.
bool pathIsFaithful(const QString& path);

// What a row needs to know of an item, read from the entry itself: a symbolic link is taken
// as the link, never followed.
struct ItemInfo {
    bool exists = false;
    bool isFolder = false;
    QString created;   // birth time where the file system records it, else modification time
    QString modified;  // both as "YYYY-MM-DD hh:mm:ss" in local time; empty when unreadable
};
ItemInfo readItem(const QString& path);

// Appends one File row for the item at the end of the list: the path, the dates (empty
// cells when they cannot be read, say for an item removed meanwhile) and the picture (none
// for a null pixmap). Contains no yield, so the cells and picture land on the row just made.
void append(platform::ListControl& list, const QString& path, const QPixmap& picture);
// The same with the item already read.
void append(platform::ListControl& list, const QString& path, const ItemInfo& info,
            const QPixmap& picture);

// What one add counted: rows appended, duplicates skipped, items left out because their names
// do not survive as text, and folders that could not be read.
struct AddCounts {
    qint64 added = 0;
    qint64 duplicates = 0;
    qint64 leftOut = 0;
    qint64 unreadableFolders = 0;

    // Adds another add's counts: a drop's, and the folder adds it started.
    AddCounts& operator+=(const AddCounts& other)
    {
        added += other.added;
        duplicates += other.duplicates;
        leftOut += other.leftOut;
        unreadableFolders += other.unreadableFolders;
        return *this;
    }
};

// "Added N Files", "Added 1 File" (or the folder words), then " - D Duplicates" when D > 0,
// " - L Non-UTF-8 Names Left Out" when L > 0 ("Name" for one) and " - U Unreadable Folders" when U > 0, each
// part from the caption lookup.
QString addedStatus(const AddCounts& counts, bool folderWords = false);

} // namespace filerow
