// Files and folders named on the program's command line (a file manager's "Open With"), along
// the start-up road: they wait behind the agreement and the splash for the main window, then
// come in as a drop of them comes in: file rows with the path alone, folders through the folder
// add, a name that is not text left out and counted, an item that is not there listed and
// reported by the Test; then the enabling rule and, with automatic testing on, a preview.
//
// The test runs inside the program's own application object.

#include "ResultRows.h"
#include "ScriptedInteraction.h"
#include "TestFolders.h"

#include "app/App.h"
#include "app/BundleResources.h"
#include "app/frmSplash.h"
#include "app/frmStartup.h"
#include "app/modDoOrvask.h"
#include "app/modVantrel.h"
#include "lang/modLanguages.h"
#include "mainwindow/frmMain.h"
#include "platform/ListControl.h"
#include "platform/Threads.h"
#include "windows/frmAgreement.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

class tst_ItemsGiven : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> data;
    std::unique_ptr<QTemporaryDir> files;
    QString workingFolder;

    QString at(const QString& name) const { return files->filePath(name); }

    // A data folder of its own with the given settings, and a folder of files to name.
    void freshStart(const QList<QPair<QString, QString>>& settings)
    {
        modDoOrvask::doOrvask();
        modLanguages::setMessages();
        data = testsupport::newSettingsStore();
        for (const auto& [name, value] : settings)
            modVantrel::savePrefsData(name, value);
        files = std::make_unique<QTemporaryDir>();
        QVERIFY(data->isValid() && files->isValid());
    }

    // The arguments as the process is given them, bytes as they are, after the program's name.
    static void give(const QList<QByteArray>& arguments)
    {
        QList<QByteArray> kept = arguments;
        kept.prepend("zorvane");
        std::vector<char*> argv;
        for (QByteArray& argument : kept)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        App::instance()->setItemsGiven(int(kept.size()), argv.data());
    }

    static QStringList beforeRows(const frmMain& window)
    {
        QStringList rows;
        for (int i = 0; i < window.lstBefore->ListCount(); ++i)
            rows << window.lstBefore->List(i);
        return rows;
    }

    static bool mainWindowUp()
    {
        return QTest::qWaitFor([] { return frmMain::existing() && frmMain::existing()->isVisible(); }, 6000);
    }

    static bool threadsEnd(const frmMain& window)
    {
        return platform::waitUntil(
            [&window] {
                return window.thrAddFolder->State() != platform::ThreadState::Running
                       && window.thrRename->State() != platform::ThreadState::Running;
            },
            10000);
    }

private slots:
    void initTestCase() { workingFolder = QDir::currentPath(); }

    void cleanup()
    {
        if (frmMain* window = frmMain::existing())
            threadsEnd(*window);
        delete frmMain::existing();
        delete frmSplash::existing();
        delete frmAgreement::existing();
        delete frmStartup::existing();
        App::instance()->takeItemsGiven();
        QDir::setCurrent(workingFolder);
        // A name that is not text is left behind by QTemporaryDir's own removal.
        if (files)
            testsupport::removeTree(files->path());
    }

    // Three files (one by a name relative to the working folder, one not ASCII) and a folder,
    // given on a first start: nothing comes before the agreement is accepted and the splash
    // has passed; then the files' rows in the order given, without dates, as a drop lists them,
    // the folder's files from the folder add, and a preview of all of them at once by the filter
    // row the window holds.
    void itemsWaitForTheMainWindowAndArePreviewed()
    {
        freshStart({});
        for (const char* name : {"a.txt", "b c.txt", "\xc3\xbc.txt", "folder/inner1.txt", "folder/inner2.txt"})
            QVERIFY(testsupport::writeFile(at(QString::fromUtf8(name)), "x"));
        QVERIFY(QDir::setCurrent(files->path()));
        give({"a.txt", QFile::encodeName(at(QStringLiteral("b c.txt"))), "./\xc3\xbc.txt", "folder/"});

        ScriptedInteraction seam;
        App::instance()->Event_Open();
        QVERIFY(frmAgreement::existing() && frmAgreement::existing()->isVisible());
        // The window already holds a filter row on the Advanced tab, so the rule that the added
        // items run has something to preview.
        frmMain* window = frmMain::instance();
        window->TabPanel1->setCurrentIndex(1);
        window->lstFilters->AddRow(QStringLiteral("Make upper case"));
        QTest::qWait(200);
        QCOMPARE(window->lstBefore->ListCount(), 0);

        frmAgreement::existing()->chkUser->click();
        frmAgreement::existing()->cmdNext->click();
        QVERIFY(frmSplash::existing() && frmSplash::existing()->isVisible());
        QCOMPARE(window->lstBefore->ListCount(), 0);
        QVERIFY(mainWindowUp());
        QVERIFY(threadsEnd(*window));

        QCOMPARE(beforeRows(*window),
                 (QStringList{at(QStringLiteral("a.txt")), at(QStringLiteral("b c.txt")), at(QStringLiteral("\u00fc.txt")),
                              at(QStringLiteral("folder/inner1.txt")), at(QStringLiteral("folder/inner2.txt"))}));
        for (int row = 0; row < 3; ++row) {
            QVERIFY(window->lstBefore->Cell(row, 1).isEmpty() && window->lstBefore->Cell(row, 2).isEmpty());
            QCOMPARE(window->lstBefore->RowPicture(row).cacheKey(), bundle::imgFile().cacheKey());
        }
        QCOMPARE(testsupport::resultRows(*window),
                 (QStringList{"ok A.txt", "ok B C.txt", "ok \u00dc.txt", "ok INNER1.txt", "ok INNER2.txt"}));
        QVERIFY(window->toolItem(7)->isEnabled());
        QVERIFY(App::instance()->takeItemsGiven().isEmpty());
        QCOMPARE(seam.asked, QStringList());
    }

    // What a drop of them would do: a name whose bytes are not text is left out and counted in
    // the status line; an item that is not there (a file named like an option, given with its
    // folder, among them) is listed, and the Test reports it; an empty argument names nothing.
    void itemsADropWouldRefuseOrReportAreSo()
    {
        freshStart({{QStringLiteral("UserAgreement2"), QStringLiteral("True")},
                    {QStringLiteral("AutoTest"), QStringLiteral("False")}});
        QVERIFY(testsupport::writeFile(at(QStringLiteral("real.txt")), "x"));
        const QByteArray lossy = QFile::encodeName(files->path()) + "/caf\xe9.txt";
        QVERIFY(testsupport::writeFile(lossy, "x"));
        QVERIFY(QDir::setCurrent(files->path()));
        give({"real.txt", lossy, "", "gone.txt", "./--help"});

        App::instance()->Event_Open();
        QVERIFY(mainWindowUp());
        frmMain* window = frmMain::existing();
        QCOMPARE(beforeRows(*window),
                 (QStringList{at(QStringLiteral("real.txt")), at(QStringLiteral("gone.txt")), at(QStringLiteral("--help"))}));
        QCOMPARE(window->txtStatus->text(), QStringLiteral("Added 3 Files - 1 Non-UTF-8 Name Left Out"));

        window->TabPanel1->setCurrentIndex(1);
        window->lstFilters->AddRow(QStringLiteral("Make upper case"));
        window->checkToolbar();
        QVERIFY(testsupport::resultRows(*window).isEmpty());
        window->toolItem(6)->trigger();
        QVERIFY(threadsEnd(*window));
        QCOMPARE(testsupport::resultRows(*window),
                 (QStringList{"ok REAL.txt", "error Error: File does not exist", "error Error: File does not exist"}));
        QVERIFY(!window->toolItem(7)->isEnabled());
    }
};

int main(int argc, char* argv[])
{
    App app(argc, argv);
    tst_ItemsGiven test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_itemsgiven.moc"
