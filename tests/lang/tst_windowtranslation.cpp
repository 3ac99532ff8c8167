/*
 * Tests translateForm, which sets the title and the texts of a window's controls, tool items and
 * menus from key lines in modLanguages::aLangData. As kGerman and the checks show, a key is the
 * form key, an underscore and the part's name in upper case, with a nonzero control index or tab
 * index appended: FRMTEST_CMDGO2 is the cmdGo at index 2, and FRMTEST_TABPANEL11 is tab 1. init
 * resets the globals that translateForm reads, and each test builds a TestWindow to translate.
 */
#include "MarkupProbe.h"
#include "app/modOrvask.h"
#include "lang/WindowTranslation.h"
#include "lang/modLanguages.h"
#include "platform/Canvas.h"
#include "platform/Form.h"
#include "platform/ImageWell.h"
#include "platform/PlainText.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

#include <memory>

namespace {

// A window with one control of every kind translation knows, built as the program's windows
// are: controls registered in creation order, names as objectNames, menu and tool items as
// named actions.
struct TestWindow {
    QMainWindow window;
    QLabel* lblName;
    QPushButton* cmdGo0;
    QPushButton* cmdGo2;
    QToolButton* cmdPicture;
    QCheckBox* chkAll;
    QRadioButton* radOne;
    QGroupBox* grpBox;
    QLineEdit* txtField;
    QTabWidget* TabPanel1;
    QToolBar* tbMain;
    QAction* tiAdd;
    QAction* tiSep;
    QMenu* mnuFile;
    QAction* mnuOpen;
    QMenu* mnuMore;
    QAction* mnuDeep;
    platform::ImageWell* imgBanner;
    Canvas* cnvDraw;

    // Sets the name and registers the control at the given index through platform::addControl; the
    // three cmdGo buttons differ only by index.
    template <class T>
    T* add(T* control, const char* name, int index = 0)
    {
        control->setObjectName(QLatin1String(name));
        return platform::addControl(&window, control, index);
    }

    TestWindow()
    {
        window.setWindowTitle(QStringLiteral("Design title"));
        auto* centre = new QWidget(&window);
        window.setCentralWidget(centre);
        lblName = add(new QLabel(QStringLiteral("Name"), centre), "lblName");
        cmdGo0 = add(new QPushButton(QStringLiteral("Go 0"), centre), "cmdGo", 0);
        // The index 1 button has no field, so partsWithoutTextKeepTheirs finds it by name.
        add(new QPushButton(QStringLiteral("Go 1"), centre), "cmdGo", 1);
        cmdGo2 = add(new QPushButton(QStringLiteral("Go 2"), centre), "cmdGo", 2);
        cmdPicture = add(new QToolButton(centre), "cmdPicture");
        chkAll = add(new QCheckBox(QStringLiteral("All"), centre), "chkAll");
        radOne = add(new QRadioButton(QStringLiteral("One"), centre), "radOne");
        grpBox = add(new QGroupBox(QStringLiteral("Box"), centre), "grpBox");
        txtField = add(new QLineEdit(QStringLiteral("typed"), centre), "txtField");
        TabPanel1 = add(new QTabWidget(centre), "TabPanel1");
        TabPanel1->addTab(new QWidget, QStringLiteral("Simple"));
        TabPanel1->addTab(new QWidget, QStringLiteral("Advanced"));
        // The toolbar is registered as a control and also added to the window, and its items are
        // actions named like controls.
        tbMain = add(new QToolBar(&window), "tbMain");
        window.addToolBar(tbMain);
        tiAdd = tbMain->addAction(QStringLiteral("Add"));
        tiAdd->setObjectName(QStringLiteral("tiAdd"));
        // The separator gets a name too, and kGerman gives it a text.
        tiSep = tbMain->addSeparator();
        tiSep->setObjectName(QStringLiteral("tiSep"));
        mnuFile = window.menuBar()->addMenu(QStringLiteral("File"));
        mnuFile->setObjectName(QStringLiteral("mnuFile"));
        mnuOpen = mnuFile->addAction(QStringLiteral("Open"));
        mnuOpen->setObjectName(QStringLiteral("mnuOpen"));
        // This is a submenu inside mnuFile; its item mnuDeep has a key but is expected to keep its
        // text.
        mnuMore = mnuFile->addMenu(QStringLiteral("More"));
        mnuMore->setObjectName(QStringLiteral("mnuMore"));
        mnuDeep = mnuMore->addAction(QStringLiteral("Deep"));
        mnuDeep->setObjectName(QStringLiteral("mnuDeep"));
        imgBanner = add(new platform::ImageWell(centre), "imgBanner");
        // One pixmap serves as both the image well's image and the canvas backdrop, and both are
        // later compared by cache key.
        QPixmap picture(8, 8);
        picture.fill(Qt::blue);
        imgBanner->setImage(picture);
        cnvDraw = add(new Canvas(centre), "cnvDraw");
        cnvDraw->setBackdrop(picture);
    }
};

// Key lines as aLangData holds them. The lines for txtField, mnuDeep, imgBanner and cnvDraw test
// parts that must stay unchanged, cmdGo index 1 and tab 0 have no line, and RBPROGNAME feeds
// rbCaptionLocal.
const QStringList kGerman = {
    "<FRMTEST_CAPTION>Testfenster</FRMTEST_CAPTION>",
    "<FRMTEST_LBLNAME>Bezeichnung</FRMTEST_LBLNAME>",
    "<FRMTEST_CMDGO>Los null</FRMTEST_CMDGO>",
    "<FRMTEST_CMDGO2>Los zwei</FRMTEST_CMDGO2>",
    "<FRMTEST_CMDPICTURE>Bild</FRMTEST_CMDPICTURE>",
    "<FRMTEST_CHKALL>Alle</FRMTEST_CHKALL>",
    "<FRMTEST_RADONE>Eins</FRMTEST_RADONE>",
    "<FRMTEST_GRPBOX>Rahmen</FRMTEST_GRPBOX>",
    "<FRMTEST_TXTFIELD>never shown</FRMTEST_TXTFIELD>",
    "<FRMTEST_TABPANEL11>Erweitert</FRMTEST_TABPANEL11>",
    "<FRMTEST_TIADD>Hinzufügen</FRMTEST_TIADD>",
    "<FRMTEST_TISEP>Trenner</FRMTEST_TISEP>",
    "<FRMTEST_MNUFILE>Datei</FRMTEST_MNUFILE>",
    "<FRMTEST_MNUOPEN>Öffnen</FRMTEST_MNUOPEN>",
    "<FRMTEST_MNUMORE>Mehr</FRMTEST_MNUMORE>",
    "<FRMTEST_MNUDEEP>Tief</FRMTEST_MNUDEEP>",
    "<RBPROGNAME>Quendrel DE</RBPROGNAME>",
    "<FRMTEST_IMGBANNER>Banner</FRMTEST_IMGBANNER>",
    "<FRMTEST_CNVDRAW>Leinwand</FRMTEST_CNVDRAW>",
};

using testsupport::redPixels;

} // namespace

class WindowTranslationTest : public QObject {
    Q_OBJECT

private slots:
    // Each test starts from the German table, with translation on, no local caption, a customer
    // other than 6 and an empty main-window hook.
    void init()
    {
        modLanguages::aLangData = kGerman;
        modLanguages::bNoTrans = false;
        modLanguages::rbCaptionLocal.clear();
        modOrvask::rbCustID = 9514;
        // Cleared so that a hook left by mainWindowKeyEndsWithTheListColumnSetUp, whose counter no
        // longer exists, is not called.
        modLanguages::setMainListColumnsHook({});
    }

    // Every kind of part that has a key takes its German text, separator actions and menu titles
    // included.
    void everyKindOfPartTakesItsText()
    {
        TestWindow w;
        // FRMTEST is the key prefix for every part of this window.
        modLanguages::translateForm(&w.window, QStringLiteral("FRMTEST"));
        QCOMPARE(w.window.windowTitle(), QStringLiteral("Testfenster"));
        QCOMPARE(w.lblName->text(), QStringLiteral("Bezeichnung"));
        QCOMPARE(w.cmdGo0->text(), QStringLiteral("Los null"));
        QCOMPARE(w.cmdGo2->text(), QStringLiteral("Los zwei"));
        QCOMPARE(w.cmdPicture->text(), QStringLiteral("Bild"));
        QCOMPARE(w.chkAll->text(), QStringLiteral("Alle"));
        QCOMPARE(w.radOne->text(), QStringLiteral("Eins"));
        QCOMPARE(w.grpBox->title(), QStringLiteral("Rahmen"));
        QCOMPARE(w.TabPanel1->tabText(1), QStringLiteral("Erweitert"));
        QCOMPARE(w.tiAdd->text(), QStringLiteral("Hinzufügen"));
        QCOMPARE(w.tiSep->text(), QStringLiteral("Trenner"));
        QCOMPARE(w.mnuFile->title(), QStringLiteral("Datei"));
        QCOMPARE(w.mnuOpen->text(), QStringLiteral("Öffnen"));
        QCOMPARE(w.mnuMore->title(), QStringLiteral("Mehr"));
        QCOMPARE(modLanguages::rbCaptionLocal, QStringLiteral("Quendrel DE"));
    }

    void partsWithoutTextKeepTheirs()
    {
        TestWindow w;
        modLanguages::translateForm(&w.window, QStringLiteral("FRMTEST"));
        // Element 1 has no key of its own, tab 0 none either; a text field is never touched;
        // the items of a submenu inside a menu are not visited.
        const auto go1 = w.window.findChildren<QPushButton*>(QStringLiteral("cmdGo")).at(1);
        QCOMPARE(go1->text(), QStringLiteral("Go 1"));
        QCOMPARE(w.TabPanel1->tabText(0), QStringLiteral("Simple"));
        QCOMPARE(w.txtField->text(), QStringLiteral("typed"));
        QCOMPARE(w.mnuDeep->text(), QStringLiteral("Deep"));
    }

    // Image wells and canvases show pictures: a key for them in a language file changes nothing.
    void picturesTakeNoText()
    {
        TestWindow w;
        // cacheKey identifies the pixmap held, so an equal key after translation means the picture
        // was not replaced.
        const qint64 well = w.imgBanner->Image().cacheKey();
        const qint64 backdrop = w.cnvDraw->Backdrop().cacheKey();
        modLanguages::translateForm(&w.window, QStringLiteral("FRMTEST"));
        QCOMPARE(w.imgBanner->Image().cacheKey(), well);
        QCOMPARE(w.cnvDraw->Backdrop().cacheKey(), backdrop);
        // No child widget was added to show the key's text.
        QVERIFY(w.imgBanner->findChildren<QWidget*>().isEmpty());
    }

    // With bNoTrans set nothing changes, not even rbCaptionLocal.
    void translationSwitchedOffChangesNothing()
    {
        TestWindow w;
        modLanguages::bNoTrans = true;
        modLanguages::translateForm(&w.window, QStringLiteral("FRMTEST"));
        QCOMPARE(w.window.windowTitle(), QStringLiteral("Design title"));
        QCOMPARE(w.lblName->text(), QStringLiteral("Name"));
        QCOMPARE(w.cmdGo2->text(), QStringLiteral("Go 2"));
        QCOMPARE(w.TabPanel1->tabText(1), QStringLiteral("Advanced"));
        QCOMPARE(w.mnuOpen->text(), QStringLiteral("Open"));
        QCOMPARE(w.tiAdd->text(), QStringLiteral("Add"));
        QVERIFY(modLanguages::rbCaptionLocal.isEmpty());
    }

    // The hook runs once for FRMMAIN in any letter case, even with translation off, and never for
    // other windows.
    void mainWindowKeyEndsWithTheListColumnSetUp_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("noTrans");
        QTest::addColumn<int>("calls");
        QTest::newRow("FRMMAIN") << "FRMMAIN" << false << 1;
        QTest::newRow("lower case") << "frmmain" << false << 1;
        QTest::newRow("translation off") << "FRMMAIN" << true << 1;
        QTest::newRow("other window") << "FRMTEST" << false << 0;
    }

    void mainWindowKeyEndsWithTheListColumnSetUp()
    {
        QFETCH(QString, key);
        QFETCH(bool, noTrans);
        QFETCH(int, calls);
        int ran = 0;
        // Counts calls through the captured reference.
        modLanguages::setMainListColumnsHook([&ran] { ++ran; });
        modLanguages::bNoTrans = noTrans;
        TestWindow w;
        modLanguages::translateForm(&w.window, key);
        QCOMPARE(ran, calls);
    }

    // For customer 6, a main window without a caption key takes the RBPROGNAME text, and a caption
    // key still wins. Other customers, other windows and a caption of only spaces keep the design
    // title.
    void brandedTitleForCustomerSix_data()
    {
        QTest::addColumn<int>("custID");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("titleLine");
        QTest::addColumn<QString>("title");
        QTest::newRow("customer 6, no title key") << 6 << "frmMain" << "" << "Quendrel DE";
        QTest::newRow("customer 6, title key wins") << 6 << "FRMMAIN" << "<FRMMAIN_CAPTION>Haupt</FRMMAIN_CAPTION>"
                                                    << "Haupt";
        QTest::newRow("other customer") << 9514 << "FRMMAIN" << "" << "Design title";
        QTest::newRow("customer 6, other window") << 6 << "FRMOTHER" << "" << "Design title";
        QTest::newRow("blank title text") << 9514 << "FRMMAIN" << "<FRMMAIN_CAPTION>   </FRMMAIN_CAPTION>"
                                          << "Design title";
    }

    void brandedTitleForCustomerSix()
    {
        QFETCH(int, custID);
        QFETCH(QString, key);
        QFETCH(QString, titleLine);
        QFETCH(QString, title);
        modOrvask::rbCustID = custID;
        // The title line goes first, and an empty titleLine only adds an empty entry.
        modLanguages::aLangData = QStringList{titleLine} + kGerman;
        TestWindow w;
        modLanguages::translateForm(&w.window, key);
        QCOMPARE(w.window.windowTitle(), title);
    }

    // Texts from a language file are text: markup in a caption shows as it stands, and a
    // picture it names is never opened nor drawn, on any control, nor in a tool tip.
    void markupInCaptionsShowsLiterally()
    {
        QTemporaryDir fixtures;
        const QString picturePath = testsupport::saveRedPicture(fixtures.path());
        QVERIFY(!picturePath.isEmpty());
        // The caption is markup naming the saved red picture, so any red pixel in a grab means the
        // picture was drawn.
        const QString caption = testsupport::pictureMarkup(picturePath, QStringLiteral("<b>Name</b>"));
        QStringList items;
        // Seven keys, one per kind of part plus the title, all get the same caption.
        for (const char* key : {"LBLNAME", "CMDGO", "CHKALL", "RADONE", "GRPBOX", "TIADD", "CAPTION"})
            items << QStringLiteral("<FRMTEST_%1>%2</FRMTEST_%1>").arg(QLatin1String(key), caption);
        modLanguages::aLangData = items;

        // The fixture would show: a label left to decide for itself draws the picture.
        QLabel control;
        control.setText(caption);
        control.resize(200, 60);
        // Without this check, the zero red-pixel checks below could pass merely because the
        // picture failed to draw.
        QVERIFY(redPixels(control.grab().toImage()) > 0);

        TestWindow w;
        modLanguages::translateForm(&w.window, QStringLiteral("FRMTEST"));
        // The window is shown and exposed so that the grab draws it as it appears on screen.
        w.window.resize(500, 400);
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        // The label ends up in plain text format, so the markup shows as characters.
        QCOMPARE(w.lblName->textFormat(), Qt::PlainText);
        QCOMPARE(w.lblName->text(), caption);
        QCOMPARE(w.chkAll->text(), caption);
        QCOMPARE(w.grpBox->title(), caption);
        QCOMPARE(w.window.windowTitle(), caption);
        // No red pixel anywhere means that no control drew the picture.
        QCOMPARE(redPixels(w.window.grab().toImage()), 0);

        // The tool item's tool tip is its caption, shown literally.
        platform::showToolTipsAsPlainText(*qApp);
        QWidget* button = w.tbMain->widgetForAction(w.tiAdd);
        QVERIFY(button);
        // Tips were switched to plain text on the application before this hover. A ToolTip help
        // event inside the button asks it for its tip, and QTRY_VERIFY waits until the tip
        // appears.
        QHelpEvent hover(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(button, &hover);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), platform::literalText(caption));
        QWidget* tip = nullptr;
        // The visible tip window is found by the object name Qt gives its label.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("qtooltip_label") && top->isVisible())
                tip = top;
        QVERIFY(tip);
        const QString shown = static_cast<QLabel*>(tip)->text();
        QTextDocument document;
        // Reading the label's text as HTML gives back the caption's characters, so the markup was
        // escaped rather than interpreted.
        document.setHtml(shown);
        QCOMPARE(document.toPlainText(), caption);
        QCOMPARE(redPixels(tip->grab().toImage()), 0);
        // The tip is hidden so that it does not carry into later tests.
        QToolTip::hideText();
    }

    // A second pass with only the label's key changes the label and leaves texts from the first
    // pass, such as the check box's, as they were.
    void retranslationKeepsTextsTheNewLanguageLacks()
    {
        TestWindow w;
        modLanguages::translateForm(&w.window, QStringLiteral("FRMTEST"));
        modLanguages::aLangData = {"<FRMTEST_LBLNAME>Nom</FRMTEST_LBLNAME>"};
        modLanguages::translateForm(&w.window, QStringLiteral("FRMTEST"));
        QCOMPARE(w.lblName->text(), QStringLiteral("Nom"));
        QCOMPARE(w.chkAll->text(), QStringLiteral("Alle"));
    }
};

QTEST_MAIN(WindowTranslationTest)
#include "tst_windowtranslation.moc"
