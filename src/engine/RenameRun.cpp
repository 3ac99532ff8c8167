#include "engine/RenameRun.h"

#include "app/modUsefulFunctions.h"
#include "engine/NameFilters.h"
#include "engine/RemovalMessages.h"
#include "engine/RunItem.h"
#include "engine/TagFilters.h"
#include "engine/TargetChecks.h"
#include "filters/FilterSetFile.h"
#include "filters/FilterTypes.h"
#include "fs/SystemThreadCall.h"
#include "lang/modLanguages.h"
#include "platform/Interaction.h"
#include "platform/Threads.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace engine {

namespace {

QString caption(const char* key)
{
    return modLanguages::getCaption(QString::fromLatin1(key));
}

// Elapsed seconds for the summary: milliseconds are enough, and trailing zeros say nothing
// ("3", "0.25", "12.062").
QString secondsText(qint64 milliseconds)
{
    QString text = QLocale::c().toString(double(milliseconds) / 1000.0, 'f', 3);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

// Shows one of the run's end messages that name entries, where there are any: its text, and the
// entries in a list of their own below it, one to a line; the window's dialog names the first
// kNamedEntries and counts the rest.
void showListMessage(const ListMessage& message)
{
    if (!message.lines.isEmpty())
        platform::messageBox(message.text, message.lines, qsizetype(kNamedEntries), message.more);
}

// The items a run has taken from their paths ("Delete originals": renamed in place or moved), by
// the entries their paths reach. An item listed after one of them whose path passes through it,
// or reaches it, or lies inside it, is no longer where its row says once the run comes to it: a
// preview gives it an error row, and a renaming run the same, so that a clean Test is never
// followed by a Rename that finds it gone. A path is compared as written and as resolved: each
// folder on it as written, by the entry it reaches (a link among them is the link, which the
// run may have renamed), and the folder it resolves to with every folder above that (a link
// into a moved folder counts too).
//
// Folders are resolved once a run. A renaming run resolves those of all its rows before it
// moves anything (resolveAhead), as its preview found them: a folder it has moved, or a link
// into one, no longer resolves afterwards.
class MovedItems {
public:
    // Resolves the folders of the row's path, unless the row before was in the same folder.
    void resolveAhead(const QString& rowPath)
    {
        const QStringView folder = folderOf(trimmed(rowPath));
        if (folder != aheadFolder_) {
            aheadFolder_ = folder.toString();
            for (QStringView written = folder; written.size() > 1; written = folderOf(written))
                resolved(written);
        }
    }

    // The item at path (without a trailing "/") has left it.
    void add(const QString& path)
    {
        QString reached = reachedBy(trimmed(path));
        if (reached.isEmpty())
            return;
        items_.insert(reached);
        added_.append(std::move(reached));
    }

    // Whether the row's path passes through, reaches or lies inside an item that left.
    bool holds(const QString& rowPath)
    {
        if (items_.isEmpty())
            return false;
        const QStringView path = trimmed(rowPath);
        const QStringView folder = folderOf(path);
        // Rows of one folder follow one another as a rule: the folder's gates are made once,
        // and each row looks only at the items added since the row before.
        if (folder != gateFolder_) {
            gateFolder_ = folder.toString();
            makeGates();
            throughGate_ = std::any_of(gates_.cbegin(), gates_.cend(),
                                       [this](const QString& gate) { return items_.contains(gate); });
        } else if (!throughGate_) {
            for (qsizetype i = gatesChecked_; i < added_.size() && !throughGate_; ++i)
                throughGate_ = gates_.contains(added_.at(i));
        }
        gatesChecked_ = added_.size();
        if (throughGate_)
            return true;
        const QString reached = reachedBy(path);
        return !reached.isEmpty() && items_.contains(reached);
    }

private:
    static QStringView trimmed(QStringView path)
    {
        while (path.size() > 1 && path.endsWith(u'/'))
            path.chop(1);
        return path;
    }

    // The folder of an absolute path: "/" for an item at the root, empty for the root itself.
    static QStringView folderOf(QStringView path)
    {
        const qsizetype slash = path.lastIndexOf(u'/');
        if (slash < 0 || path.size() <= 1)
            return {};
        return slash == 0 ? path.left(1) : path.left(slash);
    }

    // The folder with every link and "." or ".." resolved, from the run's table; empty when it
    // cannot be.
    const QString& resolved(QStringView folder)
    {
        if (folder == lastFolder_)
            return lastResolved_;
        lastFolder_ = folder.toString();
        auto known = resolvedFolders_.constFind(lastFolder_);
        if (known == resolvedFolders_.cend()) {
            // On a system thread, as the run's other looks: a folder on a stalled volume holds
            // neither the window nor its Stop.
            const QString real = fs::offTheWindow([this] {
                char path[PATH_MAX];
                return ::realpath(QFile::encodeName(lastFolder_).constData(), path) ? QFile::decodeName(path)
                                                                                   : QString();
            });
            known = resolvedFolders_.insert(lastFolder_, real);
        }
        lastResolved_ = *known;
        return lastResolved_;
    }

    // The entry a path reaches: its folder resolved, then its own name (an item that is a link
    // is the link); empty where the folder cannot be resolved. A path whose folder resolves to
    // itself is given back as it is.
    QString reachedBy(QStringView path)
    {
        const QStringView folder = folderOf(path);
        if (folder.isEmpty())
            return path.toString();
        const QString real = resolved(folder);
        if (real.isEmpty())
            return {};
        if (real == folder)
            return path.toString();
        const QStringView name = path.mid(folder.size() == 1 ? 1 : folder.size() + 1);
        QString reached = real == QLatin1String("/") ? QString() : real;
        return reached.append(QLatin1Char('/')).append(name);
    }

    // The entries a row of the gate folder passes through: every folder on its path as written,
    // each by the entry it reaches, and the folder it resolves to with every folder above that.
    void makeGates()
    {
        gates_.clear();
        const auto addGate = [this](const QString& gate) {
            if (!gate.isEmpty() && gate != QLatin1String("/") && !gates_.contains(gate))
                gates_.append(gate);
        };
        for (QStringView written = gateFolder_; written.size() > 1; written = folderOf(written))
            addGate(reachedBy(written));
        const QString real = resolved(gateFolder_);
        for (QStringView above = real; above.size() > 1; above = folderOf(above))
            addGate(above.toString());
    }

    QSet<QString> items_;
    QStringList added_;                       // the same, in the order they left
    QHash<QString, QString> resolvedFolders_; // a folder's path as written, and what it resolves to
    QString lastFolder_;                      // the folder last resolved
    QString lastResolved_;                    // and what it resolves to
    QString aheadFolder_;                     // the folder of the last row resolved ahead
    QString gateFolder_;                      // the folder of the last row held against the items
    QStringList gates_;                       // its gates
    bool throughGate_ = false;                // whether an item that left is one of them
    qsizetype gatesChecked_ = 0;              // the items added before its last row
};

// One rename run: its values, its tallies and the steps of one item, from the row's path to
// the item's result rows.
//
// A preview reads the Before list, the filter list and the options live: rows added while it
// runs get rows in it too, and it notes each item's target. A renaming run takes the last
// clean preview's job at its start (the Before rows, the filter rows and the options, which
// Rename found equal to the window's) and goes over that job alone: rows added while it runs
// wait for the next preview; a filter row or a box changed meanwhile counts from the next run
// on.
class RenameRun {
    // A filter row taken apart, kept while its text and the caption table stay as they are.
    struct SplitRow {
        bool split = false;
        QString text;
        FilterRow filter;
        QStringList captions;    // the caption table the type was found in
        std::vector<int> codes;
        qint32 type = ftNotFound;
    };

public:
    // job: what a renaming run goes over; a preview reads the window, through report, instead.
    // tally: the run's counts, which outlive it.
    RenameRun(RunReport& report, std::optional<PreviewedJob> job, RunTally& counts)
        : tally(counts), report_(report), job_(std::move(job))
    {
        probes_ = diskProbes(&lookup_);
        probes_.isDupe = [this](const QString& path) { return targets_.contains(path); };
    }
    // The duplicate probe holds this run.
    RenameRun(const RenameRun&) = delete;

    RunValues values;
    RunTally& tally;
    int progress = 0; // items done
    // A preview's targets of its success rows, in the order of its items.
    QStringList shownTargets;

    // The job's preview showed its targets: the run takes them, and the preview's date.
    bool followsPreview() const { return job_ && !job_->targets.isEmpty(); }
    const QDateTime& previewDate() const { return job_->runDate; }

    // The run's items: the job's rows, or the Before list's as it stands now.
    int itemCount() const { return job_ ? int(job_->paths.size()) : report_.itemCount(); }
    QString itemPath(int row) const { return job_ ? job_->paths.at(row) : report_.itemPath(row); }
    int filterCount() const { return job_ ? int(job_->filterRows.size()) : report_.filterCount(); }
    QString filterText(int j) const { return job_ ? job_->filterRows.at(j) : report_.filterRow(j); }

    // A yield point of the run. The progress bar is brought up to date when the event loop
    // gets a turn, so the window shows it as if it were set after every item, while setting it
    // (which lays out its text and style each time) happens a few times a second.
    void yield()
    {
        platform::YieldToNextThreadShowing([this] { showProgress(false); });
    }

    // The bar's value is the progress count; it keeps its old value until the first item is
    // done. Between the first and the last showing, the bar moves at most every kProgressMs:
    // each move repaints it, and drawing the bar costs about a millisecond, while the eye
    // sees no difference above some twenty moves a second.
    void showProgress(bool always)
    {
        if (progress == 0)
            return;
        if (!always && progressShown_.isValid() && progressShown_.elapsed() < kProgressMs)
            return;
        progressShown_.start();
        report_.showProgress(progress);
    }

    // A renaming run that takes its items from their paths resolves the folders of all its rows
    // before the first item, as its preview found them (MovedItems).
    void resolveAhead()
    {
        if (!job_ || !job_->deleteOriginals)
            return;
        for (const QString& path : job_->paths) {
            movedItems_.resolveAhead(path);
            yield();
        }
    }

    // Resolves the item of a Before-list row, applies the filter rows and, unless a row
    // failed, checks the target and shows or carries out the result.
    void item(int row)
    {
        const QString rowPath = itemPath(row);
        report_.beginItem(rowPath);
        readers_.reset();
        try {
            // Before the look on disk, where a renaming run finds the item gone, and before the
            // filter rows, so that it takes no number, in both runs alike.
            if (movedItems_.holds(rowPath)) {
                addRow(caption("MSG_RENAME0") + QStringLiteral(": ") + caption("MSG_RENAME_WITHEARLIER")
                           + QStringLiteral(" - ") + rowPath,
                       false);
                return;
            }
            const std::optional<RunItem> item = resolveItem(rowPath, lookup_);
            if (!item) {
                addRow(caption("MSG_RENAME0") + QStringLiteral(": ") + caption("MSG_RENAME5"), false);
                return;
            }
            splitItemName(*item, working_);
            if (applyFilterRows(*item, working_))
                finish(row, *item, working_);
        } catch (const std::exception& e) {
            // Whatever went wrong with one item stays with that item. The stop signal of a
            // cancelled run is no std::exception and ends the run as it should.
            addRow(caption("MSG_RENAME0") + QStringLiteral(": ") + QString::fromLocal8Bit(e.what())
                       + QStringLiteral(" - ") + rowPath,
                   false);
        }
    }

private:
    void addRow(const QString& text, bool success)
    {
        report_.addResultRow(text, success);
        if (success)
            ++tally.successes;
        else
            ++tally.errors;
    }

    // Every filter row in turn; a preview reads the list as it stands at each row. A row
    // that names no filter type, or lacks a part its filter reads, writes its error row and
    // fails the item, but the rows after it still apply. False when a row failed.
    bool applyFilterRows(const RunItem& item, WorkingName& working)
    {
        const ItemDates dates{[this, &item] { return itemCreationDate(item.path, lookup_); },
                                      [this, &item] { return itemModificationDate(item.path, lookup_); }};
        bool failed = false;
        for (int j = 0; j < filterCount(); ++j) {
            const SplitRow& row = splitRow(j);
            const QStringList& parts = row.filter.parts;
            const qint32 type = row.type;
            bool applied = false;
            if (type == ftAudioTags || type == ftPhotoTags) {
                readTags(type, item);
                applied = applyTagFilter(type, parts, working, readers_, item.path);
            }
            else if (type >= ftChangeName && type <= ftClearName)
                applied = applyNameFilter(type, row.filter, working, values, dates);
            if (!applied) {
                addRow(caption("MSG_RENAME0") + QStringLiteral(": ") + caption("MSG_RENAME2")
                           + QStringLiteral(" - ") + parts.at(0),
                       false);
                failed = true;
            }
            yield();
        }
        return !failed;
    }

    // Reads the item's tags of the kind, for the tag row that follows, where the run makes its
    // looks (EntryLookup::within): on a volume served by a program or a network, on a system
    // thread, so that a read that stalls holds neither the window nor its Stop. A read the system
    // refused is kept by the readers, which tell it to the row as before.
    void readTags(qint32 type, const RunItem& item)
    {
        lookup_.within(item.folder, [&] {
            tellOfEntryLook(item.path);
            try {
                if (type == ftAudioTags)
                    readers_.audio(item.path);
                else
                    readers_.photo(item.path);
            } catch (const std::exception&) {
            }
        });
    }

    // Filter row j as it reads now: its parts and its type code. The same text splits into
    // the same parts, and the same caption under the same caption table has the same code, so
    // a row is taken apart again only when its text or the table (a change of language) has
    // changed since the last item.
    const SplitRow& splitRow(int j)
    {
        if (size_t(j) >= rows_.size())
            rows_.resize(size_t(j) + 1);
        SplitRow& row = rows_[size_t(j)];
        const QString text = filterText(j);
        const bool typed = row.split && row.text == text;
        if (!typed) {
            row.text = text;
            row.filter = FilterRow(filterRowParts(text));
            row.split = true;
        }
        // Comparing with the table kept is cheap while the table is not rebuilt: both share
        // their data.
        if (!typed || row.captions != report_.filterCaptions() || row.codes != report_.filterCodes()) {
            row.captions = report_.filterCaptions();
            row.codes = report_.filterCodes();
            row.type = report_.filterType(row.filter.parts.at(0));
        }
        return row;
    }

    // The target, its checks, and the result: a preview row, or the renaming itself.
    void finish(int row, const RunItem& item, const WorkingName& working)
    {
        const TargetOptions options =
            job_ ? TargetOptions{job_->originalLocation, job_->saveFolder, job_->deleteOriginals}
                 : report_.targetOptions();
        const Target target = checkTarget(item, working, options, probes_,
                                                          followsPreview() ? job_->targets.at(row) : QString());
        if (target.check != TargetCheck::Passed)
            addRow(errorRowText(target), false);
        else if (!job_) {
            report_.showTarget(target.path);
            addRow(successRowText(target, options.originalLocation), true);
            targets_.insert(target.path);
            shownTargets.append(target.path);
            if (options.deleteOriginals && target.path != item.path)
                movedItems_.add(item.path);
        } else {
            const qint64 successes = tally.successes;
            carryOutRename(report_, PassedItem{row, item, target},
                                   RunOptions{options, job_->deleteOriginals}, tally);
            if (tally.successes > successes) {
                targets_.insert(target.path);
                if (options.deleteOriginals && target.path != item.path)
                    movedItems_.add(item.path);
            }
            // A folder may also be reached by other paths (through links), which its move
            // leaves pointing elsewhere: then no handle is kept.
            if (item.isFolder) {
                lookup_.forget();
            } else {
                lookup_.forgetWithin(item.path);
                lookup_.forgetWithin(target.path);
            }
        }
    }

    static constexpr qint64 kProgressMs = 40;
    QElapsedTimer progressShown_;
    RunReport& report_;
    // A renaming run's job; none for a preview.
    const std::optional<PreviewedJob> job_;
    std::vector<SplitRow> rows_;
    // Every item's working name and extension, in the same two strings: the filters change
    // them in place, so the strings' room serves item after item.
    WorkingName working_;
    TagReaders readers_;
    EntryLookup lookup_;
    TargetProbes probes_;
    // The whole target path of every success row of the run. A success row under "Original
    // location" shows the name alone, which two folders may share.
    QSet<QString> targets_;
    MovedItems movedItems_;
};

} // namespace

RunEnd runRename(RunReport& report, std::optional<PreviewedJob> job, RunTally& tally)
{
    RenameRun run(report, std::move(job), tally);
    // Today is the day the preview showed, so a name with the current date comes out as shown.
    run.values.runDate = run.followsPreview() ? run.previewDate() : modUsefulFunctions::Now();
    report.beginRun(run.itemCount());
    run.values.counter = -1;

    // A preview reads the Before list live, by index: rows added meanwhile are processed too.
    tally.items = run.itemCount();
    run.resolveAhead();
    for (int row = 0; row < run.itemCount(); ++row) {
        const qint64 rows = tally.successes + tally.errors;
        run.item(row);
        // An item ends with its rows; one whose copy a Stop ended has none.
        if (tally.successes + tally.errors > rows)
            ++tally.itemsEnded;
        ++run.progress;
        run.yield();
    }
    run.showProgress(true);
    // The list shows appended rows in steps a tenth of a second apart; its last rows come with
    // the summary, not a step later.
    report.showAllRows();
    return RunEnd{run.progress, std::move(run.shownTargets), run.values.runDate};
}

QString runSummary(const RunTally& tally, bool renaming, qint64 milliseconds)
{
    const QString dash = QStringLiteral(" - ");
    const QString colon = QStringLiteral(": ");
    return caption("MSG_RENAME6") + dash
           + caption("MSG_RENAME7") + colon + QString::number(tally.successes) + dash
           + caption("MSG_RENAME8") + colon + QString::number(tally.errors) + dash
           + caption("MSG_RENAME9") + colon + (renaming ? QStringLiteral("False") : QStringLiteral("True")) + dash
           + caption("MSG_RENAME10") + colon + secondsText(milliseconds) + QLatin1Char(' ') + caption("MSG_RENAME11");
}

void showEndMessages(RunTally& tally)
{
    if (std::exchange(tally.writeFailure, false))
        platform::messageBox(QString::fromLatin1(filters::kWritePermissionMessage));
    if (std::exchange(tally.diskFull, false))
        platform::messageBox(caption("MSG_DISKFULL"));
    if (const int error = std::exchange(tally.ioError, 0))
        platform::messageBox(caption("MSG_WRITEIOERROR").arg(QString::fromLocal8Bit(std::strerror(error))));
    showListMessage(targetRefusedMessage(std::exchange(tally.targetRefused, {})));
    showListMessage(copyStoppedMessage(std::exchange(tally.copyStoppedBy, {})));
    showListMessage(setAsideMessage(std::exchange(tally.setAside, {})));
    showListMessage(leftBehindMessage(std::exchange(tally.leftBehind, {})));
    showListMessage(copyLeftMessage(std::exchange(tally.copyLeft, {})));
}

} // namespace engine
