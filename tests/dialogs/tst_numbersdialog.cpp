// The numbering dialog: its design state and control order, RunDialog's argument order against
// the result's, the position buttons (a stored position other than 0 counts as the suffix), the
// digits-only key filter, an OK that checks nothing, Cancel and the close box, a fresh instance
// per run, the real modal run, keys pressed right after opening, and its texts.

#include "DialogTesting.h"
#include "ScriptedInteraction.h"

#include "dialogs/msgBoxNumbers.h"
#include "lang/LanguageFiles.h"
#include "lang/modLanguages.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace {

// The cast is unchecked; it holds only because every queued answer and modal hook in this file is
// reached through a RunDialog call on msgBoxNumbers.
msgBoxNumbers& numbers(QDialog& dialog)
{
    return static_cast<msgBoxNumbers&>(dialog);
}

// A run titled "t", given the pad, start and increment texts and the position.
QStringList run(const char* pad, const char* start, const char* increment, qint32 position)
{
    // The helper takes pad before start, as RunDialog does, but the result lists start first. So
    // run("3", "1", "1", 1) passes pad "3", start "1" and increment "1", and an OK with no changes
    // returns {"1", "3", "1", "1"}.
    return msgBoxNumbers::instance()->RunDialog(QStringLiteral("t"), QString::fromUtf8(pad),
                                                QString::fromUtf8(start), QString::fromUtf8(increment), position);
}

} // namespace

class NumbersDialogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        testsupport::startLanguages();
    }

    // Closes any dialog a failed test left open, then turns the event loop so work queued by the
    // close finishes before the next test calls instance().
    void cleanup()
    {
        if (msgBoxNumbers* d = msgBoxNumbers::existing())
            d->close();
        testsupport::turnEventLoop();
    }

    void accessorAloneGivesTheDesignedDialog()
    {
        msgBoxNumbers* d = msgBoxNumbers::instance();
        QCOMPARE(d->objectName(), QStringLiteral("msgBoxNumbers"));
        QCOMPARE(d->windowKey(), QStringLiteral("msgBoxNumbers"));
        // The size is fixed at 406 by 199: equal minimum and maximum sizes leave nothing to
        // resize.
        QCOMPARE(d->size(), QSize(406, 199));
        QCOMPARE(d->minimumSize(), d->maximumSize());
        QCOMPARE(d->windowTitle(), QStringLiteral("Untitled"));
        // "radPos#1" is the second element of the radPos array; the expected order puts the two
        // buttons before the three fields.
        QCOMPARE(testsupport::controlOrder(d),
                 QStringList({"cmdCancel", "cmdOK", "GroupBox1", "radPos", "radPos#1", "lblStartNum", "txtStart",
                              "txtPad", "lblPad", "txtIncrement", "lblInc"}));
        QCOMPARE(d->lblStartNum->text(), QStringLiteral("Start:"));
        QCOMPARE(d->lblPad->text(), QStringLiteral("Zero Pad:"));
        QCOMPARE(d->lblInc->text(), QStringLiteral("Increment:"));
        QCOMPARE(d->txtStart->text(), QStringLiteral("1"));
        QCOMPARE(d->txtPad->text(), QStringLiteral("3"));
        QCOMPARE(d->txtIncrement->text(), QStringLiteral("1"));
        QCOMPARE(d->GroupBox1->title(), QStringLiteral("Position"));
        QCOMPARE(d->radPos[0]->text(), QStringLiteral("Prefix"));
        QCOMPARE(d->radPos[1]->text(), QStringLiteral("Suffix"));
        QCOMPARE(d->radPos[0]->parentWidget(), static_cast<QWidget*>(d->GroupBox1));
        QVERIFY(!d->radPos[0]->isChecked() && d->radPos[1]->isChecked());
        // The designed position is the suffix: iNumPos 1 agrees with the second button being the
        // checked one.
        QCOMPARE(d->iNumPos, 1);
        // Neither button is a default, so Return in the dialog presses neither;
        // fieldsTakeTypedDigitsOnly relies on this when it checks that Return leaves the dialog
        // open.
        for (QPushButton* button : {d->cmdOK, d->cmdCancel})
            QVERIFY(!button->isDefault() && !button->autoDefault());
        // The numbering dialog's opening gives no control the focus: the dialog keeps it.
        QCOMPARE(d->focusWidget(), d);
        // The three fields stand side by side, each 111 pixels wide.
        QCOMPARE(d->txtStart->width(), 111);
        // The start, pad and increment fields sit left to right on one row, the reverse of pad's
        // place before start in RunDialog's arguments.
        QVERIFY(d->txtStart->x() < d->txtPad->x() && d->txtPad->x() < d->txtIncrement->x());
        QCOMPARE(d->txtStart->y(), d->txtIncrement->y());
    }

    void runShowsTheArgumentsAndReturnsStartFirst()
    {
        ScriptedInteraction seam;
        QString shown;
        // The queued answer runs in place of the modal loop. It records what the dialog shows,
        // clicks OK and hands back the dialog's result code.
        seam.dialogAnswers.enqueue([&](QDialog& dialog) {
            msgBoxNumbers& d = numbers(dialog);
            shown = QStringList{d.windowTitle(), d.txtStart->text(), d.txtPad->text(), d.txtIncrement->text(),
                                d.radPos[0]->isChecked() ? QStringLiteral("Prefix") : QStringLiteral("Suffix")}
                        .join(QLatin1Char('|'));
            d.cmdOK->click();
            return d.result();
        });
        // Pad comes before start among the arguments, start first in the result.
        QCOMPARE(msgBoxNumbers::instance()->RunDialog(QStringLiteral("Add numbers"), QStringLiteral("4"),
                                                      QStringLiteral("10"), QStringLiteral("5"), 0),
                 QStringList({"10", "4", "5", "0"}));
        QCOMPARE(shown, QStringLiteral("Add numbers|10|4|5|Prefix"));
        // Exactly one dialog was asked for, named by its window key.
        QCOMPARE(seam.asked, QStringList{QStringLiteral("dialog: msgBoxNumbers")});
    }

    void positionFollowsTheButtons_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QString>("returned");
        // Each row gives the stored position, the button indexes clicked in turn and the expected
        // fourth result string.
        QTest::newRow("suffix, no click") << 1 << QList<int>{} << QStringLiteral("1");
        QTest::newRow("suffix, then Prefix") << 1 << QList<int>{0} << QStringLiteral("0");
        QTest::newRow("suffix, Prefix, Suffix") << 1 << QList<int>{0, 1} << QStringLiteral("1");
        QTest::newRow("prefix, then Suffix") << 0 << QList<int>{1} << QStringLiteral("1");
        // Any stored position other than 0 opens on the suffix: 5 and -1 both return "1" with no
        // click.
        QTest::newRow("stored 5 counts as suffix") << 5 << QList<int>{} << QStringLiteral("1");
        QTest::newRow("stored -1 counts as suffix") << -1 << QList<int>{} << QStringLiteral("1");
    }
    void positionFollowsTheButtons()
    {
        QFETCH(int, position);
        QFETCH(QList<int>, clicks);
        QFETCH(QString, returned);
        ScriptedInteraction seam;
        bool oneSelected = false;
        seam.dialogAnswers.enqueue([&](QDialog& dialog) {
            msgBoxNumbers& d = numbers(dialog);
            // Besides one button checked, this indexes radPos by iNumPos, so it also requires the
            // opening to have brought a stored 5 or -1 to 0 or 1.
            oneSelected = d.radPos[0]->isChecked() != d.radPos[1]->isChecked()
                          && d.radPos[d.iNumPos]->isChecked();
            // The last button clicked decides the result. For example {0, 1} ends on Suffix and
            // returns "1".
            for (int index : clicks)
                testsupport::clickIndicator(d.radPos[index]);
            d.cmdOK->click();
            return d.result();
        });
        const QStringList result = run("3", "1", "1", position);
        QVERIFY(oneSelected);
        // An OK always returns four strings, the position last.
        QCOMPARE(result.size(), 4);
        QCOMPARE(result.at(3), returned);
    }

    void fieldsTakeTypedDigitsOnly()
    {
        ScriptedInteraction seam;
        QStringList after;
        bool stayedOpen = false;
        seam.dialogAnswers.enqueue([&](QDialog& dialog) {
            msgBoxNumbers& d = numbers(dialog);
            for (QLineEdit* field : {d.txtStart, d.txtPad, d.txtIncrement}) {
                // Each field starts at its designed value ("1", "3", "1") with the insertion point
                // at the end.
                field->setCursorPosition(field->text().size());
                // Only the 7 and the 9 get through, so "1" becomes "179".
                QTest::keyClicks(field, QStringLiteral("a 7-x.9"));
                // Backspace, Delete, Left and Home are swallowed too: the text stays "179" and the
                // insertion point stays at the end, so the later 5 appends.
                for (Qt::Key key : {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Left, Qt::Key_Home, Qt::Key_Return,
                                    Qt::Key_Enter, Qt::Key_Escape})
                    QTest::keyClick(field, key);
                // A trailing 5 gives "1795", "3795" and "1795", the values recorded in after.
                QTest::keyClick(field, Qt::Key_5);
                after << field->text();
            }
            // A wrong number is mended by selecting it and typing digits over it.
            d.txtPad->setFocus();
            // Ctrl+A selects the whole pad text so the typed "2" replaces "3795" outright; editing
            // keys cannot remove digits.
            QTest::keyClick(d.txtPad, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(d.txtPad, QStringLiteral("2"));
            after << d.txtPad->text();
            // Neither Escape nor Return ends the dialog, which stayedOpen records before OK is
            // clicked.
            QTest::keyClick(&d, Qt::Key_Escape);
            QTest::keyClick(&d, Qt::Key_Return);
            stayedOpen = !d.hasEnded();
            d.cmdOK->click();
            return d.result();
        });
        QCOMPARE(run("3", "1", "1", 1), QStringList({"1795", "2", "1795", "1"}));
        QCOMPARE(after, QStringList({"1795", "3795", "1795", "2"}));
        QVERIFY(stayedOpen);
    }

    void okChecksNothing()
    {
        ScriptedInteraction seam;
        seam.dialogAnswers.enqueue([](QDialog& dialog) {
            msgBoxNumbers& d = numbers(dialog);
            // setText bypasses the key filter, so OK returns the letters unchecked and shows no
            // message.
            d.txtIncrement->setText(QStringLiteral("a:b>")); // a paste is not filtered
            d.cmdOK->click();
            return d.result();
        });
        // Empty pad and start come back empty. The blank in " 2" never reaches the result because
        // the increment is replaced first.
        QCOMPARE(run("", "", " 2", 1), QStringList({"", "", "a:b>", "1"}));
        QVERIFY(seam.messages.isEmpty());
    }

    void cancelAndCloseBoxReturnNothing()
    {
        ScriptedInteraction seam;
        // The first answer edits the start field and then cancels; the second switches to Prefix
        // and uses the close box. Neither edit shows in a result.
        seam.dialogAnswers.enqueue([](QDialog& dialog) {
            msgBoxNumbers& d = numbers(dialog);
            d.txtStart->setText(QStringLiteral("99"));
            d.cmdCancel->click();
            return d.result();
        });
        seam.dialogAnswers.enqueue([](QDialog& dialog) {
            testsupport::clickIndicator(numbers(dialog).radPos[0]);
            dialog.close();
            return dialog.result();
        });
        // Each pass takes the next queued answer in order. Both give an empty list and leave no
        // instance behind.
        for (int attempt = 0; attempt < 2; ++attempt) {
            QCOMPARE(run("3", "1", "1", 1), QStringList());
            QVERIFY(!msgBoxNumbers::existing());
        }
    }

    void secondRunStartsFresh()
    {
        ScriptedInteraction seam;
        seam.dialogAnswers.enqueue([](QDialog& dialog) {
            testsupport::clickIndicator(numbers(dialog).radPos[0]);
            numbers(dialog).cmdOK->click();
            return dialog.result();
        });
        // The first run ends on Prefix ("0"). The instance made afterwards is new and shows the
        // designed suffix and start "1", not that run's state.
        QCOMPARE(run("3", "1", "1", 1).value(3), QStringLiteral("0"));
        msgBoxNumbers* second = msgBoxNumbers::instance();
        QCOMPARE(second->iNumPos, 1);
        QVERIFY(second->radPos[1]->isChecked());
        QCOMPARE(second->txtStart->text(), QStringLiteral("1"));
    }

    // The real modal run: exec, no scripted seam.
    void desktopRun()
    {
        // The hook runs once exec shows the dialog and uses real mouse events; it clicks no button
        // twice.
        testsupport::onNextModal([](QDialog& dialog) {
            msgBoxNumbers& d = numbers(dialog);
            testsupport::clickIndicator(d.radPos[0]);
            QTest::mouseClick(d.cmdOK, Qt::LeftButton);
        });
        // Pad 2, start 7, increment 3, stored suffix, then Prefix clicked: {"7", "2", "3", "0"}.
        QCOMPARE(run("2", "7", "3", 1), QStringList({"7", "2", "3", "0"}));
        QVERIFY(!msgBoxNumbers::existing());

        testsupport::onNextModal([](QDialog& dialog) {
            QTest::mouseClick(numbers(dialog).cmdCancel, Qt::LeftButton);
        });
        // Cancel returns an empty list whatever the stored position.
        QCOMPARE(run("2", "7", "3", 0), QStringList());

        testsupport::onNextModal([](QDialog& dialog) { numbers(dialog).cmdOK->click(); });
        // An untouched OK returns the arguments in result order with the stored position 1.
        QCOMPARE(run("1", "1", "1", 1), QStringList({"1", "1", "1", "1"}));
    }

    // Right after opening the dialog itself holds the focus: Space presses no Cancel, the arrows
    // switch no position, letters and digits land in no field, and Tab moves into the start field.
    void keysRightAfterOpeningChangeNothing()
    {
        testsupport::OpeningKeys seen;
        // The keys are pressed at opening and recorded into seen; the lambda then closes the run
        // with OK.
        testsupport::pressKeysAtOpening(seen, [](QDialog& dialog) { numbers(dialog).cmdOK->click(); });
        // An unchanged result shows that none of the keys reached a field or a button.
        QCOMPARE(run("4", "10", "5", 0), QStringList({"10", "4", "5", "0"}));
        QCOMPARE(seen.focusAtOpening, QStringLiteral("msgBoxNumbers"));
        QVERIFY(seen.stayedOpen);
        QCOMPARE(seen.focusAfterTab, QStringLiteral("txtStart"));
    }

    void textsFollowTheLanguageAndFit_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("texts"); // start label, prefix, suffix, Cancel
        // Each row names a language as LoadLang expects it and gives the start label, Prefix,
        // Suffix and Cancel texts.
        QTest::newRow("en") << QStringLiteral("English - English")
                            << QStringList{"Start:", "Prefix", "Suffix", "Cancel"};
        QTest::newRow("de") << QStringLiteral("German - Deutsch")
                            << QStringList{"Startwert:", "Präfix", "Suffix", "Abbrechen"};
        QTest::newRow("fr") << QStringLiteral("French - Français")
                            << QStringList{"Début :", "Préfixe", "Suffixe", "Annuler"};
        QTest::newRow("es") << QStringLiteral("Spanish - Español")
                            << QStringList{"Inicio:", "Prefijo", "Sufijo", "Cancelar"};
    }
    void textsFollowTheLanguageAndFit()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, texts);
        // The language is loaded before instance(), and cleanup closed the previous dialog, so the
        // dialog made next is built under it.
        modLanguages::LoadLang(language);
        msgBoxNumbers* d = msgBoxNumbers::instance();
        QCOMPARE((QStringList{d->lblStartNum->text(), d->radPos[0]->text(), d->radPos[1]->text(),
                              d->cmdCancel->text()}),
                 texts);
        // Fields keep their own texts.
        QCOMPARE(d->txtPad->text(), QStringLiteral("3"));
        // No translated text may be cut off by its control.
        QCOMPARE(testsupport::clippedTexts(d), QStringList());
        d->close();
        // English is restored so the next data row starts from the designed texts.
        modLanguages::LoadLang(QStringLiteral("English - English"));
    }
};

// QTEST_MAIN builds the application and runs the private slots in declared order. The moc include
// supplies the Q_OBJECT code for this class, which is defined in a source file.
QTEST_MAIN(NumbersDialogTest)
#include "tst_numbersdialog.moc"
