// Rename acts only on what the last preview showed: a preview without errors over at least one
// row enables it, and every change of the Before list, the filter list or the output options
// afterwards disables it, whichever way the change comes, also where no enabling rule runs.
// With automatic testing the rows follow the name field: a name edited during a run is
// previewed, and a name emptied leaves no rows; so does "Delete originals" ticked. A Rename
// overtaken by an edit before it begins renames nothing and leaves Rename off. Loading a filter
// set runs the enabling rule, and a status line's summary goes with the lists it told of.

#include "ScriptedInteraction.h"
#include "TestFolders.h"
#include "ThreadTesting.h"

#include "app/MenuBar1.h"
#include "app/Toolbar1.h"
#include "app/modDoOrvask.h"
#include "app/modVantrel.h"
#include "dialogs/msgBoxTextSingle.h"
#include "lang/LanguageFiles.h"
#include "lang/WindowTranslation.h"
#include "lang/modLanguages.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/frmSearch.h"
#include "platform/ListControl.h"
#include "platform/Threads.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <chrono>
#include <functional>
#include <memory>

using namespace std::chrono_literals;

class tst_PreviewedJob : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<frmMain> window;
    std::unique_ptr<ScriptedInteraction> seam;

    // The files a job renames lie in "job"; files to be added later in "more".
    QString job(const QString& name) const { return folder->filePath(QStringLiteral("job/") + name); }
    QString more(const QString& name) const { return folder->filePath(QStringLiteral("more/") + name); }

    frmMain* open(bool autoTest)
    {
        window.reset();
        QFile::remove(modVantrel::DBPrefs);
        modVantrel::createDatabase();
        // The large-collection question stays away.
        modVantrel::savePrefsData(QStringLiteral("WarnedOnce"), QStringLiteral("True"));
        window = std::make_unique<frmMain>();
        window->bAutoTest = autoTest;
        return window.get();
    }

    bool renameOff() const { return !window->toolItem(7)->isEnabled() && !window->cmdRename->isEnabled(); }
    bool renameOn() const { return window->toolItem(7)->isEnabled() && window->cmdRename->isEnabled(); }

    // Lets the window catch up: no worker runs and both lists show every row they hold.
    bool settled() const
    {
        return platform::waitUntil(
            [this] {
                frmMain* w = window.get();
                return w->thrRename->State() != platform::ThreadState::Running
                       && w->thrAddFolder->State() != platform::ThreadState::Running
                       && w->lstBefore->model()->rowCount() == w->lstBefore->ListCount()
                       && w->lstFilters->model()->rowCount() == w->lstFilters->ListCount();
            },
            10000);
    }

    static void menu(const char* name) { MenuBar1::instance()->item(QString::fromLatin1(name))->trigger(); }

    void confirmNextDialogWith(const QString& text)
    {
        seam->dialogAnswers.enqueue([text](QDialog& dialog) {
            auto* box = qobject_cast<msgBoxTextSingle*>(&dialog);
            if (box)
                box->EditField1->setText(text);
            if (auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("cmdOK")))
                ok->click();
            return dialog.result();
        });
    }

    // A drop of the files on the window, as the toolkit delivers it.
    void drop(const QStringList& paths)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &enter);
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &dropped);
    }

private slots:
    void initTestCase()
    {
        modDoOrvask::doOrvask();
        modLanguages::setMessages();
        modVantrel::setDBPaths();
        modLanguages::createLanguageFiles();
    }

    void init()
    {
        folder = std::make_unique<QTemporaryDir>();
        for (const char* name : {"job/a.txt", "job/b.txt", "more/c.txt", "more/d.txt"})
            QVERIFY(testsupport::writeFile(folder->filePath(QString::fromLatin1(name)), name));
        seam = std::make_unique<ScriptedInteraction>();
    }

    void cleanup()
    {
        if (frmSearch* search = frmSearch::existing())
            delete search;
        if (window) {
            testsupport::stopThread(*window->thrRename);
            testsupport::stopThread(*window->thrAddFolder);
        }
        window.reset();
        seam.reset();
        modLanguages::LoadLang(QStringLiteral("English - English"));
        platform::setTimeSlice(10ms);
        testsupport::removeTree(folder->path());
    }

    // The job of the report: a cleared list whose selection was lost left Rename enabled after
    // an automatic preview of nothing, and files added by dialog were then renamed unseen. Now
    // the add by dialog previews them, and Rename carries out what that preview showed.
    void clearFilesWithARowSelectedLeavesNothingToRename()
    {
        frmMain* w = open(true);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->TabPanel1->setCurrentIndex(1);
        w->cmbFilters->setEditText(QStringLiteral("Add prefix"));
        confirmNextDialogWith(QStringLiteral("x_"));
        w->cmdAddFilter->click();
        QCOMPARE(w->lstFilters->List(0), QStringLiteral("Add prefix > x_"));
        w->chkDelete1->click();
        QVERIFY(w->chkDelete->isChecked());
        seam->folderAnswers.enqueue(folder->filePath(QStringLiteral("job")));
        menu("mnuAddFolder");
        QVERIFY(settled());
        QCOMPARE(w->lstBefore->ListCount(), 2);
        QCOMPARE(w->lstAfter->ListCount(), 2);
        QVERIFY(renameOn());

        // A click on a row: the selection changes, the rule runs and the automatic preview
        // enables Rename again.
        const QRect row = w->lstBefore->visualRect(w->lstBefore->model()->index(1, 0));
        QTest::mouseClick(w->lstBefore->viewport(), Qt::LeftButton, {}, row.center());
        QVERIFY(w->lstBefore->Selected(1));
        QVERIFY(settled());
        QVERIFY(renameOn());

        seam->messageAnswers.enqueue(platform::Answer::Ok);
        menu("mnuClearFiles");
        QCOMPARE(seam->messages.size(), 1);
        QCOMPARE(w->lstBefore->ListCount(), 0);
        QCOMPARE(w->lstAfter->ListCount(), 0);
        // No preview of the rows on their way out was started.
        QCOMPARE(w->thrRename->State(), platform::ThreadState::NotRunning);
        QVERIFY(settled());
        QVERIFY(!w->toolItem(6)->isEnabled());
        QVERIFY(renameOff());
        // The preview's summary went with the lists it told of.
        QCOMPARE(w->txtStatus->text(), QString());

        seam->openAnswers.enqueue(QStringList{more("c.txt"), more("d.txt")});
        menu("mnuAddFiles");
        QCOMPARE(w->lstBefore->ListCount(), 2);
        // Rename, asked for while the automatic preview of the new rows runs, does nothing.
        QCOMPARE(w->thrRename->State(), platform::ThreadState::Running);
        menu("mnuRename");
        QVERIFY(settled());
        QVERIFY(QFile::exists(more("c.txt")) && QFile::exists(more("d.txt")));
        QCOMPARE(w->lstAfter->ListCount(), 2);
        QVERIFY(w->txtStatus->text().contains(QStringLiteral("Test: True")));
        QVERIFY(renameOn());
        // Once the rows show, it renames them as shown.
        menu("mnuRename");
        QVERIFY(settled());
        QVERIFY(QFile::exists(more("x_c.txt")) && QFile::exists(more("x_d.txt")));
    }

    void everyChangeAfterACleanPreviewDisablesRename_data()
    {
        QTest::addColumn<QString>("change");
        for (const char* change :
             {"add by dialog", "drop", "folder add", "search add", "clear", "remove selected", "move up",
              "sort by a heading", "drag rows of the Before list", "filter-set load", "language change",
              "Delete originals", "Original location", "save folder", "add a filter", "edit a filter",
              "drag rows of the filter list", "remove a filter"})
            QTest::newRow(change) << QString::fromLatin1(change);
    }

    void everyChangeAfterACleanPreviewDisablesRename()
    {
        QFETCH(QString, change);
        frmMain* w = open(false);
        w->TabPanel1->setCurrentIndex(1);
        // Out of order, and the second row of each list selected, so that a sort, a move or a
        // removal changes them.
        w->lstBefore->AddRow(job(QStringLiteral("b.txt")));
        w->lstBefore->AddRow(job(QStringLiteral("a.txt")));
        w->lstBefore->setSelected(1, true);
        w->lstFilters->AddRow(QStringLiteral("Add prefix > x_"));
        w->lstFilters->AddRow(QStringLiteral("Add suffix > _y"));
        w->lstFilters->setSelected(1, true);
        w->setFilterButtons();
        w->checkToolbar();
        w->Test();
        QVERIFY(settled());
        QVERIFY(renameOn());
        const auto before = testsupport::treeSnapshot(folder->filePath(QStringLiteral("job")));

        const QString actFile = folder->filePath(QStringLiteral("other.act"));
        const std::map<QString, std::function<void()>> changes{
            {"add by dialog", [&] {
                 seam->openAnswers.enqueue(QStringList{more("c.txt")});
                 w->Add();
             }},
            {"drop", [&] { drop({more("c.txt")}); }},
            {"folder add", [&] {
                 w->AddFolder(folder->filePath(QStringLiteral("more")), QStringLiteral("*.*"), QString());
                 QVERIFY(testsupport::threadEnds(*w->thrAddFolder));
             }},
            {"search add", [&] {
                 frmSearch* search = frmSearch::instance();
                 seam->folderAnswers.enqueue(folder->filePath(QStringLiteral("more")));
                 search->cmdBrowse->click();
                 search->cmdSearch->click();
             }},
            {"clear", [&] {
                 seam->messageAnswers.enqueue(platform::Answer::Ok);
                 w->Remove();
             }},
            {"remove selected", [&] { w->cmdDelFilter1->click(); }},
            {"move up", [&] { w->cmdUp->click(); }},
            {"sort by a heading", [&] { w->lstBefore->clickHeading(0); }},
            {"drag rows of the Before list", [&] { w->lstBefore->dropSelectedRowsAt(0); }},
            {"filter-set load", [&] {
                 QVERIFY(testsupport::writeFile(actFile, ("Make upper case\nFILE=" + more("c.txt") + "\nSAVEIN=True\n").toUtf8()));
                 seam->openAnswers.enqueue(QStringList{actFile});
                 w->cmdLoad->click();
             }},
            {"language change", [&] {
                 modLanguages::LoadLang(QStringLiteral("German - Deutsch"));
                 modLanguages::translateForm(w, QStringLiteral("FRMMAIN"));
             }},
            {"Delete originals", [&] { w->chkDelete1->click(); }},
            {"Original location", [&] { w->chkSaveFiles1->click(); }},
            {"save folder", [&] {
                 seam->folderAnswers.enqueue(folder->filePath(QStringLiteral("more")));
                 w->cmdBrowse1_Action();
             }},
            {"add a filter", [&] {
                 w->cmbFilters->setEditText(QStringLiteral("Make upper case"));
                 w->cmdAddFilter->click();
             }},
            {"edit a filter", [&] {
                 w->lstFilters->setListIndex(0);
                 confirmNextDialogWith(QStringLiteral("z_"));
                 w->cmdEdit_Action();
             }},
            {"drag rows of the filter list", [&] { w->lstFilters->dropSelectedRowsAt(0); }},
            {"remove a filter", [&] { w->cmdDelFilter->click(); }},
        };
        changes.at(change)();

        // A change made here and now (not by the folder-add thread) has disabled Rename
        // already, before any view caught up with it.
        if (w->thrAddFolder->State() == platform::ThreadState::NotRunning)
            QVERIFY(renameOff());
        // Asked for before the window has caught up, Rename does nothing.
        w->Rename();
        QCOMPARE(w->thrRename->State(), platform::ThreadState::NotRunning);
        QVERIFY(settled());
        QVERIFY(renameOff());
        QCOMPARE(testsupport::treeSnapshot(folder->filePath(QStringLiteral("job"))), before);
    }

    // A change in the middle of a preview, even one undone before its end, leaves the rows it
    // showed without one job behind them: the preview enables nothing. A filter row removed
    // meanwhile shows nowhere but in the filter list itself.
    void changeDuringAPreviewEnablesNothing_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("an option changed and changed back") << "option";
        QTest::newRow("a filter row removed") << "filter row";
    }

    void changeDuringAPreviewEnablesNothing()
    {
        QFETCH(QString, change);
        frmMain* w = open(false);
        w->TabPanel1->setCurrentIndex(1);
        for (int i = 0; i < 400; ++i) {
            const QString path = job(QStringLiteral("n%1.txt").arg(i));
            QVERIFY(testsupport::writeFile(path, {}));
            w->lstBefore->AddRow(path);
        }
        w->lstFilters->AddRow(QStringLiteral("Make upper case"));
        w->lstFilters->AddRow(QStringLiteral("Add suffix > _y"));
        w->checkToolbar();
        platform::setTimeSlice(0ms);
        w->Test();
        QVERIFY(platform::waitUntil([w] { return w->lstAfter->ListCount() > 0; }, 5000));
        if (change == QLatin1String("option")) {
            // "Original location": a change of "Delete originals" takes the preview away.
            w->chkSaveFiles->click();
            w->chkSaveFiles->click();
        } else {
            w->lstFilters->setSelected(1, true);
            w->cmdDelFilter->click();
            QCOMPARE(w->lstFilters->ListCount(), 1);
        }
        QVERIFY(w->thrRename->State() == platform::ThreadState::Running);
        QVERIFY(testsupport::threadEnds(*w->thrRename));
        QCOMPARE(w->lstAfter->ListCount(), 400);
        QVERIFY(w->txtStatus->text().startsWith(QStringLiteral("Complete - Success: 400 - Errors: 0")));
        QVERIFY(renameOff());

        // The same preview undisturbed enables Rename.
        w->Test();
        QVERIFY(testsupport::threadEnds(*w->thrRename));
        QVERIFY(renameOn());
    }

    // The renaming run writes the new paths into the Before list, a change like any other; its
    // Rename item, reading "Stop", stays usable meanwhile, and a cancelled run leaves Rename
    // disabled once rows have changed.
    void stopStaysUsableWhileTheRunWritesItsRows()
    {
        frmMain* w = open(false);
        for (int i = 0; i < 1000; ++i) {
            const QString path = job(QStringLiteral("n%1.txt").arg(i));
            QVERIFY(testsupport::writeFile(path, {}));
            w->lstBefore->AddRow(path);
        }
        w->lstFilters->AddRow(QStringLiteral("Add prefix > x_"));
        w->chkDelete->setChecked(true);
        w->checkToolbar();
        w->Test();
        QVERIFY(settled());
        QVERIFY(renameOn());

        platform::setTimeSlice(0ms);
        w->Rename();
        QVERIFY(platform::waitUntil([w] { return w->lstAfter->ListCount() > 2; }, 5000));
        QVERIFY(platform::waitUntil([this, w] { return w->lstBefore->List(0) == job(QStringLiteral("x_n0.txt")); }, 5000));
        QVERIFY(platform::waitUntil([w] { return !w->cmdRename->isEnabled(); }, 5000));
        QCOMPARE(w->thrRename->State(), platform::ThreadState::Running);
        QCOMPARE(w->toolItem(7)->text(), QStringLiteral("Stop"));
        QVERIFY(w->toolItem(7)->isEnabled());

        seam->messageAnswers.enqueue(platform::Answer::Ok);
        w->tbMain->actionTriggered(w->toolItem(7));
        QCOMPARE(seam->messages.size(), 1);
        QCOMPARE(w->thrRename->State(), platform::ThreadState::NotRunning);
        QCOMPARE(w->toolItem(7)->text(), QStringLiteral("Rename"));
        QVERIFY(renameOff());
    }

    // The rows follow the name field however long the list: a name edited while a preview runs
    // is previewed at once, the stale preview stopped before its end; edited during a renaming
    // run, it is previewed when that run ends. The first row then carries the last name typed,
    // and Rename acts on it.
    void nameEditedDuringARunIsPreviewed_data()
    {
        QTest::addColumn<bool>("renaming");
        QTest::newRow("during a preview") << false;
        QTest::newRow("during a renaming run") << true;
    }
    void nameEditedDuringARunIsPreviewed()
    {
        QFETCH(bool, renaming);
        constexpr int kItems = 400;
        frmMain* w = open(true);
        for (int i = 0; i < kItems; ++i) {
            const QString path = job(QStringLiteral("n%1.txt").arg(i));
            QVERIFY(testsupport::writeFile(path, {}));
            w->lstBefore->AddRow(path);
        }
        w->cmbPresets->setEditText(QStringLiteral("Change name"));
        w->cmbPresets_Change();
        platform::setTimeSlice(0ms);
        QTest::keyClicks(w->txtNameSimple, QStringLiteral("Fri"));
        if (renaming) {
            QVERIFY(settled());
            QVERIFY(renameOn());
            w->Rename();
            // Letters typed before it begins would turn it into a preview of the new name.
            QVERIFY(platform::waitUntil([w] { return w->toolItem(7)->text() == QStringLiteral("Stop"); }, 5000));
        }
        // The rows each run had written when it ended.
        QList<int> rowsAtEnd;
        connect(w->thrRename, &platform::Thread::finished, this,
                [w, &rowsAtEnd] { rowsAtEnd << w->lstAfter->ListCount(); });
        // Each letter comes while the run has rows to show.
        for (const char letter : {'d', 'a', 'y'}) {
            QVERIFY(platform::waitUntil([w] { return w->lstAfter->ListCount() > 0; }, 5000));
            QCOMPARE(w->thrRename->State(), platform::ThreadState::Running);
            QTest::keyClick(w->txtNameSimple, letter);
        }
        QCOMPARE(w->lstFilters->List(0), QStringLiteral("Change Name > Friday"));
        const auto previewedFriday = [w] {
            return w->thrRename->State() != platform::ThreadState::Running && w->lstAfter->ListCount() == kItems
                   && w->lstAfter->List(0) == QStringLiteral("Friday001.txt");
        };
        QVERIFY2(platform::waitUntil(previewedFriday, 20000), qPrintable(w->lstAfter->List(0)));
        QVERIFY2(w->txtStatus->text().startsWith(QStringLiteral("Complete - Success: 400 - Errors: 0 - Test: True")),
                 qPrintable(w->txtStatus->text()));
        QVERIFY(renameOn());
        QCOMPARE(QFileInfo::exists(job(QStringLiteral("Fri001.txt"))), renaming);
        disconnect(w->thrRename, &platform::Thread::finished, this, nullptr);
        if (renaming) {
            QCOMPARE(rowsAtEnd, (QList<int>{kItems, kItems}));
        } else {
            // A letter that comes before the preview it started has begun changes what that
            // preview reads: at least one preview was stale, and none ran to its end.
            QVERIFY(rowsAtEnd.size() >= 2);
            for (qsizetype stale = 0; stale + 1 < rowsAtEnd.size(); ++stale)
                QVERIFY2(rowsAtEnd[stale] < kItems, "a stale preview ran to its end");
            QCOMPARE(rowsAtEnd.last(), kItems);
        }
    }

    // A Rename asked for and a letter typed before it begins: it renames nothing, the letter's
    // name was never previewed, and Rename stays off until a preview shows it, also without
    // automatic testing, where none follows.
    void renameOvertakenByAnEditStaysOff()
    {
        frmMain* w = open(false);
        w->lstBefore->AddRow(job(QStringLiteral("a.txt")));
        w->lstBefore->AddRow(job(QStringLiteral("b.txt")));
        const auto before = testsupport::treeSnapshot(folder->filePath(QStringLiteral("job")));
        w->cmbPresets->setEditText(QStringLiteral("Change name"));
        w->cmbPresets_Change();
        QTest::keyClicks(w->txtNameSimple, QStringLiteral("Day"));
        w->Test();
        QVERIFY(settled());
        QVERIFY(renameOn());
        w->Rename();
        QTest::keyClick(w->txtNameSimple, 's');
        QVERIFY(settled());
        QVERIFY(renameOff());
        w->Rename();
        QVERIFY(settled());
        QCOMPARE(testsupport::treeSnapshot(folder->filePath(QStringLiteral("job"))), before);
    }

    // With automatic testing, emptying the name field leaves nothing to test, and the rows of the
    // last preview go with it, whichever way the name goes: a key, Cut, Delete, the Edit menu.
    // A preview still running then stops; neither it nor a finished one leaves its summary or
    // its bar, as a new preview would not; a Rename asked for just before, which has not begun,
    // renames nothing and previews nothing: no rows come back.
    void emptiedNameLeavesNoRows_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("when");
        QTest::newRow("Backspace") << "Backspace" << "after the preview";
        QTest::newRow("Ctrl+X") << "Ctrl+X" << "after the preview";
        QTest::newRow("Delete") << "Delete" << "after the preview";
        QTest::newRow("the Edit menu's Cut") << "EditCut" << "after the preview";
        QTest::newRow("the Edit menu's Delete") << "EditClear" << "after the preview";
        QTest::newRow("Ctrl+X while a preview runs") << "Ctrl+X" << "while a preview runs";
        QTest::newRow("Delete right after Rename") << "Delete" << "right after Rename";
    }
    void emptiedNameLeavesNoRows()
    {
        QFETCH(QString, edit);
        QFETCH(QString, when);
        const bool running = when == QLatin1String("while a preview runs");
        const int items = running ? 400 : 2;
        frmMain* w = open(true);
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        for (int i = 0; i < items; ++i) {
            const QString path = job(QStringLiteral("n%1.txt").arg(i));
            QVERIFY(testsupport::writeFile(path, {}));
            w->lstBefore->AddRow(path);
        }
        const auto before = testsupport::treeSnapshot(folder->filePath(QStringLiteral("job")));
        w->cmbPresets->setEditText(QStringLiteral("Change name"));
        w->cmbPresets_Change();
        w->txtNameSimple->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), w->txtNameSimple);
        QTest::keyClick(w->txtNameSimple, 'D');
        QVERIFY(settled());
        QCOMPARE(w->lstAfter->ListCount(), items);
        QVERIFY(renameOn());
        if (running) {
            platform::setTimeSlice(0ms);
            QTest::keyClick(w->txtNameSimple, 'a');
            // Its rows come in place of the last preview's.
            const auto begun = [w, items] { return w->lstAfter->ListCount() > 0 && w->lstAfter->ListCount() < items; };
            QVERIFY(platform::waitUntil(begun, 5000));
            QCOMPARE(w->thrRename->State(), platform::ThreadState::Running);
            QVERIFY(w->txtStatus->text().startsWith(QStringLiteral("Complete - Success: 400")));
            QVERIFY(w->ProgressBar1->value() > 0);
        }
        if (when == QLatin1String("right after Rename")) {
            w->Rename();
            QCOMPARE(w->thrRename->State(), platform::ThreadState::Running);
        }

        w->txtNameSimple->selectAll();
        if (edit.startsWith(QLatin1String("Edit")))
            MenuBar1::instance()->item(edit)->trigger();
        else
            QTest::keySequence(w->txtNameSimple, QKeySequence(edit));
        QCOMPARE(w->txtNameSimple->text(), QString());
        QCOMPARE(w->lstFilters->ListCount(), 0);
        QVERIFY(!w->toolItem(6)->isEnabled() && !w->cmdTest->isEnabled());
        QCOMPARE(w->lstAfter->ListCount(), 0);
        QVERIFY(settled());
        QVERIFY(renameOff());
        QCOMPARE(w->lstAfter->ListCount(), 0);
        QCOMPARE(w->txtStatus->text(), QString());
        QCOMPARE(w->ProgressBar1->value(), 0);
        QCOMPARE(testsupport::treeSnapshot(folder->filePath(QStringLiteral("job"))), before);
    }

    // Load Actions ends with the enabling rule: Test is enabled over the loaded lists, and with
    // automatic testing their preview runs and enables Rename. The set unticks "Original
    // location", the one change whose handler would have run the rule itself, before the lists
    // were loaded.
    void loadActionsRunsTheEnablingRule_data()
    {
        QTest::addColumn<bool>("autoTest");
        QTest::newRow("automatic testing") << true;
        QTest::newRow("manual testing") << false;
    }
    void loadActionsRunsTheEnablingRule()
    {
        QFETCH(bool, autoTest);
        frmMain* w = open(autoTest);
        w->TabPanel1->setCurrentIndex(1);
        const QString actFile = folder->filePath(QStringLiteral("job.act"));
        QVERIFY(testsupport::writeFile(actFile, ("Add prefix > x_\nFILE=" + job("a.txt") + "\nFILE=" + job("b.txt")
                                                 + "\nSAVEIN=False\nNEWFOLDER=" + folder->filePath(QStringLiteral("more")) + "\n")
                                                    .toUtf8()));
        seam->openAnswers.enqueue(QStringList{actFile});
        w->cmdLoad->click();
        QCOMPARE(w->lstBefore->ListCount(), 2);
        QVERIFY(w->toolItem(6)->isEnabled() && w->cmdTest->isEnabled());
        QVERIFY(settled());
        QCOMPARE(w->lstAfter->ListCount(), autoTest ? 2 : 0);
        QCOMPARE(renameOn(), autoTest);
    }

    // Ticking "Delete originals" takes the rows that previewed the other choice away, with their
    // summary and their bar, as an emptied name field does with automatic testing, and so it
    // does where testing is manual: Rename is off and Test on. The option runs no test of its
    // own, and none comes. A preview under way stops.
    void deleteOriginalsTakesThePreviewAway_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<bool>("autoTest");
        QTest::newRow("after the preview") << 2 << true;
        QTest::newRow("while a preview runs") << 400 << true;
        QTest::newRow("manual testing, after the Test") << 2 << false;
        QTest::newRow("manual testing, while a Test runs") << 400 << false;
    }
    void deleteOriginalsTakesThePreviewAway()
    {
        QFETCH(int, items);
        QFETCH(bool, autoTest);
        frmMain* w = open(autoTest);
        w->TabPanel1->setCurrentIndex(1);
        w->lstFilters->AddRow(QStringLiteral("Add prefix > x_"));
        for (int i = 0; i < items; ++i) {
            const QString path = job(QStringLiteral("n%1.txt").arg(i));
            QVERIFY(testsupport::writeFile(path, {}));
            w->lstBefore->AddRow(path);
        }
        w->checkToolbar();
        if (!autoTest)
            w->Test();
        QVERIFY(settled());
        QCOMPARE(w->lstAfter->ListCount(), items);
        QVERIFY(w->txtStatus->text().startsWith(QStringLiteral("Complete - Success: ")));
        QCOMPARE(w->ProgressBar1->value(), w->ProgressBar1->maximum());
        QVERIFY(renameOn());
        if (items > 2) {
            platform::setTimeSlice(0ms);
            w->Test();
            QVERIFY(platform::waitUntil([w, items] { return w->lstAfter->ListCount() > 0 && w->lstAfter->ListCount() < items; }, 5000));
        }

        w->chkDelete1->click();
        QVERIFY(w->chkDelete->isChecked());
        QCOMPARE(w->thrRename->State(), platform::ThreadState::NotRunning);
        QVERIFY(settled());
        QCOMPARE(w->lstAfter->ListCount(), 0);
        QCOMPARE(w->txtStatus->text(), QString());
        QCOMPARE(w->ProgressBar1->value(), 0);
        QVERIFY(renameOff());
        QVERIFY(w->toolItem(6)->isEnabled());
    }

    // A status line's summary goes with the lists it told of, whether testing is automatic or
    // not: Clear Files empties them, Load Actions replaces them, and neither leaves the last
    // run's summary or its full bar beside them.
    void summaryGoesWithTheLists_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("Clear Files") << "Clear Files";
        QTest::newRow("Load Actions") << "Load Actions";
    }
    void summaryGoesWithTheLists()
    {
        QFETCH(QString, change);
        frmMain* w = open(false);
        w->TabPanel1->setCurrentIndex(1);
        w->lstBefore->AddRow(job(QStringLiteral("a.txt")));
        w->lstFilters->AddRow(QStringLiteral("Add prefix > x_"));
        w->checkToolbar();
        w->Test();
        QVERIFY(settled());
        QVERIFY(w->txtStatus->text().startsWith(QStringLiteral("Complete - Success: 1")));
        QCOMPARE(w->ProgressBar1->value(), w->ProgressBar1->maximum());
        if (change == QLatin1String("Clear Files")) {
            seam->messageAnswers.enqueue(platform::Answer::Ok);
            menu("mnuClearFiles");
            QCOMPARE(w->lstBefore->ListCount(), 0);
        } else {
            const QString actFile = folder->filePath(QStringLiteral("other.act"));
            QVERIFY(testsupport::writeFile(actFile, ("Make upper case\nFILE=" + more("c.txt") + "\n").toUtf8()));
            seam->openAnswers.enqueue(QStringList{actFile});
            w->cmdLoad->click();
            QCOMPARE(w->lstBefore->List(0), more("c.txt"));
        }
        QVERIFY(settled());
        QCOMPARE(w->txtStatus->text(), QString());
        QCOMPARE(w->ProgressBar1->value(), 0);
    }
};

QTEST_MAIN(tst_PreviewedJob)
#include "tst_previewedjob.moc"
