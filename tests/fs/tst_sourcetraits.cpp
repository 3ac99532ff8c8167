// What a copy and the ID3 tag rewrite keep of their source's user attributes and lists where the
// new entry's file system refuses one. A file system that cannot take an attribute (none at all,
// none on such an entry, or not one that large) leaves it out, as "cp -a" does, and the
// attributes listed after it still arrive. A disk without room for one that it would take with
// room is a failure: the copy leaves nothing and a move keeps its source with its attributes; the
// rewrite leaves the old file as it was. On file systems of the test's own (root alone; skipped
// where they cannot be mounted): ext4 filled up, ext2 whose small inodes hold no attribute of
// their own, tmpfs, btrfs; and through the attribute calls' seam, which brings about each
// refusal that these file systems do not give.

#include "../metadata/audio/AudioFixtures.h"
#include "CarryOutWindow.h"
#include "DiskEntries.h"
#include "ScratchFileSystem.h"
#include "TestFolders.h"
#include "Unprivileged.h"

#include "fs/CallSeams.h"
#include "fs/DiskActions.h"
#include "fs/FileCopy.h"
#include "fs/SourceTraits.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <acl/libacl.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

using fs::AttributeRequest;

namespace {

using testsupport::native;

using Attributes = QList<std::pair<QByteArray, QByteArray>>;

bool setAttributes(const QString& path, const Attributes& attributes)
{
    for (const auto& [name, value] : attributes) {
        if (::lsetxattr(native(path).constData(), name.constData(), value.constData(), size_t(value.size()), 0) != 0)
            return false;
    }
    return true;
}

// The entry's attributes of the user namespace, by name.
QMap<QByteArray, QByteArray> userAttributes(const QString& path)
{
    const QByteArray entry = native(path);
    // As large as the system lets a list or a value be.
    std::vector<char> names(65536);
    std::vector<char> value(65536);
    QMap<QByteArray, QByteArray> attributes;
    const ssize_t length = ::llistxattr(entry.constData(), names.data(), names.size());
    for (ssize_t at = 0; at < length; at += ssize_t(std::strlen(names.data() + at)) + 1) {
        const QByteArray name(names.data() + at);
        const ssize_t size = ::lgetxattr(entry.constData(), name.constData(), value.data(), value.size());
        if (name.startsWith("user."))
            attributes.insert(name, size < 0 ? QByteArray("unreadable") : QByteArray(value.data(), size));
    }
    return attributes;
}

// The system's listing of an entry's attribute names, given in the order given (the others
// after them): a file system lists them in an order of its own.
ssize_t listInOrder(const AttributeRequest& request, const fs::SystemAttributeCall& system,
                    const QList<QByteArray>& order)
{
    const ssize_t size = system();
    if (size <= 0 || !request.bytes)
        return size;
    QList<QByteArray> names = QByteArray(request.bytes, size).split('\0');
    names.removeLast(); // each name ends with a NUL
    const auto rank = [&order](const QByteArray& name) {
        const qsizetype at = order.indexOf(name);
        return at < 0 ? order.size() : at;
    };
    std::stable_sort(names.begin(), names.end(),
                     [&rank](const QByteArray& a, const QByteArray& b) { return rank(a) < rank(b); });
    std::memcpy(request.bytes, (names.join('\0') + '\0').constData(), size_t(size));
    return size;
}

// The entry's list of the type as text, with numbers for names; "none" where it has none.
QString listOf(const QString& path, acl_type_t type)
{
    acl_t list = ::acl_get_file(native(path).constData(), type);
    if (!list)
        return QStringLiteral("unreadable");
    char* text = ::acl_to_any_text(list, nullptr, ',', TEXT_NUMERIC_IDS);
    const QString result = ::acl_entries(list) == 0 ? QStringLiteral("none") : QString::fromLatin1(text);
    ::acl_free(text);
    ::acl_free(list);
    return result;
}

bool setList(const QString& path, acl_type_t type, const QByteArray& text)
{
    acl_t list = ::acl_from_text(text.constData());
    const bool set = list && ::acl_set_file(native(path).constData(), type, list) == 0;
    ::acl_free(list);
    return set;
}

// What the copy or the rewrite are told of the entry they make, and the attribute calls they
// make, go to the test's calls while this lives.
class Seams {
public:
    Seams(fs::CopyMadeCall made, fs::AttributeCall attributes = {})
    {
        fs::setCopyMadeCall(std::move(made));
        fs::setAttributeCall(std::move(attributes));
    }
    ~Seams()
    {
        fs::setCopyMadeCall({});
        fs::setAttributeCall({});
    }
    Seams(const Seams&) = delete;
    Seams& operator=(const Seams&) = delete;
};

// A file with a 2.3 tag of 114 bytes, which a 2000-byte frame does not fit: the whole file is
// rewritten through a new one.
QByteArray taggedFile()
{
    QByteArray audio("\xFF\xFB\x90\x64", 4);
    for (int i = 4; i < 3000; ++i)
        audio += char((i * 13 + 5) % 253 + 1);
    return audiofixtures::id3Tag(3, audiofixtures::id3Frame(3, "TIT2", QByteArray(1, '\0') + "Old"), 100) + audio;
}

// Writes a tag too big for taggedFile()'s: 0 when written, else the writer's error.
int rewriteWithABigTag(const QString& path)
{
    metadata::AudioMetaData tags(1, 2, 3);
    tags.Title = QStringLiteral("New");
    tags.AllTags->set(QStringLiteral("TXXX"), QByteArray(2000, 'x'));
    return tags.WriteTo(path) ? 0 : int(tags.Error);
}

} // namespace

class tst_SourceTraits : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> folder;
    // The file systems the rows copy from or onto, by what they are, each mounted by the first
    // row that needs it: "ext4" (4 KiB blocks, in which all of an entry's attributes share one,
    // inodes of 256 bytes with a little room of their own, no blocks kept for root), "ext2 with
    // small inodes" (1 KiB blocks, inodes of 128 bytes: every attribute and every list beyond
    // the permission bits takes a block), "tmpfs" (values of up to 64 KiB) and "btrfs" (nodes
    // of 4 KiB, each value in an item of its own), "xfs" (which counts as free the blocks it keeps
    // back for its own changes) and ext4 with inodes of 128 and 1,024 bytes.
    testsupport::ScratchFileSystems fileSystems{{
        {QStringLiteral("ext4"),
         {.type = QStringLiteral("ext4"), .makeArguments = {"-q", "-m", "0", "-b", "4096", "-I", "256"}}},
        {QStringLiteral("ext2 with small inodes"),
         {.type = QStringLiteral("ext2"), .makeArguments = {"-q", "-m", "0", "-I", "128"}}},
        {QStringLiteral("btrfs"), {.type = QStringLiteral("btrfs"), .makeArguments = {"-q", "--mixed"}}},
        {QStringLiteral("xfs"), {.type = QStringLiteral("xfs"), .makeArguments = {"-q"}, .imageSize = qint64(300) << 20}},
        {QStringLiteral("ext4 with 128-byte inodes"),
         {.type = QStringLiteral("ext4"), .makeArguments = {"-q", "-m", "0", "-b", "4096", "-I", "128"}}},
        {QStringLiteral("ext4 with 1,024-byte inodes"),
         {.type = QStringLiteral("ext4"), .makeArguments = {"-q", "-m", "0", "-b", "4096", "-I", "1024"}}},
    }};
    testsupport::CarryOutWindow carrying; // its window made by the first renaming run

private slots:
    void init()
    {
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
    }

    void cleanupTestCase()
    {
        carrying.reset();
        fileSystems.clear();
    }

    // On a full disk (ext4 with blocks of 4 KiB, or XFS, which still tells of a few free blocks
    // that it keeps back for its own changes), an entry (an empty file, or a folder made before
    // the disk filled up) whose user attribute the disk refuses: the copy fails and leaves
    // nothing, and a move keeps its source with its attributes, whether the value would fit a
    // block (600 bytes) or not (6,000): a full disk cannot tell. From tmpfs, through the renaming
    // run and its rows.
    void fullDiskFailsTheCopy_data()
    {
        QTest::addColumn<QString>("onto");
        QTest::addColumn<int>("size"); // of the attribute that needs a block
        QTest::addColumn<bool>("folderItem");
        QTest::addColumn<bool>("move");
        for (const char* onto : {"ext4", "xfs"}) {
            for (const int size : {600, 6000}) {
                for (const bool folderItem : {false, true}) {
                    for (const bool move : {false, true})
                        QTest::addRow("%s, %d bytes, %s, %s", onto, size, folderItem ? "folder" : "file",
                                      move ? "moved" : "copied")
                            << QString::fromLatin1(onto) << size << folderItem << move;
                }
            }
        }
    }
    void fullDiskFailsTheCopy()
    {
        QFETCH(QString, onto);
        QFETCH(int, size);
        QFETCH(bool, folderItem);
        QFETCH(bool, move);
        const QString from = fileSystems.rowFolder(QStringLiteral("tmpfs"));
        const QString out = fileSystems.rowFolder(onto);
        if (from.isEmpty() || out.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(from.isEmpty() ? QStringLiteral("tmpfs") : onto)));
        const QString item = from + (folderItem ? QStringLiteral("/album") : QStringLiteral("/photo.jpg"));
        if (folderItem)
            QVERIFY(QDir().mkpath(item));
        else
            QVERIFY(testsupport::writeFile(item, QByteArray()));
        QVERIFY(setAttributes(item, {{"user.needs.a.block", QByteArray(size, 'b')}, {"user.after", "1"}}));
        const auto before = testsupport::treeSnapshot(from);
        const auto outBefore = testsupport::treeSnapshot(out);
        // Full from the moment the copy made its entry: a folder takes a block of its own.
        const QString filler = out + QStringLiteral("/filler");
        bool filled = false;
        const Seams seams(
            [&](int) {
                if (!filled)
                    filled = fileSystems.get(onto).fillUp(filler, 0);
            },
            [](const AttributeRequest& request, const fs::SystemAttributeCall& system) {
                return request.call == AttributeRequest::Call::List
                           ? listInOrder(request, system, {"user.needs.a.block", "user.after"})
                           : system();
            });
        const auto emptied = qScopeGuard([&] { QFile::remove(filler); });

        const QString target = out + QLatin1Char('/') + QFileInfo(item).fileName();
        const QStringList rows = carrying.renameInto({item}, out, move);
        QVERIFY(filled);
        QFile::remove(filler);
        QCOMPARE(rows, QStringList{"error Write Error: " + target});
        QCOMPARE(testsupport::treeSnapshot(out), outBefore);
        QCOMPARE(testsupport::treeSnapshot(from), before);
        QCOMPARE(userAttributes(item),
                 (QMap<QByteArray, QByteArray>{{"user.needs.a.block", QByteArray(size, 'b')}, {"user.after", "1"}}));
    }

    // ext4 keeps small values in the spare room of an inode larger than 128 bytes, and the others
    // in one block: what values add up to says nothing of whether a disk is full. A pair of 40
    // and 3,990 bytes (which one block holds), in either order, moved onto a full ext4 with
    // inodes of 128, 256 or 1,024 bytes: the move fails, and its source stays with both values.
    // With room, the same move takes what "cp -a" takes: both, but where 128-byte inodes leave
    // them to share one block, which the second does not fit. As root and as a plain user.
    void attributePairOnAFullExt4_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("largeFirst");
        QTest::addColumn<bool>("full");
        QTest::addColumn<bool>("plainUser");
        for (const char* kind : {"ext4 with 128-byte inodes", "ext4", "ext4 with 1,024-byte inodes"}) {
            for (const bool largeFirst : {false, true}) {
                for (const bool full : {true, false}) {
                    for (const bool plainUser : {false, true}) {
                        QTest::addRow("%s, %s first, %s%s", kind, largeFirst ? "3,990 bytes" : "40 bytes",
                                      full ? "full" : "with room", plainUser ? ", by a plain user" : "")
                            << QString::fromLatin1(kind) << largeFirst << full << plainUser;
                    }
                }
            }
        }
    }
    void attributePairOnAFullExt4()
    {
        QFETCH(QString, kind);
        QFETCH(bool, largeFirst);
        QFETCH(bool, full);
        QFETCH(bool, plainUser);
        const QString from = fileSystems.rowFolder(QStringLiteral("tmpfs"));
        const QString out = fileSystems.rowFolder(kind);
        if (from.isEmpty() || out.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(from.isEmpty() ? QStringLiteral("tmpfs") : kind)));
        const QString item = from + QStringLiteral("/photo.jpg");
        QVERIFY(testsupport::writeFile(item, QByteArray()));
        // Of the row's own: ext4 lets entries whose values are the very same share their block.
        const char mark = char('a' + qHash(QByteArray(QTest::currentDataTag())) % 26);
        const QMap<QByteArray, QByteArray> values{{"user.small", QByteArray(40, mark)}, {"user.large", QByteArray(3990, mark)}};
        QVERIFY(setAttributes(item, {{"user.small", values["user.small"]}, {"user.large", values["user.large"]}}));
        if (plainUser)
            QCOMPARE(::chown(native(item).constData(), testsupport::nobodyId, testsupport::nobodyId), 0);
        const QList<QByteArray> order = largeFirst ? QList<QByteArray>{"user.large", "user.small"}
                                                   : QList<QByteArray>{"user.small", "user.large"};
        const QString filler = out + QStringLiteral("/filler");
        bool filled = false;
        const Seams seams(
            [&](int) {
                if (full && !filled)
                    filled = fileSystems.get(kind).fillUp(filler, 0);
            },
            [&order](const AttributeRequest& request, const fs::SystemAttributeCall& system) {
                return request.call == AttributeRequest::Call::List ? listInOrder(request, system, order) : system();
            });
        const auto emptied = qScopeGuard([&] { QFile::remove(filler); });

        const QString target = out + QStringLiteral("/photo.jpg");
        bool moved = false;
        if (plainUser) {
            const int outcome = testsupport::runAs(testsupport::nobodyId, testsupport::nobodyId, {}, [&] {
                const fs::ItemCopy copy = fs::moveItem(item, target, {});
                if (!copy.outcome.done)
                    return full && filled ? 0 : 2;
                fs::deleteCopiedSource(item, target, copy.source);
                return 1;
            });
            QVERIFY(outcome == 0 || outcome == 1);
            moved = outcome == 1;
        } else {
            moved = carrying.renameInto({item}, out, true) == QStringList{"ok " + target};
            QVERIFY(!full || filled);
        }
        QFile::remove(filler);
        QCOMPARE(moved, !full);
        if (full) {
            QVERIFY(!QFileInfo::exists(target));
            QCOMPARE(userAttributes(item), values);
        } else {
            QVERIFY(!QFileInfo::exists(item));
            // Without room in the inode, the pair does not fit the one block: the value listed
            // second is too large there, and left out.
            QMap<QByteArray, QByteArray> kept = values;
            if (kind.contains(QLatin1String("128-byte")))
                kept.remove(order.last());
            QCOMPARE(userAttributes(target), kept);
        }
    }

    // The same through the tag rewrite, whose new file stands beside the old one on the full
    // disk: the rewrite fails, and the old file stays as it was, with its attributes. The disk
    // is full from the moment the new file is made until the call after an attribute's refusal,
    // so that a rewrite that dropped the attribute would then find room for its bytes. ext4 lets entries
    // that carry the very same attributes share their block: one of the trusted namespace,
    // which the new file does not take, keeps the old file's block its own.
    void fullDiskFailsTheTagRewrite()
    {
        const QString music = fileSystems.rowFolder(QStringLiteral("ext4"));
        if (music.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(QStringLiteral("ext4"))));
        const QString path = music + QStringLiteral("/f.mp3");
        QVERIFY(testsupport::writeFile(path, taggedFile()));
        QVERIFY(setAttributes(path, {{"user.needs.a.block", QByteArray(600, 'b')}, {"user.after", "1"},
                                     {"trusted.own.block", QByteArray(200, 't')}}));
        const auto before = userAttributes(path);
        const QString filler = music + QStringLiteral("/filler");
        bool filled = false;
        bool refused = false;
        const Seams seams(
            [&](int) { filled = fileSystems.get(QStringLiteral("ext4")).fillUp(filler, 0); },
            [&](const AttributeRequest& request, const fs::SystemAttributeCall& system) {
                // Room comes back once the refusal was judged, at the call after it.
                if (refused)
                    QFile::remove(filler);
                const ssize_t answer = request.call == AttributeRequest::Call::List
                                           ? listInOrder(request, system, {"user.needs.a.block", "user.after"})
                                           : system();
                refused = request.call == AttributeRequest::Call::Set && answer != 0;
                return answer;
            });
        const auto emptied = qScopeGuard([&] { QFile::remove(filler); });

        QCOMPARE(rewriteWithABigTag(path), int(metadata::AudioMetaData::WriteErrorWriteFailed));
        QVERIFY(filled);
        QFile::remove(filler);
        QCOMPARE(testsupport::readFile(path), taggedFile());
        QCOMPARE(userAttributes(path), before);
        QCOMPARE(QDir(music).entryList(QDir::Files | QDir::Hidden), QStringList{"f.mp3"});
    }

    // A folder's default list, and a file's access list beyond its permission bits, each take a
    // block on ext2 with inodes of 128 bytes. Filled up once the copy made its entry, the disk
    // has no room for them: the copy fails and leaves nothing, where it would otherwise stand
    // with the folder's entries made later following their maker's umask, or the file open to
    // its owner alone; a move keeps its source with its lists. With room, the same copy takes
    // them. Through the renaming run as root, and as a plain user, whom the lists concern.
    void listsOnAFullDiskFailTheCopy_data()
    {
        QTest::addColumn<bool>("folderItem");
        QTest::addColumn<bool>("plainUser");
        for (const bool folderItem : {false, true}) {
            const char* item = folderItem ? "a folder's default list" : "a file's access list";
            QTest::addRow("%s, moved", item) << folderItem << false;
            QTest::addRow("%s, copied by a plain user", item) << folderItem << true;
        }
    }
    void listsOnAFullDiskFailTheCopy()
    {
        QFETCH(bool, folderItem);
        QFETCH(bool, plainUser);
        const QString kind = QStringLiteral("ext2 with small inodes");
        const QString out = fileSystems.rowFolder(kind);
        if (out.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(kind)));
        QCOMPARE(::chmod(native(folder->path()).constData(), 0755), 0);
        const QString item = folder->filePath(folderItem ? QStringLiteral("album") : QStringLiteral("photo.jpg"));
        // ext2 lets entries that carry the very same attributes share their block: each row's
        // list names a user of its own, so that its copy needs a block of its own.
        const QByteArray named = QByteArray::number(4100 + 2 * folderItem + plainUser);
        if (folderItem) {
            QVERIFY(QDir().mkpath(item));
            QVERIFY(setList(item, ACL_TYPE_DEFAULT, "u::rwx,u:" + named + ":r-x,g::---,m::r-x,o::---"));
        } else {
            QVERIFY(testsupport::writeFile(item, QByteArray()));
            QVERIFY(setList(item, ACL_TYPE_ACCESS, "u::rw-,u:" + named + ":r--,g::r--,m::r--,o::---"));
        }
        if (plainUser)
            QCOMPARE(::chown(native(item).constData(), testsupport::nobodyId, testsupport::nobodyId), 0);
        const acl_type_t type = folderItem ? ACL_TYPE_DEFAULT : ACL_TYPE_ACCESS;
        const QString list = listOf(item, type);
        const auto outBefore = testsupport::treeSnapshot(out);
        const QString filler = out + QStringLiteral("/filler");
        bool filled = false;
        const Seams seams([&](int) {
            if (!filled)
                filled = fileSystems.get(kind).fillUp(filler, 0);
        });
        const auto emptied = qScopeGuard([&] { QFile::remove(filler); });

        const QString target = out + QLatin1Char('/') + QFileInfo(item).fileName();
        if (plainUser) {
            QCOMPARE(testsupport::runAs(testsupport::nobodyId, testsupport::nobodyId, {}, [&] {
                         return fs::copyItem(item, target, {}).outcome.done ? 1 : (filled ? 0 : 2);
                     }),
                     0);
        } else {
            QCOMPARE(carrying.renameInto({item}, out, true), QStringList{"error Write Error: " + target});
            QVERIFY(filled);
        }
        QVERIFY(QFile::remove(filler));
        QCOMPARE(testsupport::treeSnapshot(out), outBefore);
        QCOMPARE(listOf(item, type), list);
        // With room, the same copy goes through and takes the list.
        filled = true;
        QVERIFY(fs::copyItem(item, target, {}).outcome.done);
        QCOMPARE(listOf(target, type), list);
    }

    // An attribute removed between the listing of the source's attributes and the reading of
    // its value is not there to keep: the copy goes on without it. Another thread sets and
    // removes one all the while, and every copy must stand, with the attribute that stays.
    void attributeRemovedWhileCopiedIsLeftOut()
    {
        const QString source = folder->filePath(QStringLiteral("photo.jpg"));
        QVERIFY(testsupport::writeFile(source, "photo"));
        if (!setAttributes(source, {{"user.kept", "kept"}}))
            QSKIP("the temporary folder's file system takes no user attributes");
        std::atomic<bool> stop{false};
        std::thread flicker([&stop, path = native(source)] {
            while (!stop) {
                ::setxattr(path.constData(), "user.flicker", "on", 2, 0);
                ::removexattr(path.constData(), "user.flicker");
            }
        });
        const auto stopped = qScopeGuard([&] {
            stop = true;
            flicker.join();
        });
        int failed = 0;
        int keptAll = 0;
        constexpr int copies = 1000;
        for (int i = 0; i < copies; ++i) {
            const QString copy = folder->filePath(QStringLiteral("copy"));
            if (fs::copyFile(source, copy))
                keptAll += userAttributes(copy).value("user.kept") == "kept" ? 1 : 0;
            else
                ++failed;
            QFile::remove(copy);
        }
        QCOMPARE(failed, 0);
        QCOMPARE(keptAll, copies);
    }

    // Each refusal of an attribute call, brought about through the seam, in the copy of a file
    // and in the tag rewrite. The source, on tmpfs where the row names the file system the copy
    // goes onto and else in the temporary folder, carries the attribute refused
    // ("user.refused"), after one of several KB where the row says so ("user.before"), and a
    // small one after it ("user.after"), listed in that order. A refusal of the value that says
    // the file system does not take it (EPERM: not on such an entry; E2BIG, ERANGE: not that
    // large; ENOTSUP: none at all) leaves it out, and the rest arrive; so does ENOSPC where the
    // file system has free blocks (the value is too large for it, whatever came before it), but
    // on XFS, which counts blocks it keeps back as free and takes any value: there, as for a quota
    // used up (EDQUOT) and any other error (EIO), the copy fails, and so it does for a listing or
    // a reading refused; a value removed since the listing (ENODATA) is not there to keep. The
    // rewrite's new file stands beside its old one.
    void refusedAttributeCall_data()
    {
        QTest::addColumn<bool>("rewrite");
        QTest::addColumn<int>("call"); // AttributeRequest::Call
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("size");   // of the value refused
        QTest::addColumn<int>("before"); // of the value given before it; 0 for none
        QTest::addColumn<QString>("onto");
        QTest::addColumn<QList<QByteArray>>("kept"); // the attributes the new entry takes, by name
        QTest::addColumn<bool>("fails");
        const int set = int(AttributeRequest::Call::Set);
        const QList<QByteArray> rest{"user.after"};
        const QList<QByteArray> all{"user.after", "user.before"};
        const struct Case {
            const char* tag;
            int call;
            int error;
            int size;
            int before;
            const char* onto;
            QList<QByteArray> kept; // empty where the copy fails
        } cases[] = {
            {"EPERM", set, EPERM, 600, 0, "", rest},
            {"E2BIG", set, E2BIG, 600, 0, "", rest},
            {"ERANGE", set, ERANGE, 600, 0, "", rest},
            {"ENOTSUP", set, ENOTSUP, 600, 0, "", rest},
            {"ENOSPC, 600 bytes", set, ENOSPC, 600, 0, "", rest},
            {"EDQUOT, 600 bytes", set, EDQUOT, 600, 0, "", {}},
            {"EIO", set, EIO, 600, 0, "", {}},
            {"listing refused", int(AttributeRequest::Call::List), EIO, 600, 0, "", {}},
            {"reading refused", int(AttributeRequest::Call::Get), EIO, 600, 0, "", {}},
            {"ENODATA on reading", int(AttributeRequest::Call::Get), ENODATA, 600, 0, "", rest},
            {"ENOSPC, 6000 bytes onto tmpfs", set, ENOSPC, 6000, 0, "tmpfs", rest},
            {"ENOSPC, 600 bytes onto ext4", set, ENOSPC, 600, 0, "ext4", rest},
            {"ENOSPC, 600 bytes after 3000 onto ext4", set, ENOSPC, 600, 3000, "ext4", all},
            {"ENOSPC, 1500 bytes after 3000 onto ext4", set, ENOSPC, 1500, 3000, "ext4", all},
            {"ENOSPC, 6000 bytes onto ext4", set, ENOSPC, 6000, 0, "ext4", rest},
            {"EDQUOT, 6000 bytes onto ext4", set, EDQUOT, 6000, 0, "ext4", {}},
            {"ENOSPC, 1500 bytes after 3000 onto btrfs", set, ENOSPC, 1500, 3000, "btrfs", all},
            {"ENOSPC, 3900 bytes onto btrfs", set, ENOSPC, 3900, 0, "btrfs", rest},
            {"ENOSPC, 6000 bytes onto btrfs", set, ENOSPC, 6000, 0, "btrfs", rest},
            {"ENOSPC, 600 bytes onto xfs", set, ENOSPC, 600, 0, "xfs", {}},
            {"EDQUOT, 600 bytes onto xfs", set, EDQUOT, 600, 0, "xfs", {}},
        };
        for (const bool rewrite : {false, true}) {
            for (const Case& row : cases) {
                // The rewrite's new file is on its old one's file system, which took the value.
                if (rewrite && std::strcmp(row.onto, "") != 0 && std::strcmp(row.onto, "tmpfs") != 0)
                    continue;
                QTest::addRow("%s, %s", rewrite ? "tag rewrite" : "copy", row.tag)
                    << rewrite << row.call << row.error << row.size << row.before << QString::fromLatin1(row.onto)
                    << row.kept << row.kept.isEmpty();
            }
        }
    }
    void refusedAttributeCall()
    {
        QFETCH(bool, rewrite);
        QFETCH(int, call);
        QFETCH(int, error);
        QFETCH(int, size);
        QFETCH(int, before);
        QFETCH(QString, onto);
        QFETCH(QList<QByteArray>, kept);
        QFETCH(bool, fails);
        // Where the row names no file system, within the temporary folder.
        const QString from = onto.isEmpty() ? folder->path() : fileSystems.rowFolder(QStringLiteral("tmpfs"));
        const QString to = rewrite || onto.isEmpty() ? from : fileSystems.rowFolder(onto);
        if (from.isEmpty() || to.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(from.isEmpty() ? QStringLiteral("tmpfs") : onto)));
        const QString source = from + (rewrite ? QStringLiteral("/f.mp3") : QStringLiteral("/photo.jpg"));
        const QByteArray contents = rewrite ? taggedFile() : QByteArray("photo");
        QVERIFY(testsupport::writeFile(source, contents));
        Attributes attributes;
        if (before > 0)
            attributes.append({"user.before", QByteArray(before, 'b')});
        attributes.append({{"user.refused", QByteArray(size, 'r')}, {"user.after", "after"}});
        if (!setAttributes(source, attributes))
            QSKIP("the file system here takes no user attributes of that size");
        const auto sourceBefore = userAttributes(source);
        bool refused = false;
        const Seams seams({}, [&](const AttributeRequest& request, const fs::SystemAttributeCall& system) -> ssize_t {
            const bool named = request.name && std::strcmp(request.name, "user.refused") == 0;
            if (int(request.call) == call && (request.call == AttributeRequest::Call::List || named)) {
                refused = true;
                errno = error;
                return -1;
            }
            return request.call == AttributeRequest::Call::List
                       ? listInOrder(request, system, {"user.before", "user.refused", "user.after"})
                       : system();
        });

        const QString target = to + QStringLiteral("/copy.jpg");
        if (rewrite) {
            QCOMPARE(rewriteWithABigTag(source), fails ? int(metadata::AudioMetaData::WriteErrorWriteFailed) : 0);
            QVERIFY(refused);
            QCOMPARE(QDir(from).entryList(QDir::Files | QDir::Hidden), QStringList{"f.mp3"});
            if (fails) {
                QCOMPARE(testsupport::readFile(source), contents);
                QCOMPARE(userAttributes(source), sourceBefore);
                return;
            }
            QCOMPARE(metadata::AudioMetaData(source).Title, QStringLiteral("New"));
            QCOMPARE(userAttributes(source).keys(), kept);
            return;
        }
        const fs::CopyResult copy =
            fs::copyFile({.source = QFile::encodeName(source), .destination = QFile::encodeName(target)});
        QCOMPARE(copy.copied, !fails);
        const fs::CopyFailure& failure = copy.failure;
        QVERIFY(refused);
        QCOMPARE(userAttributes(source), sourceBefore);
        if (fails) {
            QCOMPARE(failure.error, error);
            QVERIFY(!QFileInfo::exists(target));
            return;
        }
        QCOMPARE(testsupport::readFile(target), contents);
        const QMap<QByteArray, QByteArray> copied = userAttributes(target);
        QCOMPARE(copied.keys(), kept);
        for (const QByteArray& name : kept)
            QCOMPARE(copied.value(name), sourceBefore.value(name));
    }

    // A file's access list goes through the attribute calls, as a folder's default list does: a
    // quota used up (EDQUOT) for either list fails the copy, which leaves nothing; ENOSPC for an
    // access list while the disk has room is a list too large for the file system, and the copy
    // stands open to its owner alone. The access list gives the copy its permission bits: one
    // refused by a failing disk (EIO) fails the copy, of a file or a folder, as a chmod would.
    void listRefusedForRoom_data()
    {
        QTest::addColumn<bool>("folderItem");
        QTest::addColumn<int>("error");
        QTest::newRow("a file's access list, EDQUOT") << false << EDQUOT;
        QTest::newRow("a file's access list, ENOSPC with room") << false << ENOSPC;
        QTest::newRow("a folder's default list, EDQUOT") << true << EDQUOT;
        QTest::newRow("a file's access list, EIO") << false << EIO;
        QTest::newRow("a folder's access list, EIO") << true << EIO;
    }
    void listRefusedForRoom()
    {
        QFETCH(bool, folderItem);
        QFETCH(int, error);
        const QString item = folder->filePath(folderItem ? QStringLiteral("album") : QStringLiteral("photo.jpg"));
        const char* refusedName =
            folderItem && error != EIO ? "system.posix_acl_default" : "system.posix_acl_access";
        if (folderItem) {
            QVERIFY(QDir().mkpath(item));
            if (!setList(item, ACL_TYPE_DEFAULT, "u::rwx,u:4100:r-x,g::---,m::r-x,o::---"))
                QSKIP("the temporary folder's file system takes no lists");
        } else {
            QVERIFY(testsupport::writeFile(item, "photo"));
            if (!setList(item, ACL_TYPE_ACCESS, "u::rw-,u:4100:r--,g::r--,m::r--,o::---"))
                QSKIP("the temporary folder's file system takes no lists");
        }
        bool refused = false;
        const Seams seams({}, [&](const AttributeRequest& request, const fs::SystemAttributeCall& system) -> ssize_t {
            if (request.call == AttributeRequest::Call::Set && std::strcmp(request.name, refusedName) == 0) {
                refused = true;
                errno = error;
                return -1;
            }
            return system();
        });
        const QString target = folder->filePath(QStringLiteral("copy"));
        const fs::ItemCopy copy = fs::copyItem(item, target, {});
        QVERIFY(refused);
        const bool fails = error != ENOSPC;
        QCOMPARE(copy.outcome.done, !fails);
        QCOMPARE(copy.outcome.error, fails ? error : 0);
        QCOMPARE(QFileInfo::exists(target), !fails);
        if (!fails) {
            QCOMPARE(listOf(target, ACL_TYPE_ACCESS), QStringLiteral("user::rw-,group::---,other::---"));
            QCOMPARE(testsupport::readFile(target), QByteArray("photo"));
        }
    }
};

QTEST_MAIN(tst_SourceTraits)
#include "tst_sourcetraits.moc"
