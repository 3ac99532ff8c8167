#include "ScratchFileSystem.h"

#include "TestFolders.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace testsupport {

ScratchFileSystem::ScratchFileSystem(const QString& type, const QStringList& makeArguments, const QString& options,
                                     const QString& mountType, qint64 imageSize)
{
    if (::geteuid() != 0) {
        reason_ = QStringLiteral("needs root to mount a file system");
        return;
    }
    // Reachable by everyone, for the tests that act as a plain user there.
    if (!folder_.isValid() || ::chmod(QFile::encodeName(folder_.path()).constData(), 0755) != 0 || !QDir().mkpath(path())) {
        reason_ = QStringLiteral("could not make the mount point");
        return;
    }
    QString output;
    const bool inMemory = type == QLatin1String("tmpfs") || type == QLatin1String("ramfs");
    if (type == QLatin1String("bindfs")) {
        const QString driver = tool(type);
        const QString backing = folder_.filePath(QStringLiteral("backing"));
        if (driver.isEmpty() || !QDir().mkpath(backing)) {
            reason_ = QStringLiteral("needs bindfs");
            return;
        }
        driver_ = driver;
        arguments_ = options.isEmpty() ? QStringList() : QStringList{QStringLiteral("-o"), options};
        arguments_ << backing << path();
        if (!run(driver_, arguments_, output)) {
            reason_ = QStringLiteral("the bindfs mount was refused (no FUSE in a container?): %1").arg(output);
            return;
        }
    } else if (type == QLatin1String("fuse2 passthrough")) {
        const QString python = debianPython();
        const QString script = QDir(qEnvironmentVariable("ZV_SOURCE_DIR")).filePath(QStringLiteral("tests/support/fuse2_passthrough.py"));
        const QString backing = folder_.filePath(QStringLiteral("backing"));
        QString found;
        if (!QFileInfo::exists(script) || !QDir().mkpath(backing)
            || !run(python, {QStringLiteral("-c"), QStringLiteral("import fusepy")}, found)) {
            reason_ = QStringLiteral("needs the tests' sources (ZV_SOURCE_DIR) and python3-fusepy");
            return;
        }
        driver_ = python;
        arguments_ = QStringList{script};
        for (const QString& failing : options.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            if (failing.size() > 1 && failing.endsWith(QLatin1Char('/')))
                arguments_ << QStringLiteral("--fail-listing") << failing.chopped(1);
            else
                arguments_ << QStringLiteral("--fail-reads") << failing;
        }
        arguments_ << backing << path();
        if (!run(driver_, arguments_, output)) {
            reason_ = QStringLiteral("the libfuse 2 mount was refused (no FUSE in a container?): %1").arg(output);
            return;
        }
    } else if (inMemory) {
        QStringList arguments{QStringLiteral("-t"), type};
        if (!options.isEmpty())
            arguments << QStringLiteral("-o") << options;
        if (!run(QStringLiteral("mount"), arguments << QStringLiteral("none") << path(), output)) {
            reason_ = QStringLiteral("the %1 mount was refused: %2").arg(type, output);
            return;
        }
    } else {
        const bool fat = type == QLatin1String("fusefat");
        const QString maker = tool(fat ? QStringLiteral("mkfs.vfat") : QStringLiteral("mkfs.") + type);
        const QString driver = fat ? tool(QStringLiteral("fusefat")) : QStringLiteral("mount");
        if (maker.isEmpty() || driver.isEmpty()) {
            reason_ = fat ? QStringLiteral("needs mkfs.vfat (dosfstools) and fusefat")
                          : QStringLiteral("needs mkfs.%1").arg(type);
            return;
        }
        const QString image = folder_.filePath(QStringLiteral("image"));
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)
            || !file.resize(imageSize)) {
            reason_ = QStringLiteral("could not make the image file");
            return;
        }
        file.close();
        if (!run(maker, QStringList(makeArguments) << image, output)) {
            reason_ = QStringLiteral("%1 failed: %2").arg(maker, output);
            return;
        }
        QStringList arguments = fat ? QStringList{QStringLiteral("-o"), QStringLiteral("rw+")}
                                    : QStringList{QStringLiteral("-o"),
                                                  QStringLiteral("loop") + (options.isEmpty() ? QString() : QLatin1Char(',') + options)};
        if (!fat && !mountType.isEmpty())
            arguments << QStringLiteral("-t") << mountType;
        arguments << image << path();
        driver_ = driver;
        arguments_ = arguments;
        if (!run(driver, arguments, output)) {
            reason_ = QStringLiteral("the mount was refused (no %1 in a container?): %2")
                          .arg(fat ? QStringLiteral("FUSE") : QStringLiteral("loop devices"), output);
            return;
        }
    }
    mounted_ = true;
    // FAT has no permission bits to open.
    ::chmod(QFile::encodeName(path()).constData(), 0777);
}

ScratchFileSystem::~ScratchFileSystem()
{
    QString output;
    if (mounted_ && !run(QStringLiteral("umount"), {path()}, output))
        run(QStringLiteral("umount"), {QStringLiteral("--lazy"), path()}, output);
}

bool ScratchFileSystem::remount()
{
    QString output;
    if (!mounted_ || driver_.isEmpty() || !run(QStringLiteral("umount"), {path()}, output))
        return false;
    mounted_ = run(driver_, arguments_, output);
    return mounted_;
}

bool ScratchFileSystem::fillUp(const QString& fillerPath, qint64 free) const
{
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(path()).constData(), &info) != 0)
        return false;
    const qint64 available = qint64(info.f_bavail) * qint64(info.f_frsize);
    if (available <= free)
        return true;
    // Readable too: where the file system cannot reserve room, the system writes it, reading first.
    const int fd = ::open(QFile::encodeName(fillerPath).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Taken in pieces, halved where the file system refuses one: XFS takes no piece larger than
    // what it keeps free for its own changes allows, and ext2 needs room for the filler's own
    // bookkeeping (its indirect blocks). With 0 left, the room is taken up to its last block.
    // A refused piece may have taken room all the same (where the system writes it block by block).
    const auto left = [this] {
        struct statvfs now {};
        return ::statvfs(QFile::encodeName(path()).constData(), &now) == 0 ? qint64(now.f_bavail) * qint64(now.f_frsize)
                                                                          : qint64(-1);
    };
    qint64 piece = available - free;
    off_t at = 0;
    int refused = 0;
    for (qint64 wanted = piece; wanted > 0 && piece >= 4096; wanted = left() - free) {
        piece = std::min(piece, wanted);
        refused = ::posix_fallocate(fd, at, off_t(piece));
        if (refused == 0)
            at += off_t(piece);
        else if (refused == ENOSPC)
            piece /= 2;
        else
            break;
    }
    const qint64 remaining = left();
    const bool filled = remaining >= 0 && (remaining < free + 4096 || (free == 0 && refused == ENOSPC));
    return ::close(fd) == 0 && filled;
}

// Started with posix_spawn, not QProcess: Qt starts its child as a clone that shares this
// process's memory until it runs the program, and the thread checker keeps its bookkeeping of
// this process in that memory. Started so once system threads exist, the child's start leaves
// this process taken for one forked while it ran threads, and from then on the checker misses
// the synchronisation of the workers started after it: a mount made there gave a report for
// every later hand-over to a system thread. glibc's posix_spawn runs nothing of the checker's in
// its child. The program may leave a driver behind that keeps the output open (a FUSE volume's):
// what it wrote is read until the program itself has ended, not until its output closes.
bool ScratchFileSystem::run(const QString& program, const QStringList& arguments, QString& output)
{
    output.clear();
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    std::vector<QByteArray> words{QFile::encodeName(program)};
    for (const QString& argument : arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    ::posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
    pid_t child = 0;
    const int refused = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), ::environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    QByteArray written;
    // Reads what is there; false once the output has closed.
    const auto drain = [&] {
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(ends[0], buffer, sizeof buffer)) > 0)
            written.append(buffer, got);
        return got != 0;
    };
    int status = 0;
    bool ended = false;
    if (refused == 0) {
        QDeadlineTimer deadline(60000);
        bool open = true;
        while (!ended && !deadline.hasExpired()) {
            pollfd readable{ends[0], POLLIN, 0};
            ::poll(&readable, open ? 1 : 0, 10);
            open = drain();
            ended = ::waitpid(child, &status, WNOHANG) == child;
        }
        if (!ended) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        }
        drain();
    }
    ::close(ends[0]);
    output = refused ? QString::fromLocal8Bit(std::strerror(refused)) : QString::fromLocal8Bit(written).trimmed();
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

QString ScratchFileSystem::tool(const QString& name)
{
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty() ? QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
                           : found;
}

namespace {

bool writeText(const QString& path, const QByteArray& value)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, value.constData(), size_t(value.size())) == value.size();
    const int error = errno;
    ::close(fd);
    errno = error;
    return written;
}

// The process's group in the hierarchy of cgroup v1 whose controllers include the one named, or
// for none, in the hierarchy of cgroup v2: its path there ("/" for the top), or empty.
QString ownGroup(const QByteArray& controller)
{
    QFile groups(QStringLiteral("/proc/self/cgroup"));
    if (!groups.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : groups.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(':');
        if (fields.size() == 3 && (controller.isEmpty() ? fields.at(0) == "0" : fields.at(1).split(',').contains(controller)))
            return QString::fromUtf8(fields.at(2));
    }
    return {};
}

} // namespace

DiskThrottle::DiskThrottle(const ScratchFileSystem& disk)
{
    if (!disk.mounted()) {
        reason_ = disk.reason();
        return;
    }
    struct stat mounted {};
    if (::stat(QFile::encodeName(disk.path()).constData(), &mounted) != 0 || ::major(mounted.st_dev) == 0) {
        reason_ = QStringLiteral("the file system lies on no disk of its own to throttle");
        return;
    }
    device_ = QByteArray::number(::major(mounted.st_dev)) + ':' + QByteArray::number(::minor(mounted.st_dev));
    // cgroup v2, mounted alone or beside v1, where its io controller can be had: a group of the
    // top one's, where a process may stand beside groups that control it.
    const QString unifiedOwn = ownGroup({});
    for (const QString& top : {QStringLiteral("/sys/fs/cgroup"), QStringLiteral("/sys/fs/cgroup/unified")}) {
        QFile controllers(top + QStringLiteral("/cgroup.controllers"));
        if (unifiedOwn.isEmpty() || !controllers.open(QIODevice::ReadOnly)
            || !controllers.readAll().simplified().split(' ').contains("io"))
            continue;
        writeText(top + QStringLiteral("/cgroup.subtree_control"), "+io");
        home_ = QDir::cleanPath(top + QLatin1Char('/') + unifiedOwn);
        version2_ = true;
        if (makeGroup(top, QStringLiteral("io.max")))
            return;
    }
    version2_ = false;
    const QString own = ownGroup("blkio");
    const QString top = QStringLiteral("/sys/fs/cgroup/blkio");
    if (own.isEmpty() || !QFileInfo::exists(top + QStringLiteral("/blkio.throttle.read_bps_device"))) {
        reason_ = QStringLiteral("no cgroup io.max (v2) or blkio throttle (v1) to hold the disk to a rate");
        return;
    }
    home_ = QDir::cleanPath(top + QLatin1Char('/') + own);
    if (!makeGroup(home_, QStringLiteral("blkio.throttle.read_bps_device")))
        reason_ = QStringLiteral("could not make a throttled control group in %1").arg(home_);
}

bool DiskThrottle::makeGroup(const QString& parent, const QString& rateFile)
{
    // The group of a test that ended without removing its own (a crash) goes first.
    const QStringList earlier = QDir(parent).entryList({QStringLiteral("zorvane-test-*")}, QDir::Dirs);
    for (const QString& name : earlier) {
        if (::kill(pid_t(name.section(QLatin1Char('-'), -1).toInt()), 0) != 0 && errno == ESRCH)
            QDir(parent).rmdir(name);
    }
    const QString group = parent + QStringLiteral("/zorvane-test-%1").arg(::getpid());
    if (!QDir().mkpath(group) || !QFileInfo::exists(group + QLatin1Char('/') + rateFile)) {
        QDir().rmdir(group);
        return false;
    }
    group_ = group;
    return true;
}

DiskThrottle::~DiskThrottle()
{
    if (!usable())
        return;
    off();
    QDir().rmdir(group_);
}

QString DiskThrottle::kind() const
{
    return version2_ ? QStringLiteral("cgroup v2 io.max") : QStringLiteral("cgroup v1 blkio, reads");
}

bool DiskThrottle::setRate(qint64 bytesPerSecond)
{
    const QByteArray rate = QByteArray::number(bytesPerSecond);
    if (version2_)
        return usable() && writeText(group_ + QStringLiteral("/io.max"), device_ + " rbps=" + rate + " wbps=" + rate);
    return usable() && writeText(group_ + QStringLiteral("/blkio.throttle.read_bps_device"), device_ + ' ' + rate)
           && writeText(group_ + QStringLiteral("/blkio.throttle.write_bps_device"), device_ + ' ' + rate);
}

bool DiskThrottle::on()
{
    return usable() && writeText(group_ + QStringLiteral("/cgroup.procs"), QByteArray::number(::getpid()));
}

bool DiskThrottle::off()
{
    return usable() && writeText(home_ + QStringLiteral("/cgroup.procs"), QByteArray::number(::getpid()));
}

ScratchFileSystems::ScratchFileSystems(std::map<QString, ScratchKind> kinds) : kinds_(std::move(kinds)) {}

ScratchFileSystem& ScratchFileSystems::get(const QString& kind)
{
    std::unique_ptr<ScratchFileSystem>& made = mounted_[kind];
    if (!made) {
        const auto named = kinds_.find(kind);
        const ScratchKind how = named == kinds_.end() ? ScratchKind{.type = kind} : named->second;
        made = std::make_unique<ScratchFileSystem>(how.type, how.makeArguments, how.options, how.mountType,
                                                   how.imageSize);
    }
    return *made;
}

QString ScratchFileSystems::rowFolder(const QString& kind)
{
    const ScratchFileSystem& scratch = get(kind);
    if (!scratch.mounted())
        return QString();
    QString row = scratch.path() + QLatin1Char('/') + QString::fromLatin1(QTest::currentTestFunction());
    if (const char* tag = QTest::currentDataTag(); tag && *tag)
        row += QLatin1Char('/') + QString::fromLatin1(tag);
    if (!QDir().mkpath(row))
        return QString();
    ::chmod(QFile::encodeName(row).constData(), 0777);
    return row;
}

} // namespace testsupport
