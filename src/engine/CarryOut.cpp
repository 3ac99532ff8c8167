#include "engine/CarryOut.h"

#include "fs/DiskActions.h"
#include "fs/NoReplaceRename.h"
#include "lang/modLanguages.h"

#include <QFile>
#include <QScopeGuard>
#include <QStringBuilder>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>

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

// A move of the item from one path to another, whole: copied or renamed, and where copied, its
// source removed. False where it failed or a Stop ended it (stopped); what it left is in the tally.
bool moveWhole(RunReport& report, const QString& from, const QString& to, const fs::CopyProgress& progress,
               RunTally& tally, fs::DiskOutcome& outcome, bool& stopped)
{
    fs::ItemCopy copy = fs::moveItem(from, to, progress, &tally.ways);
    outcome = copy.outcome;
    stopped = copy.stopped;
    for (fs::SetAside& aside : copy.cleanUp.setAside)
        tally.setAside.push_back(std::move(aside));
    for (fs::LeftBehind& left : copy.cleanUp.leftBehind)
        tally.copyLeft.push_back(std::move(left));
    if (!outcome.done || copy.renamed)
        return outcome.done;
    report.showRemovingSources(true);
    const auto removed = qScopeGuard([&report] { report.showRemovingSources(false); });
    fs::RemovalReport removal = fs::deleteCopiedSource(from, to, copy.source);
    const bool whole = removal.setAside.empty() && removal.leftBehind.empty();
    for (fs::SetAside& aside : removal.setAside)
        tally.setAside.push_back(std::move(aside));
    for (fs::LeftBehind& left : removal.leftBehind)
        tally.leftBehind.push_back(std::move(left));
    return whole;
}

// A name that differs from the item's only by case, on a volume that ignores case, is taken by
// the item itself, so no copy can be made under it while the item stands there. Where the item
// is moved by a copy (a volume whose rename may lose it), it goes in two whole moves: to a fresh
// name beside it, and from there to its new name; where the second fails, it goes back to its
// own. What a move could not remove is named at the run's end, and so is the fresh name where
// the item is left standing under it.
fs::DiskOutcome moveThroughFreshName(RunReport& report, const QString& source, const QString& target,
                                     const fs::CopyProgress& progress, RunTally& tally, bool& stopped)
{
    const QString fresh = source.left(source.lastIndexOf(QLatin1Char('/')) + 1) + QFile::decodeName(fs::freshName(fs::kCaseChangePrefix));
    fs::DiskOutcome outcome;
    if (!moveWhole(report, source, fresh, progress, tally, outcome, stopped)) {
        // A copy whose source changed while it was removed: the source keeps what changed, and
        // the complete copy stays beside it.
        if (outcome.done)
            tally.copyLeft.push_back({fresh, fs::RemovalOutcome::Changed, 0});
        outcome.done = false;
        return outcome;
    }
    if (moveWhole(report, fresh, target, progress, tally, outcome, stopped) || outcome.done)
        return outcome;
    // A Stop during the second copy leaves the item whole under the fresh name.
    fs::DiskOutcome back{false, ECANCELED, false};
    bool backStopped = false;
    if (stopped || (!moveWhole(report, fresh, source, progress, tally, back, backStopped) && !back.done))
        tally.setAside.push_back({source, fresh, false, fs::RemovalOutcome::Refused, outcome.error, back.error});
    else if (outcome.stoppedBy && outcome.stoppedBy->path.startsWith(fresh))
        outcome.stoppedBy->path.replace(0, fresh.size(), source); // the item stands under its own name again
    return outcome;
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
    fs::DiskOutcome outcome;
    fs::CopiedEntry copied;
    bool renamed = false;
    const bool throughFreshName = !inPlace && options.deleteOriginals
                                  && fs::takenByItself(AT_FDCWD, QFile::encodeName(source).constData(), AT_FDCWD,
                                                       QFile::encodeName(target).constData());
    if (throughFreshName) {
        report.showStatus(progressText("MSG_RENAMING", item.source.name, item.target.name));
        bool stopped = false;
        const fs::CopyProgress progress = [&report](const QString& name, const QString& copyName) {
            report.showStatus(progressText("MSG_COPYING", name, copyName));
        };
        outcome = moveThroughFreshName(report, source, target, progress, tally, stopped);
        if (stopped)
            return;
    } else if (inPlace) {
        report.showStatus(progressText("MSG_RENAMING", item.source.name, item.target.name));
        outcome = fs::renameNoReplace(source, target);
    } else {
        if (!item.source.isFolder)
            report.showStatus(progressText("MSG_COPYING", item.source.name, item.target.name));
        const fs::CopyProgress progress = [&report](const QString& name, const QString& copyName) {
            report.showStatus(progressText("MSG_COPYING", name, copyName));
        };
        // A move renames where it can; where it copies, the copy is on the disk before its source
        // goes, so a crash right after the move never leaves an empty copy and no source. A copy
        // that keeps its source need not wait for the disk.
        fs::ItemCopy copy = options.deleteOriginals ? fs::moveItem(source, target, progress, &tally.ways)
                                                : fs::copyItem(source, target, progress, fs::CopyFlush::None, &tally.ways);
        outcome = copy.outcome;
        copied = std::move(copy.source);
        renamed = copy.renamed;
        for (fs::SetAside& aside : copy.cleanUp.setAside)
            tally.setAside.push_back(std::move(aside));
        for (fs::LeftBehind& left : copy.cleanUp.leftBehind)
            tally.copyLeft.push_back(std::move(left));
        // A Stop ended the copy, which left nothing: the item keeps its source and its Before
        // row, and the Stop takes effect at the run's next yield.
        if (copy.stopped)
            return;
    }
    noteWriteRefusal(tally, outcome, target);

    // The Before row names the target only once the target stands complete; until then, and
    // after any failure, it names the source, which is always kept then. A rename that
    // succeeded, or a copy that was checked, has put the target in place: no second look.
    if (!outcome.done) {
        if (outcome.stoppedBy)
            tally.copyStoppedBy.push_back(std::move(*outcome.stoppedBy));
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
    if (renamed)
        noteWriteRefusal(tally, fs::flushMovedItem(source, target), target);

    // A renamed source is gone already; a copied one goes when asked, and then only what was
    // copied as it was copied (and flushed, above), finished before a Stop takes effect.
    if (!inPlace && !renamed && !throughFreshName && options.deleteOriginals && source != target) {
        report.showRemovingSources(true);
        const auto removed = qScopeGuard([&report] { report.showRemovingSources(false); });
        fs::RemovalReport removal = fs::deleteCopiedSource(source, target, copied);
        // An item kept because its copy no longer stands at the target as made (another program
        // removed or replaced it meanwhile) is where its row must point again: at its source.
        const bool keptForItsCopy =
            std::any_of(removal.leftBehind.cbegin(), removal.leftBehind.cend(), [&source](const fs::LeftBehind& left) {
                return left.path == source && fs::RemovalOutcome::aboutTheCopy(left.why);
            });
        if (keptForItsCopy)
            report.showItemAt(item.beforeRow, source, false);
        for (fs::SetAside& aside : removal.setAside)
            tally.setAside.push_back(std::move(aside));
        for (fs::LeftBehind& left : removal.leftBehind)
            tally.leftBehind.push_back(std::move(left));
    }
}

} // namespace engine
