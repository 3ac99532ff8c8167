// The ID3 writer against the file system: the checks before a write, failures that must leave
// the user's file as it was (a read-only folder, a file-size limit, a file that vanished or was
// replaced), links and second names, mode and owner, changes another program makes during a
// rewrite, and round trips read back by our reader and by mutagen.

#include "fs/CallSeams.h"
#include "fs/SourceTraits.h"
#include "AudioFixtures.h"
#include "ScratchFileSystem.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using metadata::AudioMetaData;
using metadata::AudioMultiLanguageStringObject;
using metadata::AudioPictureObject;
using namespace audiofixtures;

namespace {

QByteArray mpegAudio(int size = 3000)
{
    QByteArray audio("\xFF\xFB\x90\x64", 4);
    for (int i = 4; i < size; ++i)
        audio += char((i * 13 + 5) % 253 + 1);
    return audio;
}

// A file with a 2.3 tag of 114 bytes: room for a few short frames.
QByteArray taggedFile()
{
    return id3Tag(3, id3Frame(3, "TIT2", QByteArray(1, '\0') + "Old"), 100) + mpegAudio();
}

bool isRoot()
{
    return ::geteuid() == 0;
}

// Sets or clears file attributes (immutable, append-only) through the same ioctl that lsattr
// and chattr use; false where the file system or the process may not.
bool changeAttributes(const QString& path, int set, int clear)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = (flags | set) & ~clear;
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// Takes an attribute off again when the test ends, so the temporary folder can go.
class AttributeGuard {
public:
    AttributeGuard(const QString& path, int flag) : path_(path), flag_(flag) {}
    ~AttributeGuard() { changeAttributes(path_, 0, flag_); }
    AttributeGuard(const AttributeGuard&) = delete;
    AttributeGuard& operator=(const AttributeGuard&) = delete;

private:
    QString path_;
    int flag_;
};

// Makes a folder refuse new files: its write permission off, or for root (whom permissions do
// not stop) the immutable attribute.
bool makeFolderReadOnly(const QString& folder)
{
    if (!isRoot())
        return QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    return changeAttributes(folder, FS_IMMUTABLE_FL, 0);
}

void makeFolderWritable(const QString& folder)
{
    if (isRoot())
        changeAttributes(folder, 0, FS_IMMUTABLE_FL);
    else
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// A new ID3v2 object whose tag is too big for the old one in taggedFile().
AudioMetaData bigTag()
{
    AudioMetaData tags(1, 2, 3);
    tags.Title = QStringLiteral("New");
    tags.AllTags->set(QStringLiteral("TXXX"), QByteArray(2000, 'x'));
    return tags;
}

const char* const kReadBack = R"(
import json
from mutagen.id3 import ID3
tag = ID3(sys.argv[1])
out = {'version': list(tag.version),
       'title': str(tag['TIT2']) if 'TIT2' in tag else None,
       'artist': str(tag['TPE1']) if 'TPE1' in tag else None,
       'comments': [{'lang': c.lang, 'desc': c.desc, 'text': str(c)} for c in tag.getall('COMM')],
       'pictures': [{'mime': p.mime, 'type': int(p.type), 'desc': p.desc, 'data': p.data.hex()}
                    for p in tag.getall('APIC')]}
print(json.dumps(out))
)";

const char* const kMakeFixture = R"(
from mutagen.id3 import ID3, TIT2, TPE1, TALB, COMM, APIC
tag = ID3()
tag.add(TIT2(encoding=3, text=['Old title']))
tag.add(TPE1(encoding=3, text=['Old artist']))
tag.add(TALB(encoding=3, text=['Album']))
tag.add(COMM(encoding=1, lang='eng', desc='old desc', text=['old comment']))
tag.add(APIC(encoding=0, mime='image/jpeg', type=3, desc='old cover', data=b'\xff\xd8\xff\xe0old'))
tag.save(sys.argv[1], v2_version=3)
)";

// Reads back every frame mutagen finds: its id, and its texts, description, owner or data.
const char* const kReadAllFrames = R"(
import json
from mutagen.id3 import ID3
tag = ID3(sys.argv[1])
out = {}
for frame in tag.values():
    item = {}
    if hasattr(frame, 'desc'): item['desc'] = frame.desc
    if hasattr(frame, 'owner'): item['owner'] = frame.owner
    if hasattr(frame, 'data'): item['data'] = frame.data.hex()
    if hasattr(frame, 'text'): item['text'] = [str(t) for t in frame.text]
    out.setdefault(frame.FrameID, []).append(item)
print(json.dumps(out, sort_keys=True))
)";

// A compressed frame as the version lays it out: 2.3 puts the decompressed size (4 bytes,
// big-endian) ahead of the zlib data and sets flag 0x0080; 2.4 puts a syncsafe data-length
// indicator there and sets flags 0x0008 and 0x0001.
QByteArray compressedFrame(int version, const QByteArray& id, const QByteArray& payload)
{
    const QByteArray zlib = qCompress(payload).mid(4);
    const QByteArray body = (version == 3 ? be32(quint32(payload.size())) : syncsafe(quint32(payload.size()))) + zlib;
    return id + (version == 3 ? be32(quint32(body.size())) : syncsafe(quint32(body.size())))
           + (version == 3 ? QByteArray("\x00\x80", 2) : QByteArray("\x00\x09", 2)) + body;
}


QJsonObject mutagenFrames(const QString& path)
{
    QByteArray json;
    if (runMutagen(QString::fromLatin1(kReadAllFrames), QStringList{path}, &json) != Mutagen::Ok)
        return {};
    return QJsonDocument::fromJson(json).object();
}

} // namespace

class Id3WriterFilesTest : public QObject {
    Q_OBJECT

    // A file system whose times count whole seconds: ext2 with inodes of 128 bytes, which have no
    // room for the nanoseconds. Made by the first test that needs it.
    std::unique_ptr<testsupport::ScratchFileSystem> wholeSecondTimes;

private slots:
    void cleanup()
    {
        metadata::setYieldFunction({});
    }

    void cleanupTestCase()
    {
        wholeSecondTimes.reset();
    }

    void noFile()
    {
        QTemporaryDir dir;
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone.mp3")), dir.filePath(QStringLiteral("dangling.mp3"))));
        for (const QString& path : {QString(), dir.filePath(QStringLiteral("missing.mp3")),
                                    dir.filePath(QStringLiteral("dangling.mp3"))}) {
            AudioMetaData tags(1, 2, 3);
            QVERIFY(!tags.WriteTo(path));
            QCOMPARE(tags.Error, 1);
        }
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("gone.mp3"))));
    }

    void lockedFile_data()
    {
        QTest::addColumn<int>("attribute");
        QTest::newRow("immutable") << int(FS_IMMUTABLE_FL);
        QTest::newRow("append-only") << int(FS_APPEND_FL);
    }
    void lockedFile()
    {
        QFETCH(int, attribute);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("locked.mp3"));
        QVERIFY(testsupport::writeFile(path, taggedFile()));
        if (!changeAttributes(path, attribute, 0))
            QSKIP("file attributes cannot be set here");
        const AttributeGuard guard(path, attribute);
        AudioMetaData tags(1, 2, 3);
        QVERIFY(!tags.WriteTo(path));
        QCOMPARE(tags.Error, 2);
        QCOMPARE(testsupport::readFile(path), taggedFile());
    }

    void permissions_data()
    {
        QTest::addColumn<int>("permissions");
        QTest::addColumn<int>("error");
        QTest::newRow("not readable") << int(QFile::WriteOwner) << 4;
        QTest::newRow("not writable") << int(QFile::ReadOwner) << 5;
    }
    void permissions()
    {
        QFETCH(int, permissions);
        QFETCH(int, error);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f.mp3"));
        QVERIFY(testsupport::writeFile(path, taggedFile()));
        QVERIFY(QFile::setPermissions(path, QFile::Permissions(permissions)));
        if (!isRoot()) {
            AudioMetaData tags(1, 2, 3);
            QVERIFY(!tags.WriteTo(path));
            QCOMPARE(tags.Error, error);
        } else {
            // Permissions do not stop root: the write runs in a child as the user nobody, whose
            // exit code is the error.
            QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                          | QFile::ExeOther));
            QVERIFY(::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
            const pid_t child = ::fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                    ::_exit(100);
                AudioMetaData tags(1, 2, 3);
                ::_exit(tags.WriteTo(path) ? 101 : tags.Error);
            }
            int status = 0;
            QVERIFY(::waitpid(child, &status, 0) == child);
            QVERIFY(WIFEXITED(status));
            QCOMPARE(WEXITSTATUS(status), error);
        }
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(testsupport::readFile(path), taggedFile());
    }

    void rewriteInAReadOnlyFolder()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("ro"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/f.mp3");
        QVERIFY(testsupport::writeFile(path, taggedFile()));
        if (!makeFolderReadOnly(folder))
            QSKIP("the folder cannot be made read-only here");
        AudioMetaData tags = bigTag();
        const bool written = tags.WriteTo(path);
        // A tag that fits the old one is still written in place: the folder plays no part.
        AudioMetaData small(1, 2, 3);
        small.Title = QStringLiteral("Fits");
        const bool inPlace = small.WriteTo(path);
        const QStringList files = filesIn(folder);
        makeFolderWritable(folder);
        QVERIFY(!written);
        QCOMPARE(tags.Error, 7);
        QCOMPARE(files, QStringList{QStringLiteral("f.mp3")});
        QVERIFY(inPlace);
        QCOMPARE(testsupport::readFile(path).size(), taggedFile().size());
        QCOMPARE(AudioMetaData(path).Title, QStringLiteral("Fits"));
    }

    void fileSizeLimit_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<int>("headroom");
        QTest::newRow("ID3v2 rewrite") << 2 << false << 100;
        QTest::newRow("ID3v1 append cut short") << 1 << false << 50;
        // The limit falls inside the old tag: the in-place write stops after 50 bytes.
        QTest::newRow("ID3v2 in place cut short") << 2 << true << int(50 - taggedFile().size());
    }
    void fileSizeLimit()
    {
        QFETCH(int, major);
        QFETCH(bool, fits);
        QFETCH(int, headroom);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f.mp3"));
        const QByteArray original = major == 2 ? taggedFile() : mpegAudio();
        QVERIFY(testsupport::writeFile(path, original));
        AudioMetaData tags = major == 1 ? AudioMetaData(1, 1, 1)
                             : fits     ? AudioMetaData(1, 2, 3)
                                        : bigTag();
        tags.Title = QStringLiteral("New");

        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit old {};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &old) == 0);
        rlimit limited = old;
        limited.rlim_cur = rlim_t(original.size() + headroom);
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &limited) == 0);
        const bool written = tags.WriteTo(path);
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(!written);
        QCOMPARE(tags.Error, 7);
        QCOMPARE(testsupport::readFile(path), original);
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("f.mp3")});
    }

    // An in-place write cut short by the file-size limit, whose old bytes cannot be put back
    // either: the file is mended by a rewrite of the whole file through a new one, once the limit
    // is lifted (as the new file is made, before a byte goes into it). The damage is the writer's
    // own change, which the rewrite does not take for another program's.
    void inPlaceWriteNotTakenBackIsMendedByARewrite()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f.mp3"));
        QVERIFY(testsupport::writeFile(path, taggedFile()));
        struct stat before {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
        // Where file times follow the clock's coarse tick, a write within the tick the file was
        // made in would leave its status as it was: the tick passes first.
        QVERIFY(QTest::qWaitFor([&] {
            struct timespec now {};
            ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
            return now.tv_sec > before.st_ctim.tv_sec
                   || (now.tv_sec == before.st_ctim.tv_sec && now.tv_nsec > before.st_ctim.tv_nsec);
        }));
        AudioMetaData tags(1, 2, 3);
        tags.Title = QStringLiteral("New");

        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit old {};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &old) == 0);
        // Inside the old tag: the write stops after 50 bytes, and so does the one that would put
        // the old bytes back.
        rlimit limited = old;
        limited.rlim_cur = 50;
        fs::setCopyMadeCall([&old](int) { ::setrlimit(RLIMIT_FSIZE, &old); });
        const auto lifted = qScopeGuard([&] {
            fs::setCopyMadeCall({});
            ::setrlimit(RLIMIT_FSIZE, &old);
            std::signal(SIGXFSZ, oldHandler);
        });
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &limited) == 0);
        QVERIFY(tags.WriteTo(path));
        QCOMPARE(tags.Error, 0);
        struct stat after {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
        QVERIFY(after.st_ino != before.st_ino); // a new file
        QCOMPARE(AudioMetaData(path).Title, QStringLiteral("New"));
        QVERIFY(testsupport::readFile(path).endsWith(mpegAudio()));
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("f.mp3")});
    }

    // The file goes while the writer builds the frames (it gives other threads a turn then):
    // removed, or another file renamed over its path. The tag lands nowhere the path leads, so
    // the write fails, and what now stands at the path stays as it is.
    void fileGoesDuringTheWrite_data()
    {
        QTest::addColumn<bool>("fits");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("whole-file rewrite, removed") << false << false;
        QTest::newRow("in place, removed") << true << false;
        QTest::newRow("whole-file rewrite, another file renamed over it") << false << true;
        QTest::newRow("in place, another file renamed over it") << true << true;
    }
    void fileGoesDuringTheWrite()
    {
        QFETCH(bool, fits);
        QFETCH(bool, replaced);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f.mp3"));
        const QString other = dir.filePath(QStringLiteral("other.mp3"));
        QVERIFY(testsupport::writeFile(path, taggedFile()));
        const QByteArray otherBytes = taggedFile() + "other";
        if (replaced)
            QVERIFY(testsupport::writeFile(other, otherBytes));
        AudioMetaData tags = fits ? AudioMetaData(1, 2, 3) : bigTag();
        metadata::setYieldFunction([&] {
            if (replaced)
                ::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData());
            else
                QFile::remove(path);
        });
        QVERIFY(!tags.WriteTo(path));
        QCOMPARE(tags.Error, 7);
        QCOMPARE(filesIn(dir.path()), replaced ? QStringList{QStringLiteral("f.mp3")} : QStringList());
        if (replaced)
            QCOMPARE(testsupport::readFile(path), otherBytes);
    }

    void writesThroughALink()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("real.mp3"));
        const QString link = dir.filePath(QStringLiteral("link.mp3"));
        QVERIFY(testsupport::writeFile(target, taggedFile()));
        QVERIFY(QFile::link(target, link));
        AudioMetaData tags = bigTag();
        QVERIFY(tags.WriteTo(link));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QFileInfo(link).symLinkTarget(), target);
        QCOMPARE(AudioMetaData(target).Title, QStringLiteral("New"));
        QVERIFY(testsupport::readFile(target).endsWith(mpegAudio()));
    }

    // A file of two names is one file: a new file would take one name and leave the other with
    // the old tag. The rewrite is refused as a write the writer may not make, both names as
    // they were; a tag that fits is written in place, under both names.
    void fileOfTwoNames_data()
    {
        QTest::addColumn<bool>("fits");
        QTest::newRow("whole-file rewrite refused") << false;
        QTest::newRow("in place") << true;
    }
    void fileOfTwoNames()
    {
        QFETCH(bool, fits);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f.mp3"));
        const QString other = dir.filePath(QStringLiteral("other name.mp3"));
        QVERIFY(testsupport::writeFile(path, taggedFile()));
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
        struct stat before {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
        AudioMetaData tags = fits ? AudioMetaData(1, 2, 3) : bigTag();
        tags.Title = QStringLiteral("Fits");
        QCOMPARE(tags.WriteTo(path), fits);
        QCOMPARE(tags.Error, fits ? 0 : 5);
        QCOMPARE(filesIn(dir.path()), (QStringList{QStringLiteral("f.mp3"), QStringLiteral("other name.mp3")}));
        for (const QString& name : {path, other}) {
            struct stat after {};
            QCOMPARE(::stat(QFile::encodeName(name).constData(), &after), 0);
            QCOMPARE(after.st_ino, before.st_ino);
            QCOMPARE(after.st_nlink, nlink_t(2));
            if (fits)
                QCOMPARE(AudioMetaData(name).Title, QStringLiteral("Fits"));
            else
                QCOMPARE(testsupport::readFile(name), taggedFile());
        }
    }

    // Another program changes the file while its audio is copied into the new file. A new file
    // made from what was read would undo the change (a chmod comes undone, appended bytes are
    // lost, the file goes back to its old owner), so the rewrite is refused and the file stays as
    // the other program left it, with no new file beside it. Where file times count whole seconds
    // (ext2 with 128-byte inodes, on a loop image, root alone), a change within the second the
    // file was opened in leaves its status-change time as it was: there, what the change changed
    // (size, names, owner, group, mode) is all that shows it.
    void changeDuringTheRewriteIsKept_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("wholeSeconds");
        for (const bool wholeSeconds : {false, true}) {
            const char* times = wholeSeconds ? "whole-second times" : "fine times";
            QTest::addRow("chmod, %s", times) << "chmod" << wholeSeconds;
            QTest::addRow("bytes appended, %s", times) << "append" << wholeSeconds;
            QTest::addRow("another name, %s", times) << "link" << wholeSeconds;
            QTest::addRow("another owner, %s", times) << "owner" << wholeSeconds;
            QTest::addRow("another group, %s", times) << "group" << wholeSeconds;
            // Moves nothing but the file's status-change time.
            QTest::addRow("attribute set, %s", times) << "attribute" << wholeSeconds;
        }
    }
    void changeDuringTheRewriteIsKept()
    {
        QFETCH(QString, change);
        QFETCH(bool, wholeSeconds);
        if ((change == QLatin1String("owner") || change == QLatin1String("group")) && !isRoot())
            QSKIP("needs root: to give the file another owner or group");
        QTemporaryDir here;
        QString base = here.path();
        if (wholeSeconds) {
            if (!wholeSecondTimes)
                wholeSecondTimes = std::make_unique<testsupport::ScratchFileSystem>(
                    QStringLiteral("ext2"), QStringList{QStringLiteral("-q"), QStringLiteral("-I"), QStringLiteral("128")});
            if (!wholeSecondTimes->mounted())
                QSKIP(qPrintable(wholeSecondTimes->reason()));
            base = wholeSecondTimes->path() + QLatin1Char('/') + QString::fromLatin1(QTest::currentDataTag());
        }
        // The writer gives the other threads a turn after each piece of audio it copies, so its
        // last turn comes after the whole audio went into the new file. A write of the same tag
        // to the same bytes elsewhere counts the turns.
        int turns = 0;
        {
            QTemporaryDir dry;
            const QString path = dry.filePath(QStringLiteral("f.mp3"));
            QVERIFY(testsupport::writeFile(path, taggedFile()));
            metadata::setYieldFunction([&turns] { ++turns; });
            QVERIFY(bigTag().WriteTo(path));
        }
        // With whole-second times the change must come in the second the file was opened in, which
        // a slow moment may miss: then the row is tried again.
        QString folder;
        QString path;
        QByteArray native;
        struct stat before {};
        bool written = false;
        int error = 0;
        bool unsupported = false;
        bool clockMoved = false;
        for (int attempt = 1; attempt <= 3; ++attempt) {
            folder = base + QLatin1Char('/') + QString::number(attempt);
            path = folder + QStringLiteral("/f.mp3");
            native = QFile::encodeName(path);
            if (wholeSeconds) {
                QVERIFY(QTest::qWaitFor([] {
                    struct timespec now {};
                    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
                    return now.tv_nsec < 500000000;
                }));
            }
            QVERIFY(testsupport::writeFile(path, taggedFile()));
            QCOMPARE(::chmod(native.constData(), 0644), 0);
            QCOMPARE(::stat(native.constData(), &before), 0);
            int turn = 0;
            bool changed = false;
            metadata::setYieldFunction([&] {
                if (++turn != turns)
                    return;
                changed = true;
                if (change == QLatin1String("chmod")) {
                    ::chmod(native.constData(), 0600);
                } else if (change == QLatin1String("append")) {
                    QFile file(path);
                    if (file.open(QIODevice::Append))
                        file.write("later");
                } else if (change == QLatin1String("link")) {
                    changed = ::link(native.constData(), QFile::encodeName(folder + QStringLiteral("/g.mp3")).constData()) == 0;
                } else if (change == QLatin1String("owner")) {
                    changed = ::chown(native.constData(), 65534, gid_t(-1)) == 0;
                } else if (change == QLatin1String("group")) {
                    changed = ::chown(native.constData(), uid_t(-1), 65534) == 0;
                } else if (::setxattr(native.constData(), "user.later", "1", 1, 0) != 0) {
                    unsupported = errno == ENOTSUP;
                }
                struct stat now {};
                clockMoved = ::stat(native.constData(), &now) == 0
                             && (now.st_ctim.tv_sec != before.st_ctim.tv_sec
                                 || now.st_ctim.tv_nsec != before.st_ctim.tv_nsec);
            });
            AudioMetaData tags = bigTag();
            written = tags.WriteTo(path);
            error = tags.Error;
            metadata::setYieldFunction({});
            QVERIFY(changed);
            if (!wholeSeconds || !clockMoved || change == QLatin1String("attribute"))
                break;
        }
        if (unsupported)
            QSKIP("the file system here takes no user attributes");
        if (change == QLatin1String("attribute") && !clockMoved)
            QSKIP("the file system's clock is too coarse here to tell the change from the open");
        QVERIFY(!written);
        QCOMPARE(error, 7);
        QCOMPARE(testsupport::readFile(path),
                 change == QLatin1String("append") ? taggedFile() + "later" : taggedFile());
        struct stat after {};
        QCOMPARE(::stat(native.constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode & 07777, change == QLatin1String("chmod") ? 0600u : 0644u);
        QCOMPARE(after.st_uid, change == QLatin1String("owner") ? uid_t(65534) : before.st_uid);
        QCOMPARE(after.st_gid, change == QLatin1String("group") ? gid_t(65534) : before.st_gid);
        QCOMPARE(filesIn(folder), change == QLatin1String("link")
                                      ? (QStringList{QStringLiteral("f.mp3"), QStringLiteral("g.mp3")})
                                      : QStringList{QStringLiteral("f.mp3")});
    }

    void rewriteKeepsModeAndOwner()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f.mp3"));
        QVERIFY(testsupport::writeFile(path, taggedFile()));
        const QByteArray native = QFile::encodeName(path);
        QVERIFY(::chmod(native.constData(), 0640) == 0);
        if (isRoot())
            QVERIFY(::chown(native.constData(), 65534, 65534) == 0);
        struct stat before {};
        QVERIFY(::stat(native.constData(), &before) == 0);
        AudioMetaData tags = bigTag();
        QVERIFY(tags.WriteTo(path));
        struct stat after {};
        QVERIFY(::stat(native.constData(), &after) == 0);
        QVERIFY(after.st_ino != before.st_ino); // really a new file
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
    }

    // Read a tagged MP3, change its texts, a comment and the picture, and write it as each
    // version: our reader and mutagen read back what was written, non-Latin texts included.
    void roundTrip_data()
    {
        QTest::addColumn<int>("minor");
        QTest::newRow("2.2") << 2;
        QTest::newRow("2.3") << 3;
        QTest::newRow("2.4") << 4;
    }
    void roundTrip()
    {
        QFETCH(int, minor);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("song.mp3"));
        QVERIFY(testsupport::writeFile(path, mpegAudio(20000)));
        AUDIO_RUN_MUTAGEN(QString::fromLatin1(kMakeFixture), QStringList{path});

        AudioMetaData tags(path);
        QCOMPARE(tags.TagVersion(), QStringLiteral("2.3.0"));
        QCOMPARE(tags.Comments.size(), 1);
        QCOMPARE(tags.artwork.size(), 1);
        const QString title = QString::fromUtf8("Ünïcødé 日本語");
        const QString artist = QString::fromUtf8("Артист");
        const QString comment = QString::fromUtf8("Комментарий ✓");
        const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(3000, '\x42');
        tags.Title = title;
        tags.Artist = artist;
        tags.Comments[0].value = comment; // its description stays as read: UTF-16 with a mark
        tags.Comments.append(AudioMultiLanguageStringObject(QStringLiteral("second"), "rus",
                                                            QString::fromUtf8("описание").toUtf8()));
        AudioPictureObject cover;
        cover.RAWPictureData = png;
        cover.format = 2;
        cover.Type = 4;
        cover.Description = QStringLiteral("Back");
        tags.artwork = {cover};
        tags.TAGMinorVersion = minor;
        QVERIFY(tags.WriteTo(path));
        QVERIFY(testsupport::readFile(path).endsWith(mpegAudio(20000)));

        const AudioMetaData ours(path);
        QCOMPARE(ours.TAGMinorVersion, minor);
        QCOMPARE(ours.Title, title);
        QCOMPARE(ours.Artist, artist);
        QCOMPARE(ours.Album, QStringLiteral("Album"));
        QCOMPARE(ours.Comments.size(), 2);
        QCOMPARE(ours.Comments.at(0).value, comment);
        QCOMPARE(ours.Comments.at(0).Language, QByteArray("eng"));
        QCOMPARE(ours.Comments.at(1).Language, QByteArray("rus"));
        const auto inFrameEncoding = [minor](const QString& text) {
            return minor == 4 ? text.toUtf8()
                              : QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(text.utf16()),
                                                                   text.size() * 2);
        };
        QCOMPARE(ours.Comments.at(0).Description, inFrameEncoding(QStringLiteral("old desc")));
        QCOMPARE(ours.Comments.at(1).Description, inFrameEncoding(QString::fromUtf8("описание")));
        QCOMPARE(ours.artwork.size(), 1);
        QCOMPARE(ours.artwork.at(0).RAWPictureData, png);
        QCOMPARE(ours.artwork.at(0).format, 2);
        QCOMPARE(ours.artwork.at(0).Type, 4);

        QByteArray json;
        QCOMPARE(runMutagen(QString::fromLatin1(kReadBack), QStringList{path}, &json), Mutagen::Ok);
        const QJsonObject theirs = QJsonDocument::fromJson(json).object();
        QCOMPARE(theirs.value(QStringLiteral("version")).toArray().at(1).toInt(), minor);
        QCOMPARE(theirs.value(QStringLiteral("title")).toString(), title);
        QCOMPARE(theirs.value(QStringLiteral("artist")).toString(), artist);
        const QJsonArray comments = theirs.value(QStringLiteral("comments")).toArray();
        QCOMPARE(comments.size(), 2);
        QCOMPARE(comments.at(0)[QStringLiteral("text")].toString(), comment);
        QCOMPARE(comments.at(0)[QStringLiteral("desc")].toString(), QStringLiteral("old desc"));
        QCOMPARE(comments.at(0)[QStringLiteral("lang")].toString(), QStringLiteral("eng"));
        QCOMPARE(comments.at(1)[QStringLiteral("desc")].toString(), QString::fromUtf8("описание"));
        QCOMPARE(comments.at(1)[QStringLiteral("text")].toString(), QStringLiteral("second"));
        const QJsonArray pictures = theirs.value(QStringLiteral("pictures")).toArray();
        QCOMPARE(pictures.size(), 1);
        QCOMPARE(pictures.at(0)[QStringLiteral("data")].toString().toLatin1(), png.toHex());
        QCOMPARE(pictures.at(0)[QStringLiteral("type")].toInt(), 4);
        QCOMPARE(pictures.at(0)[QStringLiteral("desc")].toString(), QStringLiteral("Back"));
        QVERIFY(pictures.at(0)[QStringLiteral("mime")].toString().contains(QLatin1String("png"),
                                                                           Qt::CaseInsensitive));
    }

    // A whole-file rewrite copies the audio a megabyte at a time: about 2.5 MB of audio, whose
    // bytes do not repeat at a megabyte's distance, comes through byte for byte behind the new
    // tag, after an old tag without room for the new title, before an ID3v1 block and bare.
    void longAudioComesThroughARewrite_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::newRow("after a full ID3v2 tag") << "ID3v2";
        QTest::newRow("before an ID3v1 block") << "ID3v1";
        QTest::newRow("bare") << "bare";
    }
    void longAudioComesThroughARewrite()
    {
        QFETCH(QString, shape);
        QByteArray audio("\xFF\xFB\x90\x64", 4);
        audio.reserve(2'500'000);
        quint32 state = 1;
        while (audio.size() < 2'500'000) {
            state = state * 1664525u + 1013904223u;
            audio += char(state >> 24);
        }
        const QByteArray file = shape == QLatin1String("ID3v2")   ? id3Tag(3, id3Frame(3, "TIT2", QByteArray("\0Old", 4))) + audio
                                : shape == QLatin1String("ID3v1") ? audio + id3v1("Old", {}, {}, {}, {}, 1, 0)
                                                                  : audio;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("long.mp3"));
        QVERIFY(testsupport::writeFile(path, file));
        AudioMetaData tags(path);
        QCOMPARE(tags.MetaDataKind(), shape == QLatin1String("bare") ? AudioMetaData::KindNone : AudioMetaData::KindID3);
        if (tags.MetaDataKind() != AudioMetaData::KindID3)
            tags = AudioMetaData(AudioMetaData::KindID3, 2, 3);
        tags.TAGMajorVersion = 2;
        tags.TAGMinorVersion = 3;
        tags.Title = QStringLiteral("A new title");
        QVERIFY(tags.WriteTo(path));

        const QByteArray written = testsupport::readFile(path);
        QVERIFY(written.startsWith("ID3\x03"));
        qint64 tagSize = 0;
        for (int i = 6; i < 10; ++i)
            tagSize = tagSize << 7 | uchar(written.at(i));
        const QByteArray kept = written.mid(10 + tagSize);
        const auto differs = std::mismatch(kept.cbegin(), kept.cend(), audio.cbegin(), audio.cend());
        QVERIFY2(kept == audio, qPrintable(QStringLiteral("%1 audio bytes against %2, the first differing at %3")
                                               .arg(kept.size())
                                               .arg(audio.size())
                                               .arg(differs.first - kept.cbegin())));
        QCOMPARE(AudioMetaData(path).Title, QStringLiteral("A new title"));
    }

    // Four TXXX (one of them written "txxx"), two TPE1 and two PRIV frames: a write that changes
    // the album keeps every one of them, byte for byte (ids in upper case) and in order, in place
    // and through a whole-file rewrite.
    void severalFramesOfOneIdAreKept_data()
    {
        QTest::addColumn<int>("padding");
        QTest::newRow("in place") << 200;
        QTest::newRow("whole file") << 0;
    }
    void severalFramesOfOneIdAreKept()
    {
        QFETCH(int, padding);
        const QList<QByteArray> kept = {
            id3Frame(3, "TIT2", QByteArray("\0Title", 6)),
            id3Frame(3, "TPE1", QByteArray("\0First", 6)),
            id3Frame(3, "TXXX", QByteArray("\0a\0one", 7)),
            id3Frame(3, "PRIV", QByteArray("owner1\0\x01\x02", 9)),
            id3Frame(3, "TXXX", QByteArray("\0b\0two", 7)),
            id3Frame(3, "TPE1", QByteArray("\0Second", 7)),
            id3Frame(3, "PRIV", QByteArray("owner2\0\x03", 8)),
            id3Frame(3, "TXXX", QByteArray("\0c\0three", 9)),
            id3Frame(3, "txxx", QByteArray("\0d\0four", 8)),
        };
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("several.mp3"));
        QVERIFY(testsupport::writeFile(path, id3Tag(3, kept.join() + id3Frame(3, "TALB", QByteArray("\0Old", 4)),
                                                     padding)
                                                  + mpegAudio()));
        AudioMetaData tags(path);
        QCOMPARE(tags.Artist, QStringLiteral("Second"));
        tags.Album = QStringLiteral("New album");
        QVERIFY(tags.WriteTo(path));

        const QByteArray written = testsupport::readFile(path);
        QVERIFY(written.endsWith(mpegAudio()));
        // every frame kept, in its order within its id
        const auto upperCaseId = [](const QByteArray& frame) { return frame.left(4).toUpper() + frame.mid(4); };
        for (const QByteArray& frame : kept)
            QVERIFY2(written.contains(upperCaseId(frame)), frame.left(4).constData());
        for (const char* id : {"TXXX", "TPE1", "PRIV"}) {
            QList<qsizetype> positions;
            for (const QByteArray& frame : kept) {
                if (frame.left(4).toUpper() == id)
                    positions << written.indexOf(upperCaseId(frame));
            }
            QVERIFY(std::is_sorted(positions.cbegin(), positions.cend()));
        }
        const AudioMetaData ours(path);
        QCOMPARE(ours.Album, QStringLiteral("New album"));
        QCOMPARE(ours.Title, QStringLiteral("Title"));

        const QJsonObject theirs = mutagenFrames(path);
        if (theirs.isEmpty())
            QSKIP("python3-mutagen is not installed");
        QCOMPARE(theirs[QStringLiteral("TPE1")][0][QStringLiteral("text")].toArray(),
                 QJsonArray({QStringLiteral("First"), QStringLiteral("Second")}));
        QCOMPARE(theirs[QStringLiteral("TXXX")].toArray().size(), 4);
        QCOMPARE(theirs[QStringLiteral("PRIV")].toArray().size(), 2);
        QCOMPARE(theirs[QStringLiteral("TALB")][0][QStringLiteral("text")].toArray(),
                 QJsonArray({QStringLiteral("New album")}));
        QCOMPARE(theirs[QStringLiteral("TIT2")][0][QStringLiteral("text")].toArray(),
                 QJsonArray({QStringLiteral("Title")}));

        // an artist the caller set is one new frame in place of the two read
        AudioMetaData again(path);
        again.Artist = QStringLiteral("Solo");
        QVERIFY(again.WriteTo(path));
        QCOMPARE(testsupport::readFile(path).count("TPE1"), 1);
        QCOMPARE(mutagenFrames(path)[QStringLiteral("TPE1")][0][QStringLiteral("text")].toArray(),
                 QJsonArray({QStringLiteral("Solo")}));
        QCOMPARE(mutagenFrames(path)[QStringLiteral("TXXX")].toArray().size(), 4);
    }

    // A read that passed frames over for its budget (here the fixed cost of 8,000 one-byte
    // frames), or whose walk ended at the read's last entry (empty frames, which keep nothing,
    // one more than the most entries a read meets, before a title), cannot write the tag back
    // without them: the file stays as it was.
    void aReadPastItsBudgetIsNotWrittenBack_data()
    {
        QTest::addColumn<QByteArray>("frames");
        QTest::newRow("frames past the budget") << id3Frame(2, "TXX", QByteArray(1, '\0')).repeated(8000);
        QTest::newRow("frames past the read's entries")
            << id3Frame(2, "TXX", QByteArray()).repeated(metadata::AudioMetaDataTestAccess::mostEntries + 1)
                   + id3Frame(2, "TT2", QByteArray("\0Late", 5));
    }
    void aReadPastItsBudgetIsNotWrittenBack()
    {
        QFETCH(QByteArray, frames);
        const QByteArray bytes = id3Tag(2, frames) + mpegAudio();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("many.mp3"));
        QVERIFY(testsupport::writeFile(path, bytes));
        AudioMetaData tags(path);
        tags.Album = QStringLiteral("New album");
        QVERIFY(!tags.WriteTo(path));
        QCOMPARE(tags.Error, int(AudioMetaData::WriteErrorPartialRead));
        QCOMPARE(testsupport::readFile(path), bytes);
    }

    // Compressed frames keep their flags and bytes through a write of another field, so the
    // title and the user-defined text still read as they did (by mutagen too).
    void compressedFramesAreWrittenBack_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("2.3") << 3;
        QTest::newRow("2.4") << 4;
    }
    void compressedFramesAreWrittenBack()
    {
        QFETCH(int, version);
        const QByteArray title = compressedFrame(version, "TIT2", QByteArray("\0Packed title", 13));
        const QByteArray userText = compressedFrame(version, "TXXX", QByteArray("\0mood\0calm", 10));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("compressed.mp3"));
        QVERIFY(testsupport::writeFile(path, id3Tag(version, title + userText
                                                                 + id3Frame(version, "TPE1", QByteArray("\0Old", 4)),
                                                     50)
                                                  + mpegAudio()));
        AudioMetaData tags(path);
        tags.Artist = QStringLiteral("New artist");
        QVERIFY(tags.WriteTo(path));

        const QByteArray written = testsupport::readFile(path);
        QVERIFY(written.contains(title));
        QVERIFY(written.contains(userText));
        QCOMPARE(AudioMetaData(path).Artist, QStringLiteral("New artist"));

        const QJsonObject theirs = mutagenFrames(path);
        if (theirs.isEmpty())
            QSKIP("python3-mutagen is not installed");
        QCOMPARE(theirs[QStringLiteral("TIT2")][0][QStringLiteral("text")].toArray(),
                 QJsonArray({QStringLiteral("Packed title")}));
        QCOMPARE(theirs[QStringLiteral("TXXX")][0][QStringLiteral("desc")].toString(), QStringLiteral("mood"));
        QCOMPARE(theirs[QStringLiteral("TXXX")][0][QStringLiteral("text")].toArray(),
                 QJsonArray({QStringLiteral("calm")}));
        QCOMPARE(theirs[QStringLiteral("TPE1")][0][QStringLiteral("text")].toArray(),
                 QJsonArray({QStringLiteral("New artist")}));
    }

    // Written as the other of 2.3 and 2.4, a compressed frame goes over in that version's
    // layout and still reads; an encrypted one, whose layout differs, is left out, never
    // written as garbage.
    void compressedFramesInTheOtherVersion_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("2.3 to 2.4") << 3 << 4;
        QTest::newRow("2.4 to 2.3") << 4 << 3;
    }
    void compressedFramesInTheOtherVersion()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        const QByteArray title = compressedFrame(from, "TIT2", QByteArray("\0Packed title", 13));
        const QByteArray secret = QByteArray("\x80") + QByteArray(8, '\x5A');  // method byte, data
        const QByteArray encrypted = "PRIV" + (from == 3 ? be32(9) : syncsafe(9))
                                     + (from == 3 ? QByteArray("\x00\x40", 2) : QByteArray("\x00\x04", 2)) + secret;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("compressed.mp3"));
        QVERIFY(testsupport::writeFile(path, id3Tag(from, title + encrypted + id3Frame(from, "TXXX", QByteArray("\0a\0b", 5)),
                                                     50)
                                                  + mpegAudio()));
        AudioMetaData tags(path);
        tags.TAGMinorVersion = to;
        QVERIFY(tags.WriteTo(path));
        const QByteArray written = testsupport::readFile(path);
        QVERIFY(!written.contains(secret));
        QVERIFY(written.contains(compressedFrame(to, "TIT2", QByteArray("\0Packed title", 13))));
        const AudioMetaData ours(path);
        QCOMPARE(ours.TAGMinorVersion, to);
        QCOMPARE(ours.AllTags->value(QStringLiteral("TXXX")).toByteArray(), QByteArray("\0a\0b", 5));

        const QJsonObject theirs = mutagenFrames(path);
        if (theirs.isEmpty())
            QSKIP("python3-mutagen is not installed");
        QCOMPARE(theirs[QStringLiteral("TIT2")][0][QStringLiteral("text")].toArray(),
                 QJsonArray({QStringLiteral("Packed title")}));
        QVERIFY(!theirs.contains(QStringLiteral("PRIV")));
    }
};

QTEST_GUILESS_MAIN(Id3WriterFilesTest)
#include "tst_id3writer_files.moc"
