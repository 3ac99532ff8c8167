// The checked removal on the file systems users have: an entry is looked at under its own name
// and left untouched unless it is the recorded one, unchanged; one that proves another only once
// it is set aside goes back under its name, also where the file system has neither a rename that
// refuses a taken name nor second names (exFAT and FAT through FUSE), or stays aside where that
// name is taken again; a folder goes only once it is found empty, under its name and where it
// was set aside (FAT through FUSE loses what a folder holds when it renames it); an untouched
// entry goes there although a rename moves its modification time. On a full disk, or over a
// quota, that refuses the name it would be set aside under, it is checked and removed under its
// own name. A file with a copy to compare goes only with its copy's very bytes. One that its
// set-aside leaves under both names is told with its second name. A file's other name, met after
// the walk removed one, is compared with the status change that removal made itself. A folder its owner may neither
// read nor search is opened to her without /proc. The other file systems are small ones of the
// test's own (root alone; skipped where they cannot be mounted).

#include "ChildProcess.h"
#include "DiskEntries.h"
#include "EditorSave.h"
#include "ScratchFileSystem.h"
#include "TestFolders.h"
#include "TightFolder.h"
#include "Unprivileged.h"

#include "fs/CallSeams.h"
#include "fs/CheckedRemoval.h"
#include "fs/FileDescriptor.h"
#include "fs/NoReplaceRename.h"
#include "fs/VolumeKind.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using fs::RemovalOutcome;

namespace {

using testsupport::native;

// The entry as a removal records it: which entry it is and, for a file, its length and time.
std::optional<fs::RecordedEntry> recordOf(const QString& path)
{
    struct stat status {};
    fs::EntryIdentity identity;
    if (!fs::readEntry(AT_FDCWD, native(path).constData(), status, identity))
        return std::nullopt;
    fs::RecordedEntry recorded{identity, std::nullopt};
    if (!S_ISDIR(status.st_mode))
        recorded.unchanged = fs::RecordedEntry::Contents{status.st_size, status.st_mtim, status.st_ctim};
    return recorded;
}

// The copy of an entry, at path, as a removal takes it: in the folder of copies the removal is
// given, the very entry the copy made there, with its length; sameBytes: whether the entry goes
// only with its bytes.
std::optional<fs::CopyOfEntry> copyOf(const QString& path, bool sameBytes = true)
{
    struct stat status {};
    fs::EntryIdentity identity;
    if (!fs::readEntry(AT_FDCWD, native(path).constData(), status, identity))
        return std::nullopt;
    return fs::CopyOfEntry{native(QFileInfo(path).fileName()), identity, status.st_size, sameBytes};
}

struct stat statusOf(const QString& path)
{
    struct stat st {};
    ::lstat(native(path).constData(), &st);
    return st;
}

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Makes the file at path immutable, or mutable again: nobody may then remove any of its names.
// False where the file system or the user may not (root alone).
bool setImmutable(const QString& path, bool immutable)
{
    const fs::FileDescriptor file(::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    int flags = 0;
    if (!file.valid() || ::ioctl(file.get(), FS_IOC_GETFLAGS, &flags) != 0)
        return false;
    flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    return ::ioctl(file.get(), FS_IOC_SETFLAGS, &flags) == 0;
}

} // namespace

class tst_CheckedRemoval : public QObject {
    Q_OBJECT

    // The file systems the rows remove from, by what they are: "exFAT through FUSE" (neither the
    // no-replace rename nor a second name for a file), "fusefat" (whose rename moves a file's
    // modification time and whose removal of a folder takes what it holds) and "full ext4".
    testsupport::ScratchFileSystems fileSystems{{
        {QStringLiteral("exFAT through FUSE"),
         {.type = QStringLiteral("exfat"), .mountType = QStringLiteral("exfat-fuse")}},
        {QStringLiteral("full ext4"),
         {.type = QStringLiteral("ext4"), .makeArguments = {"-q", "-m", "0", "-b", "4096", "-I", "256"}}},
    }};
    std::unique_ptr<QTemporaryDir> temporary;

    QString rowFolder(const QString& kind)
    {
        if (kind.isEmpty()) {
            temporary = std::make_unique<QTemporaryDir>();
            return temporary->isValid() ? temporary->path() : QString();
        }
        return fileSystems.rowFolder(kind);
    }

private slots:
    void cleanup()
    {
        fs::setRemovalLookedCall({});
        fs::setRemovalCheckedCall({});
        fs::setNoReplaceRenameCall({});
        temporary.reset();
    }

    void cleanupTestCase() { fileSystems.clear(); }

    // What another program does while an entry is removed, and what becomes of it: the entry is
    // "photo.jpg" (version 1), or the folder "album" holding "a.txt".
    //   nothing                      the entry goes, and nothing is left aside;
    //   saved over before the look   the newer version stays untouched: never renamed, its
    //                                status unchanged;
    //   saved over after the look    the newer version, set aside in its place, goes back;
    //   ...and its name taken again  it stays aside, with the name it was set aside under;
    //   written to after the look    it is kept, set aside and given its name back, with what
    //                                was written (not on fusefat, see below);
    //   rewritten as long after the look  the same, where only its modification time shows it;
    //   saved into before the look   the folder holds a new file: it stays untouched, with it;
    //   saved into after the look    the folder, set aside, holds a new file: it goes back with it
    //                                (not on FAT through FUSE, whose rename of a folder loses
    //                                what it holds: there only the look keeps it).
    void removalLeavesWhatIsNotTheRecordedEntry_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("meanwhile");
        for (const char* kind : {"", "exFAT through FUSE", "fusefat"}) {
            for (const char* meanwhile : {"nothing", "saved over before the look", "saved over after the look",
                                          "saved over after the look, and its name taken again", "written to after the look",
                                          "rewritten as long after the look", "nothing, a folder",
                                          "saved into before the look", "saved into after the look"}) {
                // fusefat shows a write made through another descriptor in a file's status only
                // later: a removal there compares the bytes with the copy (a removal given none, as
                // these rows, cannot tell; the file that is to go is given its copy).
                if (QByteArray(kind) == "fusefat"
                    && (QByteArray(meanwhile) == "saved into after the look" || QByteArray(meanwhile).startsWith("written to")
                        || QByteArray(meanwhile).startsWith("rewritten")))
                    continue;
                QTest::addRow("%s, %s", *kind ? kind : "the temporary folder", meanwhile)
                    << QString::fromLatin1(kind) << QString::fromLatin1(meanwhile);
            }
        }
    }
    void removalLeavesWhatIsNotTheRecordedEntry()
    {
        QFETCH(QString, kind);
        QFETCH(QString, meanwhile);
        const QString folder = rowFolder(kind);
        if (folder.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(kind)));
        const bool folderEntry = meanwhile.endsWith(QLatin1String("a folder")) || meanwhile.startsWith(QLatin1String("saved into"));
        const QString name = folderEntry ? QStringLiteral("album") : QStringLiteral("photo.jpg");
        const QString path = folder + QLatin1Char('/') + name;
        QVERIFY(testsupport::writeFile(folderEntry ? path + QStringLiteral("/a.txt") : path, "version 1"));
        if (folderEntry)
            QVERIFY(QFile::remove(path + QStringLiteral("/a.txt")));
        // Long ago, so that a rewrite within the clock's tick of its making shows in its time.
        const struct timespec old[2] = {{1500000000, 0}, {1500000000, 0}};
        if (meanwhile.startsWith(QLatin1String("rewritten")))
            QCOMPARE(::utimensat(AT_FDCWD, native(path).constData(), old, 0), 0);
        const std::optional<fs::RecordedEntry> recorded = recordOf(path);
        QVERIFY(recorded);
        const fs::FileDescriptor parent(::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        QVERIFY(parent.valid());

        if (meanwhile == QLatin1String("saved over before the look"))
            QVERIFY(testsupport::saveOver(parent.get(), native(name), "version 2"));
        if (meanwhile == QLatin1String("saved into before the look"))
            QVERIFY(testsupport::writeFile(path + QStringLiteral("/new.txt"), "new"));
        const bool beforeTheLook = meanwhile.endsWith(QLatin1String("before the look"));
        const struct stat before = statusOf(path);
        int looks = 0;
        int checks = 0;
        fs::setRemovalLookedCall([&](int at, const QByteArray& entry, bool isRecorded) {
            ++looks;
            QCOMPARE(isRecorded, meanwhile != QLatin1String("saved over before the look"));
            if (meanwhile.startsWith(QLatin1String("saved over after the look")))
                QVERIFY(testsupport::saveOver(at, entry, "version 2"));
            if (meanwhile == QLatin1String("saved into after the look"))
                QVERIFY(testsupport::writeFile(path + QStringLiteral("/new.txt"), "new"));
            if (meanwhile == QLatin1String("written to after the look")) {
                QFile file(path);
                QVERIFY(file.open(QIODevice::Append) && file.write(" and 2") == 6);
            }
            if (meanwhile == QLatin1String("rewritten as long after the look")) {
                const fs::FileDescriptor file(::open(native(path).constData(), O_WRONLY | O_CLOEXEC));
                QVERIFY(file.valid() && ::pwrite(file.get(), "VERSION", 7, 0) == 7);
            }
        });
        fs::setRemovalCheckedCall([&](int at, const QByteArray& entry, bool isRecorded) {
            ++checks;
            if (meanwhile.endsWith(QLatin1String("taken again")))
                QVERIFY(testsupport::saveOver(at, entry, "version 3"));
            QCOMPARE(isRecorded, !meanwhile.startsWith(QLatin1String("saved over"))
                                     && !meanwhile.contains(QLatin1String("written")));
        });
        fs::FolderWalk walk(native(folder));
        QVERIFY(walk.valid());
        // fusefat's rename stamps the time of the rename on the file it renames, to its clock's
        // two seconds: a set-aside that falls into the next tick after the file's last write
        // moves its modification time, and only its bytes then tell that it is untouched. There
        // the file that is to go is given its copy to compare, as every removal of a source on a
        // FUSE volume is.
        QTemporaryDir copies;
        QVERIFY(copies.isValid());
        std::optional<fs::CopyOfEntry> copy;
        std::optional<fs::FolderWalk> copyWalk;
        if (kind == QLatin1String("fusefat") && meanwhile == QLatin1String("nothing")) {
            QVERIFY(testsupport::writeFile(copies.filePath(name), "version 1"));
            copy = copyOf(copies.filePath(name));
            copyWalk.emplace(native(copies.path()));
            QVERIFY(copy && copyWalk->valid());
        }
        const RemovalOutcome outcome =
            walk.remove(native(name), *recorded, copy, copyWalk ? &*copyWalk : nullptr);
        QCOMPARE(looks, 1);
        QCOMPARE(checks, beforeTheLook ? 0 : 1);

        QStringList left = entriesOf(folder);
        if (meanwhile.startsWith(QLatin1String("nothing"))) {
            QCOMPARE(outcome.what, RemovalOutcome::Removed);
            QCOMPARE(left, QStringList());
        } else if (beforeTheLook) {
            QCOMPARE(outcome.what, RemovalOutcome::Kept);
            QCOMPARE(outcome.why, folderEntry ? RemovalOutcome::NotEmpty : RemovalOutcome::Changed);
            const struct stat after = statusOf(path);
            QCOMPARE(after.st_ino, before.st_ino);
            QCOMPARE(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
            QCOMPARE(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
            QCOMPARE(left, QStringList{name});
        } else if (meanwhile.endsWith(QLatin1String("taken again"))) {
            QCOMPARE(outcome.what, RemovalOutcome::SetAside);
            QCOMPARE(outcome.why, RemovalOutcome::Changed);
            QCOMPARE(outcome.nameError, EEXIST);
            QVERIFY(QString::fromLatin1(outcome.asideName).contains(QRegularExpression(QStringLiteral("^aside-[0-9a-f]{16}$"))));
            QCOMPARE(testsupport::readFile(path), QByteArray("version 3"));
            QCOMPARE(testsupport::readFile(folder + QLatin1Char('/') + QString::fromLatin1(outcome.asideName)), QByteArray("version 2"));
            left.removeOne(QString::fromLatin1(outcome.asideName));
            QCOMPARE(left, QStringList{name});
        } else if (meanwhile.contains(QLatin1String("written"))) {
            QCOMPARE(outcome.what, RemovalOutcome::Kept);
            QCOMPARE(outcome.why, RemovalOutcome::Changed);
            QCOMPARE(testsupport::readFile(path),
                     QByteArray(meanwhile.startsWith(QLatin1String("rewritten")) ? "VERSION 1" : "version 1 and 2"));
            QCOMPARE(statusOf(path).st_ino, before.st_ino);
            QCOMPARE(left, QStringList{name});
        } else if (meanwhile == QLatin1String("saved over after the look")) {
            QCOMPARE(outcome.what, RemovalOutcome::Kept);
            QCOMPARE(outcome.why, RemovalOutcome::Changed);
            QCOMPARE(testsupport::readFile(path), QByteArray("version 2"));
            QCOMPARE(left, QStringList{name});
        } else {
            QCOMPARE(outcome.what, RemovalOutcome::Kept);
            QCOMPARE(outcome.why, RemovalOutcome::NotEmpty);
            QCOMPARE(testsupport::readFile(path + QStringLiteral("/new.txt")), QByteArray("new"));
            QCOMPARE(left, QStringList{name});
        }
    }

    // A folder's entries removed together: each is looked at in the order given, and each
    // outcome is its own entry's, whatever the others met (removed, saved over, already gone,
    // a folder that holds something).
    void entriesRemovedTogetherKeepTheirOwnOutcomes()
    {
        const QString folder = rowFolder({});
        QVERIFY(!folder.isEmpty());
        const QStringList names{"b.jpg", "a.jpg", "gone.jpg", "album", "c.jpg"};
        std::vector<fs::FolderWalk::Entry> entries;
        for (const QString& name : names) {
            const QString path = folder + QLatin1Char('/') + name;
            QVERIFY(testsupport::writeFile(name == QLatin1String("album") ? path + QStringLiteral("/in.txt") : path, "1"));
            const std::optional<fs::RecordedEntry> recorded = recordOf(path);
            QVERIFY(recorded);
            entries.push_back({native(name), *recorded, std::nullopt});
        }
        QVERIFY(QFile::remove(folder + QStringLiteral("/gone.jpg")));
        const fs::FileDescriptor parent(::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        QVERIFY(parent.valid());
        QVERIFY(testsupport::saveOver(parent.get(), "a.jpg", "version 2"));
        QList<QByteArray> looked;
        fs::setRemovalLookedCall([&](int, const QByteArray& entry, bool) { looked << entry; });

        fs::FolderWalk walk(native(folder));
        QVERIFY(walk.valid());
        const std::vector<RemovalOutcome> outcomes = walk.removeEach(entries);
        QCOMPARE(looked, (QList<QByteArray>{"b.jpg", "a.jpg", "album", "c.jpg"}));
        QCOMPARE(outcomes.size(), size_t(5));
        QCOMPARE(outcomes[0].what, RemovalOutcome::Removed);
        QCOMPARE(outcomes[1].what, RemovalOutcome::Kept);
        QCOMPARE(outcomes[1].why, RemovalOutcome::Changed);
        QCOMPARE(outcomes[2].what, RemovalOutcome::Gone);
        QCOMPARE(outcomes[3].what, RemovalOutcome::Kept);
        QCOMPARE(outcomes[3].why, RemovalOutcome::NotEmpty);
        QCOMPARE(outcomes[4].what, RemovalOutcome::Removed);
        QCOMPARE(entriesOf(folder), (QStringList{"a.jpg", "album"}));
        QCOMPARE(testsupport::readFile(folder + QStringLiteral("/a.jpg")), QByteArray("version 2"));
    }

    // A file under two names, both removed by one walk: the removal of the first name moves the
    // file's status-change time itself. A copied source's second name goes only with its copy's
    // bytes, and as the look under the first name found it all else: where another program
    // changes the file (its bits) between the check of the first name, set aside, and its unlink,
    // that change is not the removal's own, and the second name stays; so does one given no copy
    // to compare. What a failed copy made goes under both names, proven the entry made by its
    // handle, or where nothing finer tells it, by the status change that the unlink of its first
    // name gave it. Another program's file of two names saved under the first name stays, and
    // tells nothing of the second, which goes as the entry made.
    void otherNameOfAFileIsJudgedByItsFirstNamesRemoval_data()
    {
        // "copied source", "copied source without a copy", "made" or "made, its status change alone"
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("meanwhile"); // "", "bits changed" or "another file under the first name"
        QTest::addColumn<QStringList>("left");
        QTest::newRow("a copied source") << "copied source" << "" << QStringList{};
        QTest::newRow("a copied source, its bits changed before its first name's unlink")
            << "copied source" << "bits changed" << QStringList{"c.jpg"};
        QTest::newRow("a copied source without a copy to compare")
            << "copied source without a copy" << "" << QStringList{"c.jpg"};
        QTest::newRow("what a failed copy made") << "made" << "" << QStringList{};
        QTest::newRow("what a failed copy made, told by its status change alone")
            << "made, its status change alone" << "" << QStringList{};
        QTest::newRow("what a failed copy made, another file of two names under its first name")
            << "made" << "another file under the first name" << QStringList{"a.jpg", "y.jpg"};
    }
    void otherNameOfAFileIsJudgedByItsFirstNamesRemoval()
    {
        QFETCH(QString, record);
        QFETCH(QString, meanwhile);
        QFETCH(QStringList, left);
        const QString folder = rowFolder({});
        QVERIFY(!folder.isEmpty());
        const QString items = folder + QStringLiteral("/items");
        const QString copy = folder + QStringLiteral("/copies/copy.jpg");
        QVERIFY(testsupport::writeFile(items + QStringLiteral("/a.jpg"), "photo"));
        QCOMPARE(::link(native(items + QStringLiteral("/a.jpg")).constData(),
                        native(items + QStringLiteral("/c.jpg")).constData()), 0);
        QVERIFY(testsupport::writeFile(copy, "photo"));
        const std::optional<fs::CopyOfEntry> copied = copyOf(copy);
        QVERIFY(copied);
        const bool made = record.startsWith(QLatin1String("made"));
        std::vector<fs::FolderWalk::Entry> entries;
        for (const char* name : {"a.jpg", "c.jpg"}) {
            std::optional<fs::RecordedEntry> recorded = recordOf(items + QLatin1Char('/') + name);
            QVERIFY(recorded);
            if (made) {
                recorded->unchanged.reset();
                recorded->needsProof = true;
            }
            if (record == QLatin1String("made, its status change alone")) {
                recorded->identity.handle.reset();
                recorded->identity.born = {};
                recorded->identity.lastOwnChange = statusOf(items + QLatin1Char('/') + name).st_ctim;
            }
            const bool withCopy = record == QLatin1String("copied source");
            entries.push_back({name, *recorded, withCopy ? copied : std::nullopt});
        }
        if (meanwhile == QLatin1String("another file under the first name")) {
            QVERIFY(testsupport::writeFile(items + QStringLiteral("/new.jpg"), "another"));
            QCOMPARE(::link(native(items + QStringLiteral("/new.jpg")).constData(),
                            native(items + QStringLiteral("/y.jpg")).constData()), 0);
            QCOMPARE(::rename(native(items + QStringLiteral("/new.jpg")).constData(),
                              native(items + QStringLiteral("/a.jpg")).constData()), 0);
        }
        // Past a tick of the clock, so that the removal's own change shows.
        QTest::qSleep(20);
        bool chmodded = false;
        fs::setRemovalCheckedCall([&](int parent, const QByteArray& entry, bool) {
            if (meanwhile == QLatin1String("bits changed") && entry == "a.jpg")
                chmodded = ::fchmodat(parent, "c.jpg", 0640, 0) == 0;
        });

        fs::FolderWalk walk(native(items));
        fs::FolderWalk copies(native(QFileInfo(copy).path()));
        QVERIFY(walk.valid() && copies.valid());
        const std::vector<RemovalOutcome> outcomes = walk.removeEach(entries, &copies);
        QCOMPARE(chmodded, meanwhile == QLatin1String("bits changed"));
        QCOMPARE(outcomes.size(), size_t(2));
        QCOMPARE(entriesOf(items), left);
        for (size_t i = 0; i < outcomes.size(); ++i) {
            const bool stays = left.contains(QString::fromLatin1(entries[i].name));
            QCOMPARE(outcomes[i].what, stays ? RemovalOutcome::Kept : RemovalOutcome::Removed);
            if (stays)
                QCOMPARE(outcomes[i].why, RemovalOutcome::Changed);
        }
        if (chmodded)
            QCOMPARE(statusOf(items + QStringLiteral("/c.jpg")).st_mode & 07777, mode_t(0640));
        if (left.contains(QStringLiteral("a.jpg")))
            QCOMPARE(testsupport::readFile(items + QStringLiteral("/a.jpg")), QByteArray("another"));
    }

    // A folder that cannot be listed is not known to be empty: it stays, untouched, for the
    // system's refusal in its own words, not as one that holds something: one its user may not
    // read (as a plain user), and one whose listing finds no descriptor free.
    void folderThatCannotBeListedStaysForTheRefusal_data()
    {
        QTest::addColumn<int>("refusal");
        QTest::newRow("permission denied") << EACCES;
        QTest::newRow("too many open files") << EMFILE;
    }
    void folderThatCannotBeListedStaysForTheRefusal()
    {
        QFETCH(int, refusal);
        const QString folder = rowFolder(QString());
        QCOMPARE(::chmod(native(folder).constData(), 0777), 0);
        const QString album = folder + QStringLiteral("/album");
        QVERIFY(QDir().mkpath(album));
        const std::optional<fs::RecordedEntry> recorded = recordOf(album);
        QVERIFY(recorded);
        const struct stat before = statusOf(album);
        // 0 where the removal kept the folder for the refusal, else what it did.
        const auto removal = [&] {
            fs::FolderWalk walk(native(folder));
            const RemovalOutcome outcome = walk.remove("album", *recorded);
            const bool kept = outcome.what == RemovalOutcome::Kept && outcome.why == RemovalOutcome::Refused
                              && outcome.error == refusal;
            return kept ? 0 : 1 + int(outcome.what) * 16 + int(outcome.why);
        };
        int removed = -1;
        if (refusal == EACCES) {
            QCOMPARE(::chmod(native(album).constData(), 0300), 0);
            // Root reads every folder: there the removal acts as a plain user.
            removed = ::geteuid() == 0 ? testsupport::runAs(testsupport::nobodyId, testsupport::nobodyId, {}, removal)
                                       : testsupport::inChild(removal);
            QCOMPARE(::chmod(native(album).constData(), 0755), 0);
        } else {
            removed = testsupport::inChild([&] {
                // Every descriptor but the three taken before the listing: the walk's of the
                // folder, the removal's own of it, and its hold on the entry.
                const struct rlimit few {64, 64};
                if (::setrlimit(RLIMIT_NOFILE, &few) != 0)
                    return 254;
                std::vector<int> taken;
                for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
                    taken.push_back(fd);
                for (int freed = 0; freed < 3 && !taken.empty(); ++freed) {
                    ::close(taken.back());
                    taken.pop_back();
                }
                return removal();
            });
        }
        QCOMPARE(removed, 0);
        QCOMPARE(entriesOf(folder), QStringList{QStringLiteral("album")});
        QCOMPARE(statusOf(album).st_ino, before.st_ino);
    }

    // A full ext4 disk refuses a new name in a folder whose listing has no room for it, while a
    // removal needs none: the entry is checked and removed under its own name. A file, and an
    // empty folder.
    void fullDiskRemovesUnderItsOwnName_data()
    {
        QTest::addColumn<bool>("folderEntry");
        QTest::newRow("file") << false;
        QTest::newRow("folder") << true;
    }
    void fullDiskRemovesUnderItsOwnName()
    {
        QFETCH(bool, folderEntry);
        const QString folder = fileSystems.rowFolder(QStringLiteral("full ext4"));
        if (folder.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(QStringLiteral("full ext4"))));
        const QString tight = folder + QStringLiteral("/tight");
        const QString path = tight + QStringLiteral("/entry");
        QVERIFY(QDir().mkpath(tight));
        if (folderEntry)
            QVERIFY(QDir().mkpath(path));
        else
            QVERIFY(testsupport::writeFile(path, QByteArray(8192, 'e')));
        const testsupport::FilledDisk full(folder);
        QVERIFY(full.filled());
        QVERIFY(testsupport::tightenListing(tight));
        const std::optional<fs::RecordedEntry> recorded = recordOf(path);
        QVERIFY(recorded);
        int checks = 0;
        fs::setRemovalCheckedCall([&](int, const QByteArray&, bool) { ++checks; });

        fs::FolderWalk walk(native(tight));
        const RemovalOutcome outcome = walk.remove("entry", *recorded);
        QCOMPARE(outcome.what, RemovalOutcome::Removed);
        QVERIFY(!QFileInfo::exists(path));
        // It was never set aside.
        QCOMPARE(checks, 0);
        QCOMPARE(entriesOf(tight).filter(QStringLiteral("aside-")), QStringList());
    }

    // A failed copy's folder that took another's bits, which let its owner neither read nor
    // search it, is opened to her again through its descriptor, also where no /proc is mounted:
    // what she made inside then goes.
    void folderOpenedToItsOwnerWithoutProc()
    {
        if (::geteuid() != 0)
            QSKIP("needs root: to take /proc away and then act as a plain user");
        QTemporaryDir top;
        QVERIFY(top.isValid());
        QVERIFY(::chmod(native(top.path()).constData(), 0755) == 0);
        const QString closed = top.filePath(QStringLiteral("closed"));
        QVERIFY(testsupport::writeFile(closed + QStringLiteral("/inside.txt"), "inside"));
        for (const QString& entry : {closed, closed + QStringLiteral("/inside.txt")})
            QVERIFY(::chown(native(entry).constData(), testsupport::nobodyId, testsupport::nobodyId) == 0);
        const std::optional<fs::RecordedEntry> folderRecord = recordOf(closed);
        const std::optional<fs::RecordedEntry> fileRecord = recordOf(closed + QStringLiteral("/inside.txt"));
        QVERIFY(folderRecord && fileRecord);
        QVERIFY(::chmod(native(closed).constData(), 0005) == 0);
        // 1: /proc could not be taken away; 2: the folder was not entered; 3: the file stayed.
        const int ended = testsupport::inChild([&] {
            if (testsupport::leaveProc() != 0)
                return 1;
            return testsupport::runAs(testsupport::nobodyId, testsupport::nobodyId, {}, [&] {
                fs::FolderWalk walk(native(top.path()));
                if (walk.enter("closed", folderRecord->identity, true))
                    return 2;
                return walk.remove("inside.txt", *fileRecord).what == RemovalOutcome::Removed ? 0 : 3;
            });
        });
        ::chmod(native(closed).constData(), 0755);
        if (ended == 1)
            QSKIP("could not take /proc away");
        QCOMPARE(ended, 0);
        QCOMPARE(entriesOf(closed), QStringList());
    }

    // A removal whose set-aside the system refuses for lack of room (a full disk) or over a quota
    // checks the entry and removes it under its own name, back to back, as it needs no new name
    // for that; any other refusal keeps it, with the system's reason. A new version that an
    // editor saves over the name in the moment after the look stays: the check before the
    // removal finds another entry.
    void setAsideRefusedForRoomRemovesUnderItsName_data()
    {
        QTest::addColumn<int>("refusal");
        QTest::addColumn<bool>("savedOver");
        QTest::newRow("no room") << ENOSPC << false;
        QTest::newRow("over the quota") << EDQUOT << false;
        QTest::newRow("permission denied") << EACCES << false;
        QTest::newRow("no room, a new version saved over it after the look") << ENOSPC << true;
    }
    void setAsideRefusedForRoomRemovesUnderItsName()
    {
        QFETCH(int, refusal);
        QFETCH(bool, savedOver);
        const QString folder = rowFolder(QString());
        const QString path = folder + QStringLiteral("/photo.jpg");
        QVERIFY(testsupport::writeFile(path, "photo"));
        const std::optional<fs::RecordedEntry> recorded = recordOf(path);
        QVERIFY(recorded);
        fs::setNoReplaceRenameCall([refusal](int, const char*, int, const char*, const fs::SystemNoReplaceRename&) {
            return fs::NoReplaceRename{refusal, false};
        });
        bool saved = false;
        fs::setRemovalLookedCall([&](int parent, const QByteArray& name, bool) {
            if (savedOver)
                saved = testsupport::saveOver(parent, name, "version 2");
        });
        fs::FolderWalk walk(native(folder));
        const RemovalOutcome outcome = walk.remove("photo.jpg", *recorded);
        QCOMPARE(saved, savedOver);
        const bool room = refusal != EACCES && !savedOver;
        QCOMPARE(outcome.what, room ? RemovalOutcome::Removed : RemovalOutcome::Kept);
        QCOMPARE(entriesOf(folder), room ? QStringList() : QStringList{QStringLiteral("photo.jpg")});
        if (savedOver) {
            QCOMPARE(outcome.why, RemovalOutcome::Changed);
            QCOMPARE(testsupport::readFile(path), QByteArray("version 2"));
        } else if (!room) {
            QCOMPARE(outcome.why, RemovalOutcome::Refused);
            QCOMPARE(outcome.error, EACCES);
        }
    }

    // A file whose copy is given goes only while it holds the copy's very bytes: one rewritten as
    // long with other bytes stays, as changed, and so does one whose copy is no longer the entry
    // the copy made (another program's file of the same bytes in its place), for its copy.
    void fileGoesOnlyWithTheBytesOfItsCopy_data()
    {
        QTest::addColumn<QByteArray>("copied");
        QTest::addColumn<bool>("copyReplaced");
        QTest::addColumn<bool>("removed");
        QTest::newRow("the same bytes") << QByteArray("version 1") << false << true;
        QTest::newRow("other bytes, as long") << QByteArray("version 0") << false << false;
        QTest::newRow("the same bytes, another file in its copy's place") << QByteArray("version 1") << true << false;
        QTest::newRow("the same bytes, pieces of 128 KiB and one more")
            << QByteArray(3 * (128 << 10) + 1, 'v') << false << true;
    }
    void fileGoesOnlyWithTheBytesOfItsCopy()
    {
        QFETCH(QByteArray, copied);
        QFETCH(bool, copyReplaced);
        QFETCH(bool, removed);
        const QString folder = rowFolder(QString());
        const QString path = folder + QStringLiteral("/photo.jpg");
        const QString copy = folder + QStringLiteral("/copy.jpg");
        QVERIFY(testsupport::writeFile(path, copied.size() > 9 ? copied : QByteArray("version 1")));
        QVERIFY(testsupport::writeFile(copy, copied));
        const std::optional<fs::RecordedEntry> recorded = recordOf(path);
        const std::optional<fs::CopyOfEntry> made = copyOf(copy);
        QVERIFY(recorded && made);
        if (copyReplaced) {
            QVERIFY(QFile::remove(copy));
            QVERIFY(testsupport::writeFile(copy + QStringLiteral(".other"), copied));
            QVERIFY(QFile::rename(copy + QStringLiteral(".other"), copy));
        }
        fs::FolderWalk walk(native(folder));
        const RemovalOutcome outcome = walk.remove("photo.jpg", *recorded, made, &walk);
        QCOMPARE(outcome.what, removed ? RemovalOutcome::Removed : RemovalOutcome::Kept);
        QCOMPARE(QFileInfo::exists(path), !removed);
        if (!removed)
            QCOMPARE(outcome.why, copyReplaced ? RemovalOutcome::CopyReplaced : RemovalOutcome::Changed);
    }

    // A plain user's removal compares a file with a copy that is not hers (a share that squashes
    // owners, FAT mounted for another user): the system refuses her the read that keeps the
    // copy's access time, and the copy is read as she may. The file goes.
    void copyNotHersIsReadAsSheMay()
    {
        if (::geteuid() != 0)
            QSKIP("needs root: to act as a plain user beside another's copy");
        const QString folder = rowFolder(QString());
        QCOMPARE(::chmod(native(folder).constData(), 0777), 0);
        const QString path = folder + QStringLiteral("/photo.jpg");
        const QString copy = folder + QStringLiteral("/copy.jpg");
        QVERIFY(testsupport::writeFile(path, "photo"));
        QVERIFY(testsupport::writeFile(copy, "photo"));
        QCOMPARE(::chown(native(path).constData(), testsupport::nobodyId, testsupport::nobodyId), 0);
        QCOMPARE(::chmod(native(copy).constData(), 0644), 0);
        const std::optional<fs::RecordedEntry> recorded = recordOf(path);
        const std::optional<fs::CopyOfEntry> made = copyOf(copy);
        QVERIFY(recorded && made);
        QVERIFY(testsupport::runUnprivileged([&] {
            fs::FolderWalk walk(native(folder));
            return walk.remove("photo.jpg", *recorded, made, &walk).what == RemovalOutcome::Removed;
        }));
        QCOMPARE(entriesOf(folder), QStringList{QStringLiteral("copy.jpg")});
    }

    // A set-aside that the file system refuses after it took the entry's name away, as fusefat
    // does on a full volume (refused for room, or in its words, "Operation not permitted"): the
    // removal looks under the name again and tells the entry gone, not refused nor another.
    // Where the entry is still there and that look again is refused (a failing disk), nothing
    // shows it gone: it is kept, for the set-aside's refusal.
    void entryTakenAwayByARefusedSetAsideIsGone_data()
    {
        QTest::addColumn<int>("refusal");
        QTest::addColumn<bool>("takenAway");
        QTest::newRow("no room") << ENOSPC << true;
        QTest::newRow("not permitted") << EPERM << true;
        QTest::newRow("not permitted, still there, the look again refused") << EPERM << false;
    }
    void entryTakenAwayByARefusedSetAsideIsGone()
    {
        QFETCH(int, refusal);
        QFETCH(bool, takenAway);
        const QString folder = rowFolder(QString());
        const QString path = folder + QStringLiteral("/photo.jpg");
        QVERIFY(testsupport::writeFile(path, "photo"));
        const std::optional<fs::RecordedEntry> recorded = recordOf(path);
        QVERIFY(recorded);
        bool refused = false;
        fs::setNoReplaceRenameCall([&](int fromFolder, const char* from, int, const char*,
                                       const fs::SystemNoReplaceRename&) {
            if (takenAway)
                ::unlinkat(fromFolder, from, 0);
            refused = true;
            return fs::NoReplaceRename{refusal, false};
        });
        fs::setStatusCall([&](int at, const char* name, int flags, unsigned mask, struct statx* status) {
            if (refused && !takenAway && QByteArray(name) == "photo.jpg") {
                errno = EIO;
                return -1;
            }
            return ::statx(at, name, flags, mask, status);
        });
        const auto systemStatus = qScopeGuard([] { fs::setStatusCall({}); });
        fs::FolderWalk walk(native(folder));
        const RemovalOutcome outcome = walk.remove("photo.jpg", *recorded);
        QCOMPARE(outcome.what, takenAway ? RemovalOutcome::Gone : RemovalOutcome::Kept);
        QCOMPARE(entriesOf(folder), takenAway ? QStringList() : QStringList{QStringLiteral("photo.jpg")});
        if (!takenAway) {
            QCOMPARE(outcome.why, RemovalOutcome::Refused);
            QCOMPARE(outcome.error, refusal);
        }
    }

    // A set-aside that leaves the entry under both names (a file system that gives it the new
    // name as a second one and then keeps its own), where the second name cannot go either, keeps
    // the entry and tells its second name, which would otherwise stay unseen beside it. The file
    // is made immutable once it has its second name, so that neither name can go.
    void entryLeftUnderBothNamesByItsSetAsideIsTold()
    {
        const QString folder = rowFolder(QString());
        const QString path = folder + QStringLiteral("/photo.jpg");
        QVERIFY(testsupport::writeFile(path, "photo"));
        const std::optional<fs::RecordedEntry> recorded = recordOf(path);
        QVERIFY(recorded);
        bool immutable = false;
        fs::setNoReplaceRenameCall([&](int fromFolder, const char* from, int toFolder, const char* to,
                                             const fs::SystemNoReplaceRename& system) {
            if (!QByteArray(to).startsWith(fs::kAsideNamePrefix))
                return system();
            if (::linkat(fromFolder, from, toFolder, to, 0) != 0)
                return fs::NoReplaceRename{errno, false};
            immutable = setImmutable(path, true);
            return fs::NoReplaceRename{EPERM, true};
        });
        const auto mutableAgain = qScopeGuard([&] {
            if (immutable)
                setImmutable(path, false);
        });
        fs::FolderWalk walk(native(folder));
        const RemovalOutcome outcome = walk.remove("photo.jpg", *recorded);
        if (!immutable)
            QSKIP("the file could not be made immutable (root alone)");
        const QStringList names = entriesOf(folder);
        QCOMPARE(names.size(), 2);
        QCOMPARE(names.last(), QStringLiteral("photo.jpg"));
        QCOMPARE(outcome.what, RemovalOutcome::TwoNames);
        QCOMPARE(outcome.why, RemovalOutcome::Refused);
        QCOMPARE(outcome.error, EPERM);
        QCOMPARE(outcome.nameError, EPERM);
        QCOMPARE(QString::fromLatin1(outcome.asideName), names.first());
    }

    // What shows an entry found under a recorded number to be the recorded one: the volume's
    // handle where both have one (a birth time stamped from a coarse clock may be another
    // entry's as well), else the birth time, and where neither is known, nothing (unproven). An
    // unproven entry counts as the recorded one only where the record needs no proof.
    void entryIsProvenByTheFinestEvidenceKept_data()
    {
        QTest::addColumn<qint64>("recordedBirth"); // -1: unknown
        QTest::addColumn<qint64>("foundBirth");
        QTest::addColumn<int>("recordedHandle"); // 0: none
        QTest::addColumn<int>("foundHandle");
        QTest::addColumn<int>("match");
        QTest::addColumn<bool>("unchangedWithoutProof");
        QTest::addColumn<bool>("unchangedWithProof");
        using M = fs::IdentityMatch;
        QTest::newRow("the same birth and handle") << qint64(5) << qint64(5) << 7 << 7 << int(M::Proven) << true << true;
        QTest::newRow("the same birth, another handle") << qint64(5) << qint64(5) << 7 << 8 << int(M::Another) << false << false;
        QTest::newRow("another birth, no handle") << qint64(5) << qint64(6) << 0 << 0 << int(M::Another) << false << false;
        QTest::newRow("another birth, the same handle") << qint64(5) << qint64(6) << 7 << 7 << int(M::Another) << false << false;
        QTest::newRow("the same birth, no handle") << qint64(5) << qint64(5) << 0 << 0 << int(M::Proven) << true << true;
        QTest::newRow("no birth, the same handle") << qint64(-1) << qint64(-1) << 7 << 7 << int(M::Proven) << true << true;
        QTest::newRow("no birth, another handle") << qint64(-1) << qint64(-1) << 7 << 8 << int(M::Another) << false << false;
        QTest::newRow("no birth, no handle") << qint64(-1) << qint64(-1) << 0 << 0 << int(M::Unproven) << true << false;
    }
    void entryIsProvenByTheFinestEvidenceKept()
    {
        QFETCH(qint64, recordedBirth);
        QFETCH(qint64, foundBirth);
        QFETCH(int, recordedHandle);
        QFETCH(int, foundHandle);
        QFETCH(int, match);
        QFETCH(bool, unchangedWithoutProof);
        QFETCH(bool, unchangedWithProof);
        const auto identity = [](qint64 birth, int handle) {
            fs::EntryIdentity made{S_IFREG, 1, 2, {}, std::nullopt, std::nullopt};
            if (birth >= 0)
                made.born.nanoseconds = birth;
            if (handle != 0)
                made.handle = std::uint64_t(handle);
            return made;
        };
        const fs::EntryIdentity recorded = identity(recordedBirth, recordedHandle);
        const fs::EntryIdentity found = identity(foundBirth, foundHandle);
        QCOMPARE(int(fs::matchIdentity(recorded, found)), match);
        struct stat status {};
        status.st_mode = S_IFREG | 0644;
        status.st_size = 9;
        status.st_mtim = {1000000000, 5};
        const fs::RecordedEntry::Contents contents{9, {1000000000, 5}};
        QCOMPARE(fs::isRecordedUnchanged({recorded, contents, false}, status, found), unchangedWithoutProof);
        QCOMPARE(fs::isRecordedUnchanged({recorded, contents, true}, status, found), unchangedWithProof);
    }

    // Two changes of a file within the span its volume's clock keeps as one time leave it the
    // same time: the span is the step the volume keeps times in, and the tick of the system's
    // coarse clock, which stamps them, beside it. tmpfs keeps nanoseconds; fusefat cannot tell
    // its step (it makes no unnamed file), and takes FAT's 2 s.
    void sameTimeSpanCoversTheVolumesStepAndTheClocksTick_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("step");
        QTest::newRow("tmpfs") << "tmpfs" << qint64(1);
        QTest::newRow("fusefat") << "fusefat" << qint64(2000000000);
    }
    void sameTimeSpanCoversTheVolumesStepAndTheClocksTick()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, step);
        const QString folder = rowFolder(kind);
        if (folder.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(kind)));
        struct timespec tick {};
        QCOMPARE(::clock_getres(CLOCK_REALTIME_COARSE, &tick), 0);
        const fs::FileDescriptor opened(::open(native(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        QVERIFY(opened.valid());
        QCOMPARE(fs::sameTimeSpan(opened.get()), step + qint64(tick.tv_sec) * 1000000000 + tick.tv_nsec);
    }

    // A file with a copy to compare goes only while every byte of it is its copy's, past the first
    // piece the comparison reads too (128 KiB), also where a full disk has it checked and removed
    // under its own name; one of the same bytes goes either way.
    void fileGoesOnlyWithEveryByteOfItsCopy_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("differsAt"); // -1: nowhere
        QTest::addColumn<bool>("fullDisk");
        constexpr int piece = 128 << 10;
        QTest::newRow("a byte of its second piece") << piece + 1 << piece << false;
        QTest::newRow("the last byte of four pieces") << 4 * piece << 4 * piece - 1 << false;
        QTest::newRow("a full disk, a byte of its second piece") << piece + 1 << piece << true;
        QTest::newRow("a full disk, its first byte") << 10 << 0 << true;
        QTest::newRow("a full disk, the same bytes") << piece + 1 << -1 << true;
    }
    void fileGoesOnlyWithEveryByteOfItsCopy()
    {
        QFETCH(int, size);
        QFETCH(int, differsAt);
        QFETCH(bool, fullDisk);
        const QString folder = rowFolder(QString());
        const QString path = folder + QStringLiteral("/photo.jpg");
        const QString copy = folder + QStringLiteral("/copy.jpg");
        QByteArray bytes(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            bytes[i] = char(i * 7 + i / 4096);
        QVERIFY(testsupport::writeFile(copy, bytes));
        if (differsAt >= 0)
            bytes[differsAt] = char(~bytes[differsAt]);
        QVERIFY(testsupport::writeFile(path, bytes));
        const std::optional<fs::RecordedEntry> recorded = recordOf(path);
        const std::optional<fs::CopyOfEntry> made = copyOf(copy);
        QVERIFY(recorded && made);
        int checks = 0;
        fs::setRemovalCheckedCall([&](int, const QByteArray&, bool) { ++checks; });
        if (fullDisk)
            fs::setNoReplaceRenameCall([](int, const char*, int, const char*, const fs::SystemNoReplaceRename&) {
                return fs::NoReplaceRename{ENOSPC, false};
            });
        fs::FolderWalk walk(native(folder));
        const RemovalOutcome outcome = walk.remove("photo.jpg", *recorded, made, &walk);
        const bool removed = differsAt < 0;
        QCOMPARE(outcome.what, removed ? RemovalOutcome::Removed : RemovalOutcome::Kept);
        QCOMPARE(checks, fullDisk ? 0 : 1);
        if (!removed) {
            QCOMPARE(outcome.why, RemovalOutcome::Changed);
            QCOMPARE(testsupport::readFile(path), bytes);
        }
        QCOMPARE(entriesOf(folder), removed ? QStringList{"copy.jpg"} : (QStringList{"copy.jpg", "photo.jpg"}));
    }

    // A walk that leaves a folder another program moved away while the walk was in it tells it
    // as moved; one that was then removed where it went, as gone: it is neither where it was
    // nor anywhere else.
    void folderLeftAfterAnotherProgramMovedItAway_data()
    {
        QTest::addColumn<bool>("removedThere");
        QTest::newRow("moved away") << false;
        QTest::newRow("moved away, and removed there") << true;
    }
    void folderLeftAfterAnotherProgramMovedItAway()
    {
        QFETCH(bool, removedThere);
        const QString folder = rowFolder(QString());
        const QString sub = folder + QStringLiteral("/album/sub");
        const QString trash = folder + QStringLiteral("/trash");
        QVERIFY(QDir().mkpath(sub));
        QVERIFY(QDir().mkpath(trash));
        const std::optional<fs::RecordedEntry> album = recordOf(folder + QStringLiteral("/album"));
        const std::optional<fs::RecordedEntry> recorded = recordOf(sub);
        QVERIFY(album && recorded);
        fs::FolderWalk walk(native(folder));
        QVERIFY(!walk.enter("album", album->identity, false));
        QVERIFY(!walk.enter("sub", recorded->identity, false));
        QVERIFY(QDir().rename(sub, trash + QStringLiteral("/sub")));
        if (removedThere)
            QVERIFY(QDir().rmdir(trash + QStringLiteral("/sub")));
        const std::optional<RemovalOutcome> away = walk.leave();
        QVERIFY(away);
        QCOMPARE(away->what, removedThere ? RemovalOutcome::Gone : RemovalOutcome::Kept);
        if (!removedThere)
            QCOMPARE(away->why, RemovalOutcome::Moved);
        // The walk is back in the folder it came down through.
        QVERIFY(walk.valid());
        QCOMPARE(walk.path(), native(folder + QStringLiteral("/album")));
    }

    // An entry that another program removed once it was set aside, right before its removal, is
    // gone: it is neither refused nor left under the name it was set aside under.
    void entryRemovedOnceSetAsideIsGone_data()
    {
        QTest::addColumn<bool>("folderEntry");
        QTest::newRow("a file") << false;
        QTest::newRow("a folder") << true;
    }
    void entryRemovedOnceSetAsideIsGone()
    {
        QFETCH(bool, folderEntry);
        const QString folder = rowFolder(QString());
        const QString path = folder + QStringLiteral("/entry");
        if (folderEntry)
            QVERIFY(QDir().mkpath(path));
        else
            QVERIFY(testsupport::writeFile(path, "entry"));
        const std::optional<fs::RecordedEntry> recorded = recordOf(path);
        QVERIFY(recorded);
        fs::setRemovalCheckedCall([&](int at, const QByteArray&, bool) {
            for (const QString& aside : entriesOf(folder).filter(QStringLiteral("aside-")))
                QCOMPARE(::unlinkat(at, native(aside).constData(), folderEntry ? AT_REMOVEDIR : 0), 0);
        });
        fs::FolderWalk walk(native(folder));
        const RemovalOutcome outcome = walk.remove("entry", *recorded);
        QCOMPARE(outcome.what, RemovalOutcome::Gone);
        QCOMPARE(outcome.asideName, QByteArray());
        QCOMPARE(entriesOf(folder), QStringList());
    }

    // Whether a rename in place may lose what it renames, by the volume's type in the system's
    // table of mounts: fusefat's may; a FUSE volume of another driver, or a disk's, may not. Where
    // that table cannot be read (no /proc), any FUSE volume counts, and no other.
    void renameLosesItemsOfFusefatAlone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("withProc");
        QTest::addColumn<bool>("loses");
        for (const bool withProc : {true, false}) {
            const char* proc = withProc ? "" : ", no /proc";
            QTest::addRow("the temporary folder%s", proc) << QString() << withProc << false;
            QTest::addRow("exFAT through FUSE%s", proc) << "exFAT through FUSE" << withProc << !withProc;
            QTest::addRow("fusefat%s", proc) << "fusefat" << withProc << true;
        }
    }
    void renameLosesItemsOfFusefatAlone()
    {
        QFETCH(QString, kind);
        QFETCH(bool, withProc);
        QFETCH(bool, loses);
        const QString folder = rowFolder(kind);
        if (folder.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(kind)));
        const QByteArray album = native(folder + QStringLiteral("/album"));
        QVERIFY(QDir().mkpath(QFile::decodeName(album)));
        if (withProc) {
            QCOMPARE(fs::renameLosesItems(album.constData()), loses);
            return;
        }
        // 2: /proc could not be taken away; 1 or 0: what the call said.
        const int said = testsupport::inChild([&] {
            if (testsupport::leaveProc() != 0)
                return 2;
            return fs::renameLosesItems(album.constData()) ? 1 : 0;
        });
        if (said == 2)
            QSKIP("could not take /proc away");
        QCOMPARE(said, loses ? 1 : 0);
    }
};

QTEST_GUILESS_MAIN(tst_CheckedRemoval)
#include "tst_checkedremoval.moc"
