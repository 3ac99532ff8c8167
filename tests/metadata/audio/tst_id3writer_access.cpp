// The ID3 writer's whole-file rewrite never changes who may use the file: the new file keeps the
// old one's owner, group and access list exactly (set-id bits dropped), whatever its folder
// hands out, or the rewrite is refused as a file the user may not write (Error 5) and the old
// file stays byte for byte, with no new file left beside it. The new file also keeps the old
// one's user attributes. Each write is made as a plain user but one: a plain user's writes clear
// a file's set-id bits by themselves, root's do not, so the set-id bits are seen to go in root's
// rewrite. Rows that need another user's file or a group she is no member of need root to set up.

#include "AudioFixtures.h"
#include "TestFolders.h"
#include "Unprivileged.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <acl/libacl.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using metadata::AudioMetaData;
using namespace audiofixtures;

namespace {

// Groups and users the rows name; no accounts are needed for them.
constexpr gid_t sharedGroup = 4100; // a group the writer is a member of in some rows only
constexpr uid_t otherUser = 4102;

// A file with a 2.3 tag of 114 bytes: a 2000-byte frame does not fit, so the whole file is
// rewritten.
QByteArray taggedFile()
{
    QByteArray audio("\xFF\xFB\x90\x64", 4);
    for (int i = 4; i < 3000; ++i)
        audio += char((i * 13 + 5) % 253 + 1);
    return id3Tag(3, id3Frame(3, "TIT2", QByteArray(1, '\0') + "Old"), 100) + audio;
}

bool setList(const QByteArray& path, acl_type_t type, const QString& text)
{
    acl_t list = ::acl_from_text(text.toLatin1().constData());
    const bool set = list && ::acl_set_file(path.constData(), type, list) == 0;
    ::acl_free(list);
    return set;
}

// The entry's access list as text, with numbers for names.
QString listOf(const QByteArray& path)
{
    acl_t list = ::acl_get_file(path.constData(), ACL_TYPE_ACCESS);
    if (!list)
        return QStringLiteral("unreadable");
    char* text = ::acl_to_any_text(list, nullptr, ',', TEXT_NUMERIC_IDS);
    const QString result = QString::fromLatin1(text);
    ::acl_free(text);
    ::acl_free(list);
    return result;
}

// Writes a tag too big for taggedFile()'s, so the whole file is rewritten: 0 when written, else
// the writer's error.
int rewriteWithABigTag(const QString& path)
{
    AudioMetaData tags(1, 2, 3);
    tags.Title = QStringLiteral("New");
    tags.AllTags->set(QStringLiteral("TXXX"), QByteArray(2000, 'x'));
    return tags.WriteTo(path) ? 0 : int(tags.Error);
}

// The entry's attributes of the user namespace as text, one "name=value in hex" a line in name
// order.
QByteArray userAttributesOf(const QByteArray& path)
{
    QByteArray names(4096, '\0');
    const ssize_t length = ::listxattr(path.constData(), names.data(), size_t(names.size()));
    QByteArrayList lines;
    for (const QByteArray& name : names.left(qMax<ssize_t>(length, 0)).split('\0')) {
        if (!name.startsWith("user."))
            continue;
        QByteArray value(4096, '\0');
        const ssize_t size = ::getxattr(path.constData(), name.constData(), value.data(), size_t(value.size()));
        lines.append(name + '=' + (size < 0 ? QByteArray("unreadable") : value.left(size).toHex()));
    }
    std::sort(lines.begin(), lines.end());
    return lines.join('\n');
}

} // namespace

class tst_ID3WriterAccess : public QObject {
    Q_OBJECT

private slots:
    void rewriteKeepsWhoMayUseTheFile_data()
    {
        QTest::addColumn<bool>("herFile");      // false: another user's, which she may write
        QTest::addColumn<QString>("fileGroup"); // "hers", "shared" (she is a member) or "foreign"
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("list");       // the file's access list; empty for its bits alone
        QTest::addColumn<QString>("folder");     // "plain", "setgid" (of the shared group) or "open default list"
        QTest::addColumn<bool>("byRoot");        // the write is made by root, not by her
        QTest::addColumn<int>("error");          // 0: written
        QTest::newRow("another user's file she may write") << false << "shared" << 0664 << "" << "plain" << false << 5;
        QTest::newRow("her file in a group she is no member of")
            << true << "foreign" << 0640 << "" << "plain" << false << 5;
        QTest::newRow("her file with an access list")
            << true << "hers" << 0640 << "u::rw-,u:4102:r--,g::---,m::r--,o::---" << "plain" << false << 0;
        QTest::newRow("her set-id file, rewritten by root") << true << "hers" << 06750 << "" << "plain" << true << 0;
        QTest::newRow("her file in a setgid folder of another group")
            << true << "hers" << 0640 << "" << "setgid" << false << 0;
        QTest::newRow("her file in a folder whose default list opens new entries")
            << true << "hers" << 0600 << "" << "open default list" << false << 0;
    }
    void rewriteKeepsWhoMayUseTheFile()
    {
        QFETCH(bool, herFile);
        QFETCH(QString, fileGroup);
        QFETCH(int, mode);
        QFETCH(QString, list);
        QFETCH(QString, folder);
        QFETCH(bool, byRoot);
        QFETCH(int, error);
        const bool root = ::geteuid() == 0;
        if (!root && (!herFile || fileGroup != QLatin1String("hers") || folder == QLatin1String("setgid")))
            QSKIP("needs root: to give the file or its folder another user or a group the writer is no member of");
        if (!root && byRoot)
            QSKIP("needs root: a plain user's own writes clear the set-id bits");
        // As root the writer is "nobody", a member of the shared group where the row says so.
        const uid_t her = root ? testsupport::nobodyId : ::getuid();
        const gid_t herGroup = root ? testsupport::nobodyId : ::getgid();
        const std::vector<gid_t> writerGroups =
            fileGroup == QLatin1String("shared") ? std::vector<gid_t>{sharedGroup} : std::vector<gid_t>{};

        QTemporaryDir base;
        QVERIFY(base.isValid());
        QCOMPARE(::chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
        const QString music = base.filePath(QStringLiteral("music"));
        const QString path = music + QStringLiteral("/f.mp3");
        const QByteArray nativeMusic = QFile::encodeName(music);
        const QByteArray native = QFile::encodeName(path);
        QVERIFY(testsupport::writeFile(path, taggedFile()));
        if (root) {
            QCOMPARE(::chown(nativeMusic.constData(), her, folder == QLatin1String("setgid") ? sharedGroup : herGroup), 0);
            QCOMPARE(::chown(native.constData(), herFile ? her : otherUser,
                             fileGroup == QLatin1String("hers") ? herGroup : sharedGroup),
                     0);
        }
        QCOMPARE(::chmod(nativeMusic.constData(), folder == QLatin1String("setgid") ? 02777 : 0777), 0);
        if (folder == QLatin1String("open default list"))
            QVERIFY(setList(nativeMusic, ACL_TYPE_DEFAULT, "u::rwx,u:4102:rwx,g::rwx,m::rwx,o::rwx"));
        QCOMPARE(::chmod(native.constData(), mode_t(mode)), 0);
        if (!list.isEmpty())
            QVERIFY(setList(native, ACL_TYPE_ACCESS, list));
        struct stat before {};
        QCOMPARE(::stat(native.constData(), &before), 0);
        const QString listBefore = listOf(native);

        const auto write = [&path] { return rewriteWithABigTag(path); };
        QCOMPARE(root && !byRoot ? testsupport::runAs(her, herGroup, writerGroups, write) : write(), error);

        struct stat after {};
        QCOMPARE(::stat(native.constData(), &after), 0);
        QCOMPARE(QDir(music).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{"f.mp3"});
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
        if (error != 0) {
            QCOMPARE(after.st_ino, before.st_ino);
            QCOMPARE(after.st_mode, before.st_mode);
            QCOMPARE(testsupport::readFile(path), taggedFile());
            return;
        }
        QVERIFY(after.st_ino != before.st_ino); // really a new file
        QCOMPARE(AudioMetaData(path).Title, QStringLiteral("New"));
        QCOMPARE(after.st_mode, before.st_mode & ~mode_t(S_ISUID | S_ISGID));
        QCOMPARE(listOf(native), listBefore);
    }

    // The desktop's tags, rating and comment live in attributes of the user namespace: the new
    // file takes every one, a binary and an empty value as they were. Written as a plain user,
    // who may set them only on a file she may write.
    void rewriteKeepsUserAttributes()
    {
        const bool root = ::geteuid() == 0;
        QTemporaryDir base;
        QVERIFY(base.isValid());
        QCOMPARE(::chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
        const QString music = base.filePath(QStringLiteral("music"));
        const QString path = music + QStringLiteral("/f.mp3");
        const QByteArray native = QFile::encodeName(path);
        QVERIFY(testsupport::writeFile(path, taggedFile()));
        QCOMPARE(::chmod(native.constData(), 0640), 0);
        if (root) {
            QCOMPARE(::chown(QFile::encodeName(music).constData(), testsupport::nobodyId, testsupport::nobodyId), 0);
            QCOMPARE(::chown(native.constData(), testsupport::nobodyId, testsupport::nobodyId), 0);
        }
        const QList<std::pair<QByteArray, QByteArray>> attributes{
            {"user.xdg.tags", "work,demo"}, {"user.xdg.comment", QByteArray("a\0b\xff", 4)}, {"user.rating", ""}};
        for (const auto& [name, value] : attributes) {
            if (::setxattr(native.constData(), name.constData(), value.constData(), size_t(value.size()), 0) != 0) {
                if (errno == ENOTSUP)
                    QSKIP("the file system here takes no user attributes");
                QFAIL(qPrintable(QStringLiteral("setxattr: %1").arg(QString::fromLocal8Bit(::strerror(errno)))));
            }
        }
        struct stat before {};
        QCOMPARE(::stat(native.constData(), &before), 0);
        const QByteArray attributesBefore = userAttributesOf(native);
        QCOMPARE(attributesBefore.count('\n'), 2);

        const auto write = [&path] { return rewriteWithABigTag(path); };
        QCOMPARE(root ? testsupport::runAs(testsupport::nobodyId, testsupport::nobodyId, {}, write) : write(), 0);

        struct stat after {};
        QCOMPARE(::stat(native.constData(), &after), 0);
        QVERIFY(after.st_ino != before.st_ino); // really a new file
        QCOMPARE(AudioMetaData(path).Title, QStringLiteral("New"));
        QCOMPARE(userAttributesOf(native), attributesBefore);
    }
};

QTEST_GUILESS_MAIN(tst_ID3WriterAccess)
#include "tst_id3writer_access.moc"
