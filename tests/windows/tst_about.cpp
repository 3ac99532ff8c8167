// The about window: the version's form, what the window shows after opening (branding,
// version, pictures), German captions with the program's name kept as title, the website
// link through the interaction seam, and the kept geometry with its maximised and minimised
// flags.

#include "ScriptedInteraction.h"
#include "ShippedLanguages.h"
#include "TestFolders.h"
#include "app/WindowGeometry.h"
#include "app/modOrvask.h"
#include "app/modVantrel.h"
#include "lang/modLanguages.h"
#include "platform/Canvas.h"
#include "platform/ImageWell.h"
#include "windows/frmAbout.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Passes "(none)" as the fallback, so a key the window never wrote reads as "(none)" rather than
// as empty text.
QString stored(const char* key)
{
    return modVantrel::getPrefsData(QLatin1String(key), QStringLiteral("(none)"));
}

} // namespace

// Each test opens its own window over a fresh data folder. The folder is kept in a member so it
// outlives the window that reads and writes settings in it.
class tst_About : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> data;

    // The start-up over a fresh data folder holding the settings, then the window, shown.
    frmAbout* open(const QList<QPair<QString, QString>>& settings = {})
    {
        // Removes a window left by an earlier test, so that instance() below builds a new one that
        // reads the new settings rather than returning the old window.
        delete frmAbout::existing();
        // Assigning replaces the previous test's folder, and the replaced QTemporaryDir removes
        // its folder when destroyed.
        data = testsupport::startUpWith(settings);
        // While a window is open, instance() hands back that same window, as the check at the end
        // of showsTheProgramAndItsVersion confirms.
        frmAbout* w = frmAbout::instance();
        w->show();
        return w;
    }

    // Closes the window and waits until it is gone, so the next accessor call opens a new one.
    static void closeAndWait(frmAbout* w)
    {
        // close() returns false if the close was refused. The window is gone only after later
        // events run, so the check below polls rather than testing once.
        QVERIFY(w->close());
        QTRY_VERIFY(!frmAbout::existing());
    }

private slots:
    // Runs after every test function, even a failed one, so a window a failing test left open
    // cannot leak into the next test.
    void cleanup() { delete frmAbout::existing(); }

    void versionText_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<QString>("text");
        // The minor part is written in plain decimal with no padding: 3 and 10 give "3.10", and 4
        // and 0 give "4.0".
        QTest::newRow("two-digit minor") << 3 << 10 << "3.10";
        QTest::newRow("minor 0") << 4 << 0 << "4.0";
        QTest::newRow("one digit each") << 3 << 2 << "3.2";
    }
    void versionText()
    {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(QString, text);
        // versionText is static, so these rows need no window or start-up.
        QCOMPARE(frmAbout::versionText(major, minor), text);
    }

    void showsTheProgramAndItsVersion()
    {
        frmAbout* w = open();
        QCOMPARE(w->windowTitle(), QStringLiteral("Quendrel"));
        QCOMPARE(w->txtProgramName->text(), QStringLiteral("Quendrel"));
        // The version shown is the package's, which is the build's version whole.
        QCOMPARE(w->txtVersion->text(), QStringLiteral(ZV_VERSION));
        QCOMPARE(w->txtOwner->text(), modOrvask::rbCompany);
        QCOMPARE(w->txtWebsite->text(), modOrvask::rbWebsiteCaption);
        // Guards the comparison above, which would also pass if both the label and the company
        // text were empty.
        QVERIFY(!modOrvask::rbCompany.isEmpty());
        QCOMPARE(w->lblVersion->text(), QStringLiteral("Version:"));
        QCOMPARE(w->lblOwner->text(), QStringLiteral("Owner:"));
        QCOMPARE(w->lblWebsite->text(), QStringLiteral("Website:"));
        QVERIFY(w->txtWebsite->font().underline());
        QCOMPARE(w->txtWebsite->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        // The program's name is drawn on the banner picture, and its 20-point size is checked
        // next.
        QCOMPARE(w->txtProgramName->parentWidget(), static_cast<QWidget*>(w->imgBanner));
        QCOMPARE(w->txtProgramName->font().pointSize(), 20);
        // The banner picture is 501 wide, the same as the window's design width checked below.
        QCOMPARE(w->imgBanner->Image().size(), QSize(501, 73));
        for (Canvas* icon : {w->Canvas1, w->Canvas2, w->Canvas3}) {
            QCOMPARE(icon->Backdrop().size(), QSize(16, 16));
            QCOMPARE(icon->focusPolicy(), Qt::NoFocus);
        }
        // The third icon's top at 138 sits beside the website row, whose label starts at 139.
        QCOMPARE(w->Canvas3->geometry(), QRect(10, 138, 16, 16));
        QCOMPARE(w->size(), QSize(501, 232));
        QCOMPARE(w->minimumSize(), QSize(501, 232));
        QVERIFY(w->windowFlags() & Qt::WindowCloseButtonHint);
        // Only the close button is offered; the window has neither a minimise nor a maximise
        // button.
        QVERIFY(!(w->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        // "FRMABOUT" is the middle part of the stored keys read later, such as
        // "QuendrelFRMABOUTleft".
        QCOMPARE(w->geometry->sFormName, QStringLiteral("FRMABOUT"));
        QCOMPARE(frmAbout::instance(), w);

        // Growing the window moves and stretches nothing.
        w->resize(800, 400);
        // After the resize to 800 by 400, the website label keeps its design rectangle.
        QCOMPARE(w->txtWebsite->geometry(), QRect(136, 139, 345, 16));
        QCOMPARE(w->imgBanner->geometry(), QRect(0, 0, 501, 73));
    }

    void germanCaptionsKeepTheProgramNameAsTitle()
    {
        frmAbout* w = open({{QStringLiteral("Language"), QStringLiteral("German - Deutsch")}});
        QCOMPARE(w->lblOwner->text(), QStringLiteral("Inhaber:"));
        // The owner caption follows the language, but the title stays the program's name.
        QCOMPARE(w->windowTitle(), QStringLiteral("Quendrel"));
        // The version shown is the package's, which is the build's version whole.
        QCOMPARE(w->txtVersion->text(), QStringLiteral(ZV_VERSION));
    }

    void captionsFitTheirLabels_data()
    {
        // Adds one row per shipped language, in a column named "language".
        testsupport::addShippedLanguageRows();
    }
    void captionsFitTheirLabels()
    {
        QFETCH(QString, language);
        frmAbout* w = open({{QStringLiteral("Language"), language}});
        // Checks that the language really took effect, so a fallback to English cannot make the
        // fit check pass by accident.
        QCOMPARE(modLanguages::strLang, language);
        for (QLabel* label : {w->lblVersion, w->lblOwner, w->lblWebsite, w->txtOwner, w->txtWebsite})
            QVERIFY2(label->sizeHint().width() <= label->width(), qPrintable(label->objectName()));
    }

    void websiteClickOpensTheWebsite()
    {
        frmAbout* w = open();
        // The address is set after the window opened, so the click must read it at the moment of
        // the click.
        modOrvask::rbWebsiteURL = QStringLiteral("https://quendrel.test/product");
        ScriptedInteraction seam;
        QTest::mouseClick(w->txtWebsite, Qt::LeftButton);
        // The seam records each request instead of carrying it out; a website request is recorded
        // as "url: " followed by the address.
        QCOMPARE(seam.asked, QStringList{QStringLiteral("url: https://quendrel.test/product")});
        QCOMPARE(w->txtWebsite_MouseDown(0, 0), false);
    }

    void closingKeepsThePlaceAndSize()
    {
        frmAbout* w = open();
        w->move(130, 70);
        w->resize(620, 300);
        closeAndWait(w);
        // Closing writes the place and size as decimal text, and writes the maximised and
        // minimised flags as "True" or "False".
        QCOMPARE(stored("QuendrelFRMABOUTleft"), QStringLiteral("130"));
        QCOMPARE(stored("QuendrelFRMABOUTtop"), QStringLiteral("70"));
        QCOMPARE(stored("QuendrelFRMABOUTwidth"), QStringLiteral("620"));
        QCOMPARE(stored("QuendrelFRMABOUTheight"), QStringLiteral("300"));
        QCOMPARE(stored("QuendrelFRMABOUTmax"), QStringLiteral("False"));
        QCOMPARE(stored("QuendrelFRMABOUTmin"), QStringLiteral("False"));

        // The new window reads back the place and size that were just stored.
        w = frmAbout::instance();
        QCOMPARE(w->pos(), QPoint(130, 70));
        QCOMPARE(w->size(), QSize(620, 300));
        // Never smaller than the design.
        w->resize(300, 100);
        // Asking for 300 by 100 is held at the design size of 501 by 232, which is the window's
        // minimum.
        QCOMPARE(w->size(), QSize(501, 232));
    }

    void closedMaximisedStoresOnlyTheState()
    {
        frmAbout* w = open();
        w->move(130, 70);
        w->resize(620, 300);
        // This first close stores 130, 70 and 620 by 300 as the normal place, which the maximised
        // close below must leave alone.
        closeAndWait(w);

        w = frmAbout::instance();
        w->show();
        w->setWindowState(Qt::WindowMaximized);
        // The flag follows the state change at once, before any close.
        QVERIFY(w->geometry->bMax);
        w->move(10, 10);
        // Closed while maximised, only the flags are written, so the move to 10, 10 is not stored
        // and width 620 and left 130 remain from the first close.
        closeAndWait(w);
        QCOMPARE(stored("QuendrelFRMABOUTmax"), QStringLiteral("True"));
        QCOMPARE(stored("QuendrelFRMABOUTmin"), QStringLiteral("False"));
        QCOMPARE(stored("QuendrelFRMABOUTwidth"), QStringLiteral("620"));
        QCOMPARE(stored("QuendrelFRMABOUTleft"), QStringLiteral("130"));

        // The next opening maximises; restoring clears both flags, so the place is stored again.
        w = frmAbout::instance();
        // The stored "True" makes the window maximised even before it is shown.
        QVERIFY(w->windowState() & Qt::WindowMaximized);
        QVERIFY(w->geometry->bMax);
        w->show();
        w->setWindowState(Qt::WindowNoState);
        QVERIFY(!w->geometry->bMax && !w->geometry->bMin);
        w->resize(640, 320);
        closeAndWait(w);
        QCOMPARE(stored("QuendrelFRMABOUTmax"), QStringLiteral("False"));
        // With both flags clear, this close stores the size again, so width 640 replaces 620.
        QCOMPARE(stored("QuendrelFRMABOUTwidth"), QStringLiteral("640"));
    }
};

// Builds the test's application object and runs each private slot in order, calling cleanup after
// each one.
QTEST_MAIN(tst_About)
#include "tst_about.moc"
