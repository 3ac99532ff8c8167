#include "mainwindow/RowMove.h"

#include <algorithm>

namespace rowmove {

std::vector<int> moveOrder(const std::vector<bool>& selected, bool up)
{
    const int count = int(selected.size());
    std::vector<int> order(selected.size());
    for (int i = 0; i < count; ++i)
        order[size_t(i)] = i;
    if (count == 0 || selected[up ? 0 : size_t(count - 1)])
        return order;

    // Selected rows first, each to its neighbouring place; then the unselected rows, in their
    // old order, into the places still free from the top.
    constexpr int kFree = -1;
    std::fill(order.begin(), order.end(), kFree);
    const int step = up ? -1 : 1;
    for (int i = 0; i < count; ++i)
        if (selected[size_t(i)])
            order[size_t(i + step)] = i;
    int place = 0;
    for (int i = 0; i < count; ++i) {
        if (selected[size_t(i)])
            continue;
        while (order[size_t(place)] != kFree)
            ++place;
        order[size_t(place)] = i;
    }
    return order;
}

} // namespace rowmove
