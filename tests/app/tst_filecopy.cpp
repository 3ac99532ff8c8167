/*
 * Tests CopyFileToBinary on files in one temporary folder shared by all slots. The tests check
 * four things: exact copies at sizes around 20480 bytes and a large file, a shorter source fully
 * replacing a longer destination, the Exclusive target refusing any file that already exists, and
 * refusal of copies that can't or shouldn't happen. Each failing case also checks that no file was
 * harmed: the source, the destination, or whatever a link points to. The permission slot builds
 * its own folders and runs its copies through testsupport::runUnprivileged.
 */
#include "TestFolders.h"
#include "Unprivileged.h"

#include "app/modUsefulFunctions.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using modUsefulFunctions::CopyFileToBinary;
using modUsefulFunctions::CopyTarget;

namespace {

// Returns the same pseudo-random bytes for a given size, because the size is also the seed. Size 0
// gives an empty array.
QByteArray noise(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(static_cast<quint32>(size));
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(generator.generate() & 0xff);
    return bytes;
}

} // namespace

class FileCopyTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;
    // Joins a file name onto the shared temporary folder.
    QString path(const QString& name) const { return folder_.filePath(name); }

private slots:
    void initTestCase() { QVERIFY(folder_.isValid()); }

    void copiesByteIdentical_data()
    {
        QTest::addColumn<qsizetype>("size");
        // The sizes test the edges: nothing, exactly 20480 bytes, one byte more, and 52 428 800
        // bytes.
        QTest::newRow("empty") << qsizetype(0);
        QTest::newRow("one chunk") << qsizetype(20480);
        QTest::newRow("one chunk and a byte") << qsizetype(20481);
        QTest::newRow("50 MB") << qsizetype(50) * 1024 * 1024;
    }
    void copiesByteIdentical()
    {
        QFETCH(qsizetype, size);
        const QByteArray bytes = noise(size);
        // The size is part of the file names, so the rows never share files.
        const QString source = path(QStringLiteral("source-%1").arg(size));
        const QString destination = path(QStringLiteral("copy-%1").arg(size));
        QVERIFY(testsupport::writeFile(source, bytes));
        QVERIFY(CopyFileToBinary(source, destination));
        QCOMPARE(QFileInfo(destination).size(), qint64(size));
        // Checking the content as well as the size catches a copy that has the right length but
        // the wrong bytes.
        QVERIFY(testsupport::readFile(destination) == bytes);
        QVERIFY(testsupport::readFile(source) == bytes);
        // The files are removed at once so the 50 MB row doesn't leave 100 MB in the folder for
        // the rest of the run.
        QFile::remove(source);
        QFile::remove(destination);
    }

    void replacesALongerDestination()
    {
        const QString source = path(QStringLiteral("short"));
        const QString destination = path(QStringLiteral("long"));
        QVERIFY(testsupport::writeFile(source, "new contents"));
        QVERIFY(testsupport::writeFile(destination, noise(100000)));
        // The 12-byte source replaces a 100000-byte file. Reading back exactly 12 bytes shows that
        // the old tail was cut off.
        QVERIFY(CopyFileToBinary(source, destination));
        QCOMPARE(testsupport::readFile(destination), QByteArray("new contents"));
    }

    void exclusiveTargetNeverReplaces()
    {
        const QString source = path(QStringLiteral("exclusive-source"));
        const QString taken = path(QStringLiteral("exclusive-taken"));
        const QString fresh = path(QStringLiteral("exclusive-fresh"));
        QVERIFY(testsupport::writeFile(source, "source"));
        QVERIFY(testsupport::writeFile(taken, "somebody else's file"));
        // Exclusive refuses an existing target and must leave its content unchanged.
        QVERIFY(!CopyFileToBinary(source, taken, CopyTarget::Exclusive));
        QCOMPARE(testsupport::readFile(taken), QByteArray("somebody else's file"));
        QVERIFY(CopyFileToBinary(source, fresh, CopyTarget::Exclusive));
        QCOMPARE(testsupport::readFile(fresh), QByteArray("source"));
    }

    void refusesWhatCannotBeCopied_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("destination");
        const QString file = path(QStringLiteral("plain"));
        // A null path for the source or the destination must be refused in the same way as a path
        // that is wrong.
        QTest::newRow("no source") << QString() << path(QStringLiteral("out1"));
        QTest::newRow("no destination") << file << QString();
        QTest::newRow("missing source") << path(QStringLiteral("absent")) << path(QStringLiteral("out2"));
        QTest::newRow("source is a folder") << folder_.path() << path(QStringLiteral("out3"));
        QTest::newRow("destination folder missing") << file << path(QStringLiteral("nowhere/out4"));
        QTest::newRow("destination is a folder") << file << folder_.path();
    }
    void refusesWhatCannotBeCopied()
    {
        QFETCH(QString, source);
        QFETCH(QString, destination);
        // plain is rewritten for every row, so the rows that name it have a real source.
        QVERIFY(testsupport::writeFile(path(QStringLiteral("plain")), "plain"));
        QVERIFY(!CopyFileToBinary(source, destination));
        QCOMPARE(testsupport::readFile(path(QStringLiteral("plain"))), QByteArray("plain"));
        // An empty destination names nothing, and the folder row's destination exists already, so
        // only the other rows can check that nothing was created.
        if (!destination.isEmpty() && destination != folder_.path())
            QVERIFY(!QFileInfo::exists(destination));
    }

    void refusesToCopyAFileOntoItself_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("same path") << QStringLiteral("same");
        QTest::newRow("hard link") << QStringLiteral("hard");
        QTest::newRow("symbolic link to the source") << QStringLiteral("symbolic");
        QTest::newRow("path through dot") << QStringLiteral("dot");
    }
    void refusesToCopyAFileOntoItself()
    {
        QFETCH(QString, how);
        // Each row gets its own source, so a hard link or symbolic link from one row can't affect
        // another.
        const QString source = path(QStringLiteral("self-") + how);
        const QByteArray bytes = noise(30000);
        QVERIFY(testsupport::writeFile(source, bytes));
        QString destination = source;
        if (how == QLatin1String("hard")) {
            destination = source + QStringLiteral("-hard");
            // POSIX link gives the same file a second name, so only comparing the files themselves
            // can show that source and destination are the same.
            QCOMPARE(::link(QFile::encodeName(source).constData(), QFile::encodeName(destination).constData()), 0);
        } else if (how == QLatin1String("symbolic")) {
            destination = source + QStringLiteral("-link");
            QVERIFY(QFile::link(source, destination));
        } else if (how == QLatin1String("dot")) {
            // The source of the dot row is self-dot, so this path names the same file, spelled
            // with an extra "/./".
            destination = folder_.path() + QStringLiteral("/./self-dot");
        }
        QVERIFY(!CopyFileToBinary(source, destination));
        // Refusing must leave all 30000 source bytes intact; copying a file onto itself could
        // truncate it before reading.
        QVERIFY(testsupport::readFile(source) == bytes);
    }

    void refusesToWriteThroughASymbolicLink()
    {
        const QString source = path(QStringLiteral("link-source"));
        const QString victim = path(QStringLiteral("link-victim"));
        const QString destination = path(QStringLiteral("link-destination"));
        QVERIFY(testsupport::writeFile(source, "source"));
        QVERIFY(testsupport::writeFile(victim, "untouched"));
        // The destination is a symbolic link to victim, so writing through it would overwrite
        // victim.
        QVERIFY(QFile::link(victim, destination));
        QVERIFY(!CopyFileToBinary(source, destination));
        QCOMPARE(testsupport::readFile(victim), QByteArray("untouched"));
    }

    void unwritableFolderGivesFalse()
    {
        QTemporaryDir shared;
        const QString source = shared.filePath(QStringLiteral("source"));
        const QString locked = shared.filePath(QStringLiteral("locked"));
        QVERIFY(testsupport::writeFile(source, "source"));
        const QString open = shared.filePath(QStringLiteral("open"));
        QVERIFY(QDir().mkpath(locked));
        QVERIFY(QDir().mkpath(open));
        // open has mode 0777, so any user can create files in it.
        QVERIFY(QFile::setPermissions(open, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                          | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                          | QFile::WriteOther | QFile::ExeOther));
        const auto readable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
            | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        // shared gets mode 0755, so other users can enter it and read it but not create files in
        // it.
        QVERIFY(QFile::setPermissions(shared.path(), readable));
        QVERIFY(QFile::setPermissions(source, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        // Without the owner's write bit, locked ends up with no write bit at all (0555).
        QVERIFY(QFile::setPermissions(locked, readable & ~QFile::WriteOwner));
        const QString destination = locked + QStringLiteral("/copy");
        // The same user can copy the source elsewhere: only the folder's permission stops it.
        QVERIFY(testsupport::runUnprivileged([&] {
            // Both copies use the same readable source. Only the target folder's permission
            // differs, so the first copy must fail and the second must succeed.
            return !CopyFileToBinary(source, destination) && CopyFileToBinary(source, open + QStringLiteral("/copy"));
        }));
        // The failed copy must not leave a partial file behind.
        QVERIFY(!QFileInfo::exists(destination));
    }
};

// No GUI is needed, so QTEST_GUILESS_MAIN sets up only a core application object.
QTEST_GUILESS_MAIN(FileCopyTest)
#include "tst_filecopy.moc"
