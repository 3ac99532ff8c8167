// The Before list's row commands (move up and down, remove selected, clear both lists), its
// context menu, the output options of both tabs, and the main window's menu, social and banner
// handlers.

#include "ScriptedInteraction.h"
#include "ThreadTesting.h"
#include "TestFolders.h"

#include "app/MenuBar1.h"
#include "app/Toolbar1.h"
#include "app/modDoOrvask.h"
#include "app/modVantrel.h"
#include "lang/modLanguages.h"
#include "mainwindow/RowMove.h"
#include "mainwindow/frmMain.h"
#include "platform/Canvas.h"
#include "platform/ImageWell.h"
#include "platform/ListControl.h"
#include "platform/Threads.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Rows written as letters, a capital for a selected row: "aBc".
std::vector<bool> selectionOf(const QString& letters)
{
    // Builds one flag per letter, true for a capital: "aBc" gives {false, true, false}, the form
    // rowmove::moveOrder takes in the tests below.
    std::vector<bool> selected;
    for (QChar c : letters)
        selected.push_back(c.isUpper());
    return selected;
}

// The SQL date-time text of a date, as QDateTime writes it.
QString sqlText(const QDateTime& date)
{
    // An invalid date gives the empty string, which is what the date cells of a row without dates
    // hold. A valid date is turned into local time before formatting, so the list's cells must
    // also be written in local time to compare equal.
    return date.isValid() ? date.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

// Each entry of the order names the source row that lands at that position. For "aBcDe" and the
// order {1, 0, 3, 2, 4} the result is "BaDce". An index past the end of the letters fails in
// QString::at.
QString lettersInOrder(const QString& letters, const std::vector<int>& order)
{
    QString result;
    for (int from : order)
        result += letters.at(from);
    return result;
}

} // namespace

// Each test gets a fresh main window from open() and a fresh temporary folder holding the fixture
// files a to e, both made in init(). cleanup() kills a renaming run still under way and waits for
// it to end before the window and then the folder are destroyed.
class tst_FileListRows : public QObject {
    Q_OBJECT

private:
    // Owned here. open() replaces it, and cleanup() resets it before the folder.
    std::unique_ptr<frmMain> window;
    std::unique_ptr<QTemporaryDir> folder;

    frmMain* open()
    {
        // Resetting first destroys the old window before the new one is built, so two main windows
        // never exist at the same time.
        window.reset();
        window.reset(new frmMain());
        // No test runs unless a test asks for one.
        window->bAutoTest = false;
        return window.get();
    }

    // The fixture file of a letter. The file of "c" has "|||" in its name, which must travel
    // whole through a move.
    QString pathOf(QChar letter) const
    {
        // Case is ignored, so "B" and "b" name the same file. Every letter other than c maps to
        // "<letter>.txt" in the temporary folder.
        const QChar lower = letter.toLower();
        const QString name = lower == QLatin1Char('c') ? QStringLiteral("c|||0 x.txt")
                                                       : QStringLiteral("%1.txt").arg(lower);
        return folder->filePath(name);
    }

    // Lower case: a renaming run's "Make upper case" renames the items on disk, and their rows
    // then name the upper-cased files.
    QChar letterOf(const QString& path) const
    {
        // Only the first character of the file name counts: "c|||0 x.txt" gives 'c', and an
        // upper-cased "A.TXT" gives 'a'.
        return QFileInfo(path).fileName().at(0).toLower();
    }

    // One row per letter, with no dates (as a drop lists them), selected for a capital; the
    // rows of "a" and "e" carry pictures.
    void fillBefore(const QString& letters)
    {
        platform::ListControl* list = window->lstBefore;
        for (QChar c : letters) {
            list->AddRow(pathOf(c));
            // LastIndex is the row just added, so the picture and the selection go on that row.
            const int row = list->LastIndex();
            if (c.toLower() == QLatin1Char('a') || c.toLower() == QLatin1Char('e'))
                list->setRowPicture(row, pictureOf(c));
            if (c.isUpper())
                list->setSelected(row, true);
        }
    }

    static QPixmap pictureOf(QChar letter)
    {
        // A 4x4 pixmap, red for 'a' and blue for any other letter. Because the two pictures
        // differ, a picture that travels with the wrong row fails the image comparison.
        QPixmap picture(4, 4);
        picture.fill(letter.toLower() == QLatin1Char('a') ? Qt::red : Qt::blue);
        return picture;
    }

    // The rows as letters again, capitals for selected rows.
    QString rowsAsLetters() const
    {
        QString letters;
        // Reverses fillBefore: after fillBefore("aBc") with no other change, this reads back
        // "aBc".
        for (int row = 0; row < window->lstBefore->ListCount(); ++row) {
            const QChar c = letterOf(window->lstBefore->List(row));
            letters += window->lstBefore->Selected(row) ? c.toUpper() : c;
        }
        return letters;
    }

    void startRun(bool rename)
    {
        // A filter is listed so the run has work to do. The toolbar item of the chosen command is
        // enabled before doRename: item 7 for Rename, item 6 for Test.
        window->lstFilters->AddRow(QStringLiteral("Make upper case"));
        if (rename)
            window->toolItem(7)->setEnabled(true);
        else
            window->toolItem(6)->setEnabled(true);
        window->doRename(rename);
        // One item done, the rest to come: the run is under way.
        QVERIFY(platform::waitUntil([this] { return window->lstAfter->ListCount() >= 1; }, 5000));
        QCOMPARE(window->thrRename->State(), platform::ThreadState::Running);
    }

    bool runEnds() const
    {
        // Waits up to 5000 ms for the renaming thread to stop. It returns false if the thread is
        // still running then.
        return testsupport::threadEnds(*window->thrRename, 5000);
    }

private slots:
    void initTestCase()
    {
        modDoOrvask::doOrvask();
        modLanguages::setMessages();
        modVantrel::setDBPaths();
        // The preferences database file is deleted before the database is created, so each run of
        // this test program starts from new preferences.
        QFile::remove(modVantrel::DBPrefs);
        modVantrel::createDatabase();
    }

    void init()
    {
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
        // Each fixture file holds its own letter as a single byte.
        for (QChar c : QStringLiteral("abcde"))
            QVERIFY(testsupport::writeFile(pathOf(c), QByteArray(1, char(c.toLatin1()))));
        open();
    }

    void cleanup()
    {
        // Puts the time slice back to 10 ms after the tests that set it to 0 ms.
        platform::setTimeSlice(10ms);
        // A run still under way is killed and waited for before the window it works on is
        // destroyed.
        if (window && window->thrRename->State() == platform::ThreadState::Running) {
            window->thrRename->Kill();
            runEnds();
        }
        // The window goes before the folder, so the fixture files are removed last.
        window.reset();
        folder.reset();
    }

    void moveOrderFollowsTheMoveRule_data()
    {
        // The cases follow one rule. Each selected block trades places with the single unselected
        // row before it (up) or after it (down). When any selected row already sits at the edge it
        // moves toward, no row moves at all: "AbC" up and down, and "Abc" up.
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("up");
        QTest::addColumn<QString>("down");
        QTest::newRow("two single rows") << "aBcDe" << "BaDce" << "acBeD";
        QTest::newRow("a block of two") << "aBCd" << "BCad" << "adBC";
        QTest::newRow("first row selected") << "Abc" << "Abc" << "bAc";
        QTest::newRow("first and last selected") << "AbC" << "AbC" << "AbC";
        QTest::newRow("block of three passes one row") << "aBCDe" << "BCDae" << "aeBCD";
        QTest::newRow("nothing selected") << "abc" << "abc" << "abc";
        QTest::newRow("one row") << "A" << "A" << "A";
        QTest::newRow("no rows") << "" << "" << "";
        QTest::newRow("everything selected") << "ABC" << "ABC" << "ABC";
    }

    void moveOrderFollowsTheMoveRule()
    {
        QFETCH(QString, rows);
        QFETCH(QString, up);
        QFETCH(QString, down);
        // The same selection drives both directions. moveOrder returns source indices, which
        // lettersInOrder applies to the letters.
        const std::vector<bool> selected = selectionOf(rows);
        QCOMPARE(lettersInOrder(rows, rowmove::moveOrder(selected, true)), up);
        QCOMPARE(lettersInOrder(rows, rowmove::moveOrder(selected, false)), down);
    }

    void movingRebuildsTheRows_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QString>("expected");
        // Same rule as the move order, but driven through the buttons on a real list. The capitals
        // in the expected text check that the selection stays on the moved rows.
        QTest::newRow("up a B c D e") << "aBcDe" << true << "BaDce";
        QTest::newRow("down a B c D e") << "aBcDe" << false << "acBeD";
        QTest::newRow("up with the first row selected") << "AbCde" << true << "AbCde";
        QTest::newRow("down with the last row selected") << "abcdE" << false << "abcdE";
        QTest::newRow("down a block of three") << "aBCDe" << false << "aeBCD";
        QTest::newRow("up with nothing selected") << "abcde" << true << "abcde";
        QTest::newRow("single row up") << "C" << true << "C";
        QTest::newRow("single row down") << "C" << false << "C";
        // "abCde" up gives "aCbde". The path of c contains "|||", so it would break apart if the
        // row text were split on that sequence.
        QTest::newRow("row with ||| in its path moves up") << "abCde" << true << "aCbde";
    }

    // The order, the selection and the pictures travel; the dates are read again from disk,
    // also for rows that had none and over stale ones.
    void movingRebuildsTheRows()
    {
        QFETCH(QString, rows);
        QFETCH(bool, up);
        QFETCH(QString, expected);
        fillBefore(rows);
        // Row 0 gets a stale modification cell. The move must overwrite it with the date read from
        // disk, wherever that row ends up.
        window->lstBefore->setCell(0, 2, QStringLiteral("stale"));
        // Rename is enabled beforehand so the test can see the enabling rule turn it off after the
        // move.
        window->toolItem(7)->setEnabled(true);

        if (up)
            window->cmdUp->click();
        else
            window->cmdDown->click();

        QCOMPARE(rowsAsLetters(), expected);
        platform::ListControl* list = window->lstBefore;
        for (int row = 0; row < list->ListCount(); ++row) {
            const QFileInfo item(list->List(row));
            QVERIFY(item.exists());
            // Column 2 holds the modification time and column 1 the creation time, both in the
            // text form that sqlText produces.
            QCOMPARE(list->Cell(row, 2), sqlText(item.lastModified()));
            // Where the file system keeps no birth time, the modification time stands in.
            QCOMPARE(list->Cell(row, 1), sqlText(item.birthTime().isValid() ? item.birthTime() : item.lastModified()));
            const QChar c = letterOf(list->List(row));
            const bool hasPicture = c == QLatin1Char('a') || c == QLatin1Char('e');
            QCOMPARE(!list->RowPicture(row).isNull(), hasPicture);
            if (hasPicture)
                QCOMPARE(list->RowPicture(row).toImage(), pictureOf(c).toImage());
        }
        // Guards against both sides of the date comparison being empty: row 0 really carries a
        // date read from disk.
        QVERIFY(!list->Cell(0, 2).isEmpty());
        // The enabling rule ran.
        QVERIFY(!window->toolItem(7)->isEnabled());
    }

    void rowOfADeletedItemKeepsItsPlaceWithoutDates()
    {
        fillBefore(QStringLiteral("aBd"));
        // A date is set by hand on b's row. Because b's file is deleted next, the move leaves both
        // of that row's date cells empty rather than keeping this value.
        window->lstBefore->setCell(1, 1, QStringLiteral("2001-01-01 00:00:00"));
        QVERIFY(QFile::remove(pathOf(QLatin1Char('b'))));
        window->moveUp();
        // The row of the missing file still moves with its selection: "aBd" up gives "Bad".
        QCOMPARE(rowsAsLetters(), QStringLiteral("Bad"));
        QCOMPARE(window->lstBefore->Cell(0, 1), QString());
        QCOMPARE(window->lstBefore->Cell(0, 2), QString());
        // a's row, whose file exists, still gets its date read.
        QVERIFY(!window->lstBefore->Cell(1, 2).isEmpty());
    }

    void movingAnEmptyListOnlyRunsTheEnablingRule()
    {
        // Rename is enabled first, so its state afterwards shows the enabling rule ran even with
        // no rows to move.
        window->toolItem(7)->setEnabled(true);
        window->moveDown();
        QCOMPARE(window->lstBefore->ListCount(), 0);
        QVERIFY(!window->toolItem(7)->isEnabled());
    }

    void removeSelectedKeepsTheOtherRows_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("expected");
        QTest::newRow("rows 2 and 3 of 4") << "aBCd" << "ad";
        QTest::newRow("every row") << "ABCD" << "";
        QTest::newRow("no row") << "abcd" << "abcd";
        QTest::newRow("first, third and last") << "AbCdE" << "bd";
        QTest::newRow("empty list") << "" << "";
    }

    void removeSelectedKeepsTheOtherRows()
    {
        QFETCH(QString, rows);
        QFETCH(QString, expected);
        fillBefore(rows);
        // The After list holds one row before the removal and still holds one after it: removing
        // selected rows leaves the After list alone.
        window->lstAfter->AddRow(QStringLiteral("result"));
        window->toolItem(7)->setEnabled(true);
        window->cmdDelFilter1->click();
        QCOMPARE(rowsAsLetters(), expected);
        QCOMPARE(window->lstAfter->ListCount(), 1);
        QVERIFY(!window->toolItem(7)->isEnabled());
    }

    // The view stays where the user was: the first surviving row at or after the first removed
    // one becomes the current row, and the rows above keep their places on screen.
    void removeSelectedKeepsTheView()
    {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        platform::ListControl* list = window->lstBefore;
        // 300 rows named row000 to row299. Their files are never created, as only the list's
        // layout is checked.
        for (int i = 0; i < 300; ++i)
            list->AddRow(folder->filePath(QStringLiteral("row%1.txt").arg(i, 3, 10, QLatin1Char('0'))));
        // The model is flushed before scrolling, because the scroll targets index 150, which must
        // already exist in the model.
        list->listModel()->flush();
        list->scrollTo(list->listModel()->index(150, 0), QAbstractItemView::PositionAtTop);
        QCoreApplication::processEvents();
        const int scrolledTo = list->verticalScrollBar()->value();
        QVERIFY(scrolledTo > 0);
        // Rows 152 to 156 and row 280 are selected: six rows, so 300 - 6 = 294 remain. Row 152 is
        // the first removed row, and row157 is the first survivor after it, so it lands at index
        // 152.
        for (int row = 152; row < 157; ++row)
            list->setSelected(row, true);
        list->setSelected(280, true);
        window->RemoveSelected();
        QCoreApplication::processEvents();

        QCOMPARE(list->ListCount(), 294);
        QCOMPARE(list->currentIndex().row(), 152);
        QVERIFY(list->List(152).endsWith(QLatin1String("row157.txt")));
        // The scroll value is unchanged because every row above index 152 keeps its place.
        QCOMPARE(list->verticalScrollBar()->value(), scrolledTo);
        QVERIFY(list->viewport()->rect().intersects(list->visualRect(list->currentIndex())));
        QCOMPARE(list->ListIndex(), -1);
    }

    void clearingAsksFirst_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK clears both lists") << true;
        QTest::newRow("Cancel changes nothing") << false;
    }

    void clearingAsksFirst()
    {
        QFETCH(bool, ok);
        ScriptedInteraction seam;
        // One scripted answer is queued. The seam records each question in asked and each
        // message's details in messages.
        seam.messageAnswers.enqueue(ok ? platform::Answer::Ok : platform::Answer::Cancel);
        fillBefore(QStringLiteral("aBc"));
        window->lstAfter->AddRow(QStringLiteral("result"));
        window->lstFilters->AddRow(QStringLiteral("Make upper case"));
        window->bSimple = false;
        window->toolItem(7)->setEnabled(true);

        window->Remove();

        // Exactly one question is asked, and it is a two-button message.
        QCOMPARE(seam.asked, QStringList{QStringLiteral("message: Are you sure you want to clear all files?")});
        QVERIFY(seam.messages.at(0).twoButtons);
        QCOMPARE(window->lstBefore->ListCount(), ok ? 0 : 3);
        QCOMPARE(window->lstAfter->ListCount(), ok ? 0 : 1);
        // The filter list is kept either way: clearing touches only the Before and After lists.
        QCOMPARE(window->lstFilters->ListCount(), 1);
        // The enabling rule runs on OK and on Cancel alike. Rename ends disabled in both cases,
        // and Test stays enabled only when files remain.
        QVERIFY(!window->toolItem(7)->isEnabled());
        QCOMPARE(window->toolItem(6)->isEnabled(), !ok);
    }

    void clearingAsksAlsoWhenTheListsAreEmpty()
    {
        ScriptedInteraction seam;
        // Called on an empty window: the question is still asked once.
        window->_mnuClearFiles_Action();
        QCOMPARE(seam.asked.size(), 1);
    }

    // A renaming run addresses the rows by index: nothing may shift them under it.
    void renamingRunRefusesShiftingTheRows()
    {
        platform::setTimeSlice(0ms);
        fillBefore(QStringLiteral("aBcDe"));
        // From here on a renaming run is under way.
        startRun(true);
        ScriptedInteraction seam;
        // Every way of reordering or removing rows is tried, including the header click and the
        // drag-and-drop. None may change the rows or ask the user anything.
        window->moveUp();
        window->moveDown();
        window->RemoveSelected();
        window->Remove();
        window->lstBefore->clickHeading(0);
        window->lstBefore->dropSelectedRowsAt(0);
        QCOMPARE(rowsAsLetters(), QStringLiteral("aBcDe"));
        QVERIFY(seam.asked.isEmpty());
        // The run then finishes over the untouched rows, and all five reach the After list.
        QVERIFY(runEnds());
        QCOMPARE(window->lstAfter->ListCount(), 5);
    }

    // A preview run gives way: it is stopped, the rows move, and no stale results come after.
    void previewRunIsStoppedByAMove()
    {
        platform::setTimeSlice(0ms);
        fillBefore(QStringLiteral("aBcDe"));
        startRun(false);
        // Moving stops the preview at once: the thread is no longer running when moveUp returns,
        // and the rows still move.
        window->moveUp();
        QCOMPARE(rowsAsLetters(), QStringLiteral("BaDce"));
        QCOMPARE(window->thrRename->State(), platform::ThreadState::NotRunning);
        // The result count is taken after the stop. Waiting 50 ms then shows that no late results
        // are added.
        const int results = window->lstAfter->ListCount();
        QVERIFY(results < 5);
        QTest::qWait(50);
        QCOMPARE(window->lstAfter->ListCount(), results);
    }

    void contextMenuHasItsTenItems()
    {
        // The six file commands have no built-in text: they show the main menu's texts.
        QVERIFY(modLanguages::getCaption(QStringLiteral("FRMMAIN_MNUADDFILES")).isEmpty());
        QMenu base;
        // The builder returns false and fills the menu with ten entries. The entry at index 6 has
        // the text "-".
        QCOMPARE(window->lstBefore_ConstructContextualMenu(base, 3, 4), false);
        QStringList texts;
        for (QAction* item : base.actions())
            texts << item->text();
        // Entries 0 to 5 are the file commands, shown with the main menu's texts because their own
        // captions are empty.
        QCOMPARE(texts, (QStringList{"Add Files", "Add Folder", "File Search", "Clear Files", "Test",
                                     "Rename", "-", "Move up", "Move down", "Remove selected"}));
    }

    void contextMenuItemRunsItsOwnCommand_data()
    {
        QTest::addColumn<int>("item");
        // Index 6 is the "-" entry, so it is left out. The rows are named 1 to 10 without 7.
        for (int i = 0; i < 10; ++i)
            if (i != 6)
                QTest::newRow(QByteArray::number(i + 1).constData()) << i;
    }

    // Dispatch by the item itself: with every caption of the file commands empty, each still
    // runs its own command.
    void contextMenuItemRunsItsOwnCommand()
    {
        QFETCH(int, item);
        ScriptedInteraction seam;
        fillBefore(QStringLiteral("aBc"));
        window->lstFilters->AddRow(QStringLiteral("Make upper case"));
        // mSearch marks which command touched it: only Add Folder (item 1) sets it, to "*.*".
        window->mSearch = QStringLiteral("unset");
        window->toolItem(6)->setEnabled(true);
        // Item 5 is Rename. Before it is tried, the files a to c are emptied, a preview is run to
        // its end, and Rename must then be enabled.
        if (item == 5) {
            // Rename acts only on what a preview without errors showed.
            for (QChar letter : QStringLiteral("abc"))
                QVERIFY(testsupport::writeFile(pathOf(letter), {}));
            window->Test();
            QVERIFY(runEnds());
            QVERIFY(window->toolItem(7)->isEnabled());
        }

        QMenu base;
        window->lstBefore_ConstructContextualMenu(base, 0, 0);
        QAction* chosen = base.actions().at(item);
        // The texts are cleared only after the chosen entry is taken, so a dispatch by caption
        // would find nothing to match.
        for (QAction* each : base.actions())
            each->setText(QString());
        QCOMPARE(window->lstBefore_ContextualMenuAction(*chosen), false);

        const bool running = window->thrRename->State() == platform::ThreadState::Running;
        switch (item) {
        case 0:
            QCOMPARE(seam.asked.size(), 1);
            // Add Files asks for files to open before anything else.
            QVERIFY(seam.asked.at(0).startsWith(QLatin1String("open:")));
            break;
        case 1:
            QCOMPARE(window->mSearch, QStringLiteral("*.*"));
            QCOMPARE(window->mExclude, QString());
            break;
        case 2: {
            // The search window is found by object name among the visible top-level windows, then
            // closed so it does not stay open into later tests.
            QWidget* search = nullptr;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->objectName() == QLatin1String("frmSearch") && top->isVisible())
                    search = top;
            QVERIFY(search);
            search->close();
            break;
        }
        case 3:
            QCOMPARE(seam.asked, QStringList{QStringLiteral("message: Are you sure you want to clear all files?")});
            break;
        case 4:
        case 5:
            // Test and Rename both start the run. mRename tells which one started it.
            QVERIFY(running);
            QCOMPARE(window->mRename, item == 5);
            QVERIFY(runEnds());
            break;
        case 7:
            QCOMPARE(rowsAsLetters(), QStringLiteral("Bac"));
            break;
        case 8:
            QCOMPARE(rowsAsLetters(), QStringLiteral("acB"));
            break;
        case 9:
            QCOMPARE(rowsAsLetters(), QStringLiteral("ac"));
            break;
        }
        // Only Test and Rename start a run, only Add Folder changes mSearch, and only the three
        // row commands change the rows.
        if (item != 4 && item != 5)
            QVERIFY(!running);
        if (item != 1)
            QCOMPARE(window->mSearch, QStringLiteral("unset"));
        if (item < 7)
            QCOMPARE(rowsAsLetters(), QStringLiteral("aBc"));
    }

    void twinBoxesStayInStep_data()
    {
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<QString>("twin");
        QTest::newRow("Simple original location") << "chkSaveFiles" << "chkSaveFiles1";
        QTest::newRow("Advanced original location") << "chkSaveFiles1" << "chkSaveFiles";
        QTest::newRow("Simple delete originals") << "chkDelete" << "chkDelete1";
        QTest::newRow("Advanced delete originals") << "chkDelete1" << "chkDelete";
    }

    void twinBoxesStayInStep()
    {
        QFETCH(QString, clicked);
        QFETCH(QString, twin);
        auto* box = window->findChild<QCheckBox*>(clicked);
        auto* other = window->findChild<QCheckBox*>(twin);
        QVERIFY(box && other);
        const bool originalLocation = clicked.startsWith(QLatin1String("chkSaveFiles"));
        // These four controls follow the Simple tab's Original location box: they are enabled only
        // while that box is unchecked.
        QList<QWidget*> saveControls = {window->txtSaveAs, window->txtSaveAs1, window->cmdBrowse,
                                        window->cmdBrowse1};

        // Two rounds: the first click changes the default, the second restores it. The twins must
        // agree after each click.
        for (int round = 0; round < 2; ++round) {
            window->toolItem(6)->setEnabled(true);
            window->toolItem(7)->setEnabled(true);
            // Each click toggles the clicked box once and its twin once. The twin's change does
            // not echo back into a second toggle.
            QSignalSpy boxRuns(box, &QCheckBox::toggled);
            QSignalSpy twinRuns(other, &QCheckBox::toggled);
            box->click();
            QCOMPARE(boxRuns.size(), 1);
            QCOMPARE(twinRuns.size(), 1);
            QCOMPARE(other->isChecked(), box->isChecked());
            // Either box changes what a renaming run would do, which disables Rename; only
            // "Original location" runs the enabling rule, which sets Test by the (empty) lists.
            QVERIFY(!window->toolItem(7)->isEnabled());
            QCOMPARE(window->toolItem(6)->isEnabled(), !originalLocation);
            const bool enabled = !window->chkSaveFiles->isChecked();
            for (QWidget* control : saveControls)
                QCOMPARE(control->isEnabled(), enabled);
        }
        // After two clicks the defaults are back: Original location ticked and delete unticked.
        QCOMPARE(window->chkSaveFiles->isChecked(), true);
        QCOMPARE(window->chkDelete->isChecked(), false);
    }

    // What the filter-set loader does: a value set in code on the Advanced tab reaches the
    // Simple tab, where the run reads it.
    void boxSetInCodeReachesItsTwin()
    {
        window->chkSaveFiles1->setChecked(false);
        window->chkDelete1->setChecked(true);
        QVERIFY(!window->chkSaveFiles->isChecked());
        QVERIFY(window->chkDelete->isChecked());
        // Original location is now off, so the save controls on both tabs are enabled.
        QVERIFY(window->cmdBrowse->isEnabled() && window->txtSaveAs1->isEnabled());
    }

    void browseSetsTheSaveFolder_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("Simple") << "cmdBrowse";
        QTest::newRow("Advanced") << "cmdBrowse1";
    }

    void browseSetsTheSaveFolder()
    {
        QFETCH(QString, button);
        ScriptedInteraction seam;
        // lastFolder is set so the test can show the folder dialog does not start there.
        window->lastFolder = folder->path();
        // Unticks Original location, which is ticked by default, so the browse buttons are
        // enabled.
        window->chkSaveFiles->click();
        auto* browse = window->findChild<QPushButton*>(button);
        window->toolItem(7)->setEnabled(true);

        const QString chosen = folder->filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(chosen));
        seam.folderAnswers.enqueue(chosen);
        browse->click();
        // The chosen folder reaches fSaveAs and both tabs' fields, and the change disables Rename.
        QCOMPARE(window->fSaveAs, chosen);
        QCOMPARE(window->txtSaveAs->text(), chosen);
        QCOMPARE(window->txtSaveAs1->text(), chosen);
        QVERIFY(!window->toolItem(7)->isEnabled());
        // No title and no start folder: not lastFolder.
        QCOMPARE(seam.asked.last(), QStringLiteral("folder: "));

        // A cancelled choice clears the save folder everywhere rather than keeping the previous
        // one.
        browse->click();   // cancelled
        QCOMPARE(window->fSaveAs, QString());
        QCOMPARE(window->txtSaveAs->text(), QString());
        QCOMPARE(window->txtSaveAs1->text(), QString());

        // Ticking "Original location" again keeps the folder, only disabled.
        seam.folderAnswers.enqueue(chosen);
        browse->click();
        // Original location is ticked again, this time through the Advanced tab's twin.
        window->chkSaveFiles1->click();
        QCOMPARE(window->fSaveAs, chosen);
        QCOMPARE(window->txtSaveAs->text(), chosen);
        QVERIFY(!window->txtSaveAs->isEnabled());
    }

    void saveFieldsRefuseTypingAndPasting()
    {
        // Original location is unticked so the fields are enabled and could otherwise take input.
        window->chkSaveFiles->click();
        window->show();
        QApplication::clipboard()->setText(QStringLiteral("/pasted"));
        // Typing, Backspace, Ctrl+V, paste() and cut() each leave the text of both fields as it
        // was.
        for (QLineEdit* field : {window->txtSaveAs, window->txtSaveAs1}) {
            const QString before = field->text();
            field->setFocus();
            QTest::keyClicks(field, QStringLiteral("abc"));
            QTest::keyClick(field, Qt::Key_Backspace);
            QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
            field->selectAll();
            field->paste();
            field->cut();
            QCOMPARE(field->text(), before);
        }
        // Both key handlers return true for a letter and for Delete alike.
        QVERIFY(window->txtSaveAs_KeyDown(Qt::Key_A));
        QVERIFY(window->txtSaveAs1_KeyDown(Qt::Key_Delete));
    }

    void menuHandlersDoWhatTheirItemsSay_data()
    {
        QTest::addColumn<int>("handler");
        // "window: NAME" a window shown, else what the interaction seam is asked first; empty:
        // nothing at all happens.
        QTest::addColumn<QString>("effect");
        QTest::newRow("about") << 0 << "window: frmAbout";
        QTest::newRow("languages") << 1 << "window: frmLangs";
        QTest::newRow("help") << 2 << "window: frmHelp";
        QTest::newRow("preferences") << 3 << "window: frmPrefs";
        // The seven social entries, handlers 4 to 10, show no window, ask nothing and leave the
        // status text alone.
        QTest::newRow("friend") << 4 << "";
        QTest::newRow("rate") << 5 << "";
        QTest::newRow("support") << 6 << "";
        QTest::newRow("tweet") << 7 << "";
        QTest::newRow("website") << 8 << "";
        QTest::newRow("like") << 9 << "";
        QTest::newRow("follow") << 10 << "";
        QTest::newRow("add files") << 11 << "open: ";
        QTest::newRow("add folder") << 12 << "folder: Select a folder";
        QTest::newRow("clear files") << 13 << "message: Are you sure you want to clear all files?";
    }

    void menuHandlersDoWhatTheirItemsSay()
    {
        QFETCH(int, handler);
        QFETCH(QString, effect);
        ScriptedInteraction seam;
        // Handlers in the same order as the data's handler column, called through member pointers.
        bool (frmMain::*handlers[])() = {
            &frmMain::_mnuAboutThis_Action, &frmMain::_mnuChangeLanguages_Action,
            &frmMain::_mnuViewHelp_Action,  &frmMain::_mnuPrefs_Action,
            &frmMain::_mnuFriend_Action,    &frmMain::_mnuRate_Action,
            &frmMain::_mnuSupport_Action,   &frmMain::_mnuTweet_Action,
            &frmMain::_mnuWebsite_Action,   &frmMain::_mnuLike_Action,
            &frmMain::_mnuFollow_Action,    &frmMain::_mnuAddFiles_Action,
            &frmMain::_mnuAddFolder_Action, &frmMain::_mnuClearFiles_Action};
        // Object names of the visible top-level windows other than the main window.
        const auto shownWindows = [this] {
            QStringList names;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top != window.get() && top->isVisible())
                    names << top->objectName();
            return names;
        };
        const QStringList before = shownWindows();
        // The status text is set so that any change a handler makes to it shows.
        window->txtStatus->setText(QStringLiteral("unchanged"));

        // Every menu handler answers that it dealt with the choice.
        QVERIFY((window.get()->*handlers[handler])());
        if (effect.startsWith(QLatin1String("window: "))) {
            // QTRY_VERIFY waits while events run, as a window may appear only then. mid(8) strips
            // the "window: " prefix.
            QTRY_VERIFY(shownWindows().contains(effect.mid(8)));
        } else if (!effect.isEmpty()) {
            QTRY_VERIFY(!seam.asked.isEmpty());
            QVERIFY2(seam.asked.first().startsWith(effect), qPrintable(seam.asked.first()));
        } else {
            QTest::qWait(20);
            QCOMPARE(shownWindows(), before);
            QVERIFY(seam.asked.isEmpty());
            QCOMPARE(window->txtStatus->text(), QStringLiteral("unchanged"));
        }
        // Add Folder may start a folder thread, which is waited for here. Any window a handler
        // opened is then closed before the next row of data runs.
        platform::waitUntil([this] { return window->thrAddFolder->State() != platform::ThreadState::Running; }, 5000);
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != window.get())
                top->close();
    }

    void menuItemsReachTheirHandlers()
    {
        ScriptedInteraction seam;
        window->mSearch = QStringLiteral("unset");
        MenuBar1* bar = MenuBar1::instance();
        // Triggering the menu bar's actions reaches the same handlers: Add Folder sets mSearch to
        // "*.*" and leaves mDir empty.
        bar->item(QStringLiteral("mnuAddFolder"))->trigger();
        QCOMPARE(window->mSearch, QStringLiteral("*.*"));
        QVERIFY(window->mDir.isEmpty());
        bar->item(QStringLiteral("mnuClearFiles"))->trigger();
        bar->item(QStringLiteral("mnuAddFiles"))->trigger();
        // The clear question comes first, then the open question, in the order the actions were
        // triggered.
        QCOMPARE(seam.asked.size(), 2);
        QCOMPARE(seam.asked.at(0), QStringLiteral("message: Are you sure you want to clear all files?"));
        QVERIFY(seam.asked.at(1).startsWith(QLatin1String("open:")));
    }

    void socialHintsStayInTheStatusLine()
    {
        // Hints listed by canvas index, 0 to 6.
        const char* hints[] = {"Rate", "Tweet", "Follow", "Like", "Friend", "Homepage", "Support"};
        ScriptedInteraction seam;
        for (int i = 0; i < 7; ++i) {
            window->cmdSocial_MouseMove(i, 1, 1);
            QCOMPARE(window->txtStatus->text(), QString::fromLatin1(hints[i]));
            // The social actions do nothing: a press opens nothing and leaves the hint.
            window->cmdSocial_MouseDown(i, 1, 1);
            QCOMPARE(window->txtStatus->text(), QString::fromLatin1(hints[i]));
        }
        // Indices 7 and -1 are out of range: neither changes the hint left by index 6, and a press
        // on 7 asks nothing.
        window->cmdSocial_MouseMove(7, 0, 0);
        window->cmdSocial_MouseMove(-1, 0, 0);
        QCOMPARE(window->txtStatus->text(), QStringLiteral("Support"));
        window->cmdSocial_MouseDown(7, 0, 0);
        QVERIFY(seam.asked.isEmpty());

        // A real pointer move over a canvas reaches the handler with the canvas's index.
        Canvas* follow = window->cmdSocial(2);
        follow->show();
        QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), follow->mapToGlobal(QPointF(3, 3)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(follow, &move);
        QCOMPARE(window->txtStatus->text(), QStringLiteral("Follow"));
    }

    // No banner in this build: a press on its place opens no address, and a tick of the
    // banner timer shows no banner and leaves the status line.
    void bannerWithoutAFeedDoesNothing()
    {
        ScriptedInteraction seam;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->txtStatus->setText(QStringLiteral("unchanged"));
        window->imgBanner_MouseDown(1, 1);
        window->timBanner_Action();
        // The banner is checked against its own window, which is shown, so a hidden banner means
        // it was not made visible.
        QVERIFY(!window->imgBanner->isVisibleTo(window.get()));
        QVERIFY(seam.asked.isEmpty());
        QCOMPARE(window->txtStatus->text(), QStringLiteral("unchanged"));
    }
};

// QTEST_MAIN creates the QApplication the widgets need and runs each private slot as a test. The
// moc include supplies the Q_OBJECT code for this class within this file.
QTEST_MAIN(tst_FileListRows)
#include "tst_filelistrows.moc"
