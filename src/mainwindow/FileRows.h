#pragma once
// Plain helpers of the Before list's row commands: the order of the rows after a move, and the
// date cells of a File row read from disk.

#include <QString>

#include <vector>

namespace filerows {

// The new order of the rows when the selected ones move one place up (towards row 0) or down:
// entry j is the old index of the row that goes to place j. Each selected row moves one place
// and a run of selected rows moves as a block; the unselected rows keep their order and fill
// the places left free, from the top. A selected row at the edge it would move past (the
// first for up, the last for down) blocks the whole move, and then, as with no selection or no
// rows, the order is the identity.
std::vector<int> moveOrder(const std::vector<bool>& selected, bool up);

struct ItemDates {
    // SQL date-time text in local time ("2024-01-31 09:05:00"), empty when unknown.
    QString created;
    QString modified;
};

// The creation and modification dates of the item at an absolute path (a link is followed).
// Both are empty when the path is not absolute or names nothing on disk (an item deleted since
// it was listed); the creation date alone is empty where the file system keeps no birth time.
ItemDates readItemDates(const QString& path);

} // namespace filerows
