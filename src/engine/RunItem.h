#pragma once
// One item of the Before list as the rename run sees it: the row's path resolved to an entry
// on disk, split into its folder and its name, and the item's working name and working
// extension, which the filter rows change.

#include <QDateTime>
#include <QString>

#include <optional>

namespace engine {

struct RunItem {
    QString path;      // absolute, without a trailing "/"
    QString folder;    // the parent folder's path ("/" for an item at the root); empty for "/"
    QString name;      // the last part of the path; empty for "/"
    bool isFolder = false;
};

// The item a row's path names, read from the entry itself: a symbolic link is an item (a
// file, whatever it points to) even when it dangles. None when the path is not absolute, has
// a "." or ".." part, or nothing is there.
std::optional<RunItem> resolveItem(const QString& path);

struct WorkingName {
    QString name;
    QString extension; // without its dot; always empty for a folder
};

// The working name and extension an item starts with: a file's extension is the text after
// the last "." of its name ("report.final.doc" gives "report.final" and "doc", "notes." keeps
// its name whole, ".profile" gives an empty name); a folder keeps its whole name.
WorkingName splitItemName(const RunItem& item);

// The entry's creation date (its birth time where the file system records it, else its
// modification time) and its modification date, in local time; invalid when unreadable.
QDateTime itemCreationDate(const QString& path);
QDateTime itemModificationDate(const QString& path);

} // namespace engine
