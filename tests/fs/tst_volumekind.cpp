// What kind of volume an entry lies on, asked of real volumes of each kind in use: a disk's, one in
// memory, and those that programs run through FUSE.

#include "ScratchFileSystem.h"

#include "fs/FileDescriptor.h"
#include "fs/VolumeKind.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>

class tst_VolumeKind : public QObject {
    Q_OBJECT

    testsupport::ScratchFileSystems fileSystems{{
        {QStringLiteral("ext4"), {.type = QStringLiteral("ext4"), .makeArguments = {"-q"}}},
        {QStringLiteral("XFS"), {.type = QStringLiteral("xfs"), .makeArguments = {"-q"}, .imageSize = 300 << 20}},
        {QStringLiteral("exFAT through FUSE"),
         {.type = QStringLiteral("exfat"), .mountType = QStringLiteral("exfat-fuse")}},
    }};

private slots:
    void cleanupTestCase() { fileSystems.clear(); }

    // Each question, asked of a folder on a volume of each kind: the kernel's disks and memory
    // keep what they are told and never stall; a FUSE program's volume is trusted with neither,
    // fusefat's rename alone loses what it moves, and XFS alone counts a reserve of its own as
    // free room.
    void answersByTheVolumesKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("kernel");
        QTest::addColumn<bool>("ownDisk");
        QTest::addColumn<bool>("keepsOwners");
        QTest::addColumn<bool>("losesItems");
        QTest::addColumn<bool>("noSpaceIsFull");
        QTest::newRow("tmpfs") << "tmpfs" << true << true << true << false << false;
        QTest::newRow("ramfs") << "ramfs" << true << true << false << false << false;
        QTest::newRow("ext4") << "ext4" << true << true << true << false << false;
        QTest::newRow("XFS") << "XFS" << true << true << true << false << true;
        QTest::newRow("exFAT through FUSE") << "exFAT through FUSE" << false << false << false << false << false;
        QTest::newRow("fusefat") << "fusefat" << false << false << false << true << false;
        QTest::newRow("bindfs") << "bindfs" << false << false << false << false << false;
    }
    void answersByTheVolumesKind()
    {
        QFETCH(QString, kind);
        QFETCH(bool, kernel);
        QFETCH(bool, ownDisk);
        QFETCH(bool, keepsOwners);
        QFETCH(bool, losesItems);
        QFETCH(bool, noSpaceIsFull);
        const QString folder = fileSystems.rowFolder(kind);
        if (folder.isEmpty())
            QSKIP(qPrintable(fileSystems.reason(kind)));
        const QByteArray path = QFile::encodeName(folder);
        const fs::FileDescriptor open(::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        QVERIFY(open.valid());
        for (const fs::VolumeKind& volume : {fs::VolumeKind::of(open.get()), fs::VolumeKind::at(path.constData())}) {
            QVERIFY(volume.known());
            QCOMPARE(volume.runByTheKernel(), kernel);
            QCOMPARE(volume.onOwnDisk(), ownDisk);
            QCOMPARE(volume.keepsOwnersAndBirthTimes(), keepsOwners);
            QCOMPARE(volume.fileSystemFlushReachesDisk(), kernel);
            QCOMPARE(volume.changeTimeShowsEdits(), kernel);
            QCOMPARE(volume.secondNameKeepsItsNumber(), kernel);
            QCOMPARE(volume.noSpaceIsAFullDisk(), noSpaceIsFull);
        }
        QCOMPARE(fs::renameLosesItems(path.constData()), losesItems);
    }

    // A volume that cannot be asked is of no kind known, and trusted with nothing: its refusals
    // for room are a full disk, and nothing renamed there is taken to be lost.
    void aVolumeThatCannotBeAskedIsTrustedWithNothing()
    {
        for (const fs::VolumeKind& volume : {fs::VolumeKind::of(-1), fs::VolumeKind::at("/no such folder/at all")}) {
            QVERIFY(!volume.known());
            QVERIFY(!volume.runByTheKernel());
            QVERIFY(!volume.onOwnDisk());
            QVERIFY(!volume.keepsOwnersAndBirthTimes());
            QVERIFY(!volume.fileSystemFlushReachesDisk());
            QVERIFY(volume.noSpaceIsAFullDisk());
            QCOMPARE(volume.room(), off_t(0));
        }
        QVERIFY(!fs::renameLosesItems("/no such folder/at all"));
    }

    // A refusal is a full disk only where it is EPERM (fusefat's answer once it is full) and the
    // volume shows less room than what was refused needed; any other stays what it was.
    void epermIsAFullDiskOnlyWithoutRoom_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("moreThanTheRoom");
        QTest::addColumn<int>("expected");
        QTest::newRow("EPERM, room enough") << EPERM << false << EPERM;
        QTest::newRow("EPERM, more than the room") << EPERM << true << ENOSPC;
        QTest::newRow("EACCES, more than the room") << EACCES << true << EACCES;
        QTest::newRow("EIO, more than the room") << EIO << true << EIO;
    }
    void epermIsAFullDiskOnlyWithoutRoom()
    {
        QFETCH(int, error);
        QFETCH(bool, moreThanTheRoom);
        QFETCH(int, expected);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const fs::FileDescriptor open(
            ::open(QFile::encodeName(folder.path()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        QVERIFY(open.valid());
        const off_t room = fs::VolumeKind::of(open.get()).room();
        QVERIFY(room > 0);
        QCOMPARE(fs::asFullDisk(error, open.get(), moreThanTheRoom ? room + (1 << 30) : 1), expected);
    }
};

QTEST_GUILESS_MAIN(tst_VolumeKind)
#include "tst_volumekind.moc"
