// The rename run in the main window: Test over fixture folders lists the new names and the
// summary, enables Rename and leaves the disk as it was; the rows of missing items, unknown
// filters and twice-used targets; the counter shared across items; the run's frame (progress,
// captions, rows added during the run). The renaming run on real folders: the four combinations
// of the output options, only the names its Test showed when the disk changed between the two,
// the checks' rows, a folder of traps where a careless rename would lose files, a target taken
// after the checks, a folder the user may not write to, a cancelled copy, the Before rows that
// stay put during the run, and names made from tags that hold a lone surrogate. A copy's
// permission bits while it fills; a move's flushes to disk before its source goes (seen through
// the flush call), a flush that fails, and Stop while a flush runs. A Stop that meets a clean-up
// (of a failed copy, of a verified move's sources) waits for it, and so does a window closed
// then; after a Stop the run's end still names what was left, and a Test asked for meanwhile
// goes with the run. A Stop answered after the run ended, and the run's end message that lists
// the entries left aside.

#include "../metadata/audio/AudioFixtures.h"
#include "DialogTesting.h"
#include "EditorSave.h"
#include "MovesAcrossFileSystems.h"
#include "ResultRows.h"
#include "RunEndMessages.h"
#include "ScratchFileSystem.h"
#include "ScriptedInteraction.h"
#include "TestFolders.h"
#include "ThreadTesting.h"
#include "TimerGaps.h"
#include "Unprivileged.h"

#include "app/App.h"
#include "app/BundleResources.h"
#include "app/modUsefulFunctions.h"
#include "app/Toolbar1.h"
#include "engine/CarryOut.h"
#include "engine/RunItem.h"
#include "engine/WindowRunReport.h"
#include "filters/FilterSetFile.h"
#include "lang/LanguageFiles.h"
#include "lang/modLanguages.h"
#include "fs/CallSeams.h"
#include "fs/CheckedRemoval.h"
#include "fs/FileCopy.h"
#include "fs/FileDescriptor.h"
#include "fs/SourceTraits.h"
#include "mainwindow/frmMain.h"
#include "platform/ListControl.h"
#include "platform/Threads.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>
#include <QTimer>

#include <acl/libacl.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <memory>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Has the kernel move a copy's bytes in pieces of at most pieceLength while it lives, and counts
// the pieces that moved bytes. atPiece, where given, is told of each piece right before it, with
// the copy it goes into. Pieces run on the copy's system thread.
class KernelPieces {
public:
    explicit KernelPieces(size_t pieceLength, std::function<void(int to)> atPiece = {})
    {
        fs::setKernelCopyCall([this, pieceLength, atPiece](int from, off_t* fromOffset, int to, off_t* toOffset,
                                                         size_t length) {
            if (atPiece)
                atPiece(to);
            const ssize_t moved = ::copy_file_range(from, fromOffset, to, toOffset, std::min(length, pieceLength), 0);
            if (moved > 0)
                ++moved_;
            return moved;
        });
    }
    ~KernelPieces() { fs::setKernelCopyCall({}); }
    KernelPieces(const KernelPieces&) = delete;
    KernelPieces& operator=(const KernelPieces&) = delete;

    int moved() const { return moved_; }

private:
    std::atomic<int> moved_{0};
};

// Stands in for the system's flush while it lives. Records every flush as the flushed item's
// path relative to the base folder, followed by " whole" for a flush of its whole file system
// (syncfs) and by what note gives, notes each one made when the watched source was gone already
// and each one that would have been neither an fsync nor a syncfs, and fails with EIO the flush of
// the item named failAt. Flushes run on a system thread: what they record is read once the run
// ended.
class FlushSeam {
public:
    FlushSeam(const QString& base, const QString& source) : base_(QDir(base).canonicalPath()), source_(source)
    {
        fs::setFlushCall([this](int descriptor, fs::SystemFlush system) {
            if (system != &::fsync && system != &::syncfs)
                notFsync = true;
            return flush(descriptor, system == &::syncfs);
        });
    }
    ~FlushSeam() { fs::setFlushCall({}); }

    QString failAt;
    // Holds each flush until release() (at most ten seconds), so a test can act meanwhile.
    bool hold = false;
    std::atomic<bool> holding{false};
    std::atomic<bool> returned{false};
    std::atomic<bool> descriptorOpenAtReturn{false};
    // A flush would have written the data alone (fdatasync), or anything else but fsync or syncfs.
    std::atomic<bool> notFsync{false};
    // Called at each flush, on its system thread, before the flush is recorded.
    std::function<QString()> note;
    void release() { released_ = true; }

    QStringList flushed() const
    {
        std::lock_guard<std::mutex> lock(lock_);
        return flushed_;
    }
    QStringList afterTheSourceWent() const
    {
        std::lock_guard<std::mutex> lock(lock_);
        return afterTheSourceWent_;
    }

private:
    int flush(int descriptor, bool whole)
    {
        QString item = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(descriptor));
        item = item == base_ ? QString() : item.mid(base_.size() + 1);
        const QString noted = note ? note() : QString();
        {
            std::lock_guard<std::mutex> lock(lock_);
            flushed_ << item + (whole ? QStringLiteral(" whole") : QString()) + noted;
            if (!QFileInfo::exists(source_))
                afterTheSourceWent_ << item;
        }
        if (hold) {
            holding = true;
            for (int waited = 0; !released_ && waited < 10000; waited += 5)
                std::this_thread::sleep_for(5ms);
        }
        struct stat st {};
        descriptorOpenAtReturn = ::fstat(descriptor, &st) == 0;
        returned = true;
        return item == failAt ? EIO : 0;
    }

    const QString base_;
    const QString source_;
    std::atomic<bool> released_{false};
    mutable std::mutex lock_;
    QStringList flushed_;
    QStringList afterTheSourceWent_;
};

// Holds every removal while it lives, on the removal's system thread, from the moment it has
// looked at its entry until release() (at most ten seconds), so that a test can act while a
// clean-up waits for the disk.
class HeldRemovals {
public:
    HeldRemovals()
    {
        fs::setRemovalLookedCall([state = state_](int, const QByteArray&, bool) {
            state->holding = true;
            for (int waited = 0; !state->released && waited < 10000; waited += 5)
                std::this_thread::sleep_for(5ms);
        });
    }
    ~HeldRemovals()
    {
        release();
        fs::setRemovalLookedCall({});
    }
    bool holding() const { return state_->holding; }
    void release() { state_->released = true; }

private:
    // Shared with the removal, which may outlive a failed check.
    struct State {
        std::atomic<bool> holding{false};
        std::atomic<bool> released{false};
    };
    const std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Holds every look of the run at one entry (engine::setEntryLookCall) while it lives, on the
// thread that makes it, until release() (at most ten seconds), as a volume whose lookups stall
// holds it; a look at any other entry goes on.
class HeldLooks {
public:
    // Holds the nth look at path, counted from 1.
    explicit HeldLooks(const QString& path, int nth = 1)
    {
        engine::setEntryLookCall([state = state_, path, nth](const QString& looked) {
            if (looked != path || ++state->looks != nth)
                return;
            state->holding = true;
            for (int waited = 0; !state->released && waited < 10000; waited += 5)
                std::this_thread::sleep_for(5ms);
            state->returned = true;
        });
    }
    ~HeldLooks()
    {
        release();
        engine::setEntryLookCall({});
    }
    // Whether a look is held now: it began and has not returned.
    bool holding() const { return state_->holding && !state_->returned; }
    bool began() const { return state_->holding; }
    void release() { state_->released = true; }

private:
    struct State {
        std::atomic<int> looks{0};
        std::atomic<bool> holding{false};
        std::atomic<bool> returned{false};
        std::atomic<bool> released{false};
    };
    const std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Who may do what with an entry: its owner, each user and group its access list names, its
// owning group, and everyone else ("other"), each with the permission bits it gets ("user:0"
// = 6 is read and write for root), the list's mask applied. Whoever gets nothing is left out.
QMap<QString, int> accessOf(const QByteArray& path)
{
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return {{QStringLiteral("missing"), 7}};
    acl_t list = ::acl_get_file(path.constData(), ACL_TYPE_ACCESS);
    if (!list)
        list = ::acl_from_mode(st.st_mode);
    struct Entry {
        acl_tag_t tag;
        QString who;
        int bits;
    };
    std::vector<Entry> entries;
    int mask = 7;
    acl_entry_t entry = nullptr;
    for (int found = ::acl_get_entry(list, ACL_FIRST_ENTRY, &entry); found == 1;
         found = ::acl_get_entry(list, ACL_NEXT_ENTRY, &entry)) {
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        acl_permset_t permissions = nullptr;
        ::acl_get_tag_type(entry, &tag);
        ::acl_get_permset(entry, &permissions);
        const int bits = (::acl_get_perm(permissions, ACL_READ) == 1 ? 4 : 0)
                         | (::acl_get_perm(permissions, ACL_WRITE) == 1 ? 2 : 0)
                         | (::acl_get_perm(permissions, ACL_EXECUTE) == 1 ? 1 : 0);
        const auto qualifier = [entry] {
            void* id = ::acl_get_qualifier(entry);
            const unsigned number = id ? *static_cast<id_t*>(id) : unsigned(-1);
            ::acl_free(id);
            return QString::number(number);
        };
        switch (tag) {
        case ACL_USER_OBJ: entries.push_back({tag, "user:" + QString::number(st.st_uid), bits}); break;
        case ACL_USER: entries.push_back({tag, "user:" + qualifier(), bits}); break;
        case ACL_GROUP_OBJ: entries.push_back({tag, "group:" + QString::number(st.st_gid), bits}); break;
        case ACL_GROUP: entries.push_back({tag, "group:" + qualifier(), bits}); break;
        case ACL_MASK: mask = bits; break;
        default: entries.push_back({tag, QStringLiteral("other"), bits}); break;
        }
    }
    ::acl_free(list);
    QMap<QString, int> access;
    const QString owner = "user:" + QString::number(st.st_uid);
    for (const Entry& e : entries) {
        // The owner's own entry decides for the owner.
        if (e.tag == ACL_USER && e.who == owner)
            continue;
        const bool masked = e.tag == ACL_USER || e.tag == ACL_GROUP_OBJ || e.tag == ACL_GROUP;
        if (const int bits = masked ? e.bits & mask : e.bits)
            access[e.who] |= bits;
    }
    return access;
}

// Whether the copy lets nobody do anything the source does not let them do.
bool noWider(const QMap<QString, int>& copy, const QMap<QString, int>& source)
{
    for (auto it = copy.cbegin(); it != copy.cend(); ++it) {
        if ((it.value() & ~source.value(it.key())) != 0)
            return false;
    }
    return true;
}

QString accessText(const QMap<QString, int>& access)
{
    QStringList parts;
    for (auto it = access.cbegin(); it != access.cend(); ++it)
        parts << it.key() + "=" + QString::number(it.value());
    return parts.join(' ');
}

// An entry's access list as text, with numbers for names; its plain permission bits when it
// has no list.
QString listOf(const QByteArray& path)
{
    acl_t list = ::acl_get_file(path.constData(), ACL_TYPE_ACCESS);
    if (!list)
        return QString();
    char* text = ::acl_to_any_text(list, nullptr, ',', TEXT_NUMERIC_IDS);
    const QString result = QString::fromUtf8(text);
    ::acl_free(text);
    ::acl_free(list);
    return result;
}

bool setList(const QString& path, acl_type_t type, const char* text)
{
    acl_t list = ::acl_from_text(text);
    const bool set = list && ::acl_set_file(QFile::encodeName(path).constData(), type, list) == 0;
    ::acl_free(list);
    return set;
}

// Records the mode of every copy, file or folder, right as it was made (in octal), while it
// lives.
class MadeModes {
public:
    MadeModes()
    {
        fs::setCopyMadeCall([this](int descriptor) {
            struct stat st {};
            modes << (::fstat(descriptor, &st) == 0 ? QString::number(st.st_mode & 07777, 8) : QString());
        });
    }
    ~MadeModes() { fs::setCopyMadeCall({}); }

    QStringList modes;
};

// Gives the process the file-mode mask while it lives.
class Umask {
public:
    explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
    ~Umask() { ::umask(previous_); }

private:
    mode_t previous_;
};

} // namespace

class tst_RenameRun : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<frmMain> window;
    std::unique_ptr<QTemporaryDir> folder;
    // The moves here are looked at as copies that are flushed before their sources go: within
    // one file system a move would be a rename. A test of the rename itself puts it aside.
    std::optional<testsupport::MovesAcrossFileSystems> movesAcross;
    // Volumes of the test's own (root alone), each mounted by the first row that needs it:
    // "exFAT through FUSE", which ignores case, and "bindfs", a folder passed through FUSE, whose
    // looks a run hands to a system thread as it does on any volume a program serves.
    testsupport::ScratchFileSystems fileSystems{{
        {QStringLiteral("exFAT through FUSE"), {.type = QStringLiteral("exfat"), .mountType = QStringLiteral("exfat-fuse")}},
        {QStringLiteral("bindfs"), {.type = QStringLiteral("bindfs"), .options = QStringLiteral("subtype=bindfs")}},
    }};

    QString pathOf(const QString& name) const { return folder->filePath(name); }
    QString pathOf(const char* name) const { return pathOf(QString::fromUtf8(name)); }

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
    QStringList results() const { return testsupport::resultRows(*window); }

    QString status() const { return window->txtStatus->text(); }
    bool renameEnabled() const { return window->toolItem(7)->isEnabled() && window->cmdRename->isEnabled(); }

    // Starts a renaming run that copies "big.bin" (the bytes), and then the items listed after
    // it, into "out", and returns the copy's path once the copy is under way. Time slices of
    // 0 ms give the test a turn after every chunk.
    QString startLargeCopy(const QByteArray& bytes, bool deleteOriginals, const QStringList& after = {})
    {
        return startLargeCopy([&bytes](const QString& path) { return testsupport::writeFile(path, bytes); },
                              deleteOriginals, after);
    }
    // The same with "big.bin" made by make.
    QString startLargeCopy(const std::function<bool(const QString&)>& make, bool deleteOriginals,
                           const QStringList& after = {})
    {
        [&] { QVERIFY(make(pathOf("big.bin"))); }();
        listIntoOut({pathOf("big.bin")}, deleteOriginals);
        prepare(after, {});
        run();
        [&] { QVERIFY(renameEnabled()); }();
        platform::setTimeSlice(0ms);
        window->Rename();
        const QString copy = pathOf("out/new-big.bin");
        [&] { QVERIFY(platform::waitUntil([&] { return QFileInfo(copy).size() > 0; }, 10000)); }();
        return copy;
    }

    // Lists the items, which exist, to be copied (or moved) into "out" with the prefix "new-".
    void listIntoOut(const QStringList& items, bool move)
    {
        [&] { QVERIFY(QDir().mkpath(pathOf("out"))); }();
        prepare({}, {"Add prefix > new-"});
        for (const QString& item : items)
            window->lstBefore->AddRow(item);
        window->chkSaveFiles->setChecked(false);
        window->chkDelete->setChecked(move);
        window->fSaveAs = pathOf("out");
    }

    // Lists "items/photo.jpg" (a file) or "items/album" (a folder with a file and a subfolder
    // holding one) to be moved into "out" with the prefix "new-", and returns its path.
    QString prepareMove(bool folderItem)
    {
        const QString source = folderItem ? pathOf("items/album") : pathOf("items/photo.jpg");
        [&] {
            if (folderItem) {
                QVERIFY(testsupport::writeFile(source + QStringLiteral("/one.txt"), "one"));
                QVERIFY(testsupport::writeFile(source + QStringLiteral("/sub/two.txt"), "two"));
            } else {
                QVERIFY(testsupport::writeFile(source, QByteArray(50000, 'p')));
            }
        }();
        listIntoOut({source}, true);
        return source;
    }

    // Lists "album", a folder of small files (and, where it is to fail, a FIFO named last, which
    // no copy takes), to be copied or moved into "out" with the prefix "new-", and runs its
    // Test. The time slices of 0 ms that follow give the test a turn after every entry.
    QString prepareAlbum(int files, bool failing, bool move)
    {
        const QString album = pathOf("album");
        [&] {
            for (int i = 0; i < files; ++i) {
                const QString name = QStringLiteral("/f%1").arg(i, 3, 10, QLatin1Char('0'));
                QVERIFY(testsupport::writeFile(album + name, "album"));
            }
            if (failing)
                QCOMPARE(::mkfifo(QFile::encodeName(album + QStringLiteral("/zz fifo")).constData(), 0600), 0);
        }();
        listIntoOut({album}, move);
        run();
        platform::setTimeSlice(0ms);
        return album;
    }

    // Answers OK to the Stop question asked by a press of the Rename item, which reads "Stop".
    void stop(ScriptedInteraction& seam)
    {
        seam.messageAnswers.enqueue(platform::Answer::Ok);
        window->bCancelPushed = true;
        window->Rename();
    }

    // Asks the running renaming run to end as the user may: "stop" (the Stop item, answered
    // OK), "close" (the window's close box) or "quit" (File Quit).
    void askToEnd(const QString& how, ScriptedInteraction& seam)
    {
        if (how == QLatin1String("stop"))
            stop(seam);
        else if (how == QLatin1String("close"))
            window->close();
        else
            App::quitProgram();
    }

    // Another program writes to the file: it is still the same entry, but no longer as it was.
    static void appendTo(const QString& path)
    {
        QFile file(path);
        if (file.open(QIODevice::Append))
            file.write("+");
    }

    // The texts of the messages the run showed, each with its list's lines below it.
    // Waits until the window has closed, with the program's end that follows: the end of the
    // program's event loop, which ends every local loop and keeps new ones from running. The
    // program's loop then runs once, which lets the rows after this one wait again.
    static bool windowClosesAndProgramEnds(const frmMain& window)
    {
        const bool closed = platform::waitUntil([&] { return !window.isVisible(); }, 5000);
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        return closed;
    }

    static QStringList messagesOf(const ScriptedInteraction& seam)
    {
        QStringList texts;
        for (const platform::MessageRequest& message : seam.messages)
            texts << (QStringList{message.text} + message.lines).join(QLatin1Char('\n'));
        return texts;
    }

private slots:
    void initTestCase() { testsupport::startLanguages(); }
    void cleanupTestCase() { fileSystems.clear(); }

    void init()
    {
        movesAcross.emplace();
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
        testsupport::removeTree(folder->path());
        folder.reset();
    }

    void testListsTheNewNamesAndChangesNothing()
    {
        prepare({"IMG_0001.jpg", "img_0002.JPG", "notes.", ".profile", "Photos.2012/", "Photos.2012/inner.txt"},
                {"Add prefix > new-", "Replace text > Find: img_ > Replace: Photo ",
                 "Add numbers > Start: 1 > Pad: 2 > Increment: 1 > Position: 1"});
        const auto before = testsupport::treeSnapshot(folder->path());
        run();
        QCOMPARE(results(), (QStringList{"ok new-Photo 000101.jpg", "ok new-Photo 000202.JPG", "ok new-notes.03",
                                         "ok new-04.profile", "ok new-Photos.201205", "ok new-inner06.txt"}));
        QVERIFY(status().startsWith(QStringLiteral("Complete - Success: 6 - Errors: 0 - Test: True - Time: ")));
        QVERIFY(status().endsWith(QStringLiteral(" Seconds")));
        QVERIFY(renameEnabled());
        QCOMPARE(window->ProgressBar1->maximum(), 6);
        QCOMPARE(window->ProgressBar1->value(), 6);
        QCOMPARE(testsupport::treeSnapshot(folder->path()), before);

        // Into a chosen folder the rows show whole paths.
        const QString out = pathOf(QStringLiteral("out"));
        QVERIFY(QDir().mkdir(out));
        window->chkSaveFiles->setChecked(false);
        window->fSaveAs = out;
        run();
        QCOMPARE(results().first(), QStringLiteral("ok ") + out + QStringLiteral("/new-Photo 000101.jpg"));
    }

    // The list shows appended rows in steps; a run's last rows show with its summary, not a step
    // later.
    void lastRowsShowWithTheSummary()
    {
        QStringList items;
        for (int i = 0; i < 300; ++i)
            items << QStringLiteral("item%1").arg(i, 3, 10, QLatin1Char('0'));
        prepare(items, {"Add suffix > -new"});
        platform::setTimeSlice(0ms);
        int shownAtTheEnd = -1;
        QString statusAtTheEnd;
        connect(window->thrRename, &platform::Thread::finished, this, [&] {
            shownAtTheEnd = window->lstAfter->model()->rowCount();
            statusAtTheEnd = status();
        });
        run();
        QVERIFY(statusAtTheEnd.startsWith(QStringLiteral("Complete - Success: 300")));
        QCOMPARE(shownAtTheEnd, 300);
    }

    // A preview of nothing shows nothing to rename.
    void emptyListEnablesNothing()
    {
        window->lstFilters->AddRow(QStringLiteral("Make upper case"));
        run();
        QVERIFY(results().isEmpty());
        QVERIFY(status().startsWith(QStringLiteral("Complete - Success: 0 - Errors: 0 - Test: True")));
        QVERIFY(!window->toolItem(7)->isEnabled());
        QVERIFY(!window->cmdRename->isEnabled());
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

    // Targets are told apart by their whole paths: the same new name in two folders is no
    // duplicate, in one folder it is (in a renaming run the first one is on disk by then).
    void sameTargetTwiceInATest()
    {
        prepare({"a/photo.jpg", "b/photo.jpg", "c/one.txt", "c/two.txt"}, {"Change Name > x"});
        run();
        const QString duplicate = QStringLiteral("error Error: Another file has already been renamed with this name, "
                                                 "try adding numbers - ");
        QCOMPARE(results(), (QStringList{"ok x.jpg", "ok x.jpg", "ok x.txt", duplicate + pathOf("c/x.txt")}));

        ScriptedInteraction seam;
        window->chkDelete->setChecked(true);
        run(true);
        QCOMPARE(results(), (QStringList{"ok x.jpg", "ok x.jpg", "ok x.txt",
                                         "error Error: File already exists - " + pathOf("c/x.txt")}));
        for (const char* renamed : {"a/x.jpg", "b/x.jpg", "c/x.txt", "c/two.txt"})
            QVERIFY2(QFile::exists(pathOf(renamed)), renamed);
        QVERIFY(seam.messages.isEmpty());
    }

    // Today is one date for the whole run, and for the Rename after it: the Rename gives the
    // names its Test showed, also when the clock has moved on meanwhile.
    void todayIsOneDateForTheWholeRun()
    {
        ScriptedInteraction seam;
        prepare({"a", "b", "c"}, {"Add date > Type: 2 > Position: 1 > Format: _hh-mm-ss > Date: "});
        window->chkDelete->setChecked(true);
        run();
        const QStringList rows = results();
        QCOMPARE(rows.size(), 3);
        const QString stamp = rows.at(0).mid(rows.at(0).indexOf(QLatin1Char('_')));
        QCOMPARE(stamp.size(), 9);
        QCOMPARE(rows, (QStringList{"ok a" + stamp, "ok b" + stamp, "ok c" + stamp}));

        const QTime tested = QTime::currentTime();
        QVERIFY(platform::waitUntil([&] { return QTime::currentTime().second() != tested.second(); }, 5000));
        window->Rename();
        QVERIFY(runEnds());
        QCOMPARE(results(), rows);
        QVERIFY(QFile::exists(pathOf("c" + stamp)));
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

    // The four combinations of the output options on a file and a folder tree: the disk as
    // each promises, the rows, and the Before rows naming the targets with the success picture.
    void renamingRunCarriesOut_data()
    {
        QTest::addColumn<bool>("originalLocation");
        QTest::addColumn<bool>("deleteOriginals");
        QTest::newRow("rename in place") << true << true;
        QTest::newRow("copy beside") << true << false;
        QTest::newRow("copy into a folder, then delete") << false << true;
        QTest::newRow("copy into a folder") << false << false;
    }
    void renamingRunCarriesOut()
    {
        QFETCH(bool, originalLocation);
        QFETCH(bool, deleteOriginals);
        ScriptedInteraction seam;
        QVERIFY(testsupport::writeFile(pathOf("items/photo.jpg"), QByteArray(50000, 'p')));
        QVERIFY(testsupport::writeFile(pathOf("items/album/.hidden"), "hidden"));
        QVERIFY(testsupport::writeFile(pathOf("items/album/tracks/01.txt"), "one"));
        QVERIFY(QDir().mkpath(pathOf("items/album/empty")));
        QVERIFY(QFile::link(QStringLiteral("tracks/01.txt"), pathOf("items/album/latest")));
        // A name that is not text beside one really named with the text it turns into: each is
        // copied from its own bytes.
        const QByteArray albumBytes = QFile::encodeName(pathOf("items/album"));
        QVERIFY(testsupport::writeFile(albumBytes + "/caf\xe9.txt", "latin-1 name"));
        QVERIFY(testsupport::writeFile(albumBytes + "/caf\xef\xbf\xbd.txt", "replacement character"));
        QVERIFY(::chmod(albumBytes + "/caf\xe9.txt", 0640) == 0);
        QVERIFY(QFile::setPermissions(pathOf("items/album/tracks/01.txt"), QFile::ReadOwner | QFile::ExeOwner));
        QVERIFY(QFile::setPermissions(pathOf("items/album"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                                 | QFile::ReadGroup | QFile::ExeGroup));
        QVERIFY(QDir().mkpath(pathOf("out")));
        prepare({}, {"Add prefix > new-"});
        window->lstBefore->AddRow(pathOf("items/photo.jpg"));
        window->lstBefore->AddRow(pathOf("items/album"));
        window->chkSaveFiles->setChecked(originalLocation);
        window->chkDelete->setChecked(deleteOriginals);
        window->fSaveAs = pathOf("out");
        const auto before = testsupport::treeSnapshot(folder->path());

        run(true);

        const QString targetFolder = originalLocation ? QStringLiteral("items/") : QStringLiteral("out/");
        auto expected = before;
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (!it.key().startsWith(QLatin1String("items/")))
                continue;
            expected.insert(targetFolder + QStringLiteral("new-") + it.key().mid(6), it.value());
            if (deleteOriginals)
                expected.remove(it.key());
        }
        QCOMPARE(testsupport::treeSnapshot(folder->path()), expected);
        const QString photo = pathOf(targetFolder + "new-photo.jpg");
        const QString album = pathOf(targetFolder + "new-album");
        const QStringList rows = originalLocation ? QStringList{"ok new-photo.jpg", "ok new-album"}
                                                  : QStringList{"ok " + photo, "ok " + album};
        QCOMPARE(results(), rows);
        QCOMPARE(window->lstBefore->List(0), photo);
        QCOMPARE(window->lstBefore->List(1), album);
        for (int row = 0; row < 2; ++row)
            QCOMPARE(window->lstBefore->RowPicture(row).cacheKey(), bundle::imgCheck().cacheKey());
        QVERIFY(status().startsWith(QStringLiteral("Complete - Success: 2 - Errors: 0 - Test: False")));
        QVERIFY(seam.messages.isEmpty());
        QVERIFY(!renameEnabled());
        QCOMPARE(window->toolItem(7)->text(), QStringLiteral("Rename"));
    }

    // The checks' rows in a renaming run, where nothing is written.
    void checksStopARenamingRun_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("saveFolder"); // empty: "Original location"; "-": none chosen
        QTest::addColumn<bool>("renaming");
        QTest::addColumn<QStringList>("expected"); // "%1" is the test's folder
        const QStringList twice{"one/x.txt", "two/x.txt"};
        for (const bool renaming : {false, true}) {
            const char* mode = renaming ? "rename" : "test";
            QTest::addRow("unchanged name under Original location, %s", mode)
                << QStringList{"a.txt"} << "Make lower case" << "" << renaming
                << QStringList{"error Error: File already exists - %1/a.txt"};
            QTest::addRow("no save folder, %s", mode)
                << QStringList{"a.txt"} << "Add suffix > 1" << "-" << renaming
                << QStringList{"error Error: Save location not found"};
            QTest::addRow("folder into its own subfolder, %s", mode)
                << QStringList{"f/", "f/sub/"} << "Add suffix > 1" << "f/sub" << renaming
                << QStringList{"error Error: Cannot move folder within itself - %1/f/sub/f1",
                               "error Error: Cannot move folder within itself - %1/f/sub/sub1"};
        }
        QTest::newRow("same target twice, test")
            << twice << "Change Name > same" << "out" << false
            << QStringList{"ok %1/out/same.txt",
                           "error Error: Another file has already been renamed with this name, try adding numbers - "
                           "%1/out/same.txt"};
        QTest::newRow("same target twice, rename")
            << twice << "Change Name > same" << "out" << true
            << QStringList{"ok %1/out/same.txt", "error Error: File already exists - %1/out/same.txt"};
    }
    void checksStopARenamingRun()
    {
        QFETCH(QStringList, items);
        QFETCH(QString, row);
        QFETCH(QString, saveFolder);
        QFETCH(bool, renaming);
        QFETCH(QStringList, expected);
        ScriptedInteraction seam;
        QVERIFY(QDir().mkpath(pathOf("out")));
        prepare(items, {row});
        window->chkSaveFiles->setChecked(saveFolder.isEmpty());
        window->chkDelete->setChecked(true);
        window->fSaveAs = saveFolder == QLatin1String("-") ? QString() : pathOf(saveFolder);
        const auto before = testsupport::treeSnapshot(folder->path());
        run(renaming);
        for (QString& line : expected)
            line.replace(QLatin1String("%1"), folder->path());
        QCOMPARE(results(), expected);
        auto after = testsupport::treeSnapshot(folder->path());
        // What succeeded was copied and its source deleted; nothing else changed.
        for (const QString& line : expected) {
            if (!renaming || !line.startsWith(QLatin1String("ok ")))
                continue;
            const QString target = QDir(folder->path()).relativeFilePath(line.mid(3));
            QVERIFY(after.contains(target));
            after.remove(target);
        }
        if (renaming && QTest::currentDataTag() == QLatin1String("same target twice, rename"))
            after.insert(QStringLiteral("one/x.txt"), before.value(QStringLiteral("one/x.txt")));
        QCOMPARE(after, before);
        QVERIFY(seam.messages.isEmpty());
    }

    // Names that a careless rename would lose files to: every problem is a row, no file is
    // lost or overwritten (the same contents before and after), and nothing is written
    // outside the items' folder.
    void trapFolder_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("others"); // files that are there but not listed
        QTest::addColumn<QStringList>("expected");
        const QString nfc = QStringLiteral("caf\u00e9");
        const QString nfd = QStringLiteral("cafe\u0301");
        QTest::newRow("swap")
            << QStringList{"a.txt", "b.txt"}
            << QStringList{"Replace text > Find: a > Replace: c", "Replace text > Find: b > Replace: a",
                           "Replace text > Find: c > Replace: b"}
            << QStringList{}
            << QStringList{"error Error: File already exists - %1/b.txt", "error Error: File already exists - %1/a.txt"};
        QTest::newRow("three items to one name")
            << QStringList{"one.txt", "two.txt", "three.txt"} << QStringList{"Change Name > same"} << QStringList{}
            << QStringList{"ok same.txt", "error Error: File already exists - %1/same.txt",
                           "error Error: File already exists - %1/same.txt"};
        QTest::newRow("existing target") << QStringList{"c.txt"} << QStringList{"Add prefix > new-"}
                                         << QStringList{"new-c.txt"}
                                         << QStringList{"error Error: File already exists - %1/new-c.txt"};
        QTest::newRow("case-only change") << QStringList{"Case.txt"} << QStringList{"Make upper case"} << QStringList{}
                                          << QStringList{"ok CASE.txt"};
        QTest::newRow("NFD item to the NFC spelling")
            << QStringList{nfd + ".txt"} << QStringList{"Change Name > " + nfc} << QStringList{nfc + ".txt"}
            << QStringList{"error Error: File already exists - %1/" + nfc + ".txt"};
        QTest::newRow("NFC and NFD items to one name")
            << QStringList{nfc + ".txt", nfd + ".txt"} << QStringList{"Add suffix > -x"} << QStringList{}
            << QStringList{"ok " + nfc + "-x.txt", "ok " + nfd + "-x.txt"};
        QTest::newRow("typed slash") << QStringList{"d.txt"} << QStringList{"Change Name > x/y"} << QStringList{}
                                     << QStringList{"error Error: Illegal characters in path. - %1"};
        // Its bytes would name the file beside it.
        QTest::newRow("a lone surrogate typed")
            << QStringList{"e.txt"} << QStringList{"Change Name > x" + QString(QChar(0xD800))}
            << QStringList{"x\uFFFD.txt"} << QStringList{"error Error: Illegal characters in path. - %1"};
    }
    void trapFolder()
    {
        QFETCH(QStringList, items);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, others);
        QFETCH(QStringList, expected);
        ScriptedInteraction seam;
        for (const QString& other : others)
            QVERIFY(testsupport::writeFile(pathOf("trap/" + other), ("unlisted " + other).toUtf8()));
        QVERIFY(testsupport::writeFile(pathOf("beside/untouched"), "untouched"));
        QStringList listed;
        for (const QString& item : items)
            listed << "trap/" + item;
        prepare(listed, rows);
        window->chkSaveFiles->setChecked(true);
        window->chkDelete->setChecked(true);
        const auto contents = [this] {
            QStringList hashes;
            for (const QString& entry : testsupport::treeSnapshot(pathOf("trap")))
                hashes << entry;
            hashes.sort();
            return hashes;
        };
        const QStringList before = contents();
        const auto beside = testsupport::treeSnapshot(pathOf("beside"));
        run(true);
        for (QString& line : expected)
            line.replace(QLatin1String("%1"), pathOf("trap"));
        QCOMPARE(results(), expected);
        QCOMPARE(contents(), before);
        QCOMPARE(testsupport::treeSnapshot(pathOf("beside")), beside);
        QCOMPARE(QDir(folder->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{"beside", "trap"}));
        QVERIFY(seam.messages.isEmpty());
    }

    // A change of case alone on a volume that ignores case, which finds the new name taken by the
    // item itself: the Test shows it and the Rename makes it, a folder with all it holds, and the
    // volume holds it under its new name once mounted again. On fusefat, whose rename may lose
    // what it renames, the item goes by copies, and no file is lost either. A name that differs
    // from another file's only by case stays refused in both runs, and nothing moves; so does a
    // copy beside the item ("Delete originals" clear), which cannot stand beside it under that name.
    void caseOnlyChangeOnAVolumeThatIgnoresCase_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("items"); // "album/" a folder holding "inner.txt"
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("deleteOriginals");
        QTest::addColumn<QStringList>("expected"); // the rows of both runs
        QTest::addColumn<QStringList>("after");
        for (const QString& kind : {QStringLiteral("exFAT through FUSE"), QStringLiteral("fusefat")}) {
            QTest::addRow("%s, a file", qPrintable(kind))
                << kind << QStringList{"photo.jpg"} << "Make upper case" << true << QStringList{"ok PHOTO.jpg"}
                << QStringList{"PHOTO.jpg"};
            QTest::addRow("%s, a folder", qPrintable(kind))
                << kind << QStringList{"album/"} << "Make upper case" << true << QStringList{"ok ALBUM"}
                << QStringList{"ALBUM", "ALBUM/inner.txt"};
            QTest::addRow("%s, another file's name but for case", qPrintable(kind))
                << kind << QStringList{"a.txt", "B.txt"} << "Change Name > b" << true
                << QStringList{"error Error: File already exists - %1/b.txt"} << QStringList{"B.txt", "a.txt"};
        }
        QTest::newRow("exFAT through FUSE, a copy beside")
            << "exFAT through FUSE" << QStringList{"photo.jpg"} << "Make upper case" << false
            << QStringList{"error Error: File already exists - %1/PHOTO.jpg"} << QStringList{"photo.jpg"};
    }
    void caseOnlyChangeOnAVolumeThatIgnoresCase()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, items);
        QFETCH(QString, row);
        QFETCH(bool, deleteOriginals);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, after);
        const QString disk = fileSystems.rowFolder(kind);
        if (disk.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(kind)));
        for (const QString& item : items) {
            const QString path = disk + QLatin1Char('/') + item;
            if (item.endsWith(QLatin1Char('/')))
                QVERIFY(testsupport::writeFile(path + QStringLiteral("inner.txt"), "inner"));
            else
                QVERIFY(testsupport::writeFile(path, item.toUtf8()));
        }
        // The first item alone is listed.
        window->lstBefore->AddRow(QDir::cleanPath(disk + QLatin1Char('/') + items.first()));
        window->lstFilters->AddRow(row);
        window->chkSaveFiles->setChecked(true);
        window->chkDelete->setChecked(deleteOriginals);
        const auto before = testsupport::treeSnapshot(disk);
        for (QString& line : expected)
            line.replace(QLatin1String("%1"), disk);

        run();
        QCOMPARE(results(), expected);
        run(true);
        QCOMPARE(results(), expected);
        QVERIFY(fileSystems.get(kind).remount());
        const auto now = testsupport::treeSnapshot(disk);
        QCOMPARE(now.keys(), after);
        QCOMPARE(QStringList(now.values()), QStringList(before.values()));
    }

    // A file deleted between Test and Rename is a row, and the other items go on.
    void itemGoneBetweenTestAndRename()
    {
        ScriptedInteraction seam;
        prepare({"a.txt", "b.txt"}, {"Add suffix > 1"});
        window->chkDelete->setChecked(true);
        run();
        QVERIFY(renameEnabled());
        QVERIFY(QFile::remove(pathOf("a.txt")));
        window->Rename();
        QVERIFY(runEnds());
        QCOMPARE(results(), (QStringList{"error Error: File does not exist", "ok b1.txt"}));
        QCOMPARE(window->lstBefore->List(0), pathOf("a.txt"));
        QCOMPARE(window->lstBefore->List(1), pathOf("b1.txt"));
        QCOMPARE(testsupport::readFile(pathOf("b1.txt")), QByteArray("b.txt"));
    }

    // Rename carries out only the names its Test showed. Between the two the disk changed: two
    // files deleted, so the numbers after them shift, or a title rewritten. An item whose name
    // comes out otherwise gets one row and keeps its name; a deleted one has its own row; the
    // items whose names still hold are renamed. An item "NAME:TITLE" is a WAV file with that
    // title; a change "NAME" deletes the file, "NAME:TITLE" gives it that title.
    void renameWritesOnlyNamesTheTestShowed_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("filters");
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<QStringList>("expected"); // "%1" stands for the folder
        QTest::addColumn<QStringList>("renamed");  // "FROM>TO"
        const QString missing = QStringLiteral("error Error: File does not exist");
        const QString differs = QStringLiteral("error Error: Name differs from the last Test - %1/");
        QTest::newRow("two files deleted")
            << QStringList{"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt"}
            << QStringList{"Add numbers > Start: 1 > Pad: 3 > Increment: 1 > Position: 0"}
            << QStringList{"b.txt", "e.txt"}
            << QStringList{"ok 001a.txt", missing, differs + "002c.txt", differs + "003d.txt", missing,
                           differs + "004f.txt"}
            << QStringList{"a.txt>001a.txt"};
        QTest::newRow("a title rewritten")
            << QStringList{"one.wav:Alpha", "two.wav:Beta"}
            << QStringList{"Clear Name", "Audio tags > Format: [Title] > Position: 0"}
            << QStringList{"two.wav:Gamma"}
            << QStringList{"ok Alpha.wav", differs + "Gamma.wav"}
            << QStringList{"one.wav>Alpha.wav"};
    }
    void renameWritesOnlyNamesTheTestShowed()
    {
        QFETCH(QStringList, items);
        QFETCH(QStringList, filters);
        QFETCH(QStringList, changes);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, renamed);
        ScriptedInteraction seam;
        // A file named and titled by "NAME:TITLE", or named and holding its name by "NAME".
        const auto write = [this](const QString& item) {
            const QString name = item.section(QLatin1Char(':'), 0, 0);
            QByteArray bytes = name.toUtf8();
            if (item.contains(QLatin1Char(':'))) {
                using namespace audiofixtures;
                const QByteArray title = '\0' + item.section(QLatin1Char(':'), 1).toLatin1();
                bytes = wavFile(untaggedWav().mid(12) + wavChunk("id3 ", id3Tag(3, id3Frame(3, "TIT2", title))));
            }
            return testsupport::writeFile(pathOf(name), bytes);
        };
        prepare({}, filters);
        for (const QString& item : items) {
            QVERIFY(write(item));
            window->lstBefore->AddRow(pathOf(item.section(QLatin1Char(':'), 0, 0)));
        }
        window->chkDelete->setChecked(true);
        run();
        QVERIFY(renameEnabled());

        for (const QString& change : changes)
            QVERIFY(change.contains(QLatin1Char(':')) ? write(change) : QFile::remove(pathOf(change)));
        auto disk = testsupport::treeSnapshot(folder->path());
        window->Rename();
        QVERIFY(runEnds());
        for (QString& row : expected)
            row = row.arg(folder->path());
        QCOMPARE(results(), expected);
        for (const QString& pair : renamed)
            disk.insert(pair.section(QLatin1Char('>'), 1), disk.take(pair.section(QLatin1Char('>'), 0, 0)));
        QCOMPARE(testsupport::treeSnapshot(folder->path()), disk);
        // The Before row of an item left as it was still names it.
        for (int row = 0; row < items.size(); ++row)
            if (expected.at(row).startsWith(QStringLiteral("error Error: Name differs")))
                QCOMPARE(window->lstBefore->List(row), pathOf(items.at(row).section(QLatin1Char(':'), 0, 0)));
    }

    // A row whose text does not come back from its bytes shows one item and names another to
    // the system: the part before a NUL, or the U+FFFD a lone surrogate is written as. It is
    // an item that does not exist, in a preview and in a renaming run alike.
    void lookUpRefusesATextThatIsNotItsBytes()
    {
        ScriptedInteraction seam;
        prepare({"harmless.txt", "x\uFFFD.txt", "kept.txt"}, {"Add prefix > new-"});
        window->lstBefore->DeleteAllRows();
        window->lstBefore->AddRow(pathOf("harmless.txt") + QChar(0) + QStringLiteral(".bak"));
        window->lstBefore->AddRow(pathOf("x") + QChar(0xD800) + QStringLiteral(".txt"));
        window->lstBefore->AddRow(pathOf("kept.txt"));
        window->chkDelete->setChecked(true);
        const auto before = testsupport::treeSnapshot(folder->path());
        const QStringList rows{"error Error: File does not exist", "error Error: File does not exist", "ok new-kept.txt"};
        run();
        QCOMPARE(results(), rows);
        run(true);
        QCOMPARE(results(), rows);
        auto expected = before;
        expected.insert(QStringLiteral("new-kept.txt"), expected.take(QStringLiteral("kept.txt")));
        QCOMPARE(testsupport::treeSnapshot(folder->path()), expected);
    }

    // A title holding a lone UTF-16 surrogate reads with U+FFFD in its place, so the name a row
    // shows is the name written: "Sur<D800>x" and "Sur<D801>x" both read "Sur\uFFFDx", and the
    // second is a duplicate in a preview and finds the first on disk in a renaming run; a whole
    // pair is kept. A second run finds every renamed file where its row says.
    void loneSurrogateTagsNameFilesByTheirBytes()
    {
        ScriptedInteraction seam;
        const auto wavTitled = [](const char* utf16le) {
            using namespace audiofixtures;
            // encoding 1, the byte-order mark, "Sur", the units given, "x"
            const QByteArray title = QByteArray::fromHex(QByteArray("01 FF FE 53 00 75 00 72 00 ") + utf16le
                                                         + " 78 00");
            const QByteArray tag = id3Tag(3, id3Frame(3, "TIT2", title));
            return wavFile(untaggedWav().mid(12) + wavChunk("id3 ", tag));
        };
        const QByteArray a = wavTitled("00 D8");
        QVERIFY(testsupport::writeFile(pathOf("a.wav"), a));
        QVERIFY(testsupport::writeFile(pathOf("b.wav"), wavTitled("01 D8")));
        QVERIFY(testsupport::writeFile(pathOf("c.wav"), wavTitled("3D D8 00 DE")));
        prepare({}, {"Clear Name", "Audio tags > Format: [Title] > Position: 0"});
        for (const char* name : {"a.wav", "b.wav", "c.wav"})
            window->lstBefore->AddRow(pathOf(name));
        window->chkSaveFiles->setChecked(true);
        window->chkDelete->setChecked(true);
        const QString replaced = QStringLiteral("Sur\uFFFDx.wav");
        const QString pair = QString::fromUtf16(u"Sur\U0001F600x.wav");

        run();
        QCOMPARE(results(), (QStringList{"ok " + replaced,
                                         "error Error: Another file has already been renamed with this name, try "
                                         "adding numbers - " + pathOf(replaced),
                                         "ok " + pair}));
        run(true);
        QCOMPARE(results(), (QStringList{"ok " + replaced, "error Error: File already exists - " + pathOf(replaced),
                                         "ok " + pair}));
        QCOMPARE(testsupport::readFile(pathOf(replaced)), a);
        QStringList files = QDir(folder->path()).entryList(QDir::Files);
        files.sort();
        QStringList expectedFiles{replaced, pair, "b.wav"};
        expectedFiles.sort();
        QCOMPARE(files, expectedFiles);
        QCOMPARE(window->lstBefore->List(0), pathOf(replaced));

        window->lstFilters->DeleteAllRows();
        window->lstFilters->AddRow(QStringLiteral("Add suffix > -2"));
        run(true);
        QCOMPARE(results(), (QStringList{"ok Sur\uFFFDx-2.wav", "ok b-2.wav", "ok " + pair.chopped(4) + "-2.wav"}));
    }

    // An item inside a folder that the same run renamed before it is gone from its path, as
    // the file list names it: the run looks again instead of trusting what it saw earlier.
    // A folder and an item inside it, both listed: whichever order they stand in and however
    // they go (renamed in place, or moved into another folder), the Test and the Rename agree.
    // The item listed after the folder is gone by the time a run comes to it: the Test gives it
    // its error row and takes no number for it, so Rename stays off, and a Rename made at once
    // gives the same rows and names; listed before the folder, it goes first, then the folder
    // with it.
    void itemInsideAFolderRenamedEarlierInTheRun_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<bool>("inPlace");
        QTest::addColumn<QStringList>("rows"); // of both runs; %1 the save folder, %2 the fixture folder
        QTest::addColumn<QStringList>("after");  // the tree left, under the fixture folder
        const QString gone = QStringLiteral("error Error: Renamed or moved with an item listed before it - %2/Album/a.txt");
        QTest::newRow("the folder first, in place")
            << QStringList{"Album/", "Album/a.txt", "z.txt"} << true << QStringList{"ok 1Album", gone, "ok 2z.txt"}
            << QStringList{"1Album", "1Album/a.txt", "2z.txt", "out"};
        QTest::newRow("the folder first, moved")
            << QStringList{"Album/", "Album/a.txt", "z.txt"} << false
            << QStringList{"ok %1/1Album", gone, "ok %1/2z.txt"} << QStringList{"out", "out/1Album", "out/1Album/a.txt", "out/2z.txt"};
        QTest::newRow("an item deeper inside, the folder first, in place")
            << QStringList{"Album/", "Album/Sub/b.txt"} << true
            << QStringList{"ok 1Album", "error Error: Renamed or moved with an item listed before it - %2/Album/Sub/b.txt"}
            << QStringList{"1Album", "1Album/Sub", "1Album/Sub/b.txt", "out"};
        QTest::newRow("the item inside first, in place")
            << QStringList{"Album/a.txt", "Album/", "z.txt"} << true << QStringList{"ok 1a.txt", "ok 2Album", "ok 3z.txt"}
            << QStringList{"2Album", "2Album/1a.txt", "3z.txt", "out"};
        QTest::newRow("the item inside first, moved")
            << QStringList{"Album/a.txt", "Album/", "z.txt"} << false
            << QStringList{"ok %1/1a.txt", "ok %1/2Album", "ok %1/3z.txt"}
            << QStringList{"out", "out/1a.txt", "out/2Album", "out/3z.txt"};
    }
    void itemInsideAFolderRenamedEarlierInTheRun()
    {
        QFETCH(QStringList, items);
        QFETCH(bool, inPlace);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, after);
        ScriptedInteraction seam;
        QVERIFY(QDir().mkpath(pathOf("out")));
        for (QString& row : rows)
            row.replace(QLatin1String("%1"), pathOf("out")).replace(QLatin1String("%2"), folder->path());
        prepare(items, {"Add numbers > Start: 1 > Pad: 1 > Increment: 1 > Position: 0"});
        window->chkSaveFiles->setChecked(inPlace);
        window->fSaveAs = pathOf("out");
        window->chkDelete->setChecked(true);
        const bool clean = std::none_of(rows.cbegin(), rows.cend(), [](const QString& row) { return row.startsWith(QLatin1String("error")); });
        run();
        QCOMPARE(results(), rows);
        QCOMPARE(renameEnabled(), clean);
        run(true);
        QCOMPARE(results(), rows);
        QCOMPARE(testsupport::treeSnapshot(folder->path()).keys(), after);
    }

    // The same through a link to the folder: the item inside named by the link is gone with the
    // folder too, and the Test says so.
    void itemInsideAFolderThroughALink()
    {
        ScriptedInteraction seam;
        QVERIFY(testsupport::writeFile(pathOf("Set/a.txt"), "a"));
        QVERIFY(testsupport::writeFile(pathOf("Set/b.txt"), "b"));
        QVERIFY(QFile::link(pathOf("Set"), pathOf("Link")));
        prepare({}, {"Add suffix > 1"});
        for (const char* item : {"Link/b.txt", "Set", "Link/a.txt"})
            window->lstBefore->AddRow(pathOf(item));
        window->chkDelete->setChecked(true);
        run();
        QCOMPARE(results(), (QStringList{"ok b1.txt", "ok Set1",
                                         "error Error: Renamed or moved with an item listed before it - " + pathOf("Link/a.txt")}));
        QVERIFY(!renameEnabled());
        QVERIFY(QFileInfo::exists(pathOf("Set/a.txt")));
    }

    // A link to a folder, listed and renamed or moved, and a row through it after: the row's path
    // as written passes through the link, which is gone by the time the run comes to it, though
    // the folder it leads to stays. So it is where the path reaches the link through another
    // link. The Test and the Rename give the same rows, and the file stays where it was.
    void rowThroughALinkRenamedEarlier_data()
    {
        QTest::addColumn<bool>("inPlace");
        QTest::addColumn<QString>("through"); // the later row
        QTest::newRow("in place") << true << QStringLiteral("Link/inner.txt");
        QTest::newRow("moved") << false << QStringLiteral("Link/inner.txt");
        QTest::newRow("in place, through a link to its folder") << true << QStringLiteral("Here/Link/inner.txt");
        QTest::newRow("moved, the link alone") << false << QStringLiteral("Here/Link");
    }
    void rowThroughALinkRenamedEarlier()
    {
        QFETCH(bool, inPlace);
        QFETCH(QString, through);
        ScriptedInteraction seam;
        QVERIFY(testsupport::writeFile(pathOf("Set/inner.txt"), "inner"));
        QVERIFY(QFile::link(pathOf("Set"), pathOf("Link")));
        QVERIFY(QFile::link(folder->path(), pathOf("Here")));
        QVERIFY(QDir().mkpath(pathOf("out")));
        prepare({}, {"Add suffix > _x"});
        window->lstBefore->AddRow(pathOf("Link"));
        window->lstBefore->AddRow(pathOf(through));
        window->chkSaveFiles->setChecked(inPlace);
        window->fSaveAs = pathOf("out");
        window->chkDelete->setChecked(true);
        const QString renamed = inPlace ? pathOf("Link_x") : pathOf("out/Link_x");
        const QStringList rows{QStringLiteral("ok ") + (inPlace ? QStringLiteral("Link_x") : renamed),
                               "error Error: Renamed or moved with an item listed before it - " + pathOf(through)};
        run();
        QCOMPARE(results(), rows);
        QVERIFY(!renameEnabled());
        run(true);
        QCOMPARE(results(), rows);
        QVERIFY(QFileInfo(renamed).isSymLink());
        QVERIFY(!QFileInfo(pathOf("Link")).isSymLink());
        QCOMPARE(testsupport::readFile(pathOf("Set/inner.txt")), QByteArray("inner"));
    }

    // A target that appeared after the checks: the write-failure row, the source kept and named
    // again by its Before row with the failure picture, and the other file untouched.
    void targetTakenAfterTheChecks_data()
    {
        QTest::addColumn<bool>("deleteOriginals");
        QTest::newRow("rename") << true;
        QTest::newRow("copy") << false;
    }
    void targetTakenAfterTheChecks()
    {
        QFETCH(bool, deleteOriginals);
        ScriptedInteraction seam;
        prepare({"a.txt"}, {});
        window->chkDelete->setChecked(deleteOriginals);
        QVERIFY(testsupport::writeFile(pathOf("late.txt"), "late"));
        engine::PassedItem item{0, *engine::resolveItem(pathOf("a.txt")), {}};
        item.target.folder = folder->path();
        item.target.name = QStringLiteral("late.txt");
        item.target.path = pathOf("late.txt");
        engine::RunTally tally;
        engine::WindowRunReport report(*window);
        engine::carryOutRename(report, item, engine::RunOptions{{true, QString()}, deleteOriginals}, tally);
        QCOMPARE(results(), (QStringList{"error Write Error: " + pathOf("late.txt")}));
        QCOMPARE(tally.errors, 1);
        QVERIFY(!tally.writeFailure);
        QCOMPARE(testsupport::readFile(pathOf("a.txt")), QByteArray("a.txt"));
        QCOMPARE(testsupport::readFile(pathOf("late.txt")), QByteArray("late"));
        QCOMPARE(window->lstBefore->List(0), pathOf("a.txt"));
        QCOMPARE(window->lstBefore->RowPicture(0).cacheKey(), bundle::imgX().cacheKey());
    }

    // As a user who may not write into the chosen folder (CI runs as root, which nothing
    // stops, so the run happens in a child that drops to "nobody"): one write-failure row per
    // item, the sources kept, and the write-permission message once.
    void unwritableTargetFolder()
    {
        QVERIFY(QFile::setPermissions(folder->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                          | QFile::ReadOther | QFile::ExeOther));
        prepare({"a.txt", "b.txt", "c/"}, {"Add suffix > 1"});
        const QString locked = pathOf("locked");
        QVERIFY(QDir().mkpath(locked));
        QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
        window->chkSaveFiles->setChecked(false);
        window->chkDelete->setChecked(true);
        window->fSaveAs = locked;
        const auto before = testsupport::treeSnapshot(folder->path());
        const QStringList expected{"error Write Error: " + locked + "/a1.txt", "error Write Error: " + locked + "/b1.txt",
                                   "error Write Error: " + locked + "/c1"};
        QStringList rows;
        QStringList messages;
        const bool asExpected = testsupport::runUnprivileged([&] {
            ScriptedInteraction seam;
            run(true);
            rows = results();
            messages = seam.asked;
            return rows == expected && window->lstBefore->List(0) == pathOf("a.txt")
                   && messages == QStringList{"message: There was an error writing the new files to your disk.  You "
                                              "may not have permission to create files in that location. Please "
                                              "check your account permissions and try again."}
                   && status().startsWith(QStringLiteral("Complete - Success: 0 - Errors: 3 - Test: False"));
        });
        QVERIFY2(asExpected, qPrintable(rows.join('\n') + '\n' + messages.join('\n')));
        QCOMPARE(testsupport::treeSnapshot(folder->path()), before);
    }

    // A renaming run carries out what its preview showed: a row added, a filter row changed and
    // "Delete originals" ticked while its first item copies change nothing of it, neither that
    // item nor the next.
    void changesDuringARenamingRunWaitForTheNextPreview()
    {
        ScriptedInteraction seam;
        const QByteArray bytes(8 << 20, 'd');
        FlushSeam flush(folder->path(), pathOf("big.bin"));
        QVERIFY(testsupport::writeFile(pathOf("late.txt"), "late"));
        const QString copy = startLargeCopy(bytes, false, {"small.txt"});
        QVERIFY(QFileInfo(copy).size() < bytes.size());
        window->lstBefore->AddRow(pathOf("late.txt"));
        window->lstFilters->setCell(0, 0, QStringLiteral("Add prefix > other-"));
        window->chkDelete->setChecked(true);
        QVERIFY(runEnds());
        QCOMPARE(results(), (QStringList{"ok " + copy, "ok " + pathOf("out/new-small.txt")}));
        QVERIFY(testsupport::readFile(copy) == bytes);
        QVERIFY(testsupport::readFile(pathOf("big.bin")) == bytes);
        QCOMPARE(testsupport::readFile(pathOf("small.txt")), QByteArray("small.txt"));
        QCOMPARE(flush.flushed(), QStringList());
        QCOMPARE(QDir(pathOf("out")).entryList(QDir::Files), (QStringList{"new-big.bin", "new-small.txt"}));
        QCOMPARE(window->lstBefore->List(0), copy);
        QCOMPARE(window->lstBefore->List(1), pathOf("out/new-small.txt"));
        QCOMPARE(window->lstBefore->List(2), pathOf("late.txt"));
        QVERIFY(!renameEnabled());
    }

    // Stop in the middle of a large copy: the source stays whole and is still named by its
    // Before row; nothing of the copy stays, so a retry finds the name free. The window answers
    // while the copy's removal waits for the disk, saying that it is stopping, its Rename item
    // reading "Rename" again, and says "Canceled" once the run has ended.
    void cancelDuringALargeCopy()
    {
        ScriptedInteraction seam;
        QByteArray bytes(8 << 20, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 7 + i / 4096);
        const QString copy = startLargeCopy(bytes, true);
        QCOMPARE(status(), QStringLiteral("Copying big.bin > new-big.bin"));
        HeldRemovals held;
        stop(seam);
        QVERIFY(platform::waitUntil([&] { return held.holding(); }, 10000));
        QCOMPARE(window->thrRename->State(), platform::ThreadState::Running);
        QCOMPARE(status(), QStringLiteral("Stopping"));
        QCOMPARE(window->toolItem(7)->text(), QStringLiteral("Rename"));
        held.release();
        QVERIFY(runEnds());
        QCOMPARE(status(), QStringLiteral("Canceled"));
        QCOMPARE(window->toolItem(7)->text(), QStringLiteral("Rename"));
        QVERIFY(testsupport::readFile(pathOf("big.bin")) == bytes);
        QVERIFY(!QFileInfo::exists(copy));
        QVERIFY(QDir(pathOf("out")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        QCOMPARE(window->lstBefore->List(0), pathOf("big.bin"));
        QVERIFY(results().isEmpty());
    }

    // A piece of a copy that the disk holds for seconds (a stalled volume, here 3 s) holds neither
    // the window nor a Stop, a close or a Quit: each returns at once, saying so, and the window keeps
    // its turns while the run waits for the piece (neither the Stop nor a wait of a 10 ms timer
    // comes near the 3 s the piece would hold them: TimerGaps); then the copy is removed and the run
    // ends as stopped. A close or a Quit keeps the window until then, and closes it after.
    void stalledPieceHoldsNeitherTheWindowNorItsStop_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("saying");
        QTest::newRow("Stop") << "stop" << "Stopping";
        QTest::newRow("the close box") << "close" << "Closing once the run has stopped";
        QTest::newRow("Quit") << "quit" << "Closing once the run has stopped";
    }
    void stalledPieceHoldsNeitherTheWindowNorItsStop()
    {
        QFETCH(QString, how);
        QFETCH(QString, saying);
        ScriptedInteraction seam;
        window->show();
        const qint64 bound = testsupport::TimerGaps::waitBound(3000);
        const auto held = std::make_shared<std::atomic<int>>(0);
        const KernelPieces pieces(256 << 10, [held](int) {
            if (++*held == 3)
                std::this_thread::sleep_for(3s);
        });
        const QString copy = startLargeCopy(QByteArray(8 << 20, 'b'), false);
        QVERIFY(platform::waitUntil([&] { return *held >= 3; }, 10000));
        const testsupport::TimerGaps gaps;
        QElapsedTimer asked;
        asked.start();
        askToEnd(how, seam);
        QVERIFY2(asked.elapsed() < bound, qPrintable(QStringLiteral("it took %1 ms, against %2").arg(asked.elapsed()).arg(bound)));
        QCOMPARE(status(), saying);
        QCOMPARE(window->thrRename->State(), platform::ThreadState::Running);
        QVERIFY(window->isVisible());
        QVERIFY(runEnds());
        QVERIFY2(gaps.longest() < bound,
                 qPrintable(QStringLiteral("the window waited %1 ms for a turn, against %2").arg(gaps.longest()).arg(bound)));
        QVERIFY(!QFileInfo::exists(copy));
        QVERIFY(QDir(pathOf("out")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        QCOMPARE(testsupport::readFile(pathOf("big.bin")), QByteArray(8 << 20, 'b'));
        if (how == QLatin1String("stop")) {
            QCOMPARE(status(), QStringLiteral("Canceled"));
            QVERIFY(window->isVisible());
        } else {
            QVERIFY(windowClosesAndProgramEnds(*window));
        }
    }

    // A look at the item, or at its target, on a FUSE volume that holds it (as a network volume
    // whose server pauses) holds neither the window nor its Stop, in a Test as in a Rename: the
    // window's timer goes on ticking while the look is held, and a Stop says "Stopping" at once;
    // once the look returns, the run ends as stopped, the item as it was and nothing copied.
    // Without the Stop it ends as it would have without the wait.
    void heldLookHoldsNeitherTheWindowNorItsStop_data()
    {
        QTest::addColumn<bool>("renaming");
        QTest::addColumn<bool>("heldTarget"); // the look at the target, else at the item
        QTest::addColumn<bool>("stopping");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("nth"); // the look held, of those at the item or the target
        QTest::addColumn<QString>("name"); // the target's
        const QString prefix = QStringLiteral("Add prefix > new-");
        // The photo's tags are read after the item's look; it has none, and its token stays.
        const QString tags = QStringLiteral("Photo tags > Format: new-[Model] > Position: 0");
        const QString prefixed = QStringLiteral("new-photo.jpg");
        const QString tagged = QStringLiteral("new-[Model]photo.jpg");
        QTest::newRow("Test, the item's look") << false << false << true << prefix << 1 << prefixed;
        QTest::newRow("Test, the target's look") << false << true << true << prefix << 1 << prefixed;
        QTest::newRow("Test, the read of the item's tags") << false << false << true << tags << 2 << tagged;
        QTest::newRow("Rename, the item's look") << true << false << true << prefix << 1 << prefixed;
        QTest::newRow("Rename, the target's look") << true << true << true << prefix << 1 << prefixed;
        QTest::newRow("Rename, the item's look, no Stop") << true << false << false << prefix << 1 << prefixed;
        QTest::newRow("Rename, the read of the item's tags, no Stop")
            << true << false << false << tags << 2 << tagged;
    }
    void heldLookHoldsNeitherTheWindowNorItsStop()
    {
        QFETCH(bool, renaming);
        QFETCH(bool, heldTarget);
        QFETCH(bool, stopping);
        QFETCH(QString, filter);
        QFETCH(int, nth);
        QFETCH(QString, name);
        const QString disk = fileSystems.rowFolder(QStringLiteral("bindfs"));
        if (disk.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(QStringLiteral("bindfs"))));
        ScriptedInteraction seam;
        const QString item = disk + QStringLiteral("/photo.jpg");
        const QString out = disk + QStringLiteral("/out");
        const QString target = out + QLatin1Char('/') + name;
        QVERIFY(testsupport::writeFile(item, "photo"));
        QVERIFY(QDir().mkpath(out));
        prepare({}, {filter});
        window->lstBefore->AddRow(item);
        window->chkSaveFiles->setChecked(false);
        window->chkDelete->setChecked(false);
        window->fSaveAs = out;
        if (renaming) {
            run();
            QVERIFY(renameEnabled());
        }
        HeldLooks held(heldTarget ? target : item, nth);
        window->doRename(renaming);
        QVERIFY(platform::waitUntil([&] { return held.began(); }, 10000));
        // Counted, not timed: ticks of a timer of the window's thread that come while the look is
        // held, which a look made on the window's thread would keep from coming.
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start(10);
        QVERIFY(platform::waitUntil([&] { return ticks >= 5 || !held.holding(); }, 10000));
        QVERIFY2(held.holding(), "the window waited for the held look");
        if (stopping) {
            seam.messageAnswers.enqueue(platform::Answer::Ok);
            window->bCancelPushed = true;
            window->doRename(renaming);
            QCOMPARE(status(), QStringLiteral("Stopping"));
            QCOMPARE(window->thrRename->State(), platform::ThreadState::Running);
            const int answered = ticks;
            QVERIFY(platform::waitUntil([&] { return ticks >= answered + 5 || !held.holding(); }, 10000));
            QVERIFY(held.holding());
        }
        held.release();
        QVERIFY(runEnds());
        QCOMPARE(testsupport::readFile(item), QByteArray("photo"));
        if (stopping) {
            QCOMPARE(status(), QStringLiteral("Canceled"));
            QVERIFY(QDir(out).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        } else {
            QCOMPARE(results(), QStringList{"ok " + target});
            QCOMPARE(testsupport::readFile(target), QByteArray("photo"));
        }
    }

    // A Quit while a move removes its originals keeps the window, saying what it waits for,
    // until the removal has ended and the end message that names an original it kept is
    // answered; then the window closes. The message is the one the same run shows without the
    // Quit.
    void quitDuringASourceRemovalWaitsForItAndItsMessage()
    {
        ScriptedInteraction seam;
        window->show();
        const QString source = prepareMove(false);
        const QString target = pathOf("out/new-photo.jpg");
        HeldRemovals held;
        window->toolItem(7)->setEnabled(true);
        window->Rename();
        QVERIFY(platform::waitUntil([&] { return held.holding(); }, 10000));
        appendTo(source);
        App::quitProgram();
        QCOMPARE(status(), QStringLiteral("Closing once the originals of moved items are removed"));
        QVERIFY(window->isVisible());
        QVERIFY(seam.messages.isEmpty());
        held.release();
        QVERIFY(runEnds());
        QVERIFY(windowClosesAndProgramEnds(*window));
        QCOMPARE(messagesOf(seam),
                 QStringList{QStringLiteral("These originals of moved items were copied but could not be removed. The "
                                            "copies are complete; the originals stay where they are.\n%1: It changed "
                                            "after it was copied")
                                 .arg(source)});
        QCOMPARE(results(), QStringList{"ok " + target});
        QVERIFY(QFileInfo::exists(source));
    }

    // A Stop, a close or a Quit while the last item's originals are removed says what it waits
    // for, and undoes nothing: the removal finishes, every item has been moved whole, and the run
    // ends with its own summary, not "Canceled". One that comes during the first of two items'
    // removals leaves the second as it was, and the run says that it was canceled. What it says
    // is in the loaded language.
    void stopDuringTheRemovalOfOriginals_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("second"); // a second item listed after the first
        QTest::addColumn<QString>("saying");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QString>("language"); // empty: English
        const QString summary = QStringLiteral("Complete - Success: 1 - Errors: 0 - Test: False");
        QTest::newRow("Stop") << "stop" << false << "Stopping once the originals of moved items are removed" << summary
                              << QString();
        QTest::newRow("the close box") << "close" << false << "Closing once the originals of moved items are removed"
                                       << summary << QString();
        QTest::newRow("Quit") << "quit" << false << "Closing once the originals of moved items are removed" << summary
                              << QString();
        QTest::newRow("Stop, an item left") << "stop" << true << "Stopping once the originals of moved items are removed"
                                            << "Canceled" << QString();
        QTest::newRow("Stop, an item left, in German")
            << "stop" << true << "Wird angehalten, sobald die Originale verschobener Objekte entfernt sind" << "Abgebrochen"
            << "German - Deutsch";
        QTest::newRow("the close box, in German")
            << "close" << false << "Wird geschlossen, sobald die Originale verschobener Objekte entfernt sind"
            << "Fertig - " << "German - Deutsch";
    }
    void stopDuringTheRemovalOfOriginals()
    {
        QFETCH(QString, how);
        QFETCH(bool, second);
        QFETCH(QString, saying);
        QFETCH(QString, ending);
        QFETCH(QString, language);
        const auto english = qScopeGuard([] { modLanguages::LoadLang(QStringLiteral("English - English")); });
        if (!language.isEmpty())
            modLanguages::LoadLang(language);
        ScriptedInteraction seam;
        window->show();
        const QString source = prepareMove(false);
        if (second) {
            QVERIFY(testsupport::writeFile(pathOf("items/second.jpg"), "second"));
            window->lstBefore->AddRow(pathOf("items/second.jpg"));
        }
        run();
        QVERIFY(renameEnabled());
        HeldRemovals held;
        window->Rename();
        QVERIFY(platform::waitUntil([&] { return held.holding(); }, 10000));
        // What the status line says as the run ends, before a close takes the window away; the
        // connection goes with this row, however it ends.
        QString endedWith;
        const QObject row;
        connect(window->thrRename, &platform::Thread::finished, &row, [&] { endedWith = status(); });
        askToEnd(how, seam);
        QCOMPARE(status(), saying);
        QCOMPARE(window->thrRename->State(), platform::ThreadState::Running);
        held.release();
        QVERIFY(runEnds());
        QVERIFY2(endedWith.startsWith(ending), qPrintable(endedWith));
        QCOMPARE(results(), QStringList{"ok " + pathOf("out/new-photo.jpg")});
        QVERIFY(!QFileInfo::exists(source));
        QCOMPARE(QFileInfo::exists(pathOf("items/second.jpg")), second);
        QCOMPARE(window->toolItem(7)->text(), modLanguages::getCaption(QStringLiteral("MSG_RENAME")));
        QVERIFY(!renameEnabled());
        if (how != QLatin1String("stop"))
            QVERIFY(windowClosesAndProgramEnds(*window));
    }

    // Every way a running preview is stopped says that it stopped, as a cancel does: the status
    // line no longer shows the summary of the run before over a partial After list, and the
    // bar, caught part-way, is full.
    void aStoppedPreviewSaysSo_data()
    {
        QTest::addColumn<QString>("stop");
        for (const char* stop : {"cancelled", "a row removed", "rows moved", "rows dragged", "sorted by a heading",
                                 "list cleared", "filter set loaded"})
            QTest::newRow(stop) << QString::fromLatin1(stop);
    }
    void aStoppedPreviewSaysSo()
    {
        QFETCH(QString, stop);
        ScriptedInteraction seam;
        // Enough items that the preview is still under way when the change comes.
        QStringList items;
        for (int i = 0; i < 40; ++i)
            items << QStringLiteral("item%1").arg(i, 2, 10, QLatin1Char('0'));
        prepare(items, {"Add suffix > -new"});
        run();
        QVERIFY(status().startsWith(QStringLiteral("Complete - Success: 40")));
        platform::setTimeSlice(0ms);
        window->Test();
        // The bar keeps the last run's full count until this run has done an item.
        const QProgressBar* bar = window->ProgressBar1;
        QVERIFY(platform::waitUntil([bar] { return bar->value() > 0 && bar->value() < bar->maximum(); }, 5000));

        window->lstBefore->setSelected(5, true);
        if (stop == QLatin1String("cancelled")) {
            seam.messageAnswers.enqueue(platform::Answer::Ok);
            window->bCancelPushed = true;
            window->Test();
        } else if (stop == QLatin1String("a row removed")) {
            window->RemoveSelected();
        } else if (stop == QLatin1String("rows moved")) {
            window->moveUp();
        } else if (stop == QLatin1String("rows dragged")) {
            window->lstBefore->dropSelectedRowsAt(0);
        } else if (stop == QLatin1String("sorted by a heading")) {
            window->lstBefore->clickHeading(0);
        } else if (stop == QLatin1String("list cleared")) {
            seam.messageAnswers.enqueue(platform::Answer::Ok);
            window->Remove();
        } else {
            QVERIFY(testsupport::writeFile(pathOf("set.act"), "FILE=" + QFile::encodeName(pathOf("item00")) + "\n"));
            seam.openAnswers.enqueue({pathOf("set.act")});
            window->cmdLoad_Action();
        }
        QCOMPARE(window->thrRename->State(), platform::ThreadState::NotRunning);
        QCOMPARE(status(), QStringLiteral("Canceled"));
        QCOMPARE(window->ProgressBar1->value(), window->ProgressBar1->maximum());
        QVERIFY(window->lstAfter->ListCount() < 40);
    }

    // A copy is never open to more than its source allows, from its making to its end: a
    // private file copied into a folder open to all is made owner-only and stays private while
    // it fills, with or without "Delete originals", and every copy ends with its source's
    // permission bits. The copy is seen as it was made, at the start of every piece the kernel
    // copies into it, and by a second worker at every yield of the run.
    void copyIsNeverWiderThanItsSource_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("deleteOriginals");
        QTest::newRow("private, kept") << 0600 << false;
        QTest::newRow("private, moved") << 0600 << true;
        QTest::newRow("read-only, moved") << 0400 << true;
        QTest::newRow("group may read, kept") << 0640 << false;
    }
    void copyIsNeverWiderThanItsSource()
    {
        QFETCH(int, mode);
        QFETCH(bool, deleteOriginals);
        ScriptedInteraction seam;
        const Umask umask(0);
        const QByteArray bytes(5 * (4 << 20) + 1, 's');
        QVERIFY(testsupport::writeFile(pathOf("items/secret.bin"), bytes));
        QCOMPARE(::chmod(QFile::encodeName(pathOf("items/secret.bin")).constData(), mode_t(mode)), 0);
        QVERIFY(QDir().mkpath(pathOf("out")));
        QCOMPARE(::chmod(QFile::encodeName(pathOf("out")).constData(), 0777), 0);
        listIntoOut({pathOf("items/secret.bin")}, deleteOriginals);
        const QByteArray copy = QFile::encodeName(pathOf("out/new-secret.bin"));

        MadeModes made;
        QList<int> seen;
        bool watching = true;
        platform::Thread watcher;
        watcher.setRunHandler([&] {
            while (watching) {
                struct stat st {};
                if (::lstat(copy.constData(), &st) == 0)
                    seen << int(st.st_mode & 07777);
                platform::YieldToNextThread();
            }
        });
        // The pieces go on a system thread, several to a hand-over: each is looked at from there.
        std::mutex piecesLock;
        QList<int> atPieces;
        const KernelPieces pieces(1 << 20, [&](int to) {
            struct stat st {};
            const int looked = ::fstat(to, &st);
            const std::lock_guard<std::mutex> hold(piecesLock);
            atPieces << (looked == 0 ? int(st.st_mode & 07777) : -1);
        });
        platform::setTimeSlice(0ms);
        watcher.Run();
        run(true);
        watching = false;
        QVERIFY(testsupport::threadEnds(watcher));

        QCOMPARE(made.modes, QStringList{"600"});
        // A volume that clones the whole file at once, or whose kernel does not copy, has no pieces;
        // any other has one per MiB.
        QVERIFY2(pieces.moved() == 0 || pieces.moved() >= 21, "the copy was not seen at every piece");
        QVERIFY(atPieces.size() >= pieces.moved());
        QCOMPARE(atPieces, QList<int>(atPieces.size(), mode));
        QVERIFY2(!seen.isEmpty(), "the copy was not watched while the run went on");
        QCOMPARE(seen, QList<int>(seen.size(), mode));
        QCOMPARE(results(), QStringList{"ok " + pathOf("out/new-secret.bin")});
        QVERIFY(testsupport::readFile(copy) == bytes);
        QCOMPARE(QFileInfo::exists(pathOf("items/secret.bin")), !deleteOriginals);
    }

    // A copy lets in nobody its source keeps out, whatever group the target folder hands out:
    // a file or a folder tree, copied or moved (a move copies, then deletes), of another group,
    // into a folder that hands out its own group (setgid), with an access list that shuts out
    // its own group and lets in one named user, into a folder whose default list names a user,
    // and copied by a user who may not give the copy its source's group. Each copy, each file
    // and folder in it, is made owner-only; it ends with its source's group and list, or where
    // the group is refused, with nothing for its own group.
    void copyLetsInNobodyItsSourceKeepsOut_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<bool>("folderItem");
        QTest::addColumn<bool>("move");
        for (const char* scenario : {"another group", "setgid target", "access list", "target's default list",
                                     "group refused"}) {
            for (const bool folderItem : {false, true}) {
                for (const bool move : {false, true})
                    QTest::addRow("%s, %s, %s", scenario, folderItem ? "folder" : "file", move ? "moved" : "copied")
                        << QString::fromLatin1(scenario) << folderItem << move;
            }
        }
    }
    void copyLetsInNobodyItsSourceKeepsOut()
    {
        QFETCH(QString, scenario);
        QFETCH(bool, folderItem);
        QFETCH(bool, move);
        const bool refused = scenario == QLatin1String("group refused");
        if (::geteuid() != 0 && scenario != QLatin1String("access list")
            && scenario != QLatin1String("target's default list"))
            QSKIP("needs root: to give the source or the target folder a group the user is no member of, "
                  "and to act as another user");
        // Each look-up overwrites the answer of the one before.
        const group* found = ::getgrnam("daemon");
        const gid_t sourceGroup = found ? found->gr_gid : gid_t(-1);
        found = ::getgrnam("bin");
        const gid_t targetGroup = found ? found->gr_gid : gid_t(-1);
        if (sourceGroup == gid_t(-1) || targetGroup == gid_t(-1) || !::getpwnam("daemon") || !::getpwnam("bin"))
            QSKIP("needs the system's users and groups \"daemon\" and \"bin\"");
        const Umask umask(0);
        ScriptedInteraction seam;

        const QString item = pathOf(folderItem ? "items/album" : "items/photo.jpg");
        const QStringList entries = folderItem ? QStringList{"", "/one.txt", "/sub", "/sub/two.txt"} : QStringList{""};
        if (folderItem) {
            QVERIFY(testsupport::writeFile(item + "/one.txt", "one"));
            QVERIFY(testsupport::writeFile(item + "/sub/two.txt", "two"));
        } else {
            QVERIFY(testsupport::writeFile(item, QByteArray(50000, 'p')));
        }
        const QString out = pathOf("out");
        QVERIFY(QDir().mkpath(out));
        QCOMPARE(::chmod(QFile::encodeName(out).constData(), 0777), 0);
        for (const QString& entry : entries) {
            const QByteArray path = QFile::encodeName(item + entry);
            const bool isFolder = QFileInfo(item + entry).isDir();
            QCOMPARE(::chmod(path.constData(), isFolder ? 0750 : 0640), 0);
            if (scenario == QLatin1String("access list")) {
                QVERIFY(setList(item + entry, ACL_TYPE_ACCESS,
                                isFolder ? "u::rwx,g::---,o::---,m::r-x,u:bin:r-x"
                                         : "u::rw-,g::---,o::---,m::r--,u:bin:r--"));
            } else if (scenario != QLatin1String("target's default list")) {
                QCOMPARE(::lchown(path.constData(), refused ? testsupport::nobodyId : uid_t(-1), sourceGroup), 0);
            }
        }
        if (scenario == QLatin1String("setgid target")) {
            QCOMPARE(::chown(QFile::encodeName(out).constData(), uid_t(-1), targetGroup), 0);
            QCOMPARE(::chmod(QFile::encodeName(out).constData(), 02777), 0);
        } else if (scenario == QLatin1String("target's default list")) {
            QVERIFY(setList(out, ACL_TYPE_DEFAULT, "u::rwx,g::r-x,o::r-x,m::rwx,u:daemon:rwx"));
        } else if (refused) {
            // The copy is made by "nobody", who owns the source and may write where it goes.
            QCOMPARE(::chmod(QFile::encodeName(folder->path()).constData(), 0755), 0);
            QCOMPARE(::chown(QFile::encodeName(pathOf("items")).constData(), testsupport::nobodyId, uid_t(-1)), 0);
        }

        QMap<QString, QMap<QString, int>> sourceAccess;
        QMap<QString, QString> sourceList;
        QMap<QString, gid_t> sourceGroups;
        for (const QString& entry : entries) {
            const QByteArray path = QFile::encodeName(item + entry);
            struct stat st {};
            QCOMPARE(::lstat(path.constData(), &st), 0);
            sourceAccess[entry] = accessOf(path);
            sourceList[entry] = listOf(path);
            sourceGroups[entry] = st.st_gid;
        }

        listIntoOut({item}, move);
        const QString target = pathOf(folderItem ? "out/new-album" : "out/new-photo.jpg");
        QStringList made;
        {
            MadeModes watch;
            std::optional<testsupport::ActingAsNobody> nobody;
            if (refused) {
                nobody.emplace();
                QVERIFY(nobody->acting());
            }
            run(true);
            made = watch.modes;
        }
        QCOMPARE(results(), QStringList{"ok " + target});
        // Made open to its owner alone, whatever it took from its folder.
        QCOMPARE(made.size(), entries.size());
        for (const QString& mode : made)
            QVERIFY2((mode.toInt(nullptr, 8) & 077) == 0, qPrintable(mode));

        for (const QString& entry : entries) {
            const QByteArray copy = QFile::encodeName(target + entry);
            struct stat st {};
            QCOMPARE(::lstat(copy.constData(), &st), 0);
            const QMap<QString, int> access = accessOf(copy);
            QVERIFY2(noWider(access, sourceAccess[entry]),
                     qPrintable(entry + ": the copy lets in " + accessText(access) + ", the source "
                                + accessText(sourceAccess[entry])));
            QCOMPARE(st.st_mode & 07000, mode_t(0));
            if (refused) {
                QCOMPARE(st.st_mode & 070, mode_t(0));
            } else {
                QCOMPARE(st.st_gid, sourceGroups[entry]);
                QCOMPARE(listOf(copy), sourceList[entry]);
            }
        }
        QCOMPARE(QFileInfo::exists(item), !move);
    }

    // A thread started while a test acts as "nobody" is root again once that ends, as the
    // test's own thread is: a system thread started meanwhile would otherwise fail the deletes
    // of every later move it is handed.
    void aThreadStartedAsNobodyEndsAsRoot()
    {
        if (::geteuid() != 0)
            QSKIP("needs root: to act as another user");
        std::atomic<bool> ended{false};
        std::atomic<uid_t> user{0};
        std::thread started;
        {
            const testsupport::ActingAsNobody nobody;
            QVERIFY(nobody.acting());
            started = std::thread([&] {
                while (!ended)
                    std::this_thread::sleep_for(1ms);
                user = ::geteuid();
            });
        }
        ended = true;
        started.join();
        QCOMPARE(user.load(), uid_t(0));
    }

    // A move deletes its source only once the copy and the folder it lies in are on the disk,
    // with their attributes: a file by its own flush (fsync) and then its folder's; a folder, every
    // entry it holds and the folder it lies in, by one flush of the target's whole file system
    // (syncfs), once its copy is whole.
    void moveFlushesBeforeItDeletes_data()
    {
        QTest::addColumn<bool>("folderItem");
        QTest::addColumn<QStringList>("flushes");
        QTest::newRow("file") << false << QStringList{"out/new-photo.jpg", "out"};
        QTest::newRow("folder") << true << QStringList{"out whole"};
    }
    void moveFlushesBeforeItDeletes()
    {
        QFETCH(bool, folderItem);
        QFETCH(QStringList, flushes);
        ScriptedInteraction seam;
        const QString source = prepareMove(folderItem);
        const auto copied = testsupport::treeSnapshot(source);
        const QString target = pathOf(folderItem ? "out/new-album" : "out/new-photo.jpg");
        FlushSeam flush(folder->path(), source);
        if (folderItem)
            flush.note = [&] { return testsupport::treeSnapshot(target) == copied ? QString() : QStringLiteral(" early"); };
        run(true);
        QCOMPARE(results().size(), 1);
        QVERIFY(results().first().startsWith(QStringLiteral("ok ")));
        QVERIFY(!QFileInfo::exists(source));
        QCOMPARE(flush.flushed(), flushes);
        QCOMPARE(flush.afterTheSourceWent(), QStringList());
        QVERIFY2(!flush.notFsync, "a flush would not have written the copy's attributes");
    }

    // A flush that fails is a write failure: the write-failure row and the message, nothing is
    // left of the copy, and the source stays whole, named again by its Before row.
    void failedFlushKeepsTheSource_data()
    {
        QTest::addColumn<bool>("folderItem");
        QTest::addColumn<QString>("failAt");
        QTest::newRow("the copied file") << false << "out/new-photo.jpg";
        QTest::newRow("the target's folder") << false << "out";
        QTest::newRow("the file system of a copied folder") << true << "out";
    }
    void failedFlushKeepsTheSource()
    {
        QFETCH(bool, folderItem);
        QFETCH(QString, failAt);
        ScriptedInteraction seam;
        const QString source = prepareMove(folderItem);
        const auto before = testsupport::treeSnapshot(pathOf("items"));
        FlushSeam flush(folder->path(), source);
        flush.failAt = failAt;
        run(true);
        QVERIFY(flush.flushed().contains(failAt) || flush.flushed().contains(failAt + QStringLiteral(" whole")));
        const QString target = pathOf(folderItem ? "out/new-album" : "out/new-photo.jpg");
        QCOMPARE(results(), QStringList{"error Write Error: " + target});
        QVERIFY(!QFileInfo::exists(target));
        QCOMPARE(testsupport::treeSnapshot(pathOf("items")), before);
        QCOMPARE(window->lstBefore->List(0), source);
        QCOMPARE(window->lstBefore->RowPicture(0).cacheKey(), bundle::imgX().cacheKey());
        QCOMPARE(seam.messages.size(), 1);
        QVERIFY(status().startsWith(QStringLiteral("Complete - Success: 0 - Errors: 1 - Test: False")));
    }

    // The flush runs while the window goes on: Stop is asked and answered during it, the run
    // ends at once, and the flush, left to finish on its own, still has its descriptor. A copy
    // flushed before its source goes keeps the source; a move by rename has put the item at
    // its target before its folders are flushed, and the rows name it where it now stands.
    void stopDuringAFlush_data()
    {
        QTest::addColumn<bool>("renamed");
        QTest::newRow("a copy before its source goes") << false;
        QTest::newRow("a move by rename") << true;
    }
    void stopDuringAFlush()
    {
        QFETCH(bool, renamed);
        ScriptedInteraction seam;
        if (renamed)
            movesAcross.reset();
        const QString source = prepareMove(false);
        FlushSeam flush(folder->path(), source);
        flush.hold = true;
        window->toolItem(7)->setEnabled(true);
        window->Rename();
        QVERIFY(platform::waitUntil([&] { return flush.holding.load(); }, 10000));
        stop(seam);
        QVERIFY(runEnds());
        QVERIFY(!flush.returned);
        QCOMPARE(status(), QStringLiteral("Canceled"));
        flush.release();
        QVERIFY(platform::waitUntil([&] { return flush.returned.load(); }, 10000));
        QVERIFY(flush.descriptorOpenAtReturn);
        const QString target = pathOf("out/new-photo.jpg");
        const QString stands = renamed ? target : source;
        QCOMPARE(testsupport::readFile(stands), QByteArray(50000, 'p'));
        QCOMPARE(window->lstBefore->List(0), stands);
        QCOMPARE(results(), renamed ? QStringList{"ok " + target} : QStringList());
        if (renamed) {
            QVERIFY(!QFileInfo::exists(source));
            QCOMPARE(window->lstBefore->RowPicture(0).cacheKey(), bundle::imgCheck().cacheKey());
        }
    }

    // While a renaming run is under way, its Before rows cannot be shifted under it: each
    // item's new path lands in its own row.
    void rowsStayPutDuringARenamingRun()
    {
        ScriptedInteraction seam;
        prepare({"a", "b", "c", "d"}, {"Add suffix > -new"});
        window->chkDelete->setChecked(true);
        window->lstBefore->setSelected(3, true);
        platform::setTimeSlice(0ms);
        window->doRename(true);
        QVERIFY(platform::waitUntil([this] { return window->lstAfter->ListCount() == 1; }, 5000));
        window->moveUp();
        window->RemoveSelected();
        QVERIFY(runEnds());
        QCOMPARE(results(), (QStringList{"ok a-new", "ok b-new", "ok c-new", "ok d-new"}));
        for (int row = 0; row < 4; ++row)
            QCOMPARE(window->lstBefore->List(row), pathOf(QString(QChar(u'a' + row)) + "-new"));
        QVERIFY(window->lstBefore->hasColumn0Text(pathOf("d-new")));
        QVERIFY(!window->lstBefore->hasColumn0Text(pathOf("d")));
    }

    // Stop in the middle of a move of a gigabyte leaves what Stop leaves in the middle of any
    // copy: the source whole and named by its Before row, no row, and nothing of the copy. The
    // source has data all over it, in ranges larger than the pieces the kernel moves at once,
    // with holes in between, which cost no disk.
    void stopDuringACopyOfAGigabyte()
    {
        ScriptedInteraction seam;
        constexpr qint64 size = qint64(1) << 30;
        constexpr qint64 stride = qint64(64) << 20;
        QByteArray range(8 << 20, Qt::Uninitialized);
        for (qsizetype i = 0; i < range.size(); ++i)
            range[i] = char(i * 7 + i / 4096);
        const auto rangeAt = [&range](qint64 offset) {
            QByteArray bytes = range;
            bytes[0] = char(offset >> 26);
            return bytes;
        };
        const auto make = [&](const QString& path) {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
                return false;
            for (qint64 offset = 0; offset < size; offset += stride) {
                if (!file.seek(offset) || file.write(rangeAt(offset)) != range.size())
                    return false;
            }
            return true;
        };
        const QString copy = startLargeCopy(make, true);
        stop(seam);
        QVERIFY(runEnds());
        QCOMPARE(status(), QStringLiteral("Canceled"));
        QVERIFY(!QFileInfo::exists(copy));
        QVERIFY(QDir(pathOf("out")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        QCOMPARE(window->lstBefore->List(0), pathOf("big.bin"));
        QVERIFY(results().isEmpty());
        QFile source(pathOf("big.bin"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        QCOMPARE(source.size(), size);
        for (qint64 offset = 0; offset < size; offset += stride) {
            QVERIFY(source.seek(offset));
            QVERIFY(source.read(range.size()) == rangeAt(offset));
        }
    }

    // Stop inside a folder's copy leaves nothing of that folder: neither the files and folders
    // copied whole before the Stop nor the one in progress, whatever the source folder's bits
    // (a read-only folder's copy already has them once its entries are in). An item finished
    // before the Stop stays as it ended, moved or copied; the folder's source stays whole. As
    // root, and as a plain user, whom the read-only folder's copy would stop.
    void stopInsideAFolderCopyLeavesNothingOfIt_data()
    {
        QTest::addColumn<bool>("move");
        QTest::addColumn<bool>("plainUser");
        for (const bool plainUser : {false, true}) {
            QTest::addRow("copied%s", plainUser ? " by a plain user" : "") << false << plainUser;
            QTest::addRow("moved%s", plainUser ? " by a plain user" : "") << true << plainUser;
        }
    }
    void stopInsideAFolderCopyLeavesNothingOfIt()
    {
        QFETCH(bool, move);
        QFETCH(bool, plainUser);
        if (plainUser && ::geteuid() != 0)
            QSKIP("runs as a plain user already: the rows without one cover it");
        ScriptedInteraction seam;
        const QString album = pathOf("album");
        QByteArray large(4 << 20, Qt::Uninitialized);
        for (qsizetype i = 0; i < large.size(); ++i)
            large[i] = char(i * 13 + i / 4096);
        [&] {
            QVERIFY(testsupport::writeFile(pathOf("first.txt"), "first"));
            QVERIFY(testsupport::writeFile(album + QStringLiteral("/a.txt"), "a"));
            QVERIFY(testsupport::writeFile(album + QStringLiteral("/b read-only/c.txt"), "c"));
            QVERIFY(QFile::setPermissions(album + QStringLiteral("/b read-only"), QFile::ReadOwner | QFile::ExeOwner));
            for (const char* name : {"d.bin", "e.bin", "f.bin"})
                QVERIFY(testsupport::writeFile(album + QLatin1Char('/') + QLatin1String(name), large));
            QVERIFY(QDir().mkpath(pathOf("out")));
        }();
        const auto writable = qScopeGuard([&] {
            QFile::setPermissions(album + QStringLiteral("/b read-only"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        if (plainUser) {
            QCOMPARE(::chmod(QFile::encodeName(folder->path()).constData(), 0755), 0);
            QStringList hers{folder->path(), pathOf("first.txt"), pathOf("out"), album};
            for (const QString& entry : testsupport::treeSnapshot(album).keys())
                hers << album + QLatin1Char('/') + entry;
            for (const QString& entry : hers)
                QCOMPARE(::chown(QFile::encodeName(entry).constData(), testsupport::nobodyId, testsupport::nobodyId), 0);
        }
        const auto before = testsupport::treeSnapshot(album);
        std::optional<testsupport::ActingAsNobody> nobody;
        if (plainUser) {
            nobody.emplace();
            QVERIFY(nobody->acting());
        }
        listIntoOut({pathOf("first.txt"), album}, move);
        run();
        QVERIFY(renameEnabled());
        platform::setTimeSlice(0ms);
        // The kernel moves a piece at a time: the test gets its turn inside the second large file.
        const KernelPieces pieces(256 << 10);
        window->Rename();
        QVERIFY(platform::waitUntil([&] { return status() == QStringLiteral("Copying e.bin > e.bin") && pieces.moved() > 20; }, 10000));
        stop(seam);
        // The removal of what the folder's copy made goes on with the run's turns.
        QCOMPARE(window->thrRename->State(), platform::ThreadState::Running);
        QVERIFY(runEnds());
        QCOMPARE(status(), QStringLiteral("Canceled"));
        QCOMPARE(QDir(pathOf("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{"new-first.txt"});
        QCOMPARE(testsupport::readFile(pathOf("out/new-first.txt")), QByteArray("first"));
        QCOMPARE(QFileInfo::exists(pathOf("first.txt")), !move);
        nobody.reset();
        QCOMPARE(testsupport::treeSnapshot(album), before);
        QCOMPARE(results(), QStringList{"ok " + pathOf("out/new-first.txt")});
    }

    // A Stop between two entries of a folder's copy has the copy's clean-up run with the run's
    // turns: the window answers meanwhile, and nothing of the copy is left. Links, which the copy
    // makes at once, with a turn after each; and small files, which copy many in a hand-over on a
    // system thread while the worker takes those of the hand-over before, so that the Stop meets
    // a hand-over under way.
    void stopBetweenTheEntriesOfAFolderCopy_data()
    {
        QTest::addColumn<bool>("links");
        QTest::addColumn<int>("entries");
        QTest::newRow("40 links") << true << 40;
        QTest::newRow("3,000 small files") << false << 3000;
    }
    void stopBetweenTheEntriesOfAFolderCopy()
    {
        QFETCH(bool, links);
        QFETCH(int, entries);
        ScriptedInteraction seam;
        const QString album = pathOf("album");
        [&] {
            QVERIFY(QDir().mkpath(album));
            for (int i = 0; i < entries; ++i) {
                const QString entry = album + QStringLiteral("/entry%1").arg(i, 4, 10, QLatin1Char('0'));
                if (links)
                    QCOMPARE(::symlink("elsewhere", QFile::encodeName(entry).constData()), 0);
                else
                    QVERIFY(testsupport::writeFile(entry, "small"));
            }
        }();
        listIntoOut({album}, false);
        run();
        platform::setTimeSlice(0ms);
        window->Rename();
        const QDir copy(pathOf("out/new-album"));
        const auto made = [&] { return copy.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size(); };
        QVERIFY(platform::waitUntil([&] { return made() >= 10; }, 10000));
        stop(seam);
        QCOMPARE(window->thrRename->State(), platform::ThreadState::Running);
        QVERIFY(runEnds());
        QCOMPARE(status(), QStringLiteral("Canceled"));
        QVERIFY(QDir(pathOf("out")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        QCOMPARE(QDir(album).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size(), entries);
        QVERIFY(results().isEmpty());
    }

    // A Stop that comes while a clean-up runs waits for it: the clean-up finishes on the rename
    // thread with its turns, and then the run stops. A folder copy that failed at its last entry
    // (a FIFO, named at the run's end) leaves nothing of its copy, however many entries were left
    // to remove; a folder moved across file systems whose copy was verified is finished, its
    // source removed, and an entry of it that another program wrote to meanwhile is kept and
    // named at the run's end. Its row tells how the item ended, and once the run has, the status
    // line its summary: the Stop undid nothing of the one item, which had ended.
    void stopWaitsForTheCleanUpItMeets_data()
    {
        QTest::addColumn<bool>("move");
        QTest::newRow("a failed folder copy's clean-up") << false;
        QTest::newRow("a folder move's source removal") << true;
    }
    void stopWaitsForTheCleanUpItMeets()
    {
        QFETCH(bool, move);
        ScriptedInteraction seam;
        const QString album = prepareAlbum(300, !move, move);
        const auto before = testsupport::treeSnapshot(album);
        const QString target = pathOf("out/new-album");
        const QString written = album + QStringLiteral("/f250");
        std::atomic<int> removals{0};
        fs::setRemovalLookedCall([&](int, const QByteArray&, bool) {
            // Another program writes to an entry of the moved source before its turn comes.
            if (++removals == 10 && move)
                appendTo(written);
        });
        const auto noCall = qScopeGuard([] { fs::setRemovalLookedCall({}); });
        window->Rename();
        QVERIFY(platform::waitUntil([&] { return removals >= 20; }, 10000));
        stop(seam);
        QCOMPARE(window->thrRename->State(), platform::ThreadState::Running);
        QVERIFY(status() != QStringLiteral("Canceled"));
        // Stop pressed again while the run finishes what it met asks nothing more.
        window->bCancelPushed = true;
        window->Rename();
        QVERIFY(runEnds());
        QVERIFY2(status().startsWith(move ? QStringLiteral("Complete - Success: 1 - Errors: 0 - Test: False")
                                          : QStringLiteral("Complete - Success: 0 - Errors: 1 - Test: False")),
                 qPrintable(status()));
        QCOMPARE(window->toolItem(7)->text(), QStringLiteral("Rename"));
        if (!move) {
            QCOMPARE(results(), QStringList{"error Write Error: " + target});
            QVERIFY(QDir(pathOf("out")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
            QCOMPARE(testsupport::treeSnapshot(album), before);
            QCOMPARE(messagesOf(seam).mid(1),
                     QStringList{QStringLiteral("These files and folders could not be copied, each for the reason "
                                                "given. Each ended the copy of its item, which failed and left the "
                                                "item as it was:\n%1/zz fifo: It is not a file, folder or link but a "
                                                "pipe, socket or device, which cannot be copied")
                                     .arg(album)});
            return;
        }
        QCOMPARE(results(), QStringList{"ok " + target});
        QCOMPARE(testsupport::treeSnapshot(target), before);
        QCOMPARE(QDir(album).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{"f250"});
        QCOMPARE(messagesOf(seam).mid(1),
                 QStringList{QStringLiteral("These originals of moved items were copied but could not be removed. The "
                                            "copies are complete; the originals stay where they are.\n%1: It changed "
                                            "after it was copied\n%2: It holds files or folders that could not be removed")
                                 .arg(written, album)});
    }

    // A window closed while its run removes what a failed copy made has that removal finish
    // first, before the controls the run writes go with the window: nothing of the copy is left.
    void windowClosedDuringACleanUpFinishesIt()
    {
        ScriptedInteraction seam;
        const QString album = prepareAlbum(300, true, false);
        const auto before = testsupport::treeSnapshot(album);
        std::atomic<int> removals{0};
        fs::setRemovalLookedCall([&](int, const QByteArray&, bool) { ++removals; });
        const auto noCall = qScopeGuard([] { fs::setRemovalLookedCall({}); });
        window->Rename();
        QVERIFY(platform::waitUntil([&] { return removals >= 20; }, 10000));
        window.reset();
        QVERIFY(QDir(pathOf("out")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        QCOMPARE(testsupport::treeSnapshot(album), before);
        QVERIFY(seam.messages.isEmpty());
    }

    // A Stop while a failed file copy removes what it made (a move whose flush of the copy failed,
    // an input/output error) waits for that removal, however long it takes: the program goes on,
    // nothing of the copy is left, and the run's end still says that the disk refused the write,
    // and gives its summary: the Stop undid nothing.
    void stopWhileAFailedCopyRemovesItsFile()
    {
        ScriptedInteraction seam;
        const QString source = prepareMove(false);
        const QString target = pathOf("out/new-photo.jpg");
        FlushSeam flush(folder->path(), source);
        flush.failAt = QStringLiteral("out/new-photo.jpg");
        HeldRemovals held;
        window->toolItem(7)->setEnabled(true);
        window->Rename();
        QVERIFY(platform::waitUntil([&] { return held.holding(); }, 10000));
        stop(seam);
        QCOMPARE(window->thrRename->State(), platform::ThreadState::Running);
        held.release();
        QVERIFY(runEnds());
        QVERIFY2(status().startsWith(QStringLiteral("Complete - Success: 0 - Errors: 1 - Test: False")), qPrintable(status()));
        QCOMPARE(results(), QStringList{"error Write Error: " + target});
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(QDir(pathOf("out")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        QCOMPARE(testsupport::readFile(source), QByteArray(50000, 'p'));
        QCOMPARE(messagesOf(seam).mid(1), QStringList{testsupport::ioErrorText(EIO)});
    }

    // After a Stop, the run's end names what its removals left, as at a normal end: the source of
    // an item moved before the Stop that changed after its copy, an entry another program put in
    // the place of another moved source, and one it put in the place of what the copy stopped
    // part-way had made, whose clean-up set it aside.
    void runEndNamesWhatWasLeftAfterAStop()
    {
        ScriptedInteraction seam;
        QStringList items;
        for (const char* name : {"first.jpg", "second.jpg"}) {
            QVERIFY(testsupport::writeFile(pathOf(name), name));
            items << pathOf(name);
        }
        QVERIFY(testsupport::writeFile(pathOf("big.bin"), QByteArray(8 << 20, 'b')));
        items << pathOf("big.bin");
        listIntoOut(items, true);
        run();
        QVERIFY(renameEnabled());

        // The first source is written to once its copy stands complete (at the flush of the
        // folder that names the copy), before its removal.
        struct stat out {};
        QCOMPARE(::stat(QFile::encodeName(pathOf("out")).constData(), &out), 0);
        std::atomic<bool> rewritten{false};
        fs::setFlushCall([&](int descriptor, fs::SystemFlush system) {
            struct stat st {};
            if (::fstat(descriptor, &st) == 0 && st.st_ino == out.st_ino && !rewritten.exchange(true))
                appendTo(pathOf("first.jpg"));
            return system(descriptor) == 0 ? 0 : errno;
        });
        // Another program saves over the second source and over the stopped copy once each
        // removal has looked, and again while the entry it saved is aside, so its name is taken.
        const auto saving = [](const QByteArray& name) { return name == "second.jpg" || name == "new-big.bin"; };
        fs::setRemovalLookedCall([saving](int folder, const QByteArray& name, bool recorded) {
            if (recorded && saving(name))
                testsupport::saveOver(folder, name, "version 2");
        });
        fs::setRemovalCheckedCall([saving](int folder, const QByteArray& name, bool recorded) {
            if (!recorded && saving(name))
                testsupport::saveOver(folder, name, "version 3");
        });
        const auto noCall = qScopeGuard([] {
            fs::setFlushCall({});
            fs::setRemovalLookedCall({});
            fs::setRemovalCheckedCall({});
        });
        platform::setTimeSlice(0ms);
        window->Rename();
        const QString copy = pathOf("out/new-big.bin");
        QVERIFY(platform::waitUntil([&] { return QFileInfo(copy).size() > 0; }, 10000));
        stop(seam);
        QVERIFY(runEnds());
        QCOMPARE(status(), QStringLiteral("Canceled"));
        QCOMPARE(results(), (QStringList{"ok " + pathOf("out/new-first.jpg"), "ok " + pathOf("out/new-second.jpg")}));
        QCOMPARE(testsupport::readFile(pathOf("big.bin")), QByteArray(8 << 20, 'b'));
        QCOMPARE(testsupport::readFile(copy), QByteArray("version 3"));
        const QStringList outAside = QDir(pathOf("out")).entryList({QStringLiteral("aside-*")}, QDir::Files | QDir::Hidden);
        const QStringList sourceAside = QDir(folder->path()).entryList({QStringLiteral("aside-*")}, QDir::Files | QDir::Hidden);
        QCOMPARE(outAside.size(), 1);
        QCOMPARE(sourceAside.size(), 1);
        const QString saved = QStringLiteral(". Another program had put it in the place of what was being removed. Its "
                                             "name has been taken again.");
        QCOMPARE(messagesOf(seam).mid(1),
                 (QStringList{QStringLiteral("Some files or folders that this run set aside while it removed them (the "
                                             "originals of moved items, or what a failed copy had made) were not deleted. "
                                             "Each still stands under a new name in the folder where it stood, some "
                                             "under their own name as well.\n")
                                  + pathOf("second.jpg") + " is now " + pathOf(sourceAside.first()) + saved + "\n"
                                  + copy + " is now " + pathOf("out/" + outAside.first()) + saved,
                              QStringLiteral("These originals of moved items were copied but could not be removed. The "
                                             "copies are complete; the originals stay where they are.\n%1: It changed "
                                             "after it was copied")
                                  .arg(pathOf("first.jpg"))}));
    }

    // A Test asked for during a renaming run goes with a Stop, whether it was asked before the
    // Stop or while the Stop waits for a clean-up: the run's end gives its summary (the removal
    // the Stop waited for was its one item's last step) and no preview follows it.
    void testAskedForDuringAStoppedRunDoesNotRun_data()
    {
        QTest::addColumn<bool>("afterTheStop");
        QTest::newRow("asked before the Stop") << false;
        QTest::newRow("asked while the Stop waits") << true;
    }
    void testAskedForDuringAStoppedRunDoesNotRun()
    {
        QFETCH(bool, afterTheStop);
        ScriptedInteraction seam;
        prepareAlbum(300, false, true);
        std::atomic<int> removals{0};
        fs::setRemovalLookedCall([&](int, const QByteArray&, bool) { ++removals; });
        const auto noCall = qScopeGuard([] { fs::setRemovalLookedCall({}); });
        window->Rename();
        QVERIFY(platform::waitUntil([&] { return removals >= 20; }, 10000));
        // A changed filter row is not what the run goes over: a Test of it waits for its end.
        const auto askForTest = [this] {
            QVERIFY(window->toolItem(6)->isEnabled());
            window->lstFilters->setCell(0, 0, QStringLiteral("Add prefix > other-"));
            window->Test();
        };
        if (!afterTheStop)
            askForTest();
        stop(seam);
        QCOMPARE(window->thrRename->State(), platform::ThreadState::Running);
        if (afterTheStop)
            askForTest();
        QVERIFY(runEnds());
        const QString summary = status();
        QVERIFY2(summary.startsWith(QStringLiteral("Complete - Success: 1 - Errors: 0 - Test: False")), qPrintable(summary));
        QCOMPARE(results(), QStringList{"ok " + pathOf("out/new-album")});
        QCoreApplication::processEvents();
        QCOMPARE(window->thrRename->State(), platform::ThreadState::NotRunning);
        QCOMPARE(status(), summary);
    }

    // Stop is asked while the run goes on. A run that ends before the answer has its result, a
    // moved folder its source deleted: an OK then stops nothing and leaves the run's summary,
    // rows and tool items as they are, and so it does for a run begun after it.
    void stopAnsweredAfterTheRunEndedKeepsItsResult_data()
    {
        QTest::addColumn<QString>("run");
        QTest::newRow("a preview") << "preview";
        QTest::newRow("a move of a folder") << "folder move";
        QTest::newRow("a preview, and another begun before the answer") << "preview, another";
    }
    void stopAnsweredAfterTheRunEndedKeepsItsResult()
    {
        QFETCH(QString, run);
        ScriptedInteraction seam;
        const bool moving = run == QLatin1String("folder move");
        QString source;
        if (moving) {
            source = prepareMove(true);
            window->toolItem(7)->setEnabled(true);
        } else {
            QStringList items;
            for (int i = 0; i < 40; ++i)
                items << QStringLiteral("item%1").arg(i, 2, 10, QLatin1Char('0'));
            prepare(items, {"Add suffix > -new"});
        }
        // A press of the tool item: the Rename item reads "Stop" during a renaming run.
        const auto press = [this, moving] {
            if (moving)
                window->Rename();
            else
                window->Test();
        };
        platform::setTimeSlice(0ms);
        press();
        QCOMPARE(window->thrRename->State(), platform::ThreadState::Running);

        bool endedWhileAsked = false;
        seam.whileMessageOpen = [&](const platform::MessageRequest&) {
            endedWhileAsked = runEnds();
            if (run.endsWith(QLatin1String("another")))
                window->Test();
        };
        seam.messageAnswers.enqueue(platform::Answer::Ok);
        window->bCancelPushed = true;
        press();
        QVERIFY(endedWhileAsked);
        QCOMPARE(seam.messages.size(), 1);
        QVERIFY(seam.messages.first().text.startsWith(QStringLiteral("Are you sure you want to cancel?")));
        QVERIFY(runEnds());

        const int items = moving ? 1 : 40;
        const QString summary = QStringLiteral("Complete - Success: %1 - Errors: 0 - Test: %2")
                                    .arg(items)
                                    .arg(moving ? QStringLiteral("False") : QStringLiteral("True"));
        QVERIFY2(status().startsWith(summary), qPrintable(status()));
        QCOMPARE(results().size(), items);
        for (const QString& row : results())
            QVERIFY2(row.startsWith(QStringLiteral("ok ")), qPrintable(row));
        QCOMPARE(window->ProgressBar1->value(), items);
        QCOMPARE(window->toolItem(7)->text(), QStringLiteral("Rename"));
        QCOMPARE(renameEnabled(), !moving);
        if (moving) {
            QVERIFY(!QFileInfo::exists(source));
            QCOMPARE(testsupport::readFile(pathOf("out/new-album/sub/two.txt")), QByteArray("two"));
        }
    }

    // The run's end names each entry that another program's save left aside under a new name in
    // the message's list, one entry to a line, apart from the message's text.
    void runEndListsEntriesLeftAsideOneToALine()
    {
        ScriptedInteraction seam;
        const QString source = prepareMove(false);
        const QString items = pathOf("items");
        // Once the removal has looked at the source, another program saves over it; and again
        // while the removal looks at that newer version set aside, so its name is taken when it
        // would go back.
        fs::setRemovalLookedCall([](int folder, const QByteArray& name, bool recorded) {
            if (recorded)
                testsupport::saveOver(folder, name, "version 2");
        });
        fs::setRemovalCheckedCall([](int folder, const QByteArray& name, bool recorded) {
            if (!recorded)
                testsupport::saveOver(folder, name, "version 3");
        });
        const auto noCall = qScopeGuard([] {
            fs::setRemovalLookedCall({});
            fs::setRemovalCheckedCall({});
        });

        run(true);
        QCOMPARE(results(), QStringList{"ok " + pathOf("out/new-photo.jpg")});
        const QStringList aside = QDir(items).entryList({QStringLiteral("aside-*")}, QDir::Files | QDir::Hidden);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(testsupport::readFile(items + QLatin1Char('/') + aside.first()), QByteArray("version 2"));
        QCOMPARE(seam.messages.size(), 1);
        QVERIFY(seam.messages.first().text.startsWith(QStringLiteral("Some files or folders that this run set aside")));
        QVERIFY(!seam.messages.first().text.contains(source));
        QCOMPARE(seam.messages.first().lines,
                 QStringList{source + QStringLiteral(" is now ") + items + QLatin1Char('/') + aside.first()
                             + QStringLiteral(". Another program had put it in the place of what was being removed. "
                                              "Its name has been taken again.")});
    }

    // A Stop inside a folder's copy has its clean-up run once: what it had to leave (the copy's
    // folder, into which another program saved a file meanwhile) is named once at the run's end.
    void stopInsideAFolderCopyNamesWhatItsCleanUpLeftOnce()
    {
        ScriptedInteraction seam;
        const QString album = pathOf("album");
        [&] {
            QVERIFY(testsupport::writeFile(album + QStringLiteral("/a.txt"), "a"));
            QVERIFY(testsupport::writeFile(album + QStringLiteral("/b.bin"), QByteArray(4 << 20, 'b')));
        }();
        listIntoOut({album}, false);
        run();
        QVERIFY(renameEnabled());
        platform::setTimeSlice(0ms);
        const KernelPieces pieces(256 << 10);
        window->Rename();
        QVERIFY(platform::waitUntil([&] { return status() == QStringLiteral("Copying b.bin > b.bin") && pieces.moved() > 4; }, 10000));
        const QString copy = pathOf("out/new-album");
        QVERIFY(testsupport::writeFile(copy + QStringLiteral("/saved.txt"), "another program's"));
        stop(seam);
        QVERIFY(runEnds());
        QCOMPARE(status(), QStringLiteral("Canceled"));
        QCOMPARE(QDir(copy).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{"saved.txt"});
        QCOMPARE(messagesOf(seam).mid(1),
                 QStringList{QStringLiteral("A copy that failed removes what it made. These files and folders stay where "
                                            "they are, each for the reason given:\n%1: It holds files or folders that the "
                                            "copy did not make or could not remove")
                                 .arg(copy)});
    }
};

QTEST_MAIN(tst_RenameRun)
#include "tst_renamerun.moc"
