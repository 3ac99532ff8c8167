#include "engine/CarryOut.h"

#include "fs/DiskActions.h"
#include "fs/NoReplaceRename.h"
#include "fs/VolumeKind.h"
#include "lang/modLanguages.h"

#include <QFile>
#include <QScopeGuard>
#include <QStringBuilder>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <utility>

namespace engine {
namespace {

QString progressText(const char* key, const QString& name, const QString& newName)
{
    // Built in one allocation (QStringBuilder): a renaming run shows one for every item.
    return modLanguages::getCaption(QString::fromLatin1(key)) % QLatin1Char(' ') % name % QLatin1String(" > ") % newName;
}

// Notes a refusal of the disk to write in the tally: for lack of room, an input/output error (a
// failing disk or connection, which no permission would change), or another reason. Any other
// failure at the target is noted with the system's reason, beside the target's path.
void noteWriteRefusal(RunTally& tally, const fs::DiskOutcome& outcome, const QString& target)
{
    if (!outcome.writeRefused) {
        if (!outcome.done && outcome.atTarget && outcome.error != 0)
            tally.targetRefused.push_back({target, outcome.error});
        return;
    }
    if (outcome.error == ENOSPC || outcome.error == EDQUOT)
        tally.diskFull = true;
    else if (outcome.error == EIO)
        tally.ioError = outcome.error;
    else
        tally.writeFailure = true;
}

// What the removal of a moved item's copied source left: nothing (whole), else what is named in
// the tally; and where the item stays whole under the source's name, because its copy no longer
// stands at the target as made (another program removed or replaced it meanwhile), that name,
// where its Before row must point again.
struct SourceRemoval {
    bool whole = true;
    QString keptAt;
};

// A copy or a move of an item, as the run carries it out: how it ended, whether a Stop ended it
// (it failed then, and left nothing), whether it renamed the item (its folders are flushed once
// its rows show it); for a move by a copy, what was copied while its source still stands, and
// once that is removed, what the removal left.
struct Carried {
    fs::DiskOutcome outcome;
    bool stopped = false;
    bool renamed = false;
    std::optional<fs::CopiedEntry> sourceToRemove;
    SourceRemoval removal;
};

// Copies the item, or moves it: by rename where it can, else by a copy that is on the disk
// before its source goes (removeSource), so that a crash right after the move never leaves an
// empty copy and no source. A copy that keeps its source need not wait for the disk. What a
// failed copy's clean-up left goes to the tally.
Carried carry(const QString& from, const QString& to, bool move, const fs::CopyProgress& progress, RunTally& tally)
{
    fs::ItemCopy copy = move ? fs::moveItem(from, to, progress, &tally.ways)
                             : fs::copyItem(from, to, progress, fs::CopyFlush::None, &tally.ways);
    for (fs::SetAside& aside : copy.cleanUp.setAside)
        tally.setAside.push_back(std::move(aside));
    for (fs::LeftBehind& left : copy.cleanUp.leftBehind)
        tally.copyLeft.push_back(std::move(left));
    Carried carried;
    carried.outcome = std::move(copy.outcome);
    carried.stopped = copy.stopped;
    carried.renamed = copy.renamed;
    if (move && carried.outcome.done && !copy.renamed)
        carried.sourceToRemove = std::move(copy.source);
    return carried;
}

// Removes the source of a move by a copy, where one still stands (taken from the carry, so that
// it goes once): only what was copied as it was copied (and flushed), finished before a Stop
// takes effect. What it could not remove goes to the tally.
SourceRemoval removeSource(RunReport& report, const QString& from, const QString& to, Carried& carried,
                           RunTally& tally)
{
    const std::optional<fs::CopiedEntry> copied = std::exchange(carried.sourceToRemove, std::nullopt);
    if (!copied)
        return {};
    report.showRemovingSources(true);
    const auto removed = qScopeGuard([&report] { report.showRemovingSources(false); });
    fs::RemovalReport removal = fs::deleteCopiedSource(from, to, *copied);
    SourceRemoval result;
    result.whole = removal.setAside.empty() && removal.leftBehind.empty();
    if (std::any_of(removal.leftBehind.cbegin(), removal.leftBehind.cend(), [&from](const fs::LeftBehind& left) {
            return left.path == from && fs::RemovalOutcome::aboutTheCopy(left.why);
        }))
        result.keptAt = from;
    for (fs::SetAside& aside : removal.setAside)
        tally.setAside.push_back(std::move(aside));
    for (fs::LeftBehind& left : removal.leftBehind)
        tally.leftBehind.push_back(std::move(left));
    return result;
}

// A move of the item from one path to another, whole: renamed, or copied and its source removed.
Carried moveWhole(RunReport& report, const QString& from, const QString& to, const fs::CopyProgress& progress,
                  RunTally& tally)
{
    Carried carried = carry(from, to, true, progress, tally);
    carried.removal = removeSource(report, from, to, carried, tally);
    return carried;
}

// A name that differs from the item's only by case, on a volume that ignores case, is taken by
// the item itself, so no copy can be made under it while the item stands there. Where the item
// is moved by a copy (a volume whose rename may lose it), it goes in two whole moves: to a fresh
// name beside it, and from there to its new name; where the second fails, it goes back to its
// own. What a move could not remove is named at the run's end, and so is the fresh name where
// the item is left standing under it. Where the second move keeps the item at the fresh name for
// what became of its copy, its removal's keptAt names it there.
Carried moveThroughFreshName(RunReport& report, const QString& source, const QString& target,
                             const fs::CopyProgress& progress, RunTally& tally)
{
    const QString fresh = source.left(source.lastIndexOf(QLatin1Char('/')) + 1) + QFile::decodeName(fs::freshName(fs::kCaseChangePrefix));
    Carried first = moveWhole(report, source, fresh, progress, tally);
    if (!first.outcome.done || !first.removal.whole) {
        // A copy whose source changed while it was removed: the source keeps what changed, and
        // the complete copy stays beside it.
        if (first.outcome.done)
            tally.copyLeft.push_back({fresh, fs::RemovalOutcome::Changed, 0});
        first.outcome.done = false;
        return first;
    }
    Carried second = moveWhole(report, fresh, target, progress, tally);
    if (second.outcome.done) {
        second.renamed = second.renamed || first.renamed;
        return second;
    }
    // A Stop during the second copy leaves the item whole under the fresh name.
    Carried back;
    if (!second.stopped)
        back = moveWhole(report, fresh, source, progress, tally);
    if (!back.outcome.done)
        tally.setAside.push_back({source, fresh, false, fs::RemovalOutcome::Refused, second.outcome.error,
                                  second.stopped ? ECANCELED : back.outcome.error});
    else if (second.outcome.stoppedBy && second.outcome.stoppedBy->path.startsWith(fresh))
        second.outcome.stoppedBy->path.replace(0, fresh.size(), source); // the item stands under its own name again
    return second;
}

} // namespace

void carryOutRename(RunReport& report, const PassedItem& item, const RunOptions& options, RunTally& tally)
{
    const QString& source = item.source.path;
    const QString& target = item.target.path;
    // Where the volume's rename may lose the item (fusefat), it is moved by a copy instead: copied,
    // flushed and checked before its source goes, and where the copy fails, the item stays.
    const bool inPlace = options.target.originalLocation && options.deleteOriginals
                         && !fs::renameLosesItems(QFile::encodeName(source).constData());
    const bool throughFreshName = !inPlace && options.deleteOriginals
                                  && fs::takenByItself(AT_FDCWD, QFile::encodeName(source).constData(), AT_FDCWD,
                                                       QFile::encodeName(target).constData());
    const fs::CopyProgress progress = [&report](const QString& name, const QString& copyName) {
        report.showStatus(progressText("MSG_COPYING", name, copyName));
    };
    Carried carried;
    if (throughFreshName) {
        report.showStatus(progressText("MSG_RENAMING", item.source.name, item.target.name));
        carried = moveThroughFreshName(report, source, target, progress, tally);
    } else if (inPlace) {
        report.showStatus(progressText("MSG_RENAMING", item.source.name, item.target.name));
        carried.outcome = fs::renameNoReplace(source, target);
    } else {
        if (!item.source.isFolder)
            report.showStatus(progressText("MSG_COPYING", item.source.name, item.target.name));
        carried = carry(source, target, options.deleteOriginals, progress, tally);
    }
    // A Stop ended the copy, which left nothing: the item keeps its source and its Before row,
    // and the Stop takes effect at the run's next yield.
    if (carried.stopped)
        return;
    noteWriteRefusal(tally, carried.outcome, target);

    // The Before row names the target only once the target stands complete; until then, and
    // after any failure, it names the source, which is always kept then. A rename that
    // succeeded, or a copy that was checked, has put the target in place: no second look.
    if (!carried.outcome.done) {
        if (carried.outcome.stoppedBy)
            tally.copyStoppedBy.push_back(std::move(*carried.outcome.stoppedBy));
        report.showItemAt(item.beforeRow, source, false);
        report.addResultRow(QStringLiteral("Write ") + modLanguages::getCaption(QStringLiteral("MSG_RENAME0"))
                                + QStringLiteral(": ") + target,
                            false);
        ++tally.errors;
        return;
    }
    report.showItemAt(item.beforeRow, target, true);
    report.addResultRow(successRowText(item.target, options.target.originalLocation), true);
    ++tally.successes;

    // A moved item's folders are flushed once its rows name it where it now stands: a Stop
    // while the disk takes its time leaves what the run shows telling the truth.
    if (carried.renamed)
        noteWriteRefusal(tally, fs::flushMovedItem(source, target), target);

    // A renamed source is gone already, and so is one moved whole through a fresh name (whose
    // removal says what it kept); a copied one goes now, where it is moved.
    if (carried.sourceToRemove)
        carried.removal = removeSource(report, source, target, carried, tally);
    // An item kept because its copy no longer stands at the target as made is where its row must
    // point again: at its source, or at the fresh name it was moved through.
    if (!carried.removal.keptAt.isEmpty())
        report.showItemAt(item.beforeRow, carried.removal.keptAt, false);
}

} // namespace engine
