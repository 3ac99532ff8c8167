#include "engine/CarryOut.h"

#include "fs/DiskActions.h"
#include "fs/NoReplaceRename.h"
#include "lang/modLanguages.h"

#include <QFile>
#include <QScopeGuard>
#include <QStringBuilder>

#include <cerrno>

namespace engine {
namespace {

QString progressText(const char* key, const QString& name, const QString& newName)
{
    // Built in one allocation (QStringBuilder): a renaming run shows one for every item.
    return modLanguages::getCaption(QString::fromLatin1(key)) % QLatin1Char(' ') % name % QLatin1String(" > ") % newName;
}

// Notes a refusal of the disk to write in the tally: for lack of room, or for another reason.
void noteWriteRefusal(RunTally& tally, const fs::DiskOutcome& outcome)
{
    if (!outcome.writeRefused)
        return;
    if (outcome.error == ENOSPC || outcome.error == EDQUOT)
        tally.diskFull = true;
    else
        tally.writeFailure = true;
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
    if (inPlace) {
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
    noteWriteRefusal(tally, outcome);

    // The Before row names the target only once the target stands complete; until then, and
    // after any failure, it names the source, which is always kept then. A rename that
    // succeeded, or a copy that was checked, has put the target in place: no second look.
    if (!outcome.done) {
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
        noteWriteRefusal(tally, fs::flushMovedItem(source, target));

    // A renamed source is gone already; a copied one goes when asked, and then only what was
    // copied as it was copied (and flushed, above), finished before a Stop takes effect.
    if (!inPlace && !renamed && options.deleteOriginals && source != target) {
        report.showRemovingSources(true);
        const auto removed = qScopeGuard([&report] { report.showRemovingSources(false); });
        fs::RemovalReport removal = fs::deleteCopiedSource(source, target, copied);
        for (fs::SetAside& aside : removal.setAside)
            tally.setAside.push_back(std::move(aside));
        for (fs::LeftBehind& left : removal.leftBehind)
            tally.leftBehind.push_back(std::move(left));
    }
}

} // namespace engine
