/*
 * Checks how window geometry is saved to and restored from the preferences store under keys made
 * of the program name, the form name and a field such as top, left, width, height, max or min.
 * initTestCase runs doOrvask once, and init gives each slot a fresh settings store. SizeFormSave
 * writes the values; SizeFormLoad applies only the numeric values and the max and min flags;
 * fitOnScreen is a separate step that moves or resizes a window onto the primary screen.
 * WindowStateTracker follows a window's state changes and saves and loads it through the same
 * keys.
 */
#include "TestFolders.h"
#include "app/WindowGeometry.h"
#include "app/modDoOrvask.h"
#include "app/modOrvask.h"
#include "app/modVantrel.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <memory>

class WindowGeometryTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> data;
    // Less than the margin by which a window counts as on a screen.
    static constexpr int kSliver = modUsefulFunctions::kUsableMargin / 2;

    // Reads a stored entry with (none) as the fallback, so a check can tell a missing key from an
    // empty value.
    static QString stored(const QString& key)
    {
        return modVantrel::getPrefsData(key, QStringLiteral("(none)"));
    }
    // Gives a fresh window a known position and size, so a check can see whether SizeFormLoad
    // changed them or left them alone.
    static void laidOut(QWidget& window)
    {
        window.move(30, 40);
        window.resize(300, 200);
    }

private slots:
    void initTestCase() { modDoOrvask::doOrvask(); }

    void init()
    {
        data = testsupport::newSettingsStore();
    }

    // Stored values are plain text, with numbers in decimal and flags as True or False, under keys
    // that join the program name, the form name and the field without separators.
    void normalWindowIsRestoredWhereItWasClosed()
    {
        QWidget closed;
        closed.move(120, 80);
        closed.resize(640, 360);
        modUsefulFunctions::SizeFormSave(&closed, QStringLiteral("FRMABOUT"), false, false);
        QCOMPARE(stored(QStringLiteral("QuendrelFRMABOUTtop")), QStringLiteral("80"));
        QCOMPARE(stored(QStringLiteral("QuendrelFRMABOUTleft")), QStringLiteral("120"));
        QCOMPARE(stored(QStringLiteral("QuendrelFRMABOUTwidth")), QStringLiteral("640"));
        QCOMPARE(stored(QStringLiteral("QuendrelFRMABOUTheight")), QStringLiteral("360"));
        QCOMPARE(stored(QStringLiteral("QuendrelFRMABOUTmax")), QStringLiteral("False"));
        QCOMPARE(stored(QStringLiteral("QuendrelFRMABOUTmin")), QStringLiteral("False"));

        QWidget opened;
        laidOut(opened);
        modUsefulFunctions::SizeFormLoad(&opened, QStringLiteral("FRMABOUT"));
        QCOMPARE(opened.pos(), QPoint(120, 80));
        QCOMPARE(opened.size(), QSize(640, 360));
        QVERIFY(!(opened.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)));
    }

    void zoomedOrCollapsedWindowStoresOnlyItsFlags_data()
    {
        QTest::addColumn<bool>("max");
        QTest::addColumn<bool>("min");
        QTest::addColumn<int>("state");
        QTest::newRow("maximised") << true << false << int(Qt::WindowMaximized);
        QTest::newRow("minimised") << false << true << int(Qt::WindowMinimized);
    }

    // The first save stores a normal geometry; the second, with a flag set, changes only the
    // flags, so width stays 640 although the window is then 1000 wide. On loading, the flag sets
    // the window state and the stored geometry is not applied, leaving laidOut's position and
    // size.
    void zoomedOrCollapsedWindowStoresOnlyItsFlags()
    {
        QFETCH(bool, max);
        QFETCH(bool, min);
        QFETCH(int, state);
        QWidget window;
        window.move(120, 80);
        window.resize(640, 360);
        modUsefulFunctions::SizeFormSave(&window, QStringLiteral("FRMHELP"), false, false);
        window.move(0, 0);
        window.resize(1000, 900);
        modUsefulFunctions::SizeFormSave(&window, QStringLiteral("FRMHELP"), max, min);
        QCOMPARE(stored(QStringLiteral("QuendrelFRMHELPwidth")), QStringLiteral("640"));
        QCOMPARE(stored(QStringLiteral("QuendrelFRMHELPmax")), max ? QStringLiteral("True") : QStringLiteral("False"));
        QCOMPARE(stored(QStringLiteral("QuendrelFRMHELPmin")), min ? QStringLiteral("True") : QStringLiteral("False"));

        QWidget opened;
        laidOut(opened);
        modUsefulFunctions::SizeFormLoad(&opened, QStringLiteral("FRMHELP"));
        QVERIFY(opened.windowState() & Qt::WindowStates(state));
        QCOMPARE(opened.pos(), QPoint(30, 40));
        QCOMPARE(opened.size(), QSize(300, 200));
    }

    // Each value is applied only when it is numeric: -40 is used although it is off the screen,
    // since SizeFormLoad does no fitting, while abc, empty text and False leave laidOut's 30 or
    // 300; top and height are never stored here, so they stay 40 and 200.
    void onlyNumericValuesAreApplied_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("width");
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<QSize>("size");
        QTest::newRow("off the screen") << "-40" << "500" << QPoint(-40, 40) << QSize(500, 200);
        QTest::newRow("junk width") << "60" << "abc" << QPoint(60, 40) << QSize(300, 200);
        QTest::newRow("empty and False") << "" << "False" << QPoint(30, 40) << QSize(300, 200);
    }

    void onlyNumericValuesAreApplied()
    {
        QFETCH(QString, left);
        QFETCH(QString, width);
        QFETCH(QPoint, pos);
        QFETCH(QSize, size);
        modVantrel::savePrefsData(QStringLiteral("QuendrelFRMLANGSleft"), left);
        modVantrel::savePrefsData(QStringLiteral("QuendrelFRMLANGSwidth"), width);
        QWidget opened;
        laidOut(opened);
        modUsefulFunctions::SizeFormLoad(&opened, QStringLiteral("FRMLANGS"));
        QCOMPARE(opened.pos(), pos);
        QCOMPARE(opened.size(), size);
    }

    // A window stored for another screen layout comes back on the screen it is opened on (here
    // the offscreen platform's): wholly off it, or on it by a sliver, it is centred; larger than
    // it, it is made as large as it; partly off it, it is moved onto it; on it, it stays as it
    // was. A window that cannot be as small as the screen keeps its minimum size, its top left
    // corner on the screen.
    void windowComesBackOnScreen_data()
    {
        QTest::addColumn<QRect>("stored");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QRect>("shown");
        // The expected rectangles are computed from whatever available area the primary screen
        // reports, so the rows hold for any screen size.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const QSize size(400, 300);
        // centred puts the window's centre on QRect's centre of the area: for an 800 × 600 area at
        // 0,0 that centre is 399,299, giving a top left of 199,149.
        const QRect centred(area.center() - QPoint(size.width() / 2, size.height() / 2), size);
        QTest::newRow("wholly off the screen")
            << QRect(area.topLeft() + QPoint(3000, 2500), size) << QSize() << centred;
        QTest::newRow("a sliver on the screen")
            << QRect(area.topRight() - QPoint(kSliver, -20), size) << QSize() << centred;
        QTest::newRow("larger than the screen")
            << QRect(area.topLeft(), area.size() + QSize(400, 300)) << QSize() << area;
        // Starting 199,149 above and to the left of the last pixel leaves 200 × 150 of the window
        // on the screen; fitting moves it until its bottom right corner is the area's bottom right
        // pixel.
        QTest::newRow("partly off the screen")
            << QRect(area.bottomRight() - QPoint(199, 149), size) << QSize()
            << QRect(area.bottomRight() - QPoint(size.width() - 1, size.height() - 1), size);
        QTest::newRow("on the screen") << QRect(area.topLeft() + QPoint(120, 80), size) << QSize()
                                       << QRect(area.topLeft() + QPoint(120, 80), size);
        // The minimum height exceeds the area's, so the window keeps that height and its width of
        // 400, and is moved up to the area's top while its x offset of 37 stays.
        QTest::newRow("taller than the screen at its smallest")
            << QRect(area.topLeft() + QPoint(37, 41), size) << QSize(200, area.height() + 50)
            << QRect(area.topLeft() + QPoint(37, 0), QSize(size.width(), area.height() + 50));
    }
    void windowComesBackOnScreen()
    {
        QFETCH(QRect, stored);
        QFETCH(QSize, minimum);
        QFETCH(QRect, shown);
        QWidget closed;
        closed.setGeometry(stored);
        modUsefulFunctions::SizeFormSave(&closed, QStringLiteral("FRMMAIN"), false, false);
        QWidget opened;
        if (minimum.isValid())
            opened.setMinimumSize(minimum);
        laidOut(opened);
        modUsefulFunctions::SizeFormLoad(&opened, QStringLiteral("FRMMAIN"));
        // The stored values are applied as they are; the fitting is a step of its own, which the
        // main window alone takes.
        QCOMPARE(opened.pos(), stored.topLeft());
        modUsefulFunctions::fitOnScreen(&opened);
        QCOMPARE(opened.geometry(), shown);
    }

    // Entries are keyed by program name and form name: the same form under another program name,
    // and a form never saved, both find nothing, so laidOut's position stays. rbProgName is
    // restored before the checks because a failing QCOMPARE returns from the slot and would
    // otherwise leave it changed for later slots.
    void windowsAndProgramsDoNotShareEntries()
    {
        QWidget about;
        about.move(11, 12);
        modUsefulFunctions::SizeFormSave(&about, QStringLiteral("FRMABOUT"), false, false);
        const QString savedName = modOrvask::rbProgName;
        modOrvask::rbProgName = QStringLiteral("Other");
        QWidget otherProgram;
        laidOut(otherProgram);
        modUsefulFunctions::SizeFormLoad(&otherProgram, QStringLiteral("FRMABOUT"));
        modOrvask::rbProgName = savedName;
        QCOMPARE(otherProgram.pos(), QPoint(30, 40));
        QWidget proxy;
        laidOut(proxy);
        modUsefulFunctions::SizeFormLoad(&proxy, QStringLiteral("FRMPROXY"));
        QCOMPARE(proxy.pos(), QPoint(30, 40));
    }

    // The shared state helper of the windows that keep their geometry.
    void stateTrackerFollowsMaximiseMinimiseAndRestore()
    {
        QWidget window;
        // bMax and bMin follow the window's state immediately after each setWindowState, including
        // both flags at once.
        auto* tracker = new modUsefulFunctions::WindowStateTracker(&window, QStringLiteral("FRMLANGS"));
        QCOMPARE(tracker->sFormName, QStringLiteral("FRMLANGS"));
        QVERIFY(!tracker->bMax && !tracker->bMin);
        window.setWindowState(Qt::WindowMaximized);
        QVERIFY(tracker->bMax && !tracker->bMin);
        window.setWindowState(Qt::WindowMaximized | Qt::WindowMinimized);
        QVERIFY(tracker->bMax && tracker->bMin);
        window.setWindowState(Qt::WindowNoState);
        QVERIFY(!tracker->bMax && !tracker->bMin);

        window.move(120, 80);
        window.resize(640, 360);
        // Saving while minimised writes the min flag but no geometry, so the width key stays
        // missing and stored returns (none).
        window.setWindowState(Qt::WindowMinimized);
        tracker->save();
        QCOMPARE(stored(QStringLiteral("QuendrelFRMLANGSmin")), QStringLiteral("True"));
        QCOMPARE(stored(QStringLiteral("QuendrelFRMLANGSwidth")), QStringLiteral("(none)"));

        QWidget reopened;
        auto* again = new modUsefulFunctions::WindowStateTracker(&reopened, QStringLiteral("FRMLANGS"));
        // load puts the minimised state on the new window, and the new tracker's bMin follows it.
        again->load();
        QVERIFY(reopened.windowState() & Qt::WindowMinimized);
        QVERIFY(again->bMin);
    }
};

// QTEST_MAIN builds a full application, which the widgets and the primary screen query need.
QTEST_MAIN(WindowGeometryTest)
#include "tst_windowgeometry.moc"
