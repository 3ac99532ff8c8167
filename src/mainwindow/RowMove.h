#pragma once
// The move rule of the Before list's Move up and Move down, over plain values.

#include <vector>

namespace rowmove {

// The new order of the rows when the selected ones move one place up (towards row 0) or down:
// entry j is the old index of the row that goes to place j. Each selected row moves one place
// and a run of selected rows moves as a block; the unselected rows keep their order and fill
// the places left free, from the top. A selected row at the edge it would move past (the
// first for up, the last for down) blocks the whole move, and then, as with no selection or no
// rows, the order is the identity.
std::vector<int> moveOrder(const std::vector<bool>& selected, bool up);

} // namespace rowmove
