// The Simple tab's presets: their recipes, the pad width, how the chooser's text picks one,
// and how the chooser, the name field's edits, a folder add and an add by dialog rebuild the
// filter rows.

#include "ResultRows.h"
#include "ScriptedInteraction.h"
#include "ThreadTesting.h"
#include "TestFolders.h"

#include "app/MenuBar1.h"
#include "app/modDoOrvask.h"
#include "app/modVantrel.h"
#include "filters/Presets.h"
#include "lang/modLanguages.h"
#include "mainwindow/frmMain.h"
#include "platform/ListControl.h"
#include "platform/Threads.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

namespace {

QStringList cells(const platform::ListControl* list)
{
    QStringList out;
    for (int i = 0; i < list->ListCount(); ++i)
        out << list->List(i);
    return out;
}

const QString kNumbering2 = QStringLiteral("Add numbers > Start: 1 > Pad: 2 > Increment: 1 > Position: 1");

// Types the keys named, one click each: a single character as itself, anything else as a key
// sequence ("Space", "Shift+Left", "Ctrl+V").
void typeKeys(QWidget* field, const QString& keys)
{
    for (const QString& key : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (key.size() == 1)
            QTest::keyClick(field, key.at(0).toLatin1());
        else
            QTest::keySequence(field, QKeySequence(key));
    }
}

// Opens the field's context menu as a right click does and clicks its item of the caption
// `caption` ("Paste", "Delete"; the toolkit's English ones, without their "&" and shortcut).
// False when the menu or an enabled item of that caption is missing.
bool clickContextMenuItem(QLineEdit* field, const QString& caption)
{
    const QPoint at = field->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, field->mapToGlobal(at));
    QCoreApplication::sendEvent(field, &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu)
        return false;
    QAction* item = nullptr;
    for (QAction* action : menu->actions())
        if (action->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')) == caption)
            item = action;
    if (!item || !item->isEnabled() || !QTest::qWaitForWindowExposed(menu)) {
        menu->close();
        return false;
    }
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    return true;
}

// The After list's rows of `count` files renamed to the stem and their numbers, as preset 01
// pads them for that many.
QStringList shownAs(const QString& stem, int count)
{
    QStringList rows;
    for (int i = 1; i <= count; ++i)
        rows << QStringLiteral("ok %1%2.txt").arg(stem).arg(i, count < 10 ? 1 : 2, 10, QLatin1Char('0'));
    return rows;
}

} // namespace

class tst_Presets : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<frmMain> window_;

    frmMain* open()
    {
        window_.reset();
        window_.reset(new frmMain());
        window_->bAutoTest = false;
        return window_.get();
    }

    static void fillBefore(frmMain* w, int rows)
    {
        for (int i = 0; i < rows; ++i)
            w->lstBefore->AddRow(QStringLiteral("/tmp/item%1").arg(i));
    }

    // Picks a chooser entry as the user does.
    static void choose(frmMain* w, const QString& caption)
    {
        w->cmbPresets->setEditText(caption);
        emit w->cmbPresets->textActivated(caption);
    }

    bool runEnds() const
    {
        return testsupport::threadEnds(*window_->thrRename, 5000);
    }

    bool renameOn() const { return window_->toolItem(7)->isEnabled() && window_->cmdRename->isEnabled(); }
    bool renameOff() const { return !window_->toolItem(7)->isEnabled() && !window_->cmdRename->isEnabled(); }

    // A shown and active window (menu shortcuts act only then) listing the files a.txt, b.txt
    // and c.txt made in `dir`, preset 01 chosen and the name field focused, without automatic
    // testing; nullptr when that cannot be had.
    frmMain* openOnThreeFiles(const QTemporaryDir& dir)
    {
        frmMain* w = open();
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
            const QString path = dir.filePath(QString::fromLatin1(name));
            if (!testsupport::writeFile(path, QByteArray("x")))
                return nullptr;
            w->lstBefore->AddRow(path);
        }
        choose(w, QStringLiteral("Change name"));
        w->show();
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w))
            return nullptr;
        w->txtNameSimple->setFocus();
        return w;
    }

    // Types the name and tests it with Return: the preview enables Rename.
    bool previewName(const QString& name)
    {
        QTest::keyClicks(window_->txtNameSimple, name);
        QTest::keyClick(window_->txtNameSimple, Qt::Key_Return);
        return runEnds() && renameOn();
    }

private slots:
    void initTestCase()
    {
        modDoOrvask::doOrvask();
        modLanguages::setMessages();
        modVantrel::setDBPaths();
        modVantrel::createDatabase();
    }

    void cleanup()
    {
        modLanguages::aLangData.clear();
        if (window_ && window_->thrRename->State() == platform::ThreadState::Running) {
            window_->thrRename->Kill();
            runEnds();
        }
        window_.reset();
    }

    // ---- The recipes. ----

    void padWidth_data()
    {
        QTest::addColumn<qint64>("rows");
        QTest::addColumn<int>("width");
        const qint64 rows[] = {0, 9, 10, 99, 100, 1000, 99999, 100000};
        const int widths[] = {1, 1, 2, 2, 3, 4, 5, 6};
        for (size_t i = 0; i < std::size(rows); ++i)
            QTest::addRow("%lld rows", static_cast<long long>(rows[i])) << rows[i] << widths[i];
    }

    void padWidth()
    {
        QFETCH(qint64, rows);
        QFETCH(int, width);
        QCOMPARE(filters::padWidth(rows), width);
    }

    void recipes_data()
    {
        QTest::addColumn<int>("preset");
        QTest::addColumn<QStringList>("rows");
        const QString photo = QStringLiteral("Photo tags > Format:%1 > Position: %2");
        const QString date = QStringLiteral("Add date > Type: 0 > Position: 0 > Format: YYYY-MM-DD hh-mm-ss. > "
                                            "Date: 1111-11-11 11-11-11.");
        QTest::newRow("01") << 1 << QStringList{"Change Name > Holiday", kNumbering2};
        QTest::newRow("02") << 2
                            << QStringList{"Clear Name",
                                           "Audio tags > Format: [Artist].[Album].[Track Number].[Title] > Position: 1"};
        QTest::newRow("03") << 3 << QStringList{"Clear Name", photo.arg("[Datetime].", "1"), kNumbering2};
        QTest::newRow("04") << 4 << QStringList{photo.arg("[Datetime].", "0")};
        QTest::newRow("05") << 5 << QStringList{photo.arg(".[Datetime]", "1")};
        QTest::newRow("06") << 6 << QStringList{photo.arg("[Make].", "0")};
        QTest::newRow("07") << 7 << QStringList{photo.arg(".[Make]", "1")};
        QTest::newRow("08") << 8 << QStringList{photo.arg("[Model].", "0")};
        QTest::newRow("09") << 9 << QStringList{photo.arg(".[Model]", "1")};
        QTest::newRow("10") << 10 << QStringList{photo.arg("[ExifImageWidth]x[ExifImageHeight].", "0")};
        QTest::newRow("11") << 11 << QStringList{photo.arg(".[ExifImageWidth]x[ExifImageHeight]", "1")};
        QTest::newRow("12") << 12 << QStringList{"Clear Name", date, kNumbering2};
        QTest::newRow("13") << 13 << QStringList{date};
        QTest::newRow("14") << 14
                            << QStringList{"Add date > Type: 0 > Position: 1 > Format: .YYYY-MM-DD hh-mm-ss > "
                                           "Date: .1111-11-11 11-11-11"};
    }

    void recipes()
    {
        QFETCH(int, preset);
        QFETCH(QStringList, rows);
        QCOMPARE(filters::presetRows(preset, QStringLiteral("Holiday"), 42), rows);
    }

    void presetOneWithoutANameHasNoRows()
    {
        QVERIFY(filters::presetRows(1, QString(), 42).isEmpty());
        // The name goes in as typed: blanks, ":" and " > " included.
        QCOMPARE(filters::presetRows(1, QStringLiteral(" a: b > c "), 5).first(),
                 QStringLiteral("Change Name >  a: b > c "));
        QVERIFY(filters::presetRows(0, QStringLiteral("x"), 1).isEmpty());
        QVERIFY(filters::presetRows(15, QStringLiteral("x"), 1).isEmpty());
    }

    void chooserTextPicksAPreset_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("preset");
        QTest::newRow("caption") << "Change name" << 1;
        QTest::newRow("in capitals") << "CHANGE NAME" << 1;
        QTest::newRow("with a trailing blank") << "Change name " << 0;
        QTest::newRow("the prompt") << "Please choose one..." << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("last preset") << "append file creation date as suffix" << 14;
    }

    void chooserTextPicksAPreset()
    {
        QFETCH(QString, text);
        QFETCH(int, preset);
        QCOMPARE(filters::presetNumber(text), preset);
    }

    void equalCaptionsGoToTheLowerNumber()
    {
        modLanguages::aLangData << QStringLiteral("<MSG_PRESET05>Rename music files with metadata</MSG_PRESET05>");
        QCOMPARE(filters::presetNumber(QStringLiteral("Rename music files with metadata")), 2);
        frmMain* w = open();
        choose(w, QStringLiteral("Rename music files with metadata"));
        QCOMPARE(w->lstFilters->ListCount(), 2);
        QCOMPARE(w->lstFilters->List(0), QStringLiteral("Clear Name"));
    }

    // ---- The Simple tab. ----

    void everyPresetWritesRowsOfKnownTypes()
    {
        frmMain* w = open();
        fillBefore(w, 3);
        w->txtNameSimple->setText(QStringLiteral("x"));
        for (int preset = 1; preset <= filters::kPresetCount; ++preset) {
            const QString caption = w->cmbPresets->itemText(preset - 1);
            choose(w, caption);
            QCOMPARE(cells(w->lstFilters), filters::presetRows(preset, w->txtNameSimple->text(), 3));
            for (const QString& row : cells(w->lstFilters))
                QVERIFY2(w->getFilterIndex(row.section(QStringLiteral(" > "), 0, 0)) >= 0, qPrintable(row));
            QVERIFY(w->toolItem(6)->isEnabled());
        }
    }

    void checkSimpleChangesRowsOnlyForAPresetOnTheSimpleTab()
    {
        frmMain* w = open();
        fillBefore(w, 1);
        w->lstFilters->AddRow(QStringLiteral("Make upper case"));
        // Nothing named: the rows stay, and the rule still runs.
        w->cmbPresets->setEditText(QStringLiteral("Please choose one..."));
        w->checkSimple();
        QCOMPARE(cells(w->lstFilters), QStringList{"Make upper case"});
        QVERIFY(w->toolItem(6)->isEnabled());

        // On the Advanced tab nothing changes either.
        w->bSimple = false;
        w->cmbPresets->setEditText(QStringLiteral("Rename music files with metadata"));
        w->toolItem(6)->setEnabled(false);
        w->checkSimple();
        QCOMPARE(cells(w->lstFilters), QStringList{"Make upper case"});
        QVERIFY(w->toolItem(6)->isEnabled());

        // Choosing the same preset twice never doubles its rows.
        w->bSimple = true;
        w->checkSimple();
        w->checkSimple();
        QCOMPARE(w->lstFilters->ListCount(), 2);
    }

    void presetOneWithAnEmptyNameEmptiesTheList()
    {
        frmMain* w = open();
        fillBefore(w, 1);
        w->lstFilters->AddRow(QStringLiteral("Make upper case"));
        w->checkToolbar();
        QVERIFY(w->toolItem(6)->isEnabled());
        choose(w, QStringLiteral("Change name"));
        QCOMPARE(w->lstFilters->ListCount(), 0);
        QVERIFY(!w->toolItem(6)->isEnabled());
        QVERIFY(!w->cmdTest->isEnabled());
    }

    void chooserEnablesTheNameFieldOnlyForPresetOne()
    {
        frmMain* w = open();
        // Typed into the chooser over its prompt, in capitals: preset 01. Every text on the
        // way there named no preset and emptied the field.
        w->txtNameSimple->setText(QStringLiteral("lost"));
        w->cmbPresets->lineEdit()->selectAll();
        QTest::keyClicks(w->cmbPresets->lineEdit(), QStringLiteral("CHANGE NAME"));
        QVERIFY(w->txtNameSimple->isEnabled());
        QCOMPARE(w->txtNameSimple->text(), QString());
        // Chosen again, preset 01 keeps the name.
        QTest::keyClicks(w->txtNameSimple, QStringLiteral("kept"));
        choose(w, QStringLiteral("Change name"));
        QCOMPARE(w->txtNameSimple->text(), QStringLiteral("kept"));
        QCOMPARE(cells(w->lstFilters).first(), QStringLiteral("Change Name > kept"));
        // One blank more names nothing: the field is emptied and disabled, the rows stay.
        w->cmbPresets->lineEdit()->end(false);
        QTest::keyClick(w->cmbPresets->lineEdit(), Qt::Key_Space);
        QVERIFY(!w->txtNameSimple->isEnabled());
        QCOMPARE(w->txtNameSimple->text(), QString());
        QCOMPARE(cells(w->lstFilters).first(), QStringLiteral("Change Name > kept"));
        // Another preset disables it too; back at preset 01 it starts empty.
        choose(w, QStringLiteral("Rename music files with metadata"));
        QVERIFY(!w->txtNameSimple->isEnabled());
        choose(w, QStringLiteral("Change name"));
        QVERIFY(w->txtNameSimple->isEnabled());
        QCOMPARE(w->txtNameSimple->text(), QString());
        QCOMPARE(w->lstFilters->ListCount(), 0);
    }

    void everyKeyRebuildsTheNameAndReturnDoesNot()
    {
        frmMain* w = open();
        fillBefore(w, 42);
        choose(w, QStringLiteral("Change name"));
        const QString keys = QStringLiteral("Hol");
        for (int i = 0; i < keys.size(); ++i) {
            QTest::keyClick(w->txtNameSimple, keys.at(i).toLatin1());
            QCOMPARE(cells(w->lstFilters),
                     (QStringList{QStringLiteral("Change Name > ") + keys.left(i + 1), kNumbering2}));
        }
        // A text changed without a key shows whether Return rebuilds: it must not.
        w->txtNameSimple->setText(QStringLiteral("Holiday"));
        QTest::keyClick(w->txtNameSimple, Qt::Key_Return);
        QTest::keyClick(w->txtNameSimple, Qt::Key_Enter);
        QCOMPARE(w->lstFilters->List(0), QStringLiteral("Change Name > Hol"));
    }

    void returnRequestsOneTestRun()
    {
        frmMain* w = open();
        fillBefore(w, 2);
        choose(w, QStringLiteral("Change name"));
        QTest::keyClick(w->txtNameSimple, 'a');
        w->bAutoTest = true;
        QSignalSpy runs(w->thrRename, &platform::Thread::finished);
        // The run that Return starts ends before the key comes up; the key coming up then
        // must not ask for another.
        QTest::keyPress(w->txtNameSimple, Qt::Key_Return);
        QCOMPARE(w->thrRename->State(), platform::ThreadState::Running);
        QVERIFY(runEnds());
        QTest::keyRelease(w->txtNameSimple, Qt::Key_Return);
        QCOMPARE(w->thrRename->State(), platform::ThreadState::NotRunning);
        QCOMPARE(runs.size(), 1);
    }

    // Ctrl+R pressed in the name field renames; the R and the Ctrl coming up afterwards leave
    // the name as it was, so they must not rebuild the rows and start a test run whose "File
    // already exists" rows would replace the Rename's own. A key that changes the name still
    // rebuilds.
    void keysThatLeaveTheNameKeepTheRenamesRows()
    {
        QTemporaryDir dir;
        frmMain* w = openOnThreeFiles(dir);
        QVERIFY(w);
        QVERIFY(previewName(QStringLiteral("New")));

        w->bAutoTest = true;
        QSignalSpy runs(w->thrRename, &platform::Thread::finished);
        QTest::keyPress(w->txtNameSimple, Qt::Key_R, Qt::ControlModifier);
        QVERIFY(runEnds());
        QCOMPARE(runs.size(), 1);
        const QStringList renamed = testsupport::resultRows(*w);
        const QString status = w->txtStatus->text();
        QVERIFY2(status.startsWith(QStringLiteral("Complete - Success: 3 - Errors: 0 - Test: False")),
                 qPrintable(status));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("New1.txt"))));
        QTest::keyRelease(w->txtNameSimple, Qt::Key_R, Qt::ControlModifier);
        QTest::keyRelease(w->txtNameSimple, Qt::Key_Control);
        QTest::keyClick(w->txtNameSimple, Qt::Key_Left);
        QCOMPARE(w->thrRename->State(), platform::ThreadState::NotRunning);
        QCOMPARE(runs.size(), 1);
        QCOMPARE(testsupport::resultRows(*w), renamed);
        QCOMPARE(w->txtStatus->text(), status);

        QTest::keyClick(w->txtNameSimple, Qt::Key_End);
        QCOMPARE(runs.size(), 1);
        QTest::keyClick(w->txtNameSimple, Qt::Key_Backspace);
        QCOMPARE(w->lstFilters->List(0), QStringLiteral("Change Name > Ne"));
        QVERIFY(runEnds());
        QCOMPARE(runs.size(), 2);
    }

    // A fast typist presses Ctrl+R while the last letter is still held. The letter changed the
    // name on its way down, and the rows follow the name from there: Rename acts on the name the
    // field shows, once a preview has shown it, and does nothing before; the keys coming up
    // afterwards change nothing, so the After list keeps the rows of the last run. In the keys,
    // "+" presses and "-" releases a key, and "~" lets the runs asked for so far end, as they do
    // between a person's keys.
    void renameActsOnTheNameTheFieldShows_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("autoTest");
        QTest::addColumn<QString>("filesNamed"); // the stem the files were renamed to; empty: none
        QTest::addColumn<QString>("rowsShow");   // the stem of the names the After list shows
        QTest::newRow("s held over Ctrl+R, previewed first")
            << "Day" << "+s ~ +Ctrl +R ~ -R -Ctrl -s" << true << "Days" << "Days";
        QTest::newRow("s held over Ctrl+R, preview still running")
            << "Day" << "+s +Ctrl +R ~ -R -Ctrl -s" << true << "" << "Days";
        QTest::newRow("s held over Ctrl+R, no automatic test")
            << "Day" << "+s +Ctrl +R ~ -R -Ctrl -s" << false << "" << "Day";
        QTest::newRow("h up between R down and R up, previewed first")
            << "Mont" << "+h ~ +Ctrl +R ~ -h -R -Ctrl" << true << "Month" << "Month";
        QTest::newRow("h up between R down and R up, preview still running")
            << "Mont" << "+h +Ctrl +R ~ -h -R -Ctrl" << true << "" << "Month";
        QTest::newRow("h up between R down and R up, no automatic test")
            << "Mont" << "+h +Ctrl +R ~ -h -R -Ctrl" << false << "" << "Mont";
        // A Rename starts at the event loop's next turn: a letter typed before then leaves it
        // nothing the screen still shows to rename.
        QTest::newRow("s typed right after Ctrl+R") << "Day" << "+Ctrl +R -R -Ctrl +s ~ -s" << true << "" << "Days";
        QTest::newRow("s typed right after Ctrl+R, no automatic test")
            << "Day" << "+Ctrl +R -R -Ctrl +s ~ -s" << false << "" << "Day";
    }

    void renameActsOnTheNameTheFieldShows()
    {
        QFETCH(QString, typed);
        QFETCH(QString, keys);
        QFETCH(bool, autoTest);
        QFETCH(QString, filesNamed);
        QFETCH(QString, rowsShow);
        QTemporaryDir dir;
        frmMain* w = openOnThreeFiles(dir);
        QVERIFY(w);
        QVERIFY(previewName(typed));
        w->bAutoTest = autoTest;

        // One event per step, in the order given: QTest's own keyPress would add a press of the
        // modifier before the key and its keyRelease a release after it.
        Qt::KeyboardModifiers held;
        for (const QString& step : keys.split(QLatin1Char(' '))) {
            if (step == QLatin1String("~")) {
                QVERIFY(runEnds());
                continue;
            }
            const bool press = step.startsWith(QLatin1Char('+'));
            const QString key = step.mid(1);
            if (key == QLatin1String("Ctrl")) {
                held.setFlag(Qt::ControlModifier, press);
                QTest::simulateEvent(w->txtNameSimple, press, Qt::Key_Control, held, QString(), false);
            } else {
                const QChar letter = key.at(0).toLower();
                const QString text = held ? QString() : QString(letter);
                QTest::simulateEvent(w->txtNameSimple, press, Qt::Key_A + (letter.unicode() - 'a'), held, text, false);
            }
        }
        QVERIFY(runEnds());

        // The name typed on: the one letter pressed.
        const QString name = typed + QRegularExpression(QStringLiteral("\\+([a-z])\\b")).match(keys).captured(1);
        QCOMPARE(w->txtNameSimple->text(), name);
        QCOMPARE(w->lstFilters->List(0), QStringLiteral("Change Name > ") + name);
        const bool renamed = !filesNamed.isEmpty();
        const QStringList files = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
        // Without "Delete originals" a Rename makes renamed copies beside the files.
        QStringList expected{"a.txt", "b.txt", "c.txt"};
        if (renamed)
            expected << filesNamed + "1.txt" << filesNamed + "2.txt" << filesNamed + "3.txt";
        expected.sort();
        QCOMPARE(files, expected);
        QCOMPARE(testsupport::resultRows(*w), shownAs(rowsShow, 3));
        const QString status = w->txtStatus->text();
        QVERIFY2(status.startsWith(QStringLiteral("Complete - Success: 3 - Errors: 0 - Test: ")
                                   + (renamed ? QStringLiteral("False") : QStringLiteral("True"))),
                 qPrintable(status));
        // Rename stays on only over a preview of the name the field shows.
        QCOMPARE(renameOn(), !renamed && rowsShow == name);
    }

    // The rows are rebuilt whenever the name differs from the one they were last built from, to
    // the letter: a blank at the end or another letter case makes another name. An edit that
    // gives back the same name (a letter typed over itself, the name pasted over itself) rebuilds
    // nothing and starts no test.
    void editsRebuildTheRowsExactlyWhenTheNameChanges_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("rebuilt");
        QTest::newRow("a trailing blank") << "Space" << "Day " << true;
        QTest::newRow("a change of case") << "Home Shift+Right d" << "day" << true;
        QTest::newRow("a letter deleted and its undo") << "Backspace Ctrl+Z" << "Day" << true;
        QTest::newRow("a letter typed over itself") << "Shift+Left y" << "Day" << false;
        QTest::newRow("the name pasted over itself") << "Ctrl+A Ctrl+C Ctrl+V" << "Day" << false;
    }

    void editsRebuildTheRowsExactlyWhenTheNameChanges()
    {
        QFETCH(QString, keys);
        QFETCH(QString, name);
        QFETCH(bool, rebuilt);
        QTemporaryDir dir;
        frmMain* w = openOnThreeFiles(dir);
        QVERIFY(w);
        QVERIFY(previewName(QStringLiteral("Day")));
        w->bAutoTest = true;
        QSignalSpy runs(w->thrRename, &platform::Thread::finished);
        typeKeys(w->txtNameSimple, keys);
        QCOMPARE(w->txtNameSimple->text(), name);
        QCOMPARE(w->lstFilters->List(0), QStringLiteral("Change Name > ") + name);
        // A rebuild disables Rename at once and starts a test.
        QCOMPARE(renameOff(), rebuilt);
        QCOMPARE(w->thrRename->State() == platform::ThreadState::Running, rebuilt);
        QVERIFY(runEnds());
        QCOMPARE(runs.size(), rebuilt ? 1 : 0);
        QCOMPARE(testsupport::resultRows(*w), shownAs(name, 3));
    }

    // The field's own context menu edits the name without a key: Paste and Delete rebuild the
    // rows as typing does, and so does the Edit menu's Undo. With the whole name deleted, preset
    // 01 writes no rows: nothing is left to test or to rename.
    void contextMenuEditsRebuildTheRows()
    {
        QTemporaryDir dir;
        frmMain* w = openOnThreeFiles(dir);
        QVERIFY(w);
        QVERIFY(previewName(QStringLiteral("Day")));
        w->bAutoTest = true;
        QGuiApplication::clipboard()->setText(QStringLiteral("Trip"));
        QVERIFY(clickContextMenuItem(w->txtNameSimple, QStringLiteral("Paste")));
        QCOMPARE(w->txtNameSimple->text(), QStringLiteral("DayTrip"));
        QCOMPARE(w->lstFilters->List(0), QStringLiteral("Change Name > DayTrip"));
        QVERIFY(renameOff());
        QVERIFY(runEnds());
        QCOMPARE(testsupport::resultRows(*w), shownAs(QStringLiteral("DayTrip"), 3));
        QVERIFY(renameOn());

        w->txtNameSimple->selectAll();
        QVERIFY(clickContextMenuItem(w->txtNameSimple, QStringLiteral("Delete")));
        QCOMPARE(w->txtNameSimple->text(), QString());
        QCOMPARE(w->lstFilters->ListCount(), 0);
        QVERIFY(!w->toolItem(6)->isEnabled() && !w->cmdTest->isEnabled());
        QVERIFY(renameOff());
        QCOMPARE(w->thrRename->State(), platform::ThreadState::NotRunning);

        MenuBar1::instance()->item(QStringLiteral("EditUndo"))->trigger();
        QCOMPARE(w->txtNameSimple->text(), QStringLiteral("DayTrip"));
        QCOMPARE(w->lstFilters->List(0), QStringLiteral("Change Name > DayTrip"));
        QVERIFY(w->toolItem(6)->isEnabled());
        QVERIFY(runEnds());
        QVERIFY(renameOn());
    }

    void folderAddRebuildsThePresetWithTheNewCount()
    {
        QTemporaryDir dir;
        QVERIFY(testsupport::writeFile(dir.filePath(QStringLiteral("added.txt")), QByteArray("x")));
        frmMain* w = open();
        fillBefore(w, 9);
        choose(w, QStringLiteral("Change name"));
        QTest::keyClick(w->txtNameSimple, 'n');
        QCOMPARE(w->lstFilters->List(1).section(QStringLiteral(" > "), 2, 2), QStringLiteral("Pad: 1"));
        // The add runs on its worker; it must finish without asking anything.
        ScriptedInteraction seam;
        QSignalSpy finished(w, &frmMain::folderAddFinished);
        w->AddFolder(dir.path(), QString(), QString());
        QVERIFY(finished.wait(5000));
        QCOMPARE(w->lstBefore->ListCount(), 10);
        QCOMPARE(w->lstFilters->List(1).section(QStringLiteral(" > "), 2, 2), QStringLiteral("Pad: 2"));
        QVERIFY(seam.asked.isEmpty());
    }

    // Files added by the open dialog after the list was cleared can be previewed at once: the
    // add ends as a folder add does, with the preset's rows rebuilt for the new count (ten files
    // number 01 to 10) and the enabling rule, which tests them with automatic testing on;
    // without it, Return in the name field does.
    void filesAddedRebuildThePresetAndEnableTest_data()
    {
        QTest::addColumn<bool>("byDrop");
        QTest::addColumn<bool>("autoTest");
        QTest::newRow("by dialog, automatic testing") << false << true;
        QTest::newRow("by dialog, no automatic testing") << false << false;
        QTest::newRow("by drop, automatic testing") << true << true;
        QTest::newRow("by drop, no automatic testing") << true << false;
    }

    // Files added by the open dialog or dropped on the list are numbered for their count at once.
    void filesAddedRebuildThePresetAndEnableTest()
    {
        QFETCH(bool, byDrop);
        QFETCH(bool, autoTest);
        QTemporaryDir dir;
        QStringList files;
        for (int i = 0; i < 10; ++i) {
            files << dir.filePath(QStringLiteral("f%1.txt").arg(i));
            QVERIFY(testsupport::writeFile(files.last(), QByteArray("x")));
        }
        ScriptedInteraction seam;
        frmMain* w = open();
        w->lstBefore->AddRow(files.first());
        choose(w, QStringLiteral("Change name"));
        QTest::keyClicks(w->txtNameSimple, QStringLiteral("Pic"));
        seam.messageAnswers.enqueue(platform::Answer::Ok);
        MenuBar1::instance()->item(QStringLiteral("mnuClearFiles"))->trigger();
        QCOMPARE(w->lstBefore->ListCount(), 0);
        QVERIFY(!w->toolItem(6)->isEnabled());

        w->bAutoTest = autoTest;
        if (byDrop) {
            QList<QUrl> urls;
            for (const QString& file : files)
                urls << QUrl::fromLocalFile(file);
            w->Event_DropObject(urls);
        } else {
            seam.openAnswers.enqueue(files);
            MenuBar1::instance()->item(QStringLiteral("mnuAddFiles"))->trigger();
        }
        QCOMPARE(w->lstBefore->ListCount(), 10);
        QCOMPARE(w->lstFilters->List(1), kNumbering2);
        QVERIFY(w->toolItem(6)->isEnabled() && w->cmdTest->isEnabled());
        QCOMPARE(w->thrRename->State() == platform::ThreadState::Running, autoTest);
        if (!autoTest)
            QTest::keyClick(w->txtNameSimple, Qt::Key_Return);
        QVERIFY(runEnds());
        QCOMPARE(testsupport::resultRows(*w), shownAs(QStringLiteral("Pic"), 10));
        QVERIFY(renameOn());
    }
};

QTEST_MAIN(tst_Presets)
#include "tst_presets.moc"
