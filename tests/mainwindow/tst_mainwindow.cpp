// The main window: its start state, stored settings read at opening, the lock and splitter
// rules of its layout, the Test/Rename enabling rule, the result-row pictures, the run
// control's large-collection check and cancel question, and re-translation.

#include "ScriptedInteraction.h"
#include "TestFolders.h"
#include "ThreadTesting.h"

#include "app/BundleResources.h"
#include "app/MenuBar1.h"
#include "app/Toolbar1.h"
#include "app/modDoOrvask.h"
#include "app/modVantrel.h"
#include "filters/FilterSetFile.h"
#include "lang/LanguageFiles.h"
#include "lang/WindowTranslation.h"
#include "lang/modLanguages.h"
#include "mainwindow/WindowSplitter.h"
#include "mainwindow/frmMain.h"
#include "platform/Canvas.h"
#include "platform/ListControl.h"
#include "platform/Threads.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <utility>

class tst_MainWindow : public QObject {
    Q_OBJECT

private:
    // Owns the window under test. Only one window exists at a time, because open() destroys the
    // earlier one before it makes the next, so frmMain::existing() can only point at the newest.
    std::unique_ptr<frmMain> window;

    // A fresh window over a settings store that holds exactly the given pairs.
    frmMain* open(const QList<QPair<QString, QString>>& settings = {})
    {
        // The old window goes first, so it does not outlive the settings store it was opened over.
        window.reset();
        // Deleting the prefs file and creating it again keeps settings saved by an earlier test
        // from reaching this window.
        QFile::remove(modVantrel::DBPrefs);
        modVantrel::createDatabase();
        // The pairs are saved before the window is built, because the window reads its settings
        // while it is constructed (see storedSettingsAreReadAtOpening).
        for (const auto& [name, value] : settings)
            modVantrel::savePrefsData(name, value);
        window.reset(new frmMain());
        return window.get();
    }

    // Waits until the rename thread has ended; false when it is still running after 5 s.
    bool runEnds() const { return testsupport::threadEnds(*window->thrRename, 5000); }

    // Rows of empty files made for the test: a run finds each item on disk.
    void fillBefore(frmMain* w, int rows)
    {
        for (int i = 0; i < rows; ++i) {
            // Files are named item0 … itemN-1 inside the shared items folder, so fillBefore(w,
            // 2000) adds 2000 distinct rows.
            const QString path = items.filePath(QStringLiteral("item%1.txt").arg(i));
            // A file is written only when it is missing, so later tests reuse the files earlier
            // ones left. A failed QVERIFY returns from this helper only, but the calling test is
            // still marked failed.
            QVERIFY(QFile::exists(path) || testsupport::writeFile(path, {}));
            w->lstBefore->AddRow(path);
        }
    }

    // One temporary folder serves the whole test object; its files are shared by every test and
    // removed when the object is destroyed.
    QTemporaryDir items;

private slots:
    // Runs once, before the first test, so every open() works with messages and database paths
    // already set.
    void initTestCase()
    {
        modDoOrvask::doOrvask();
        modLanguages::setMessages();
        modVantrel::setDBPaths();
    }

    // Runs after each test. The rename thread is stopped before the window is destroyed, so no run
    // is left going past its test; with no window, only the reset happens.
    void cleanup()
    {
        if (window)
            testsupport::stopThread(*window->thrRename);
        window.reset();
    }

    void opensWithEveryControlInItsStartState()
    {
        frmMain* w = open();
        // existing() must hand back the window open() just made.
        QCOMPARE(frmMain::existing(), w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Quendrel"));

        const char* names[] = {"imgBanner", "Frame1", "frmBefore", "lstBefore", "cmdDelFilter1",
                               "cmdDown", "cmdUp", "frmAfter", "lstAfter", "WindowSplitter2",
                               "WindowSplitter1", "TabPanel1", "cmbFilters", "cmdAddFilter",
                               "cmdEdit", "cmdSave", "cmdLoad", "cmdClear", "lstFilters", "Label1",
                               "txtNameSimple", "cmdTest", "cmdRename", "chkSaveFiles",
                               "lblSaveFiles", "txtSaveAs", "cmdBrowse", "chkDelete", "lblOptions",
                               "lblPadding1", "lblOptions1", "cmdBrowse1", "lblSaveFiles1",
                               "chkSaveFiles1", "txtSaveAs1", "chkDelete1", "cmdUp1", "cmdDown1",
                               "cmdDelFilter", "Label2", "cmbPresets", "ProgressBar1", "txtStatus",
                               "tbMain", "timBanner", "thrRename", "thrAddFolder", "thrAddFiles",
                               "thrAddFiles1", "Thread1"};
        // Each named child must be present; QVERIFY2 reports the name that is missing.
        for (const char* name : names)
            QVERIFY2(w->findChild<QObject*>(QString::fromLatin1(name)), name);
        // Exactly five Canvas children share the name cmdSocial.
        QCOMPARE(w->findChildren<Canvas*>(QStringLiteral("cmdSocial")).size(), 5);

        // Toolbar: eleven items, Test and Rename at 6 and 7, both disabled.
        QCOMPARE(w->tbMain->actions().size(), 11);
        QCOMPARE(w->toolItem(6)->objectName(), QStringLiteral("tiTest"));
        QCOMPARE(w->toolItem(7)->objectName(), QStringLiteral("tiRename"));
        QVERIFY(!w->toolItem(6)->isEnabled());
        QVERIFY(!w->toolItem(7)->isEnabled());
        QCOMPARE(w->toolItem(6)->text(), QStringLiteral("Test - Automatic"));
        // Item 3 is a separator, yet it still carries the caption "Untitled".
        QCOMPARE(w->toolItem(3)->text(), QStringLiteral("Untitled"));
        QVERIFY(w->toolItem(3)->isSeparator());

        // isVisibleTo(w) judges visibility relative to the window, so this check holds even though
        // the window is never shown here.
        QVERIFY(!w->cmdTest->isEnabled() && !w->cmdTest->isVisibleTo(w));
        QVERIFY(!w->cmdRename->isEnabled() && !w->cmdRename->isVisibleTo(w));
        QVERIFY(!w->cmdEdit->isEnabled());
        QVERIFY(!w->cmdSave->isEnabled());
        QVERIFY(!w->cmdClear->isEnabled());
        QVERIFY(w->cmdAddFilter->isEnabled());
        QVERIFY(w->cmdLoad->isEnabled());
        QVERIFY(w->chkSaveFiles->isChecked() && w->chkSaveFiles1->isChecked());
        QVERIFY(!w->chkDelete->isChecked() && !w->chkDelete1->isChecked());
        QVERIFY(!w->txtSaveAs->isEnabled() && !w->txtSaveAs1->isEnabled());
        QVERIFY(!w->cmdBrowse->isEnabled() && !w->cmdBrowse1->isEnabled());
        QCOMPARE(w->txtSaveAs->text(), QStringLiteral("Browse for folder"));
        QCOMPARE(w->txtSaveAs1->text(), QString());
        QCOMPARE(w->chkSaveFiles->text(), QStringLiteral("Original location"));
        QCOMPARE(w->frmBefore->title(), QStringLiteral("Before Rename"));

        QCOMPARE(w->lstBefore->Heading(0), QStringLiteral("File"));
        QCOMPARE(w->lstBefore->Heading(1), QStringLiteral("Created"));
        QCOMPARE(w->lstBefore->Heading(2), QStringLiteral("Modified"));
        QCOMPARE(w->lstAfter->Heading(0), QStringLiteral("File"));
        // Both lists cut a long path in the middle, keeping its file name in sight.
        QCOMPARE(w->lstBefore->textElideMode(), Qt::ElideMiddle);
        QCOMPARE(w->lstAfter->textElideMode(), Qt::ElideMiddle);
        QCOMPARE(w->cmdUp->toolTip(), QStringLiteral("Move up"));
        QCOMPARE(w->cmdDelFilter1->toolTip(), QStringLiteral("Remove selected"));

        // Filter types and presets are loaded, both combo boxes show their prompt.
        QCOMPARE(w->aFilters.size(), 14);
        QCOMPARE(w->aFilters.at(1), QStringLiteral("Clear Name"));
        QCOMPARE(int(w->aIndex.size()), 14);
        QCOMPARE(w->cmbFilters->count(), 14);
        QCOMPARE(w->cmbPresets->count(), 14);
        QCOMPARE(w->cmbFilters->currentText(), QStringLiteral("Please choose one..."));
        QCOMPARE(w->cmbPresets->currentText(), QStringLiteral("Please choose one..."));
        QCOMPARE(w->getFilterIndex(QStringLiteral("make UPPER case")), 8);
        QCOMPARE(w->getFilterIndex(QStringLiteral("Please choose one...")), -1);
        QCOMPARE(w->lstFilters->ListCount(), 0);

        // Defaults with an empty store: Simple tab, added and dupe counters at -1, warning
        // threshold 100, automatic testing on, no last folder.
        QVERIFY(w->bSimple);
        QCOMPARE(w->TabPanel1->currentIndex(), 0);
        QCOMPARE(w->mAdded, -1);
        QCOMPARE(w->mDupes, -1);
        QCOMPARE(w->iWarn, 100);
        QVERIFY(w->bAutoTest);
        QVERIFY(w->lastFolder.isEmpty());
        QVERIFY(w->acceptDrops());

        // The set-up hides the social canvases, spans the status line and drops the Social
        // menu; the File menu stays visible (it holds Preferences and Quit).
        for (int i = 0; i < 5; ++i)
            QVERIFY(!w->cmdSocial(i)->isVisibleTo(w));
        // An x of 2 shows the status line was moved to the left edge, taking the space the social
        // canvases had.
        QCOMPARE(w->txtStatus->x(), 2);
        QStringList menus;
        // Only visible top-level menus are collected, in menu-bar order, so a hidden Social menu
        // drops out of the list compared below.
        for (QAction* top : w->menuBarIfAny()->actions())
            if (top->isVisible())
                menus << top->objectName();
        QCOMPARE(menus, (QStringList{"FileMenu", "EditMenu", "mnuRenameMain", "mnuLanguages",
                                     "mnuAbout", "mnuHelp"}));
    }

    void menuItemsHaveTheirShortcuts_data()
    {
        // Each row names a menu item and the text of its expected shortcut. An empty string, as
        // for EditClear, means the item has no shortcut.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shortcut");
        QTest::newRow("prefs") << "mnuPrefs" << "Ctrl+P";
        QTest::newRow("quit") << "FileQuit" << "Ctrl+Q";
        QTest::newRow("add files") << "mnuAddFiles" << "Ctrl+N";
        QTest::newRow("clear files") << "mnuClearFiles" << "Ctrl+-";
        QTest::newRow("test") << "mnuTest" << "Ctrl+T";
        QTest::newRow("rename") << "mnuRename" << "Ctrl+R";
        QTest::newRow("help") << "mnuViewHelp" << "F1";
        QTest::newRow("delete has none") << "EditClear" << "";
    }

    void menuItemsHaveTheirShortcuts()
    {
        QFETCH(QString, name);
        QFETCH(QString, shortcut);
        open();
        // Items are looked up by name through the menu bar's single instance; the null check comes
        // before anything is dereferenced.
        QAction* item = MenuBar1::instance()->item(name);
        QVERIFY(item);
        QCOMPARE(item->shortcut().toString(), shortcut);
    }

    void separatorsShowNoText()
    {
        open();
        for (const char* name : {"UntitledMenu1", "UntitledMenu0", "UntitledSeparator"}) {
            QAction* item = MenuBar1::instance()->item(QString::fromLatin1(name));
            // QVERIFY2 returns on failure, so item->text() below is never reached with a null
            // item.
            QVERIFY2(item && item->isSeparator(), name);
            QVERIFY2(item->text().isEmpty(), name);
        }
    }

    // Each Edit command acts on the focused field: "abcdef" with "cd" selected and "XY" on the
    // clipboard.
    void editCommandsActOnTheFocusedField_data()
    {
        // menuItems are triggered in order. selection chooses between "cd" selected
        // (setSelection(2, 2)) and a bare cursor at 2. The last three columns hold the field text,
        // clipboard and selection expected afterwards.
        QTest::addColumn<QStringList>("menuItems");
        QTest::addColumn<bool>("selection");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("selected");
        // Worked rows: delete turns "abcdef" into "abef"; a read-only field keeps its text and
        // selection; undo after delete brings back "abcdef" with "cd" selected; paste swaps "cd"
        // for "XY", giving "abXYef".
        QTest::newRow("delete") << QStringList{"EditClear"} << true << false << "abef" << "XY" << "";
        QTest::newRow("delete without a selection") << QStringList{"EditClear"} << false << false << "abcdef" << "XY" << "";
        QTest::newRow("delete in a read-only field") << QStringList{"EditClear"} << true << true << "abcdef" << "XY" << "cd";
        QTest::newRow("undo") << QStringList{"EditClear", "EditUndo"} << true << false << "abcdef" << "XY" << "cd";
        QTest::newRow("cut") << QStringList{"EditCut"} << true << false << "abef" << "cd" << "";
        QTest::newRow("copy") << QStringList{"EditCopy"} << true << false << "abcdef" << "cd" << "cd";
        QTest::newRow("paste") << QStringList{"EditPaste"} << true << false << "abXYef" << "XY" << "";
        QTest::newRow("select all") << QStringList{"EditSelectAll"} << false << false << "abcdef" << "XY" << "abcdef";
    }

    void editCommandsActOnTheFocusedField()
    {
        QFETCH(QStringList, menuItems);
        QFETCH(bool, selection);
        QFETCH(bool, readOnly);
        QFETCH(QString, text);
        QFETCH(QString, clipboard);
        QFETCH(QString, selected);
        open();
        // A standalone field outside the main window shows that the Edit commands act on whichever
        // widget holds focus, not only on the window's own fields.
        QLineEdit field;
        field.setText(QStringLiteral("abcdef"));
        field.setReadOnly(readOnly);
        field.show();
        // The field must be the active window before it can take focus; QTRY_COMPARE then waits
        // for focus to arrive, since that can happen asynchronously.
        QApplication::setActiveWindow(&field);
        field.setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), &field);
        if (selection)
            field.setSelection(2, 2);
        else
            field.setCursorPosition(2);
        // The clipboard is set after focus is in place and before any command runs, so every row
        // starts from "XY".
        QApplication::clipboard()->setText(QStringLiteral("XY"));
        for (const QString& name : menuItems)
            MenuBar1::instance()->item(name)->trigger();
        QCOMPARE(field.text(), text);
        QCOMPARE(QApplication::clipboard()->text(), clipboard);
        QCOMPARE(field.selectedText(), selected);
    }

    // A cancelled folder add leaves the range at 0 to 0; the bar shows it empty and still
    // (not Qt's busy bar, which animates for as long as the range stays so).
    void progressBarAtNothingIsEmptyAndStill()
    {
        // The seam is in place for the whole folder add, so any message it raises goes to the
        // script rather than to a real dialog.
        ScriptedInteraction seam;
        frmMain* w = open();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QProgressBar* bar = w->ProgressBar1;
        bar->setValue(0);
        // Reference picture: the bar at value 0 with its normal range, taken before the add
        // changes the range.
        const QImage empty = bar->grab().toImage();
        w->AddFolder(QString(), QStringLiteral("*.*"), QString());
        // The thread is polled for up to 5 s until it stops running; only then is the range final.
        QVERIFY(platform::waitUntil([w] { return w->thrAddFolder->State() != platform::ThreadState::Running; }, 5000));
        // A maximum of 0 means the range is now 0 to 0.
        QCOMPARE(bar->maximum(), 0);
        const QImage first = bar->grab().toImage();
        // Two grabs taken 200 ms apart must match, so nothing is animating; the first must also
        // match the reference taken earlier.
        QTest::qWait(200);
        QCOMPARE(bar->grab().toImage(), first);
        QCOMPARE(first, empty);
    }

    // At the design width a date column shows a whole date; the path column gives way.
    void dateColumnsShowAWholeDate()
    {
        frmMain* w = open();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        platform::ListControl* list = w->lstBefore;
        const QString date = QStringLiteral("2026-12-12 18:30:00");
        // need is the pixel width of a full date-time string in the list's font; each date column
        // must be strictly wider than that.
        const int need = QFontMetrics(list->font()).horizontalAdvance(date);
        for (int column : {1, 2})
            QVERIFY2(list->header()->sectionSize(column) > need, qPrintable(QString::number(column)));
        // The path column must be at least as wide as a date column, and the three columns
        // together must fit the viewport, so no horizontal scrolling is needed.
        QVERIFY(list->header()->sectionSize(0) >= list->header()->sectionSize(1));
        QVERIFY(list->header()->length() <= list->viewport()->width());
        // Wide, the columns keep their shares of 70, 15 and 15 in a hundred.
        w->resize(2400, w->height());
        // QTRY waits for the layout to catch up with the resize before any widths are read.
        QTRY_VERIFY(list->viewport()->width() > 1800);
        const int width = list->viewport()->width();
        QTRY_COMPARE(list->header()->sectionSize(1), width * 15 / 100);
        QCOMPARE(list->header()->sectionSize(0), width - list->header()->sectionSize(1) - list->header()->sectionSize(2));
    }

    void menuTestAndRenameStartNothingWhileTheirToolItemsAreDisabled()
    {
        frmMain* w = open();
        // Both actions return true, yet no thread starts, because the Test and Rename tool items
        // are disabled at opening.
        QVERIFY(w->_mnuTest_Action());
        QVERIFY(w->_mnuRename_Action());
        QCOMPARE(w->thrRename->State(), platform::ThreadState::NotRunning);
    }

    void storedSettingsAreReadAtOpening_data()
    {
        // A null QString means the key is not stored at all, which differs from a stored empty
        // string. Compare "none stored" (threshold 100) with "true any case", which stores "" and
        // reads as 0.
        QTest::addColumn<QString>("autoTest");
        QTest::addColumn<QString>("warn");
        QTest::addColumn<bool>("expectAuto");
        QTest::addColumn<int>("expectWarn");
        QTest::addColumn<QString>("caption");
        QTest::newRow("none stored") << QString() << QString() << true << 100 << "Test - Automatic";
        // Traced rows: "False" gives manual; "true" and "-1" both give automatic; "yes" gives
        // manual; a threshold of "junk" reads as 0.
        QTest::newRow("manual") << "False" << "250" << false << 250 << "Test - Manual";
        QTest::newRow("true any case") << "true" << "" << true << 0 << "Test - Automatic";
        QTest::newRow("minus one") << "-1" << "7" << true << 7 << "Test - Automatic";
        QTest::newRow("junk") << "yes" << "junk" << false << 0 << "Test - Manual";
    }

    void storedSettingsAreReadAtOpening()
    {
        QFETCH(QString, autoTest);
        QFETCH(QString, warn);
        QFETCH(bool, expectAuto);
        QFETCH(int, expectWarn);
        QFETCH(QString, caption);
        QList<QPair<QString, QString>> settings;
        // isNull rather than isEmpty, so an empty string is still saved and the "" rows test an
        // empty stored value.
        if (!autoTest.isNull())
            settings.append({QStringLiteral("AutoTest"), autoTest});
        if (!warn.isNull())
            settings.append({QStringLiteral("iWarn"), warn});
        frmMain* w = open(settings);
        QCOMPARE(w->bAutoTest, expectAuto);
        QCOMPARE(w->iWarn, expectWarn);
        // The caption of tool item 6 follows bAutoTest: "Automatic" or "Manual".
        QCOMPARE(w->toolItem(6)->text(), caption);
    }

    void lastFolderIsTakenOnlyWhenItStillExists()
    {
        QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/a.txt");
        QVERIFY(testsupport::writeFile(file, "x"));
        // An existing path is taken whether it is a folder or a file.
        QCOMPARE(open({{"lastFolder", dir.path()}})->lastFolder, dir.path());
        QCOMPARE(open({{"lastFolder", file}})->lastFolder, file);
        const QString gone = dir.path() + QStringLiteral("/gone");
        // A path that no longer exists is not taken, yet the store keeps it. Each open() rebuilds
        // the store, so the lookup below sees the value from this third opening.
        QVERIFY(open({{"lastFolder", gone}})->lastFolder.isEmpty());
        QCOMPARE(modVantrel::getPrefsData(QStringLiteral("lastFolder"), QString()), gone);
    }

    void windowKeepsItsMinimumSize()
    {
        frmMain* w = open();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // The central area opens at 900 by 550.
        QCOMPARE(w->centralWidget()->size(), QSize(900, 550));
        // Asking for 100 by 100, below the minimum, must leave at least 720 by 550. qWait(0) lets
        // the resize events be processed first.
        w->resize(100, 100);
        QTest::qWait(0);
        QVERIFY(w->centralWidget()->width() >= 720);
        QVERIFY(w->centralWidget()->height() >= 550);
    }

    void resizingFollowsTheLocks()
    {
        frmMain* w = open();
        // The Advanced tab is chosen before the window is shown, so widgets such as chkDelete1 and
        // cmdBrowse1 are laid out and can be measured.
        w->TabPanel1->setCurrentIndex(1);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QWidget* const stretchX[] = {w->Frame1, w->frmBefore, w->lstBefore, w->WindowSplitter2,
                                     w->TabPanel1, w->ProgressBar1, w->txtStatus};
        QWidget* const moveX[] = {w->frmAfter, w->lstAfter, w->WindowSplitter1};
        QWidget* const moveY[] = {w->ProgressBar1, w->chkDelete1, w->cmdBrowse1, w->txtStatus};
        QHash<QWidget*, QRect> before;
        // Positions are mapped into window coordinates, so nested controls are compared in one
        // frame no matter which parent moved.
        auto remember = [&] {
            before.clear();
            for (QWidget* c : w->findChildren<QWidget*>())
                before[c] = QRect(c->mapTo(w, QPoint(0, 0)), c->size());
        };
        auto now = [&](QWidget* c) { return QRect(c->mapTo(w, QPoint(0, 0)), c->size()); };

        remember();
        // 100 pixels wider: each stretchX control widens by exactly 100 and keeps its x; each
        // moveX control shifts right by 100 and keeps its width.
        w->resize(w->width() + 100, w->height());
        QTest::qWait(0);
        for (QWidget* c : stretchX) {
            QCOMPARE(now(c).width(), before[c].width() + 100);
            QCOMPARE(now(c).x(), before[c].x());
        }
        for (QWidget* c : moveX) {
            QCOMPARE(now(c).x(), before[c].x() + 100);
            QCOMPARE(now(c).width(), before[c].width());
        }

        remember();
        // 60 pixels taller: only the tab panel and the filter list take the extra height, the
        // Before frame and list keep theirs, and each moveY control drops by 60 at its own height.
        w->resize(w->width(), w->height() + 60);
        QTest::qWait(0);
        QCOMPARE(now(w->TabPanel1).height(), before[w->TabPanel1].height() + 60);
        QCOMPARE(now(w->lstFilters).height(), before[w->lstFilters].height() + 60);
        QCOMPARE(now(w->frmBefore).height(), before[w->frmBefore].height());
        QCOMPARE(now(w->lstBefore).height(), before[w->lstBefore].height());
        for (QWidget* c : moveY) {
            QCOMPARE(now(c).y(), before[c].y() + 60);
            QCOMPARE(now(c).height(), before[c].height());
        }
    }

    void saveFoldersAreNarrowAtTheMinimumWidth()
    {
        frmMain* w = open();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // The window is narrowed first and the Advanced tab chosen afterwards, so that tab's
        // folder field is laid out at the minimum width: 33 and 20 pixels.
        w->resize(720, w->height());
        QTest::qWait(0);
        w->TabPanel1->setCurrentIndex(1);
        QTest::qWait(0);
        QCOMPARE(w->txtSaveAs->width(), 33);
        QCOMPARE(w->txtSaveAs1->width(), 20);
    }

    void splittersMoveTheirControls()
    {
        frmMain* w = open();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        const QRect before = w->frmBefore->geometry();
        const QRect after = w->frmAfter->geometry();
        const QRect vertical = w->WindowSplitter1->geometry();
        const QRect tabs = w->TabPanel1->geometry();

        // moveBy returns how far the splitter actually moved. Moving the horizontal splitter down
        // by 30 makes both frames and the vertical splitter 30 taller, and moves the tab panel 30
        // lower while making it 30 shorter.
        QCOMPARE(w->WindowSplitter2->moveBy(30), 30);
        QCOMPARE(w->frmBefore->height(), before.height() + 30);
        QCOMPARE(w->frmAfter->height(), after.height() + 30);
        QCOMPARE(w->WindowSplitter1->height(), vertical.height() + 30);
        QCOMPARE(w->TabPanel1->y(), tabs.y() + 30);
        QCOMPARE(w->TabPanel1->height(), tabs.height() - 30);

        // Moving the vertical splitter right by 40 widens the Before frame by 40 and shifts the
        // After frame right by 40, making it 40 narrower.
        QCOMPARE(w->WindowSplitter1->moveBy(40), 40);
        QCOMPARE(w->frmBefore->width(), before.width() + 40);
        QCOMPARE(w->frmAfter->x(), after.x() + 40);
        QCOMPARE(w->frmAfter->width(), after.width() - 40);

        // The moved controls go on following the window by their locks.
        w->resize(w->width() + 50, w->height() + 20);
        QTest::qWait(0);
        // Worked numbers: Before frame width is 40 from the drag plus 50 from the resize = +90.
        // Its height stays +30, since it takes no extra height. The tab panel is -30 from the drag
        // plus 20 = -10.
        QCOMPARE(w->frmBefore->width(), before.width() + 90);
        QCOMPARE(w->frmBefore->height(), before.height() + 30);
        QCOMPARE(w->TabPanel1->height(), tabs.height() - 10);

        // The smallest areas stop a drag.
        const int moved = w->WindowSplitter2->moveBy(10000);
        QVERIFY(moved < 10000);
        QCOMPARE(w->WindowSplitter2->moveBy(1), 0);
        QVERIFY(w->WindowSplitter1->moveBy(-10000) > -10000);
        QCOMPARE(w->WindowSplitter1->moveBy(-1), 0);
    }

    void enablingRule_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("filters");
        QTest::addColumn<bool>("autoTest");
        QTest::addColumn<bool>("testEnabled");
        QTest::addColumn<bool>("runStarts");
        // Eight rows. Test is enabled only when there are both files and filters; a run starts
        // only when, in addition, automatic testing is on. For example, files 2, filters 1, auto
        // on: enabled, and a run starts.
        for (int files : {0, 2})
            for (int filters : {0, 1})
                for (bool autoTest : {false, true}) {
                    const bool both = files > 0 && filters > 0;
                    QTest::addRow("files %d, filters %d, auto %s", files, filters, autoTest ? "on" : "off")
                        << files << filters << autoTest << both << (both && autoTest);
                }
    }

    void enablingRule()
    {
        QFETCH(int, files);
        QFETCH(int, filters);
        QFETCH(bool, autoTest);
        QFETCH(bool, testEnabled);
        QFETCH(bool, runStarts);
        frmMain* w = open();
        // The flag is set directly after opening, bypassing the settings store.
        w->bAutoTest = autoTest;
        fillBefore(w, files);
        for (int i = 0; i < filters; ++i)
            w->lstFilters->AddRow(QStringLiteral("Make upper case"));
        // Rename enabled by an earlier error-free test: any trigger switches it off again.
        w->toolItem(7)->setEnabled(true);
        w->cmdRename->setEnabled(true);

        w->checkToolbar();
        QCOMPARE(w->toolItem(6)->isEnabled(), testEnabled);
        QCOMPARE(w->cmdTest->isEnabled(), testEnabled);
        QVERIFY(!w->toolItem(7)->isEnabled());
        QVERIFY(!w->cmdRename->isEnabled());
        QCOMPARE(w->thrRename->State() == platform::ThreadState::Running, runStarts);
        QVERIFY(runEnds());
        // Only the end of an error-free test run enables Rename.
        QCOMPARE(w->toolItem(7)->isEnabled(), runStarts);
        QCOMPARE(w->cmdRename->isEnabled(), runStarts);
        // An error-free run leaves one After row per file; without a run the After list stays
        // empty.
        QCOMPARE(w->lstAfter->ListCount(), runStarts ? files : 0);
    }

    void addActionRunsTheRuleTwiceWithOneTestRun()
    {
        frmMain* w = open();
        fillBefore(w, 1);
        w->TabPanel1->setCurrentIndex(1);
        // Counting finished signals shows that a single click leads to exactly one test run.
        QSignalSpy ended(w->thrRename, &platform::Thread::finished);
        w->cmbFilters->setEditText(QStringLiteral("Make upper case"));
        w->cmdAddFilter->click();
        QCOMPARE(w->lstFilters->ListCount(), 1);
        // Adding the first row enables Save and Clear, and, with one file present, Test. Rename
        // stays off until the run ends.
        QVERIFY(w->cmdSave->isEnabled() && w->cmdClear->isEnabled());
        QVERIFY(w->toolItem(6)->isEnabled());
        QVERIFY(!w->toolItem(7)->isEnabled());
        QVERIFY(runEnds());
        QCOMPARE(ended.size(), 1);
        QVERIFY(w->toolItem(7)->isEnabled());

        // A caption that names no type adds nothing, yet the rule still runs.
        w->cmbFilters->setEditText(QStringLiteral("Please choose one..."));
        w->cmdAddFilter->click();
        QCOMPARE(w->lstFilters->ListCount(), 1);
        // Rename going off again shows the rule ran even though no row was added; the run it
        // starts is waited out so cleanup finds none.
        QVERIFY(!w->toolItem(7)->isEnabled());
        QVERIFY(runEnds());
    }

    void ruleLeavesStopEnabledDuringARenameRun()
    {
        frmMain* w = open();
        // Manual mode, so checkToolbar only enables Test, and the test run comes from the explicit
        // Test() call.
        w->bAutoTest = false;
        fillBefore(w, 3);
        w->lstFilters->AddRow(QStringLiteral("Make upper case"));
        w->checkToolbar();
        w->Test();
        QVERIFY(runEnds());
        QVERIFY(w->toolItem(7)->isEnabled());
        w->Rename();
        QCOMPARE(w->thrRename->State(), platform::ThreadState::Running);
        // During a rename run the rule leaves tool item 7 enabled, since it serves to stop the
        // run, while the Rename button stays off.
        w->checkToolbar();
        QVERIFY(w->toolItem(7)->isEnabled());
        QVERIFY(!w->cmdRename->isEnabled());
        QVERIFY(runEnds());
        // When the run ends, item 7 is disabled and its caption is back to "Rename".
        QVERIFY(!w->toolItem(7)->isEnabled());
        QCOMPARE(w->toolItem(7)->text(), QStringLiteral("Rename"));
        // After the run the rule disables it again.
        w->toolItem(7)->setEnabled(true);
        w->checkToolbar();
        QVERIFY(!w->toolItem(7)->isEnabled());
    }

    void toolItemPressDuringARunOffersToCancel_data()
    {
        // renaming picks between a rename run (pressing item 7, captioned Stop) and a test run
        // (pressing item 6); confirm is the answer given to the cancel question.
        QTest::addColumn<bool>("renaming");
        QTest::addColumn<bool>("confirm");
        QTest::newRow("test, OK") << false << true;
        QTest::newRow("test, Cancel") << false << false;
        QTest::newRow("rename (Stop), OK") << true << true;
    }

    void toolItemPressDuringARunOffersToCancel()
    {
        QFETCH(bool, renaming);
        QFETCH(bool, confirm);
        frmMain* w = open();
        w->bAutoTest = false;
        // 2000 rows make the run long enough to be interrupted partway through.
        fillBefore(w, 2000);
        w->lstFilters->AddRow(QStringLiteral("Make upper case"));
        w->checkToolbar();
        w->toolItem(7)->setEnabled(renaming);
        // The current time slice is saved so it can be restored right after the press.
        const auto slice = platform::timeSlice();
        platform::setTimeSlice(std::chrono::milliseconds(0));
        w->doRename(renaming);
        // At least one result row shows the run is under way before the press.
        QVERIFY(platform::waitUntil([w] { return w->lstAfter->ListCount() > 0; }, 5000));
        if (renaming)
            QCOMPARE(w->toolItem(7)->text(), QStringLiteral("Stop"));

        // The seam is created only now, so the single queued answer goes to the cancel question.
        ScriptedInteraction seam;
        seam.messageAnswers.enqueue(confirm ? platform::Answer::Ok : platform::Answer::Cancel);
        // Emitting the toolbar's actionTriggered signal acts as a press on the chosen item.
        w->tbMain->actionTriggered(renaming ? w->toolItem(7) : w->toolItem(6));
        platform::setTimeSlice(slice);
        QCOMPARE(seam.messages.size(), 1);
        QVERIFY(seam.messages.first().text.startsWith(QStringLiteral("Are you sure you want to cancel?")));
        // The cancel flag is clear after either answer.
        QVERIFY(!w->bCancelPushed);
        if (confirm) {
            // OK: the thread has stopped, the status reads "Canceled", the bar is full, fewer than
            // 2000 rows were made, and the caption is back to "Rename".
            QCOMPARE(w->thrRename->State(), platform::ThreadState::NotRunning);
            QCOMPARE(w->txtStatus->text(), QStringLiteral("Canceled"));
            QCOMPARE(w->ProgressBar1->value(), w->ProgressBar1->maximum());
            QVERIFY(w->lstAfter->ListCount() < 2000);
            QCOMPARE(w->toolItem(7)->text(), QStringLiteral("Rename"));
        } else {
            // Cancel: the run goes on and ends with all 2000 rows.
            QVERIFY(runEnds());
            QCOMPARE(w->lstAfter->ListCount(), 2000);
        }

        // A request from a button or the menu during a run starts nothing and asks nothing.
        w->toolItem(6)->setEnabled(true);
        w->doRename(false);
        w->cmdTest_Action();
        // The message count stays at 1: neither the doRename call nor the Test button asked a
        // second question.
        QCOMPARE(seam.messages.size(), 1);
        QVERIFY(runEnds());
    }

    void largeCollectionCheck_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("autoOff");
        QTest::addColumn<QString>("autoTest");
        // The threshold is the default iWarn of 100. At exactly 100 rows no question is asked,
        // while 101 asks. OK turns automatic testing off and stores both flags as "True"; Cancel
        // stores only WarnedOnce.
        QTest::addColumn<int>("answer"); // -1: no question expected
        QTest::addColumn<bool>("expectAuto");
        QTest::addColumn<QString>("expectWarned");
        QTest::addColumn<QString>("expectAutoOff");
        QTest::newRow("at the threshold") << 100 << "" << "" << -1 << true << "False" << "False";
        QTest::newRow("above, OK") << 101 << "" << "" << int(platform::Answer::Ok) << false << "True" << "True";
        QTest::newRow("above, Cancel") << 101 << "" << "" << int(platform::Answer::Cancel) << true << "True" << "False";
        // A stored AutoTestAutoOff of "True" turns automatic testing off with no question. A
        // stored AutoTest of "False" also means no question, but bAutoTest keeps the value read at
        // opening.
        QTest::newRow("switched off silently") << 150 << "True" << "" << -1 << false << "False" << "True";
        QTest::newRow("already off in settings") << 150 << "" << "False" << -1 << true << "False" << "False";
    }

    void largeCollectionCheck()
    {
        QFETCH(int, rows);
        QFETCH(QString, autoOff);
        QFETCH(QString, autoTest);
        QFETCH(int, answer);
        QFETCH(bool, expectAuto);
        QFETCH(QString, expectWarned);
        QFETCH(QString, expectAutoOff);
        frmMain* w = open();
        // These keys are saved after open(), so the window did not read them at opening; only
        // checkFileCount can see them.
        if (!autoOff.isEmpty())
            modVantrel::savePrefsData(QStringLiteral("AutoTestAutoOff"), autoOff);
        if (!autoTest.isEmpty())
            modVantrel::savePrefsData(QStringLiteral("AutoTest"), autoTest);
        fillBefore(w, rows);
        ScriptedInteraction seam;
        if (answer >= 0)
            seam.messageAnswers.enqueue(platform::Answer(answer));
        w->checkFileCount();
        QCOMPARE(seam.messages.size(), answer >= 0 ? 1 : 0);
        QCOMPARE(w->bAutoTest, expectAuto);
        QCOMPARE(w->toolItem(6)->text(), expectAuto ? QStringLiteral("Test - Automatic") : QStringLiteral("Test - Manual"));
        // "False" is the fallback when a key is absent, so an unwritten flag compares as "False".
        QCOMPARE(modVantrel::getPrefsData(QStringLiteral("WarnedOnce"), QStringLiteral("False")), expectWarned);
        QCOMPARE(modVantrel::getPrefsData(QStringLiteral("AutoTestAutoOff"), QStringLiteral("False")), expectAutoOff);
        // The question comes at most once.
        w->checkFileCount();
        QCOMPARE(seam.messages.size(), answer >= 0 ? 1 : 0);
    }

    void resultRowsGetTheirPictures()
    {
        QTemporaryDir dir;
        QImage check(8, 8, QImage::Format_RGB32);
        check.fill(Qt::green);
        // An 8 by 8 green PNG under the check picture's file name, placed in a temporary folder
        // that is set as the resources folder before the window opens.
        QVERIFY(check.save(dir.path() + QStringLiteral("/v_1_0906.png")));
        bundle::setResourcesFolder(dir.path());
        frmMain* w = open();
        w->lstAfter->AddRow(QStringLiteral("a"));
        w->lstAfter->AddRow(QStringLiteral("b"));
        // Only the last row, row 1, gets a picture; row 0 stays without one. Equal cache keys show
        // it is the very image that bundle::imgCheck() returns.
        w->addPictureSuccess();
        QVERIFY(w->lstAfter->RowPicture(0).isNull());
        QCOMPARE(w->lstAfter->RowPicture(1).cacheKey(), bundle::imgCheck().cacheKey());
        // The failure picture's file is missing: the row stays without a picture.
        w->lstAfter->AddRow(QStringLiteral("c"));
        w->addPictureFail();
        QVERIFY(w->lstAfter->RowPicture(2).isNull());
        // The window is destroyed before the resources folder is cleared, and both happen before
        // dir is removed at the end of scope, so later tests do not load from it.
        window.reset();
        bundle::setResourcesFolder(QString());
    }

    void listColumnsRunTwiceKeepOneSetOfFilterTypes()
    {
        frmMain* w = open();
        // Calling it a second time after construction must leave 14 entries, not 28, in each array
        // and combo box.
        w->initListColumns();
        QCOMPARE(w->aFilters.size(), 14);
        QCOMPARE(int(w->aIndex.size()), 14);
        QCOMPARE(w->aPresets.size(), 14);
        QCOMPARE(w->cmbFilters->count(), 14);
        QCOMPARE(w->cmbPresets->count(), 14);
    }

    // With no folder chosen, the Simple tab's folder field shows its prompt in the language in
    // force, and the Advanced tab's stays empty with that prompt as its cue, at opening and
    // after each change of language.
    void folderFieldsFollowTheLanguage()
    {
        // The language files must exist before LoadLang can switch to German.
        modLanguages::createLanguageFiles();
        frmMain* w = open();
        QCOMPARE(w->txtSaveAs->text(), QStringLiteral("Browse for folder"));
        QCOMPARE(w->txtSaveAs1->text(), QString());
        QCOMPARE(w->txtSaveAs1->placeholderText(), QStringLiteral("Browse for folder"));
        for (const auto& [language, prompt] : {std::pair{"German - Deutsch", "Zielordner wählen"},
                                               std::pair{"English - English", "Browse for folder"}}) {
            modLanguages::LoadLang(QString::fromUtf8(language));
            // translateForm applies the loaded language; the prompt must appear as the Simple
            // field's text and as the Advanced field's placeholder, while the Advanced field's own
            // text stays empty.
            modLanguages::translateForm(w, QStringLiteral("FRMMAIN"));
            QCOMPARE(w->txtSaveAs->text(), QString::fromUtf8(prompt));
            QCOMPARE(w->txtSaveAs1->text(), QString());
            QCOMPARE(w->txtSaveAs1->placeholderText(), QString::fromUtf8(prompt));
        }
    }

    void languageChangeEmptiesTheFilterListAndKeepsTheFiles()
    {
        frmMain* w = open();
        w->bAutoTest = false;
        fillBefore(w, 2);
        w->lstFilters->AddRow(QStringLiteral("Make upper case"));
        w->checkToolbar();
        // A chosen folder is simulated by setting fSaveAs and both fields directly.
        w->fSaveAs = QStringLiteral("/tmp");
        w->txtSaveAs->setText(QStringLiteral("/tmp"));
        w->txtSaveAs1->setText(QStringLiteral("/tmp"));

        // Translation empties the filter list but keeps the two Before rows, and Test stays
        // enabled.
        modLanguages::translateForm(w, QStringLiteral("FRMMAIN"));
        QCOMPARE(w->lstFilters->ListCount(), 0);
        QCOMPARE(w->lstBefore->ListCount(), 2);
        QVERIFY(w->toolItem(6)->isEnabled());
        // A chosen folder stays in both fields: the Simple field's text is what a saved set keeps.
        QCOMPARE(w->txtSaveAs->text(), QStringLiteral("/tmp"));
        QCOMPARE(w->txtSaveAs1->text(), QStringLiteral("/tmp"));
        QCOMPARE(w->fSaveAs, QStringLiteral("/tmp"));
        QCOMPARE(w->cmbFilters->currentText(), QStringLiteral("Please choose one..."));

        // Rows set aside by the Simple tab outlive the change and come back on the Advanced
        // tab, while the chooser starts again from its prompt.
        w->TabPanel1->setCurrentIndex(1);
        // A row added on the Advanced tab is set aside on the switch back to Simple. A preset then
        // fills the list on the Simple tab before the language changes.
        w->lstFilters->AddRow(QStringLiteral("Clear Name"));
        w->TabPanel1->setCurrentIndex(0);
        w->cmbPresets->setEditText(QStringLiteral("Rename music files with metadata"));
        w->cmbPresets_Change();
        // After translation the list is empty and the preset chooser shows its prompt; returning
        // to Advanced restores only the row set aside, "Clear Name".
        modLanguages::translateForm(w, QStringLiteral("FRMMAIN"));
        QCOMPARE(w->lstFilters->ListCount(), 0);
        QCOMPARE(w->cmbPresets->currentText(), QStringLiteral("Please choose one..."));
        w->TabPanel1->setCurrentIndex(1);
        QCOMPARE(w->lstFilters->ListCount(), 1);
        QCOMPARE(w->lstFilters->List(0), QStringLiteral("Clear Name"));
    }

    void tabSwitchSetsTheAdvancedRowsAside()
    {
        frmMain* w = open();
        w->bAutoTest = false;
        w->TabPanel1->setCurrentIndex(1);
        QVERIFY(!w->bSimple);
        QCOMPARE(w->lstFilters->ListCount(), 0);
        w->lstFilters->AddRow(QStringLiteral("Make upper case"));
        w->lstFilters->AddRow(QStringLiteral("Clear Name"));
        // Row 1 is selected so the test can check that rows restored later come back unselected.
        w->lstFilters->setSelected(1, true);
        // While the chooser names no preset the rows stay in force on the Simple tab.
        w->TabPanel1->setCurrentIndex(0);
        QVERIFY(w->bSimple);
        // aSavedFilters keeps both rows in order, and with no preset chosen they also stay in the
        // list.
        QCOMPARE(w->aSavedFilters, (QStringList{QStringLiteral("Make upper case"), QStringLiteral("Clear Name")}));
        QCOMPARE(w->lstFilters->ListCount(), 2);
        // A preset writes its own rows; back on the Advanced tab the rows set aside return,
        // unselected.
        w->cmbPresets->setEditText(QStringLiteral("Rename music files with metadata"));
        // The change handler is called directly after setting the text. The preset's rows replace
        // the list: "Clear Name" first, then an "Audio tags > " row.
        w->cmbPresets_Change();
        QCOMPARE(w->lstFilters->List(0), QStringLiteral("Clear Name"));
        QVERIFY(w->lstFilters->List(1).startsWith(QStringLiteral("Audio tags > ")));
        w->TabPanel1->setCurrentIndex(1);
        QCOMPARE(w->lstFilters->ListCount(), 2);
        QCOMPARE(w->lstFilters->List(0), QStringLiteral("Make upper case"));
        QCOMPARE(w->lstFilters->List(1), QStringLiteral("Clear Name"));
        QVERIFY(!w->lstFilters->Selected(0) && !w->lstFilters->Selected(1));
    }

    void clearActionsAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("rowsLeft");
        // OK clears the one row; Cancel keeps it. The Clear button and Test item then follow
        // whether any row remains.
        QTest::newRow("OK") << int(platform::Answer::Ok) << 0;
        QTest::newRow("Cancel") << int(platform::Answer::Cancel) << 1;
    }

    void clearActionsAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(int, rowsLeft);
        frmMain* w = open();
        w->bAutoTest = false;
        fillBefore(w, 1);
        w->TabPanel1->setCurrentIndex(1);
        w->cmbFilters->setEditText(QStringLiteral("Clear Name"));
        // One row is added through the Add button, so the rule has already run before Clear is
        // pressed.
        w->cmdAddFilter->click();
        ScriptedInteraction seam;
        // The answer is queued before the click, so the Clear question receives it.
        seam.messageAnswers.enqueue(platform::Answer(answer));
        w->cmdClear->click();
        QCOMPARE(seam.messages.size(), 1);
        QCOMPARE(w->lstFilters->ListCount(), rowsLeft);
        QCOMPARE(w->cmdClear->isEnabled(), rowsLeft > 0);
        QCOMPARE(w->toolItem(6)->isEnabled(), rowsLeft > 0);
    }

    void returnInTheNameFieldTestsOnlyWhileTestIsEnabled()
    {
        frmMain* w = open();
        // Manual mode, so checkToolbar starts no run; any run that follows comes from the key
        // press.
        w->bAutoTest = false;
        // Return with no files and no filters starts nothing. Once the rule has enabled Test, the
        // keypad Enter key starts a run.
        QTest::keyClick(w->txtNameSimple, Qt::Key_Return);
        QCOMPARE(w->thrRename->State(), platform::ThreadState::NotRunning);
        fillBefore(w, 1);
        w->lstFilters->AddRow(QStringLiteral("Make upper case"));
        w->checkToolbar();
        QTest::keyClick(w->txtNameSimple, Qt::Key_Enter);
        QCOMPARE(w->thrRename->State(), platform::ThreadState::Running);
        QVERIFY(runEnds());
    }

    void listRowsKeepRoomForTheirPictures_data()
    {
        QTest::addColumn<bool>("loadFilterSet");
        QTest::newRow("change of language") << false;
        QTest::newRow("filter set loaded") << true;
    }

    // The Before, After and filter lists keep rows of one height, with room for a 16-pixel
    // picture, after a change of language and after loading a filter set, whose rows come
    // without pictures; a picture set afterwards is not clipped.
    void listRowsKeepRoomForTheirPictures()
    {
        QFETCH(bool, loadFilterSet);
        // The scope guard reloads English when the test ends, even on failure, so later tests see
        // English captions.
        const auto english = qScopeGuard([] { modLanguages::LoadLang(QStringLiteral("English - English")); });
        frmMain* w = open();
        w->bAutoTest = false;
        w->TabPanel1->setCurrentIndex(1);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QPixmap sixteen(16, 16);
        sixteen.fill(Qt::blue);
        // Each added row is given the 16 by 16 picture on its last index.
        const auto addPictured = [&sixteen](platform::ListControl* list, const QString& text) {
            list->AddRow(text);
            list->setRowPicture(list->LastIndex(), sixteen);
        };
        addPictured(w->lstBefore, items.filePath(QStringLiteral("a.txt")));
        addPictured(w->lstAfter, QStringLiteral("A.txt"));
        w->lstFilters->AddRow(QStringLiteral("Make upper case"));
        const auto heights = [](platform::ListControl* list) {
            // The model is flushed first so rows still pending are in the view. Each height is the
            // visual rect of a row's column 0.
            list->listModel()->flush();
            QList<int> out;
            for (int r = 0; r < list->ListCount(); ++r)
                out << list->visualRect(list->listModel()->index(r, 0)).height();
            return out;
        };
        // The first Before row, which has a picture, sets the reference height; it must be at
        // least 16.
        const int height = heights(w->lstBefore).value(0);
        QVERIFY(height >= 16);

        if (loadFilterSet) {
            // The loaded set brings one filter row and two files, none with a picture.
            filters::FilterSet set;
            set.rows = QStringList{QStringLiteral("Make upper case")};
            set.files = QStringList{items.filePath(QStringLiteral("b.txt")), items.filePath(QStringLiteral("c.txt"))};
            w->applyFilterSet(set);
        } else {
            modLanguages::createLanguageFiles();
            modLanguages::LoadLang(QStringLiteral("German - Deutsch"));
            modLanguages::translateForm(w, QStringLiteral("FRMMAIN"));
            // The German frame title confirms the translation took effect before a translated
            // filter row is added.
            QCOMPARE(w->frmBefore->title(), QStringLiteral("Vor dem Umbenennen"));
            w->lstFilters->AddRow(modLanguages::getCaption(QStringLiteral("MSG_FILTER8")));
        }
        // Pictures set after the change must fit the same height. QList<int>(n, height) is n
        // copies of the reference height, so every row of each list is compared with it.
        addPictured(w->lstBefore, items.filePath(QStringLiteral("d.txt")));
        addPictured(w->lstAfter, QStringLiteral("D.txt"));
        QCOMPARE(heights(w->lstBefore), QList<int>(w->lstBefore->ListCount(), height));
        QCOMPARE(heights(w->lstAfter), QList<int>(w->lstAfter->ListCount(), height));
        QCOMPARE(heights(w->lstFilters), QList<int>(w->lstFilters->ListCount(), height));
    }
};

// QTEST_MAIN creates the application and runs each private slot as a test. The moc include is
// needed because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
