// The window text harvester and the translation template files written from it: keys and texts
// in the window's own order, filler texts left out, and the two files byte for byte.

#include "ScriptedInteraction.h"

#include "app/modDoOrvask.h"
#include "app/modOrvask.h"
#include "app/modProgramSpecific.h"
#include "app/modUsefulFunctions.h"
#include "app/modVantrel.h"
#include "help/TranslationTemplates.h"
#include "help/WindowTextHarvester.h"
#include "lang/LanguageFiles.h"
#include "lang/modLanguages.h"
#include "mainwindow/frmMain.h"
#include "platform/Form.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <memory>

namespace {

template <class T>
T* add(QWidget* window, const char* name, const QString& text, int index = 0)
{
    auto* control = new T(window);
    control->setObjectName(QString::fromLatin1(name));
    if constexpr (std::is_same_v<T, QGroupBox>)
        control->setTitle(text);
    else if constexpr (!std::is_same_v<T, QLineEdit>)
        control->setText(text);
    else
        control->setText(text);
    return platform::addControl(window, control, index);
}

QString readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
}

QString dataFolder()
{
    return modUsefulFunctions::getProgramFolder();
}

} // namespace

class tst_TranslationTemplates : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        modDoOrvask::doOrvask();
        modLanguages::setMessages();
        modVantrel::setDBPaths();
        modVantrel::createDatabase();
    }

    void cleanup()
    {
        QFile::remove(QDir(dataFolder()).filePath(QStringLiteral("LocalizationGlobal.xml")));
    }

    // ---- The harvester. ----

    void untitledEmptyWindowGivesNothing()
    {
        // A window titled "Untitled" gives no lines at all, while an empty title still gives a
        // caption line with empty text; the key prefix comes out in upper case.
        QWidget window;
        window.setWindowTitle(QStringLiteral("Untitled"));
        QCOMPARE(modLanguages::getLangXML(&window, QStringLiteral("MSGBOXDATE")), QString());
        window.setWindowTitle(QString());
        QCOMPARE(modLanguages::getLangXML(&window, QStringLiteral("MSGBOXDATE")),
                 QStringLiteral("<MSGBOXDATE_CAPTION></MSGBOXDATE_CAPTION>\n"));
    }

    // The expected text below pins down the harvester's rules. Lines follow the window's own
    // order. Keys are the upper-cased prefix plus the upper-cased object name. Each '&' is
    // removed, and markup characters pass through unescaped. These are left out: an empty label, a
    // one-space check box, "UNTITLED", "-", the tool button, the line edit, the separators, the
    // host text on a tab, and the action inside the unopened submenu.
    void controlsFollowTheWindowsOrderWithFillersLeftOut()
    {
        QMainWindow window;
        window.setWindowTitle(QStringLiteral("Numbers"));
        // The index decides the key suffix. Index 1 gives FRMMAIN_RADPOS1 and index 0 gives plain
        // FRMMAIN_RADPOS, and the line for index 1 comes first in the expected text.
        add<QRadioButton>(&window, "radPos", QStringLiteral("Suffix"), 1);
        add<QRadioButton>(&window, "radPos", QStringLiteral("Prefix"), 0);
        add<QLabel>(&window, "lblEmpty", QString());
        add<QLabel>(&window, "lblMarkup", QStringLiteral("a < b > c"));
        // A single blank is dropped as filler, but the two blanks of chkTwo are kept, as the
        // expected text shows.
        add<QCheckBox>(&window, "chkOne", QStringLiteral(" "));
        add<QCheckBox>(&window, "chkTwo", QStringLiteral("  "));
        add<QPushButton>(&window, "cmdUntitled", QStringLiteral("UNTITLED"));
        add<QPushButton>(&window, "cmdDash", QStringLiteral("-"));
        // The host text is kept as a button's text, yet the same host as a tab title is left out,
        // leaving no TABPANEL11 line.
        add<QPushButton>(&window, "cmdHost", QUrl(modOrvask::rbServiceAddress).host());
        add<QToolButton>(&window, "cmdPicture", QStringLiteral("Picture"));
        add<QLineEdit>(&window, "txtField", QStringLiteral("typed"));
        // Worked example: in "Sa&ve  &&  go" both '&' characters of "&&" are removed along with
        // the mnemonic one. That leaves "Save", two blanks, two blanks, "go", so four blanks in
        // all.
        add<QGroupBox>(&window, "grpBox", QStringLiteral("Sa&ve  &&  go"));
        // Tab titles get the tab widget's object name plus the page index: Simple is TABPANEL10
        // and Advanced is TABPANEL12.
        auto* tabs = platform::addControl(&window, new QTabWidget(&window));
        tabs->setObjectName(QStringLiteral("TabPanel1"));
        tabs->addTab(new QWidget, QStringLiteral("Simple"));
        tabs->addTab(new QWidget, QUrl(modOrvask::rbServiceAddress).host());
        tabs->addTab(new QWidget, QStringLiteral("Advanced"));
        auto* toolbar = platform::addControl(&window, new QToolBar(&window));
        toolbar->setObjectName(QStringLiteral("Toolbar1"));
        toolbar->addAction(QStringLiteral("Add Files"))->setObjectName(QStringLiteral("tiAdd"));
        toolbar->addSeparator()->setObjectName(QStringLiteral("tiSeparator"));
        // Menu titles and actions lose their '&' ("&Rename" becomes Rename, "Cu&t" becomes Cut),
        // and the submenu's own title still gets a line.
        QMenu* rename = window.menuBar()->addMenu(QStringLiteral("&Rename"));
        rename->setObjectName(QStringLiteral("mnuRenameMain"));
        rename->addAction(QStringLiteral("Cu&t"))->setObjectName(QStringLiteral("EditCut"));
        rename->addSeparator()->setObjectName(QStringLiteral("UntitledSeparator"));
        QMenu* deeper = rename->addMenu(QStringLiteral("Deeper"));
        deeper->setObjectName(QStringLiteral("mnuDeeper"));
        deeper->addAction(QStringLiteral("Not visited"))->setObjectName(QStringLiteral("mnuNotVisited"));

        const QString expected = QStringLiteral(
            "<FRMMAIN_CAPTION>Numbers</FRMMAIN_CAPTION>\n"
            "<FRMMAIN_RADPOS1>Suffix</FRMMAIN_RADPOS1>\n"
            "<FRMMAIN_RADPOS>Prefix</FRMMAIN_RADPOS>\n"
            "<FRMMAIN_LBLMARKUP>a < b > c</FRMMAIN_LBLMARKUP>\n"
            "<FRMMAIN_CHKTWO>  </FRMMAIN_CHKTWO>\n"
            "<FRMMAIN_CMDHOST>%1</FRMMAIN_CMDHOST>\n"
            "<FRMMAIN_GRPBOX>Save    go</FRMMAIN_GRPBOX>\n"
            "<FRMMAIN_TABPANEL10>Simple</FRMMAIN_TABPANEL10>\n"
            "<FRMMAIN_TABPANEL12>Advanced</FRMMAIN_TABPANEL12>\n"
            "<FRMMAIN_TIADD>Add Files</FRMMAIN_TIADD>\n"
            "<FRMMAIN_MNURENAMEMAIN>Rename</FRMMAIN_MNURENAMEMAIN>\n"
            "<FRMMAIN_EDITCUT>Cut</FRMMAIN_EDITCUT>\n"
            "<FRMMAIN_MNUDEEPER>Deeper</FRMMAIN_MNUDEEPER>\n")
                                     .arg(QUrl(modOrvask::rbServiceAddress).host());
        // The prefix decides every key, so the same window harvested under two prefixes gives two
        // key sets.
        QCOMPARE(modLanguages::getLangXML(&window, QStringLiteral("FRMMAIN")), expected);
        // A mixed-case prefix is upper-cased: "msgBoxNumbers" yields MSGBOXNUMBERS_CAPTION.
        QCOMPARE(modLanguages::getLangXML(&window, QStringLiteral("msgBoxNumbers")).left(25),
                 QStringLiteral("<MSGBOXNUMBERS_CAPTION>Nu"));
    }

    // Harvests the real main window. Its tabs and menus must appear, no '&' may survive, and the
    // control named lstBefore must give no line.
    void theMainWindowGivesItsTabsToolbarAndMenus()
    {
        frmMain window;
        const QString lines = modLanguages::getLangXML(&window, QStringLiteral("FRMMAIN"));
        QVERIFY(lines.contains(QStringLiteral("<FRMMAIN_TABPANEL10>")));
        QVERIFY(lines.contains(QStringLiteral("<FRMMAIN_MNUADDFILES>")));
        QVERIFY(!lines.contains(QLatin1Char('&')));
        QVERIFY(!lines.contains(QStringLiteral("<FRMMAIN_LSTBEFORE>")));
    }

    void aMissingWindowThrows()
    {
        // Passing no window is an error raised as an exception rather than an empty result.
        QVERIFY_THROWS_EXCEPTION(std::exception, modLanguages::getLangXML(nullptr, QStringLiteral("FRMMAIN")));
    }

    // ---- The template files. ----

    void languageCodeComesFromTheSharedFile_data()
    {
        // Each row gives the shared file's content, the language name to look up, and the code
        // expected. The lookup ignores case, including non-ASCII letters. It needs the whole name
        // and a closed group. The code must be in double quotes, and if any of these is missing
        // the result is empty.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        const QString two = QStringLiteral(
            "<LANGUAGE_GROUP xml:lang=\"de\">\n<LANGUAGE_NAME>GERMAN - DEUTSCH</LANGUAGE_NAME>\n</LANGUAGE_GROUP>\n"
            "<LANGUAGE_GROUP xml:lang=\"fr\">\n<LANGUAGE_NAME>French - Français</LANGUAGE_NAME>\n</LANGUAGE_GROUP>\n");
        QTest::newRow("other case") << two << "german - deutsch" << "de";
        QTest::newRow("small letters") << two << "french - français" << "fr";
        QTest::newRow("name compared whole") << two << "German" << "";
        QTest::newRow("unclosed group")
            << "<LANGUAGE_GROUP xml:lang=\"de\"><LANGUAGE_NAME>German - Deutsch</LANGUAGE_NAME>" << "German - Deutsch"
            << "";
        QTest::newRow("no xml:lang") << "<LANGUAGE_GROUP><LANGUAGE_NAME>X</LANGUAGE_NAME></LANGUAGE_GROUP>" << "X"
                                     << "";
        QTest::newRow("code without quotes")
            << "<LANGUAGE_GROUP xml:lang=de><LANGUAGE_NAME>X</LANGUAGE_NAME></LANGUAGE_GROUP>" << "X" << "";
    }

    void languageCodeComesFromTheSharedFile()
    {
        QFETCH(QString, file);
        QFETCH(QString, name);
        QFETCH(QString, code);
        // Writes the row's text as UTF-8 into the shared file that getLangShort reads; cleanup
        // deletes it after each row.
        QFile shared(QDir(dataFolder()).filePath(QStringLiteral("LocalizationGlobal.xml")));
        QVERIFY(shared.open(QIODevice::WriteOnly));
        shared.write(file.toUtf8());
        shared.close();
        QCOMPARE(modLanguages::getLangShort(name), code);
    }

    // Builds the skeleton template with no shared file present, so every xml:lang is empty. It
    // then installs the shared file and checks that the codes appear.
    void skeletonMatchesByteForByte()
    {
        // The seam records each file the code asks for, so exactly one "file: " entry shows the
        // template was written once, to the expected path.
        ScriptedInteraction seam;
        QVERIFY(modLanguages::makeTransTemplate()); // no shared file: every code is empty
        const QString path = QDir(dataFolder()).filePath(QStringLiteral("Developer/Files/Localization.txt"));
        QCOMPARE(seam.asked, QStringList{QStringLiteral("file: ") + path});
        const QString text = readFile(path);
        // The fixed header takes the program name. Each language group then follows with an empty
        // items block, which holds a single blank line.
        QString expected = QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XML_DIZ_INFO>\n<LOCALIZATION_FILE_INFO>\n"
            "<LOCALIZATION_FILE_VERSION>1.00</LOCALIZATION_FILE_VERSION>\n</LOCALIZATION_FILE_INFO>\n"
            "<DESCRIPTION>This file contains translations for %1 software</DESCRIPTION>\n"
            "<VARIABLES>Items in brackets like [ProgramName] are variable and should not be translated</VARIABLES>\n"
            "</XML_DIZ_INFO>\n<VERSION_NOTES>1.0 Added English</VERSION_NOTES>\n")
                               .arg(modOrvask::rbProgName);
        // Twelve short language names are expected. The first is marked as a Human translation
        // source and every later one as Computer.
        const QStringList languages = modLanguages::ListLangsShort();
        QCOMPARE(languages.size(), 12);
        for (const QString& language : languages)
            expected += QStringLiteral("<LANGUAGE_GROUP xml:lang=\"\">\n<LANGUAGE_NAME>%1</LANGUAGE_NAME>\n"
                                       "<TRANSLATION_SOURCE>%2</TRANSLATION_SOURCE>\n<TRANSLATION_ITEMS>\n\n"
                                       "</TRANSLATION_ITEMS>\n</LANGUAGE_GROUP>\n")
                            .arg(language, language == languages.first() ? QStringLiteral("Human")
                                                                         : QStringLiteral("Computer"));
        QCOMPARE(text, expected);
        // readFile decodes UTF-8, so this shows the Chinese name was written as UTF-8 and survived
        // intact.
        QVERIFY(text.contains(QStringLiteral("<LANGUAGE_NAME>Chinese (Simplified) - 中文（简体）</LANGUAGE_NAME>")));

        // With the shared file installed, its codes come in.
        modLanguages::createLanguageFiles();
        // After createLanguageFiles the same call fills in codes such as "de" for German.
        QVERIFY(modLanguages::makeTransTemplate());
        QVERIFY(readFile(path).contains(QStringLiteral("<LANGUAGE_GROUP xml:lang=\"de\">\n<LANGUAGE_NAME>German")));
    }

    void translationFileHoldsEveryWindowThenMessagesThenHelp()
    {
        ScriptedInteraction seam;
        // The main window must exist before the file is made, and it is deleted at the end.
        frmMain* main = frmMain::instance();
        QVERIFY(modProgramSpecific::makeLanguageFile());
        // The output name carries the program number, for example Files/Translation7.txt for
        // number 7.
        const QString path = QDir(dataFolder()).filePath(QStringLiteral("Files/Translation%1.txt").arg(modOrvask::rbProgNumber));
        const QString first = readFile(path);
        QVERIFY(first.startsWith(QStringLiteral("<FRMMAIN_CAPTION>")));
        // The file ends with an empty help block: the opening tag, one blank line, then the
        // closing tag.
        QVERIFY(first.endsWith(QStringLiteral("<APP_HELP_HTML>\n\n</APP_HELP_HTML>\n")));
        QVERIFY(first.contains(modProgramSpecific::setMessagesLocal()));
        const qsizetype numbers = first.indexOf(QStringLiteral("<MSGBOXNUMBERS_"));
        const qsizetype single = first.indexOf(QStringLiteral("<MSGBOXTEXTSINGLE_"));
        const qsizetype search = first.indexOf(QStringLiteral("<FRMSEARCH_"));
        // numbers > 0 also proves the message box section does not start the file. The order is
        // message box numbers, then the single text box, then the search window.
        QVERIFY(numbers > 0 && single > numbers && search > single);
        QVERIFY(!first.contains(QLatin1Char('&')));
        // A second run writes the same file again.
        QVERIFY(modProgramSpecific::makeLanguageFile());
        QCOMPARE(readFile(path), first);
        QCOMPARE(seam.asked.size(), 2);
        delete main;
    }

    void langListHoldsTheOfferedNames()
    {
        ScriptedInteraction seam;
        // aLangList is global, so it is saved here and restored at the end for later tests.
        const QStringList saved = modLanguages::aLangList;
        const QString path = QDir(modUsefulFunctions::getDefaultFolder()).filePath(QStringLiteral("langs.txt"));
        modLanguages::aLangList = {QStringLiteral("English - English"), QStringLiteral("German - Deutsch")};
        QVERIFY(modLanguages::writeLangList());
        // Each name is written on its own line, and the last line also ends in "\n".
        QCOMPARE(readFile(path), QStringLiteral("English - English\nGerman - Deutsch\n"));
        modLanguages::aLangList.clear();
        QVERIFY(modLanguages::writeLangList());
        // An empty list still writes a file. An empty string here differs from readFile's
        // "<missing>", so the file exists but holds nothing.
        QCOMPARE(readFile(path), QString());
        QCOMPARE(seam.asked, QStringList({QStringLiteral("file: ") + path, QStringLiteral("file: ") + path}));
        modLanguages::aLangList = saved;
    }
};

QTEST_MAIN(tst_TranslationTemplates)
#include "tst_translationtemplates.moc"
