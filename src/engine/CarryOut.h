#pragma once
// The rename run's last step for an item that passed every check: a preview run shows the
// result row, a renaming run carries the result out on disk.

#include "engine/RemovalMessages.h"
#include "engine/RunItem.h"
#include "engine/RunReport.h"
#include "engine/TargetChecks.h"
#include "fs/DiskActions.h"

namespace engine {

// The counts of one run, which every result row adds to.
struct RunTally {
    qint64 successes = 0;
    qint64 errors = 0;
    // The run's items, and how many of them have ended with their rows: where all have when a
    // Stop takes effect (it came while the last one's originals were removed), it undid nothing.
    qint64 items = 0;
    qint64 itemsEnded = 0;
    bool writeFailure = false; // a rename or copy was refused by the disk: the run's end says so once
    bool diskFull = false;     // one was refused for lack of room (a full disk, a quota): told apart, once
    int ioError = 0;           // one was refused by an input/output error, this one: told apart, once
    // What the run's copies have learnt of the file systems they copy between, so that each
    // refusal of the kernel is met once a run, not once an item.
    fs::CopyWays ways;
    // What a removal left under a new name, the sources of moves it could not remove, and what
    // failed copies made and could not remove or prove their own: the run's end names each.
    std::vector<fs::SetAside> setAside;
    std::vector<fs::LeftBehind> leftBehind;
    std::vector<fs::LeftBehind> copyLeft;
    // The entries of sources that failed copies could not copy (unreadable, or a FIFO, socket or
    // device), beside their items' write-failure rows: the run's end names each, and why.
    std::vector<fs::SourceStop> copyStoppedBy;
    // The targets that failed renames and copies for another reason than a refusal of the disk to
    // write, each with the system's reason: the run's end names each.
    std::vector<TargetRefusal> targetRefused;
};

// The output options a renaming run carries its items out by. The run takes them once, at its
// start, as its preview showed them: ticking a box while it runs changes nothing of that run.
struct RunOptions {
    TargetOptions target;        // "Original location" and the save folder
    bool deleteOriginals = false; // "Delete originals"
};

// An item that passed the checks, with the Before-list row it came from.
struct PassedItem {
    int beforeRow = -1;
    RunItem source;
    Target target;
};

// Carries out a renaming run's item by the run's options: renames it in place when "Original
// location" and "Delete originals" are both ticked; else, with "Delete originals", moves it into
// the save folder (by rename on its own file system, else by a copy after which what was copied
// of the source is deleted; moveItem), and without it copies it (beside the source or into the
// save folder). Tells report the status line, the item's success or write-failure row and its Before
// row: the target's path with the success picture, or after a failure the source's path with
// the failure picture, as it does where a moved source stays whole because its copy no longer
// stands at the target as made (at the fresh name a change of case went through, where that is
// where it stays). Nothing is ever replaced, and a source is deleted only after its copy is
// complete and flushed to disk. A Stop that comes during the copy ends it: nothing of it is left,
// and the item gets no row; one that comes while a verified copy's sources are removed waits
// until they are, so a move is never left half done.
// An item renamed in place on a volume whose rename may lose it (fusefat) is moved by a copy
// instead, which keeps what it holds; where the copy fails (a full volume), the item stays.
// A refusal of the disk to write sets tally.diskFull where it was for lack of room, tally.ioError
// where it was an input/output error, else tally.writeFailure; any other failure at the target
// goes to tally.targetRefused with the system's reason; an entry that a removal left under a
// new name goes to tally.setAside, a moved source it could not remove to tally.leftBehind, what a
// failed copy left where it was to tally.copyLeft, and the source entry that ended a failed copy
// to tally.copyStoppedBy.
void carryOutRename(RunReport& report, const PassedItem& item, const RunOptions& options, RunTally& tally);

} // namespace engine
