// The start-up road and the main window's set-up and dispatch: the open event's sequence, the
// one window of the two start-up decisions, the splash's single timer, the branded main
// window, tool items and menu items by name, the banner handlers, and quitting.
//
// The test runs inside the program's own application object, so its quitting rule holds.

#include "EventLoopExit.h"
#include "ScriptedInteraction.h"
#include "TestFolders.h"
#include "Unprivileged.h"

#include "app/App.h"
#include "app/BundleResources.h"
#include "app/AppOpen.h"
#include "app/MenuBar1.h"
#include "app/Toolbar1.h"
#include "app/frmSplash.h"
#include "app/frmStartup.h"
#include "app/modDoOrvask.h"
#include "app/modMainForm.h"
#include "app/modOrvask.h"
#include "app/modVantrel.h"
#include "help/frmHelp.h"
#include "help/frmLangs.h"
#include "lang/LanguageFiles.h"
#include "lang/modLanguages.h"
#include "mainwindow/frmMain.h"
#include "net/modBanner.h"
#include "platform/Canvas.h"
#include "platform/ImageWell.h"
#include "platform/ListControl.h"
#include "platform/Threads.h"
#include "windows/frmAbout.h"
#include "windows/frmAgreement.h"
#include "windows/frmPrefs.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <functional>
#include <memory>
#include <stdexcept>

namespace {

using testsupport::exitCodeOf;

// Class names of the shown top-level windows, sorted, with popup menus left out so an open menu
// never counts. Tests compare this list with the windows they expect.
QStringList visibleWindows()
{
    QStringList names;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isWindow() && !w->inherits("QMenu"))
            names << QString::fromLatin1(w->metaObject()->className());
    names.sort();
    return names;
}

// Finds a tool item by object name, never by caption. It returns nullptr when no item has the
// name, which is what ends the loop in secondaryWebsiteItems.
QAction* toolItemNamed(frmMain* w, const QString& name)
{
    for (QAction* item : w->tbMain->actions())
        if (item->objectName() == name)
            return item;
    return nullptr;
}

// A banner entry with only its link set, used to fill bannerArray.
std::shared_ptr<clsBanner> banner(const QString& link)
{
    auto b = std::make_shared<clsBanner>();
    b->LinkURL = link;
    return b;
}

} // namespace

class tst_Startup : public QObject {
    Q_OBJECT

private:
    // The current data folder. freshStart replaces it, which deletes the previous folder.
    std::unique_ptr<QTemporaryDir> data;

    // Every window gone, branding and language state as at process start, and a data folder of
    // its own (with the given settings stored before the start-up runs).
    void freshStart(const QList<QPair<QString, QString>>& settings = {})
    {
        // Windows left from the previous test are deleted before the data folder changes.
        closeAll();
        data = std::make_unique<QTemporaryDir>();
        QVERIFY(data->isValid());
        // XDG_DATA_HOME moves the per-user data folder, so setDBPaths puts DBPrefs inside the new
        // temporary folder.
        qputenv("XDG_DATA_HOME", data->path().toUtf8());
        modDoOrvask::doOrvask();
        modLanguages::setMessages();
        modVantrel::setDBPaths();
        modVantrel::createDatabase();
        // The settings are saved after the store exists and before any start-up code reads them.
        for (const auto& [name, value] : settings)
            modVantrel::savePrefsData(name, value);
        // These language, web and banner globals live for the whole process, so they are reset
        // here by hand for each test.
        modLanguages::aLangData.clear();
        modLanguages::rbCaptionLocal.clear();
        modLanguages::bNoTrans = false;
        modLanguages::bChoseLang = false;
        modOrvask::rbAWebCaptions.clear();
        modOrvask::rbAWebUrls.clear();
        modBanner::bannerArray.clear();
        modBanner::bannerIndex = 0;
        modBanner::iTimBanner = 0;
        modBanner::bannerRotateSeconds = 0;
    }

    static void closeAll()
    {
        // Deletes each single-instance window that exists; frmSearch has no such accessor and is
        // found by object name among the top-level widgets.
        delete frmMain::existing();
        delete frmSplash::existing();
        delete frmAgreement::existing();
        delete frmStartup::existing();
        delete frmAbout::existing();
        delete frmPrefs::existing();
        delete frmLangs::existing();
        delete frmHelp::existing();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmSearch"))
                delete w;
    }

    // The main window as the splash opens it, after the start-up sequence.
    frmMain* openMain(const QList<QPair<QString, QString>>& settings = {})
    {
        freshStart(settings);
        // eventAppOpen runs the start-up sequence; frmMain::instance then gives the main window,
        // which is shown as the splash would show it.
        modOrvask::eventAppOpen();
        frmMain* w = frmMain::instance();
        w->show();
        return w;
    }

private slots:
    // Runs after every test function, so no window carries over to the next test.
    void cleanup() { closeAll(); }

    void firstStartCreatesFolderAndSettingsSilently()
    {
        // Unlike freshStart, nothing is prepared here. eventAppOpen itself must create the program
        // folder, the store and Localization.xml, and show no message.
        closeAll();
        QTemporaryDir empty;
        qputenv("XDG_DATA_HOME", empty.path().toUtf8());
        ScriptedInteraction seam;
        modOrvask::eventAppOpen();
        QVERIFY(QFile::exists(empty.path() + QStringLiteral("/Quendrel/prefs.rsd")));
        QVERIFY(QFile::exists(empty.path() + QStringLiteral("/Quendrel/Localization.xml")));
        QCOMPARE(seam.asked, QStringList());
        QVERIFY(modLanguages::aLangList.contains(QStringLiteral("German - Deutsch")));
    }

    // Without a stored choice, the language is the list's entry for the system language.
    void firstStartSpeaksTheSystemLanguage()
    {
        freshStart();
        const QLocale before;
        // The default locale is changed only around eventAppOpen and restored straight after.
        // LoadLang at the end puts English back for the later tests.
        QLocale::setDefault(QLocale(QStringLiteral("fr_FR")));
        modOrvask::eventAppOpen();
        QLocale::setDefault(before);
        QCOMPARE(modLanguages::strLang, QStringLiteral("French - Français"));
        QCOMPARE(modLanguages::strLangShort, QStringLiteral("fr"));
        modLanguages::LoadLang(QStringLiteral("English - English"));
    }

    // The message tables come before the settings store, so its failure message has its text.
    void unwritableDataFolderShowsTheStoreMessageTwice()
    {
        closeAll();
        QTemporaryDir unwritable;
        // Not even its owner may write it, so the check holds as root (run as "nobody") and as
        // the plain user who made it.
        QVERIFY(QFile::setPermissions(unwritable.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
                                          | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        qputenv("XDG_DATA_HOME", unwritable.path().toUtf8());
        // With the message tables cleared, the expected text can only appear if eventAppOpen loads
        // the tables itself. setMessages afterwards refills them for the following tests.
        modLanguages::aMessages.clear();
        const bool behaved = testsupport::runUnprivileged([] {
            ScriptedInteraction seam;
            modOrvask::eventAppOpen();
            const QString text = QStringLiteral(
                "message: Unable to create a preferences database.  Your preferences will not be saved.");
            return seam.asked == QStringList({text, text});
        });
        modLanguages::setMessages();
        QVERIFY(behaved);
        // No program folder could be made inside the read-only data folder.
        QVERIFY(!QFileInfo::exists(unwritable.filePath(QStringLiteral("Quendrel"))));
    }

    // A settings file that is no database is kept under another name and replaced by a fresh
    // store: the agreement is asked once and remembered.
    void damagedSettingsFileIsSetAsideAndReplaced()
    {
        freshStart();
        const QByteArray junk = QByteArray("\x01\x02 not a settings store \xfe").repeated(100);
        // The fresh store is replaced with junk bytes before the open event.
        QVERIFY(QFile::remove(modVantrel::DBPrefs));
        QFile damaged(modVantrel::DBPrefs);
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write(junk);
        damaged.close();

        ScriptedInteraction seam;
        App::instance()->Event_Open();
        // Repair leaves a fresh store without UserAgreement2, so the agreement is the only window
        // shown.
        QCOMPARE(visibleWindows(), QStringList{QStringLiteral("frmAgreement")});
        QFile aside(modVantrel::DBPrefs + QStringLiteral(".damaged"));
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), junk);
        // Start-up has gone on to write settings such as LangVersion into the fresh store.
        QVERIFY(!modVantrel::getPrefsData(QStringLiteral("LangVersion"), QString()).isEmpty());
        frmAgreement* agreement = frmAgreement::existing();
        // Ticking the box and pressing Next stores the acceptance as True.
        agreement->chkUser->click();
        agreement->cmdNext->click();
        QCOMPARE(modVantrel::getPrefsData(QStringLiteral("UserAgreement2"), QString()), QStringLiteral("True"));

        closeAll();
        // The second open finds the stored acceptance: it shows only the splash and asks nothing.
        App::instance()->Event_Open();
        QCOMPARE(visibleWindows(), QStringList{QStringLiteral("frmSplash")});
        QVERIFY(seam.asked.isEmpty());
    }

    // The main window opens where and as large as it was stored, on the screen: stored on a
    // larger screen, or where no screen is now, it comes back within the screen's available area
    // (here the offscreen platform's), centred where it would show nothing.
    void mainWindowRestoresItsStoredGeometry_data()
    {
        QTest::addColumn<QRect>("stored");
        QTest::addColumn<QRect>("shown");
        // A window stored where no screen is comes back at its stored size, centred on the
        // available area; for 740 by 660 its top-left is the centre minus (370, 330). A window
        // larger than the screen becomes the whole available area.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const QSize size(740, 660);
        QTest::newRow("on the screen") << QRect(area.topLeft() + QPoint(37, 41), size)
                                       << QRect(area.topLeft() + QPoint(37, 41), size);
        QTest::newRow("where no screen is")
            << QRect(area.topLeft() + QPoint(3000, 2500), size)
            << QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size);
        QTest::newRow("larger than the screen")
            << QRect(area.topLeft() + QPoint(20, 10), area.size() + QSize(400, 300)) << area;
    }
    void mainWindowRestoresItsStoredGeometry()
    {
        QFETCH(QRect, stored);
        QFETCH(QRect, shown);
        // Guards the data itself: every expected rect must lie on the screen.
        QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(shown));
        // The four geometry keys are stored before start-up, under the names the main window reads
        // when it opens.
        frmMain* w = openMain({{QStringLiteral("QuendrelFRMMAINleft"), QString::number(stored.left())},
                               {QStringLiteral("QuendrelFRMMAINtop"), QString::number(stored.top())},
                               {QStringLiteral("QuendrelFRMMAINwidth"), QString::number(stored.width())},
                               {QStringLiteral("QuendrelFRMMAINheight"), QString::number(stored.height())}});
        QCOMPARE(w->size(), shown.size());
        QCOMPARE(w->pos(), shown.topLeft());
    }

    void storedLanguageIsInForceBeforeTheFirstWindow()
    {
        freshStart({{QStringLiteral("Language"), QStringLiteral("German - Deutsch")}});
        modOrvask::eventAppOpen();
        QCOMPARE(modLanguages::strLang, QStringLiteral("German - Deutsch"));
        // Straight after start-up, a caption lookup already gives the German text.
        QCOMPARE(modLanguages::getCaption(QStringLiteral("FRMMAIN_tiAdd")), QStringLiteral("Dateien hinzufügen"));
    }

    void twoDecisionsShowOneWindow_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        // Only an empty UserAgreement2 brings up the agreement; any stored text, even "False",
        // counts as accepted and shows the splash.
        QTest::newRow("not accepted") << QString() << "frmAgreement";
        QTest::newRow("True") << "True" << "frmSplash";
        QTest::newRow("False counts as accepted") << "False" << "frmSplash";
        QTest::newRow("any text") << "yes please" << "frmSplash";
    }
    void twoDecisionsShowOneWindow()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QList<QPair<QString, QString>> settings;
        if (!stored.isEmpty())
            settings << qMakePair(QStringLiteral("UserAgreement2"), stored);
        freshStart(settings);
        App::instance()->Event_Open();
        QCOMPARE(visibleWindows(), QStringList{shown});
        // In every case frmStartup exists but stays hidden, with the title "Untitled".
        QVERIFY(frmStartup::existing());
        QVERIFY(!frmStartup::existing()->isVisible());
        QCOMPARE(frmStartup::existing()->windowTitle(), QStringLiteral("Untitled"));
    }

    void splashOpensTheMainWindowOnceAfterThreeSeconds()
    {
        freshStart({{QStringLiteral("UserAgreement2"), QStringLiteral("True")}});
        App::instance()->Event_Open();
        frmSplash* splash = frmSplash::existing();
        QVERIFY(splash);
        QCOMPARE(splash->windowTitle(), QStringLiteral("Quendrel"));
        QCOMPARE(splash->size(), QSize(480, 320));
        QVERIFY(!splash->imgSplash->Image().isNull());
        // A single 3000 ms single-shot timer drives the switch from the splash to the main window.
        QVERIFY(splash->timSplash->isActive());
        QVERIFY(splash->timSplash->isSingleShot());
        QCOMPARE(splash->timSplash->interval(), 3000);
        QSignalSpy fired(splash->timSplash, &QTimer::timeout);
        // A later request only shows the splash again; its timer keeps running from the start:
        // a second of the three seconds has passed, so at most two are left.
        QTest::qWait(1000);
        // launchFull, one second in, must reuse the same splash without restarting its timer. A
        // remaining time under 2500 ms shows the timer kept counting from its start.
        modDoOrvask::launchFull();
        QCOMPARE(frmSplash::instance(), splash);
        QVERIFY(splash->timSplash->isActive());
        QVERIFY(splash->timSplash->remainingTime() < 2500);
        QVERIFY(!frmMain::existing());
        // Waits up to 5 s for the main window. The timer must have fired once, and the splash is
        // then hidden but still the same object.
        QTRY_VERIFY_WITH_TIMEOUT(frmMain::existing() && frmMain::existing()->isVisible(), 5000);
        QCOMPARE(fired.count(), 1);
        QVERIFY(!splash->isVisible());
        QVERIFY(!splash->timSplash->isActive());
        QCOMPARE(frmSplash::instance(), splash);
        QCOMPARE(visibleWindows(), QStringList{QStringLiteral("frmMain")});
    }

    // The windows belong to the desktop entry the build makes (named by the id the program
    // gives the desktop), and run from the build folder they carry its own icon at each size.
    void windowsBelongToTheBuildsDesktopEntry()
    {
        // ZV_BUILD_DIR names the build folder. Its packaging folder must hold exactly one desktop
        // entry, named after desktopFileName.
        const QStringList entries = QDir(qEnvironmentVariable("ZV_BUILD_DIR") + QStringLiteral("/packaging"))
                                        .entryList({QStringLiteral("*.desktop")});
        QCOMPARE(entries, QStringList{QGuiApplication::desktopFileName() + QStringLiteral(".desktop")});
        const QList<QSize> sizes = QApplication::windowIcon().availableSizes();
        // The window icon must offer at least the 16 and 256 pixel sizes.
        QVERIFY(sizes.contains(QSize(16, 16)) && sizes.contains(QSize(256, 256)));
    }

    void mainWindowIsBranded()
    {
        frmMain* w = openMain();
        QCOMPARE(w->windowTitle(), QStringLiteral("Quendrel"));
        QCOMPARE(w->tbMain->tbWebsite->text(), QStringLiteral("Visit Quendrel"));
        QVERIFY(w->tbMain->actions().contains(w->tbMain->tbWebsite));
        // No banner: the banner image is hidden, its timer is stopped, Frame1 sits at the top, and
        // iOrigTop records 0.
        QVERIFY(!w->imgBanner->isVisible());
        QVERIFY(!w->timBanner->isActive());
        QCOMPARE(w->Frame1->y(), 0);
        QCOMPARE(modBanner::iOrigTop, 0);
        QCOMPARE(modBanner::iOrigLeft, w->Frame1->x());
        // The status text spans the window, less 2 pixels on each side.
        QCOMPARE(w->txtStatus->x(), 2);
        QCOMPARE(w->txtStatus->width(), w->width() - 4);
        // All five social buttons stay hidden.
        for (int i = 0; i < 5; ++i)
            QVERIFY(!w->cmdSocial(i)->isVisible());
        QStringList menus;
        for (QAction* top : w->menuBarIfAny()->actions())
            if (top->isVisible())
                menus << top->objectName();
        // Linux has no application menu, so the File menu (Preferences, Quit) stays; the social menu goes.
        QCOMPARE(menus, (QStringList{"FileMenu", "EditMenu", "mnuRenameMain", "mnuLanguages", "mnuAbout", "mnuHelp"}));
    }

    // At the default size every tool item shows in full, in each shipped language: none goes
    // behind the toolbar's overflow button.
    void everyToolItemShowsAtTheDefaultSize_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "English - English";
        QTest::newRow("German") << "German - Deutsch";
        QTest::newRow("French") << "French - Français";
        QTest::newRow("Spanish") << "Spanish - Español";
    }
    void everyToolItemShowsAtTheDefaultSize()
    {
        QFETCH(QString, language);
        frmMain* w = openMain({{QStringLiteral("Language"), language}});
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // 900 is the main window's default width.
        QCOMPARE(w->width(), 900);
        QToolBar* toolbar = w->tbMain;
        const QRect inside = toolbar->contentsRect();
        for (QAction* item : toolbar->actions()) {
            QWidget* button = toolbar->widgetForAction(item);
            QVERIFY2(button && button->isVisible(), qPrintable(item->objectName()));
            // Each button must lie inside the toolbar and be at least as wide as it asks to be, so
            // no caption is cut off.
            QVERIFY2(inside.contains(button->geometry()), qPrintable(item->objectName()));
            if (!item->isSeparator())
                QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(item->objectName()));
        }
        // The toolbar's overflow button, found by its Qt object name, must be hidden.
        for (auto* extension : toolbar->findChildren<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
            QVERIFY(!extension->isVisible());
        // Back to English, so later tests see English captions.
        modLanguages::LoadLang(QStringLiteral("English - English"));
    }

    void emptyWebsiteCaptionRemovesTheItem()
    {
        freshStart();
        modOrvask::eventAppOpen();
        // The caption is cleared before frmMain::instance gives the window. The toolbar then has
        // no website item and ends with tiPrefs.
        modOrvask::rbWebsiteCaption.clear();
        frmMain* w = frmMain::instance();
        QVERIFY(!w->tbMain->actions().contains(w->tbMain->tbWebsite));
        QCOMPARE(w->tbMain->actions().last()->objectName(), QStringLiteral("tiPrefs"));
    }

    void title_data()
    {
        QTest::addColumn<QString>("programTitle");
        QTest::addColumn<int>("custId");
        QTest::addColumn<QString>("captionLocal");
        QTest::addColumn<QString>("title");
        // Only customer 6 takes the translated name, and only when it is not blank ("  " counts as
        // blank). An empty program title falls back to "Quendrel" even for customer 6.
        QTest::newRow("this build") << "Quendrel" << 9514 << "Quendrel lokal" << "Quendrel";
        QTest::newRow("no program title") << "" << 6 << "Lokal" << "Quendrel";
        QTest::newRow("customer 6, translated name") << "Branded" << 6 << "Lokal" << "Lokal";
        QTest::newRow("customer 6, no translated name") << "Branded" << 6 << "  " << "Branded";
    }
    void title()
    {
        QFETCH(QString, programTitle);
        QFETCH(int, custId);
        QFETCH(QString, captionLocal);
        QFETCH(QString, title);
        frmMain* w = openMain();
        modOrvask::rbProgramTitle = programTitle;
        modOrvask::rbCustID = custId;
        modLanguages::rbCaptionLocal = captionLocal;
        // initMainForm reads the three changed globals and sets the title again.
        modMainForm::initMainForm();
        QCOMPARE(w->windowTitle(), title);
    }

    void secondaryWebsiteItems_data()
    {
        QTest::addColumn<QString>("captions");
        QTest::addColumn<QString>("urls");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("captionsAfter");
        // Captions and addresses are comma lists. One item per caption is made, named tbWebsite0,
        // tbWebsite1 and so on, and only when addresses are given. When items are made, the
        // caption text ends with a comma, added if missing; a trailing comma does not make an
        // empty item.
        QTest::newRow("two, blank after the comma") << "One, Two" << "http://a.test/,http://b.test/"
                                                   << QStringList{"One", "Two"} << "One, Two,";
        QTest::newRow("trailing comma") << "One,Two," << "http://a.test/" << QStringList{"One", "Two"} << "One,Two,";
        QTest::newRow("two commas in a row") << "One,,Three" << "u,v,w" << QStringList{"One", "", "Three"}
                                            << "One,,Three,";
        QTest::newRow("no addresses") << "One,Two" << "" << QStringList{} << "One,Two";
        QTest::newRow("no captions") << "" << "http://a.test/" << QStringList{} << "";
    }
    void secondaryWebsiteItems()
    {
        QFETCH(QString, captions);
        QFETCH(QString, urls);
        QFETCH(QStringList, items);
        QFETCH(QString, captionsAfter);
        freshStart();
        modOrvask::eventAppOpen();
        modOrvask::rbSecondaryWebsites = captions;
        modOrvask::rbSecondaryURLs = urls;
        frmMain* w = frmMain::instance();
        QStringList made;
        for (int i = 0; QAction* item = toolItemNamed(w, QStringLiteral("tbWebsite%1").arg(i)); ++i) {
            made << item->text();
            // Each secondary item shares the main website item's icon, compared by cache key.
            QCOMPARE(item->icon().cacheKey(), w->tbMain->tbWebsite->icon().cacheKey());
        }
        QCOMPARE(made, items);
        QCOMPARE(modOrvask::rbSecondaryWebsites, captionsAfter);
    }

    void toolItemsDispatchByName_data()
    {
        // The expected effect of each tool item, in English and in German: a file dialog, a folder
        // request, a message, the cancel flag, a window, or a website address.
        QTest::addColumn<bool>("german");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QStringList>("effects");
        for (bool german : {false, true}) {
            const char* lang = german ? "German" : "English";
            auto row = [&](const char* item, QStringList effects) {
                QTest::addRow("%s %s", lang, item) << german << QString::fromLatin1(item) << effects;
            };
            row("tiAdd", {"open"});
            row("tiAddFolder", {"folder request *.*"});
            row("tiRemove", {"message"});
            row("tiTest", {"cancel flag"});
            row("tiRename", {"cancel flag"});
            row("tiSearch", {"window frmSearch"});
            row("tiPrefs", {"window frmPrefs"});
            // The maker's own website carries the language fragment for the outside translator.
            row("tbWebsite", {german ? "url: https://www.quendrel.invalid/#googtrans/en/de"
                                     : "url: https://www.quendrel.invalid/"});
        }
    }
    void toolItemsDispatchByName()
    {
        QFETCH(bool, german);
        QFETCH(QString, item);
        QFETCH(QStringList, effects);
        QList<QPair<QString, QString>> settings;
        if (german)
            settings << qMakePair(QStringLiteral("Language"), QStringLiteral("German - Deutsch"));
        frmMain* w = openMain(settings);
        if (german)
            QCOMPARE(w->tbMain->tiAdd->text(), QStringLiteral("Dateien hinzufügen"));
        // Captions say nothing: give every item another item's caption.
        for (QAction* a : w->tbMain->actions())
            a->setText(QStringLiteral("Rename"));
        ScriptedInteraction seam;
        // Cleared so that only the triggered item can set it.
        w->bCancelPushed = false;
        QAction* action = toolItemNamed(w, item);
        QVERIFY(action);
        // Some items start disabled; enabling them lets trigger reach the handler.
        action->setEnabled(true);
        action->trigger();

        QStringList seen;
        for (const QString& asked : seam.asked)
            seen << (asked.startsWith(QLatin1String("url: ")) ? asked : asked.section(QLatin1Char(':'), 0, 0));
        // A folder request leaves mSearch at "*.*" with mDir and mExclude empty, and that state is
        // taken as its sign.
        if (w->mSearch == QLatin1String("*.*") && w->mDir.isEmpty() && w->mExclude.isEmpty())
            seen << QStringLiteral("folder request *.*");
        if (w->bCancelPushed)
            seen << QStringLiteral("cancel flag");
        // Every other shown top-level window is listed by its object name.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top != w)
                seen << QStringLiteral("window ") + top->objectName();
        QCOMPARE(seen, effects);
    }

    void unlistedToolItemsAndLetterCase()
    {
        frmMain* w = openMain();
        ScriptedInteraction seam;
        // Unknown names, a numbered website item beyond the list and an empty name all do nothing.
        for (const char* name : {"ToolItem1", "tiNothing", "tbWebsite6", ""})
            modMainForm::handleTbMainClickGlobal(QString::fromLatin1(name));
        QCOMPARE(seam.asked, QStringList());
        QCOMPARE(visibleWindows(), QStringList{QStringLiteral("frmMain")});
        // Names match regardless of case: "TBWEBSITE" opens the website and "TiPrefs" opens the
        // preferences window.
        modMainForm::handleTbMainClickGlobal(QStringLiteral("TBWEBSITE"));
        modMainForm::handleTbMainClickGlobal(QStringLiteral("TiPrefs"));
        QCOMPARE(seam.asked, QStringList{QStringLiteral("url: https://www.quendrel.invalid/")});
        QVERIFY(frmPrefs::existing() && frmPrefs::existing()->isVisible());
        Q_UNUSED(w);
    }

    void websiteAddresses()
    {
        openMain();
        ScriptedInteraction seam;
        // Entry 1 has a leading space and entry 2 is empty; n runs from 0 to 6.
        modOrvask::rbAWebUrls = QStringList{"http://zero.test/", " http://one.test/", "", "http://three.test/"};
        for (int n = 0; n < 7; ++n)
            modMainForm::handleTbMainClickGlobal(QStringLiteral("tbWebsite%1").arg(n));
        // Entries 2 (empty) and 4 to 6 (missing, or past the sixth item) open nothing. Entry 2
        // is tested before the language fragment is appended; while the help subsystem's
        // stand-in gives an empty fragment, this cannot fail: it can once the real one lands.
        QCOMPARE(seam.asked.size(), 3);
        // Exactly three requests remain, for entries 0, 1 and 3; the text of entry 1's request is
        // not checked.
        QCOMPARE(seam.asked.at(0), QStringLiteral("url: http://zero.test/"));
        QCOMPARE(seam.asked.at(2), QStringLiteral("url: http://three.test/"));
        // With the main address cleared, the tbWebsite item opens nothing.
        modOrvask::rbWebsiteURL.clear();
        modMainForm::handleTbMainClickGlobal(QStringLiteral("tbWebsite"));
        QCOMPARE(seam.asked.size(), 3);
    }

    // Rename, captioned "Stop" during a rename run, must offer to cancel the run, as Test does.
    void stopCancelsARenameRun()
    {
        frmMain* w = openMain();
        // 200000 rows keep the rename run going long enough to catch it while it runs.
        for (int i = 0; i < 200000; ++i)
            w->lstBefore->AddRow(QStringLiteral("/tmp/item%1").arg(i));
        w->mRename = true;
        w->thrRename->Run();
        QTRY_COMPARE(w->thrRename->State(), platform::ThreadState::Running);
        // While the run is going, the Rename item's caption becomes the MSG_STOP text.
        QTRY_COMPARE(w->tbMain->tiRename->text(), modLanguages::getCaption(QStringLiteral("MSG_STOP")));
        w->tbMain->tiRename->setEnabled(true);
        ScriptedInteraction seam;
        // The scripted Ok answer to the cancel question confirms the cancel.
        seam.messageAnswers << platform::Answer::Ok;
        w->tbMain->tiRename->trigger();
        QCOMPARE(seam.asked, QStringList{QStringLiteral("message: ") + modLanguages::getCaption(QStringLiteral("MSG_CANCEL"))});
        QTRY_VERIFY(w->thrRename->State() != platform::ThreadState::Running);
        // Once the run stops, the status shows the MSG_CANCELED text.
        QCOMPARE(w->txtStatus->text(), modLanguages::getCaption(QStringLiteral("MSG_CANCELED")));
    }

    void menuItemsOpenTheirWindows_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("window");
        QTest::newRow("about") << "mnuAboutThis" << "frmAbout";
        QTest::newRow("language") << "mnuChangeLanguages" << "frmLangs";
        QTest::newRow("help") << "mnuViewHelp" << "frmHelp";
        // Menu names match regardless of case, and an unlisted name opens no window.
        QTest::newRow("letter case") << "MNUABOUTTHIS" << "frmAbout";
        QTest::newRow("unlisted") << "mnuPrefs" << "";
    }
    void menuItemsOpenTheirWindows()
    {
        QFETCH(QString, item);
        QFETCH(QString, window);
        frmMain* w = openMain();
        // Cleared so the check below sees only the name set by opening the language window.
        modLanguages::frmCallingName.clear();
        modMainForm::handleMenuGlobal(item);
        QStringList expected{QStringLiteral("frmMain")};
        if (!window.isEmpty())
            expected << window;
        expected.sort();
        QCOMPARE(visibleWindows(), expected);
        if (window == QLatin1String("frmLangs")) {
            // The language window records the main window as its caller, both by pointer and by
            // the name "FRMMAIN".
            QCOMPARE(modLanguages::frmCalling.data(), static_cast<QWidget*>(w));
            QCOMPARE(modLanguages::frmCallingName, QStringLiteral("FRMMAIN"));
        }
        // A second request shows the same single window.
        modMainForm::handleMenuGlobal(item);
        QCOMPARE(visibleWindows(), expected);
    }

    // A second use of a window's menu item (or F1 for the help) only brings the open window
    // forward: the same single window, restored when minimised and active again, its state
    // kept.
    void secondUseBringsTheWindowForward_data()
    {
        QTest::addColumn<QString>("item");
        QTest::newRow("language") << "mnuChangeLanguages";
        QTest::newRow("help") << "mnuViewHelp";
        QTest::newRow("help by F1") << "F1";
        QTest::newRow("about") << "mnuAboutThis";
    }
    void secondUseBringsTheWindowForward()
    {
        QFETCH(QString, item);
        frmMain* w = openMain();
        ScriptedInteraction seam;
        // Activates the main window first, so every use starts from it. F1 goes through a real key
        // press; the other items go through the menu handler.
        const auto use = [&item, w] {
            w->activateWindow();
            QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(w));
            if (item == QLatin1String("F1"))
                QTest::keyClick(w, Qt::Key_F1);
            else
                modMainForm::handleMenuGlobal(item);
        };
        // Both F1 and mnuViewHelp lead to the help window.
        const auto opened = [&item]() -> QWidget* {
            if (item == QLatin1String("mnuChangeLanguages"))
                return frmLangs::existing();
            if (item == QLatin1String("mnuAboutThis"))
                return frmAbout::existing();
            return frmHelp::existing();
        };

        use();
        QWidget* window = opened();
        QVERIFY(window);
        QTRY_COMPARE(QApplication::activeWindow(), window);
        if (auto* langs = frmLangs::existing()) {
            // Text is typed with signals blocked, so it chooses nothing. It must still be there
            // after the window is brought forward, which shows the window was not rebuilt.
            const QSignalBlocker quiet(langs->cmbLang);
            langs->cmbLang->setEditText(QStringLiteral("typed, not chosen"));
        }

        use();
        QCOMPARE(opened(), window);
        QTRY_COMPARE(QApplication::activeWindow(), window);

        // Minimised and then used again, the window must come back restored and active.
        window->showMinimized();
        QTRY_VERIFY(window->isMinimized());
        use();
        QCOMPARE(opened(), window);
        QTRY_VERIFY(!window->isMinimized());
        QTRY_COMPARE(QApplication::activeWindow(), window);

        QStringList expected{QStringLiteral("frmMain"), QString::fromLatin1(window->metaObject()->className())};
        expected.sort();
        QCOMPARE(visibleWindows(), expected);
        if (auto* langs = frmLangs::existing())
            QCOMPARE(langs->cmbLang->currentText(), QStringLiteral("typed, not chosen"));
    }

    // Quitting closes the windows still open as the user would: each runs its own close steps.
    void quittingRunsTheCloseStepsOfOpenWindows_data()
    {
        QTest::addColumn<bool>("byMenu");
        QTest::newRow("main window closed") << false;
        QTest::newRow("File Quit") << true;
    }
    void quittingRunsTheCloseStepsOfOpenWindows()
    {
        QFETCH(bool, byMenu);
        frmMain* w = openMain();
        ScriptedInteraction seam;
        // The help and language windows are opened and resized, so quitting must store their sizes
        // through their own close steps.
        modMainForm::handleMenuGlobal(QStringLiteral("mnuViewHelp"));
        modMainForm::handleMenuGlobal(QStringLiteral("mnuChangeLanguages"));
        frmHelp* help = frmHelp::existing();
        frmLangs* langs = frmLangs::existing();
        QVERIFY(help && langs);
        help->resize(640, 450);
        langs->resize(520, 170);
        QTRY_COMPARE(help->size(), QSize(640, 450));
        QTRY_COMPARE(langs->size(), QSize(520, 170));
        const QDir folder = QFileInfo(modVantrel::DBPrefs).dir();
        // The folder's entries before quitting, hidden ones included, to show that quitting leaves
        // no new file.
        const QStringList before = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);

        QAction* quit = MenuBar1::instance()->item(QStringLiteral("FileQuit"));
        QVERIFY(quit);
        // exitCodeOf runs the action with a 5000 ms limit and returns the exit code; either way of
        // quitting must give 0.
        QCOMPARE(exitCodeOf([w, quit, byMenu] { byMenu ? quit->trigger() : void(w->close()); }, 5000), 0);

        const auto stored = [](const char* key) {
            // Window sizes are stored under "Quendrel", then the window's upper-case name, then
            // the field name.
            return modVantrel::getPrefsData(QStringLiteral("Quendrel") + QLatin1String(key), QStringLiteral("none"));
        };
        QCOMPARE(stored("FRMHELPwidth"), QStringLiteral("640"));
        QCOMPARE(stored("FRMHELPheight"), QStringLiteral("450"));
        QCOMPARE(stored("FRMLANGSwidth"), QStringLiteral("520"));
        QCOMPARE(stored("FRMLANGSheight"), QStringLiteral("170"));
        // The language window's close step clears frmCallingName.
        QVERIFY(modLanguages::frmCallingName.isEmpty());
        // No page file, nor anything else, is left in the program's folder.
        QCOMPARE(folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), before);
    }

    // The main window comes back where it was closed, at the size it had: closing it (by its
    // close box or File Quit) stores its place and size under the keys its opening restores; a
    // window closed maximised stores that alone, and opens maximised.
    void mainWindowComesBackAsItWasClosed_data()
    {
        QTest::addColumn<bool>("byMenu");
        QTest::addColumn<bool>("maximised");
        QTest::newRow("moved and resized, closed") << false << false;
        QTest::newRow("moved and resized, File Quit") << true << false;
        QTest::newRow("maximised, closed") << false << true;
    }
    void mainWindowComesBackAsItWasClosed()
    {
        QFETCH(bool, byMenu);
        QFETCH(bool, maximised);
        frmMain* w = openMain();
        // The opening size is kept to show later that the restored size is the stored one, not the
        // default.
        const QSize opened = w->size();
        // A place and size within the offscreen platform's screen, which the opening keeps.
        w->move(30, 40);
        w->resize(740, 660);
        QTRY_COMPARE(w->pos(), QPoint(30, 40));
        QTRY_COMPARE(w->size(), QSize(740, 660));
        if (maximised) {
            // A window closed maximised stores max as True and leaves left and width unstored, so
            // they read back as "none".
            w->setWindowState(Qt::WindowMaximized);
            QTRY_VERIFY(w->isMaximized());
        }
        QAction* quit = MenuBar1::instance()->item(QStringLiteral("FileQuit"));
        QVERIFY(quit);
        QCOMPARE(exitCodeOf([w, quit, byMenu] { byMenu ? quit->trigger() : void(w->close()); }, 5000), 0);
        const auto stored = [](const char* key) {
            return modVantrel::getPrefsData(QStringLiteral("QuendrelFRMMAIN") + QLatin1String(key), QStringLiteral("none"));
        };
        QCOMPARE(stored("max"), maximised ? QStringLiteral("True") : QStringLiteral("False"));
        QCOMPARE(stored("min"), QStringLiteral("False"));
        QCOMPARE(stored("left"), maximised ? QStringLiteral("none") : QStringLiteral("30"));
        QCOMPARE(stored("width"), maximised ? QStringLiteral("none") : QStringLiteral("740"));

        // The next start, with the same settings.
        delete frmMain::existing();
        // A new main window built from the same store must restore the state it was closed in.
        frmMain* again = frmMain::instance();
        again->show();
        if (maximised) {
            QTRY_VERIFY(again->isMaximized());
            return;
        }
        QVERIFY(!again->isMaximized());
        QCOMPARE(again->pos(), QPoint(30, 40));
        QCOMPARE(again->size(), QSize(740, 660));
        QVERIFY(again->size() != opened);
    }

    void bannerRotation_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QList<bool>>("filled");
        QTest::addColumn<QList<int>>("indexes"); // bannerIndex after each tick
        // At 5 seconds per banner, the first change comes on the fifth tick and later ones every
        // fifth tick. After the last banner the index wraps back to 0.
        QTest::newRow("5 seconds, 3 banners")
            << 5 << QList<bool>{true, true, true}
            << QList<int>{0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 0};
        // Zero or negative seconds move to the next banner on every tick.
        QTest::newRow("0 seconds") << 0 << QList<bool>{true, true, true} << QList<int>{1, 2, 0, 1};
        QTest::newRow("negative") << -3 << QList<bool>{true, true} << QList<int>{1, 0, 1};
        // A null entry is skipped: from 0 the index goes to 2, then wraps to 0.
        QTest::newRow("empty entry passed over") << 1 << QList<bool>{true, false, true} << QList<int>{2, 0, 2};
        // With only null entries, or no entries at all, the index stays at 0.
        QTest::newRow("only empty entries") << 1 << QList<bool>{false, false} << QList<int>{0, 0};
        QTest::newRow("no banners") << 1 << QList<bool>{} << QList<int>{0, 0};
    }
    void bannerRotation()
    {
        QFETCH(int, seconds);
        QFETCH(QList<bool>, filled);
        QFETCH(QList<int>, indexes);
        freshStart();
        for (bool f : filled)
            modBanner::bannerArray.push_back(f ? banner(QStringLiteral("http://x.test/")) : nullptr);
        modBanner::bannerRotateSeconds = seconds;
        QList<int> seen;
        for (int i = 0; i < indexes.size(); ++i) {
            modMainForm::handleTimBanner();
            seen << modBanner::bannerIndex;
        }
        QCOMPARE(seen, indexes);
    }

    void bannerClickOpensWebLinksOnly_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("opened");
        // Only http and https links open, with the scheme matched regardless of case. Other
        // schemes, no scheme, an index outside the list and a null entry open nothing.
        QTest::newRow("http") << "http://ads.test/a?b=c" << 1 << true;
        QTest::newRow("https") << "HTTPS://ads.test/" << 1 << true;
        QTest::newRow("file") << "file:///etc/passwd" << 1 << false;
        QTest::newRow("script") << "javascript:alert(1)" << 1 << false;
        QTest::newRow("no scheme") << "ads.test" << 1 << false;
        QTest::newRow("index past the list") << "http://ads.test/" << 3 << false;
        QTest::newRow("negative index") << "http://ads.test/" << -1 << false;
        QTest::newRow("empty entry") << "http://ads.test/" << 2 << false;
    }
    void bannerClickOpensWebLinksOnly()
    {
        QFETCH(QString, link);
        QFETCH(int, index);
        QFETCH(bool, opened);
        freshStart();
        // Entry 1 holds the link under test and entry 2 is null; bannerIndex picks the entry the
        // click uses.
        modBanner::bannerArray = {banner(QStringLiteral("http://first.test/")), banner(link), nullptr};
        modBanner::bannerIndex = index;
        ScriptedInteraction seam;
        modMainForm::handleBannerMousedown();
        QCOMPARE(seam.asked.size(), opened ? 1 : 0);
        if (opened)
            QVERIFY(seam.asked.first().startsWith(QStringLiteral("url: ")));
        // After a click, iTimBanner is still 0.
        QCOMPARE(modBanner::iTimBanner, 0);
    }

    // Settings are written when they change, not at the program's end: closing the main window
    // quits, and writes the window's own geometry alone.
    void closingTheMainWindowQuitsWritingItsGeometryAlone()
    {
        frmMain* w = openMain();
        // Every stored setting as Name=Value, in name order.
        const char* const rows = "select Name || '=' || Value from prefs order by Name";
        const QStringList before = testsupport::databaseRows(modVantrel::DBPrefs, rows);
        QVERIFY(!before.isEmpty());
        QCOMPARE(exitCodeOf([w] { w->close(); }, 5000), 0);
        QStringList others;
        QStringList geometry;
        for (const QString& row : testsupport::databaseRows(modVantrel::DBPrefs, rows)) {
            // Geometry rows are kept by name only, the others whole. The others must be unchanged,
            // and exactly the six geometry keys must be written.
            if (row.startsWith(QLatin1String("QuendrelFRMMAIN")))
                geometry << row.section(QLatin1Char('='), 0, 0);
            else
                others << row;
        }
        QCOMPARE(others, before);
        QCOMPARE(geometry, (QStringList{"QuendrelFRMMAINheight", "QuendrelFRMMAINleft", "QuendrelFRMMAINmax",
                                        "QuendrelFRMMAINmin", "QuendrelFRMMAINtop", "QuendrelFRMMAINwidth"}));
    }

    // An exception that a handler lets through stops at the application's edge: it is
    // reported, and the event loop and the program go on.
    void exceptionFromAnEventHandlerDoesNotEndTheProgram()
    {
        // The warning logged for the exception must appear, or the test fails.
        QTest::ignoreMessage(QtWarningMsg, "An event handler stopped on an exception: broken handler");
        bool later = false;
        const int code = exitCodeOf(
            [&later] {
                // The first timer throws inside a handler. The second, 20 ms later, only runs if
                // the loop survived, and its exit code 7 shows that this timer is what ended the
                // loop.
                QTimer::singleShot(0, qApp, [] { throw std::runtime_error("broken handler"); });
                QTimer::singleShot(20, qApp, [&later] {
                    later = true;
                    QCoreApplication::exit(7);
                });
            },
            5000);
        QCOMPARE(code, 7);
        QVERIFY(later);
    }

    void templateModeKeepsTheProgramRunningButQuitEndsIt()
    {
        // While another window is shown, closing the main window leaves the program running;
        // closing that last shown window ends it, so no invisible process stays behind.
        frmMain* w = openMain();
        // bNoTrans is set after opening. With another window shown, closing the main window does
        // not end the loop within the 500 ms given, and exitCodeOf gives 99 rather than 0.
        modLanguages::bNoTrans = true;
        auto* other = new QWidget;
        other->setAttribute(Qt::WA_DeleteOnClose);
        other->show();
        QCOMPARE(exitCodeOf([w] { w->close(); }, 500), 99);
        // Closing the other window, now the last one shown, ends the program with 0.
        QCOMPARE(exitCodeOf([other] { other->close(); }, 5000), 0);

        // The main window as the last window shown ends the program at once.
        w = openMain();
        modLanguages::bNoTrans = true;
        QCOMPARE(exitCodeOf([w] { w->close(); }, 5000), 0);

        w = openMain();
        // File Quit ends the program with 0 even with bNoTrans set.
        modLanguages::bNoTrans = true;
        QAction* quit = MenuBar1::instance()->item(QStringLiteral("FileQuit"));
        QVERIFY(quit);
        QCOMPARE(exitCodeOf([quit] { quit->trigger(); }, 5000), 0);
    }

    // Last, since no bundle text can be read after it: the program's end releases the texts.
    void programEndReleasesTheBundleTexts()
    {
        freshStart();
        QVERIFY(!bundle::installagreement().isEmpty());
        QVERIFY(!bundle::LocalizationLocal().isEmpty());
        QVERIFY(!bundle::LocalizationGlobal().isEmpty());
        QVERIFY(!bundle::HelpEN().isEmpty());
        // The loop is ended after 200 ms so that App::run returns; after that, every bundle text
        // reads empty.
        QTimer::singleShot(200, qApp, [] { QCoreApplication::exit(0); });
        QCOMPARE(App::instance()->run(), 0);
        QVERIFY(bundle::installagreement().isEmpty());
        QVERIFY(bundle::LocalizationLocal().isEmpty());
        QVERIFY(bundle::LocalizationGlobal().isEmpty());
        QVERIFY(bundle::HelpEN().isEmpty());
    }
};

int main(int argc, char* argv[])
{
    // The program's own App object exists before the tests run, so they run under its quitting and
    // exception rules.
    App app(argc, argv);
    tst_Startup test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
