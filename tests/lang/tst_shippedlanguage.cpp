#include "app/BundleResources.h"
#include "app/modDoOrvask.h"
#include "app/modVantrel.h"
#include "lang/LanguageFiles.h"
#include "lang/modLanguages.h"

#include "TestFolders.h"

#include <QDir>
#include <QStandardPaths>
#include <QtTest>

// The language files the build ships beside the program, installed as at a first start.
class ShippedLanguageTest : public QObject {
    Q_OBJECT

    static QString working(const QString& name)
    {
        return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
            .filePath(QStringLiteral("Quendrel/") + name);
    }

private slots:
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

    void listOffersTheFourLanguages()
    {
        QCOMPARE(modLanguages::ListLangs(),
                 QStringList({"English - English", "German - Deutsch", "French - Français", "Spanish - Español"}));
    }

    void germanAnswersInGerman()
    {
        modLanguages::LoadLang(QStringLiteral("German - Deutsch"));
        QCOMPARE(modLanguages::strLangShort, QStringLiteral("de"));
        QCOMPARE(modLanguages::getCaption(QStringLiteral("FRMMAIN_CMDRENAME")), QStringLiteral("Umbenennen"));
        QCOMPARE(modLanguages::getCaption(QStringLiteral("msg_file")), QStringLiteral("Datei"));
        modLanguages::LoadLang(QStringLiteral("English - English"));
        QCOMPARE(modLanguages::getCaption(QStringLiteral("FRMMAIN_CMDRENAME")), QStringLiteral("Rename"));
    }
};

QTEST_MAIN(ShippedLanguageTest)
#include "tst_shippedlanguage.moc"
