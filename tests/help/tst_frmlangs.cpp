// The language window: a choice loads the language at once and re-captions the caller, OK keeps
// it for the next start, closing without OK keeps nothing, the version check's comparison, and
// the first start under a system language.

#include "ScriptedInteraction.h"
#include "TestFolders.h"

#include "app/modVantrel.h"
#include "help/frmLangs.h"
#include "lang/modLanguages.h"
#include "mainwindow/frmMain.h"

#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTest>

#include <memory>

// Each test opens its own language window through open() on a fresh settings store and main
// window, and cleanup() removes whatever window, main window and locale the test left behind.
class tst_FrmLangs : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> data_;
    // The language window re-captions this window, so it is only reset after the language window
    // that points at it has been deleted.
    std::unique_ptr<frmMain> main_;

    // Settings are the pairs handed to startUpWith, so a test can begin with stored preferences;
    // the caller is registered as the main window before the window is created.
    frmLangs* open(const QList<QPair<QString, QString>>& settings = {})
    {
        delete frmLangs::existing();
        main_.reset();
        data_ = testsupport::startUpWith(settings);
        main_.reset(new frmMain());
        modLanguages::frmCalling = main_.get();
        modLanguages::frmCallingName = QStringLiteral("FRMMAIN");
        frmLangs* w = frmLangs::instance();
        w->show();
        return w;
    }

    // The window is gone only after the event loop has run, so the guarded pointer is polled until
    // it turns null instead of being checked once.
    static void closeAndWait(frmLangs* w)
    {
        QPointer<frmLangs> gone(w);
        w->close();
        QTRY_VERIFY(gone.isNull());
    }

private slots:
    void cleanup()
    {
        delete frmLangs::existing();
        main_.reset();
        // Restoring the C locale keeps a locale set by the first-start rows from choosing the
        // entry in later tests.
        QLocale::setDefault(QLocale::c());
    }

    void openingShowsTheConfirmedLanguageAndHidesTheTools()
    {
        frmLangs* w = open();
        QCOMPARE(w->windowTitle(), QStringLiteral("Languages"));
        QCOMPARE(w->size(), QSize(501, 150));
        QCOMPARE(w->cmbLang->currentText(), modLanguages::strLang);
        QCOMPARE(w->cmbLang->count(), modLanguages::aLangList.size());
        QCOMPARE(w->txtProgramName->text(), QStringLiteral("Quendrel"));
        // The tool buttons and the source label exist but stay hidden; the label still carries its
        // caption.
        for (QWidget* hidden : {static_cast<QWidget*>(w->PushButton1), static_cast<QWidget*>(w->PushButton2),
                                static_cast<QWidget*>(w->cmdUpdates), static_cast<QWidget*>(w->cmdTrans),
                                static_cast<QWidget*>(w->lblSource)})
            QVERIFY(!hidden->isVisible());
        QCOMPARE(w->lblSource->text(), QStringLiteral("Translation Source: Human"));
    }

    void choosingReCaptionsAtOnceAndOkKeepsIt()
    {
        frmLangs* w = open();
        // Read before the choice, so the later comparison shows that selection alone re-captioned
        // the caller, before OK is pressed.
        const QString englishAdd = main_->cmdAddFilter->text();
        w->cmbLang->setCurrentText(QStringLiteral("German - Deutsch"));
        QVERIFY(main_->cmdAddFilter->text() != englishAdd);        // the caller, at once
        // The window's own OK caption also comes from the newly loaded language.
        QCOMPARE(w->cmdOK->text(), modLanguages::getCaption(QStringLiteral("FRMLANGS_CMDOK")));
        w->cmdOK->click();
        // OK stores both the name and a chosen flag, the flag written as the text True.
        QCOMPARE(modVantrel::getPrefsData(QStringLiteral("Language"), QString()), QStringLiteral("German - Deutsch"));
        QCOMPARE(modVantrel::getPrefsData(QStringLiteral("ChoseLang"), QString()), QStringLiteral("True"));
        QCOMPARE(modLanguages::strLang, QStringLiteral("German - Deutsch"));
        // OK also clears the registered caller name.
        QVERIFY(modLanguages::frmCallingName.isEmpty());
    }

    void closingWithoutOkStoresNothing()
    {
        frmLangs* w = open();
        const QString before = modLanguages::strLang;
        const QString stored = modVantrel::getPrefsData(QStringLiteral("Language"), QStringLiteral("<none>"));
        w->cmbLang->setCurrentText(QStringLiteral("French - Français"));
        // The French caption is returned even though nothing has been stored yet, so selection
        // loads the language at once.
        QCOMPARE(modLanguages::getCaption(QStringLiteral("MSG_MOVEUP")), QStringLiteral("Monter")); // loaded
        closeAndWait(w);
        QCOMPARE(modVantrel::getPrefsData(QStringLiteral("Language"), QStringLiteral("<none>")), stored);
        QCOMPARE(modLanguages::strLang, before);
        // Reopening shows the confirmed name again.
        frmLangs* again = frmLangs::instance();
        QCOMPARE(again->cmbLang->currentText(), before);
    }

    void okWithAnEmptyTextStoresAnEmptyLanguage()
    {
        frmLangs* w = open();
        // An empty edit text is still accepted by OK and stored as the language.
        w->cmbLang->setEditText(QString()); // an empty name loads nothing
        w->cmdOK->click();
        QCOMPARE(modVantrel::getPrefsData(QStringLiteral("Language"), QStringLiteral("<none>")), QString());
        QCOMPARE(modLanguages::strLang, QString());
    }

    void versionComparison_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("newer");
        // The part before the bar is the answer's version; parts compare as numbers, so 1.10 is
        // newer than 1.9 because 10 is greater than 9.
        QTest::newRow("1.10 over 1.9") << "1.10|x" << "1.9" << true;
        QTest::newRow("2.0 over 1.9") << "2.0|" << "1.9" << true;
        QTest::newRow("1.5 under 2.0") << "1.5|" << "2.0" << false;
        QTest::newRow("equal") << "1.9|" << "1.9" << false;
        // A current version of 0 never counts as older.
        QTest::newRow("loaded 0") << "1.9|" << "0" << false;
        QTest::newRow("connection error") << "Connection Error" << "1.0" << false;
        // A part that is not a number makes the answer not newer.
        QTest::newRow("not numeric") << "1.x|" << "1.0" << false;
        // Only the first two parts count: 1.2 against 1.1 is newer, whatever follows.
        QTest::newRow("further parts ignored") << "1.2.9|" << "1.1.0" << true;
    }

    void versionComparison()
    {
        QFETCH(QString, answer);
        QFETCH(QString, current);
        QFETCH(bool, newer);
        QCOMPARE(frmLangs::isNewerVersion(answer, current), newer);
    }

    void firstStartUnderASystemLanguageStartsAtItsEntry_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("name");
        QTest::newRow("es_ES") << "es_ES" << "Spanish - Español";
        QTest::newRow("fr_FR") << "fr_FR" << "French - Français";
    }

    void firstStartUnderASystemLanguageStartsAtItsEntry()
    {
        QFETCH(QString, locale);
        QFETCH(QString, name);
        // The default locale decides the starting entry when no language has been stored yet.
        QLocale::setDefault(QLocale(locale));
        frmLangs* w = open();
        QCOMPARE(w->cmbLang->currentText(), name);
        // The entry must be one the language list really holds, not a name made up from the
        // locale.
        QVERIFY(modLanguages::aLangList.contains(name));
    }

    void updateCheckWithoutAnAnswerSaysSo()
    {
        frmLangs* w = open();
        // The seam records each prompt as text instead of showing it.
        ScriptedInteraction seam;
        w->cmdUpdates_Action();
        // With no answer to the check, the no-updates message is the only prompt.
        QCOMPARE(seam.asked, QStringList{QStringLiteral("message: No updates available.")});
    }
};

// QTEST_MAIN creates the application object and runs every private slot as a test.
QTEST_MAIN(tst_FrmLangs)
#include "tst_frmlangs.moc"
