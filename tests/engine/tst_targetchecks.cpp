// The target of an item and the chain of checks, as plain functions over a few values: the
// disk and the run's earlier targets are stand-ins that know a handful of paths, except for the
// cases that need real folders and links.

#include "TestFolders.h"

#include "app/modDoOrvask.h"
#include "engine/TargetChecks.h"
#include "lang/modLanguages.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace engine;

// Tests checkTarget and isFolderWithin, and Q_DECLARE_METATYPE lets TargetCheck be a QTest column
// that QFETCH can read. Each checkChain_data row gives an item path, a working name and extension,
// a save folder and a small fake disk. checkChain turns these into a RunItem, TargetOptions and
// fakeProbes, calls checkTarget, then compares the resulting check and the success or error row
// text. folderWithin tests the containment rule alone. onTheDisk repeats the link cases with
// diskProbes in a temporary folder, because the fake probes resolve no links. initTestCase runs
// modDoOrvask::doOrvask and modLanguages::setMessages once, before any row.
Q_DECLARE_METATYPE(engine::TargetCheck)

namespace {

// A disk that holds the given entries (folders end with "/") and a run whose earlier items took
// the given target paths.
TargetProbes fakeProbes(const QStringList& entries, const QStringList& earlierTargets)
{
    // Folders are stored without their trailing slash, so the entry "/out/" matches the save
    // folder "/out" exactly as checkChain passes it.
    QSet<QString> files;
    QSet<QString> folders;
    for (const QString& entry : entries) {
        if (entry.endsWith(QLatin1Char('/')))
            folders.insert(entry.chopped(1));
        else
            files.insert(entry);
    }
    TargetProbes probes;
    // The sets are captured by value, so the probes still work after this function returns; a path
    // exists if it is in either set.
    probes.exists = [files, folders](const QString& path) { return files.contains(path) || folders.contains(path); };
    // Only entries written with a trailing "/" count as folders; a save folder listed as a plain
    // file entry would exist but not be a folder.
    probes.isFolder = [folders](const QString& path) { return folders.contains(path); };
    // isDupe is an exact, case-sensitive match against the earlier targets, so "/g/B.txt" never
    // matches "/g/b.txt"; the letter-case rows pass only if checkTarget asks with the path exactly
    // as it built it.
    probes.isDupe = [taken = QSet<QString>(earlierTargets.begin(), earlierTargets.end())](const QString& path) {
        return taken.contains(path);
    };
    // The canonical form is the path itself, so no link is ever followed here; the link cases are
    // in onTheDisk.
    probes.canonical = [](const QString& path) { return path; };
    return probes;
}

} // namespace

// Data-driven QTest cases for the target check chain, the folder-within rule and real-disk link
// behaviour.
class tst_TargetChecks : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        modDoOrvask::doOrvask();
        modLanguages::setMessages();
    }

    void checkChain_data()
    {
        QTest::addColumn<QString>("itemPath");     // a trailing "/" makes the item a folder
        QTest::addColumn<QString>("workingName");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("saveFolder");   // empty with "Original location"; "-" for none
        QTest::addColumn<QStringList>("entries");  // what the disk holds besides the item
        QTest::addColumn<QStringList>("earlierTargets");
        QTest::addColumn<TargetCheck>("check");
        QTest::addColumn<QString>("row");          // the error row, or the success row

        // 251 characters plus ".txt" is exactly 255, which is the passing row; one more "n" makes
        // 256, which is the failing row.
        const QString n251 = QString(251, QLatin1Char('n'));
        using C = TargetCheck;
        // A passing row with the original location shows only the new name ("b.txt"); with a save
        // folder it shows the full path ("/out/b.txt").
        QTest::newRow("a new name beside the item") << "/f/a.txt" << "b" << "txt" << "" << QStringList{} << QStringList{}
                                                    << C::Passed << "b.txt";
        QTest::newRow("into the save folder") << "/f/a.txt" << "b" << "txt" << "/out" << QStringList{"/out/"} << QStringList{}
                                              << C::Passed << "/out/b.txt";
        QTest::newRow("no extension, no dot") << "/f/a.txt" << "b" << "" << "" << QStringList{} << QStringList{}
                                              << C::Passed << "b";
        // A folder item keeps "MY.PICS" whole and drops the given "txt", so no extension is
        // appended.
        QTest::newRow("a folder's extension is never used") << "/f/my.pics/" << "MY.PICS" << "txt" << ""
                                                            << QStringList{} << QStringList{} << C::Passed << "MY.PICS";
        // checkChain adds the item itself to the disk, so keeping the name "a.txt" targets an
        // existing path.
        QTest::newRow("an unchanged name exists: the item itself") << "/f/a.txt" << "a" << "txt" << "" << QStringList{}
                                                                   << QStringList{} << C::Exists
                                                                   << "Error: File already exists - /f/a.txt";
        // "-" leaves saveFolder unset while originalLocation is false, so there is no save
        // location at all.
        QTest::newRow("no save folder") << "/f/a.txt" << "b" << "txt" << "-" << QStringList{} << QStringList{}
                                        << C::SaveLocationMissing << "Error: Save location not found";
        // "/gone" is set but is not among the entries, so the exists probe fails for it.
        QTest::newRow("a save folder that has gone") << "/f/a.txt" << "b" << "txt" << "/gone" << QStringList{}
                                                     << QStringList{} << C::SaveLocationMissing
                                                     << "Error: Save location not found";
        QTest::newRow("255 characters pass") << "/f/a.txt" << n251 << "txt" << "" << QStringList{} << QStringList{}
                                             << C::Passed << n251 + ".txt";
        QTest::newRow("256 characters fail") << "/f/a.txt" << n251 + "n" << "txt" << "" << QStringList{} << QStringList{}
                                             << C::BadName
                                             << "Error: File names cannot begin with a period or be longer than 255 "
                                                "characters. - /f/" + n251 + "n.txt";
        // 128 copies of é are 128 characters but 256 bytes in UTF-8, so the byte limit rejects a
        // name that the character limit would allow.
        QTest::newRow("more than 255 bytes on disk") << "/f/a.txt" << QString(128, QChar(u'é')) << "" << ""
                                                     << QStringList{} << QStringList{} << C::BadName
                                                     << "Error: File names cannot begin with a period or be longer "
                                                        "than 255 characters. - /f/" + QString(128, QChar(u'é'));
        // An empty name with an extension gives ".ext", which begins with a period.
        QTest::newRow(".ext") << "/f/a.txt" << "" << "ext" << "" << QStringList{} << QStringList{} << C::BadName
                              << "Error: File names cannot begin with a period or be longer than 255 characters. - /f/.ext";
        // With both name and extension empty, there is no name at all; the row names only the
        // folder "/f".
        QTest::newRow("empty name") << "/f/a.txt" << "" << "" << "" << QStringList{} << QStringList{} << C::IllegalName
                                    << "Error: Illegal characters in path. - /f";
        QTest::newRow("a slash") << "/f/a.txt" << "AC/DC" << "mp3" << "" << QStringList{} << QStringList{}
                                 << C::IllegalName << "Error: Illegal characters in path. - /f";
        // The explicit length 3 keeps the embedded NUL in the name; with a save folder, the error
        // row names "/out" rather than the item's folder.
        QTest::newRow("a NUL") << "/f/a.txt" << QString::fromUtf8("a\0b", 3) << "" << "/out" << QStringList{"/out/"}
                               << QStringList{} << C::IllegalName << "Error: Illegal characters in path. - /out";
        // A lone surrogate has no bytes: the name on disk would be another (U+FFFD), even one
        // that is there, so it is refused before anything is looked up.
        const QString high(QChar(0xD800));
        QTest::newRow("a lone surrogate") << "/f/a.wav" << "Sur" + high + "x" << "wav" << ""
                                          << QStringList{"/f/Sur\uFFFDx.wav"} << QStringList{} << C::IllegalName
                                          << "Error: Illegal characters in path. - /f";
        // The extension is checked for lone surrogates too; this row is refused although the name
        // "a" is valid.
        QTest::newRow("a lone surrogate in the extension") << "/f/a.txt" << "a" << QString(QChar(0xDC00)) << "/out"
                                                           << QStringList{"/out/"} << QStringList{} << C::IllegalName
                                                           << "Error: Illegal characters in path. - /out";
        // A valid surrogate pair (two UTF-16 units for one emoji) is ordinary text and passes.
        QTest::newRow("a surrogate pair is text") << "/f/a.txt" << QString::fromUtf16(u"\U0001F600") << "txt" << ""
                                                  << QStringList{} << QStringList{} << C::Passed
                                                  << QString::fromUtf16(u"\U0001F600.txt");
        // Renaming a folder to ".." gives IllegalName, not the period rule's BadName.
        QTest::newRow("a folder named ..") << "/f/x/" << ".." << "" << "" << QStringList{} << QStringList{}
                                           << C::IllegalName << "Error: Illegal characters in path. - /f";
        // The item's folder "/f/.hidden" begins with a period, and the BadName row names that
        // folder, so the folder's name rule fires before the empty name could give IllegalName.
        QTest::newRow("an illegal name in a hidden folder: its name rule first")
            << "/f/.hidden/a.txt" << "" << "" << "" << QStringList{} << QStringList{} << C::BadName
            << "Error: File names cannot begin with a period or be longer than 255 characters. - /f/.hidden";
        // "/" has size 1, so checkChain treats it as a file and leaves its folder unset; the row
        // names "/".
        QTest::newRow("no folder above the item") << "/" << "x" << "" << "" << QStringList{} << QStringList{}
                                                  << C::IllegalName << "Error: Illegal characters in path. - /";
        // The target "/g/b.txt" was taken earlier in the run but is not on the disk, so only the
        // duplicate rule fails.
        QTest::newRow("a target met before in the run") << "/g/a.txt" << "b" << "txt" << "" << QStringList{}
                                                        << QStringList{"/g/b.txt"} << C::Duplicate
                                                        << "Error: Another file has already been renamed with this "
                                                           "name, try adding numbers - /g/b.txt";
        // Duplicates compare whole paths; the same name "b.txt" in another folder passes.
        QTest::newRow("the same name in another folder") << "/g/a.txt" << "b" << "txt" << "" << QStringList{}
                                                         << QStringList{"/f/b.txt"} << C::Passed << "b.txt";
        QTest::newRow("names that differ in letter case are not the same")
            << "/g/a.txt" << "b" << "txt" << "" << QStringList{} << QStringList{"/g/B.txt"} << C::Passed << "b.txt";
        QTest::newRow("a path met before in the run") << "/g/a.txt" << "b" << "txt" << "/out" << QStringList{"/out/"}
                                                      << QStringList{"/out/b.txt"} << C::Duplicate
                                                      << "Error: Another file has already been renamed with this name, "
                                                         "try adding numbers - /out/b.txt";
        QTest::newRow("paths that differ in letter case are not the same")
            << "/g/a.txt" << "b" << "txt" << "/out" << QStringList{"/out/"} << QStringList{"/out/B.txt"} << C::Passed
            << "/out/b.txt";
        // The target is both on the disk and already taken, and Exists wins, so the existence
        // check comes before the duplicate check.
        QTest::newRow("an existing target comes before a duplicate")
            << "/g/a.txt" << "b" << "txt" << "" << QStringList{"/g/b.txt"} << QStringList{"/g/b.txt"} << C::Exists
            << "Error: File already exists - /g/b.txt";
        // The save folder "/x/a/sub" lies under the folder item "/x/a", so moving it there is
        // refused.
        QTest::newRow("a folder into its own subfolder") << "/x/a/" << "a2" << "" << "/x/a/sub"
                                                         << QStringList{"/x/a/sub/"} << QStringList{} << C::FolderWithinItself
                                                         << "Error: Cannot move folder within itself - /x/a/sub/a2";
        // "/x/a-b" starts with the text "/x/a" but is a sibling, so a plain prefix test is not
        // enough; containment needs a separator after the source.
        QTest::newRow("a folder into a sibling with a longer name") << "/x/a/" << "a" << "" << "/x/a-b"
                                                                    << QStringList{"/x/a-b/"} << QStringList{} << C::Passed
                                                                    << "/x/a-b/a";
        // The item is a file, so the within-itself rule does not apply even though "/x/a/in"
        // begins with its path.
        QTest::newRow("a file into a folder beside it") << "/x/a" << "a" << "" << "/x/a/in" << QStringList{"/x/a/in/"}
                                                        << QStringList{} << C::Passed << "/x/a/in/a";
    }
    void checkChain()
    {
        QFETCH(QString, itemPath);
        QFETCH(QString, workingName);
        QFETCH(QString, extension);
        QFETCH(QString, saveFolder);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, earlierTargets);
        QFETCH(TargetCheck, check);
        QFETCH(QString, row);

        RunItem item;
        // A single "/" is not taken as a folder; "/f/x/" gives a folder item with path "/f/x".
        item.isFolder = itemPath.size() > 1 && itemPath.endsWith(QLatin1Char('/'));
        item.path = item.isFolder ? itemPath.chopped(1) : itemPath;
        // The name is the text after the last slash; for "/f/a.txt", slash is 2, so the name is
        // "a.txt" and the folder is "/f".
        const qsizetype slash = item.path.lastIndexOf(QLatin1Char('/'));
        item.name = item.path.mid(slash + 1);
        if (item.path != QLatin1String("/"))
            item.folder = slash == 0 ? QStringLiteral("/") : item.path.left(slash);
        // The item is put on the fake disk, so a target equal to its own path counts as existing.
        entries << (item.isFolder ? item.path + QLatin1Char('/') : item.path);

        TargetOptions options;
        // An empty column means the original location; "-" and real paths both give
        // originalLocation false, but only real paths set saveFolder.
        options.originalLocation = saveFolder.isEmpty();
        if (saveFolder != QLatin1String("-"))
            options.saveFolder = saveFolder;
        const Target target = checkTarget(item, WorkingName{workingName, extension}, options,
                                          fakeProbes(entries, earlierTargets));
        QCOMPARE(target.check, check);
        // Passing rows are compared with the success text, which depends on originalLocation;
        // every other check is compared with the error text.
        QCOMPARE(check == TargetCheck::Passed ? successRowText(target, options.originalLocation) : errorRowText(target),
                 row);
    }

    void folderWithin_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("within");
        // The rows show that containment is strict and case-sensitive: the folder itself, its
        // parent, a longer-named sibling and "/x/A/b" are not within "/x/a".
        QTest::newRow("child") << "/x/a/b" << "/x/a" << true;
        QTest::newRow("deeper") << "/x/a/b/c" << "/x/a" << true;
        QTest::newRow("the folder itself") << "/x/a" << "/x/a" << false;
        QTest::newRow("sibling with a longer name") << "/x/a-b" << "/x/a" << false;
        QTest::newRow("parent") << "/x" << "/x/a" << false;
        QTest::newRow("letter case counts") << "/x/A/b" << "/x/a" << false;
        // The root contains every other path, so "/x" is within "/".
        QTest::newRow("under the root") << "/x" << "/" << true;
    }
    void folderWithin()
    {
        QFETCH(QString, target);
        QFETCH(QString, source);
        QFETCH(bool, within);
        QCOMPARE(isFolderWithin(target, source), within);
    }

    // On the real disk: a save folder reached through a link that points into the source is
    // inside the source; a dangling link at the target exists.
    void onTheDisk()
    {
        // The temporary folder and everything made in it are removed when dir goes out of scope at
        // the end of the test.
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("src"));
        QVERIFY(QDir().mkpath(source + QStringLiteral("/sub")));
        // "out" is a link whose target is "src/sub", so a save folder given as "out" resolves
        // inside the source folder.
        QVERIFY(QFile::link(source + QStringLiteral("/sub"), dir.filePath(QStringLiteral("out"))));
        // "taken" points at "nowhere", which is never created, so it is a dangling link.
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("nowhere")), dir.filePath(QStringLiteral("taken"))));
        TargetProbes probes = diskProbes();
        // The disk probes are real, but no earlier targets are reported, so Duplicate cannot mask
        // the other checks.
        probes.isDupe = [](const QString&) { return false; };

        const RunItem folder{source, dir.path(), QStringLiteral("src"), true};
        // The target "out/copy" resolves through the link to "src/sub/copy", which is inside the
        // folder item "src".
        const Target inside = checkTarget(folder, WorkingName{QStringLiteral("copy"), {}},
                                          TargetOptions{false, dir.filePath(QStringLiteral("out"))}, probes);
        QCOMPARE(inside.check, TargetCheck::FolderWithinItself);

        const RunItem file{dir.filePath(QStringLiteral("a.txt")), dir.path(), QStringLiteral("a.txt"), false};
        // The item file must really exist on disk for the later checks.
        QVERIFY(testsupport::writeFile(file.path, "a"));
        // The name "taken" matches only the dangling link, and Exists is expected, so the link
        // itself counts as existing even though what it points to does not.
        QCOMPARE(checkTarget(file, WorkingName{QStringLiteral("taken"), {}}, TargetOptions{}, probes).check,
                 TargetCheck::Exists);
        // No entry is called "free", so this rename passes.
        QCOMPARE(checkTarget(file, WorkingName{QStringLiteral("free"), {}}, TargetOptions{}, probes).check,
                 TargetCheck::Passed);
        // A save folder that is a file is no save location.
        QCOMPARE(checkTarget(file, WorkingName{QStringLiteral("b"), {}}, TargetOptions{false, file.path}, probes).check,
                 TargetCheck::SaveLocationMissing);
    }
};

// QTEST_GUILESS_MAIN runs the tests without a GUI application, since no widget is used here.
QTEST_GUILESS_MAIN(tst_TargetChecks)
#include "tst_targetchecks.moc"
