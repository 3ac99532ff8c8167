// The social-link hooks: with no icon placed the status line spans the window, and the place
// it would take beside one or more icons.

#include "net/modSocial.h"

#include <QtTest>

class tst_Social : public QObject {
    Q_OBJECT

private slots:
    void noIconIsPlaced() { QCOMPARE(modSocial::arrangeSocialIcons(), 0); }

    void statusLinePlace_data()
    {
        QTest::addColumn<int>("icons");
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("width");
        QTest::newRow("none") << 0 << 900 << 2 << 896;
        QTest::newRow("negative count") << -1 << 900 << 2 << 896;
        QTest::newRow("one") << 1 << 900 << 44 << 852;
        QTest::newRow("two") << 2 << 900 << 66 << 830;
        QTest::newRow("five") << 5 << 900 << 132 << 764;
        QTest::newRow("narrow window") << 2 << 50 << 66 << 0;
        QTest::newRow("absurd count") << 2147483647 << 900 << 16777215 << 0;
    }
    void statusLinePlace()
    {
        QFETCH(int, icons);
        QFETCH(int, windowWidth);
        QFETCH(int, left);
        QFETCH(int, width);
        const modSocial::StatusLinePlace place = modSocial::statusLinePlace(icons, windowWidth);
        QCOMPARE(place.left, left);
        QCOMPARE(place.width, width);
    }
};

QTEST_MAIN(tst_Social)
#include "tst_social.moc"
