/*
 * Runs the language code on the files shipped in the real bundle folder and installs them into the
 * real generic data location. The slots share state and run in declaration order: the first
 * installs the working files and the settings entry, and the later ones list, load and read what
 * it installed. It also checks that the shipped English equals the built-in message table and that
 * message boxes follow the loaded language.
 */
#include "app/BundleResources.h"
#include "app/modDoOrvask.h"
#include "app/modVantrel.h"
#include "lang/LanguageFiles.h"
#include "lang/modLanguages.h"
#include "platform/Interaction.h"

#include "TestFolders.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

// The language files the build ships beside the program, installed as at a first start.
class ShippedLanguageTest : public QObject {
    Q_OBJECT

    static QString working(const QString& name)
    {
        // This is where the program installs: the Quendrel folder in the generic data location,
        // which is not redirected here.
        return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
            .filePath(QStringLiteral("Quendrel/") + name);
    }

private slots:
    // Setup runs once, so installed files and settings carry over from slot to slot.
    void initTestCase()
    {
        modDoOrvask::doOrvask();
        modLanguages::setMessages();
        modVantrel::setDBPaths();
        modVantrel::createDatabase();
    }

    void firstStartInstallsTheBundleTexts()
    {
        modLanguages::createLanguageFiles();
        const QDir resources(bundle::resourcesFolder());
        QCOMPARE(testsupport::readFile(working(QStringLiteral("Localization.xml"))),
                 testsupport::readFile(resources.filePath(QStringLiteral("Localization.txt"))));
        QCOMPARE(testsupport::readFile(working(QStringLiteral("LocalizationGlobal.xml"))),
                 testsupport::readFile(resources.filePath(QStringLiteral("LocalizationGlobal.txt"))));
        QVERIFY(!modVantrel::getPrefsData(QStringLiteral("LangVersion"), QString()).isEmpty());
    }

    // Reads the files installed by the first slot.
    void listOffersTheFourLanguages()
    {
        QCOMPARE(modLanguages::ListLangs(),
                 QStringList({"English - English", "German - Deutsch", "French - Français", "Spanish - Español"}));
    }

    // msg_file shows that lookup ignores letter case, and loading English afterwards restores the
    // English caption.
    void germanAnswersInGerman()
    {
        modLanguages::LoadLang(QStringLiteral("German - Deutsch"));
        QCOMPARE(modLanguages::strLangShort, QStringLiteral("de"));
        QCOMPARE(modLanguages::getCaption(QStringLiteral("FRMMAIN_CMDRENAME")), QStringLiteral("Umbenennen"));
        QCOMPARE(modLanguages::getCaption(QStringLiteral("msg_file")), QStringLiteral("Datei"));
        modLanguages::LoadLang(QStringLiteral("English - English"));
        QCOMPARE(modLanguages::getCaption(QStringLiteral("FRMMAIN_CMDRENAME")), QStringLiteral("Rename"));
    }

    // The shipped English texts are the built-in defaults: a text changed in one place only
    // would show differently with and without the language files.
    void englishGroupIsTheBuiltInTable()
    {
        QString english;
        // Collects the items of every en group in both working files, so a key may live in either
        // file.
        for (const QString& file : {QStringLiteral("Localization.xml"), QStringLiteral("LocalizationGlobal.xml")}) {
            for (const QString& group : languagefile::groups(QString::fromUtf8(testsupport::readFile(working(file)))))
                if (languagefile::languageCode(group) == QLatin1String("en"))
                    english += languagefile::items(group);
        }
        QVERIFY(!english.isEmpty());
        QStringList differing;
        for (const QString& row : std::as_const(modLanguages::aMessages)) {
            // The key is the part of the built-in row before the first '|', and rows without one
            // are skipped.
            const QString key = row.section(QLatin1Char('|'), 0, 0);
            if (key.isEmpty())
                continue;
            const QString open = QLatin1Char('<') + key + QLatin1Char('>');
            // The closing tag is searched for from the opening one, both in any letter case, and
            // the text between them is compared untrimmed.
            const qsizetype start = english.indexOf(open, 0, Qt::CaseInsensitive);
            const qsizetype end = english.indexOf(QStringLiteral("</") + key + QLatin1Char('>'), start, Qt::CaseInsensitive);
            const QString text = start < 0 || end < 0 ? QStringLiteral("(missing)")
                                                      : english.mid(start + open.size(), end - start - open.size());
            if (text != modLanguages::getMessage(key))
                differing << key + QStringLiteral(": ") + text;
        }
        // The list is joined into one string so that a failure prints every differing key with its
        // shipped text at once.
        QCOMPARE(differing.join(QLatin1Char('\n')), QString());
    }

    // Message boxes are titled with the program's name, and their buttons speak the loaded
    // language through the toolkit's own translations.
    void messageBoxSpeaksTheLoadedLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("ok");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("German") << "German - Deutsch" << "OK" << "Abbrechen";
        QTest::newRow("French") << "French - Français" << "OK" << "Annuler";
        QTest::newRow("Spanish") << "Spanish - Español" << "Aceptar" << "Cancelar";
        QTest::newRow("back to English") << "English - English" << "OK" << "Cancel";
    }
    void messageBoxSpeaksTheLoadedLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, ok);
        QFETCH(QString, cancel);
        modLanguages::LoadLang(language);
        QString title;
        QStringList buttons;
        // The zero-delay timer fires once askOkCancel's dialog runs its loop. It records the title
        // and the button texts without their & markers, then rejects the box so askOkCancel
        // returns. If no message box is active, title stays empty and the title check fails.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            title = box->windowTitle();
            for (QAbstractButton* button : box->buttons())
                buttons << button->text().remove(QLatin1Char('&'));
            box->reject();
        });
        platform::askOkCancel(QStringLiteral("Proceed?"));
        QCOMPARE(title, QStringLiteral("Quendrel"));
        // Both lists are sorted so that the platform's button order does not matter.
        buttons.sort();
        QStringList expected{ok, cancel};
        expected.sort();
        QCOMPARE(buttons, expected);
    }
};

QTEST_MAIN(ShippedLanguageTest)
#include "tst_shippedlanguage.moc"
