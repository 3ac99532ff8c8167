/*
 * Checks modLanguages' global language state through its public calls. It covers the values at
 * start, the message table built by setMessages together with setMessagesLocal, and getMessage
 * lookups in aMessages. It also covers getCaption lookups in aLangData with the English table as
 * fallback, plus capitalising and placeholder replacement. The remaining tests cover myMsgBox
 * output recorded by ScriptedInteraction, and constLang turning locale names into built-in
 * language names. Before every test, init reruns doOrvask and setMessages and clears aLangData.
 * Each test therefore sees the English defaults unless it loads lines itself.
 */
#include "ScriptedInteraction.h"

#include "app/modDoOrvask.h"
#include "app/modOrvask.h"
#include "app/modProgramSpecific.h"
#include "lang/LanguageFiles.h"
#include "lang/modLanguages.h"

#include <QtTest>

namespace ml = modLanguages;

class CaptionsTest : public QObject {
    Q_OBJECT
private slots:
    // Before anything touches the language state: its values at program start.
    void initTestCase()
    {
        // QtTest runs initTestCase before the first init, so these are the values before any setup
        // call.
        QVERIFY(ml::aLangData.isEmpty());
        QVERIFY(ml::aLangList.isEmpty());
        QVERIFY(ml::strLang.isEmpty());
        QVERIFY(ml::frmCalling.isNull());
        QVERIFY(ml::frmCallingName.isEmpty());
        QVERIFY(ml::aMessages.isEmpty());
        QCOMPARE(ml::langVersion, QStringLiteral("0"));
        QCOMPARE(ml::langVersionGlobal, QStringLiteral("0"));
        QVERIFY(ml::strHelpFile.isEmpty());
        QCOMPARE(ml::helpVersion, QStringLiteral("1"));
        QCOMPARE(ml::langTransSource, QStringLiteral("Human"));
        QCOMPARE(ml::strLangShort, QStringLiteral("en"));
        QCOMPARE(ml::bNoTrans, false);
        QVERIFY(ml::rbCaptionLocal.isEmpty());
        QVERIFY(ml::getMessage(QStringLiteral("MSG_RENAME0")).isEmpty());
    }

    void init()
    {
        // Rebuilding the table here undoes tests that clear or replace aMessages.
        modDoOrvask::doOrvask();
        ml::setMessages();
        ml::aLangData.clear();
    }

    void tablesHaveEveryRow()
    {
        const QString local = modProgramSpecific::setMessagesLocal();
        QVERIFY(local.endsWith(QLatin1Char('\n')));
        // The text ends in '\n', so the split gives 129 rows plus one empty part, 130 in all.
        const QStringList lines = local.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 130);
        QCOMPARE(lines.first(), QStringLiteral("<MSG_FILTER_TEXT>Please choose one</MSG_FILTER_TEXT>"));
        QCOMPARE(lines.at(87), QStringLiteral("<MSG_CANCELED>Canceled</MSG_CANCELED>"));

        QCOMPARE(lines.at(89), QStringLiteral("<MSG_UNREADABLE>Unreadable Folders</MSG_UNREADABLE>"));

        // 48 general rows, 129 program rows, one empty entry after them; every key once.
        QCOMPARE(ml::aMessages.size(), 178);
        QVERIFY(ml::aMessages.last().isEmpty());
        QCOMPARE(ml::aMessages.first(), QStringLiteral("MSG_VANTREL04|Unable to create a preferences database.  Your preferences will not be saved."));
        QCOMPARE(ml::aMessages.at(48), QStringLiteral("MSG_FILTER_TEXT|Please choose one"));
        QSet<QString> keys;
        // Only the 177 real rows are checked for repeated keys; the empty last entry is passed
        // over.
        for (qsizetype i = 0; i < 177; ++i)
            keys.insert(ml::aMessages.at(i).section(QLatin1Char('|'), 0, 0));
        QCOMPARE(keys.size(), 177);
    }

    void getMessage_data()
    {
        // getMessage ignores the key's case and returns the text as stored, without capitalising
        // ("created by" stays lower case). A text may hold '|' itself, so only the first '|'
        // splits key from text. Unknown and empty keys give an empty string.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("upper case") << QStringLiteral("MSG_RENAME0") << QStringLiteral("Error");
        QTest::newRow("lower case") << QStringLiteral("msg_rename0") << QStringLiteral("Error");
        QTest::newRow("social") << QStringLiteral("MSG_SOCIAL_LIKE") << QStringLiteral("Like");
        QTest::newRow("as stored") << QStringLiteral("MSG_TOC") << QStringLiteral("Table of Contents");
        QTest::newRow("lower-case text") << QStringLiteral("MSG_CREATED") << QStringLiteral("created by");
        QTest::newRow("angle brackets") << QStringLiteral("MSG_RENAME15") << QStringLiteral("Filenames cannot contain the following characters : < >");
        QTest::newRow("bar, backslash, quotation mark") << QStringLiteral("MSG_RENAME14")
            << QStringLiteral("Filenames cannot contain the following characters / ? < > \\ : * | \u201D");
        QTest::newRow("two blanks") << QStringLiteral("MSG_WARN")
            << QStringLiteral("Automatic testing is not recommended for large file collections. Would you like to to turn it off whenever large file collections are added?  You will need to push the test button manually before renaming.");
        QTest::newRow("window text") << QStringLiteral("FRMRATE_LBLTHANKS") << QStringLiteral("Thank you for trying Your Backup Program Name.");
        QTest::newRow("apostrophe") << QStringLiteral("MSG_CHECKOUT") << QStringLiteral("I'm using this app");
        QTest::newRow("last general row") << QStringLiteral("MSG_CREATED") << QStringLiteral("created by");
        QTest::newRow("preset") << QStringLiteral("MSG_PRESET14") << QStringLiteral("Append file creation date as suffix");
        QTest::newRow("unknown") << QStringLiteral("MSG_NOSUCHKEY") << QString();
        QTest::newRow("empty key") << QString() << QString();
    }
    void getMessage()
    {
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QCOMPARE(ml::getMessage(key), expected);
    }

    void getMessageFollowsTheTable()
    {
        // Lookups read aMessages as it is now: an empty table gives nothing.
        ml::aMessages.clear();
        QVERIFY(ml::getMessage(QStringLiteral("MSG_RENAME0")).isEmpty());
        ml::aMessages = QStringList{QString(), QStringLiteral("MSG_X|first"), QStringLiteral("msg_x|second")};
        // Of two keys that differ only in case, the first in the table wins, and the empty entry
        // before them is skipped.
        QCOMPARE(ml::getMessage(QStringLiteral("Msg_X")), QStringLiteral("first"));
    }

    void getCaption_data()
    {
        // Each row loads aLangData and looks up a key. A found text is trimmed and its first
        // letter upper-cased ("  welcome" becomes "Welcome"). An empty first match or a missing
        // closing tag falls back to the English table, while text of only blanks gives empty. Tags
        // match in any case. The text ends at the first closing tag of the same key, and help
        // blocks are not searched. Only the first occurrence of each placeholder is replaced.
        QTest::addColumn<QStringList>("loaded");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        const QStringList none;
        QTest::newRow("English default") << none << QStringLiteral("MSG_RENAME7") << QStringLiteral("Success");
        QTest::newRow("default capitalised") << none << QStringLiteral("MSG_CREATED") << QStringLiteral("Created by");
        QTest::newRow("key in another case") << QStringList{QStringLiteral("<MSG_RENAME0>Fehler</MSG_RENAME0>")}
                                             << QStringLiteral("msg_Rename0") << QStringLiteral("Fehler");
        QTest::newRow("first of two lines") << QStringList{QStringLiteral("<MSG_A>one</MSG_A>"), QStringLiteral("<MSG_A>two</MSG_A>")}
                                            << QStringLiteral("MSG_A") << QStringLiteral("One");
        QTest::newRow("empty first line: English default")
            << QStringList{QStringLiteral("<MSG_RENAME0></MSG_RENAME0>"), QStringLiteral("<MSG_RENAME0>Second</MSG_RENAME0>")}
            << QStringLiteral("MSG_RENAME0") << QStringLiteral("Error");
        QTest::newRow("white space only") << QStringList{QStringLiteral("<MSG_RENAME0>  \t </MSG_RENAME0>")}
                                          << QStringLiteral("MSG_RENAME0") << QString();
        QTest::newRow("placeholder twice: only the first")
            << QStringList{QStringLiteral("<MSG_P>  welcome to [ProgramName], [ProgramName]!</MSG_P>")}
            << QStringLiteral("MSG_P") << QStringLiteral("Welcome to Quendrel, [ProgramName]!");
        QTest::newRow("placeholder in lower case") << QStringList{QStringLiteral("<MSG_P>[programname] by [COMPANYNAME]</MSG_P>")}
                                                   << QStringLiteral("MSG_P") << QStringLiteral("Quendrel by Quendrel, Ltd.");
        QTest::newRow("all placeholders") << QStringList{QStringLiteral("<MSG_P>[Website]: [WebsiteURL]</MSG_P>")}
                                          << QStringLiteral("MSG_P") << QStringLiteral("Visit Quendrel: https://www.quendrel.invalid/");
        QTest::newRow("indented line") << QStringList{QString(), QStringLiteral("    <FRMMAIN_CAPTION>Renamer</FRMMAIN_CAPTION>")}
                                       << QStringLiteral("FRMMAIN_CAPTION") << QStringLiteral("Renamer");
        QTest::newRow("one-letter key unindented") << QStringList{QStringLiteral("<A>text</A>")} << QStringLiteral("A") << QString();
        QTest::newRow("one-letter key indented") << QStringList{QStringLiteral(" <A>text</A>")} << QStringLiteral("A") << QStringLiteral("Text");
        QTest::newRow("digit first") << QStringList{QStringLiteral("<MSG_N>3 files</MSG_N>")} << QStringLiteral("MSG_N") << QStringLiteral("3 files");
        QTest::newRow("text keeps < > |") << QStringList{QStringLiteral("<MSG_T>a <b> | c</MSG_T>")} << QStringLiteral("MSG_T")
                                         << QStringLiteral("A <b> | c");
        QTest::newRow("help lines passed over")
            << QStringList{QStringLiteral("<APP_HELP_HTML>"), QStringLiteral("<p>MSG_RENAME7</p>"), QStringLiteral("</APP_HELP_HTML>")}
            << QStringLiteral("MSG_RENAME7") << QStringLiteral("Success");
        QTest::newRow("tags in other cases") << QStringList{QStringLiteral("<msg_a>mixed</Msg_A>")} << QStringLiteral("MSG_A")
                                             << QStringLiteral("Mixed");
        QTest::newRow("text holding a closing tag") << QStringList{QStringLiteral("<MSG_A>a</MSG_B>b</MSG_A>c</MSG_A>")}
                                                    << QStringLiteral("MSG_A") << QStringLiteral("A</MSG_B>b");
        QTest::newRow("no closing tag: English default") << QStringList{QStringLiteral("<MSG_RENAME0>broken")}
                                                         << QStringLiteral("MSG_RENAME0") << QStringLiteral("Error");
        QTest::newRow("unknown key") << QStringList{QStringLiteral("<MSG_A>one</MSG_A>")} << QStringLiteral("MSG_NONE") << QString();
    }
    void getCaption()
    {
        QFETCH(QStringList, loaded);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        ml::aLangData = loaded;
        QCOMPARE(ml::getCaption(key), expected);
    }

    void lookupFollowsAChangedLanguage()
    {
        // getCaption reads aLangData on every call, so an edited or prepended line takes effect at
        // once.
        ml::aLangData = QStringList{QStringLiteral("<MSG_A>before</MSG_A>")};
        QCOMPARE(ml::getCaption(QStringLiteral("MSG_A")), QStringLiteral("Before"));
        ml::aLangData[0] = QStringLiteral("<MSG_A>after</MSG_A>");
        QCOMPARE(ml::getCaption(QStringLiteral("MSG_A")), QStringLiteral("After"));
        ml::aLangData.prepend(QStringLiteral("<MSG_A>first</MSG_A>"));
        QCOMPARE(ml::getCaption(QStringLiteral("MSG_A")), QStringLiteral("First"));
    }

    void emptyBrandingValueRemovesItsPlaceholder()
    {
        ml::aLangData = QStringList{QStringLiteral("<MSG_P>go to [Website] now</MSG_P>")};
        modOrvask::rbWebsiteCaption.clear();
        // An empty branding value removes its placeholder and leaves the blanks on both sides: "go
        // to [Website] now" becomes "Go to  now".
        QCOMPARE(ml::getCaption(QStringLiteral("MSG_P")), QStringLiteral("Go to  now"));
    }

    void myMsgBox_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        // The name is looked up with "MSG_" in front. VANTREL04 comes from the message table,
        // LOADED from the loaded line and capitalised, and an unknown name shows "Message not
        // found".
        QTest::newRow("settings failure") << QStringLiteral("VANTREL04")
            << QStringLiteral("Unable to create a preferences database.  Your preferences will not be saved.");
        QTest::newRow("loaded text") << QStringLiteral("LOADED") << QStringLiteral("Loaded text");
        QTest::newRow("no text anywhere") << QStringLiteral("NOSUCHMESSAGE") << QStringLiteral("Message not found");
    }
    void myMsgBox()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        ml::aLangData = QStringList{QStringLiteral("<MSG_LOADED>loaded text</MSG_LOADED>")};
        ScriptedInteraction seam;
        ml::myMsgBox(name);
        // Exactly one message is shown per call, with a single button.
        QCOMPARE(seam.asked, QStringList{QStringLiteral("message: ") + shown});
        QVERIFY(!seam.messages.constFirst().twoButtons);
    }

    // The name is always an entry of the built-in language list, so the language window and the
    // help builder find the user's language.
    void constLang_data()
    {
        // Regional variants pick a list entry by language and script: Singapore goes with mainland
        // China and Hong Kong with Taiwan. Both Norwegian forms give one name, and "C" or a
        // language the list lacks gives English.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");
        QTest::newRow("English") << "en_GB" << "English - English";
        QTest::newRow("C") << "C" << "English - English";
        QTest::newRow("German") << "de_DE" << "German - Deutsch";
        QTest::newRow("Spanish of Spain") << "es_ES" << "Spanish - Español";
        QTest::newRow("Spanish of Mexico") << "es_MX" << "Spanish - Español";
        QTest::newRow("French") << "fr_FR" << "French - Français";
        QTest::newRow("Portuguese of Brazil") << "pt_BR" << "Portuguese - Português";
        QTest::newRow("Chinese of China") << "zh_CN" << "Chinese (Simplified) - 中文（简体）";
        QTest::newRow("Chinese of Singapore") << "zh_SG" << "Chinese (Simplified) - 中文（简体）";
        QTest::newRow("Chinese of Taiwan") << "zh_TW" << "Chinese (Traditional) - 中文（繁體）";
        QTest::newRow("Chinese of Hong Kong") << "zh_HK" << "Chinese (Traditional) - 中文（繁體）";
        QTest::newRow("Norwegian Bokmal") << "nb_NO" << "Norwegian - Norsk";
        QTest::newRow("Norwegian Nynorsk") << "nn_NO" << "Norwegian - Norsk";
        QTest::newRow("Serbian in Latin letters") << "sr_Latn_RS" << "Serbian - Српски";
        QTest::newRow("Filipino") << "fil_PH" << "Filipino - Filipino";
        QTest::newRow("Welsh") << "cy_GB" << "Welsh - Cymru";
        QTest::newRow("Yiddish, the last entry") << "yi" << "Yiddish - ייִדיש";
        QTest::newRow("a language the list lacks") << "yo_NG" << "English - English";
    }
    void constLang()
    {
        QFETCH(QString, language);
        QFETCH(QString, expected);
        QCOMPARE(ml::constLang(language), expected);
        // Every result must also be an entry of builtInLanguageNames.
        QVERIFY(modLanguages::builtInLanguageNames().contains(expected));
    }

    void constLangOfTheSystem()
    {
        const QLocale before;
        QLocale::setDefault(QLocale(QStringLiteral("fr_FR")));
        // An empty argument uses the default QLocale.
        const QString name = ml::constLang(QString());
        // The default is restored before the compare, because a failing QCOMPARE returns at once
        // and would otherwise leave French set for later tests.
        QLocale::setDefault(before);
        QCOMPARE(name, QStringLiteral("French - Français"));
    }
};

// QTEST_MAIN sets up the application object that the tested calls run under.
QTEST_MAIN(CaptionsTest)
#include "tst_captions.moc"
