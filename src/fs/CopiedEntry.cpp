// The record of a copied entry, freed without recursion.

#include "fs/CopiedEntry.h"

#include <utility>

namespace fs {

CopiedEntry::~CopiedEntry()
{
    // Each folder's list of children is taken whole from its entry before the list goes, so
    // that an entry freed with it holds none of its own left: the pending lists, one per folder
    // not freed yet, are all that grows with the tree, a few words each.
    std::vector<std::vector<CopiedEntry>> pending;
    if (!children.empty())
        pending.push_back(std::move(children));
    while (!pending.empty()) {
        std::vector<CopiedEntry> freed = std::move(pending.back());
        pending.pop_back();
        for (CopiedEntry& child : freed) {
            if (!child.children.empty())
                pending.push_back(std::move(child.children));
        }
    }
}

} // namespace fs
