#pragma once
// The rename run's last step for an item that passed every check: a preview run shows the
// result row, a renaming run carries the result out on disk.

#include "engine/RunItem.h"
#include "engine/TargetChecks.h"

class frmMain;

namespace engine {

// The counts of one run, which every result row adds to.
struct RunTally {
    qint64 successes = 0;
    qint64 errors = 0;
    bool writeFailure = false; // a rename or copy was refused by the disk: the run's end says so once
};

// An item that passed the checks, with the Before-list row it came from.
struct PassedItem {
    int beforeRow = -1;
    RunItem source;
    Target target;
};

// Carries out a renaming run's item: renames it in place or copies it to its target, writes
// its result row and counts it.
void carryOutRename(frmMain& window, const PassedItem& item, RunTally& tally);

} // namespace engine
