/*
 * Checks that addControl records a window's controls in the order they are added, with an optional
 * index. formControls returns them in that order, controlIndex returns the index given, and a
 * deleted control drops out of the list.
 */
#include "platform/Form.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

class FormControlsTest : public QObject {
    Q_OBJECT
private slots:
    void keepsCreationOrderAndIndexes()
    {
        QWidget window;
        auto* label = platform::addControl(&window, new QLabel(&window));
        auto* first = platform::addControl(&window, new QPushButton(&window), 0);
        auto* third = platform::addControl(&window, new QPushButton(&window), 2);
        QCOMPARE(platform::formControls(&window), (QList<QObject*>{label, first, third}));
        QCOMPARE(platform::controlIndex(first), 0);
        QCOMPARE(platform::controlIndex(third), 2);
        // A control added without an index reads as 0.
        QCOMPARE(platform::controlIndex(label), 0);

        delete first; // a destroyed control drops out of the order
        QCOMPARE(platform::formControls(&window), (QList<QObject*>{label, third}));
    }
};

QTEST_MAIN(FormControlsTest)
#include "tst_formcontrols.moc"
