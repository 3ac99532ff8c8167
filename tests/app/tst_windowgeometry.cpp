#include "TestFolders.h"
#include "app/WindowGeometry.h"
#include "app/modDoOrvask.h"
#include "app/modOrvask.h"
#include "app/modVantrel.h"

#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <memory>

class WindowGeometryTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> data;

    static QString stored(const QString& key)
    {
        return modVantrel::getPrefsData(key, QStringLiteral("(none)"));
    }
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
        window.setWindowState(Qt::WindowMinimized);
        tracker->save();
        QCOMPARE(stored(QStringLiteral("QuendrelFRMLANGSmin")), QStringLiteral("True"));
        QCOMPARE(stored(QStringLiteral("QuendrelFRMLANGSwidth")), QStringLiteral("(none)"));

        QWidget reopened;
        auto* again = new modUsefulFunctions::WindowStateTracker(&reopened, QStringLiteral("FRMLANGS"));
        again->load();
        QVERIFY(reopened.windowState() & Qt::WindowMinimized);
        QVERIFY(again->bMin);
    }
};

QTEST_MAIN(WindowGeometryTest)
#include "tst_windowgeometry.moc"
