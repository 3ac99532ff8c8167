// The rename run's reading of items and filter rows, and the name filters, as plain functions:
// an item's working name and extension, the parts of a row, and each filter applied to the
// working names of a few items in turn (they share the run's counter and date).

#include "TestFolders.h"
#include "ThreadTesting.h"

#include "engine/NameFilters.h"
#include "engine/RunItem.h"
#include "filters/FilterTypes.h"
#include "platform/Threads.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <limits>


using namespace engine;

namespace {

// The English captions of the filter types, as the rows of these tests are written.
qint32 typeOf(const QString& caption)
{
    // The position of each caption in this table is the code typeOf returns, so the order fixes
    // the codes these tests hand to applyNameFilter; the comparison ignores case, so "make lower
    // case" and "ADD NUMBERS" still match.
    static const char* const captions[] = {"Change Name", "Add numbers", "Replace text", "Remove Text",
                                           "Add prefix", "Add suffix", "Add date", "Change extension",
                                           "Make upper case", "Make lower case", "Make title case",
                                           "Audio tags", "Photo tags", "Clear Name"};
    // A linear scan over all 14 captions where the first match wins; for example "Make title case"
    // stops at code 10.
    for (qint32 code = 0; code < 14; ++code)
        if (caption.compare(QLatin1String(captions[code]), Qt::CaseInsensitive) == 0)
            return code;
    // Nothing matched, as for "Großbuchstaben"; applyNameFilter is also given ftNotFound directly
    // and must refuse it.
    return ftNotFound;
}

RunItem fileItem(const QString& name)
{
    // The path under "/fixture" need not exist: these items are only handed to splitItemName,
    // never looked up on disk.
    return RunItem{QStringLiteral("/fixture/") + name, QStringLiteral("/fixture"), name, false};
}

QString joined(const WorkingName& working)
{
    // The dot goes back only before a non-empty extension: "README" stays "README", "a.doc" with
    // its extension changed to "" becomes "a", and "notes." (its dot part of the name) stays
    // "notes.".
    return working.extension.isEmpty() ? working.name : working.name + QLatin1Char('.') + working.extension;
}

} // namespace

// Each slot with a matching _data slot runs once per row of that table, reading the row's columns
// through QFETCH.
class tst_NameFilters : public QObject {
    Q_OBJECT

private slots:
    void workingNameAndExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("workingName");
        QTest::addColumn<QString>("extension");
        // The last dot splits the name, so earlier dots stay in the working name.
        QTest::newRow("report.final.doc") << "report.final.doc" << false << "report.final" << "doc";
        // A trailing dot leaves an empty extension and stays in the name.
        QTest::newRow("notes.") << "notes." << false << "notes." << "";
        // A leading dot gives an empty working name and the rest as the extension.
        QTest::newRow(".profile") << ".profile" << false << "" << "profile";
        QTest::newRow("README") << "README" << false << "README" << "";
        // A folder is never split, whatever dots its name holds.
        QTest::newRow("folder Photos.2012") << "Photos.2012" << true << "Photos.2012" << "";
    }
    void workingNameAndExtension()
    {
        QFETCH(QString, name);
        QFETCH(bool, folder);
        QFETCH(QString, workingName);
        QFETCH(QString, extension);
        RunItem item = fileItem(name);
        item.isFolder = folder;
        const WorkingName working = splitItemName(item);
        QCOMPARE(working.name, workingName);
        QCOMPARE(working.extension, extension);

        // Written into strings that held a longer name, one of them shared with a text
        // outside, which keeps its own.
        const QString outside = QStringLiteral("a longer working name than any above");
        // The name starts out sharing its text with outside (Qt's implicit sharing), so writing
        // into it has to leave that text alone.
        WorkingName reused{outside, QStringLiteral("jpeg")};
        // The overload that writes into an existing WorkingName instead of returning a new one.
        splitItemName(item, reused);
        QCOMPARE(reused.name, workingName);
        QCOMPARE(reused.extension, extension);
        // The outside text is unchanged, so the write into reused did not reach the buffer it
        // shared.
        QCOMPARE(outside, QStringLiteral("a longer working name than any above"));
    }

    // The same answers by path and through the folder handles a run keeps.
    void resolvingARowsPath_data()
    {
        QTest::addColumn<bool>("throughHandles");
        QTest::newRow("by path") << false;
        QTest::newRow("through folder handles") << true;
    }
    void resolvingARowsPath()
    {
        QFETCH(bool, throughHandles);
        // One lookup serves every resolve in a row, so the handle overload also sees whatever it
        // kept from the paths resolved before.
        EntryLookup lookup;
        const auto resolve = [&](const QString& path) {
            return throughHandles ? resolveItem(path, lookup) : resolveItem(path);
        };
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("a.txt"));
        const QString folder = dir.filePath(QStringLiteral("Photos.2012"));
        const QString link = dir.filePath(QStringLiteral("dangling"));
        QVERIFY(testsupport::writeFile(file, "x"));
        QVERIFY(QDir().mkdir(folder));
        // The link points at "gone", which is never made, so it dangles.
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), link));

        const auto item = resolve(file);
        QVERIFY(item);
        QCOMPARE(item->name, QStringLiteral("a.txt"));
        // The folder is the parent's path without a trailing slash, here the temporary folder
        // itself.
        QCOMPARE(item->folder, dir.path());
        QVERIFY(!item->isFolder);
        // A trailing slash is accepted and dropped from the resolved path.
        const auto withSlash = resolve(folder + QStringLiteral("/"));
        QVERIFY(withSlash && withSlash->isFolder);
        QCOMPARE(withSlash->path, folder);
        QCOMPARE(withSlash->name, QStringLiteral("Photos.2012"));
        // A link is the item itself, even when nothing is at its end.
        const auto dangling = resolve(link);
        QVERIFY(dangling && !dangling->isFolder);
        // The root has no parent and no name of its own: both come back empty.
        const auto root = resolve(QStringLiteral("/"));
        QVERIFY(root && root->folder.isEmpty() && root->name.isEmpty());

        // Names beyond ASCII, and the longest name a file may have.
        for (const QString& name : {QStringLiteral("Ünïcødé 写真.jpg"), QString(255, QLatin1Char('n'))}) {
            // 255 characters is the longest single name common Linux file systems allow.
            QVERIFY(testsupport::writeFile(dir.filePath(name), "x"));
            const auto found = resolve(dir.filePath(name));
            QVERIFY(found && found->name == name);
        }

        // Each of these gives no item: a missing file, a relative path, an empty path, and paths
        // holding ".." or "." parts, even where ".." would reach an existing file.
        QVERIFY(!resolve(dir.filePath(QStringLiteral("missing.txt"))));
        QVERIFY(!resolve(QStringLiteral("a.txt")));
        QVERIFY(!resolve(QString()));
        QVERIFY(!resolve(folder + QStringLiteral("/../a.txt")));
        QVERIFY(!resolve(folder + QStringLiteral("/.")));
    }

    // A folder handle is trusted only while nothing else can have run: after forget(), and
    // after the worker has given up its turn, a renamed folder is gone from its old path.
    void folderHandlesAreDroppedWhenOtherWorkMayHaveRun()
    {
        QTemporaryDir dir;
        QVERIFY(QDir().mkdir(dir.filePath(QStringLiteral("A"))));
        QVERIFY(testsupport::writeFile(dir.filePath(QStringLiteral("A/f.txt")), "x"));
        const auto at = [&dir](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
        EntryLookup lookup;
        // The lookup first learns of "A" through a successful stat, before the folder is renamed
        // behind its back.
        QVERIFY(lookup.stat(at("A/f.txt"), STATX_TYPE));
        QVERIFY(::rename(QFile::encodeName(at("A")).constData(), QFile::encodeName(at("B")).constData()) == 0);
        // After forget() nothing it learned of "A" is used, so the old path fails.
        lookup.forget();
        QVERIFY(!lookup.stat(at("A/f.txt"), STATX_TYPE));

        // A zero slice makes the worker's yield hand its turn on; the normal 10 ms comes back
        // right after the worker ends, before any check can return early.
        platform::setTimeSlice(std::chrono::milliseconds(0));
        // Each flag starts opposite to what is expected, so a handler that never runs fails both
        // checks.
        bool beforeTurn = false;
        bool afterTurn = true;
        platform::Thread worker;
        worker.setRunHandler([&] {
            // Before its turn is given up the worker may still go through what the lookup knows of
            // "B".
            beforeTurn = lookup.stat(at("B/f.txt"), STATX_TYPE).has_value();
            ::rename(QFile::encodeName(at("B")).constData(), QFile::encodeName(at("C")).constData());
            // Giving up the turn means other work may have run, so the lookup must drop its folder
            // handles.
            platform::YieldToNextThread();
            // "B" is now "C", so the old path has to fail.
            afterTurn = lookup.stat(at("B/f.txt"), STATX_TYPE).has_value();
        });
        worker.Run();
        const bool ended = testsupport::threadEnds(worker);
        platform::setTimeSlice(std::chrono::milliseconds(10));
        QVERIFY(ended);
        QVERIFY(beforeTurn);
        QVERIFY(!afterTurn);
        // Shows that the rename inside the worker took place.
        QVERIFY(QFile::exists(at("C/f.txt")));
    }

    void rowParts()
    {
        QCOMPARE(filterRowParts(QStringLiteral("Make title case")), QStringList{QStringLiteral("Make title case")});
        // A trailing " > " leaves an empty last part rather than dropping it.
        QCOMPARE(filterRowParts(QStringLiteral("Add suffix > ")), (QStringList{"Add suffix", ""}));
        QCOMPARE(filterRowParts(QStringLiteral("Replace text > Find: IMG_ > Replace: Photo_")),
                 (QStringList{"Replace text", "Find: IMG_", "Replace: Photo_"}));
        // labelledValue takes the text after the first ": ".
        QCOMPARE(labelledValue(QStringLiteral("Start: 1")), QStringLiteral("1"));
        // The value ends at the next ": ", so "Find: a: b" gives "a".
        QCOMPARE(labelledValue(QStringLiteral("Find: a: b")), QStringLiteral("a"));
        // A label with nothing after it gives an empty string, which is not the same as no value.
        QCOMPARE(labelledValue(QStringLiteral("Find: ")), QString());
        // Without a space after the colon there is no value at all.
        QCOMPARE(labelledValue(QStringLiteral("Start:1")), std::nullopt);
        // The label itself is not checked, so any word before ": " will do.
        QCOMPARE(labelledValue(QStringLiteral("Startwert: 5")), QStringLiteral("5"));
    }

    // Each case runs its rows, in order, over the items in turn, as one run does.
    void filtersOverItems_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("expected");
        // %1 is the position: 1 puts the number after the name, 0 before it.
        const QString numbers131 = QStringLiteral("Add numbers > Start: 1 > Pad: 3 > Increment: 1 > Position: %1");
        QTest::newRow("upper case keeps the extension") << QStringList{"Make upper case"} << QStringList{"photo.jpg"}
                                                        << QStringList{"PHOTO.jpg"};
        // Only the working name changes case; the extension keeps "TXT".
        QTest::newRow("lower case") << QStringList{"make lower case"} << QStringList{"MiXeD.TXT"} << QStringList{"mixed.TXT"};
        // A word starts after a space or an underscore, but not after an apostrophe or a digit, so
        // "o'neil" becomes "O'neil" and "3rd" stays as it is; letters outside ASCII are
        // capitalised too.
        QTest::newRow("title case") << QStringList{"Make title case"}
                                    << QStringList{"the QUICK brown_fox o'neil 3rd.txt", "élan vital"}
                                    << QStringList{"The Quick Brown_Fox O'neil 3rd.txt", "Élan Vital"};
        // The search ignores case, and the replacement is written exactly as typed.
        QTest::newRow("replace ignoring case") << QStringList{"Replace text > Find: img > Replace: Photo"}
                                               << QStringList{"IMG_0001.jpg", "img-IMG"}
                                               << QStringList{"Photo_0001.jpg", "Photo-Photo"};
        // An empty Find value leaves the name unchanged instead of matching everywhere.
        QTest::newRow("replace with nothing to find") << QStringList{"Replace text > Find:  > Replace: x"}
                                                      << QStringList{"abc"} << QStringList{"abc"};
        // A Remove Text row has the text to remove as its bare second part, with no label.
        QTest::newRow("remove text") << QStringList{"Remove Text > _"} << QStringList{"a_b_c"} << QStringList{"abc"};
        // Replacement goes left to right and never rescans what it wrote: "banana" becomes
        // "b"+"aa"+"n"+"aa"+"n"+"aa".
        QTest::newRow("a replacement holding the search is not searched again")
            << QStringList{"Replace text > Find: A > Replace: aa"} << QStringList{"banana", "Ab"}
            << QStringList{"baanaanaa", "aab"};
        // "bcabcBC.bc" splits into "bcabcBC" and "bc"; each "bc" in the name, whatever its case,
        // becomes "x", giving "xaxx", while the extension "bc" is left alone.
        QTest::newRow("shorter replacements, at both ends")
            << QStringList{"Replace text > Find: bc > Replace: x"} << QStringList{"bcabcBC.bc", "bcbcb"}
            << QStringList{"xaxx.bc", "xxb"};
        // "a-b-x.txt" loses its dashes to give "abx", so "-x" is no longer found, and removing
        // "ab" leaves "x"; "abab" ends as an empty name with no extension.
        QTest::newRow("remove, then replace, in one run")
            << QStringList{"Remove Text > -", "Replace text > Find: -x > Replace: y", "Replace text > Find: ab > Replace: "}
            << QStringList{"a-b-x.txt", "abab"} << QStringList{"x.txt", ""};
        // The parts are split only at " > ", so the spaces around " new " are kept.
        QTest::newRow("prefix and suffix keep blanks")
            << QStringList{"Add prefix >  new ", "Add suffix > !"} << QStringList{"x.txt"} << QStringList{" new x!.txt"};
        QTest::newRow("numbers after") << QStringList{numbers131.arg(1)} << QStringList{"a.txt", "b.txt", "c.txt"}
                                       << QStringList{"a001.txt", "b002.txt", "c003.txt"};
        QTest::newRow("numbers before") << QStringList{numbers131.arg(0)} << QStringList{"a.txt", "b.txt", "c.txt"}
                                        << QStringList{"001a.txt", "002b.txt", "003c.txt"};
        // A start of 0 is used as given and is not taken for a missing value.
        QTest::newRow("start 0 gives 0") << QStringList{"Add numbers > Start: 0 > Pad: 1 > Increment: 1 > Position: 1"}
                                         << QStringList{"a", "b"} << QStringList{"a0", "b1"};
        // Pad is a minimum width: 100 needs three digits and gets them.
        QTest::newRow("pad never shortens") << QStringList{"Add numbers > Start: 99 > Pad: 2 > Increment: 1 > Position: 1"}
                                            << QStringList{"a", "b"} << QStringList{"a99", "b100"};
        QTest::newRow("increment 0") << QStringList{"Add numbers > Start: 7 > Pad: 1 > Increment: 0 > Position: 1"}
                                     << QStringList{"a", "b", "c"} << QStringList{"a7", "b7", "c7"};
        // Each row takes the next value of the one counter, so the first item gets 1 and 2 and the
        // second 3 and 4.
        QTest::newRow("two number rows share the counter")
            << QStringList{"Add numbers > Start: 1 > Pad: 1 > Increment: 1 > Position: 1",
                           "Add numbers > Start: 1 > Pad: 1 > Increment: 1 > Position: 1"}
            << QStringList{"a", "b"} << QStringList{"a12", "b34"};
        // With Start -5 the first item gets -1 and the next 0.
        QTest::newRow("a lower start leaves the counter at -1")
            << QStringList{"Add numbers > Start: -5 > Pad: 0 > Increment: 1 > Position: 1"} << QStringList{"a", "b"}
            << QStringList{"a-1", "b0"};
        // The zeros that pad -1 to three characters go before its minus sign.
        QTest::newRow("zeros go before a minus sign")
            << QStringList{"Add numbers > Start: -5 > Pad: 3 > Increment: 1 > Position: 0"} << QStringList{"a"}
            << QStringList{"0-1a"};
        // The padded number is capped at 255 characters: 253 zeros and "42".
        QTest::newRow("a pad stops at 255 characters")
            << QStringList{"Add numbers > Start: 42 > Pad: 1000 > Increment: 1 > Position: 1"} << QStringList{"a"}
            << QStringList{QLatin1Char('a') + QString(253, QLatin1Char('0')) + QStringLiteral("42")};
        // 2147483646 plus 1000 would overflow a 32-bit int, so the counter stays at 2147483647
        // instead of wrapping.
        QTest::newRow("the counter stops at the largest 32-bit value")
            << QStringList{"Add numbers > Start: 2147483646 > Pad: 0 > Increment: 1000 > Position: 1"}
            << QStringList{"a", "b"} << QStringList{"a2147483646", "b2147483647"};
        QTest::newRow("change name, then numbers") << QStringList{"Change Name > Holiday",
                                                                  "Add numbers > Start: 1 > Pad: 2 > Increment: 1 > Position: 1"}
                                                   << QStringList{"x.jpg", "y.jpg"} << QStringList{"Holiday01.jpg", "Holiday02.jpg"};
        // Clear Name empties the working name, so the number before it is all that is left.
        QTest::newRow("clear name, then numbers") << QStringList{"Clear Name", "Add numbers > Start: 1 > Pad: 1 > Increment: 1 > Position: 0"}
                                                  << QStringList{"x.jpg", "y.jpg"} << QStringList{"1.jpg", "2.jpg"};
        // An item with no extension is given one.
        QTest::newRow("change extension") << QStringList{"Change extension > txt"} << QStringList{"README", "a.doc"}
                                          << QStringList{"README.txt", "a.txt"};
        QTest::newRow("empty extension") << QStringList{"Change extension > "} << QStringList{"a.doc"} << QStringList{"a"};
        // With Type 3 the Date part is written as typed, and the Format is not applied to it.
        QTest::newRow("custom date after the name")
            << QStringList{"Add date > Type: 3 > Position: 1 > Format: DD/MM > Date: 2012-09-27"} << QStringList{"photo"}
            << QStringList{"photo2012-09-27"};
        // Type 0 takes the first ItemDates function, giving 2012-09-24.
        QTest::newRow("creation year") << QStringList{"Add date > Type: 0 > Position: 1 > Format: YYYY > Date: "}
                                       << QStringList{"photo"} << QStringList{"photo2012"};
        // Characters that are not date fields are copied through, so ".YYYY" gives ".2012".
        QTest::newRow("creation year with its own separator")
            << QStringList{"Add date > Type: 0 > Position: 1 > Format: .YYYY > Date: "} << QStringList{"photo"}
            << QStringList{"photo.2012"};
        // Type 1 takes the second ItemDates function, 2013-02-03 04:05:06, and Position 0 puts it
        // before the name.
        QTest::newRow("modification date before the name")
            << QStringList{"Add date > Type: 1 > Position: 0 > Format: YYYY-MM-DD hh-mm-ss. > Date: "}
            << QStringList{"a.jpg"} << QStringList{"2013-02-03 04-05-06.a.jpg"};
        // Type 2 uses run.runDate, 10:20:30, the same for every item.
        QTest::newRow("today is the same for every item")
            << QStringList{"Add date > Type: 2 > Position: 1 > Format: hh-mm-ss > Date: "} << QStringList{"a", "b"}
            << QStringList{"a10-20-30", "b10-20-30"};
        // A position other than 0 or 1 adds nothing, yet the filter still returns true.
        QTest::newRow("another position adds nothing")
            << QStringList{"Add date > Type: 2 > Position: 2 > Format: YYYY > Date: "} << QStringList{"a"}
            << QStringList{"a"};
    }
    void filtersOverItems()
    {
        QFETCH(QStringList, rows);
        QFETCH(QStringList, items);
        QFETCH(QStringList, expected);
        RunValues run;
        run.runDate = QDateTime(QDate(2020, 1, 2), QTime(10, 20, 30));
        // The creation and modification dates come from these functions, so the date rows need no
        // real files.
        const ItemDates dates{[] { return QDateTime(QDate(2012, 9, 24), QTime(8, 0)); },
                              [] { return QDateTime(QDate(2013, 2, 3), QTime(4, 5, 6)); }};
        // As a run does: each row taken apart once, and every item worked on in the same
        // strings.
        std::vector<FilterRow> filterRows;
        for (const QString& row : rows)
            filterRows.emplace_back(filterRowParts(row));
        QStringList names;
        // A single WorkingName is reused, and splitItemName writes each item over the one before.
        WorkingName working;
        for (const QString& name : items) {
            splitItemName(fileItem(name), working);
            for (const FilterRow& row : filterRows)
                QVERIFY2(applyNameFilter(typeOf(row.parts.at(0)), row, working, run, dates), qPrintable(row.parts.at(0)));
            names << joined(working);
        }
        QCOMPARE(names, expected);
    }

    // A row that lacks a part its filter reads changes nothing, the counter included.
    void rowsMissingAPartChangeNothing_data()
    {
        QTest::addColumn<QString>("row");
        QTest::newRow("change name without its name") << "Change Name";
        QTest::newRow("numbers without their position") << "Add numbers > Start: 1 > Pad: 3 > Increment: 1";
        // "Position 1" has no ": ", so its value counts as missing.
        QTest::newRow("a labelled part without its separator") << "Add numbers > Start: 1 > Pad: 3 > Increment: 1 > Position 1";
        QTest::newRow("replace without its replacement") << "Replace text > Find: a";
        QTest::newRow("custom date without its date") << "Add date > Type: 3 > Position: 1 > Format: YYYY";
        QTest::newRow("date without its format") << "Add date > Type: 2 > Position: 1";
    }
    void rowsMissingAPartChangeNothing()
    {
        QFETCH(QString, row);
        RunValues run;
        run.runDate = QDateTime::currentDateTime();
        // A counter of 5 shows whether a refused row took a number.
        run.counter = 5;
        WorkingName working{QStringLiteral("abc"), QStringLiteral("txt")};
        const QStringList parts = filterRowParts(row);
        // An empty ItemDates is enough, since every one of these rows is refused before any date
        // is read.
        QVERIFY(!applyNameFilter(typeOf(parts.at(0)), parts, working, run, ItemDates{}));
        QCOMPARE(working.name, QStringLiteral("abc"));
        QCOMPARE(working.extension, QStringLiteral("txt"));
        QCOMPARE(run.counter, 5);
        // An unknown type is refused even when the row's parts are complete.
        QVERIFY(!applyNameFilter(ftNotFound, parts, working, run, ItemDates{}));
    }

    void itemDatesComeFromTheEntry()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("dated.txt"));
        QVERIFY(testsupport::writeFile(path, "x"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const QDateTime stamp(QDate(2012, 9, 24), QTime(8, 30, 15));
        // The file has to be open for setFileTime to set its modification time.
        QVERIFY(file.setFileTime(stamp, QFileDevice::FileModificationTime));
        file.close();
        // The time comes back to the second, as it was set.
        QCOMPARE(itemModificationDate(path), stamp);
        // The creation date is only checked for validity, since it is whatever the file system
        // recorded at the write.
        QVERIFY(itemCreationDate(path).isValid());
        // A missing path gives an invalid date instead of an error.
        QVERIFY(!itemModificationDate(dir.filePath(QStringLiteral("missing"))).isValid());
    }
};

// Runs the slots under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(tst_NameFilters)
#include "tst_namefilters.moc"
