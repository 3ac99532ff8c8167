// The filter-set file: its reader and writer over plain text, the atomic file write, and the
// main window's Save Actions and Load Actions.

#include "Unprivileged.h"
#include "ScriptedInteraction.h"
#include "TestFolders.h"

#include "app/modDoOrvask.h"
#include "app/modVantrel.h"
#include "filters/FilterSetFile.h"
#include "lang/modLanguages.h"
#include "mainwindow/frmMain.h"
#include "platform/ListControl.h"
#include "platform/Threads.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <sys/stat.h>

using filters::FilterSet;
using OptText = std::optional<QString>;
using OptBytes = std::optional<QByteArray>;

// Tests the filter-set text reader and writer, the file save and read calls, and the main window's
// load and save paths, using Qt Test data tables wherever one check runs over many inputs. Each
// window test builds a new frmMain through open(), which keeps it in window_ so cleanup() can stop
// a running rename thread and delete it after each test. ScriptedInteraction takes the place of
// the file dialogs and message boxes: tests queue the answers a dialog returns, then read back the
// requests and messages it recorded. Declaring std::optional<QString> as a metatype lets it be a
// data column, where an empty optional means the file had no line for that key.
Q_DECLARE_METATYPE(OptText)

namespace {

// Compares the six fields one at a time, so a failure names the field that differs; leftOut is not
// compared here and is checked on its own by the byte-level test.
void compareSets(const FilterSet& got, const FilterSet& want)
{
    QCOMPARE(got.rows, want.rows);
    QCOMPARE(got.files, want.files);
    QCOMPARE(got.lastFolder, want.lastFolder);
    QCOMPARE(got.deleteOriginals, want.deleteOriginals);
    QCOMPARE(got.originalLocation, want.originalLocation);
    QCOMPARE(got.newFolder, want.newFolder);
}

// Collects List(i) for rows 0 to ListCount()-1, so an empty control gives an empty list and two
// lists can be compared as one value.
QStringList cells(const platform::ListControl* list)
{
    QStringList out;
    for (int i = 0; i < list->ListCount(); ++i)
        out << list->List(i);
    return out;
}

} // namespace

class tst_FilterSetFile : public QObject {
    Q_OBJECT

private:
    // Holds every file and folder the tests create; initTestCase checks that it was made, and
    // cleanupTestCase removes the whole tree once all tests have run.
    QTemporaryDir folder_;
    // Owns the single window under test; open() replaces it and cleanup() deletes it after each
    // test.
    std::unique_ptr<frmMain> window_;

    // The old window is deleted before the new one is built, so two windows never exist together.
    // bAutoTest is cleared so a load does not start a test run; only
    // loadedSetWaitsForATestBeforeRename turns it back on.
    frmMain* open()
    {
        window_.reset();
        window_.reset(new frmMain());
        window_->bAutoTest = false;
        return window_.get();
    }

    // Only joins the name to the temporary folder; it does not check or create anything.
    QString path(const QString& name) const { return folder_.filePath(name); }

    // A window holding the worked example's job: two filter rows, two files, a last folder,
    // "Original location" ticked, "Delete originals" not, and no save folder chosen.
    frmMain* openWorkedExample()
    {
        frmMain* w = open();
        // Switches to the tab at index 1 before rows are added. The file this job saves shows
        // SAVEIN=True and NEWFOLDER=Browse for folder, which come from the tick the window starts
        // with and the field's own prompt, not from anything set here.
        w->TabPanel1->setCurrentIndex(1);
        w->lstFilters->AddRow(QStringLiteral("Add prefix > Holiday_"));
        w->lstFilters->AddRow(QStringLiteral("Make upper case"));
        w->lstBefore->AddRow(QStringLiteral("/photos/one.jpg"));
        w->lstBefore->AddRow(QStringLiteral("/photos/two=2.jpg"));
        w->lastFolder = QStringLiteral("/photos");
        return w;
    }

private slots:
    // Runs once before all tests. A failed QVERIFY here stops the whole run. The texts compared
    // later, such as the "Browse for folder" prompt and the error messages, depend on the language
    // setup done here.
    void initTestCase()
    {
        QVERIFY(folder_.isValid());
        modDoOrvask::doOrvask();
        modLanguages::setMessages();
        modVantrel::setDBPaths();
        modVantrel::createDatabase();
    }

    void cleanupTestCase() { testsupport::removeTree(folder_.path()); }

    // Runs after every test, even one that failed. A rename thread that is still running is killed
    // before the window it works on is deleted.
    void cleanup()
    {
        if (window_ && window_->thrRename->State() == platform::ThreadState::Running)
            window_->thrRename->Kill();
        window_.reset();
    }

    // ---- The text form. ----

    void loader_data()
    {
        // The three optional columns are empty when no line sets that key. The two bools are the
        // defaults the parser gives when DELORIG or SAVEIN is missing or not read as true.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<OptText>("lastFolder");
        QTest::addColumn<bool>("deleteOriginals");
        QTest::addColumn<bool>("originalLocation");
        QTest::addColumn<OptText>("newFolder");
        const QStringList none;
        QTest::newRow("empty text") << "" << none << none << OptText() << false << false << OptText();
        // Keys match in any case. DELORIG sets deleteOriginals, SAVEIN sets originalLocation, DIR
        // sets lastFolder and NEWFOLDER sets newFolder.
        QTest::newRow("keys in small letters")
            << "file=/a/b.txt\ndir=/a\ndelorig=true\nsavein=TRUE\nnewfolder=/out\n" << none
            << QStringList{"/a/b.txt"} << OptText("/a") << true << true << OptText("/out");
        QTest::newRow("blank lines and lines of blanks are skipped")
            << "\n   \nMake upper case\n\t \n\nClear Name\n \t" << QStringList{"Make upper case", "Clear Name"}
            << none << OptText() << false << false << OptText();
        // Only the first "=" splits key from value, so "NEWFOLDER=/b=c" gives the folder "/b=c".
        QTest::newRow("\"=\" inside a path") << "FILE=/a/x=1.txt\nNEWFOLDER=/b=c" << none
                                             << QStringList{"/a/x=1.txt"} << OptText() << false << false
                                             << OptText("/b=c");
        // A key is found only as a line prefix, so "dir=" later in a FILE value changes nothing.
        QTest::newRow("\"dir=\" inside a FILE path") << "FILE=/a/dir=x/f.txt" << none
                                                     << QStringList{"/a/dir=x/f.txt"} << OptText() << false
                                                     << false << OptText();
        QTest::newRow("the later NEWFOLDER wins") << "NEWFOLDER=/first\nNEWFOLDER=/second\n" << none << none
                                                  << OptText() << false << false << OptText("/second");
        // SAVEIN=1 and SAVEIN=-1 both count as true, while "yes" and "True " with a trailing blank
        // (next rows) both count as false.
        QTest::newRow("SAVEIN=1") << "SAVEIN=1" << none << none << OptText() << false << true << OptText();
        QTest::newRow("SAVEIN=-1") << "SAVEIN=-1" << none << none << OptText() << false << true << OptText();
        // The key match uses Unicode case folding, so U+017F followed by "AVEIN" matches SAVEIN.
        // "File" in mixed case also counts as a FILE line.
        QTest::newRow("a key's first letter beyond ASCII (long s folds to s)")
            << QString::fromUtf8("\u017FAVEIN=1\nFile=/f") << none << QStringList{"/f"} << OptText() << false << true
            << OptText();
        QTest::newRow("SAVEIN=yes") << "SAVEIN=yes" << none << none << OptText() << false << false << OptText();
        QTest::newRow("DELORIG=True with a blank after it")
            << "DELORIG=True " << none << none << OptText() << false << false << OptText();
        // Leading blanks are removed before the key check, so "  FILE=/indented" is a FILE line,
        // while "FILE=" inside a filter row's text is not.
        QTest::newRow("a key only counts at the start of a line")
            << "Replace text > Find: FILE= > Replace: x\n  FILE=/indented" << QStringList{"Replace text > Find: FILE= > Replace: x"}
            << QStringList{"/indented"} << OptText() << false << false << OptText();
        // Only the leading blanks and the line end (LF or CRLF) are removed, so the trailing
        // blanks in "Add suffix > " and "Add prefix > a " stay.
        QTest::newRow("rows lose leading blanks and the line end only")
            << "  Add suffix > \r\n\tAdd prefix > a \r\n" << QStringList{"Add suffix > ", "Add prefix > a "} << none
            << OptText() << false << false << OptText();
        // An empty DIR or NEWFOLDER value gives an optional that holds "", not an empty optional.
        // The leading blank of " /lead" stays.
        QTest::newRow("values are not trimmed, empty values count")
            << "FILE= /lead\nDIR=\nNEWFOLDER=" << none << QStringList{" /lead"} << OptText("") << false << false
            << OptText("");
    }

    // Builds the expected set from the row's columns and parses the UTF-8 of the text. Every text
    // here is valid UTF-8, so leftOut is not checked.
    void loader()
    {
        QFETCH(QString, text);
        FilterSet want;
        QFETCH(QStringList, rows);
        QFETCH(QStringList, files);
        QFETCH(OptText, lastFolder);
        QFETCH(bool, deleteOriginals);
        QFETCH(bool, originalLocation);
        QFETCH(OptText, newFolder);
        want.rows = rows;
        want.files = files;
        want.lastFolder = lastFolder;
        want.deleteOriginals = deleteOriginals;
        want.originalLocation = originalLocation;
        want.newFolder = newFolder;
        compareSets(filters::parseFilterSet(text.toUtf8()), want);
    }

    // A value that names an item counts only when its bytes are the bytes of its text; every
    // other value is left out and counted. Filter rows are text and stay as they are.
    void loaderLeavesOutPathsThatAreNotText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<OptText>("lastFolder");
        QTest::addColumn<OptText>("newFolder");
        QTest::addColumn<int>("leftOut");
        const QStringList none;
        // The line with 0xFF is dropped and counted. The line after it is still read, so one bad
        // line does not end the parse.
        QTest::newRow("a byte that is not UTF-8") << QByteArray("FILE=/a/bad\xff.txt\nFILE=/a/good.txt\n") << none
                                                  << QStringList{"/a/good.txt"} << OptText() << OptText() << 1;
        // The whole line is dropped, not cut at the NUL, so no file named "/a/harmless.txt" comes
        // out of it.
        QTest::newRow("a NUL") << QByteArray("FILE=/a/harmless.txt") + '\0' + "/../important\nFILE=/b\n" << none
                               << QStringList{"/b"} << OptText() << OptText() << 1;
        // EF BF BD is valid UTF-8 for U+FFFD, so it is kept and not counted. This is how a real
        // replacement character is told apart from one made while decoding a bad byte.
        QTest::newRow("U+FFFD written in UTF-8 is itself")
            << QByteArray("FILE=/a/bad\xef\xbf\xbd.txt") << none << QStringList{QString::fromUtf8("/a/bad\uFFFD.txt")}
            << OptText() << OptText() << 0;
        // C0 AF is an overlong "/" and is rejected, so "..\" segments hidden this way never reach
        // a path.
        QTest::newRow("an overlong \"/\"") << QByteArray("FILE=/a\xc0\xaf..\xc0\xaf" "etc") << none << none << OptText()
                                          << OptText() << 1;
        QTest::newRow("a surrogate in UTF-8") << QByteArray("FILE=/a/\xed\xa0\x80") << none << none << OptText()
                                              << OptText() << 1;
        // The cut sequence E2 82 ends just before CR LF. That line is dropped, and the next line,
        // also ending in CRLF, still gives "/c".
        QTest::newRow("a cut sequence before the line end")
            << QByteArray("FILE=/a/\xe2\x82\r\nFILE=/c\r\n") << none << QStringList{"/c"} << OptText() << OptText() << 1;
        // A bad folder line is not ignored: it sets the folder to "" (names none) and counts, so
        // two lines give leftOut 2.
        QTest::newRow("folders name none") << QByteArray("DIR=/a\xe9\nNEWFOLDER=/b\xe9\n") << none << none << OptText("")
                                           << OptText("") << 2;
        // The first line blanks the folder and counts once, then the later valid line replaces it
        // with "/out".
        QTest::newRow("a later folder line still counts")
            << QByteArray("NEWFOLDER=/b\xe9\nNEWFOLDER=/out\n") << none << none << OptText() << OptText("/out") << 1;
        // A byte-order mark is removed only before the first line; inside a path, at 205, it stays
        // as U+FEFF and counts as valid text.
        QTest::newRow("a byte-order mark before the first line")
            << QByteArray("\xef\xbb\xbf" "FILE=/a\n") << none << QStringList{"/a"} << OptText() << OptText() << 0;
        QTest::newRow("a byte-order mark inside a path")
            << QByteArray("FILE=/a/\xef\xbb\xbfx\n") << none << QStringList{QString::fromUtf8("/a/\uFEFFx")} << OptText()
            << OptText() << 0;
        // Filter rows are decoded with replacement, so 0xFF becomes U+FFFD in the row and is not
        // counted in leftOut.
        QTest::newRow("a filter row keeps its text") << QByteArray("Add prefix > \xff\nFILE=/a\n")
                                                     << QStringList{QString::fromUtf8("Add prefix > \uFFFD")}
                                                     << QStringList{"/a"} << OptText() << OptText() << 0;
    }

    void loaderLeavesOutPathsThatAreNotText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, files);
        QFETCH(OptText, lastFolder);
        QFETCH(OptText, newFolder);
        QFETCH(int, leftOut);
        const FilterSet set = filters::parseFilterSet(bytes);
        QCOMPARE(set.rows, rows);
        QCOMPARE(set.files, files);
        QCOMPARE(set.lastFolder, lastFolder);
        QCOMPARE(set.newFolder, newFolder);
        // The cast is needed because QCOMPARE takes two values of the same type, and leftOut is a
        // qsizetype.
        QCOMPARE(set.leftOut, qsizetype(leftOut));
    }

    void writerAndReaderAgree()
    {
        FilterSet set;
        // The values include "=", key-like text such as "dir=", "newfolder=" and "savein=1", a
        // trailing blank and non-ASCII letters. All must survive the write and the UTF-8 parse
        // unchanged, which shows the writer adds no quoting and the reader splits only at the
        // first "=".
        set.rows = QStringList{"Add suffix > ", "Replace text > Find: a=b > Replace: é", "Make upper case"};
        set.files = QStringList{"/a/x=1.txt", "/a/dir=x/newfolder=y", "/a/ trailing ", "/ü/ß.jpg"};
        set.lastFolder = QStringLiteral("/a/savein=1");
        set.deleteOriginals = true;
        set.originalLocation = false;
        set.newFolder = QStringLiteral("/out/x=y");
        compareSets(filters::parseFilterSet(filters::writeFilterSet(set).toUtf8()), set);

        // Without a last folder there is no DIR line; the three option lines are always there.
        FilterSet bare;
        QCOMPARE(filters::writeFilterSet(bare), QStringLiteral("DELORIG=False\nSAVEIN=False\nNEWFOLDER=\n"));
    }

    void writerLeavesOutWhatHoldsALineBreak()
    {
        // Any value holding LF or CR is dropped by the writer. For the folders this means there is
        // no DIR line and an empty NEWFOLDER value, as the expected text shows. Nothing is
        // escaped.
        FilterSet set;
        set.rows = QStringList{"Change Name > two\nlines", "Make upper case"};
        set.files = QStringList{"/a/good", "/a/bad\nMake lower case", "/a/bad\r"};
        set.lastFolder = QStringLiteral("/a/\rfolder");
        set.newFolder = QStringLiteral("/b/\nfolder");
        QCOMPARE(filters::writeFilterSet(set),
                 QStringLiteral("Make upper case\nFILE=/a/good\nDELORIG=False\nSAVEIN=False\nNEWFOLDER=\n"));
        // fitsOneLine rejects only line breaks; blanks and "=" are allowed.
        QVERIFY(filters::fitsOneLine(QStringLiteral("/a b=c")));
        QVERIFY(!filters::fitsOneLine(QStringLiteral("a\rb")));
    }

    // ---- The files. ----

    void saveReplacesTheFileWhole()
    {
        const QString file = path(QStringLiteral("replace.act"));
        // The old file is 4096 bytes, so any leftover tail would show if the new 16 bytes were
        // written over it without replacing the file.
        QVERIFY(testsupport::writeFile(file, QByteArray(4096, 'x')));
        QVERIFY(filters::saveFilterSetFile(file, QStringLiteral("Make upper case\n")));
        QCOMPARE(testsupport::readFile(file), QByteArray("Make upper case\n"));
        // A missing parent folder makes the save fail; the folder is not created.
        QVERIFY(!filters::saveFilterSetFile(path(QStringLiteral("missing/x.act")), QStringLiteral("a\n")));
    }

    void failedSaveKeepsTheOldFile()
    {
        // A folder the user may not write to, holding a file the user may write: the file is
        // written beside and renamed over, never in place, so the old text stays whole.
        const QString locked = path(QStringLiteral("locked"));
        QVERIFY(QDir().mkpath(locked));
        const QString file = locked + QStringLiteral("/old.act");
        QVERIFY(testsupport::writeFile(file, QByteArray("Clear Name\n")));
        // The file can be written but its folder cannot, so only a write in place could succeed,
        // and a refused save proves the file is not written in place. The parent is set to 0755 so
        // an unprivileged process can still reach the folder; the run is unprivileged because root
        // ignores these permission bits.
        QVERIFY(::chmod(QFile::encodeName(file).constData(), 0666) == 0);
        QVERIFY(::chmod(QFile::encodeName(locked).constData(), 0555) == 0);
        QVERIFY(::chmod(QFile::encodeName(folder_.path()).constData(), 0755) == 0);
        const bool refused = testsupport::runUnprivileged(
            [&] { return !filters::saveFilterSetFile(file, QStringLiteral("Make upper case\n")); });
        // Write permission on the folder is given back before the checks, so a failed QVERIFY
        // still leaves a tree that cleanupTestCase can remove.
        QVERIFY(::chmod(QFile::encodeName(locked).constData(), 0755) == 0);
        QVERIFY(refused);
        QCOMPARE(testsupport::readFile(file), QByteArray("Clear Name\n"));
    }

    void readerTakesOnlyRegularFiles()
    {
        const QString file = path(QStringLiteral("read.act"));
        QVERIFY(testsupport::writeFile(file, QByteArray("Make upper case\r\nFILE=/ü\n")));
        // The bytes come back exactly as written, CRLF and UTF-8 included; the reader does no
        // decoding.
        QCOMPARE(filters::readFilterSetFile(file), OptBytes("Make upper case\r\nFILE=/ü\n"));
        // A missing file and a folder both give an empty optional, not an empty byte array.
        QCOMPARE(filters::readFilterSetFile(path(QStringLiteral("absent.act"))), OptBytes());
        QCOMPARE(filters::readFilterSetFile(folder_.path()), OptBytes());
        // A FIFO without a writer would block a plain open.
        const QString fifo = path(QStringLiteral("pipe.act"));
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(filters::readFilterSetFile(fifo), OptBytes());
        // The five-second limit makes sure a blocking open would fail the test instead of only
        // slowing it.
        QVERIFY(clock.elapsed() < 5000);
    }

    // ---- The window's buttons. ----

    void saveGivesTheWorkedExampleAndLoadsBack()
    {
        frmMain* w = openWorkedExample();
        ScriptedInteraction seam;
        const QString file = path(QStringLiteral("example.act"));
        seam.saveAnswers.enqueue(file);
        w->cmdSave_Action();
        QCOMPARE(seam.saveRequests.size(), 1);
        // The save dialog is asked once and is given MyRenameFilters.act as the suggested name;
        // the queued answer sets where the file is written.
        QCOMPARE(seam.saveRequests.first().suggestedName, QStringLiteral("MyRenameFilters.act"));
        QVERIFY(seam.messages.isEmpty());
        // The order is filter rows, FILE lines, DIR, then the three option lines. With no folder
        // chosen, NEWFOLDER holds the field's prompt text.
        QCOMPARE(testsupport::readFile(file), QByteArray("Add prefix > Holiday_\n"
                                                         "Make upper case\n"
                                                         "FILE=/photos/one.jpg\n"
                                                         "FILE=/photos/two=2.jpg\n"
                                                         "DIR=/photos\n"
                                                         "DELORIG=False\n"
                                                         "SAVEIN=True\n"
                                                         "NEWFOLDER=Browse for folder\n"));

        // A cancelled save dialog writes nothing.
        QVERIFY(QFile::remove(file));
        // With no answer queued the dialog acts as cancelled, so the removed file is not made
        // again.
        w->cmdSave_Action();
        QVERIFY(!QFile::exists(file));

        // Loading it into a window that holds something else gives the same job back.
        QVERIFY(testsupport::writeFile(file, QByteArray("Add prefix > Holiday_\nMake upper case\nFILE=/photos/one.jpg\n"
                                                        "FILE=/photos/two=2.jpg\nDIR=/photos\nDELORIG=False\n"
                                                        "SAVEIN=True\nNEWFOLDER=Browse for folder\n")));
        // The second window holds a different job, Delete ticked and Edit enabled, so every value
        // the load must replace or reset has something to overwrite.
        frmMain* other = open();
        other->TabPanel1->setCurrentIndex(1);
        other->lstFilters->AddRow(QStringLiteral("Clear Name"));
        other->lstBefore->AddRow(QStringLiteral("/elsewhere"));
        other->chkDelete1->setChecked(true);
        other->cmdEdit->setEnabled(true);
        seam.openAnswers.enqueue(QStringList{file});
        other->cmdLoad->click();
        // The open dialog is asked for a single file only.
        QVERIFY(!seam.openRequests.last().multiple);
        QCOMPARE(cells(other->lstFilters), (QStringList{"Add prefix > Holiday_", "Make upper case"}));
        QCOMPARE(cells(other->lstBefore), (QStringList{"/photos/one.jpg", "/photos/two=2.jpg"}));
        // The second column of a loaded file row is empty, so nothing from the old job's rows
        // stays.
        QCOMPARE(other->lstBefore->Cell(0, 1), QString());
        QCOMPARE(other->lastFolder, QStringLiteral("/photos"));
        // SAVEIN=True ticks both the Simple and the Advanced box, and DELORIG=False unticks both.
        QVERIFY(other->chkSaveFiles1->isChecked() && other->chkSaveFiles->isChecked());
        QVERIFY(!other->chkDelete1->isChecked() && !other->chkDelete->isChecked());
        // The prompt names no folder: the Simple field shows its own prompt again, the Advanced
        // field no text, only the prompt as its cue, and saving the loaded job gives the same
        // file byte for byte.
        QCOMPARE(other->txtSaveAs->text(), QStringLiteral("Browse for folder"));
        QCOMPARE(other->txtSaveAs1->text(), QString());
        QCOMPARE(other->txtSaveAs1->placeholderText(), QStringLiteral("Browse for folder"));
        QVERIFY(other->cmdSave->isEnabled() && other->cmdClear->isEnabled());
        QVERIFY(!other->cmdEdit->isEnabled());
        const QString again = path(QStringLiteral("example-again.act"));
        seam.saveAnswers.enqueue(again);
        other->cmdSave_Action();
        // "Browse for folder" is not a folder, so fSaveAs stays empty, and saving writes the
        // prompt again as NEWFOLDER. That makes the second file match the first byte for byte.
        QCOMPARE(testsupport::readFile(again), testsupport::readFile(file));
    }

    void failedSaveShowsThePermissionMessage()
    {
        frmMain* w = openWorkedExample();
        ScriptedInteraction seam;
        // The parent folder does not exist, so the save fails and exactly one message is shown.
        seam.saveAnswers.enqueue(path(QStringLiteral("no-such-folder/x.act")));
        w->cmdSave_Action();
        QCOMPARE(seam.messages.size(), 1);
        QCOMPARE(seam.messages.first().text,
                 QStringLiteral("There was an error writing the new files to your disk.  You may not have permission "
                                "to create files in that location. Please check your account permissions and try "
                                "again."));
    }

    void pathsWithALineBreakAreLeftOutAndReported()
    {
        frmMain* w = openWorkedExample();
        // The path holds a line break followed by a filter row's text; if it were written as is,
        // it would become a separate filter line.
        w->lstBefore->AddRow(QStringLiteral("/photos/three\nMake lower case"));
        ScriptedInteraction seam;
        const QString file = path(QStringLiteral("linebreak.act"));
        seam.saveAnswers.enqueue(file);
        w->cmdSave_Action();
        const FilterSet saved = filters::parseFilterSet(testsupport::readFile(file));
        QCOMPARE(saved.files, (QStringList{"/photos/one.jpg", "/photos/two=2.jpg"}));
        // The two filter rows are still written; only the bad file row is dropped, and one message
        // reports it.
        QCOMPARE(saved.rows.size(), 2);
        QCOMPARE(seam.messages.size(), 1);
        QCOMPARE(seam.messages.first().text,
                 QStringLiteral("Some items were not saved: their paths contain a line break."));
    }

    void fileOfFilterRowsOnlyResetsTheRest()
    {
        frmMain* w = open();
        w->TabPanel1->setCurrentIndex(1);
        w->lstBefore->AddRow(QStringLiteral("/a"));
        w->chkDelete1->setChecked(true);
        QVERIFY(w->chkSaveFiles1->isChecked());
        // fSaveAs and lastFolder are set directly, so the check below shows a load without DIR or
        // NEWFOLDER lines keeps them.
        w->fSaveAs = QStringLiteral("/kept");
        w->lastFolder = QStringLiteral("/kept too");
        // A text that is only a filter row replaces the file list with an empty one and unticks
        // both option pairs, since a missing DELORIG or SAVEIN line means false.
        w->applyFilterSet(filters::parseFilterSet("Make upper case\n"));
        QCOMPARE(w->lstBefore->ListCount(), 0);
        QCOMPARE(cells(w->lstFilters), QStringList{"Make upper case"});
        QVERIFY(!w->chkDelete1->isChecked() && !w->chkSaveFiles1->isChecked());
        QVERIFY(!w->chkDelete->isChecked() && !w->chkSaveFiles->isChecked());
        // Only a line of their own sets the folders; both fields show the save folder in force.
        QCOMPARE(w->fSaveAs, QStringLiteral("/kept"));
        QCOMPARE(w->txtSaveAs->text(), QStringLiteral("/kept"));
        QCOMPARE(w->txtSaveAs1->text(), QStringLiteral("/kept"));
        QCOMPARE(w->lastFolder, QStringLiteral("/kept too"));

        // A file without filter rows leaves Save and Clear disabled.
        w->applyFilterSet(filters::parseFilterSet("FILE=/b\n"));
        QVERIFY(!w->cmdSave->isEnabled() && !w->cmdClear->isEnabled());
    }

    void saveFolderOnlyFromAnExistingAbsoluteFolder_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("chosen");
        // Only an absolute path to a folder that exists is taken as the save folder. A relative
        // path, a missing folder, the prompt or an empty value all clear it.
        QTest::newRow("existing folder") << folder_.path() << true;
        QTest::newRow("relative path") << "relative/folder" << false;
        QTest::newRow("missing folder") << folder_.filePath(QStringLiteral("gone")) << false;
        QTest::newRow("the field's prompt") << "Browse for folder" << false;
        QTest::newRow("empty") << "" << false;
    }

    void saveFolderOnlyFromAnExistingAbsoluteFolder()
    {
        QFETCH(QString, value);
        QFETCH(bool, chosen);
        frmMain* w = open();
        w->fSaveAs = QStringLiteral("/before");
        // Shows "/before" in the fields first, so the checks below prove the load replaced or
        // cleared what was shown.
        w->showSaveFolder();
        // The same value goes into NEWFOLDER and DIR, so one row tests both rules.
        w->applyFilterSet(filters::parseFilterSet((QStringLiteral("NEWFOLDER=") + value + QStringLiteral("\nDIR=")
                                                   + value).toUtf8()));
        QCOMPARE(w->fSaveAs, chosen ? value : QString());
        // The fields show the folder, or with none the Simple field's prompt and an empty
        // Advanced field: the folder chosen before is no longer shown, nor is a text that
        // names no folder.
        QCOMPARE(w->txtSaveAs->text(), chosen ? value : QStringLiteral("Browse for folder"));
        QCOMPARE(w->txtSaveAs1->text(), chosen ? value : QString());
        // lastFolder only needs an absolute path, so the missing folder "gone" is kept while the
        // relative path and the prompt are not.
        QCOMPARE(w->lastFolder, QDir::isAbsolutePath(value) ? value : QString());
    }

    // A loaded save folder is the one a later save writes, so it survives round trips: load,
    // save, load the saved file, save again.
    void loadedSaveFolderSurvivesASave()
    {
        const QString target = path(QStringLiteral("results"));
        QVERIFY(QDir().mkpath(target));
        QString file = path(QStringLiteral("with-folder.act"));
        QVERIFY(testsupport::writeFile(file, ("Make upper case\nSAVEIN=False\nNEWFOLDER=" + target + "\n").toUtf8()));
        ScriptedInteraction seam;
        // Round 1 loads the hand-written file and saves saved-1.act; round 2 loads saved-1.act and
        // saves saved-2.act. Each saved file must still name the target folder.
        for (int round = 1; round <= 2; ++round) {
            frmMain* w = open();
            w->TabPanel1->setCurrentIndex(1);
            seam.openAnswers.enqueue(QStringList{file});
            w->cmdLoad->click();
            QCOMPARE(w->fSaveAs, target);
            QCOMPARE(w->txtSaveAs->text(), target);
            QCOMPARE(w->txtSaveAs1->text(), target);
            QVERIFY(w->txtSaveAs->isEnabled() && w->txtSaveAs1->isEnabled());

            // file is replaced here, so the next round loads the file this round just saved.
            file = path(QStringLiteral("saved-%1.act").arg(round));
            seam.saveAnswers.enqueue(file);
            w->cmdSave_Action();
            QCOMPARE(filters::parseFilterSet(testsupport::readFile(file)).newFolder, OptText(target));
        }
        QVERIFY(seam.messages.isEmpty());
    }

    // A file that names a folder's "bad\xff.txt" beside a sibling really called "bad\uFFFD.txt",
    // and "harmless.txt" cut off by a NUL from the rest of its path: neither line gives a row,
    // the window says so, and a renaming run touches neither file; the good line still acts.
    void pathsThatAreNotTextAreLeftOutAndTold()
    {
        const QByteArray folder = QFile::encodeName(path(QStringLiteral("confusable")));
        QVERIFY(QDir().mkpath(path(QStringLiteral("confusable"))));
        // Each file's content is its own name, so the snapshot would show it if a rename or a
        // write touched the wrong file.
        for (const char* name : {"bad\xff.txt", "bad\xef\xbf\xbd.txt", "harmless.txt", "important", "good.txt"})
            QVERIFY(testsupport::writeFile(folder + '/' + name, name));
        const auto before = testsupport::treeSnapshot(path(QStringLiteral("confusable")));
        const QString file = path(QStringLiteral("confusable.act"));
        QVERIFY(testsupport::writeFile(file, "Add prefix > new-\nFILE=" + folder + "/bad\xff.txt\nFILE=" + folder
                                                 + "/harmless.txt" + '\0' + "/../important\nFILE=" + folder
                                                 + "/good.txt\nSAVEIN=True\nDELORIG=True\n"));
        frmMain* w = open();
        w->TabPanel1->setCurrentIndex(1);
        ScriptedInteraction seam;
        seam.openAnswers.enqueue(QStringList{file});
        // One message reports both dropped lines together. Only good.txt becomes a row, even
        // though the bad bytes and the cut-off name match real files in the folder.
        w->cmdLoad_Action();
        QCOMPARE(cells(w->lstBefore), QStringList{QFile::decodeName(folder + "/good.txt")});
        QCOMPARE(seam.messages.size(), 1);
        QCOMPARE(seam.messages.first().text,
                 QStringLiteral("Paths left out (not valid UTF-8 or holding a NUL character): 2"));

        // doRename(true) starts a real renaming run; it is waited on for up to 20 seconds before
        // the folder is compared.
        w->doRename(true);
        QVERIFY(platform::waitUntil([w] { return w->thrRename->State() != platform::ThreadState::Running; }, 20000));
        QCOMPARE(cells(w->lstAfter), QStringList{"new-good.txt"});
        auto expected = before;
        // The expected folder is the snapshot from before, with only good.txt renamed to
        // new-good.txt and all the other files unchanged.
        expected.insert(QStringLiteral("new-good.txt"), expected.take(QStringLiteral("good.txt")));
        QCOMPARE(testsupport::treeSnapshot(path(QStringLiteral("confusable"))), expected);
    }

    void cancelledOpenOnlySetsTheButtons()
    {
        frmMain* w = open();
        w->TabPanel1->setCurrentIndex(1);
        w->lstFilters->AddRow(QStringLiteral("Make upper case"));
        w->lstBefore->AddRow(QStringLiteral("/a"));
        w->cmdEdit->setEnabled(true);
        QVERIFY(!w->cmdSave->isEnabled());
        ScriptedInteraction seam;
        // No answer is queued, so the open dialog is cancelled and both lists stay as they were.
        // Save, Clear and Edit are still set from the current job: there are filter rows, so Save
        // and Clear are enabled and Edit is disabled.
        w->cmdLoad->click();
        QCOMPARE(seam.openRequests.size(), 1);
        QCOMPARE(w->lstFilters->ListCount(), 1);
        QCOMPARE(w->lstBefore->ListCount(), 1);
        QVERIFY(w->cmdSave->isEnabled() && w->cmdClear->isEnabled());
        QVERIFY(!w->cmdEdit->isEnabled());
    }

    void unreadableFileChangesNothing()
    {
        frmMain* w = open();
        w->TabPanel1->setCurrentIndex(1);
        w->lstFilters->AddRow(QStringLiteral("Make upper case"));
        w->lstBefore->AddRow(QStringLiteral("/a"));
        ScriptedInteraction seam;
        // The answer is a folder, which the reader refuses, so the load shows one message and
        // changes no list and no tick.
        seam.openAnswers.enqueue(QStringList{folder_.path()});
        w->cmdLoad_Action();
        QCOMPARE(seam.messages.size(), 1);
        QCOMPARE(cells(w->lstFilters), QStringList{"Make upper case"});
        QCOMPARE(cells(w->lstBefore), QStringList{"/a"});
        QVERIFY(w->chkSaveFiles1->isChecked());
    }

    void loadWaitsForNoRenamingRun()
    {
        const QString file = path(QStringLiteral("during-run.act"));
        QVERIFY(testsupport::writeFile(file, QByteArray("Clear Name\nFILE=/loaded\n")));
        frmMain* w = open();
        // 3000 rows and a zero time slice keep the run going long enough to be seen while it is
        // still Running. The old slice is saved so it can be put back.
        for (int i = 0; i < 3000; ++i)
            w->lstBefore->AddRow(QStringLiteral("/tmp/item%1").arg(i));
        w->lstFilters->AddRow(QStringLiteral("Make upper case"));
        w->checkToolbar();
        const auto slice = platform::timeSlice();
        platform::setTimeSlice(std::chrono::milliseconds(0));
        ScriptedInteraction seam;

        // A renaming run: refused before any dialog, nothing changes.
        w->toolItem(7)->setEnabled(true);
        w->doRename(true);
        QVERIFY(platform::waitUntil([w] { return w->lstAfter->ListCount() > 0; }, 5000));
        // The answer stays in the queue because the refused load never opens a dialog. The later
        // load, after the preview run, uses it.
        seam.openAnswers.enqueue(QStringList{file});
        w->cmdLoad_Action();
        QVERIFY(seam.openRequests.isEmpty());
        QCOMPARE(w->lstBefore->ListCount(), 3000);
        QCOMPARE(w->thrRename->State(), platform::ThreadState::Running);
        w->thrRename->Kill();

        // A preview run is stopped, then the file loads.
        w->doRename(false);
        QVERIFY(platform::waitUntil([w] { return w->lstAfter->ListCount() > 0; }, 5000));
        w->cmdLoad_Action();
        // The time slice is put back before the checks, so later tests get the normal slice even
        // if a check here fails.
        platform::setTimeSlice(slice);
        QCOMPARE(w->thrRename->State(), platform::ThreadState::NotRunning);
        QCOMPARE(cells(w->lstBefore), QStringList{"/loaded"});
        QCOMPARE(cells(w->lstFilters), QStringList{"Clear Name"});
    }

    void loadedSetWaitsForATestBeforeRename()
    {
        frmMain* w = open();
        w->lstBefore->AddRow(QStringLiteral("/a"));
        w->lstFilters->AddRow(QStringLiteral("Make upper case"));
        // Unticking this box makes SAVEIN=False in the file match what the window already has, so
        // the load changes no option.
        w->chkSaveFiles1->setChecked(false);
        // A selected row, whose selection goes with it, and automatic testing on.
        w->lstBefore->setSelected(0, true);
        QCoreApplication::processEvents();
        w->bAutoTest = true;
        // Rename enabled by an earlier error-free test; the file changes no option, so the
        // enabling rule runs only at the load's end, where automatic testing starts a test of
        // what was loaded. Its error row ("/b" is missing) keeps Rename off.
        w->toolItem(7)->setEnabled(true);
        w->cmdRename->setEnabled(true);
        w->applyFilterSet(filters::parseFilterSet("Clear Name\nFILE=/b\nSAVEIN=False\n"));
        // Rename is turned off at once when the load's test run starts, even before that run ends.
        QVERIFY(!w->toolItem(7)->isEnabled());
        QVERIFY(!w->cmdRename->isEnabled());
        QCOMPARE(w->thrRename->State(), platform::ThreadState::Running);
        QVERIFY(platform::waitUntil([w] { return w->thrRename->State() != platform::ThreadState::Running; }, 10000));
        // The test of the loaded job gives one row, for the missing "/b". After the run ends,
        // Rename stays off.
        QCOMPARE(w->lstAfter->ListCount(), 1);
        QVERIFY(!w->toolItem(7)->isEnabled());
        QVERIFY(!w->cmdRename->isEnabled());
    }
};

// Creates the application and runs every private slot in the order it is declared. The moc include
// is needed because this Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(tst_FilterSetFile)
#include "tst_filtersetfile.moc"
