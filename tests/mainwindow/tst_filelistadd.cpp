// Filling the Before list: the pattern rules of the folder search, the search over a fixture
// tree, the folder-add thread and its queue, adding by dialog with its status line and
// duplicate test, drops and the Before list's events, and the file-search window.

#include "ScriptedInteraction.h"
#include "TestFolders.h"

#include "app/BundleResources.h"
#include "app/modDoOrvask.h"
#include "app/modVantrel.h"
#include "lang/modLanguages.h"
#include "mainwindow/FileRow.h"
#include "mainwindow/RecursiveSearch.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/frmSearch.h"
#include "platform/ListControl.h"
#include "platform/Threads.h"

#include <QAction>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QProcess>

#include <algorithm>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using modUsefulFunctions::matchPathPattern;

namespace {

// Default handed to the preference read, so a test can tell a lastFolder that was never stored
// from any stored path; addByDialog compares against it to show that adding by dialog writes no
// preference.
const QString kNoValue = QStringLiteral("<none>");

// Reads lastFolder from the preferences database, not from the window, so tests can check the
// stored value apart from the window's own lastFolder field.
QString storedLastFolder()
{
    return modVantrel::getPrefsData(QStringLiteral("lastFolder"), kNoValue);
}

// Creates a one-byte file from a raw byte path, so names that are not valid UTF-8 reach the file
// system unchanged; O_EXCL makes a name that already exists a failure instead of a silent reuse.
// It returns false if open, write or close fails.
bool writeBytesNamed(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    return fd >= 0 && ::write(fd, "x", 1) == 1 && ::close(fd) == 0;
}

// A chain of folders with long names, deeper than a path may be long: the folder at which
// the path passes the limit cannot be opened, by its owner or by root alike.
bool makeTooDeepChain(const QByteArray& base)
{
    // Each step works relative to an open descriptor, so mkdirat and openat only ever see one 241-
    // or 242-byte name. Creation itself never meets the path limit, although 18 levels of about
    // 243 bytes each (slash included) come to roughly 4370 bytes, past the usual 4096-byte limit
    // on Linux.
    int fd = ::open(base.constData(), O_DIRECTORY | O_RDONLY);
    for (int level = 0; fd >= 0 && level < 18; ++level) {
        const QByteArray name = QByteArray(240, 'd') + QByteArray::number(level);
        // If mkdirat fails, next is -1 and the loop ends after the current descriptor is closed;
        // the function then reports failure.
        const int next = ::mkdirat(fd, name.constData(), 0700) == 0
                             ? ::openat(fd, name.constData(), O_DIRECTORY | O_RDONLY)
                             : -1;
        ::close(fd);
        // The old descriptor is already closed, so at most one descriptor is open at any point of
        // the walk.
        fd = next;
    }
    // True only when all 18 levels were made and opened and the deepest descriptor closes cleanly.
    return fd >= 0 && ::close(fd) == 0;
}

} // namespace

// Each test builds its own main window through open(), over a freshly made preferences database.
// The two fixture trees are made once in initTestCase and are only read by the tests.
class tst_FileListAdd : public QObject {
    Q_OBJECT

private:
    // Owned here; open() and cleanup() reset it, so no window outlives its test.
    std::unique_ptr<frmMain> window;
    // Fixture tree: visible files at two depths, a hidden file, a hidden folder, a link to a
    // folder, a broken link. Letters in the temporary folder's own name could meet the
    // patterns, so the patterns below use words that cannot occur there.
    std::unique_ptr<QTemporaryDir> tree;
    // Odd names: blanks, quotes, a line feed, a name of 255 bytes, a FIFO, a dangling link, a
    // name holding U+FFFD itself, names that are not valid UTF-8 (two that turn into the same
    // text, one beside the U+FFFD name it turns into, a folder) and a folder too deep to open.
    std::unique_ptr<QTemporaryDir> odd;
    // The rows expected after adding the odd folder, as text. Eight names give "Added 8 Files".
    // The four byte names that are not valid UTF-8 (bad\xFF.txt, bad\xFE.txt, clash\xFF.txt and
    // the folder dir\xFF) never appear here, and neither does the folder deep, whose chain holds
    // no files.
    const QStringList oddListed{"broken link", "clash\uFFFD.txt", "fifo", QString(255, QLatin1Char('L')),
                                "new\nline.txt", "quote\"s'.txt", "solo\uFFFD.txt", "with space.txt"};

    // The text form of a path under the odd folder, used where a test compares rows or hands over
    // text as a dialog would.
    QString inOdd(const QString& relative) const { return odd->path() + QLatin1Char('/') + relative; }
    // The byte form: encodeName converts only the folder part, so the raw relative bytes stay as
    // given.
    QByteArray inOddBytes(const QByteArray& relative) const
    {
        return QFile::encodeName(odd->path()) + '/' + relative;
    }

    // Builds an absolute path under the main fixture tree.
    QString at(const QString& relative) const { return tree->path() + QLatin1Char('/') + relative; }

    // The old window is destroyed before its database file is removed. The settings are written
    // before the new window is built, so a window that reads them while it is built sees them, as
    // chkFolder does in folderModeAddsTheFolderItself. bAutoTest is set false on every window.
    frmMain* open(const QList<QPair<QString, QString>>& settings = {})
    {
        window.reset();
        QFile::remove(modVantrel::DBPrefs);
        modVantrel::createDatabase();
        // The large-collection question stays away unless a test asks for it.
        modVantrel::savePrefsData(QStringLiteral("WarnedOnce"), QStringLiteral("True"));
        for (const auto& [name, value] : settings)
            modVantrel::savePrefsData(name, value);
        window.reset(new frmMain());
        window->bAutoTest = false;
        return window.get();
    }

    // Polls until the folder-add thread is no longer Running, for at most 10000 ms. A timeout
    // returns false, so the QVERIFY around it fails instead of the test hanging.
    bool folderAddsEnd() const
    {
        return platform::waitUntil(
            [this] { return window->thrAddFolder->State() != platform::ThreadState::Running; }, 10000);
    }

    // The column-0 path of every Before row, in list order.
    QStringList rows() const
    {
        QStringList paths;
        for (int i = 0; i < window->lstBefore->ListCount(); ++i)
            paths << window->lstBefore->List(i);
        return paths;
    }

    // A drag that enters the widget and is dropped there, as the toolkit delivers it.
    static void drop(QWidget* target, const QMimeData& data)
    {
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dropped);
    }

    // Maps relative names to absolute paths in the same order, to build the rows a test expects.
    QStringList under(const QStringList& relatives) const
    {
        QStringList paths;
        for (const QString& r : relatives)
            paths << at(r);
        return paths;
    }

private slots:
    // The module setup calls run before any window is made, because open() needs the database
    // paths that setDBPaths sets.
    void initTestCase()
    {
        modDoOrvask::doOrvask();
        modLanguages::setMessages();
        modVantrel::setDBPaths();

        tree = std::make_unique<QTemporaryDir>();
        QVERIFY(tree->isValid());
        for (const char* file : {"alpha.jpg", "beta.txt", ".hidden.txt", ".hiddendir/inner.jpg",
                                 "subfolder/gamma.jpg", "subfolder/deeper/delta.txt",
                                 "zzz/setup.ini.bak"})
            QVERIFY(testsupport::writeFile(at(QString::fromLatin1(file)), "x"));
        // linkdir is a link to a folder: the search lists it as an entry and does not descend into
        // it.
        QVERIFY(QFile::link(at(QStringLiteral("subfolder")), at(QStringLiteral("linkdir"))));
        // broken points to a path that is never created; ExistsUNC still reports the link itself
        // as existing.
        QVERIFY(QFile::link(at(QStringLiteral("nowhere")), at(QStringLiteral("broken"))));

        odd = std::make_unique<QTemporaryDir>();
        QVERIFY(odd->isValid());
        // Written byte for byte. clash\xFF.txt and the real clash name that holds the UTF-8 bytes
        // of U+FFFD turn into the same text, while solo's U+FFFD name has no byte twin. QVERIFY2
        // prints the name that failed.
        for (const QByteArray& name :
             {QByteArray("with space.txt"), QByteArray("quote\"s'.txt"), QByteArray("new\nline.txt"),
              QByteArray(255, 'L'), QByteArray("bad\xFF.txt"), QByteArray("bad\xFE.txt"),
              QByteArray("clash\xEF\xBF\xBD.txt"), QByteArray("clash\xFF.txt"),
              QByteArray("solo\xEF\xBF\xBD.txt")})
            QVERIFY2(writeBytesNamed(inOddBytes(name)), name.constData());
        // A folder whose own name is not valid UTF-8. The file inside can only be reached through
        // that name, so the folder counts as one left-out name.
        QVERIFY(::mkdir(inOddBytes("dir\xFF").constData(), 0700) == 0);
        QVERIFY(writeBytesNamed(inOddBytes("dir\xFF/inner.txt")));
        // Made with mkfifo instead of being written, since opening a FIFO for writing would wait
        // for a reader.
        QVERIFY(::mkfifo(inOddBytes("fifo").constData(), 0600) == 0);
        QVERIFY(QFile::link(inOdd(QStringLiteral("nowhere")), inOdd(QStringLiteral("broken link"))));
        // The deep chain lies under an ordinary folder, so adding the odd folder meets exactly one
        // folder it cannot open.
        QVERIFY(::mkdir(inOddBytes("deep").constData(), 0700) == 0);
        QVERIFY(makeTooDeepChain(inOddBytes("deep")));
    }

    // odd is null if initTestCase failed before making it, which is why the removal is guarded.
    void cleanupTestCase()
    {
        // The folder chain is too deep for a removal by path; rm walks it folder by folder.
        if (odd)
            QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), odd->path()});
    }

    // Waits for any folder add before the window goes, because the thread fills that window's
    // list. It then deletes a search window that is still open, so the next frmSearch::instance()
    // builds a new one with its default folder and text.
    void cleanup()
    {
        if (window)
            folderAddsEnd();
        window.reset();
        if (frmSearch* search = frmSearch::existing())
            delete search;
    }

    // ---- Patterns ----

    void patterns_data()
    {
        // include picks the mode: with true the result means admitted, with false it means the
        // item stays in.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("patterns");
        QTest::addColumn<bool>("include");
        QTest::addColumn<bool>("result");
        const QString img = QStringLiteral("/home/u/Holiday/IMG_0001.JPG");
        // Include lists: true when admitted.
        QTest::newRow("star dot star") << img << "*.*" << true << true;
        // An empty include list admits everything, while "*" and blanks alone (the next rows)
        // admit nothing: a list made only of stars or blanks has no piece to find.
        QTest::newRow("empty include admits") << img << "" << true << true;
        QTest::newRow("star alone admits nothing") << img << "*" << true << false;
        QTest::newRow("stars alone admit nothing") << img << "**" << true << false;
        QTest::newRow("blanks only admit nothing") << img << "   " << true << false;
        QTest::newRow("extension ignoring case") << img << "*.jpg" << true << true;
        QTest::newRow("piece need not end the path") << img << "*.jp" << true << true;
        // Matching looks for pieces anywhere in the whole path and ignores case, so "holiday"
        // meets the folder Holiday.
        QTest::newRow("folder name is part of the path") << img << "holiday" << true << true;
        QTest::newRow("pieces in order") << img << "IMG*.JPG" << true << true;
        QTest::newRow("pieces out of order") << img << "*.JPG*IMG" << true << false;
        // In "/x/abc", the piece "ab" is found at index 3, and "bc" is searched for from index 4,
        // where it starts. A search that began after the whole match would see only "c" and fail.
        QTest::newRow("next piece from one after the match") << "/x/abc" << "ab*bc" << true << true;
        // As the row name says, the text is cut at the blank, which leaves the piece "*.jpg," with
        // its comma. That never occurs in the path, and "*.png" fails too, so nothing admits it.
        QTest::newRow("comma stays when cut at blanks") << img << "*.jpg, *.png" << true << false;
        QTest::newRow("cut at commas") << img << "*.png,*.jpg" << true << true;
        QTest::newRow("cut at blanks") << img << "*.png *.jpg" << true << true;
        QTest::newRow("star dot star anywhere") << img << "*.png,*.*" << true << true;
        QTest::newRow("leading blank is harmless") << img << " *.jpg" << true << true;
        QTest::newRow("no match") << img << "*.png" << true << false;
        // The tab stays inside the piece ".\tjpg", which the path never holds.
        QTest::newRow("pieces are not trimmed") << img << "*.\tjpg" << true << false;
        // Exclude lists: true when the item stays in.
        QTest::newRow("empty exclude keeps") << img << "" << false << true;
        QTest::newRow("star dot star excludes") << img << "*.*" << false << false;
        QTest::newRow("star dot star anywhere excludes") << img << "*.png,*.*" << false << false;
        // A lone "*" excludes everything, yet after a real pattern (row "blank pattern after a
        // real one decides nothing") it decides nothing. There "*.png" alone decides, and since
        // .png is not in the path the item stays.
        QTest::newRow("star excludes") << img << "*" << false << false;
        QTest::newRow("leading blank excludes") << img << " *.png" << false << false;
        QTest::newRow("blank pattern after a real one decides nothing") << img << "*.png *" << false << true;
        QTest::newRow("hint list keeps a photo") << img << "*.ini,*.db,*.dat" << false << true;
        // ".ini" is found inside "setup.ini.bak": patterns are substrings, not name endings.
        QTest::newRow("hint list anywhere in the name") << "/home/u/setup.ini.bak" << "*.ini,*.db,*.dat" << false << false;
        QTest::newRow("hint list in a folder name") << "/home/u/x.db/photo.jpg" << "*.ini,*.db,*.dat" << false << false;
        // In an exclude list a single piece is enough: "a" occurs in "Holiday". In the next row
        // "b" occurs in "b.txt". In "/tmp/cd.txt" neither piece occurs, so that item stays.
        QTest::newRow("any piece excludes: a") << "/home/u/Holiday/x.txt" << "a*b" << false << false;
        QTest::newRow("any piece excludes: b") << "/home/u/b.txt" << "a*b" << false << false;
        QTest::newRow("no piece occurs") << "/tmp/cd.txt" << "a*b" << false << true;
        QTest::newRow("exclude ignores case") << "/tmp/x.PNG" << "*.png" << false << false;
    }

    void patterns()
    {
        QFETCH(QString, path);
        QFETCH(QString, patterns);
        QFETCH(bool, include);
        QFETCH(bool, result);
        // matchPathPattern works on the text alone; no file is looked at.
        QCOMPARE(matchPathPattern(path, patterns, include), result);
    }

    // matchFilePattern fails for an item that does not exist, in both modes, even with an empty
    // pattern list that would otherwise admit or keep it. An empty path fails as well.
    void missingItemsMatchNothing()
    {
        const QString missing = at(QStringLiteral("no-such-file.jpg"));
        for (bool include : {true, false}) {
            QVERIFY(!modUsefulFunctions::matchFilePattern(missing, QString(), include));
            QVERIFY(!modUsefulFunctions::matchFilePattern(QString(), QStringLiteral("*.*"), include));
        }
        QVERIFY(modUsefulFunctions::matchFilePattern(at(QStringLiteral("alpha.jpg")), QStringLiteral("*.jpg"), true));
        // ExistsUNC accepts the broken link because it tests the link entry, not its target.
        QVERIFY(modUsefulFunctions::ExistsUNC(at(QStringLiteral("broken"))));
        QVERIFY(!modUsefulFunctions::ExistsUNC(QString()));
    }

    void searchSkipsHiddenAndFollowsNoLink()
    {
        // The search adds to these module-wide values, so each run starts them empty.
        modUsefulFunctions::mFileSearch.clear();
        modUsefulFunctions::mRecursiveItemCount = 0;
        QVERIFY(modUsefulFunctions::RecursiveSearch(tree->path(), QStringLiteral("*.*"), QString(), false));
        // Depth first, byte order of the names; links are listed as the entries they are.
        QCOMPARE(modUsefulFunctions::mFileSearch,
                 under({"alpha.jpg", "beta.txt", "broken", "linkdir", "subfolder/deeper/delta.txt",
                        "subfolder/gamma.jpg", "zzz/setup.ini.bak"}));
        // 8 entries at the top, 2 in subfolder, 1 in deeper, 1 in zzz; the hidden folder is never entered.
        QCOMPARE(modUsefulFunctions::mRecursiveItemCount, 12);

        modUsefulFunctions::mFileSearch.clear();
        // Given as the starting folder, a hidden folder is searched; only hidden entries met
        // during the walk are skipped.
        QVERIFY(modUsefulFunctions::RecursiveSearch(at(QStringLiteral(".hiddendir")), QStringLiteral("*.*"), QString(), false));
        QCOMPARE(modUsefulFunctions::mFileSearch, under({".hiddendir/inner.jpg"}));
        modUsefulFunctions::mFileSearch.clear();
        // A folder that does not exist still returns true, with nothing found.
        QVERIFY(modUsefulFunctions::RecursiveSearch(at(QStringLiteral("no-such-folder")), QStringLiteral("*.*"), QString(), false));
        QVERIFY(modUsefulFunctions::mFileSearch.isEmpty());
    }

    // ---- Folder-add thread ----

    void folderAddGivesTheExpectedRows_data()
    {
        QTest::addColumn<QString>("include");
        QTest::addColumn<QString>("exclude");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("everything") << "*.*" << ""
            << QStringList{"alpha.jpg", "beta.txt", "broken", "linkdir", "subfolder/deeper/delta.txt",
                           "subfolder/gamma.jpg", "zzz/setup.ini.bak"};
        QTest::newRow("photos") << "*.jpg" << "" << QStringList{"alpha.jpg", "subfolder/gamma.jpg"};
        QTest::newRow("two kinds") << "*.jpg *.txt" << ""
            << QStringList{"alpha.jpg", "beta.txt", "subfolder/deeper/delta.txt", "subfolder/gamma.jpg"};
        // The whole path is matched, so a folder name in the exclude list drops every file beneath
        // that folder.
        QTest::newRow("exclude a folder") << "*.*" << "subfolder,zzz"
            << QStringList{"alpha.jpg", "beta.txt", "broken", "linkdir"};
        // setup.ini.bak is the only row lost, because ".ini" occurs inside its name.
        QTest::newRow("hint list") << "*.*" << "*.ini,*.db,*.dat"
            << QStringList{"alpha.jpg", "beta.txt", "broken", "linkdir", "subfolder/deeper/delta.txt",
                           "subfolder/gamma.jpg"};
        QTest::newRow("exclude everything") << "*.*" << "*.*" << QStringList{};
        // "*" has no piece, so as an include list it admits nothing at all.
        QTest::newRow("include nothing") << "*" << "" << QStringList{};
    }

    void folderAddGivesTheExpectedRows()
    {
        QFETCH(QString, include);
        QFETCH(QString, exclude);
        QFETCH(QStringList, expected);
        frmMain* w = open();
        w->AddFolder(tree->path(), include, exclude);
        QVERIFY(folderAddsEnd());
        QCOMPARE(rows(), under(expected));
        // Both date columns must look like "YYYY-MM-DD hh:mm:ss". Comparing cacheKey checks that
        // each row shows the very file picture from the bundle.
        const QRegularExpression sqlDate(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
        for (int i = 0; i < w->lstBefore->ListCount(); ++i) {
            QVERIFY(sqlDate.match(w->lstBefore->Cell(i, 1)).hasMatch());
            QVERIFY(sqlDate.match(w->lstBefore->Cell(i, 2)).hasMatch());
            QCOMPARE(w->lstBefore->RowPicture(i).cacheKey(), bundle::imgFile().cacheKey());
        }
        // The counts, the progress maximum and lastFolder (both the field and the stored
        // preference) all come from this run: for "photos" that is 2 added, 0 duplicates and a
        // maximum of 2.
        QCOMPARE(w->mAdded, qint32(expected.size()));
        QCOMPARE(w->mDupes, 0);
        QCOMPARE(w->ProgressBar1->maximum(), int(expected.size()));
        QCOMPARE(storedLastFolder(), tree->path());
        QCOMPARE(w->lastFolder, tree->path());
    }

    // The second identical add finds both photos already listed. mAdded and mDupes then hold only
    // that run, 0 and 2, not totals across runs.
    void secondAddCountsDuplicates()
    {
        frmMain* w = open();
        w->AddFolder(tree->path(), QStringLiteral("*.jpg"), QString());
        QVERIFY(folderAddsEnd());
        QCOMPARE(w->txtStatus->text(), QStringLiteral("Added 2 Files"));
        w->AddFolder(tree->path(), QStringLiteral("*.jpg"), QString());
        QVERIFY(folderAddsEnd());
        QCOMPARE(w->txtStatus->text(), QStringLiteral("Added 0 Files - 2 Duplicates"));
        QCOMPARE(w->lstBefore->ListCount(), 2);
        QCOMPARE(w->mAdded, 0);
        QCOMPARE(w->mDupes, 2);
    }

    void folderModeAddsTheFolderItself()
    {
        // chkFolder is stored before the window is built. In folder mode the folder itself is the
        // one row, with the trailing slash gone and the include pattern not applied to it.
        frmMain* w = open({{QStringLiteral("chkFolder"), QStringLiteral("true")}});
        w->AddFolder(tree->path() + QLatin1Char('/'), QStringLiteral("*.jpg"), QString());
        QVERIFY(folderAddsEnd());
        QCOMPARE(rows(), QStringList{tree->path()});
        QCOMPARE(w->txtStatus->text(), QStringLiteral("Added 1 Folder"));
        QCOMPARE(w->lstBefore->RowPicture(0).cacheKey(), bundle::imgFolder().cacheKey());
        QVERIFY(!w->lstBefore->Cell(0, 2).isEmpty());
        // The same folder with other patterns is still one row, so it counts as a duplicate; the
        // status words say Folder in this mode.
        w->AddFolder(tree->path(), QStringLiteral("*.*"), QString());
        QVERIFY(folderAddsEnd());
        QCOMPARE(w->txtStatus->text(), QStringLiteral("Added 0 Folders - 1 Duplicates"));
    }

    void folderDialogIsAskedWhenNoFolderIsGiven()
    {
        // Answers are queued on the seam before the call that asks, and the seam's recorded
        // requests are read back afterwards.
        ScriptedInteraction seam;
        frmMain* w = open();
        // An empty folder argument opens the folder dialog at lastFolder, which is zzz here, as
        // folderInitials shows.
        w->lastFolder = at(QStringLiteral("zzz"));
        seam.folderAnswers.enqueue(at(QStringLiteral("subfolder")));
        w->AddFolder(QString(), QStringLiteral("*.*"), QString());
        QVERIFY(folderAddsEnd());
        QCOMPARE(seam.asked, QStringList{QStringLiteral("folder: Select a folder")});
        QCOMPARE(seam.folderInitials, QStringList{at(QStringLiteral("zzz"))});
        QCOMPARE(seam.folderRequests.first().actionCaption, QStringLiteral("Select"));
        QCOMPARE(seam.folderRequests.first().prompt, QStringLiteral("Select a folder"));
        QCOMPARE(rows(), under({"subfolder/deeper/delta.txt", "subfolder/gamma.jpg"}));
        QCOMPARE(storedLastFolder(), at(QStringLiteral("subfolder")));

        // Cancel: nothing added, the last folder stays, the counts are stored all the same.
        w->mAdded = -1;
        w->ProgressBar1->setValue(1);
        w->AddFolder(QString(), QStringLiteral("*.*"), QString());
        QVERIFY(folderAddsEnd());
        QCOMPARE(w->lstBefore->ListCount(), 2);
        QCOMPARE(w->txtStatus->text(), QStringLiteral("Added 0 Files"));
        QCOMPARE(w->mAdded, 0);
        QCOMPARE(w->mDupes, 0);
        QCOMPARE(w->ProgressBar1->maximum(), 0);
        QCOMPARE(w->lastFolder, at(QStringLiteral("subfolder")));
        QCOMPARE(storedLastFolder(), at(QStringLiteral("subfolder")));
    }

    // Each call returns an id at once. The second request waits while the first runs and keeps its
    // own pattern, so the photo rows come first and the text rows after them. One finished signal
    // comes per request, in order, carrying its id.
    void requestsDuringARunAreQueuedWithTheirOwnPatterns()
    {
        frmMain* w = open();
        QSignalSpy finished(w, &frmMain::folderAddFinished);
        const quint64 first = w->AddFolder(tree->path(), QStringLiteral("*.jpg"), QString());
        const quint64 second = w->AddFolder(tree->path(), QStringLiteral("*.txt"), QString());
        QVERIFY(w->folderAddPending(first) && w->folderAddPending(second));
        QVERIFY(folderAddsEnd());
        QCOMPARE(rows(), under({"alpha.jpg", "subfolder/gamma.jpg", "beta.txt", "subfolder/deeper/delta.txt"}));
        QCOMPARE(finished.size(), 2);
        QCOMPARE(finished.at(0).at(0).toULongLong(), first);
        QCOMPARE(finished.at(1).at(0).toULongLong(), second);
        QVERIFY(!w->folderAddPending(first) && !w->folderAddPending(second));
    }

    void aKilledRunStillReportsItsCounts()
    {
        frmMain* w = open();
        QSignalSpy finished(w, &frmMain::folderAddFinished);
        // With the time slice at zero the run is still going when the first row shows. The slice
        // is put back to 10 before the comparisons, so a failing comparison does not leave zero
        // for later tests.
        platform::setTimeSlice(std::chrono::milliseconds(0));
        w->AddFolder(tree->path(), QStringLiteral("*.*"), QString());
        QVERIFY(platform::waitUntil([w] { return w->lstBefore->ListCount() > 0; }, 5000));
        // A killed run still emits folderAddFinished once and keeps the count of rows it had
        // already added.
        w->thrAddFolder->Kill();
        platform::setTimeSlice(std::chrono::milliseconds(10));
        QCOMPARE(finished.size(), 1);
        QVERIFY(w->mAdded >= 1);
    }

    // Rows removed while the thread adds: every later row still gets its own dates and picture.
    void rowsRemovedDuringARunLeaveTheNextRowsWhole()
    {
        // mAdded counts the removed row too: if 7 rows were added and one was removed, 6 stay
        // listed and mAdded is 7. Each remaining row's dates are compared with a fresh read of its
        // own path.
        frmMain* w = open();
        platform::setTimeSlice(std::chrono::milliseconds(0));
        w->AddFolder(tree->path(), QStringLiteral("*.*"), QString());
        QVERIFY(platform::waitUntil([w] { return w->lstBefore->ListCount() > 0; }, 5000));
        QVERIFY(w->thrAddFolder->State() == platform::ThreadState::Running);
        const QString removed = w->lstBefore->List(0);
        w->lstBefore->setSelected(0, true);
        w->RemoveSelected();
        QVERIFY(folderAddsEnd());
        platform::setTimeSlice(std::chrono::milliseconds(10));

        QVERIFY(!rows().contains(removed));
        QCOMPARE(w->mAdded, w->lstBefore->ListCount() + 1);
        for (int row = 0; row < w->lstBefore->ListCount(); ++row) {
            const QString path = w->lstBefore->List(row);
            const filerow::ItemInfo item = filerow::readItem(path);
            QVERIFY2(!item.modified.isEmpty(), qPrintable(path));
            QCOMPARE(w->lstBefore->Cell(row, 1), item.created);
            QCOMPARE(w->lstBefore->Cell(row, 2), item.modified);
            QVERIFY(!w->lstBefore->RowPicture(row).isNull());
        }
    }

    // Every listable odd name gets a row with its dates, and the row's path names that very
    // entry; names that are not valid UTF-8 are counted as left out, never listed, and the
    // folder that cannot be opened is counted too.
    void oddNamesFolderByFolderAdd()
    {
        // Left-out names and the unreadable folder get their own counts in the status line; they
        // are neither rows nor duplicates.
        frmMain* w = open();
        w->AddFolder(odd->path(), QStringLiteral("*.*"), QString());
        QVERIFY(folderAddsEnd());
        QStringList expected;
        for (const QString& name : oddListed)
            expected << inOdd(name);
        // Rows come in byte order of the names, so the expected text paths are sorted by their
        // encoded bytes, not as text.
        std::sort(expected.begin(), expected.end(),
                  [](const QString& a, const QString& b) { return QFile::encodeName(a) < QFile::encodeName(b); });
        QCOMPARE(rows(), expected);
        for (int i = 0; i < w->lstBefore->ListCount(); ++i) {
            const filerow::ItemInfo item = filerow::readItem(w->lstBefore->List(i));
            QVERIFY2(item.exists, qPrintable(w->lstBefore->List(i)));
            QCOMPARE(w->lstBefore->Cell(i, 2), item.modified);
            QVERIFY(!w->lstBefore->Cell(i, 1).isEmpty() && !w->lstBefore->Cell(i, 2).isEmpty());
        }
        QCOMPARE(w->txtStatus->text(),
                 QStringLiteral("Added 8 Files - 4 Non-UTF-8 Names Left Out - 1 Unreadable Folders"));
        QCOMPARE(w->mAdded, 8);
        QCOMPARE(w->mDupes, 0);

        // The second add finds the same rows listed; the left-out names are still no duplicates.
        w->AddFolder(odd->path(), QStringLiteral("*.txt"), QString());
        QVERIFY(folderAddsEnd());
        QCOMPARE(w->txtStatus->text(),
                 QStringLiteral("Added 0 Files - 5 Duplicates - 4 Non-UTF-8 Names Left Out - 1 Unreadable Folders"));
    }

    // What a dialog or a drop hands over is text: U+FFFD may stand for a bad byte (a name that
    // is then missing, or another file's) or for itself.
    void oddNamesByDialogAndDrop()
    {
        ScriptedInteraction seam;
        frmMain* w = open();
        const QString lossy = inOdd(QStringLiteral("bad\uFFFD.txt"));
        // Of six answers only solo and the new-line name become rows. The lossy name twice, clash
        // (whose text also stands for clash\xFF.txt) and the file inside dir\xFF are left out: 4
        // in all.
        seam.openAnswers.enqueue({lossy, lossy, inOdd(QStringLiteral("clash\uFFFD.txt")),
                                  inOdd(QStringLiteral("solo\uFFFD.txt")), inOdd(QStringLiteral("new\nline.txt")),
                                  inOdd(QStringLiteral("dir\uFFFD/inner.txt"))});
        w->Add();
        QCOMPARE(rows(), (QStringList{inOdd(QStringLiteral("solo\uFFFD.txt")), inOdd(QStringLiteral("new\nline.txt"))}));
        QCOMPARE(w->txtStatus->text(), QStringLiteral("Added 2 Files - 4 Non-UTF-8 Names Left Out"));
        QCOMPARE(w->mAdded, 2);
        QCOMPARE(w->mDupes, 0);
        QCOMPARE(w->lastFolder, odd->path());

        // A drop carries the bytes percent-encoded.
        w->lstBefore->DeleteAllRows();
        w->txtStatus->clear();
        // Appending percent-encoded bytes to the encoded base keeps %FF as a raw byte in the URL's
        // local path.
        const QByteArray base = QUrl::fromLocalFile(odd->path()).toEncoded();
        w->Event_DropObject({QUrl::fromEncoded(base + "/bad%FF.txt"), QUrl::fromEncoded(base + "/solo%EF%BF%BD.txt"),
                             QUrl::fromEncoded(base + "/dir%FF")});
        QCOMPARE(rows(), QStringList{inOdd(QStringLiteral("solo\uFFFD.txt"))});
        QCOMPARE(w->txtStatus->text(), QStringLiteral("Added 1 File - 2 Non-UTF-8 Names Left Out"));

        // A folder handed over as lossy text is left out whole.
        w->AddFolder(inOdd(QStringLiteral("dir\uFFFD")), QStringLiteral("*.*"), QString());
        QVERIFY(folderAddsEnd());
        QCOMPARE(w->txtStatus->text(), QStringLiteral("Added 0 Files - 1 Non-UTF-8 Name Left Out"));
        QCOMPARE(w->lstBefore->ListCount(), 1);
        QCOMPARE(w->lastFolder, odd->path());
    }

    // A drop (or the items given at start) that hands folders to the folder add is told whole
    // when the last of them ends, whose status line would otherwise hide the rest: the files
    // dropped beside the folders, the names left out (wherever the folder stood among the items;
    // "Name" for one), and every folder's files.
    void dropStatusCountsAllItAddedAndLeftOut_data()
    {
        // The items are encoded text joined to the encoded base, so bad%FF.txt stands for a raw
        // 0xFF byte. good holds one file and three holds three. solo%EF%BF%BD.txt names no file in
        // this folder, yet the first row still counts it as added.
        QTest::addColumn<QStringList>("items"); // percent-encoded, under the fixture folder
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("rows");
        QTest::newRow("a bad name before the folder")
            << QStringList{"bad%FF.txt", "good", "solo%EF%BF%BD.txt"} << "Added 2 Files - 1 Non-UTF-8 Name Left Out" << 2;
        QTest::newRow("two bad names after the folder")
            << QStringList{"good", "bad%FF.txt", "dir%FF"} << "Added 1 File - 2 Non-UTF-8 Names Left Out" << 1;
        QTest::newRow("a file and a bad name before a folder of three")
            << QStringList{"ok1.txt", "bad%FF.txt", "three"} << "Added 4 Files - 1 Non-UTF-8 Name Left Out" << 4;
        QTest::newRow("two folders") << QStringList{"good", "three"} << "Added 4 Files" << 4;
    }
    // A new temporary folder for each row, so no row's rows or status come from another.
    void dropStatusCountsAllItAddedAndLeftOut()
    {
        QFETCH(QStringList, items);
        QFETCH(QString, status);
        QFETCH(int, rows);
        frmMain* w = open();
        QTemporaryDir good;
        QVERIFY(testsupport::writeFile(good.filePath(QStringLiteral("good/one.txt")), "one"));
        QVERIFY(testsupport::writeFile(good.filePath(QStringLiteral("ok1.txt")), "ok"));
        for (const char* name : {"three/a.txt", "three/b.txt", "three/c.txt"})
            QVERIFY(testsupport::writeFile(good.filePath(QString::fromLatin1(name)), name));
        QList<QUrl> urls;
        const QByteArray base = QUrl::fromLocalFile(good.path()).toEncoded();
        for (const QString& item : items)
            urls << QUrl::fromEncoded(base + '/' + item.toLatin1());
        w->Event_DropObject(urls);
        QVERIFY(folderAddsEnd());
        QCOMPARE(w->lstBefore->ListCount(), rows);
        QCOMPARE(w->txtStatus->text(), status);
    }

    // The search window reaches the same counts as a folder add with "*.txt": five files, four
    // names left out, one unreadable folder.
    void oddNamesFolderBySearch()
    {
        ScriptedInteraction seam;
        open();
        frmSearch* search = frmSearch::instance();
        seam.folderAnswers.enqueue(odd->path());
        search->cmdBrowse->click();
        QCOMPARE(seam.folderRequests.size(), 1);
        QCOMPARE(seam.folderRequests.first().actionCaption, QStringLiteral("Select"));
        search->txtSearch->setText(QStringLiteral("*.txt"));
        search->cmdSearch->click();
        QCOMPARE(search->txtStatus->text(),
                 QStringLiteral("Added 5 Files - 4 Non-UTF-8 Names Left Out - 1 Unreadable Folders"));
    }

    // ---- Adding by dialog ----

    void addByDialog_data()
    {
        // listed rows are added straight to the list without dates; chosen is what the dialog
        // hands back, and an empty chosen is a cancel.
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("rowsAfter");
        const QStringList five{"alpha.jpg", "beta.txt", "subfolder/gamma.jpg", "zzz/setup.ini.bak",
                               "subfolder/deeper/delta.txt"};
        // Five chosen, two of them already listed: 3 added and 2 duplicates, so 5 rows.
        QTest::newRow("three new, two listed")
            << QStringList{"alpha.jpg", "beta.txt"} << five << "Added 3 Files - 2 Duplicates" << 5;
        QTest::newRow("one") << QStringList{} << QStringList{"alpha.jpg"} << "Added 1 File" << 1;
        QTest::newRow("cancel") << QStringList{} << QStringList{} << "Added 0 Files" << 0;
        QTest::newRow("only duplicates, one")
            << QStringList{"beta.txt"} << QStringList{"beta.txt"} << "Added 0 Files - 1 Duplicates" << 1;
        // A chosen folder becomes one row with the folder picture, though the status still counts
        // it as a File.
        QTest::newRow("a folder is one row")
            << QStringList{} << QStringList{"subfolder"} << "Added 1 File" << 1;
    }

    void addByDialog()
    {
        QFETCH(QStringList, listed);
        QFETCH(QStringList, chosen);
        QFETCH(QString, status);
        QFETCH(int, rowsAfter);
        ScriptedInteraction seam;
        frmMain* w = open();
        const QString before = at(QStringLiteral("zzz"));
        w->lastFolder = before;
        // Rows without dates, as a drop or a filter-set file leaves them, still count.
        for (const QString& path : under(listed))
            w->lstBefore->AddRow(path);
        if (!chosen.isEmpty())
            seam.openAnswers.enqueue(under(chosen));
        // Both items are switched on first, so their being off afterwards shows that the rule ran.
        w->toolItem(6)->setEnabled(true);
        w->toolItem(7)->setEnabled(true);
        w->Add();

        QCOMPARE(seam.openRequests.size(), 1);
        const platform::OpenRequest& request = seam.openRequests.first();
        // The dialog allows picking several items, shows no folders and no hidden items, and
        // starts at lastFolder.
        QVERIFY(request.multiple && !request.foldersToo && !request.showHidden);
        QCOMPARE(request.initialFolder, before);
        QCOMPARE(w->txtStatus->text(), status);
        QCOMPARE(w->lstBefore->ListCount(), rowsAfter);
        QCOMPARE(w->ProgressBar1->maximum(), int(chosen.size()));
        // Every chosen item is either added or a duplicate, so the two counts sum to the dialog's
        // answer.
        QCOMPARE(w->mAdded + w->mDupes, qint32(chosen.size()));
        // lastFolder becomes the folder of the last chosen item: for five that is
        // subfolder/deeper. The stored preference stays untouched either way.
        QCOMPARE(w->lastFolder, chosen.isEmpty() ? before : QFileInfo(under(chosen).last()).absolutePath());
        QCOMPARE(storedLastFolder(), kNoValue);
        // Adding by dialog ends with the enabling rule, as a folder add does, a cancel too: with
        // no filter listed, Test goes off, and Rename with it.
        QVERIFY(!w->toolItem(6)->isEnabled());
        QVERIFY(!w->toolItem(7)->isEnabled());
        // New rows follow the listed ones; each new row gets a creation date and a picture that
        // matches what it is.
        for (int i = listed.size(); i < w->lstBefore->ListCount(); ++i) {
            QVERIFY(!w->lstBefore->Cell(i, 1).isEmpty());
            const bool folder = QFileInfo(w->lstBefore->List(i)).isDir();
            QCOMPARE(w->lstBefore->RowPicture(i).cacheKey(),
                     (folder ? bundle::imgFolder() : bundle::imgFile()).cacheKey());
        }
        for (int i = 0; i < listed.size(); ++i)
            QVERIFY(w->lstBefore->Cell(i, 1).isEmpty());
    }

    // With no lastFolder, the dialog starts at the home folder.
    void dialogStartsAtHomeWithoutALastFolder()
    {
        ScriptedInteraction seam;
        frmMain* w = open();
        w->lastFolder.clear();
        w->AddFiles();
        QCOMPARE(seam.openRequests.first().initialFolder, QDir::homePath());
    }

    void duplicateTestIsExactAndFollowsEveryChange()
    {
        // isInList compares exact strings and keeps up with every list change, counting how many
        // rows hold a path: AddRow, RemoveRow, setCell and DeleteAllRows all update it.
        frmMain* w = open();
        const QString a = QStringLiteral("/photos/A.jpg");
        w->lstBefore->AddRow(a);
        QVERIFY(w->isInList(a));
        QVERIFY(!w->isInList(QStringLiteral("/photos/a.jpg")));   // another file on Linux
        QVERIFY(!w->isInList(QStringLiteral("/photos/A.jpg/")));  // not normalised
        w->lstBefore->AddRow(a);
        w->lstBefore->RemoveRow(0);
        QVERIFY(w->isInList(a));                                   // one row still holds it
        w->lstBefore->setCell(0, 0, QStringLiteral("/photos/B.jpg"));
        QVERIFY(!w->isInList(a));
        QVERIFY(w->isInList(QStringLiteral("/photos/B.jpg")));
        w->lstBefore->DeleteAllRows();
        QVERIFY(!w->isInList(QStringLiteral("/photos/B.jpg")));
    }

    // A chosen file that no longer exists still gets a row and counts as added; only its two date
    // cells stay empty.
    void itemGoneBeforeItsRowKeepsEmptyDates()
    {
        ScriptedInteraction seam;
        frmMain* w = open();
        seam.openAnswers.enqueue({at(QStringLiteral("gone.jpg"))});
        w->Add();
        QCOMPARE(w->lstBefore->ListCount(), 1);
        QVERIFY(w->lstBefore->Cell(0, 1).isEmpty() && w->lstBefore->Cell(0, 2).isEmpty());
        QCOMPARE(w->txtStatus->text(), QStringLiteral("Added 1 File"));
    }

    // ---- Drops and list events ----

    void dropOfThreeFilesRunsTheRuleOnce()
    {
        frmMain* w = open();
        // On the Advanced tab: on the Simple tab the drop also rebuilds the preset's rows, each
        // change of which runs the rule again.
        w->TabPanel1->setCurrentIndex(1);
        // A filter row is listed so that the rule turns Test on after the drop.
        w->lstFilters->AddRow(QStringLiteral("Make upper case"));
        QSignalSpy testItem(w->toolItem(6), &QAction::enabledChanged);
        w->toolItem(7)->setEnabled(true);
        // beta.txt comes twice: a drop adds every local file without the duplicate test. The web
        // address is not a local file and adds no row.
        const QStringList files = under({"beta.txt", "alpha.jpg", "beta.txt"});
        QList<QUrl> items;
        for (const QString& f : files)
            items << QUrl::fromLocalFile(f);
        items << QUrl(QStringLiteral("https://example.invalid/page"));
        w->Event_DropObject(items);
        QCOMPARE(rows(), files);  // no duplicate test
        for (int i = 0; i < 3; ++i) {
            QVERIFY(w->lstBefore->Cell(i, 1).isEmpty() && w->lstBefore->Cell(i, 2).isEmpty());
            QCOMPARE(w->lstBefore->RowPicture(i).cacheKey(), bundle::imgFile().cacheKey());
        }
        // One run of the rule: Test off, then on; Rename off.
        QCOMPARE(testItem.size(), 1);
        QVERIFY(w->toolItem(6)->isEnabled());
        QVERIFY(!w->toolItem(7)->isEnabled());
        // A drop of files alone leaves the status line and mAdded (-1) as they were.
        QCOMPARE(w->txtStatus->text(), QString());
        QCOMPARE(w->mAdded, -1);
    }

    void droppedFolderGoesToTheFolderAdd()
    {
        frmMain* w = open();
        QMimeData data;
        // The folder is dropped before the file, yet the file's row is there first, because only
        // folders wait for the thread.
        data.setUrls({QUrl::fromLocalFile(at(QStringLiteral("subfolder"))),
                      QUrl::fromLocalFile(at(QStringLiteral("alpha.jpg")))});
        // Files dropped over the Before list reach the window's drop handler.
        drop(w->lstBefore->viewport(), data);
        // The file's row comes at once; the folder's rows come from the thread.
        QCOMPARE(rows(), under({"alpha.jpg"}));
        QVERIFY(folderAddsEnd());
        QCOMPARE(rows(), under({"alpha.jpg", "subfolder/deeper/delta.txt", "subfolder/gamma.jpg"}));
        // The drop's own file counts too.
        QCOMPARE(w->txtStatus->text(), QStringLiteral("Added 3 Files"));
    }

    // A text drop adds nothing but still runs the rule, which turns Rename off.
    void dropOfTextRunsTheRuleOnly()
    {
        frmMain* w = open();
        w->toolItem(7)->setEnabled(true);
        QMimeData data;
        data.setText(QStringLiteral("just words"));
        // Over the Before list, which takes only files: the drop goes on to the window.
        drop(w->lstBefore->viewport(), data);
        QCOMPARE(w->lstBefore->ListCount(), 0);
        QVERIFY(!w->toolItem(7)->isEnabled());
    }

    void listEventsRunTheRule()
    {
        frmMain* w = open();
        const QString alpha = at(QStringLiteral("alpha.jpg"));
        const QString beta = at(QStringLiteral("beta.txt"));
        w->lstBefore->AddRow(alpha);
        w->lstBefore->AddRow(beta);

        w->toolItem(7)->setEnabled(true);
        // Selecting the second row runs the rule.
        w->lstBefore->setListIndex(1);
        QVERIFY(!w->toolItem(7)->isEnabled());

        // The handlers leave reordering and sorting to the list itself.
        w->toolItem(7)->setEnabled(true);
        // This moves the selected row (beta, chosen by setListIndex) to the top.
        w->lstBefore->dropSelectedRowsAt(0);
        QVERIFY(!w->toolItem(7)->isEnabled());
        QCOMPARE(rows(), (QStringList{beta, alpha}));

        w->toolItem(7)->setEnabled(true);
        // Clicking the first heading sorts by path, which puts alpha back first.
        w->lstBefore->clickHeading(0);
        QVERIFY(!w->toolItem(7)->isEnabled());
        QCOMPARE(rows(), (QStringList{alpha, beta}));

        w->toolItem(7)->setEnabled(true);
        QMimeData drag;
        // Dragging a row out is refused: nothing goes into the data, and the rule still runs.
        QVERIFY(!w->lstBefore->DragRow(drag, 0));
        QVERIFY(drag.formats().isEmpty());
        QVERIFY(!w->toolItem(7)->isEnabled());
    }

    // ---- File-search window ----

    void searchWithoutAFolderSaysSo()
    {
        ScriptedInteraction seam;
        frmMain* w = open();
        // instance() builds the window hidden, with "*.*" as its search text.
        frmSearch* search = frmSearch::instance();
        QVERIFY(!search->isVisible());
        QCOMPARE(search->txtSearch->text(), QStringLiteral("*.*"));
        // Only a folder confirmed with Browse counts; text typed into txtDir is ignored, so the
        // search refuses and adds nothing.
        search->txtDir->setText(tree->path());  // typed by hand: ignored
        search->cmdSearch->click();
        QCOMPARE(search->txtStatus->text(), QStringLiteral("Please choose a directory first"));
        QCOMPARE(w->mAdded, -1);
        QCOMPARE(w->lstBefore->ListCount(), 0);

        // A cancelled Browse after a confirmed one forgets the folder but keeps the text.
        seam.folderAnswers.enqueue(tree->path());
        search->cmdBrowse->click();
        QCOMPARE(search->txtDir->text(), tree->path());
        // No answer is queued, so this Browse is cancelled: the folder is forgotten while the text
        // field still shows it.
        search->cmdBrowse->click();
        QCOMPARE(search->txtDir->text(), tree->path());
        search->cmdSearch->click();
        QCOMPARE(search->txtStatus->text(), QStringLiteral("Please choose a directory first"));
    }

    void repeatedSearchReportsDuplicates()
    {
        ScriptedInteraction seam;
        open();
        frmSearch* search = frmSearch::instance();
        seam.folderAnswers.enqueue(tree->path());
        search->cmdBrowse->click();
        // Excluding zzz leaves six files: alpha, beta, broken, linkdir, delta and gamma.
        search->txtExclude->setText(QStringLiteral("zzz"));
        search->cmdSearch->click();
        QCOMPARE(search->txtStatus->text(), QStringLiteral("Added 6 Files"));
        search->cmdSearch->click();
        QCOMPARE(search->txtStatus->text(), QStringLiteral("Added 0 Files - 6 Duplicates"));
        // "alpha" with no star is one plain piece, so it meets only alpha.jpg, already listed.
        search->txtSearch->setText(QStringLiteral("alpha"));
        search->txtExclude->clear();
        search->cmdSearch->click();
        QCOMPARE(search->txtStatus->text(), QStringLiteral("Added 0 Files - 1 Duplicates"));
    }

    void backToBackRequestsAreBothSearched()
    {
        ScriptedInteraction seam;
        frmMain* w = open();
        frmSearch* search = frmSearch::instance();
        seam.folderAnswers.enqueue(at(QStringLiteral("zzz")));
        search->cmdBrowse->click();
        // A folder add from the main window is under way when the search asks for its own.
        w->AddFolder(at(QStringLiteral("subfolder")), QStringLiteral("*.*"), QString());
        search->cmdSearch->click();
        QCOMPARE(search->txtStatus->text(), QStringLiteral("Added 1 File"));
        QVERIFY(folderAddsEnd());
        QCOMPARE(rows(), under({"subfolder/deeper/delta.txt", "subfolder/gamma.jpg", "zzz/setup.ini.bak"}));
    }

    void reopenedWindowStartsAfresh()
    {
        ScriptedInteraction seam;
        frmMain* w = open();
        // doSearch shows the search window; close() deletes it later, which is why existing() is
        // polled with QTRY.
        w->doSearch();
        frmSearch* search = frmSearch::existing();
        QVERIFY(search && search->isVisible());
        seam.folderAnswers.enqueue(tree->path());
        search->cmdBrowse->click();
        search->txtSearch->setText(QStringLiteral("*.jpg"));
        search->close();
        QTRY_VERIFY(!frmSearch::existing());
        // The menu action builds a new window with the defaults: "*.*", no folder, the title and a
        // size of 600 by 157.
        QVERIFY(w->_mnuFileSearch_Action());
        search = frmSearch::existing();
        QVERIFY(search);
        QCOMPARE(search->txtSearch->text(), QStringLiteral("*.*"));
        QVERIFY(search->txtDir->text().isEmpty() && search->fDir.isEmpty());
        QCOMPARE(search->windowTitle(), QStringLiteral("File Search"));
        QCOMPARE(search->size(), QSize(600, 157));
    }

    // Closed while its search waits, the window ends once the wait is over; opened again
    // meanwhile, the user gets a fresh window that stays.
    void windowClosedDuringItsSearchIsNotHandedOutAgain()
    {
        ScriptedInteraction seam;
        open();
        frmSearch* first = frmSearch::instance();
        seam.folderAnswers.enqueue(tree->path());
        first->cmdBrowse->click();
        first->txtSearch->setText(QStringLiteral("*.jpg"));
        QPointer<frmSearch> closed = first;
        QPointer<frmSearch> reopened;
        platform::setTimeSlice(std::chrono::milliseconds(0));
        // The timer fires while the click waits on its search, so the window is closed and opened
        // again in mid-search. The lambda's captures by reference stay valid because the click
        // returns only after that.
        QTimer::singleShot(0, this, [&] {
            first->close();
            window->doSearch();
            reopened = frmSearch::existing();
        });
        first->cmdSearch->click();
        platform::setTimeSlice(std::chrono::milliseconds(10));
        // The reopened window is a different object; the closed one is deleted once its search
        // ends, and the fresh window keeps the defaults.
        QVERIFY(reopened);
        QVERIFY(reopened != closed);
        QTRY_VERIFY(!closed);
        QCOMPARE(frmSearch::existing(), reopened.data());
        QVERIFY(reopened->isVisible());
        QCOMPARE(reopened->txtSearch->text(), QStringLiteral("*.*"));
        QVERIFY(reopened->fDir.isEmpty());
    }
};

// QTEST_MAIN makes the application object and runs each private slot, with the _data slots feeding
// their tests. The moc include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(tst_FileListAdd)
#include "tst_filelistadd.moc"
