/*
 * Checks that a child placed with edge locks keeps its designed distance from each locked parent
 * edge while the parent resizes. anchoredGeometry works out a rectangle from the design rectangle,
 * the design parent size, the new parent size and the locks. An Anchors object attached to a
 * window applies that rectangle to each child placed on it whenever the window resizes.
 * setFixedWindowSize is checked to pin the window's minimum and maximum to one size.
 */
#include "platform/Anchors.h"

#include <QWidget>
#include <QtTest>

using platform::Lock;
using platform::Locks;

class AnchorsTest : public QObject {
    Q_OBJECT
private slots:
    // A child designed at (10, 20, 100 x 50) in a 400 x 300 parent, the parent grown to 500 x 360.
    void childFollowsItsLocks_data()
    {
        QTest::addColumn<Locks>("locks");
        QTest::addColumn<QSize>("parent");
        QTest::addColumn<QRect>("expected");
        // The parent grows by 100 across and 60 down, and each locked far edge follows that
        // growth.
        const QSize grown(500, 360);
        QTest::newRow("no lock stays") << Locks() << grown << QRect(10, 20, 100, 50);
        QTest::newRow("left and top stay") << Locks(Lock::Left | Lock::Top) << grown << QRect(10, 20, 100, 50);
        // With only Right locked, x moves from 10 to 110 and the width stays 100.
        QTest::newRow("right moves with the right edge") << Locks(Lock::Right) << grown << QRect(110, 20, 100, 50);
        QTest::newRow("left and right stretch") << Locks(Lock::Left | Lock::Right) << grown << QRect(10, 20, 200, 50);
        QTest::newRow("bottom moves down") << Locks(Lock::Top | Lock::Bottom) << grown << QRect(10, 20, 100, 110);
        // With only Bottom locked, y moves from 20 to 20 + 60 = 80.
        QTest::newRow("bottom only moves") << Locks(Lock::Bottom) << grown << QRect(10, 80, 100, 50);
        QTest::newRow("all four stretch both ways")
            << Locks(Lock::Left | Lock::Top | Lock::Right | Lock::Bottom) << grown << QRect(10, 20, 200, 110);
        // The width would be 100 + (50 − 400) = −250, and it is held at 0.
        QTest::newRow("shrunk past its size: no negative width")
            << Locks(Lock::Left | Lock::Right) << QSize(50, 300) << QRect(10, 20, 0, 50);
    }
    void childFollowsItsLocks()
    {
        QFETCH(Locks, locks);
        QFETCH(QSize, parent);
        QFETCH(QRect, expected);
        QCOMPARE(platform::anchoredGeometry(QRect(10, 20, 100, 50), QSize(400, 300), parent, locks), expected);
    }

    void resizeOfParentPlacesChildren()
    {
        QWidget window;
        window.resize(400, 300);
        // The rectangles given to place are measured against this design size.
        auto* anchors = new platform::Anchors(&window, QSize(400, 300));
        auto* list = new QWidget(&window);
        auto* button = new QWidget(&window);
        anchors->place(list, QRect(10, 20, 100, 50), Lock::Left | Lock::Top | Lock::Right | Lock::Bottom);
        anchors->place(button, QRect(300, 260, 80, 20), Lock::Right | Lock::Bottom);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.resize(500, 360);
        QCOMPARE(list->geometry(),
                 platform::anchoredGeometry(QRect(10, 20, 100, 50), QSize(400, 300), QSize(500, 360),
                                            Lock::Left | Lock::Top | Lock::Right | Lock::Bottom));
        // The button is locked right and bottom, so its corner moves by the growth: 300 + 100 and
        // 260 + 60.
        QCOMPARE(button->geometry().topLeft(), QPoint(400, 320));
        delete button; // a child that goes away is forgotten
        // This resize must pass over the destroyed button. The list's width is 100 + (450 − 400) =
        // 150.
        window.resize(450, 330);
        QCOMPARE(list->width(), 150);

        // Minimum and maximum both become the given size, so the window cannot be resized.
        platform::setFixedWindowSize(window, QSize(320, 240));
        QCOMPARE(window.minimumSize(), QSize(320, 240));
        QCOMPARE(window.maximumSize(), QSize(320, 240));
    }
};

QTEST_MAIN(AnchorsTest)
#include "tst_anchors.moc"
