// The user-agreement window: its start state, the tick box and Next, translation with the
// program's name kept as title, spell checking of the agreement's text area, resizing, and
// the three ways out (Next, Cancel, close box) with what each stores and whether the program
// ends.
//
// The test runs inside the program's own application object, so its quitting rule holds.

#include "DialogTesting.h"
#include "EventLoopExit.h"
#include "SpellMarks.h"
#include "app/App.h"
#include "app/AppOpen.h"
#include "app/BundleResources.h"
#include "app/frmSplash.h"
#include "app/frmStartup.h"
#include "app/modVantrel.h"
#include "lang/modLanguages.h"
#include "mainwindow/frmMain.h"
#include "platform/ImageWell.h"
#include "platform/SpellChecking.h"
#include "windows/frmAgreement.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

using testsupport::exitCodeOf;

// Reads the acceptance with an empty fallback, so "nothing stored" and an empty value both compare
// equal to QString().
QString accepted()
{
    return modVantrel::getPrefsData(QStringLiteral("UserAgreement2"), QString());
}

} // namespace

class tst_Agreement : public QObject {
    Q_OBJECT

private:
    // Replaced by each open(); the QTemporaryDir being replaced removes its folder.
    std::unique_ptr<QTemporaryDir> data;

    // The start-up sequence over a data folder of its own, then the agreement window, shown.
    frmAgreement* open(const QString& language = QString())
    {
        // Windows from the previous test are removed before their data folder is replaced beneath
        // them.
        closeAll();
        data = std::make_unique<QTemporaryDir>();
        // Points the standard XDG data location at the fresh folder before any start-up runs, so
        // what the program stores there lands in a place of this test's own.
        qputenv("XDG_DATA_HOME", data->path().toUtf8());
        if (!language.isEmpty()) {
            // Runs the start-up once first so the language can be saved into its settings store.
            // The second start-up at the end of open() then reads that language.
            modOrvask::eventAppOpen();
            modVantrel::savePrefsData(QStringLiteral("Language"), language);
        }
        // Clears the loaded language texts and the chosen flag, so the start-up works from the
        // settings rather than from state left by the previous test.
        modLanguages::aLangData.clear();
        modLanguages::bChoseLang = false;
        modOrvask::eventAppOpen();
        frmAgreement* w = frmAgreement::instance();
        w->show();
        return w;
    }

    static void closeAll()
    {
        // Deletes every window the start-up and Next can create, whichever of them exist.
        delete frmMain::existing();
        delete frmSplash::existing();
        delete frmAgreement::existing();
        delete frmStartup::existing();
    }

private slots:
    void cleanup() { closeAll(); }

    void opensWithTheAgreementAndNextDisabled()
    {
        frmAgreement* w = open();
        QCOMPARE(w->windowTitle(), QStringLiteral("Quendrel"));
        QCOMPARE(w->size(), QSize(541, 417));
        // Guards the next comparison, which would also pass if both the text area and the bundled
        // agreement were empty.
        QVERIFY(!bundle::installagreement().isEmpty());
        QCOMPARE(w->txtEULA->toPlainText(), bundle::installagreement());
        // The text area is editable, yet Tab moves the focus onward instead of inserting a tab
        // character.
        QVERIFY(!w->txtEULA->isReadOnly());
        QVERIFY(w->txtEULA->tabChangesFocus());
        QCOMPARE(w->txtAgree->text(), QStringLiteral("User Agreement"));
        QCOMPARE(w->txtAgree->parentWidget(), static_cast<QWidget*>(w->imgBanner));
        QVERIFY(!w->imgBanner->Image().isNull());
        QCOMPARE(w->chkUser->text(), QStringLiteral("I agree to the User Agreement"));
        // The box starts unticked, so Next starts disabled.
        QVERIFY(!w->chkUser->isChecked());
        QVERIFY(!w->cmdNext->isEnabled());
        QVERIFY(w->cmdCancel->isEnabled());
        QCOMPARE(w->cmdNext->text(), QStringLiteral("Next"));
        QCOMPARE(w->cmdCancel->text(), QStringLiteral("Cancel"));
        // The window offers the minimise and close buttons but not maximise.
        QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(w->windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(w->windowFlags() & Qt::WindowMinimizeButtonHint);
        QCOMPARE(frmAgreement::instance(), w);
    }

    // What the user accepts is the program's licence, GPL-3.0-or-later, and says where its text
    // lies; it grants nothing less than that licence does, so it bears none of the restrictions
    // of a proprietary licence (each row is one such restriction).
    void agreementIsTheFreeSoftwareLicence_data()
    {
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<bool>("present");
        // Rows marked true must appear exactly as written. Rows marked false are word stems:
        // "terminat" catches both "terminate" and "termination", and "prohibit" catches
        // "prohibited".
        QTest::newRow("SPDX name") << "GPL-3.0-or-later" << true;
        QTest::newRow("licence by name") << "GNU General Public License" << true;
        QTest::newRow("version 3 or later") << "either version 3 of the License, or (at your option) any later version"
                                            << true;
        QTest::newRow("no warranty") << "WITHOUT ANY WARRANTY" << true;
        QTest::newRow("licence text in the source") << "the file LICENSE" << true;
        QTest::newRow("licence text installed") << "/usr/share/common-licenses/GPL-3" << true;
        QTest::newRow("changed copies") << "changed or unchanged" << true;
        QTest::newRow("a fee") << "for a fee" << true;
        QTest::newRow("may not") << "may not" << false;
        QTest::newRow("must not") << "must not" << false;
        QTest::newRow("not permitted") << "not permitted" << false;
        QTest::newRow("prohibits") << "prohibit" << false;
        QTest::newRow("forbids") << "forbid" << false;
        QTest::newRow("unchanged copies only") << "unchanged copies" << false;
        QTest::newRow("free of charge only") << "charge nothing" << false;
        QTest::newRow("no selling") << "sell" << false;
        QTest::newRow("no reverse engineering") << "reverse engineer" << false;
        QTest::newRow("termination") << "terminat" << false;
        QTest::newRow("licence ends by itself") << "ends by itself" << false;
        QTest::newRow("whole agreement") << "whole agreement" << false;
        QTest::newRow("entire agreement") << "entire agreement" << false;
    }

    void agreementIsTheFreeSoftwareLicence()
    {
        QFETCH(QString, phrase);
        QFETCH(bool, present);
        // simplified() collapses line breaks and runs of spaces to single spaces, so a phrase
        // wrapped across lines in the agreement still matches.
        const QString text = open()->txtEULA->toPlainText().simplified();
        QVERIFY(!text.isEmpty());
        // Wanted phrases are matched case-sensitively, but restrictions are matched in any case,
        // so "Sell" at the start of a sentence still fails the "no selling" row.
        const bool found = present ? text.contains(phrase) : text.contains(phrase, Qt::CaseInsensitive);
        if (found != present)
            QFAIL(qPrintable(QStringLiteral("the agreement %1 \"%2\"").arg(present ? "lacks" : "says", phrase)));
    }

    void tickBoxSwitchesNext()
    {
        frmAgreement* w = open();
        for (bool ticked : {true, false, true}) {
            // Each click on the indicator flips the box, and Next's enabled state follows it:
            // true, false, then true. Cancel stays enabled throughout.
            testsupport::clickIndicator(w->chkUser);
            QCOMPARE(w->chkUser->isChecked(), ticked);
            QCOMPARE(w->cmdNext->isEnabled(), ticked);
            QVERIFY(w->cmdCancel->isEnabled());
        }
    }

    void returnAndEscapePressNeitherButton()
    {
        frmAgreement* w = open();
        // The box is ticked so that Next is enabled; otherwise a Return on Next would prove
        // nothing.
        w->chkUser->setChecked(true);
        for (QPushButton* button : {w->cmdNext, w->cmdCancel}) {
            button->setFocus();
            // Across this file, the cases where the program goes on expect 99, and Cancel and the
            // close box expect 0 when the program ends.
            QCOMPARE(exitCodeOf([button] {
                         QTest::keyClick(button, Qt::Key_Return);
                         QTest::keyClick(button, Qt::Key_Escape);
                     }, 300), 99);
        }
        QCOMPARE(accepted(), QString());
        // After both keys on both buttons, the same window is still open and nothing has been
        // stored.
        QCOMPARE(frmAgreement::existing(), w);
    }

    void languageTextsButTheProgramNameAsTitle()
    {
        modLanguages::aLangData.clear();
        frmAgreement* w = open(QStringLiteral("German - Deutsch"));
        QCOMPARE(w->cmdNext->text(), QStringLiteral("Weiter"));
        QCOMPARE(w->cmdCancel->text(), QStringLiteral("Abbrechen"));
        QCOMPARE(w->txtAgree->text(), QStringLiteral("Nutzungsvereinbarung"));
        QCOMPARE(w->chkUser->text(), QStringLiteral("Ich stimme der Nutzungsvereinbarung zu"));
        // Deletes the German window and then adds a translated caption to the loaded texts. The
        // fresh window's title must still be the program's name, so the title ignores that
        // caption.
        delete w;
        modLanguages::aLangData << QStringLiteral("<FRMAGREEMENT_CAPTION>Vereinbarung</FRMAGREEMENT_CAPTION>");
        QCOMPARE(frmAgreement::instance()->windowTitle(), QStringLiteral("Quendrel"));
    }

    // The agreement's text area marks unknown words in the program's language (English where
    // the language has no dictionary) and leaves the text as it is.
    void agreementTextChecksSpelling_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        // An empty language means the program's default, which is checked against the English
        // dictionary code "en".
        QTest::newRow("English") << "" << "en" << "the qzxwvk house";
        QTest::newRow("German") << "German - Deutsch" << "de" << "das qzxwvk Haus";
    }

    void agreementTextChecksSpelling()
    {
        QFETCH(QString, language);
        QFETCH(QString, code);
        QFETCH(QString, text);
        frmAgreement* w = open(language);
        // The highlighter is looked for as a child of the text area's document.
        auto* highlighter = w->txtEULA->document()->findChild<platform::SpellHighlighter*>();
        QVERIFY(highlighter);
        // With no dictionary at all, there is nothing to mark, so the test is skipped.
        if (highlighter->dictionary().isEmpty())
            QSKIP("no spelling dictionary is installed");
        QCOMPARE(highlighter->dictionary(), platform::spellDictionaryFor(code));
        // Attaching the highlighter leaves the bundled agreement text unchanged.
        QCOMPARE(w->txtEULA->toPlainText(), bundle::installagreement());
        w->txtEULA->setPlainText(text);
        // spellDictionaryFor may return a different language's dictionary, for example English for
        // German. The marks are checked only when the dictionary's file name starts with the
        // wanted code.
        if (!QFileInfo(highlighter->dictionary()).completeBaseName().startsWith(code))
            QSKIP("the language's own dictionary is not installed");
        // Only the made-up word is underlined; the language's real words pass the check.
        QCOMPARE(testsupport::wavyUnderlined(*w->txtEULA->document()), QStringList{QStringLiteral("qzxwvk")});
        // The marks change formatting only; the plain text reads back exactly as it was set.
        QCOMPARE(w->txtEULA->toPlainText(), text);
    }

    void resizingStretchesOnlyTheText()
    {
        frmAgreement* w = open();
        const QRect text = w->txtEULA->geometry();
        const QList<QWidget*> fixed{w->cmdNext, w->cmdCancel, w->imgBanner, w->chkUser};
        QList<QRect> before;
        for (QWidget* c : fixed)
            before << c->geometry();
        w->resize(641, 517);
        // Growing by 100 each way widens and lengthens the text area by exactly 100 and keeps its
        // top-left corner. The banner, tick box and buttons keep their design rectangles.
        QCOMPARE(w->txtEULA->geometry(), text.adjusted(0, 0, 100, 100));
        for (int i = 0; i < fixed.size(); ++i)
            QCOMPARE(fixed[i]->geometry(), before[i]);
        QCOMPARE(w->minimumSize(), QSize(64, 64));
        // The window can be resized down to its 64 by 64 minimum.
        w->resize(64, 64);
        QCOMPARE(w->size(), QSize(64, 64));
    }

    void nextStoresTrueAndGoesOnToTheSplash()
    {
        frmAgreement* w = open();
        w->chkUser->setChecked(true);
        QCOMPARE(exitCodeOf([w] { QTest::mouseClick(w->cmdNext, Qt::LeftButton); }, 300), 99);
        QCOMPARE(accepted(), QStringLiteral("True"));
        // Next sets the chosen-language flag that open() cleared.
        QVERIFY(modLanguages::bChoseLang);
        QVERIFY(frmSplash::existing() && frmSplash::existing()->isVisible());
        // The agreement window is removed only after events run, so this check polls.
        QTRY_VERIFY(!frmAgreement::existing());
    }

    // The settings store drops the write when its file is gone: this run goes on all the same.
    void nextGoesOnWhenTheAcceptanceCannotBeStored()
    {
        frmAgreement* w = open();
        // The settings file is removed after the start-up created it, so the acceptance written by
        // Next is dropped.
        QVERIFY(QFile::remove(modVantrel::DBPrefs));
        w->chkUser->setChecked(true);
        // click() fires the same handler as a mouse click.
        QCOMPARE(exitCodeOf([w] { w->cmdNext->click(); }, 300), 99);
        QCOMPARE(accepted(), QString());
        QVERIFY(frmSplash::existing() && frmSplash::existing()->isVisible());
        QTRY_VERIFY(!frmAgreement::existing());
    }

    void cancelAndCloseBoxEndTheProgramStoringNothing_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Cancel") << false;
        QTest::newRow("close box") << true;
    }
    void cancelAndCloseBoxEndTheProgramStoringNothing()
    {
        QFETCH(bool, closeBox);
        frmAgreement* w = open();
        w->chkUser->setChecked(true);
        // The box is ticked first, so the test shows that even an accepted tick stores nothing
        // when the user leaves without Next.
        QCOMPARE(exitCodeOf([w, closeBox] {
                     if (closeBox)
                         w->close();
                     else
                         w->cmdCancel->click();
                 }, 5000), 0);
        QCOMPARE(accepted(), QString());
        // No splash is created, because the program ends instead of going on.
        QVERIFY(!frmSplash::existing());
    }
};

int main(int argc, char* argv[])
{
    // The program's own application object must exist before any test slot runs, which is why this
    // file has its own main instead of a test macro.
    App app(argc, argv);
    tst_Agreement test;
    // Records this file's source path for Qt Test, then qExec runs each private slot with cleanup
    // after each.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_agreement.moc"
