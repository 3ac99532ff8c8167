/*
 * Tests modIcons overrides. aIconArray is a global table that maps a form name, an underscore and
 * an object name to a pixmap, and getIcon looks keys up in it. changeFormIcons walks a window's
 * toolbar items and menus and sets the icons found under the given form name. Because the table is
 * global, init clears it before every slot.
 */
#include "app/modIcons.h"
#include "platform/Form.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QtTest>

// Registering clsIcons lets a QList of table entries be used as a test data column.
Q_DECLARE_METATYPE(clsIcons)

namespace {

// A 4×4 pixmap of one colour, so an icon's colour shows which entry was used.
QPixmap filled(QColor colour)
{
    QPixmap picture(4, 4);
    picture.fill(colour);
    return picture;
}

// Samples pixel (1,1) of a 4×4 rendering of the action's icon. The result is an invalid colour if
// the icon is empty.
QColor iconColour(const QAction* action)
{
    return action->icon().pixmap(4, 4).toImage().pixelColor(1, 1);
}

} // namespace

class IconOverridesTest : public QObject {
    Q_OBJECT

private slots:
    // aIconArray is global, so an earlier row or slot would otherwise leave entries behind.
    void init() { modIcons::aIconArray.clear(); }

    void lookUpIgnoresCaseAndTheLastEntryWins_data()
    {
        QTest::addColumn<QList<clsIcons>>("table");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QColor>("colour"); // invalid: no picture
        const QPixmap red = filled(Qt::red);
        const QPixmap blue = filled(Qt::blue);
        QTest::newRow("empty table") << QList<clsIcons>{} << "FRMMAIN_tiAdd" << QColor();
        // Matching ignores case: "frmmain_tiadd" answers a lookup of "FRMMAIN_tiAdd".
        QTest::newRow("other case") << QList<clsIcons>{{"frmmain_tiadd", red}} << "FRMMAIN_tiAdd" << QColor(Qt::red);
        QTest::newRow("later entry wins") << QList<clsIcons>{{"FRMMAIN_TIADD", red}, {"frmmain_tiadd", blue}}
                                          << "FRMMAIN_tiAdd" << QColor(Qt::blue);
        // The last matching entry wins even when its pixmap is null, so a later empty entry hides
        // an earlier picture.
        QTest::newRow("later entry without picture wins")
            << QList<clsIcons>{{"FRMMAIN_tiAdd", red}, {"FRMMAIN_tiAdd", QPixmap()}} << "FRMMAIN_tiAdd" << QColor();
        // A trailing space stops the match, so keys are not trimmed or matched by prefix.
        QTest::newRow("whole name only") << QList<clsIcons>{{"FRMMAIN_tiAdd ", red}} << "FRMMAIN_tiAdd" << QColor();
    }

    void lookUpIgnoresCaseAndTheLastEntryWins()
    {
        QFETCH(QList<clsIcons>, table);
        QFETCH(QString, key);
        QFETCH(QColor, colour);
        modIcons::aIconArray = table;
        const QPixmap icon = modIcons::getIcon(key);
        // An invalid expected colour stands for "no picture": the lookup must return a null
        // pixmap.
        if (!colour.isValid())
            QVERIFY(icon.isNull());
        else
            QCOMPARE(icon.toImage().pixelColor(0, 0), colour);
    }

    void overridesReachToolItemsMenusAndTheirItemsOnly()
    {
        QMainWindow window;
        auto* toolbar = platform::addControl(&window, new QToolBar(&window));
        toolbar->setObjectName(QStringLiteral("tbMain"));
        window.addToolBar(toolbar);
        QAction* tiAdd = toolbar->addAction(QStringLiteral("Add"));
        tiAdd->setObjectName(QStringLiteral("tiAdd"));
        QAction* separator = toolbar->addSeparator();
        separator->setObjectName(QStringLiteral("tiSep"));
        auto* push = platform::addControl(&window, new QPushButton(&window));
        push->setObjectName(QStringLiteral("cmdGo"));
        QMenu* file = window.menuBar()->addMenu(QStringLiteral("File"));
        file->setObjectName(QStringLiteral("mnuFile"));
        QAction* open = file->addAction(QStringLiteral("Open"));
        open->setObjectName(QStringLiteral("mnuOpen"));
        QMenu* more = file->addMenu(QStringLiteral("More"));
        more->setObjectName(QStringLiteral("mnuMore"));
        QAction* deep = more->addAction(QStringLiteral("Deep"));
        deep->setObjectName(QStringLiteral("mnuDeep"));
        const QIcon keptIcon(filled(Qt::green));
        open->setIcon(keptIcon);

        modIcons::changeFormIcons(&window, QStringLiteral("FRMMAIN"));
        // With an empty table, tiAdd stays without an icon and open keeps its green one, so a
        // missing entry never clears an existing icon.
        QVERIFY(tiAdd->icon().isNull());
        QCOMPARE(iconColour(open), QColor(Qt::green));

        for (const char* name : {"FRMMAIN_tiAdd", "FRMMAIN_tiSep", "FRMMAIN_cmdGo", "FRMMAIN_mnuFile",
                                 "FRMMAIN_mnuMore", "FRMMAIN_mnuDeep"})
            modIcons::aIconArray.append({QLatin1String(name), filled(Qt::red)});
        // The table now has an entry for every named object, and the call is run a second time on
        // the same window.
        modIcons::changeFormIcons(&window, QStringLiteral("FRMMAIN"));
        QCOMPARE(iconColour(tiAdd), QColor(Qt::red));
        // Separators count as toolbar items and get an icon too.
        QCOMPARE(iconColour(separator), QColor(Qt::red));
        // A menu and a submenu are changed through their menuAction.
        QCOMPARE(iconColour(file->menuAction()), QColor(Qt::red));
        QCOMPARE(iconColour(more->menuAction()), QColor(Qt::red));
        // open has no entry, so it keeps green.
        QCOMPARE(iconColour(open), QColor(Qt::green));
        // mnuDeep has a red entry but stays null: the item of a submenu is not reached, and
        // neither is the push button.
        QVERIFY(deep->icon().isNull());
        QVERIFY(push->icon().isNull());
    }
};

QTEST_MAIN(IconOverridesTest)
#include "tst_iconoverrides.moc"
