// The rename run in the main window: Test over fixture folders lists the new names and the
// summary, enables Rename and leaves the disk as it was; the rows of missing items, unknown
// filters and twice-used targets; the counter shared across items; the run's frame (progress,
// captions, rows added during the run). A renaming run reports no success while nothing is
// carried out on disk.

#include "DialogTesting.h"
#include "TestFolders.h"
#include "ThreadTesting.h"

#include "app/BundleResources.h"
#include "app/Toolbar1.h"
#include "mainwindow/frmMain.h"
#include "platform/ListControl.h"
#include "platform/Threads.h"

#include <QAction>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Every entry under the folder with a hash of its bytes ("/" for a folder), by relative path.
QMap<QString, QByteArray> snapshot(const QString& folder)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        entries.insert(QDir(folder).relativeFilePath(path),
                       info.isDir() ? QByteArray("/")
                                    : QCryptographicHash::hash(testsupport::readFile(path), QCryptographicHash::Sha1));
    }
    return entries;
}

} // namespace

class tst_RenameRun : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<frmMain> window;
    std::unique_ptr<QTemporaryDir> folder;

    QString pathOf(const QString& name) const { return folder->filePath(name); }

    // Lists the items (made first: a name ending in "/" is a folder, other files hold their
    // own name) and sets the filter rows, without starting a run.
    void prepare(const QStringList& items, const QStringList& rows)
    {
        for (const QString& item : items) {
            if (item.endsWith(QLatin1Char('/')))
                QVERIFY(QDir().mkpath(pathOf(item)));
            else
                QVERIFY(testsupport::writeFile(pathOf(item), item.toUtf8()));
            window->lstBefore->AddRow(QDir::cleanPath(pathOf(item)));
        }
        for (const QString& row : rows)
            window->lstFilters->AddRow(row);
        window->checkToolbar();
    }

    bool runEnds() const { return testsupport::threadEnds(*window->thrRename); }

    // Runs a test (or, renaming, a rename as though Rename were enabled) to its end.
    void run(bool renaming = false)
    {
        window->doRename(renaming);
        QVERIFY(runEnds());
    }

    // The After list as "ok TEXT" and "error TEXT" lines.
    QStringList results() const
    {
        QStringList rows;
        const qint64 fail = bundle::imgX().cacheKey();
        for (int i = 0; i < window->lstAfter->ListCount(); ++i)
            rows << (window->lstAfter->RowPicture(i).cacheKey() == fail ? QStringLiteral("error ") : QStringLiteral("ok "))
                        + window->lstAfter->List(i);
        return rows;
    }

    QString status() const { return window->txtStatus->text(); }
    bool renameEnabled() const { return window->toolItem(7)->isEnabled() && window->cmdRename->isEnabled(); }

private slots:
    void initTestCase() { testsupport::startLanguages(); }

    void init()
    {
        folder = std::make_unique<QTemporaryDir>();
        window = std::make_unique<frmMain>();
        window->bAutoTest = false;
    }

    void cleanup()
    {
        platform::setTimeSlice(10ms);
        if (window)
            testsupport::stopThread(*window->thrRename);
        window.reset();
        folder.reset();
    }

    void testListsTheNewNamesAndChangesNothing()
    {
        prepare({"IMG_0001.jpg", "img_0002.JPG", "notes.", ".profile", "Photos.2012/", "Photos.2012/inner.txt"},
                {"Add prefix > new-", "Replace text > Find: img_ > Replace: Photo ",
                 "Add numbers > Start: 1 > Pad: 2 > Increment: 1 > Position: 1"});
        const auto before = snapshot(folder->path());
        run();
        QCOMPARE(results(), (QStringList{"ok new-Photo 000101.jpg", "ok new-Photo 000202.JPG", "ok new-notes.03",
                                         "ok new-04.profile", "ok new-Photos.201205", "ok new-inner06.txt"}));
        QVERIFY(status().startsWith(QStringLiteral("Complete - Success: 6 - Errors: 0 - Test: True - Time: ")));
        QVERIFY(status().endsWith(QStringLiteral(" Seconds")));
        QVERIFY(renameEnabled());
        QCOMPARE(window->ProgressBar1->maximum(), 6);
        QCOMPARE(window->ProgressBar1->value(), 6);
        QCOMPARE(snapshot(folder->path()), before);

        // Into a chosen folder the rows show whole paths.
        const QString out = pathOf(QStringLiteral("out"));
        QVERIFY(QDir().mkdir(out));
        window->chkSaveFiles->setChecked(false);
        window->fSaveAs = out;
        run();
        QCOMPARE(results().first(), QStringLiteral("ok ") + out + QStringLiteral("/new-Photo 000101.jpg"));
    }

    void emptyListEnablesRename()
    {
        window->lstFilters->AddRow(QStringLiteral("Make upper case"));
        run();
        QVERIFY(results().isEmpty());
        QVERIFY(status().startsWith(QStringLiteral("Complete - Success: 0 - Errors: 0 - Test: True")));
        QVERIFY(renameEnabled());
    }

    // A missing item uses no number: the next item gets the one it would have had.
    void missingItemUsesNoNumber()
    {
        prepare({"a.txt", "b.txt", "c.txt"}, {"Add numbers > Start: 1 > Pad: 1 > Increment: 1 > Position: 1"});
        QVERIFY(QFile::remove(pathOf(QStringLiteral("b.txt"))));
        window->lstBefore->AddRow(QStringLiteral("relative/d.txt"));
        run();
        QCOMPARE(results(), (QStringList{"ok a1.txt", "error Error: File does not exist", "ok c2.txt",
                                         "error Error: File does not exist"}));
        QVERIFY(status().startsWith(QStringLiteral("Complete - Success: 2 - Errors: 2 - Test: True")));
        QVERIFY(!renameEnabled());
    }

    // A row whose caption names no type, and one that lacks a part, fail every item with one
    // row each; the rows after them still apply (their numbers are used).
    void unknownAndMalformedRows()
    {
        prepare({"a.txt", "b.txt", "c.txt"},
                {"Großbuchstaben", "Add numbers > Start: 1 > Pad: 1 > Increment: 1 > Position: 1", "Add numbers > Start: 1"});
        run();
        QStringList expected;
        for (int i = 0; i < 3; ++i)
            expected << "error Error: Filter not found - Großbuchstaben" << "error Error: Filter not found - Add numbers";
        QCOMPARE(results(), expected);
        QVERIFY(status().startsWith(QStringLiteral("Complete - Success: 0 - Errors: 6")));

        // Letter case of a caption does not matter; the next item after a refused one gets the
        // next number.
        window->lstFilters->DeleteAllRows();
        window->lstFilters->AddRow(QStringLiteral("ADD NUMBERS > Start: 1 > Pad: 1 > Increment: 1 > Position: 1"));
        QVERIFY(testsupport::writeFile(pathOf(QStringLiteral("b2.txt")), ""));
        run();
        QCOMPARE(results(), (QStringList{"ok a1.txt", "error Error: File already exists - " + pathOf("b2.txt"),
                                         "ok c3.txt"}));
    }

    void sameTargetTwiceInATest()
    {
        prepare({"one/x.txt", "two/x.txt"}, {"Change Name > same"});
        run();
        QCOMPARE(results(), (QStringList{"ok same.txt",
                                         "error Error: Another file has already been renamed with this name, try "
                                         "adding numbers - " + pathOf("two/same.txt")}));
    }

    void todayIsOneDateForTheWholeRun()
    {
        prepare({"a", "b", "c"}, {"Add date > Type: 2 > Position: 1 > Format: _hh-mm-ss > Date: "});
        run();
        const QStringList rows = results();
        QCOMPARE(rows.size(), 3);
        const QString stamp = rows.at(0).mid(rows.at(0).indexOf(QLatin1Char('_')));
        QCOMPARE(stamp.size(), 9);
        QCOMPARE(rows, (QStringList{"ok a" + stamp, "ok b" + stamp, "ok c" + stamp}));
    }

    // The run reads its lists live: the bar keeps its value until the first item is done, and
    // a row added during the run gets its result in the same run.
    void theRunReadsItsListsLive()
    {
        prepare({"a", "b"}, {"Add suffix > 1"});
        window->ProgressBar1->setMaximum(10);
        window->ProgressBar1->setValue(1);
        platform::setTimeSlice(0ms);
        window->doRename(false);
        // The first turn stops at the first filter row's yield, after the start steps.
        QVERIFY(platform::waitUntil([this] { return window->ProgressBar1->maximum() == 2; }, 5000));
        QCOMPARE(window->ProgressBar1->value(), 1);
        QVERIFY(testsupport::writeFile(pathOf(QStringLiteral("c")), "c"));
        window->lstBefore->AddRow(pathOf(QStringLiteral("c")));
        QVERIFY(runEnds());
        QCOMPARE(results(), (QStringList{"ok a1", "ok b1", "ok c1"}));
        QCOMPARE(window->ProgressBar1->maximum(), 2);
    }

    // Until renaming on disk is built, a renaming run writes nothing and counts every item
    // that passed its checks as not written; Rename ends disabled and captioned "Rename".
    void renamingRunReportsNoSuccess()
    {
        prepare({"a.txt", "b.txt"}, {"Make upper case"});
        const auto before = snapshot(folder->path());
        window->toolItem(7)->setEnabled(true);
        platform::setTimeSlice(0ms);
        window->Rename();
        QVERIFY(platform::waitUntil([this] { return window->toolItem(7)->text() == QLatin1String("Stop"); }, 5000));
        QVERIFY(runEnds());
        QCOMPARE(results(), (QStringList{"error Write Error: " + pathOf("A.txt"), "error Write Error: " + pathOf("B.txt")}));
        QVERIFY(status().startsWith(QStringLiteral("Complete - Success: 0 - Errors: 2 - Test: False")));
        QCOMPARE(window->toolItem(7)->text(), QStringLiteral("Rename"));
        QVERIFY(!renameEnabled());
        QCOMPARE(snapshot(folder->path()), before);
    }
};

QTEST_MAIN(tst_RenameRun)
#include "tst_renamerun.moc"
