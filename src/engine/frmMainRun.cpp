// The main window's run control (Test and Rename requests, starting or cancelling the rename
// thread, the Test item's caption, the large-collection check) and the rename run itself: the
// rename thread's pass over the Before list. The run applies the filter rows to each item,
// checks the target and writes one result row per outcome; the work on names and targets is
// done by the plain functions of NameFilters, TagFilters and TargetChecks. The run and its
// carry-out show their status line and rows through the window's report (WindowRunReport).

#include "mainwindow/frmMain.h"

#include "app/BundleResources.h"
#include "app/Toolbar1.h"
#include "app/modUsefulFunctions.h"
#include "app/modVantrel.h"
#include "engine/CarryOut.h"
#include "engine/NameFilters.h"
#include "engine/RemovalMessages.h"
#include "engine/RunItem.h"
#include "engine/TagFilters.h"
#include "engine/TargetChecks.h"
#include "engine/WindowRunReport.h"
#include "filters/FilterSetFile.h"
#include "filters/FilterTypes.h"
#include "fs/SystemThreadCall.h"
#include "lang/modLanguages.h"
#include "platform/Interaction.h"
#include "platform/ListControl.h"
#include "platform/Threads.h"

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace {

using modLanguages::getCaption;

bool settingEquals(const char* name, const char* fallback, const char* value)
{
    return modVantrel::getPrefsData(QString::fromLatin1(name), QString::fromLatin1(fallback))
               .compare(QLatin1String(value), Qt::CaseInsensitive) == 0;
}

QString caption(const char* key)
{
    return getCaption(QString::fromLatin1(key));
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

QString summaryText(const engine::RunTally& tally, bool renaming, qint64 milliseconds)
{
    const QString dash = QStringLiteral(" - ");
    const QString colon = QStringLiteral(": ");
    return caption("MSG_RENAME6") + dash
           + caption("MSG_RENAME7") + colon + QString::number(tally.successes) + dash
           + caption("MSG_RENAME8") + colon + QString::number(tally.errors) + dash
           + caption("MSG_RENAME9") + colon + (renaming ? QStringLiteral("False") : QStringLiteral("True")) + dash
           + caption("MSG_RENAME10") + colon + secondsText(milliseconds) + QLatin1Char(' ') + caption("MSG_RENAME11");
}

// Shows one of the run's end messages that name entries, where there are any: its text, and the
// entries in a list of their own below it, one to a line; the window's dialog names the first
// kNamedEntries and counts the rest.
void showListMessage(const engine::ListMessage& message)
{
    if (!message.lines.isEmpty())
        platform::messageBox(message.text, message.lines, qsizetype(engine::kNamedEntries), message.more);
}

// The run's end messages, at its end or after a Stop alike: that the disk refused a write (for
// lack of room, for an input/output error, in the system's words, or for another reason), the
// targets that failed for another reason, each in the system's words, the source entries that
// failed copies could not copy, the entries its removals left under new
// names, the sources of moves left where they were, and what failed copies left because nothing
// proved it their own. Each is taken from the tally as it is shown, so a run that a Stop ends
// while one of them is open shows the others, and none twice.
void showEndMessages(engine::RunTally& tally)
{
    if (std::exchange(tally.writeFailure, false))
        platform::messageBox(QString::fromLatin1(filters::kWritePermissionMessage));
    if (std::exchange(tally.diskFull, false))
        platform::messageBox(caption("MSG_DISKFULL"));
    if (const int error = std::exchange(tally.ioError, 0))
        platform::messageBox(caption("MSG_WRITEIOERROR").arg(QString::fromLocal8Bit(std::strerror(error))));
    showListMessage(engine::targetRefusedMessage(std::exchange(tally.targetRefused, {})));
    showListMessage(engine::copyStoppedMessage(std::exchange(tally.copyStoppedBy, {})));
    showListMessage(engine::setAsideMessage(std::exchange(tally.setAside, {})));
    showListMessage(engine::leftBehindMessage(std::exchange(tally.leftBehind, {})));
    showListMessage(engine::copyLeftMessage(std::exchange(tally.copyLeft, {})));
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
// runs get rows in it too, and it notes each item's target. A renaming run acts only on what
// its preview showed: it takes the last clean preview's job at its start (the Before rows, the
// filter rows and the options, which Rename found equal to the window's), with the target each
// item showed and the preview's date for today, and goes over that job alone. An item whose
// target comes out otherwise now, because the disk changed after the preview, gets an error
// row and is left as it is. Rows added while it runs wait for the next preview; a filter row
// or a box changed meanwhile counts from the next run on. Its rows cannot shift under it (the
// window refuses such edits meanwhile), so row i of the job is row i of the Before list, where
// the item's result is written.
class RenameRun {
    // A filter row taken apart, kept while its text and the caption table stay as they are.
    struct SplitRow {
        bool split = false;
        QString text;
        engine::FilterRow filter;
        QStringList captions;    // the caption table the type was found in
        std::vector<int> codes;
        qint32 type = ftNotFound;
    };

public:
    // job: what a renaming run goes over; a preview reads the window instead. tally: the run's
    // counts, which outlive it.
    RenameRun(frmMain& window, std::optional<PreviewedJob> job, engine::RunTally& counts)
        : tally(counts), window_(window), job_(std::move(job))
    {
        probes_ = engine::diskProbes(&lookup_);
        probes_.isDupe = [this](const QString& path) { return targets_.contains(path); };
    }
    // The duplicate probe holds this run.
    RenameRun(const RenameRun&) = delete;

    engine::RunValues values;
    engine::RunTally& tally;
    int progress = 0; // items done
    // A preview's targets of its success rows, in the order of its items.
    QStringList shownTargets;

    // The job's preview showed its targets: the run takes them, and the preview's date.
    bool followsPreview() const { return job_ && !job_->targets.isEmpty(); }
    const QDateTime& previewDate() const { return job_->runDate; }

    // The run's items: the job's rows, or the Before list's as it stands now.
    int itemCount() const { return job_ ? int(job_->paths.size()) : window_.lstBefore->ListCount(); }
    QString itemPath(int row) const { return job_ ? job_->paths.at(row) : window_.lstBefore->List(row); }
    int filterCount() const { return job_ ? int(job_->filterRows.size()) : window_.lstFilters->ListCount(); }
    QString filterText(int j) const { return job_ ? job_->filterRows.at(j) : window_.lstFilters->List(j); }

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
        // A progress bar repaints at once, window and all, each time its drawing changes; the
        // run lets the event loop paint it at its next turn instead.
        QProgressBar* bar = window_.ProgressBar1;
        bar->setUpdatesEnabled(false);
        bar->setValue(progress);
        bar->setUpdatesEnabled(true);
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
            const std::optional<engine::RunItem> item = engine::resolveItem(rowPath, lookup_);
            if (!item) {
                addRow(caption("MSG_RENAME0") + QStringLiteral(": ") + caption("MSG_RENAME5"), false);
                return;
            }
            engine::splitItemName(*item, working_);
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
    bool applyFilterRows(const engine::RunItem& item, engine::WorkingName& working)
    {
        const engine::ItemDates dates{[this, &item] { return engine::itemCreationDate(item.path, lookup_); },
                                      [this, &item] { return engine::itemModificationDate(item.path, lookup_); }};
        bool failed = false;
        for (int j = 0; j < filterCount(); ++j) {
            const SplitRow& row = splitRow(j);
            const QStringList& parts = row.filter.parts;
            const qint32 type = row.type;
            bool applied = false;
            if (type == ftAudioTags || type == ftPhotoTags) {
                readTags(type, item);
                applied = engine::applyTagFilter(type, parts, working, readers_, item.path);
            }
            else if (type >= ftChangeName && type <= ftClearName)
                applied = engine::applyNameFilter(type, row.filter, working, values, dates);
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
    void readTags(qint32 type, const engine::RunItem& item)
    {
        lookup_.within(item.folder, [&] {
            engine::tellOfEntryLook(item.path);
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
            row.filter = engine::FilterRow(engine::filterRowParts(text));
            row.split = true;
        }
        // Comparing with the table kept is cheap while the table is not rebuilt: both share
        // their data.
        if (!typed || row.captions != window_.aFilters || row.codes != window_.aIndex) {
            row.captions = window_.aFilters;
            row.codes = window_.aIndex;
            row.type = window_.getFilterIndex(row.filter.parts.at(0));
        }
        return row;
    }

    // The target, its checks, and the result: a preview row, or the renaming itself.
    void finish(int row, const engine::RunItem& item, const engine::WorkingName& working)
    {
        const engine::TargetOptions options =
            job_ ? engine::TargetOptions{job_->originalLocation, job_->saveFolder, job_->deleteOriginals}
                 : engine::TargetOptions{window_.chkSaveFiles->isChecked(), window_.fSaveAs, window_.chkDelete->isChecked()};
        const engine::Target target = engine::checkTarget(item, working, options, probes_,
                                                          followsPreview() ? job_->targets.at(row) : QString());
        if (target.check != engine::TargetCheck::Passed)
            addRow(engine::errorRowText(target), false);
        else if (!job_) {
            report_.showTarget(target.path);
            addRow(engine::successRowText(target, options.originalLocation), true);
            targets_.insert(target.path);
            shownTargets.append(target.path);
            if (options.deleteOriginals && target.path != item.path)
                movedItems_.add(item.path);
        } else {
            const qint64 successes = tally.successes;
            engine::carryOutRename(report_, engine::PassedItem{row, item, target},
                                   engine::RunOptions{options, job_->deleteOriginals}, tally);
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
    frmMain& window_;
    engine::WindowRunReport report_{window_};
    // A renaming run's job; none for a preview.
    const std::optional<PreviewedJob> job_;
    std::vector<SplitRow> rows_;
    // Every item's working name and extension, in the same two strings: the filters change
    // them in place, so the strings' room serves item after item.
    engine::WorkingName working_;
    engine::TagReaders readers_;
    engine::EntryLookup lookup_;
    engine::TargetProbes probes_;
    // The whole target path of every success row of the run. A success row under "Original
    // location" shows the name alone, which two folders may share.
    QSet<QString> targets_;
    MovedItems movedItems_;
};

} // namespace

namespace engine {

namespace {
RowWatcher& rowWatcher()
{
    static RowWatcher watcher;
    return watcher;
}
} // namespace

void setRowWatcher(RowWatcher watcher)
{
    rowWatcher() = std::move(watcher);
}

void WindowRunReport::beginItem(const QString& source)
{
    source_ = source;
    target_.clear();
}

void WindowRunReport::showStatus(const QString& text)
{
    window_.showRunStatus(text);
}

void WindowRunReport::showRemovingSources(bool removing)
{
    window_.showRemovingSources(removing);
}

void WindowRunReport::showItemAt(int beforeRow, const QString& path, bool success)
{
    window_.lstBefore->setCell(beforeRow, 0, path);
    window_.lstBefore->setRowPicture(beforeRow, success ? bundle::imgCheck() : bundle::imgX());
    if (success)
        target_ = path;
}

void WindowRunReport::addResultRow(const QString& text, bool success)
{
    window_.lstAfter->AddRow(text);
    if (success)
        window_.addPictureSuccess();
    else
        window_.addPictureFail();
    if (const RowWatcher& watcher = rowWatcher())
        watcher(EndedRow{source_, success ? target_ : QString(), text, success});
}

} // namespace engine

void frmMain::Test()
{
    QAction* item = toolItem(6);
    if (item && item->isEnabled())
        doRename(false);
}

void frmMain::Rename()
{
    QAction* item = toolItem(7);
    if (item && item->isEnabled())
        doRename(true);
}

void frmMain::doRename(bool rename)
{
    if (thrRename->State() != platform::ThreadState::Running) {
        mRename = rename;
        mRenameOfPreview = rename && previewedJob_.has_value();
        testAfterRun_ = false;
        runBegun_ = false;
        ++renameRuns_;
        thrRename->Run();
        return;
    }
    // A run that a Stop ends goes on only to finish the clean-up it met: there is nothing more to
    // ask, and a Test asked for meanwhile goes with the run.
    if (stopAsked_) {
        bCancelPushed = false;
        return;
    }
    if (bCancelPushed) {
        bCancelPushed = false;
        // The run goes on while the question is open. One that has ended meanwhile has written
        // its result, and its files are copied, moved or renamed: an OK then stops nothing and
        // leaves its summary, rows and tool items as they are, and so it does when another run
        // has started since.
        const quint64 asked = renameRuns_;
        if (platform::askOkCancel(caption("MSG_CANCEL")) != platform::Answer::Ok)
            return;
        if (renameRuns_ == asked && thrRename->State() == platform::ThreadState::Running)
            stopRenameRun();
        return;
    }
    if (!rename)
        keepTestRequest();
}

void frmMain::keepTestRequest()
{
    // A run that has not begun reads the window when it begins, and a run that goes over what
    // the window holds shows it already.
    if (!runBegun_ || runCoversWindow())
        return;
    testAfterRun_ = true;
    // A preview of a job the window no longer holds writes rows nobody needs: it stops now and
    // the new one starts at once, so over a long list the rows follow the last key within one
    // preview's time. A renaming run goes on to its end.
    if (!mRename)
        thrRename->Kill();
}

void frmMain::thrRename_Finished()
{
    // However the run ended (its end steps, a stop, a Rename that found its preview gone before
    // it began), Rename is on now only over the job a preview showed: the Rename item, kept
    // usable as "Stop" while a renaming run was under way, follows the window again.
    followPreviewedJob();
    const std::shared_ptr<engine::RunTally> tally = std::move(runTally_);
    if (std::exchange(stopAsked_, false)) {
        // A run stopped part-way reaches none of its end steps. What its items did before the
        // Stop, and what the clean-up the Stop waited for left, is named as at a normal end; then
        // the status line says that it was canceled (without it, it would keep the summary of
        // the run before over this run's partial After list), and the bar is full. A renaming
        // run whose every item had ended when the Stop took effect (it came while the last one's
        // originals were removed, which a Stop lets finish) undid nothing and left nothing
        // undone: it ends as at its end, with its own summary.
        removingSources_ = false;
        const bool undidNothing = mRename && tally && tally->itemsEnded == tally->items;
        if (undidNothing) {
            lstAfter->listModel()->flush();
            endRunKeepingJob(false, {}, {});
            followPreviewedJob();
        }
        if (tally)
            showEndMessages(*tally);
        txtStatus->setText(undidNothing ? summaryText(*tally, true, runClock_.elapsed()) : caption("MSG_CANCELED"));
        ProgressBar1->setValue(ProgressBar1->maximum());
        if (mRename) {
            if (QAction* item = toolItem(7))
                item->setText(caption("MSG_RENAME"));
            tbMain->repaint();
        }
        // A close asked for while the run stopped is carried out now that its end messages are
        // answered, from the event loop: this may run inside the Stop itself.
        if (std::exchange(closeAfterRun_, false))
            QTimer::singleShot(0, this, [this] { close(); });
        return;
    }
    if (!testAfterRun_ || thrRename->State() == platform::ThreadState::Running)
        return;
    testAfterRun_ = false;
    Test();
}

void frmMain::stopRenameRun()
{
    // A Test asked for meanwhile goes with the run. The run ends at once, or where it meets a
    // clean-up (removing what a failed copy made, or the sources of a verified move), once that
    // is done, or once a copy's piece under way has returned: the window says that it is
    // stopping at once, and goes on meanwhile; the run's end says so then (thrRename_Finished).
    testAfterRun_ = false;
    stopAsked_ = true;
    showStopping();
    thrRename->Kill();
}

void frmMain::showStopping()
{
    if (!stopAsked_)
        return;
    if (closeAfterRun_)
        txtStatus->setText(caption(removingSources_ ? "MSG_CLOSING_REMOVING" : "MSG_CLOSING"));
    else
        txtStatus->setText(caption(removingSources_ ? "MSG_STOPPING_REMOVING" : "MSG_STOPPING"));
    if (mRename) {
        if (QAction* item = toolItem(7))
            item->setText(caption("MSG_RENAME"));
        tbMain->repaint();
    }
}

void frmMain::showRunStatus(const QString& text)
{
    if (!stopAsked_)
        txtStatus->setText(text);
}

void frmMain::showRemovingSources(bool removing)
{
    removingSources_ = removing;
    showStopping();
}

void frmMain::changeTestButton()
{
    if (QAction* item = toolItem(6))
        item->setText(modLanguages::getCaption(bAutoTest ? QStringLiteral("MSG_AUTO1")
                                                         : QStringLiteral("MSG_AUTO2")));
}

void frmMain::checkFileCount()
{
    if (lstBefore->ListCount() <= iWarn)
        return;
    if (settingEquals("AutoTestAutoOff", "False", "True")) {
        if (bAutoTest) {
            modVantrel::savePrefsData(QStringLiteral("AutoTest"), QStringLiteral("False"));
            bAutoTest = false;
            changeTestButton();
        }
        return;
    }
    if (settingEquals("WarnedOnce", "False", "False") && settingEquals("AutoTest", "True", "True")) {
        if (platform::askOkCancel(caption("MSG_WARN")) == platform::Answer::Ok) {
            modVantrel::savePrefsData(QStringLiteral("AutoTestAutoOff"), QStringLiteral("True"));
            modVantrel::savePrefsData(QStringLiteral("AutoTest"), QStringLiteral("False"));
            bAutoTest = false;
            changeTestButton();
        }
        modVantrel::savePrefsData(QStringLiteral("WarnedOnce"), QStringLiteral("True"));
    }
}

void frmMain::cmdTest_Action()
{
    Test();
}

void frmMain::cmdRename_Action()
{
    Rename();
}

bool frmMain::_mnuTest_Action()
{
    Test();
    return true;
}

bool frmMain::_mnuRename_Action()
{
    Rename();
    return true;
}

void frmMain::thrRename_Run()
{
    // From here on the run reads the window: a Test asked for before now is answered by it.
    runBegun_ = true;
    // The run starts at the event loop's next turn after Rename was asked for. A change made in
    // between (a letter typed right after Ctrl+R) dropped the preview: what it showed is no
    // longer on the screen, and what is on the screen was never previewed, so nothing is renamed.
    // The change's own automatic test could not start while this run waited: it runs now.
    if (mRename && mRenameOfPreview && !previewedJob_) {
        if (!bAutoTest)
            return;
        mRename = false;
    }
    const bool renaming = mRename;
    renamingJob_ = renaming ? std::optional<PreviewedJob>(jobToRename()) : std::nullopt;
    const auto tally = std::make_shared<engine::RunTally>();
    runTally_ = tally;
    RenameRun run(*this, renamingJob_, *tally);
    // Today is the day the preview showed, so a name with the current date comes out as shown.
    run.values.runDate = run.followsPreview() ? run.previewDate() : modUsefulFunctions::Now();
    bCancelPushed = false;
    // What a run goes over, kept until its end: a preview's decides whether Rename may act on
    // it, and either tells whether a Test asked for meanwhile is answered by the run.
    const auto stopped = qScopeGuard([this] { forgetRunningJob(); });
    if (!renaming)
        startPreviewOfJob();
    runClock_.start();
    if (renaming) {
        if (QAction* item = toolItem(7))
            item->setText(caption("MSG_STOP"));
        tbMain->repaint();
    }
    lstAfter->DeleteAllRows();
    // Every item gives at least one row.
    lstAfter->reserveRows(run.itemCount());
    run.values.counter = -1;
    // The bar keeps its old value until the first item is done.
    ProgressBar1->setMaximum(run.itemCount());

    // A preview reads the Before list live, by index: rows added meanwhile are processed too.
    tally->items = run.itemCount();
    run.resolveAhead();
    for (int row = 0; row < run.itemCount(); ++row) {
        const qint64 rows = tally->successes + tally->errors;
        run.item(row);
        // An item ends with its rows; one whose copy a Stop ended has none.
        if (tally->successes + tally->errors > rows)
            ++tally->itemsEnded;
        ++run.progress;
        run.yield();
    }
    run.showProgress(true);
    // The list shows appended rows in steps a tenth of a second apart; its last rows come with
    // the summary, not a step later.
    lstAfter->listModel()->flush();

    const qint64 milliseconds = runClock_.elapsed();
    const bool enableRename = endRunKeepingJob(!renaming && run.tally.errors == 0 && run.progress > 0,
                                               std::move(run.shownTargets), run.values.runDate);
    if (QAction* item = toolItem(7))
        item->setEnabled(enableRename);
    cmdRename->setEnabled(enableRename);
    showEndMessages(*tally);
    txtStatus->setText(summaryText(run.tally, renaming, milliseconds));
    if (renaming) {
        if (QAction* item = toolItem(7))
            item->setText(caption("MSG_RENAME"));
        tbMain->repaint();
    }
}
