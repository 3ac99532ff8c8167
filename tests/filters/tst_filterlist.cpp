// The filter list on the Advanced tab: adding a row of every type through its dialog (by the
// button and by Return typed in the chooser), editing a row through the same dialog, moving and
// removing rows and the list's context menu.

#include "DialogTesting.h"
#include "ThreadTesting.h"
#include "ScriptedInteraction.h"

#include "app/modDoOrvask.h"
#include "app/modVantrel.h"
#include "dialogs/TagDialog.h"
#include "dialogs/msgBoxDate.h"
#include "dialogs/msgBoxNumbers.h"
#include "dialogs/msgBoxTextSingle.h"
#include "dialogs/msgboxTextDouble.h"
#include "lang/LanguageFiles.h"
#include "lang/modLanguages.h"
#include "mainwindow/frmMain.h"
#include "platform/ListControl.h"
#include "platform/Threads.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// Drives the filter list of a frmMain window through its buttons, keys, handlers and context menu,
// and checks the rows, the dialogs asked for and the enabled state of the buttons. Each test gets
// a fresh window from open() and a fresh ScriptedInteraction from init. Answers are queued before
// the action that opens a dialog: confirmNext and cancelNext enqueue closures that record what the
// dialog shows into shownDialogs_ and then either type values and click OK or reject. seam_->asked
// lists each dialog that was asked for, and openAnswers supplies file choices. cleanup stops the
// rename thread, destroys the window and then the seam, and clears the loaded language data. Rows
// are written as a caption followed by parameters, each joined with " > ".
QStringList cells(const platform::ListControl* list)
{
    QStringList out;
    for (int i = 0; i < list->ListCount(); ++i)
        out << list->List(i);
    return out;
}

// Appends the rows in order, with no dialog and no button update.
void addRows(platform::ListControl* list, const QStringList& rows)
{
    for (const QString& row : rows)
        list->AddRow(row);
}

// The first position button means Prefix, which matches rows stored as "Position: 0"; Suffix
// matches "Position: 1".
QString positionName(bool prefixChecked)
{
    return prefixChecked ? QStringLiteral("Prefix") : QStringLiteral("Suffix");
}

// What a filter dialog shows, "|"-joined: its title, then its labels and fields in window order.
QString shown(QDialog& dialog)
{
    // The title always comes first; the number dialog adds only its field values, with no
    // captions, and an unknown dialog adds its objectName.
    QStringList out{dialog.windowTitle()};
    if (auto* single = qobject_cast<msgBoxTextSingle*>(&dialog)) {
        // A single-text dialog shows its caption and its field, so an empty field leaves a
        // trailing "|", as in "Change Name|Enter the new name:|".
        out << single->txtCaption->text() << single->EditField1->text();
    } else if (auto* twoFields = qobject_cast<msgboxTextDouble*>(&dialog)) {
        // With both fields empty, this gives the trailing "||" seen in the replace rows.
        out << twoFields->txtCaption->text() << twoFields->txtCaption1->text() << twoFields->EditField1->text()
            << twoFields->EditField2->text();
    } else if (auto* numbers = qobject_cast<msgBoxNumbers*>(&dialog)) {
        out << numbers->txtStart->text() << numbers->txtPad->text() << numbers->txtIncrement->text()
            << positionName(numbers->radPos[0]->isChecked());
    } else if (auto* tags = qobject_cast<TagDialog*>(&dialog)) {
        out << tags->txtFormat->text() << positionName(tags->radPos[0]->isChecked());
    } else {
        out << dialog.objectName();
    }
    return out.join(QLatin1Char('|'));
}

// Types `typed` into the dialog's text fields in window order (an entry per field), then OK.
void typeAndConfirm(QDialog& dialog, const QStringList& typed)
{
    // An unknown dialog, such as the date dialog, has no fields here, so typed text is dropped and
    // only OK is clicked.
    QList<QLineEdit*> fields;
    if (auto* single = qobject_cast<msgBoxTextSingle*>(&dialog))
        fields = {single->EditField1};
    else if (auto* twoFields = qobject_cast<msgboxTextDouble*>(&dialog))
        fields = {twoFields->EditField1, twoFields->EditField2};
    else if (auto* numbers = qobject_cast<msgBoxNumbers*>(&dialog))
        fields = {numbers->txtStart, numbers->txtPad, numbers->txtIncrement};
    else if (auto* tags = qobject_cast<TagDialog*>(&dialog))
        fields = {tags->txtFormat};
    // Fields beyond the typed list keep what the dialog put in them; with no typed values, the
    // number dialog keeps 1, 3 and 1.
    for (qsizetype i = 0; i < typed.size() && i < fields.size(); ++i)
        fields[i]->setText(typed[i]);
    // If the dialog has no child named cmdOK, nothing is clicked, and the closure returns whatever
    // result the dialog already has.
    if (auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("cmdOK")))
        ok->click();
}

} // namespace

class tst_FilterList : public QObject {
    Q_OBJECT

private:
    // Holds the window under test between open() and cleanup; open() replaces it.
    std::unique_ptr<frmMain> window_;
    // Holds the scripted answers for dialogs and file choices, plus the list of what was asked; it
    // is rebuilt for each test in init.
    std::unique_ptr<ScriptedInteraction> seam_;
    // One entry per dialog answered by confirmNext or cancelNext, in the order the dialogs
    // appeared.
    QStringList shownDialogs_;

    frmMain* open()
    {
        // The old window is destroyed before the new one is built, so two windows never exist at
        // once.
        window_.reset();
        window_.reset(new frmMain());
        // Automatic testing is turned off so that adding or cancelling does not start a preview,
        // except where a test turns it back on.
        window_->bAutoTest = false;
        return window_.get();
    }

    static void fillBefore(frmMain* w, int rows)
    {
        // The paths are never opened; only the number of before rows matters, for the default pad
        // and the enabling rule.
        for (int i = 0; i < rows; ++i)
            w->lstBefore->AddRow(QStringLiteral("/nonexistent/item%1").arg(i));
    }

    // The next dialog records what it shows, gets `typed` and is confirmed.
    void confirmNext(const QStringList& typed = {})
    {
        // typed is captured by value because the closure runs later, when the add or edit opens
        // its dialog.
        seam_->dialogAnswers.enqueue([this, typed](QDialog& dialog) {
            shownDialogs_ << shown(dialog);
            typeAndConfirm(dialog, typed);
            // Returns the result that the OK click left on the dialog.
            return dialog.result();
        });
    }

    void cancelNext()
    {
        seam_->dialogAnswers.enqueue([this](QDialog& dialog) {
            shownDialogs_ << shown(dialog);
            // The dialog's fields are left as shown, and Rejected is returned without touching
            // them.
            return int(QDialog::Rejected);
        });
    }

    static void choose(frmMain* w, const QString& caption)
    {
        // Sets the chooser's editable text rather than picking an index, so lower-case, misspelt
        // or blank-padded captions can be tried.
        w->cmbFilters->setEditText(caption);
    }

private slots:
    void initTestCase()
    {
        // Run once for the whole class, before the first test and its first window.
        modDoOrvask::doOrvask();
        modLanguages::setMessages();
        modVantrel::setDBPaths();
        modVantrel::createDatabase();
        modLanguages::createLanguageFiles();
    }

    void init()
    {
        // Each test starts with empty answer queues and an empty asked list, so unused answers
        // from a previous test never carry over.
        seam_ = std::make_unique<ScriptedInteraction>();
        shownDialogs_.clear();
    }

    void cleanup()
    {
        // The rename thread is stopped before its window is destroyed.
        if (window_)
            testsupport::stopThread(*window_->thrRename);
        window_.reset();
        seam_.reset();
        // The event loop is turned after the window and seam are gone, before the next test
        // starts.
        testsupport::turnEventLoop();
        // Clears the language data that a test may have loaded, such as German in the context menu
        // test.
        modLanguages::aLangData.clear();
    }

    // ---- Adding. ----

    void addAppendsTheRowOfEveryType_data()
    {
        QTest::addColumn<QString>("chooser");
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("row");
        // Each row's dialog column is what shown() records, and its row column is the second list
        // row after "Make upper case".
        QTest::newRow("change name") << "Change Name" << QStringList{"Holiday"}
                                     << "Change Name|Enter the new name:|" << "Change Name > Holiday";
        QTest::newRow("remove text, empty") << "Remove Text" << QStringList{}
                                            << "Remove Text|Enter the text to remove:|" << "Remove Text > ";
        // Blanks in the typed text are kept, so " pre " follows "> " and gives two spaces.
        QTest::newRow("prefix, blanks kept") << "Add prefix" << QStringList{" pre "}
                                             << "Add prefix|Enter the new prefix:|" << "Add prefix >  pre ";
        QTest::newRow("suffix") << "Add suffix" << QStringList{"_x"} << "Add suffix|Enter the new suffix:|"
                                << "Add suffix > _x";
        QTest::newRow("extension as typed") << "Change extension" << QStringList{"jpg"}
                                            << "Change extension|Enter the new extension:|"
                                            << "Change extension > jpg";
        // One leading dot is removed from the extension: ".jpg" becomes "jpg", "..x" becomes ".x"
        // and "." becomes empty.
        QTest::newRow("extension, one dot") << "Change extension" << QStringList{".jpg"}
                                            << "Change extension|Enter the new extension:|"
                                            << "Change extension > jpg";
        QTest::newRow("extension, two dots") << "Change extension" << QStringList{"..x"}
                                             << "Change extension|Enter the new extension:|"
                                             << "Change extension > .x";
        QTest::newRow("extension, lone dot") << "Change extension" << QStringList{"."}
                                             << "Change extension|Enter the new extension:|"
                                             << "Change extension > ";
        // With 250 before rows, the default pad is 3 and the default position is Suffix, which is
        // stored as "Position: 1".
        QTest::newRow("numbers, defaults") << "Add numbers" << QStringList{} << "Add numbers|1|3|1|Suffix"
                                           << "Add numbers > Start: 1 > Pad: 3 > Increment: 1 > Position: 1";
        QTest::newRow("numbers, typed") << "Add numbers" << QStringList{"7", "2", "5"} << "Add numbers|1|3|1|Suffix"
                                        << "Add numbers > Start: 7 > Pad: 2 > Increment: 5 > Position: 1";
        QTest::newRow("replace") << "Replace text" << QStringList{"IMG_", "Photo_"}
                                 << "Replace text|Enter the text to find:|Enter the replacement text:||"
                                 << "Replace text > Find: IMG_ > Replace: Photo_";
        // The tag dialog shows an empty format field and the Suffix default.
        QTest::newRow("audio tags") << "Audio tags" << QStringList{"[Artist]"} << "Audio tags||Suffix"
                                    << "Audio tags > Format: [Artist] > Position: 1";
        QTest::newRow("photo tags") << "Photo tags" << QStringList{"[Model]"} << "Photo tags||Suffix"
                                    << "Photo tags > Format: [Model] > Position: 1";
        // A caption typed in small letters is accepted and kept in the row exactly as typed.
        QTest::newRow("typed in small letters") << "add prefix" << QStringList{"a"}
                                                << "add prefix|Enter the new prefix:|" << "add prefix > a";
    }

    void addAppendsTheRowOfEveryType()
    {
        QFETCH(QString, chooser);
        QFETCH(QStringList, typed);
        QFETCH(QString, dialog);
        QFETCH(QString, row);
        frmMain* w = open();
        // 250 before rows keep the default pad at 3, as the pad table shows for counts below 1000.
        fillBefore(w, 250);
        w->lstFilters->AddRow(QStringLiteral("Make upper case"));
        confirmNext(typed);
        choose(w, chooser);
        w->cmdAddFilter->click();
        // Exactly one dialog was shown, and it showed exactly this text.
        QCOMPARE(shownDialogs_, QStringList{dialog});
        QCOMPARE(cells(w->lstFilters), QStringList({QStringLiteral("Make upper case"), row}));
        // Save and Clear follow the row count, and there are now two rows.
        QVERIFY(w->cmdSave->isEnabled());
        QVERIFY(w->cmdClear->isEnabled());
    }

    void addDateRowCarriesTheChosenDate()
    {
        frmMain* w = open();
        confirmNext();
        choose(w, QStringLiteral("Add date"));
        w->cmdAddFilter->click();
        // The date dialog has no fields in shown(), so the test checks the asked list instead.
        QCOMPARE(seam_->asked, QStringList{QStringLiteral("dialog: msgBoxDate")});
        // A confirmed new date row carries Type 0, Position 0, the format YYYY-MM-DD and today's
        // date.
        QCOMPARE(cells(w->lstFilters),
                 QStringList{QStringLiteral("Add date > Type: 0 > Position: 0 > Format: YYYY-MM-DD > Date: ")
                             + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))});
    }

    void typesWithoutParametersAreAppendedAtOnce()
    {
        frmMain* w = open();
        // Types without parameters open no dialog, so each click appends a row at once.
        for (int i = 0; i < 3; ++i) {
            choose(w, QStringLiteral("Make upper case"));
            w->cmdAddFilter->click();
        }
        choose(w, QStringLiteral("clear NAME"));
        // The key handler returns false for both keys; the cells check below shows that Return
        // added "clear NAME" and the keypad's Enter added nothing.
        QVERIFY(!w->cmbFilters_KeyDown(Qt::Key_Return));
        QVERIFY(!w->cmbFilters_KeyDown(Qt::Key_Enter)); // the keypad's Enter adds nothing
        QCOMPARE(cells(w->lstFilters), QStringList({"Make upper case", "Make upper case", "Make upper case",
                                                    "clear NAME"}));
        QVERIFY(seam_->asked.isEmpty());
    }

    // Keys typed into the chooser as a user types them, to the focus widget: Return adds the
    // typed type as the button does, and the combo box keeps the text; the keypad's Enter adds
    // nothing.
    void returnTypedInTheChooserAdds()
    {
        frmMain* w = open();
        // The window must be shown and active before the chooser can hold keyboard focus.
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w));
        // The filter chooser is on the tab at index 1, and it can take focus only while that tab
        // is showing.
        w->TabPanel1->setCurrentIndex(1);
        w->cmbFilters->setFocus();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->cmbFilters));
        const auto type = [](const QString& text) {
            // Ctrl+A selects the chooser's current text, so the typed caption replaces it instead
            // of being appended.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(QApplication::focusWidget(), text);
        };
        type(QStringLiteral("Make upper case"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(cells(w->lstFilters), QStringList{QStringLiteral("Make upper case")});
        // The chooser keeps the typed text after Return adds the row.
        QCOMPARE(w->cmbFilters->currentText(), QStringLiteral("Make upper case"));
        QVERIFY(w->cmdSave->isEnabled());

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(w->lstFilters->ListCount(), 1);

        // The answer is queued before Return, because the Add prefix dialog opens during the key
        // press.
        confirmNext({QStringLiteral("new")});
        type(QStringLiteral("Add prefix"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(shownDialogs_, QStringList{QStringLiteral("Add prefix|Enter the new prefix:|")});
        QCOMPARE(cells(w->lstFilters), QStringList({"Make upper case", "Add prefix > new"}));
    }

    void unknownCaptionsAddNothingAndFocusTheList_data()
    {
        QTest::addColumn<QString>("chooser");
        QTest::newRow("prompt") << "Please choose one...";
        QTest::newRow("empty") << "";
        // A trailing blank is not trimmed, so "Add prefix " matches no type.
        QTest::newRow("trailing blank") << "Add prefix ";
        QTest::newRow("misspelt") << "Add prefx";
    }

    void unknownCaptionsAddNothingAndFocusTheList()
    {
        QFETCH(QString, chooser);
        frmMain* w = open();
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w));
        choose(w, chooser);
        w->cmdAddFilter->click();
        QCOMPARE(w->lstFilters->ListCount(), 0);
        QVERIFY(seam_->asked.isEmpty());
        // An unknown caption moves the focus to the filter list, which needs the window to be
        // shown.
        QVERIFY(w->lstFilters->hasFocus());
        QVERIFY(!w->cmdSave->isEnabled());
    }

    void cancelAppendsNothingYetRunsTheEnablingRule()
    {
        frmMain* w = open();
        fillBefore(w, 2);
        // Rename is switched on by hand so the test can see the enabling rule turn it off.
        w->cmdRename->setEnabled(true);
        cancelNext();
        choose(w, QStringLiteral("Add prefix"));
        w->cmdAddFilter->click();
        QCOMPARE(w->lstFilters->ListCount(), 0);
        QVERIFY(!w->cmdSave->isEnabled());
        QVERIFY(!w->cmdClear->isEnabled());
        QVERIFY(!w->cmdRename->isEnabled()); // the enabling rule ran

        // With automatic testing on, files and a row, a cancelled add still starts a preview.
        w->lstFilters->AddRow(QStringLiteral("Make upper case"));
        // With automatic testing on, two before items and one filter row, a cancelled add starts a
        // preview, and the after list fills with 2 rows within 5000 ms.
        w->bAutoTest = true;
        cancelNext();
        w->cmdAddFilter->click();
        QVERIFY(platform::waitUntil([w] { return w->lstAfter->ListCount() == 2; }, 5000));
    }

    void defaultPadGrowsWithTheBeforeList_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("pad");
        // Before-row counts and their default pads, paired by index: 0 and 999 give 3, 1000 and
        // 9999 give 4, 10000 gives 5, and 100000 gives 10.
        const int rows[] = {0, 999, 1000, 9999, 10000, 100000};
        const char* pads[] = {"3", "3", "4", "4", "5", "10"};
        for (size_t i = 0; i < std::size(rows); ++i)
            QTest::addRow("%d rows", rows[i]) << rows[i] << QString::fromLatin1(pads[i]);
    }

    void defaultPadGrowsWithTheBeforeList()
    {
        QFETCH(int, rows);
        QFETCH(QString, pad);
        frmMain* w = open();
        fillBefore(w, rows);
        cancelNext();
        choose(w, QStringLiteral("Add numbers"));
        // addFilter is called directly; the cancelled dialog still records the pad it offered.
        w->addFilter();
        QCOMPARE(shownDialogs_, QStringList{QStringLiteral("Add numbers|1|%1|1|Suffix").arg(pad)});
    }

    void filterIndexIgnoresCaseAndTrimsNothing_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("type");
        // The caption lookup ignores letter case but trims nothing: "clear name" finds type 13,
        // while "Clear Name " with a blank finds nothing (-1).
        QTest::newRow("small letters") << "clear name" << 13;
        QTest::newRow("trailing blank") << "Clear Name " << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("prompt") << "Please choose one..." << -1;
        // "CHANGE NAME" is type 0, so index 0 is a real type and only -1 means not found.
        QTest::newRow("change name first") << "CHANGE NAME" << 0;
    }

    void filterIndexIgnoresCaseAndTrimsNothing()
    {
        QFETCH(QString, caption);
        QFETCH(int, type);
        frmMain* w = open();
        QCOMPARE(w->getFilterIndex(caption), type);
    }

    // ---- Editing. ----

    void editRebuildsTheRowInPlace_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("after");
        // The dialog shows the parameter trimmed ("pre"), and the rebuilt row keeps the caption's
        // letter case as stored.
        QTest::newRow("blanks trimmed, case of caption kept")
            << "add PREFIX >  pre " << QStringList{} << "add PREFIX|Enter the new prefix:|pre" << "add PREFIX > pre";
        // Parts after the first parameter are not shown, and the rebuilt row drops them.
        QTest::newRow("extra parts dropped") << "Add suffix > a > b" << QStringList{}
                                             << "Add suffix|Enter the new suffix:|a" << "Add suffix > a";
        // The stored "jpg" is shown as is; the typed "..png" loses one dot, giving ".png".
        QTest::newRow("extension loses one dot") << "Change extension > jpg" << QStringList{"..png"}
                                                 << "Change extension|Enter the new extension:|jpg"
                                                 << "Change extension > .png";
        // The label "Begin:" is read like "Start:", and the rebuilt row writes the standard
        // labels.
        QTest::newRow("labels not checked; pad goes in its own field")
            << "Add numbers > Begin: 5 > Pad: 2 > Increment: 3 > Position: 0" << QStringList{}
            << "Add numbers|5|2|3|Prefix" << "Add numbers > Start: 5 > Pad: 2 > Increment: 3 > Position: 0";
        // A position that is not "1" opens the dialog with Prefix, and the row is rebuilt as
        // "Position: 0".
        QTest::newRow("position x reads as prefix")
            << "Add numbers > Start: 1 > Pad: 3 > Increment: 1 > Position: x" << QStringList{}
            << "Add numbers|1|3|1|Prefix" << "Add numbers > Start: 1 > Pad: 3 > Increment: 1 > Position: 0";
        QTest::newRow("empty replacement") << "Replace text > Find: a > Replace: " << QStringList{}
                                           << "Replace text|Enter the text to find:|Enter the replacement text:|a|"
                                           << "Replace text > Find: a > Replace: ";
        // A parameter with no blank after its colon is still read and is rebuilt with the blank.
        QTest::newRow("preset format without blank") << "Photo tags > Format:[Model] > Position: 0"
                                                     << QStringList{} << "Photo tags|[Model]|Prefix"
                                                     << "Photo tags > Format: [Model] > Position: 0";
    }

    void editRebuildsTheRowInPlace()
    {
        QFETCH(QString, row);
        QFETCH(QStringList, typed);
        QFETCH(QString, dialog);
        QFETCH(QString, after);
        frmMain* w = open();
        addRows(w->lstFilters, {QStringLiteral("Make upper case"), row, QStringLiteral("Clear Name")});
        // Row 1 is selected, and Edit is enabled by hand because clicking a disabled button does
        // nothing.
        w->lstFilters->setListIndex(1);
        w->cmdEdit->setEnabled(true);
        confirmNext(typed);
        w->cmdEdit->click();
        QCOMPARE(shownDialogs_, QStringList{dialog});
        QCOMPARE(cells(w->lstFilters), QStringList({QStringLiteral("Make upper case"), after, QStringLiteral("Clear Name")}));
        // After the edit, Edit stays enabled and the edited row stays selected.
        QVERIFY(w->cmdEdit->isEnabled());
        QVERIFY(w->lstFilters->Selected(1));
    }

    void editTakesTheFirstSelectedRowAndCancelKeepsIt()
    {
        frmMain* w = open();
        addRows(w->lstFilters, {QStringLiteral("Add prefix > a"), QStringLiteral("Add suffix > b > c"),
                                QStringLiteral("Add prefix > d")});
        // With rows 1 and 2 selected, editing uses row 1, the first selected row.
        w->lstFilters->setSelected(1, true);
        w->lstFilters->setSelected(2, true);
        cancelNext();
        w->cmdEdit_Action();
        QCOMPARE(shownDialogs_, QStringList{QStringLiteral("Add suffix|Enter the new suffix:|b")});
        // Cancel leaves the row exactly as stored, including the extra part that a confirmed edit
        // would drop.
        QCOMPARE(w->lstFilters->List(1), QStringLiteral("Add suffix > b > c"));
        QVERIFY(w->cmdSave->isEnabled()); // Save and Clear follow the row count also after Cancel
    }

    void editDateRowStartsFromItsValues()
    {
        frmMain* w = open();
        // A confirmed edit with no change gives back the date row's own type, position, format and
        // date.
        w->lstFilters->AddRow(QStringLiteral("Add date > Type: 3 > Position: 1 > Format: DD.MM.YYYY > Date: 24.09.2012"));
        w->lstFilters->setListIndex(0);
        confirmNext();
        w->cmdEdit_Action();
        QCOMPARE(seam_->asked, QStringList{QStringLiteral("dialog: msgBoxDate")});
        QCOMPARE(w->lstFilters->List(0),
                 QStringLiteral("Add date > Type: 3 > Position: 1 > Format: DD.MM.YYYY > Date: 24.09.2012"));
    }

    void rowsThatCannotFillADialogOpenNone_data()
    {
        QTest::addColumn<QString>("row");
        QTest::newRow("caption only") << "Make title case";
        QTest::newRow("unknown caption") << "Umbenennen > x";
        // Add numbers needs more parts than Start and Pad.
        QTest::newRow("too few parts") << "Add numbers > Start: 1 > Pad: 3";
        // "Find a" has no colon, so its value cannot be read.
        QTest::newRow("label without colon") << "Replace text > Find a > Replace: b";
        // A type that takes a parameter but has no " > " part opens no dialog.
        QTest::newRow("parameter type without parts") << "Add prefix";
    }

    void rowsThatCannotFillADialogOpenNone()
    {
        QFETCH(QString, row);
        frmMain* w = open();
        fillBefore(w, 1);
        w->lstFilters->AddRow(row);
        w->lstFilters->setListIndex(0);
        w->cmdRename->setEnabled(true);
        w->cmdEdit_Action();
        QVERIFY(seam_->asked.isEmpty());
        QCOMPARE(w->lstFilters->List(0), row);
        QVERIFY(!w->cmdRename->isEnabled()); // the enabling rule still ran
    }

    // No row is selected, because AddRow selects nothing here.
    void editWithNothingSelectedDoesNothing()
    {
        frmMain* w = open();
        w->lstFilters->AddRow(QStringLiteral("Add prefix > a"));
        w->cmdRename->setEnabled(true);
        w->cmdEdit_Action();
        QVERIFY(seam_->asked.isEmpty());
        QVERIFY(w->cmdRename->isEnabled()); // not even the enabling rule
    }

    // ---- Moving, removing, the context menu. ----

    void movesCarrySelectedRowsOnePlace_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QString>("order");
        // Each selected row swaps with its neighbour: selecting B and D and moving up gives BADCE,
        // and moving down gives ACBED.
        QTest::newRow("B and D up") << QList<int>{1, 3} << true << "BADCE";
        QTest::newRow("B and D down") << QList<int>{1, 3} << false << "ACBED";
        // Adjacent selected rows move together: B and C up gives BCADE.
        QTest::newRow("B and C up as a block") << QList<int>{1, 2} << true << "BCADE";
        // If a selected row is already at the edge in the direction of the move, no row moves, not
        // even C.
        QTest::newRow("first selected blocks up") << QList<int>{0, 2} << true << "ABCDE";
        QTest::newRow("last selected blocks down") << QList<int>{2, 4} << false << "ABCDE";
        QTest::newRow("nothing selected") << QList<int>{} << true << "ABCDE";
    }

    void movesCarrySelectedRowsOnePlace()
    {
        QFETCH(QList<int>, selected);
        QFETCH(bool, up);
        QFETCH(QString, order);
        frmMain* w = open();
        fillBefore(w, 1);
        const QStringList rows{"A", "B", "C", "D", "E"};
        addRows(w->lstFilters, rows);
        for (int row : selected)
            w->lstFilters->setSelected(row, true);
        // Rename is switched on by hand so the check below can show that the move ran the enabling
        // rule.
        w->cmdRename->setEnabled(true);
        if (up)
            w->cmdUp1->click();
        else
            w->cmdDown1->click();
        QCOMPARE(cells(w->lstFilters).join(QString()), order);
        // The selection follows the moved rows; sorted by letter, it must equal the originally
        // selected rows.
        QStringList stillSelected, expected;
        for (int i = 0; i < 5; ++i)
            if (w->lstFilters->Selected(i))
                stillSelected << w->lstFilters->List(i);
        for (int row : selected)
            expected << rows[row];
        std::sort(stillSelected.begin(), stillSelected.end());
        QCOMPARE(stillSelected, expected);
        QVERIFY(!w->cmdRename->isEnabled());
    }

    void aRowHoldingTheFlagSeparatorMovesWhole()
    {
        frmMain* w = open();
        // The "|||" inside a row is plain text to the list, and the row moves as one string.
        addRows(w->lstFilters, {QStringLiteral("Add prefix > a|||1"), QStringLiteral("Add suffix > b|||0")});
        w->lstFilters->setSelected(1, true);
        w->MoveUp1();
        QCOMPARE(cells(w->lstFilters), QStringList({"Add suffix > b|||0", "Add prefix > a|||1"}));
        // The selection moves with the row to index 0.
        QVERIFY(w->lstFilters->Selected(0));
        QVERIFY(!w->lstFilters->Selected(1));
    }

    void removingTheOnlyRowDisablesItsButtons()
    {
        frmMain* w = open();
        fillBefore(w, 1);
        w->lstFilters->AddRow(QStringLiteral("Make upper case"));
        // The button rules are run directly, so the test starts with Save, Clear and Test
        // reflecting one row.
        w->setFilterButtons();
        w->checkToolbar();
        w->cmdEdit->setEnabled(true);
        QVERIFY(w->cmdTest->isEnabled());
        w->lstFilters->setListIndex(0);
        w->cmdDelFilter->click();
        QCOMPARE(w->lstFilters->ListCount(), 0);
        QVERIFY(!w->cmdSave->isEnabled());
        QVERIFY(!w->cmdClear->isEnabled());
        QVERIFY(!w->cmdEdit->isEnabled());
        QVERIFY(!w->cmdTest->isEnabled());

        // Removing adjacent rows removes both; with rows left Save and Clear stay, Edit goes.
        addRows(w->lstFilters, {"A", "B", "C", "D"});
        w->setFilterButtons();
        w->cmdEdit->setEnabled(true);
        w->lstFilters->setSelected(1, true);
        w->lstFilters->setSelected(2, true);
        // Rows 1 and 2 are removed together, which leaves A and D.
        w->DelSelected1();
        QCOMPARE(cells(w->lstFilters), QStringList({"A", "D"}));
        QVERIFY(w->cmdSave->isEnabled());
        QVERIFY(w->cmdClear->isEnabled());
        QVERIFY(!w->cmdEdit->isEnabled());
    }

    void contextMenuRunsTheRowCommandsInEveryLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("upText");
        QTest::newRow("English") << "English - English" << "Move up";
        QTest::newRow("German") << "German - Deutsch" << "Nach oben";
    }

    void contextMenuRunsTheRowCommandsInEveryLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, upText);
        // The language is loaded before the window is built, so the window and the captions come
        // from it.
        modLanguages::LoadLang(language);
        frmMain* w = open();
        const QString up = modLanguages::getCaption(QStringLiteral("MSG_MOVEUP"));
        const QString down = modLanguages::getCaption(QStringLiteral("MSG_MOVEDOWN"));
        const QString remove = modLanguages::getCaption(QStringLiteral("MSG_REMOVESELECTED"));
        // The loaded language really took effect, since the Move up caption matches the expected
        // text.
        QCOMPARE(up, upText);

        QMenu menu;
        // The menu must hold exactly Move up, Move down and Remove selected, in that order, in
        // each language.
        w->lstFilters_ConstructContextualMenu(menu, 0, 0);
        const QList<QAction*> items = menu.actions();
        QCOMPARE(items.size(), 3);
        QCOMPARE(QStringList({items[0]->text(), items[1]->text(), items[2]->text()}), QStringList({up, down, remove}));

        addRows(w->lstFilters, {"A", "B", "C"});
        w->setFilterButtons();
        w->lstFilters->setSelected(1, true);
        // Actions are passed back as the menu's own objects; with B selected, up gives BAC, down
        // gives ABC again, and remove deletes B.
        w->lstFilters_ContextualMenuAction(*items[0]);
        QCOMPARE(cells(w->lstFilters), QStringList({"B", "A", "C"}));
        w->lstFilters_ContextualMenuAction(*items[1]);
        QCOMPARE(cells(w->lstFilters), QStringList({"A", "B", "C"}));
        w->lstFilters_ContextualMenuAction(*items[2]);
        QCOMPARE(cells(w->lstFilters), QStringList({"A", "C"}));

        // An item the menu did not make runs nothing.
        QAction stranger(up);
        w->lstFilters->setSelected(1, true);
        w->lstFilters_ContextualMenuAction(stranger);
        QCOMPARE(cells(w->lstFilters), QStringList({"A", "C"}));
        // English is loaded again so that later tests start from it.
        modLanguages::LoadLang(QStringLiteral("English - English"));
    }

    // A filter-set file with a 5 MB filter row: the row loads whole, stays whole once the list
    // has drawn it (a cell draws only what it shows, see the list control's tests), and counts
    // for the Save and Clear buttons like any row.
    void aFiveMegabyteRowLoadsWhole()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("long.act"));
        // 13 characters of "Add prefix > " followed by 5,242,880 copies of x.
        const QString row = QStringLiteral("Add prefix > ") + QString(5 * 1024 * 1024, u'x');
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // The file holds two rows, one per line, written in UTF-8.
        QVERIFY(out.write((QStringLiteral("Make upper case\n") + row + QStringLiteral("\n")).toUtf8()) > 0);
        out.close();
        frmMain* w = open();
        // The load command's file chooser answers with this file instead of asking the user.
        seam_->openAnswers.enqueue(QStringList{file});
        w->cmdLoad_Action();
        QCOMPARE(w->lstFilters->ListCount(), 2);
        QCOMPARE(w->lstFilters->List(1), row);
        w->lstFilters->setListIndex(1);
        // Flushing the model and grabbing the widget make the list draw the long row before it is
        // read back.
        w->lstFilters->listModel()->flush();
        QVERIFY(!w->lstFilters->grab().isNull());
        QCOMPARE(w->lstFilters->List(1), row);
        QVERIFY(w->cmdSave->isEnabled());
        QVERIFY(w->cmdClear->isEnabled());
    }
};

// QTEST_MAIN builds a full application, which the frmMain widgets and real key presses need.
QTEST_MAIN(tst_FilterList)
#include "tst_filterlist.moc"
