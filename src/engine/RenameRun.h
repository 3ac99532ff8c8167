#pragma once
// The rename run: the rename thread's pass over its items. For each item it applies the filter
// rows, checks the target and writes one result row per outcome, and a renaming run carries
// the result out on disk; the work on names and targets is done by the plain functions of
// NameFilters, TagFilters and TargetChecks, and the carrying out by CarryOut. The run reaches
// the window it runs for only through its RunReport.

#include "engine/CarryOut.h"
#include "engine/PreviewedJob.h"
#include "engine/RunReport.h"

#include <QDateTime>
#include <QStringList>

#include <optional>

namespace engine {

// What a run that went to its end leaves for the window.
struct RunEnd {
    int itemsDone = 0;
    // A preview's target of each success row, in the order of its items: the whole path.
    QStringList shownTargets;
    // The current date its Add date rows took: the preview's for a run that follows one.
    QDateTime runDate;
};

// Runs one rename run on the calling worker, which yields as it goes. Without a job it is a
// preview, which reads the Before list, the filter list and the options live from report.
// With one it is a renaming run, which acts only on what its preview showed: the job's rows,
// filter rows and options, with the target each item showed and the preview's date for today
// (a job without targets was shown by no preview: its items go where they come out). An item
// whose target comes out otherwise now, because the disk changed after the preview, gets an
// error row and is left as it is. Row i of the job is row i of the Before list, where the
// item's result is written: the window must not let its rows shift meanwhile.
// Counts into tally, which the caller keeps beyond the run: a Stop ends the run at a yield by
// unwinding it, and what its items did is still there to be named (showEndMessages).
RunEnd runRename(RunReport& report, std::optional<PreviewedJob> job, RunTally& tally);

// The status line's summary of a run that went to its end: its successes, its errors, whether
// it was a preview and its time in seconds.
QString runSummary(const RunTally& tally, bool renaming, qint64 milliseconds);

// The run's end messages, at its end or after a Stop alike: that the disk refused a write (for
// lack of room, for an input/output error, in the system's words, or for another reason), the
// targets that failed for another reason, each in the system's words, the source entries that
// failed copies could not copy, the entries its removals left under new names, the sources of
// moves left where they were, and what failed copies left because nothing proved it their own.
// Each is taken from the tally as it is shown, so a run that a Stop ends while one of them is
// open shows the others, and none twice.
void showEndMessages(RunTally& tally);

} // namespace engine
