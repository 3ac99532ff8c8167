// The preferences window: opening shows the stored values and stores nothing, each change is
// stored at once and reaches the main window (the automatic-testing switch with the Test
// item's caption, the threshold), the threshold field and its arrows, a settings store that
// cannot be read, German captions, and one instance while open.

#include "ShippedLanguages.h"
#include "TestFolders.h"
#include "app/modVantrel.h"
#include "lang/modLanguages.h"
#include "mainwindow/frmMain.h"
#include "platform/UpDownArrows.h"
#include "windows/frmPrefs.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

using Settings = QList<QPair<QString, QString>>;

// These are the four keys the window writes. The opening test checks each of them against what was
// seeded.
const QStringList kKeys{"AutoTest", "chkFolder", "AutoTestAutoOff", "iWarn"};

QString stored(const QString& key)
{
    return modVantrel::getPrefsData(key, QStringLiteral("(none)"));
}

// The Test item's caption switches between "Test - Automatic" and "Test - Manual" as automatic
// testing is turned on or off.
QString testItemCaption()
{
    return frmMain::instance()->toolItem(6)->text();
}

} // namespace

class tst_Prefs : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> data;

    // The start-up over a fresh data folder holding the settings, the main window, then the
    // preferences window, shown.
    frmPrefs* open(const Settings& settings = {})
    {
        // The main window is created before the preferences window, so each change has a main
        // window to reach.
        closeAll();
        data = testsupport::startUpWith(settings);
        frmMain::instance();
        frmPrefs* w = frmPrefs::instance();
        w->show();
        return w;
    }

    static void closeAll()
    {
        // The preferences window is deleted before the main window it writes to.
        delete frmPrefs::existing();
        delete frmMain::existing();
    }

    // Clearing sends no key, so it stores nothing. keyClicks then sends one press and release per
    // character, and each release stores what the field holds at that moment.
    static void type(frmPrefs* w, const QString& text)
    {
        w->txtMax->clear();
        QTest::keyClicks(w->txtMax, text);
    }

private slots:
    void cleanup() { closeAll(); }

    void opensWithTheStoredValues_data()
    {
        QTest::addColumn<Settings>("settings");
        QTest::addColumn<bool>("autoTest");
        QTest::addColumn<bool>("folderMode");
        QTest::addColumn<QString>("threshold");
        QTest::addColumn<bool>("warn");
        // An empty store gives these defaults: automatic testing on, file mode, threshold "100"
        // and the large-collection box off.
        QTest::newRow("empty store") << Settings{} << true << false << "100" << false;
        QTest::newRow("all changed")
            << Settings{{"AutoTest", "False"}, {"chkFolder", "True"}, {"iWarn", "0150"}, {"AutoTestAutoOff", "true"}}
            << false << true << "0150" << true;
        // Both "-1" and "1" read as ticked, but "yes" does not.
        QTest::newRow("cBool forms") << Settings{{"AutoTest", "-1"}, {"chkFolder", "1"}, {"AutoTestAutoOff", "yes"}}
                                     << true << true << "100" << false;
        // The field shows the stored text as it is, even when it is not a number.
        QTest::newRow("junk threshold shown as stored") << Settings{{"iWarn", "12abc"}} << true << false
                                                        << "12abc" << false;
    }
    void opensWithTheStoredValues()
    {
        QFETCH(Settings, settings);
        QFETCH(bool, autoTest);
        QFETCH(bool, folderMode);
        QFETCH(QString, threshold);
        QFETCH(bool, warn);
        frmPrefs* w = open(settings);
        QCOMPARE(w->chkAutoTest->isChecked(), autoTest);
        QCOMPARE(w->rbFolder(1)->isChecked(), folderMode);
        QCOMPARE(w->rbFolder(0)->isChecked(), !folderMode);
        QCOMPARE(w->txtMax->text(), threshold);
        QCOMPARE(w->chkWarn->isChecked(), warn);

        // Opening stores nothing and leaves the main window as it read the store.
        for (const QString& key : kKeys) {
            // The expected value for each key is the seeded one, or "(none)" when the row did not
            // seed that key.
            const auto it = std::find_if(settings.begin(), settings.end(), [&](const auto& p) { return p.first == key; });
            QCOMPARE(stored(key), it == settings.end() ? QStringLiteral("(none)") : it->second);
        }
        // The main window's switch matches what the store held, read without the preferences
        // window writing anything.
        QCOMPARE(frmMain::instance()->bAutoTest, autoTest);
    }

    void designAndSingleInstance()
    {
        frmPrefs* w = open();
        QCOMPARE(w->windowTitle(), QStringLiteral("Preferences"));
        QCOMPARE(w->size(), QSize(689, 189));
        // Equal minimum and maximum sizes make the window's size fixed.
        QCOMPARE(w->minimumSize(), w->maximumSize());
        QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(w->windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(w->windowFlags() & Qt::WindowCloseButtonHint);
        QCOMPARE(w->rbFolder(0)->parentWidget(), static_cast<QWidget*>(w->GroupBox1));
        // The design position 39, 134 is given inside the group box, whose offset is 20, 74, so
        // the button's rectangle starts at 19, 60.
        QCOMPARE(w->rbFolder(1)->geometry(), QRect(39 - 20, 134 - 74, 611, 20));
        // Only indexes 0 and 1 exist; any other index gives a null pointer.
        QCOMPARE(w->rbFolder(2), nullptr);
        QCOMPARE(w->UpDownArrows1->focusPolicy(), Qt::NoFocus);

        // Shown again while open: the same window with the user's unsaved field, not re-read.
        w->txtMax->setText(QStringLiteral("7"));
        QCOMPARE(frmPrefs::instance(), w);
        QCOMPARE(w->txtMax->text(), QStringLiteral("7"));
    }

    void autoTestBoxStoresAndCaptionsTheTestItem()
    {
        frmPrefs* w = open();
        QCOMPARE(testItemCaption(), QStringLiteral("Test - Automatic"));
        // Automatic testing starts on, from the empty store's default, so the three clicks give
        // off, on, off.
        for (bool on : {false, true, false}) {
            // Clicks near the left edge at mid height, where the tick box is drawn.
            QTest::mouseClick(w->chkAutoTest, Qt::LeftButton, {}, QPoint(8, w->chkAutoTest->height() / 2));
            QCOMPARE(w->chkAutoTest->isChecked(), on);
            // Each click is stored at once, as "True" or "False".
            QCOMPARE(stored("AutoTest"), on ? QStringLiteral("True") : QStringLiteral("False"));
            QCOMPARE(frmMain::instance()->bAutoTest, on);
            QCOMPARE(testItemCaption(), on ? QStringLiteral("Test - Automatic") : QStringLiteral("Test - Manual"));
        }
        // Toggling automatic testing writes no other key.
        QCOMPARE(stored("chkFolder"), QStringLiteral("(none)"));
        QCOMPARE(stored("AutoTestAutoOff"), QStringLiteral("(none)"));
    }

    void folderModeIsStoredAndShownOnReopening()
    {
        frmPrefs* w = open();
        QTest::mouseClick(w->rbFolder(1), Qt::LeftButton, {}, QPoint(8, w->rbFolder(1)->height() / 2));
        // The choice is stored at once, and the other option is cleared.
        QCOMPARE(stored("chkFolder"), QStringLiteral("True"));
        QVERIFY(!w->rbFolder(0)->isChecked());
        w->close();
        QTRY_VERIFY(!frmPrefs::existing());

        // The reopened window reads folder mode back from the store.
        w = frmPrefs::instance();
        QVERIFY(w->rbFolder(1)->isChecked());
        QTest::mouseClick(w->rbFolder(0), Qt::LeftButton, {}, QPoint(8, w->rbFolder(0)->height() / 2));
        QCOMPARE(stored("chkFolder"), QStringLiteral("False"));
        // The handler looks at the index, not at the state: a click on the chosen one stores again.
        modVantrel::savePrefsData(QStringLiteral("chkFolder"), QStringLiteral("x"));
        QTest::mouseClick(w->rbFolder(0), Qt::LeftButton, {}, QPoint(8, w->rbFolder(0)->height() / 2));
        QCOMPARE(stored("chkFolder"), QStringLiteral("False"));
        // An index other than 0 or 1 leaves the stored value as it is.
        w->rbFolder_Action(5);
        QCOMPARE(stored("chkFolder"), QStringLiteral("False"));
    }

    void largeCollectionBoxStoresOnly()
    {
        frmPrefs* w = open();
        // The main window's switch is remembered so the test can show that this box never changes
        // it.
        const bool autoTest = frmMain::instance()->bAutoTest;
        for (bool on : {true, false}) {
            // The box starts unticked, so the two clicks store "True" and then "False".
            QTest::mouseClick(w->chkWarn, Qt::LeftButton, {}, QPoint(8, w->chkWarn->height() / 2));
            QCOMPARE(stored("AutoTestAutoOff"), on ? QStringLiteral("True") : QStringLiteral("False"));
        }
        QCOMPARE(frmMain::instance()->bAutoTest, autoTest);
        // This box stores only its own key, and AutoTest is never written.
        QCOMPARE(stored("AutoTest"), QStringLiteral("(none)"));
    }

    void typingTheThreshold_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("iWarn");
        // The stored text keeps what was typed, while the main window gets the number: "0150"
        // gives 150.
        QTest::newRow("leading zero kept") << "0150" << "0150" << 150;
        QTest::newRow("zero") << "0" << "0" << 0;
        QTest::newRow("sign kept") << "-5" << "-5" << -5;
        // "12.9" is stored as typed, but the main window's value is cut to 12.
        QTest::newRow("fraction truncated") << "12.9" << "12.9" << 12;
        // A value beyond the 32-bit range reaches the main window as 2147483647, the largest int.
        QTest::newRow("beyond 32 bits") << "99999999999" << "99999999999" << 2147483647;
        // Every key release of a number stores it; "7a" leaves the "7" typed before the letter.
        QTest::newRow("letter after a digit") << "7a" << "7" << 7;
        // A lone letter is never stored, so the main window keeps its default of 100.
        QTest::newRow("a letter alone") << "a" << "(none)" << 100;
    }
    void typingTheThreshold()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(int, iWarn);
        frmPrefs* w = open();
        type(w, typed);
        QCOMPARE(w->txtMax->text(), typed);
        QCOMPARE(::stored(QStringLiteral("iWarn")), stored);
        QCOMPARE(frmMain::instance()->iWarn, iWarn);
    }

    void reopeningShowsTheTypedThreshold()
    {
        frmPrefs* w = open();
        type(w, QStringLiteral("0150"));
        w->close();
        QTRY_VERIFY(!frmPrefs::existing());
        // The reopened window shows the stored text with its leading zero, not the number 150.
        QCOMPARE(frmPrefs::instance()->txtMax->text(), QStringLiteral("0150"));
    }

    void arrowSteps_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QString>("result");
        // Each step is 100. Down stops at 0 (50 gives 0, and -150 gives 0), but up has no floor,
        // so -150 goes to -50.
        QTest::newRow("up from 100") << "100" << true << "200";
        QTest::newRow("down from 50") << "50" << false << "0";
        QTest::newRow("down from 0") << "0" << false << "0";
        QTest::newRow("down from -150") << "-150" << false << "0";
        QTest::newRow("down from 250") << "250" << false << "150";
        QTest::newRow("up from -150") << "-150" << true << "-50";
        // The result is written back as a plain number, so "0150" stepped up gives "250".
        QTest::newRow("leading zero dropped") << "0150" << true << "250";
        // 2147483647 plus 100 gives 2147483747, past the 32-bit range, so the step is not held at
        // the int limit.
        QTest::newRow("no upper bound") << "2147483647" << true << "2147483747";
        // Text that is not a number, including empty text, is returned unchanged.
        QTest::newRow("a letter") << "1a" << true << "1a";
        QTest::newRow("empty") << "" << false << "";
    }
    void arrowSteps()
    {
        QFETCH(QString, text);
        QFETCH(bool, up);
        QFETCH(QString, result);
        // stepThreshold is static, so these rows need no window.
        QCOMPARE(frmPrefs::stepThreshold(text, up), result);
    }

    void arrowsChangeOnlyTheField()
    {
        frmPrefs* w = open();
        // From the default 100, up gives 200, and the two downs below give 100 and then 0.
        QTest::mouseClick(w->UpDownArrows1->upButton(), Qt::LeftButton);
        QCOMPARE(w->txtMax->text(), QStringLiteral("200"));
        QTest::mouseClick(w->UpDownArrows1->downButton(), Qt::LeftButton);
        QTest::mouseClick(w->UpDownArrows1->downButton(), Qt::LeftButton);
        QCOMPARE(w->txtMax->text(), QStringLiteral("0"));
        // The arrows only rewrite the field: nothing is stored and the main window keeps 100.
        QCOMPARE(stored("iWarn"), QStringLiteral("(none)"));
        QCOMPARE(frmMain::instance()->iWarn, 100);

        // A key release in the field stores what the arrows made.
        QTest::keyClick(w->txtMax, Qt::Key_End);
        QCOMPARE(stored("iWarn"), QStringLiteral("0"));
        QCOMPARE(frmMain::instance()->iWarn, 0);
    }

    // A settings store that cannot be opened reads empty: both boxes unticked, file mode and an
    // empty field. Changes are not kept, but the main window follows them all the same.
    void unreadableSettingsStore()
    {
        // The first open builds the data folder and the main window. Only the preferences window
        // is then removed, so it can reopen over a missing store.
        open();
        delete frmPrefs::existing();
        QVERIFY(QFile::remove(modVantrel::DBPrefs));
        frmPrefs* w = frmPrefs::instance();
        w->show();
        QVERIFY(!w->chkAutoTest->isChecked());
        QVERIFY(!w->chkWarn->isChecked());
        QVERIFY(w->rbFolder(0)->isChecked());
        // With no store to read, the field is left empty rather than showing the default 100.
        QCOMPARE(w->txtMax->text(), QString());

        QTest::mouseClick(w->chkAutoTest, Qt::LeftButton, {}, QPoint(8, w->chkAutoTest->height() / 2));
        QVERIFY(frmMain::instance()->bAutoTest);
        type(w, QStringLiteral("30"));
        QCOMPARE(frmMain::instance()->iWarn, 30);
        // The changes above did not bring the settings file back.
        QVERIFY(!QFile::exists(modVantrel::DBPrefs));
    }

    void germanCaptions()
    {
        frmPrefs* w = open({{"Language", "German - Deutsch"}});
        QCOMPARE(w->windowTitle(), QStringLiteral("Einstellungen"));
        QCOMPARE(w->GroupBox1->title(), QStringLiteral("Datei- oder Ordnermodus"));
        QCOMPARE(w->rbFolder(1)->text(),
                 QStringLiteral("Ordnermodus: Beim Hinzufügen eines Ordners können Sie den Ordner selbst umbenennen"));
        QCOMPARE(w->chkWarn->text(), QStringLiteral("Automatisches Testen bei zu vielen Dateien ausschalten"));
        // The threshold's default of 100 is the same in German.
        QCOMPARE(w->txtMax->text(), QStringLiteral("100"));
    }

    // The window has a fixed size, so each shipped caption must fit its control's design width
    // rather than be clipped.
    void captionsFitTheirControls_data()
    {
        testsupport::addShippedLanguageRows();
    }
    void captionsFitTheirControls()
    {
        QFETCH(QString, language);
        frmPrefs* w = open({{"Language", language}});
        QCOMPARE(modLanguages::strLang, language);
        // Each control's size hint is the width its caption needs, and it must not exceed the
        // width the design gives the control.
        const QList<QWidget*> controls{w->chkAutoTest, w->chkWarn, w->rbFolder(0), w->rbFolder(1), w->lblMax};
        for (QWidget* control : controls)
            QVERIFY2(control->sizeHint().width() <= control->width(), qPrintable(control->objectName()));
        // The group box's title is measured with the font directly and must be strictly narrower
        // than the box.
        QVERIFY(w->GroupBox1->fontMetrics().horizontalAdvance(w->GroupBox1->title()) < w->GroupBox1->width());
    }
};

// Builds the test's application object and runs each private slot, calling cleanup after each one.
QTEST_MAIN(tst_Prefs)
#include "tst_prefs.moc"
