#pragma once
// The main window: the one window in which the user works. It owns the file list (Before
// list), the result list (After list), the filter list, the run options and the two worker
// threads. Its state is shared: the filter list (filters/), the preferences window and the
// tool-item dispatch read and write these members directly; the rename run (engine/) reaches
// them only through the window's report (WindowRunReport).
//
// The members of the filter list are defined in filters/frmMainFilters.cpp, the run control in
// frmMainRun.cpp; the window's construction, opening and enabling rule here.

#include "engine/PreviewedJob.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class Canvas;
namespace engine {
struct RunTally;
}
namespace filerow {
struct AddCounts;
}
namespace filters {
struct FilterSet;
}
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QMimeData;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolButton;
class Toolbar1;
class WindowSplitter;

namespace modUsefulFunctions {
class WindowStateTracker;
}
namespace platform {
class ImageWell;
class ListControl;
class Thread;
struct FolderRequest;
}

class frmMain : public QMainWindow {
    Q_OBJECT
public:
    // The single instance, created (and opened) on first use.
    static frmMain* instance();
    // The single instance when it exists, else nullptr; never creates it.
    static frmMain* existing();

    // Builds the window and its controls, then runs the Open event. A second window while one
    // exists is not allowed (the program reaches the window by instance()).
    frmMain();
    ~frmMain() override;

    // Window key for translation, icon overrides and geometry.
    static constexpr const char* kWindowKey = "FRMMAIN";

    // ---- State. A folder item is an absolute path; the empty text stands for nil. ----
    QStringList aFilters;         // localized captions of the 14 filter types, cmbFilters order
    std::vector<int> aIndex;      // filter type code of each element of aFilters
    QString fSaveAs;              // the save folder when "Original location" is clear
    QString lastFolder;           // the folder the user last worked in
    bool bSimple = true;          // the Simple tab is shown
    QStringList aSavedFilters;    // Advanced-tab filter rows set aside while Simple is shown
    QString mNameAtLastCheck;     // the name field's text when checkSimple last ran
    bool bAutoTest = true;        // automatic testing
    bool mRename = false;         // mode of the rename thread's next run (True: rename)
    bool mRenameOfPreview = false; // that Rename was asked for over a kept preview, and so renames
                                   // what the preview showed or nothing
    QString mDir;                 // folder of the pending folder-add request (empty: ask)
    QString mSearch;              // include patterns of the pending folder-add request
    QString mExclude;             // exclude patterns of the pending folder-add request
    qint32 mAdded = -1;           // items added by the last add that finished
    qint32 mDupes = -1;           // duplicates met by the last add that finished
    QStringList aPresets;         // localized captions of the 14 presets, cmbPresets order
    qint32 iWarn = 100;           // large-collection threshold
    bool bCancelPushed = false;   // the last request came from a press of a tool item

    // ---- Controls, in creation order; each one's objectName is its name. ----
    QTimer* timBanner = nullptr;
    platform::ImageWell* imgBanner = nullptr;
    QWidget* Frame1 = nullptr;
    QGroupBox* frmBefore = nullptr;
    platform::ListControl* lstBefore = nullptr;
    QToolButton* cmdDelFilter1 = nullptr;
    QToolButton* cmdDown = nullptr;
    QToolButton* cmdUp = nullptr;
    QGroupBox* frmAfter = nullptr;
    platform::ListControl* lstAfter = nullptr;
    WindowSplitter* WindowSplitter2 = nullptr;
    WindowSplitter* WindowSplitter1 = nullptr;
    QTabWidget* TabPanel1 = nullptr;
    QComboBox* cmbFilters = nullptr;
    QPushButton* cmdAddFilter = nullptr;
    QPushButton* cmdEdit = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdLoad = nullptr;
    QPushButton* cmdClear = nullptr;
    platform::ListControl* lstFilters = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* txtNameSimple = nullptr;
    QPushButton* cmdTest = nullptr;
    QPushButton* cmdRename = nullptr;
    QCheckBox* chkSaveFiles = nullptr;
    QLabel* lblSaveFiles = nullptr;
    QLineEdit* txtSaveAs = nullptr;
    QPushButton* cmdBrowse = nullptr;
    QCheckBox* chkDelete = nullptr;
    QLabel* lblOptions = nullptr;
    QLabel* lblPadding1 = nullptr;
    QLabel* lblOptions1 = nullptr;
    QPushButton* cmdBrowse1 = nullptr;
    QLabel* lblSaveFiles1 = nullptr;
    QCheckBox* chkSaveFiles1 = nullptr;
    QLineEdit* txtSaveAs1 = nullptr;
    QCheckBox* chkDelete1 = nullptr;
    QToolButton* cmdUp1 = nullptr;
    QToolButton* cmdDown1 = nullptr;
    QToolButton* cmdDelFilter = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* cmbPresets = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    platform::Thread* Thread1 = nullptr;
    platform::Thread* thrRename = nullptr;
    platform::Thread* thrAddFiles = nullptr;
    platform::Thread* thrAddFolder = nullptr;
    platform::Thread* thrAddFiles1 = nullptr;
    Canvas* cmdSocial(int index) const;   // the social canvases 0 to 4; nullptr outside
    QLabel* txtStatus = nullptr;
    Toolbar1* tbMain = nullptr;

    // The tool item at a position of tbMain (6 is Test, 7 is Rename), or nullptr.
    QAction* toolItem(int position) const;
    // The window's menu bar, or nullptr; never creates one.
    QMenuBar* menuBarIfAny() const;

    // ---- Opening and closing, list columns, enabling rule, result pictures. ----
    void Event_Open();
    void Event_Close();
    void initListColumns();
    void checkToolbar();
    // The end of a change of the Before list's length (an add by dialog or by folder, clearing
    // the files): the enabling rule, then on the Simple tab the preset's rows rebuilt for the
    // new count (a numbering pads for it), which ends with the rule again. Either may start an
    // automatic test run.
    void checkToolbarAndSimple();
    void addPictureFail();
    void addPictureSuccess();

    // ---- Filter list and presets (filters/frmMainFilters.cpp). ----
    void LoadFilters();
    void addPresets();
    qint32 getFilterIndex(const QString& caption) const;
    void checkSimple();
    void addFilter();
    void editFilter(int row);
    void MoveUp1();
    void MoveDown1();
    void DelSelected1();
    void TabPanel1_Change();
    bool cmbFilters_KeyDown(int key);
    void cmdAddFilter_Action();
    void cmdEdit_Action();
    void cmdClear_Action();
    bool lstFilters_CellClick(int row, int column);
    bool lstFilters_ConstructContextualMenu(QMenu& base, int x, int y);
    bool lstFilters_ContextualMenuAction(QAction& item);
    void setFilterButtons(); // Save and Clear follow the filter list's row count
    void txtNameSimple_TextEdited();
    bool txtNameSimple_KeyDown(int key);
    void cmdUp1_Action();
    void cmdDown1_Action();
    void cmdDelFilter_Action();
    void cmbPresets_Change();
    void cmdSave_Action();
    void cmdLoad_Action();
    // Loads a parsed filter set into the Advanced tab's options, the Before list and the
    // filter list exactly as loading a filter-set file does after its dialog, the enabling rule
    // last (no dialog, no guard against a running rename; the callers check that).
    void applyFilterSet(const filters::FilterSet& set);

    // ---- Run control (frmMainRun.cpp). ----
    void Test();
    void Rename();
    void doRename(bool rename);
    void changeTestButton();
    void checkFileCount();
    void cmdTest_Action();
    void cmdRename_Action();
    bool _mnuTest_Action();
    bool _mnuRename_Action();
    void thrRename_Run();

    // ---- Toolbar and splitters. ----
    void tbMain_Action(QAction* item);
    void WindowSplitter2_Open();
    void WindowSplitter1_Open();

    // ---- Moving and removing rows (frmMainRows.cpp), the Before list's context menu
    // (BeforeListMenu.cpp), the output options (OutputOptions.cpp) and the menu, social and
    // banner handlers (frmMainHandlers.cpp). ----
    void moveUp();
    void moveDown();
    void RemoveSelected();
    void Remove();
    void cmdUp_Action();
    void cmdDown_Action();
    void cmdDelFilter1_Action();
    bool lstBefore_ConstructContextualMenu(QMenu& base, int x, int y);
    bool lstBefore_ContextualMenuAction(QAction& item);
    void chkSaveFiles_Action();
    void chkSaveFiles1_Action();
    void chkDelete_Action();
    void chkDelete1_Action();
    void cmdBrowse_Action();
    void cmdBrowse1_Action();
    // Shows fSaveAs in both folder fields; with none, the Simple field shows its prompt
    // ("MSG_BROWSEFOLDER") and the Advanced field is empty, with that prompt as its cue.
    void showSaveFolder();
    bool txtSaveAs_KeyDown(int key);
    bool txtSaveAs1_KeyDown(int key);
    bool _mnuAboutThis_Action();
    bool _mnuChangeLanguages_Action();
    bool _mnuViewHelp_Action();
    bool _mnuPrefs_Action();
    bool _mnuFriend_Action();
    bool _mnuRate_Action();
    bool _mnuSupport_Action();
    bool _mnuTweet_Action();
    bool _mnuWebsite_Action();
    bool _mnuLike_Action();
    bool _mnuFollow_Action();
    bool _mnuAddFiles_Action();
    bool _mnuAddFolder_Action();
    bool _mnuClearFiles_Action();
    void cmdSocial_MouseMove(int index, int x, int y);
    bool cmdSocial_MouseDown(int index, int x, int y);
    void timBanner_Action();
    bool imgBanner_MouseDown(int x, int y);

private:
    // ---- What Rename may act on (PreviewedJob.cpp). A preview run that ends without errors
    // over at least one row keeps the job it went over; Rename is enabled only while the
    // window still holds it. ----
    engine::PreviewedJob currentJob() const;
    // comparePaths false: all but the Before list's paths (its row count is compared).
    bool holdsJob(const engine::PreviewedJob& job, bool comparePaths = true) const;
    // Drops the kept job, and the running preview's, once the window no longer holds it. With
    // no job kept, Rename is disabled (but for the Rename item during a renaming run, which
    // reads "Stop"). Runs at every change of the lists and the options, as it happens.
    void followPreviewedJob();
    // A preview run starts over the window's job as it stands.
    void startPreviewOfJob();
    // The end of a run: a clean preview (no errors, at least one row) whose job the window
    // still holds keeps it, with the targets it showed (one per row, in order) and its run
    // date; every other run keeps none. True when a job is kept.
    bool endRunKeepingJob(bool cleanPreview, QStringList targets, const QDateTime& runDate);
    // What a renaming run carries out: the kept job, with what its preview showed, while the
    // window holds it; else (a run started without a Test) the window's job as it stands,
    // with nothing shown to follow.
    engine::PreviewedJob jobToRename() const;
    // The end of a run, or its stop: a preview stopped before its end keeps nothing of its own.
    void forgetRunningJob();
    // Whether the running run, once begun, goes over what the window holds now: a preview over
    // the job it started from, a renaming run over its job's filter rows, options and row count
    // (its paths are its own to rewrite).
    bool runCoversWindow() const;
    void watchPreviewedJob();
    std::optional<engine::PreviewedJob> previewedJob_;  // the last clean preview's job, while it holds
    std::optional<engine::PreviewedJob> previewingJob_; // the running preview's job, while it holds
    std::optional<engine::PreviewedJob> renamingJob_;   // the running renaming run's job

    // ---- Test requests while a run is under way (frmMainRun.cpp). ----
    // A Test asked for while a run is under way: dropped when the run answers it (it has not
    // begun, or runCoversWindow) or a Stop ends it; else kept for the run's end, and a preview
    // that no longer covers the window is stopped at once.
    void keepTestRequest();
    // The rename thread has ended, however: Rename follows the window; a stopped run shows its
    // end messages and says that it was canceled; else a kept Test request starts now.
    void thrRename_Finished();
    bool testAfterRun_ = false; // a Test request waits for the run's end
    bool runBegun_ = false;     // the run started last has begun (read the window)
    quint64 renameRuns_ = 0;    // runs started so far: tells a run from the one after it
    bool stopAsked_ = false;    // a Stop was answered OK; the run ends once a clean-up it meets is done
    QElapsedTimer runClock_;    // started with the run started last, for its summary
    // The running run's counts and what its end names, shared with the run so that a run a
    // Stop ended still names what its items and its last clean-up left (thrRename_Finished).
    std::shared_ptr<engine::RunTally> runTally_;

    // True while a renaming run is under way; its rows must not shift.
    bool renamingRunUnderWay() const;
public:
    // The run's status line, told by the run (WindowRunReport): shown, unless a Stop was asked
    // for, whose own text stays until the run has ended.
    void showRunStatus(const QString& text);
    // The run begins (true) or ends (false) the removal of a moved item's originals.
    void showRemovingSources(bool removing);
    // A renaming run is under way that the window waits for before it closes: a close or a Quit
    // asked for meanwhile has stopped it, and the window closes once it has ended and its end
    // messages are answered. The program's Quit does not end the program meanwhile.
    bool closesAfterRun() const { return closeAfterRun_; }
private:
    // Stops the rename thread on every path that stops a run and says so (a confirmed cancel, a
    // change that shifts the rows a preview addresses). The run stops at its next yield, after
    // any clean-up under way there (removing what a failed copy made, or the sources of a
    // verified move), which goes on with its turns meanwhile. Once it has ended
    // (thrRename_Finished), its end messages come as at a normal end, the status line reads
    // "MSG_CANCELED", the bar is full, and a renaming run's Rename item reads "Rename" again
    // (frmMainRun.cpp).
    void stopRenameRun();
    // What the status line says from a Stop on until the run has ended: that it is stopping,
    // or with a close asked for, that the window closes then; and what the run still waits for
    // (the removal of a moved item's originals, which a Stop lets finish).
    void showStopping();
    bool closeAfterRun_ = false;  // the window closes (and the program ends) once the run has ended
    bool removingSources_ = false; // the run removes the originals of a moved item
    // Whether the Before list's rows may shift now: refused (with a beep) during a renaming
    // run; a preview run is stopped first (stopRenameRun).
    bool mayShiftBeforeRows();
    // The lists are emptied or replaced (Clear Files, Load Actions): the status line's summary
    // and the bar, which told of a run over them, go with them, and the rows may shift as
    // mayShiftBeforeRows says (a preview under way stops, saying so). False, with a beep, during
    // a renaming run.
    bool startListsAfresh();
    // With automatic testing, the After list follows the window: a change that leaves it showing
    // what the window no longer holds takes its rows, and a preview's summary and bar, away,
    // stopping a preview under way or a Rename that has not begun. A renaming run under way
    // keeps its rows; without automatic testing nothing changes.
    void dropShownPreview();
    // The same whether testing is automatic or not: the rows previewed a choice that Rename no
    // longer acts on, and with manual testing nothing else would take them away.
    void dropPreview();
    void moveSelectedBeforeRows(bool up);
    // Reads the Before list's dates again from row beforeDatesNext_ on, one step now and the
    // rest in later steps from the event loop.
    void refreshBeforeDates();
    int beforeDatesNext_ = 0;
    QTimer* beforeDatesTimer_ = nullptr;
    void browseForSaveFolder();
    // Connects the controls, timer and events of the handlers above (AddMenuHandlers connects
    // the menu items).
    void connectRowsOptionsAndHandlers();
    // ---- End of the rows, context menu, output options and handlers. ----

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Layout();
    void CreateControls();
    void _CreateControls0();
    void _CreateControls1();
    void placeOnScreen();
    void AddMenuHandlers();
    void connectControls();
    void setTabOrderOfPages();

    QWidget* content_ = nullptr;        // the content area below the toolbar
    modUsefulFunctions::WindowStateTracker* geometry_ = nullptr; // its maximised and minimised state
    QWidget* pageSimple_ = nullptr;     // tab page "Simple"
    QWidget* pageAdvanced_ = nullptr;   // tab page "Advanced"
    std::vector<Canvas*> cmdSocial_;

    // ---- Adding to the file list: by dialog and the duplicate test (frmMainAdd.cpp), the
    //      folder-add thread (FolderAdd.cpp), drops and the Before list's events
    //      (BeforeListEvents.cpp), the file-search window (frmSearch.cpp). ----
public:
    void Add();
    void AddFiles();
    // True when column 0 of some Before-list row equals the path exactly.
    bool isInList(const QString& path) const;
    // Queues a folder-add request (an empty folder makes the thread ask for one) and starts
    // the folder-add thread when it is not running. Requests run one after the other, each
    // with its own folder and patterns. Returns the request's number for folderAddFinished.
    quint64 AddFolder(const QString& folder, const QString& include, const QString& exclude);
    void thrAddFolder_Run();
    // True while the request is queued or being carried out.
    bool folderAddPending(quint64 request) const;
    // The select-folder dialog of a folder add, set up as the folder-add thread and the
    // file-search window show it.
    static platform::FolderRequest folderAddDialog(const QString& initialFolder);
    // The drag items of a drop; a local file or folder URL carries an item, others are skipped.
    void Event_DropObject(const QList<QUrl>& items);
    void lstBefore_Change();
    bool lstBefore_DragRow(QMimeData& drag, int row);
    bool lstBefore_DragReorderRows(int position, int parentRow);
    bool lstBefore_SortColumn(int column);
    void doSearch();
    bool _mnuFileSearch_Action();

signals:
    // A folder-add request has ended, with the counts of that request (rows added, duplicates,
    // items left out for names that are not valid UTF-8, folders that could not be read); also
    // raised when an error cut it short, so nobody waits for it in vain.
    void folderAddFinished(quint64 request, qint32 added, qint32 duplicates, qint32 leftOut,
                           qint32 unreadableFolders);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct FolderAddRequest {
        quint64 number = 0;
        QString folder;
        QString include;
        QString exclude;
    };
    void runFolderAdd(const FolderAddRequest& request);
    std::deque<FolderAddRequest> folderAddQueue_;
    quint64 folderAddRequests_ = 0;   // numbers handed out so far
    quint64 folderAddCurrent_ = 0;    // the request being carried out; 0 when none
    // What a drop (or the items given at start) added and left out, by the number of each
    // folder-add request it made: each request's end adds its own counts and writes the status
    // line over the drop's, so it tells the drop's whole count.
    std::map<quint64, std::shared_ptr<filerow::AddCounts>> dropOfFolderAdd_;
};
