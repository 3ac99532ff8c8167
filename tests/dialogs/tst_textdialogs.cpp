// The one-text and the find-and-replace dialogs, and with them the frame every filter dialog
// shares: the accessor and its fresh instance per run, RunDialog's arguments and result, the OK
// rule with its refusal message, Cancel and the close box, Return and Escape, translation, and
// the real modal run with no scripted seam.

#include "DialogTesting.h"
#include "ScriptedInteraction.h"

#include "dialogs/msgBoxTextSingle.h"
#include "dialogs/msgboxTextDouble.h"
#include "lang/LanguageFiles.h"
#include "lang/modLanguages.h"
#include "platform/Threads.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

namespace {

// Returns the current language's caption for MSG_RENAME15. The tests compare each refusal message
// the seam records against it, so it must be read after the languages are loaded.
QString refusal()
{
    return modLanguages::getCaption(QStringLiteral("MSG_RENAME15"));
}

// Unchecked downcast from the QDialog the seam or modal hook hands over. Each caller must already
// know which of the two dialogs is running, because a mismatched type is not caught here.
template <class Dialog>
Dialog& as(QDialog& dialog)
{
    return static_cast<Dialog&>(dialog);
}

// The dialog of the row: "single" the one-text dialog, "double" the find-and-replace dialog.
FilterDialog* dialogOf(const QString& which)
{
    // Any value other than "single" falls through to the find-and-replace dialog, so a misspelled
    // row name tests the double dialog without any error.
    if (which == QLatin1String("single"))
        return msgBoxTextSingle::instance();
    return msgboxTextDouble::instance();
}

// Looks a push button up by object name. The tests dereference the result directly, so a renamed
// button turns into a crash rather than a failed comparison.
QPushButton* button(const QWidget* dialog, const char* name)
{
    return dialog->findChild<QPushButton*>(QString::fromLatin1(name));
}

// Argument order is prompt, window title, then the field's starting text. For example,
// runSingle("Enter the new name:", "Change Name", "old") shows the title "Change Name", the label
// "Enter the new name:" and the field "old".
QStringList runSingle(const char* caption, const char* title, const char* text)
{
    return msgBoxTextSingle::instance()->RunDialog(QString::fromUtf8(caption), QString::fromUtf8(title),
                                                   QString::fromUtf8(text));
}

// The first caption goes to txtCaption and the second to txtCaption1; text1 and text2 prefill
// EditField1 and EditField2. The result list keeps that same field order.
QStringList runDouble(const char* caption1, const char* caption2, const char* title, const char* text1,
                      const char* text2)
{
    return msgboxTextDouble::instance()->RunDialog(QString::fromUtf8(caption1), QString::fromUtf8(caption2),
                                                   QString::fromUtf8(title), QString::fromUtf8(text1),
                                                   QString::fromUtf8(text2));
}

} // namespace

// Each slot drives a dialog through RunDialog, answering it either through a ScriptedInteraction
// seam or through a hook on the real modal run. The answer lambda returns the dialog's result
// code.
class TextDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        testsupport::startLanguages();
        // A missing caption would make refusal() empty, and every later comparison of a message
        // text would then match an empty string without proving anything.
        QVERIFY(!refusal().isEmpty());
    }

    // existing() only reports a live dialog and never creates one. Turning the event loop
    // afterwards lets the deferred deletion of a closed dialog happen before the next test asks
    // for an instance.
    void cleanup()
    {
        // No dialog outlives its test.
        if (FilterDialog* d = msgBoxTextSingle::existing())
            d->close();
        if (FilterDialog* d = msgboxTextDouble::existing())
            d->close();
        testsupport::turnEventLoop();
    }

    // Both dialogs are 600 wide; only the height differs (112 against 161), because the second
    // pair of label and field adds 49 pixels. The control lists are object names in the order
    // controlOrder reports them.
    void accessorAloneGivesTheDesignedDialog_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QStringList>("controls");
        QTest::newRow("one text") << QStringLiteral("single") << QSize(600, 112)
                                  << QStringList{"txtCaption", "EditField1", "cmdOK", "cmdCancel"};
        QTest::newRow("find and replace")
            << QStringLiteral("double") << QSize(600, 161)
            << QStringList{"txtCaption", "EditField1", "txtCaption1", "EditField2", "cmdOK", "cmdCancel"};
    }
    void accessorAloneGivesTheDesignedDialog()
    {
        QFETCH(QString, which);
        QFETCH(QSize, size);
        QFETCH(QStringList, controls);
        FilterDialog* d = dialogOf(which);
        // QPointer clears itself when the dialog is deleted. This is what shows whether closing
        // really disposed of this instance.
        QPointer<FilterDialog> first = d;
        QCOMPARE(d->objectName(), which == QLatin1String("single") ? QStringLiteral("msgBoxTextSingle")
                                                                    : QStringLiteral("msgboxTextDouble"));
        // The accessor only builds the dialog: it stays hidden with its designed placeholder texts
        // until RunDialog fills and runs it.
        QVERIFY(!d->isVisible());
        QCOMPARE(d->windowTitle(), QStringLiteral("Untitled"));
        // Size, minimum and maximum are all equal, so the dialog cannot be resized; the missing
        // maximize hint matches that.
        QCOMPARE(d->size(), size);
        QCOMPARE(d->minimumSize(), size);
        QCOMPARE(d->maximumSize(), size);
        QVERIFY(d->windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(d->windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(d->windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(testsupport::controlOrder(d), controls);
        for (QLabel* label : d->findChildren<QLabel*>())
            QCOMPARE(label->text(), QStringLiteral("Caption"));
        for (QLineEdit* field : d->findChildren<QLineEdit*>()) {
            QVERIFY(field->text().isEmpty());
            QVERIFY(field->placeholderText().isEmpty());
            QVERIFY(field->inputMask().isEmpty());
            QCOMPARE(field->echoMode(), QLineEdit::Normal);
            // QLineEdit's stock limit is 32767 characters, so this checks the limit was raised far
            // enough not to cut long names.
            QVERIFY(field->maxLength() > 1000000);
        }
        QCOMPARE(button(d, "cmdOK")->text(), QStringLiteral("OK"));
        QCOMPARE(button(d, "cmdCancel")->text(), QStringLiteral("Cancel"));
        // With no default or auto-default button, QDialog does not turn Return into a button
        // press. The Return handling tested later therefore has to come from the dialog itself.
        for (QPushButton* button : d->findChildren<QPushButton*>())
            QVERIFY(!button->isDefault() && !button->autoDefault());
        // Typing goes straight into the (first) field.
        QCOMPARE(d->focusWidget(), d->findChild<QLineEdit*>(QStringLiteral("EditField1")));

        // Asked again it is the same dialog; closed, the next access makes a fresh one.
        QCOMPARE(dialogOf(which), d);
        d->close();
        // Closing ends the dialog and clears both accessors at once. The object itself lives on
        // until the event loop turns, which the next two checks separate.
        QVERIFY(d->hasEnded());
        QVERIFY(!msgBoxTextSingle::existing() && !msgboxTextDouble::existing());
        testsupport::turnEventLoop();
        QVERIFY(!first);
    }

    void okReturnsTheTextAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        // A null QString stands for an empty field. OK must return it as a one-element list,
        // unlike Cancel, which returns an empty list.
        QTest::newRow("empty") << QString();
        QTest::newRow("blanks kept") << QStringLiteral("  new name  ");
        QTest::newRow("other marks pass") << QStringLiteral("a<b|c*?.ext");
        QTest::newRow("non-Latin") << QStringLiteral("Grüße ☃");
    }
    void okReturnsTheTextAsTyped()
    {
        QFETCH(QString, typed);
        ScriptedInteraction seam;
        // The seam hands each run the next queued answer in place of a modal loop. The answer runs
        // against the live dialog and must return its result code.
        seam.dialogAnswers.enqueue([&](QDialog& dialog) {
            auto& d = as<msgBoxTextSingle>(dialog);
            // RunDialog filled the title, the prompt and the field before the modal run.
            [&] {
                QCOMPARE(d.windowTitle(), QStringLiteral("Change Name"));
                QCOMPARE(d.txtCaption->text(), QStringLiteral("Enter the new name:"));
                QCOMPARE(d.EditField1->text(), QStringLiteral("old"));
            }();
            d.EditField1->setText(typed);
            d.cmdOK->click();
            return d.result();
        });
        const QStringList result = runSingle("Enter the new name:", "Change Name", "old");
        QCOMPARE(result, QStringList{typed});
        QVERIFY(seam.messages.isEmpty());
        // The seam logs every dialog it answers as "dialog: " plus the object name. Exactly one
        // entry proves the refused-free OK showed no extra dialog.
        QCOMPARE(seam.asked, QStringList{QStringLiteral("dialog: msgBoxTextSingle")});
        QVERIFY(!msgBoxTextSingle::existing());
    }

    // Only ':' and '>' are tested as refused, at the start, alone, inside and at the end of the
    // text. Characters like '<', '|', '*' and '?' pass in the OK rows.
    void reservedCharactersAreRefusedUntilCancel_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("colon") << QStringLiteral(":");
        QTest::newRow("greater-than") << QStringLiteral(">");
        QTest::newRow("colon inside") << QStringLiteral("a:b");
        QTest::newRow("greater-than at the end") << QStringLiteral("name>");
    }
    void reservedCharactersAreRefusedUntilCancel()
    {
        QFETCH(QString, typed);
        ScriptedInteraction seam;
        bool stayedOpen = false;
        seam.dialogAnswers.enqueue([&](QDialog& dialog) {
            auto& d = as<msgBoxTextSingle>(dialog);
            d.EditField1->setText(typed);
            d.cmdOK->click();
            // Read inside the answer: after a refused OK the dialog must still be open, keep the
            // typed text and have shown exactly one message. Cancel then ends the run with an
            // empty list.
            stayedOpen = !d.hasEnded() && d.EditField1->text() == typed && seam.messages.size() == 1;
            d.cmdCancel->click();
            return d.result();
        });
        QCOMPARE(runSingle("p", "t", ""), QStringList());
        QVERIFY(stayedOpen);
        QCOMPARE(seam.messages.size(), 1);
        QCOMPARE(seam.messages.first().text, refusal());
        // The refusal is a one-button notice, not a question.
        QVERIFY(!seam.messages.first().twoButtons);
    }

    // Every refused OK shows its own message, so two clicks give two messages. The close box
    // afterwards ends the run like Cancel.
    void closeBoxAfterRefusedOksReturnsNothing()
    {
        ScriptedInteraction seam;
        seam.dialogAnswers.enqueue([&](QDialog& dialog) {
            auto& d = as<msgBoxTextSingle>(dialog);
            d.EditField1->setText(QStringLiteral("a:b"));
            d.cmdOK->click();
            d.cmdOK->click();
            d.close();
            return d.result();
        });
        QCOMPARE(runSingle("p", "t", ""), QStringList());
        QCOMPARE(seam.messages.size(), 2);
        QVERIFY(!msgBoxTextSingle::existing());
    }

    void refusedThenCorrectedOkReturnsTheCorrection()
    {
        ScriptedInteraction seam;
        seam.dialogAnswers.enqueue([&](QDialog& dialog) {
            auto& d = as<msgBoxTextSingle>(dialog);
            // "12:30" is refused for its colon, and the corrected "12-30" is accepted on the
            // second OK. Only the first click produced a message.
            d.EditField1->setText(QStringLiteral("12:30"));
            d.cmdOK->click();
            d.EditField1->setText(QStringLiteral("12-30"));
            d.cmdOK->click();
            return d.result();
        });
        QCOMPARE(runSingle("p", "t", ""), QStringList{QStringLiteral("12-30")});
        QCOMPARE(seam.messages.size(), 1);
    }

    void returnConfirmsAndEscapeClosesNothing()
    {
        ScriptedInteraction seam;
        bool escapeKeptItOpen = false;
        bool refusedReturnKeptItOpen = false;
        seam.dialogAnswers.enqueue([&](QDialog& dialog) {
            auto& d = as<msgBoxTextSingle>(dialog);
            // Escape on the field, Escape on the dialog and Return on the focused Cancel button
            // must all leave the dialog open. If Return on Cancel had confirmed, the empty field
            // would have been accepted.
            QTest::keyClick(d.EditField1, Qt::Key_Escape);
            QTest::keyClick(&d, Qt::Key_Escape);
            d.cmdCancel->setFocus();
            QTest::keyClick(d.cmdCancel, Qt::Key_Return);
            escapeKeptItOpen = !d.hasEnded();
            d.EditField1->setText(QStringLiteral("x>"));
            // Return in the field goes through the same check as OK, so "x>" is refused with a
            // message and the dialog stays open.
            QTest::keyClick(d.EditField1, Qt::Key_Return);
            refusedReturnKeptItOpen = !d.hasEnded() && seam.messages.size() == 1;
            d.EditField1->setText(QStringLiteral(" kept "));
            // Keypad Enter confirms like Return, and the blanks in " kept " survive into the
            // result.
            QTest::keyClick(d.EditField1, Qt::Key_Enter, Qt::KeypadModifier);
            return d.result();
        });
        QCOMPARE(runSingle("p", "t", ""), QStringList{QStringLiteral(" kept ")});
        QVERIFY(escapeKeptItOpen);
        QVERIFY(refusedReturnKeptItOpen);
        QCOMPARE(seam.messages.size(), 1);
    }

    void secondRunStartsFresh()
    {
        ScriptedInteraction seam;
        seam.dialogAnswers.enqueue([](QDialog& dialog) {
            auto& d = as<msgBoxTextSingle>(dialog);
            d.EditField1->setText(QStringLiteral("first"));
            d.cmdOK->click();
            return d.result();
        });
        // The first run is made on an instance held by QPointer, so its deletion can be observed
        // after the second run.
        QPointer<msgBoxTextSingle> first = msgBoxTextSingle::instance();
        QCOMPARE(first->RunDialog(QStringLiteral("p1"), QStringLiteral("t1"), QString()),
                 QStringList{QStringLiteral("first")});

        // No event-loop turn between the runs: the accessor still makes a new dialog.
        QString shownText;
        seam.dialogAnswers.enqueue([&](QDialog& dialog) {
            auto& d = as<msgBoxTextSingle>(dialog);
            shownText = d.windowTitle() + QLatin1Char('|') + d.txtCaption->text() + QLatin1Char('|')
                        + d.EditField1->text();
            d.cmdCancel->click();
            return d.result();
        });
        // Even without an event-loop turn, the ended first dialog is no longer handed out. The
        // second dialog shows only the second run's title, prompt and text ("t2|p2|given") and
        // nothing left over from "first".
        msgBoxTextSingle* second = msgBoxTextSingle::instance();
        QVERIFY(second != first.data());
        QCOMPARE(second->RunDialog(QStringLiteral("p2"), QStringLiteral("t2"), QStringLiteral("given")),
                 QStringList());
        QCOMPARE(shownText, QStringLiteral("t2|p2|given"));
        testsupport::turnEventLoop();
        QVERIFY(!first);
    }

    void aRunThatNeverClosesEndsAsCancel()
    {
        // A seam with no answer returns at once: the run still ends the dialog, without a result.
        ScriptedInteraction seam;
        // With no queued answer the seam returns at once. RunDialog must still end the dialog and
        // report an empty list, as if it had been cancelled.
        QPointer<msgBoxTextSingle> d = msgBoxTextSingle::instance();
        QCOMPARE(d->RunDialog(QStringLiteral("p"), QStringLiteral("t"), QStringLiteral("x")), QStringList());
        QVERIFY(d->hasEnded());
        QVERIFY(!msgBoxTextSingle::existing());
        testsupport::turnEventLoop();
        QVERIFY(!d);
    }

    void findAndReplaceReturnsBothTexts_data()
    {
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("replacement");
        QTest::newRow("both empty") << QString() << QString();
        QTest::newRow("empty find") << QString() << QStringLiteral("x");
        // Empty texts, including an empty find text, are accepted, and the blanks around both
        // texts are kept.
        QTest::newRow("blanks kept") << QStringLiteral(" a ") << QStringLiteral("  b");
    }
    void findAndReplaceReturnsBothTexts()
    {
        QFETCH(QString, find);
        QFETCH(QString, replacement);
        ScriptedInteraction seam;
        QString shown;
        seam.dialogAnswers.enqueue([&](QDialog& dialog) {
            auto& d = as<msgboxTextDouble>(dialog);
            shown = QStringList{d.windowTitle(), d.txtCaption->text(), d.txtCaption1->text(),
                                d.EditField1->text(), d.EditField2->text()}
                        .join(QLatin1Char('|'));
            d.EditField1->setText(find);
            d.EditField2->setText(replacement);
            d.cmdOK->click();
            return d.result();
        });
        QCOMPARE(runDouble("Find:", "Replace:", "Replace text", "old1", "old2"), (QStringList{find, replacement}));
        // Both labels and both fields were filled from the run's arguments before the answer ran.
        QCOMPARE(shown, QStringLiteral("Replace text|Find:|Replace:|old1|old2"));
        QVERIFY(seam.messages.isEmpty());
    }

    void findAndReplaceRefusesWithOneMessage_data()
    {
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("replacement");
        // One refused field is enough to stop OK. Two refused fields still give only one message,
        // and both texts stay as typed.
        QTest::newRow("both refused") << QStringLiteral("a:b") << QStringLiteral("c>d");
        QTest::newRow("replacement refused") << QStringLiteral("ok") << QStringLiteral(">");
    }
    void findAndReplaceRefusesWithOneMessage()
    {
        QFETCH(QString, find);
        QFETCH(QString, replacement);
        ScriptedInteraction seam;
        bool keptBoth = false;
        seam.dialogAnswers.enqueue([&](QDialog& dialog) {
            auto& d = as<msgboxTextDouble>(dialog);
            d.EditField1->setText(find);
            d.EditField2->setText(replacement);
            d.cmdOK->click();
            keptBoth = !d.hasEnded() && d.EditField1->text() == find && d.EditField2->text() == replacement;
            d.cmdCancel->click();
            return d.result();
        });
        QCOMPARE(runDouble("", "", "", "", ""), QStringList());
        QVERIFY(keptBoth);
        QCOMPARE(seam.messages.size(), 1);
        QCOMPARE(seam.messages.first().text, refusal());
    }

    void findAndReplaceConfirmsOnReturnInEitherField()
    {
        ScriptedInteraction seam;
        seam.dialogAnswers.enqueue([&](QDialog& dialog) {
            auto& d = as<msgboxTextDouble>(dialog);
            // Return in the second field runs the check: "x>" gives the only message. After the
            // correction, Escape in the first field changes nothing and Return in the second field
            // confirms. The first field keeps the caller's "f".
            d.EditField2->setText(QStringLiteral("x>"));
            QTest::keyClick(d.EditField2, Qt::Key_Return);
            d.EditField2->setText(QStringLiteral("y"));
            QTest::keyClick(d.EditField1, Qt::Key_Escape);
            QTest::keyClick(d.EditField2, Qt::Key_Return);
            return d.result();
        });
        QCOMPARE(runDouble("", "", "", "f", ""), (QStringList{QStringLiteral("f"), QStringLiteral("y")}));
        QCOMPARE(seam.messages.size(), 1);

        // The same seam serves a second run. Return in the first field confirms the caller's texts
        // unchanged.
        seam.dialogAnswers.enqueue([&](QDialog& dialog) {
            QTest::keyClick(as<msgboxTextDouble>(dialog).EditField1, Qt::Key_Return);
            return dialog.result();
        });
        QCOMPARE(runDouble("", "", "", "a", "b"), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    }

    // The real modal run: exec, no scripted seam.
    void desktopRunOfTheOneTextDialog()
    {
        QPointer<QDialog> seen;
        // onNextModal runs the hook inside the real modal run. seen records the dialog so that its
        // deletion can be checked at the end.
        testsupport::onNextModal([&](QDialog& dialog) {
            seen = &dialog;
            auto& d = as<msgBoxTextSingle>(dialog);
            // Typing goes into the field, which started with the caller's text selected.
            d.EditField1->selectAll();
            // Sending the keys to whatever has focus proves the field holds the focus. selectAll
            // makes the typing replace "given", giving "typed".
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("typed"));
            QTest::mouseClick(d.cmdOK, Qt::LeftButton);
        });
        QCOMPARE(runSingle("p", "t", "given"), QStringList{QStringLiteral("typed")});
        QVERIFY(!msgBoxTextSingle::existing());

        testsupport::onNextModal([](QDialog& dialog) {
            QTest::mouseClick(as<msgBoxTextSingle>(dialog).cmdCancel, Qt::LeftButton);
        });
        msgBoxTextSingle* second = msgBoxTextSingle::instance();
        // A fresh instance has an empty field until RunDialog fills it, so "typed" from the first
        // run is not carried over.
        QCOMPARE(second->EditField1->text(), QString());
        QCOMPARE(second->RunDialog(QStringLiteral("p"), QStringLiteral("t"), QStringLiteral("again")),
                 QStringList());

        // The close box on a real modal run ends it with an empty list, the same as Cancel.
        testsupport::onNextModal([](QDialog& dialog) { dialog.close(); });
        QCOMPARE(runSingle("p", "t", ""), QStringList());
        testsupport::turnEventLoop();
        // Only after the event loop turns is the first run's dialog actually deleted.
        QVERIFY(!seen);
    }

    void desktopRunOfTheFindAndReplaceDialog()
    {
        testsupport::onNextModal([](QDialog& dialog) {
            auto& d = as<msgboxTextDouble>(dialog);
            // The focus starts in the first field, so "find" lands there while "put" goes straight
            // into the second field. Return in the second field confirms both.
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("find"));
            QTest::keyClicks(d.EditField2, QStringLiteral("put"));
            QTest::keyClick(d.EditField2, Qt::Key_Return);
        });
        QCOMPARE(runDouble("", "", "t", "", ""), (QStringList{QStringLiteral("find"), QStringLiteral("put")}));

        testsupport::onNextModal([](QDialog& dialog) {
            QTest::mouseClick(as<msgboxTextDouble>(dialog).cmdCancel, Qt::LeftButton);
        });
        QCOMPARE(runDouble("", "", "t", "a", "b"), QStringList());
        QVERIFY(!msgboxTextDouble::existing());
    }

    void aRunFromAWorkerKeepsItsResult()
    {
        // A worker's dialog runs on the main stack; the worker resumes only after the event loop
        // has turned, which must not have taken the dialog and its result away.
        platform::Thread worker;
        QStringList result;
        // The run handler calls RunDialog from the worker. The modal hook clicks OK, so the worker
        // should keep the caller's "from a worker" text unchanged.
        worker.setRunHandler([&] { result = runSingle("p", "t", "from a worker"); });
        testsupport::onNextModal([](QDialog& dialog) { as<msgBoxTextSingle>(dialog).cmdOK->click(); });
        worker.Run();
        // The worker is waited for with a limit of 10000 passed to waitUntil, and result is read
        // only after the worker is no longer running.
        QVERIFY(platform::waitUntil([&] { return worker.State() == platform::ThreadState::NotRunning; }, 10000));
        QCOMPARE(result, QStringList{QStringLiteral("from a worker")});
        QVERIFY(!msgBoxTextSingle::existing());
    }

    void captionsFollowTheLanguageAndFit_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("cancel");
        // Each row names a language as LoadLang expects it, with the Cancel caption it should
        // give. OK stays "OK" in every language.
        QTest::newRow("en") << QStringLiteral("English - English") << QStringLiteral("Cancel");
        QTest::newRow("de") << QStringLiteral("German - Deutsch") << QStringLiteral("Abbrechen");
        QTest::newRow("fr") << QStringLiteral("French - Français") << QStringLiteral("Annuler");
        QTest::newRow("es") << QStringLiteral("Spanish - Español") << QStringLiteral("Cancelar");
    }
    void captionsFollowTheLanguageAndFit()
    {
        QFETCH(QString, language);
        QFETCH(QString, cancel);
        modLanguages::LoadLang(language);
        // The callers' prompts, every one of them, as they put them into the labels.
        QStringList prompts;
        // Each prompt is the caption for its key plus a colon, in the current language.
        for (const char* key : {"MSG_ADDF0", "MSG_ADDF5", "MSG_ADDF6", "MSG_ADDF7", "MSG_ADDF8", "MSG_ADDF9",
                                "MSG_ADDF13"})
            prompts << modLanguages::getCaption(QString::fromLatin1(key)) + QLatin1Char(':');
        for (const QString& which : {QStringLiteral("single"), QStringLiteral("double")}) {
            FilterDialog* d = dialogOf(which);
            QCOMPARE(button(d, "cmdCancel")->text(), cancel);
            QCOMPARE(button(d, "cmdOK")->text(), QStringLiteral("OK"));
            // The prompts have no texts of their own: RunDialog sets them.
            QCOMPARE(d->findChild<QLabel*>(QStringLiteral("txtCaption"))->text(), QStringLiteral("Caption"));
            // Every label is given each prompt in turn. clippedTexts must report nothing cut off
            // at the dialog's fixed width.
            for (const QString& prompt : prompts) {
                for (QLabel* label : d->findChildren<QLabel*>())
                    label->setText(prompt);
                QCOMPARE(testsupport::clippedTexts(d), QStringList());
            }
            // Closing here lets the next loop pass or the next language row build a new dialog
            // with that language's captions.
            d->close();
        }
        // Switches back to English so that refusal() and the English captions hold for whatever
        // runs next.
        modLanguages::LoadLang(QStringLiteral("English - English"));
    }
};

// QTEST_MAIN creates the application and runs the private slots. Because the Q_OBJECT class is
// declared in this .cpp file, its moc output has to be included at the end.
QTEST_MAIN(TextDialogsTest)
#include "tst_textdialogs.moc"
