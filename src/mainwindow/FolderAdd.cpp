// The folder-add thread: every way of adding a folder ends here. Requests wait in a queue and
// run one after the other on the thread, each with its own folder and patterns; every request
// reports its counts when it ends, also when an error cuts it short.

#include "mainwindow/frmMain.h"

#include "app/BundleResources.h"
#include "app/modVantrel.h"
#include "lang/modLanguages.h"
#include "mainwindow/FileRow.h"
#include "mainwindow/RecursiveSearch.h"
#include "platform/Interaction.h"
#include "platform/ListControl.h"
#include "platform/Threads.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>

#include <algorithm>
#include <climits>
#include <exception>

namespace {

// Folder mode: the folder itself becomes the one row.
bool readFolderMode()
{
    return modVantrel::getPrefsData(QStringLiteral("chkFolder"), QStringLiteral("False"))
               .compare(QLatin1String("True"), Qt::CaseInsensitive)
           == 0;
}

// Folder mode as it stands while the rows are made. The setting can change only while the
// thread has let the user-interface run, which a yield does at most once per time slice; a
// read of the settings store costs about 0.1 ms, so reading it for each of 100,000 files
// would take seconds. It is read again once 5 ms have passed since the last read.
class FolderModeDuringRun {
public:
    bool current()
    {
        if (!sinceRead_.isValid() || sinceRead_.elapsed() >= kRereadMs) {
            value_ = readFolderMode();
            sinceRead_.start();
        }
        return value_;
    }

private:
    static constexpr qint64 kRereadMs = 5;
    QElapsedTimer sinceRead_;
    bool value_ = false;
};

// The progress bar during a run. A progress bar repaints at once whenever its value moves it
// by a pixel, which for 100,000 items costs a third of a second; the user sees the bar only
// when the thread yields to the user-interface, at most once per time slice. So the value
// is set when 10 ms have passed since it was last set, and always for the last item.
class ProgressDuringRun {
public:
    explicit ProgressDuringRun(QProgressBar& bar) : bar_(bar) {}
    void show(qsizetype handled, bool last)
    {
        if (!last && sinceSet_.isValid() && sinceSet_.elapsed() < kSpacingMs)
            return;
        bar_.setValue(int(std::min<qsizetype>(handled, INT_MAX)));
        sinceSet_.start();
    }

private:
    static constexpr qint64 kSpacingMs = 10;
    QProgressBar& bar_;
    QElapsedTimer sinceSet_;
};

qint32 toInt32(qint64 count)
{
    return qint32(std::min<qint64>(count, INT32_MAX));
}

} // namespace

platform::FolderRequest frmMain::folderAddDialog(const QString& initialFolder)
{
    using modLanguages::getCaption;
    platform::FolderRequest request;
    request.actionCaption = getCaption(QStringLiteral("MSG_SELECT0"));
    request.title = getCaption(QStringLiteral("MSG_SELECT1"));
    request.prompt = request.title;
    request.initialFolder = initialFolder;
    return request;
}

quint64 frmMain::AddFolder(const QString& folder, const QString& include, const QString& exclude)
{
    const QString cleaned = folder.isEmpty() ? QString() : QDir::cleanPath(folder);
    mDir = cleaned;
    mSearch = include;
    mExclude = exclude;
    modUsefulFunctions::mRecursiveItemCount = 0;
    folderAddQueue_.push_back({++folderAddRequests_, cleaned, include, exclude});
    if (thrAddFolder->State() != platform::ThreadState::Running)
        thrAddFolder->Run();
    return folderAddRequests_;
}

bool frmMain::folderAddPending(quint64 request) const
{
    return (request != 0 && request == folderAddCurrent_)
           || std::any_of(folderAddQueue_.cbegin(), folderAddQueue_.cend(),
                          [request](const FolderAddRequest& r) { return r.number == request; });
}

void frmMain::thrAddFolder_Run()
{
    while (!folderAddQueue_.empty()) {
        const FolderAddRequest request = folderAddQueue_.front();
        folderAddQueue_.pop_front();
        folderAddCurrent_ = request.number;
        // Cleared however the request ends, a kill included.
        struct Current {
            quint64& slot;
            ~Current() { slot = 0; }
        } current{folderAddCurrent_};
        try {
            runFolderAdd(request);
        } catch (const std::exception& e) {
            // The request has reported what it had counted; the next one still runs.
            qWarning("Adding the folder %s stopped: %s", qUtf8Printable(request.folder), e.what());
        }
    }
}

void frmMain::runFolderAdd(const FolderAddRequest& request)
{
    using modLanguages::getCaption;
    filerow::AddCounts counts;

    // Stores the counts and tells the waiting parties, once: at the end of the run, or while
    // an error or a kill unwinds it.
    struct Report {
        frmMain* window;
        quint64 number;
        const filerow::AddCounts& counts;
        bool done = false;
        void now()
        {
            if (done)
                return;
            done = true;
            window->mAdded = toInt32(counts.added);
            window->mDupes = toInt32(counts.duplicates);
            emit window->folderAddFinished(number, window->mAdded, window->mDupes, toInt32(counts.leftOut),
                                           toInt32(counts.unreadableFolders));
        }
        ~Report() { now(); }
    } report{this, request.number, counts};

    QString folder = request.folder;
    ProgressBar1->setMaximum(0);
    modUsefulFunctions::mFileSearch.clear();
    modUsefulFunctions::mNamesLeftOut = 0;
    modUsefulFunctions::mUnreadableFolders = 0;
    if (folder.isEmpty()) {
        const QString chosen = platform::interaction().selectFolder(folderAddDialog(lastFolder));
        folder = chosen.isEmpty() ? QString() : QDir::cleanPath(chosen);
    }
    // A folder whose path came through a dialog or a drop as text with U+FFFD may name
    // another folder, or none: it is left out, like a file of such a name.
    if (!folder.isEmpty() && !filerow::pathIsFaithful(folder)) {
        counts.leftOut = 1;
        folder.clear();
    }

    if (!folder.isEmpty()) {
        QStringList& found = modUsefulFunctions::mFileSearch;
        // The search lists files only, so the one folder the found list can hold is the folder
        // itself, listed in folder mode.
        const bool foundTheFolder = readFolderMode();
        if (foundTheFolder)
            found = QStringList{folder};
        else
            modUsefulFunctions::RecursiveSearch(folder, request.include, request.exclude, false);
        counts.leftOut += modUsefulFunctions::mNamesLeftOut;
        counts.unreadableFolders = modUsefulFunctions::mUnreadableFolders;
        ProgressBar1->setMaximum(int(std::min<qsizetype>(found.size(), INT_MAX)));

        const QPixmap filePicture = bundle::imgFile();
        const QPixmap folderPicture = bundle::imgFolder();
        FolderModeDuringRun folderMode;
        ProgressDuringRun progress(*ProgressBar1);
        for (qsizetype i = 0; i < found.size(); ++i) {
            const bool folders = folderMode.current();
            const QString item = found.at(i);
            // Folder mode switched off during the run passes the folder over, uncounted.
            if (folders || !foundTheFolder) {
                if (isInList(item)) {
                    ++counts.duplicates;
                } else {
                    ++counts.added;
                    filerow::append(*lstBefore, item, folders ? folderPicture : filePicture);
                }
            }
            progress.show(i + 1, i + 1 == found.size());
            platform::YieldToNextThread();
        }
        lastFolder = folder;
        modVantrel::savePrefsData(QStringLiteral("lastFolder"), folder);
    }

    checkToolbarAndSimple();
    // A folder add that a drop started tells what the drop has added so far, its own files and
    // names left out included, and the drop's folder adds that ended before it: the last to end
    // tells the whole drop.
    if (const auto drop = dropOfFolderAdd_.find(request.number); drop != dropOfFolderAdd_.end()) {
        filerow::AddCounts& dropped = *drop->second;
        dropped += counts;
        txtStatus->setText(filerow::addedStatus(dropped, readFolderMode()));
        dropOfFolderAdd_.erase(drop);
    } else {
        txtStatus->setText(filerow::addedStatus(counts, readFolderMode()));
    }
    report.now();
    checkFileCount();
}
