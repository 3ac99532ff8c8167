#pragma once
// The Before list's rows as records, for moving them: each row travels whole (its path, its
// selected state and its picture) and is found by its index, never by parsing its text, so a
// path that contains any character sequence moves unharmed. The date cells do not travel: they
// are read again from disk when the row is rebuilt.

#include <QDateTime>
#include <QPixmap>
#include <QString>

#include <vector>

namespace filerows {

struct FileRowRecord {
    QString path;       // column 0, the item's absolute path
    bool selected = false;
    QPixmap picture;    // null: the row shows no picture
};

// The new order of the rows when the selected ones move one place up (towards row 0) or down:
// entry j is the old index of the row that goes to place j. Each selected row moves one place
// and a run of selected rows moves as a block; the unselected rows keep their order and fill
// the places left free, from the top. A selected row at the edge it would move past (the
// first for up, the last for down) blocks the whole move, and then, as with no selection or no
// rows, the order is the identity.
std::vector<int> moveOrder(const std::vector<bool>& selected, bool up);

// A date as SQL date-time text ("2024-01-31 09:05:00", local time); empty for an invalid date.
QString sqlDateTime(const QDateTime& date);

struct ItemDates {
    QString created;    // SQL date-time text, empty when unknown
    QString modified;
};

// The creation and modification dates of the item at an absolute path. Both are empty when the
// path is not absolute or names nothing on disk (an item deleted since it was listed); the
// creation date alone is empty where the file system keeps no birth time.
ItemDates readItemDates(const QString& path);

} // namespace filerows
