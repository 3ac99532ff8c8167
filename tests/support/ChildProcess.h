#pragma once
// Runs a test's work in a child process, so that what it changes of the process (its mount
// namespace, its user) ends with it; and runs a program as a shell would, with arguments that
// are bytes and standard output as the test chooses.

#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryFile>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testsupport {

// Where a program run by runProgram writes its standard output: a file the test reads back, a
// full disk (/dev/full, as a shell's ">/dev/full"), or nowhere, the descriptor closed (">&-").
enum class ProgramOutput { Kept, Full, Closed };

// What a program run by runProgram did: its exit code (-1 where it did not exit, or could not be
// started), and what it wrote to standard output (where kept) and standard error.
struct ProgramRun {
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

// Runs program with the arguments given as bytes, as a shell passes them (a name that is not
// UTF-8 stays as it is, which QProcess's text arguments cannot do), in the folder given (none:
// this process's), its standard input /dev/null, and waits for its end. dataLimit, where not 0,
// is the most memory in bytes its data may take (RLIMIT_DATA): an allocation past it fails.
inline ProgramRun runProgram(const QByteArray& program, const QList<QByteArray>& arguments,
                             ProgramOutput output = ProgramOutput::Kept, const QByteArray& folder = {},
                             rlim_t dataLimit = 0)
{
    ProgramRun run;
    QTemporaryFile out;
    QTemporaryFile errors;
    if (!out.open() || !errors.open())
        return run;
    // Everything the child uses is made before the fork: between the fork and the program's
    // start, only calls that allocate nothing.
    std::vector<QByteArray> kept{program};
    kept.insert(kept.end(), arguments.cbegin(), arguments.cend());
    std::vector<char*> argv;
    for (QByteArray& argument : kept)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int outFd = out.handle();
    const int errorsFd = errors.handle();
    const pid_t child = ::fork();
    if (child < 0)
        return run;
    if (child == 0) {
        const int nothing = ::open("/dev/null", O_RDONLY);
        ::dup2(nothing, STDIN_FILENO);
        ::dup2(errorsFd, STDERR_FILENO);
        if (output == ProgramOutput::Kept) {
            ::dup2(outFd, STDOUT_FILENO);
        } else if (output == ProgramOutput::Full) {
            const int full = ::open("/dev/full", O_WRONLY);
            ::dup2(full, STDOUT_FILENO);
        } else {
            ::close(STDOUT_FILENO);
        }
        for (int fd = 3; fd < 1024; ++fd)
            ::close(fd);
        if (!folder.isEmpty() && ::chdir(folder.constData()) != 0)
            ::_exit(127);
        if (dataLimit != 0) {
            const rlimit limit{dataLimit, dataLimit};
            ::setrlimit(RLIMIT_DATA, &limit);
        }
        ::execve(program.constData(), argv.data(), environ);
        ::_exit(127);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) == child && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    out.seek(0);
    errors.seek(0);
    run.output = out.readAll();
    run.errors = errors.readAll();
    return run;
}

// Runs work in a child process, so that what it changes of the process (its mount namespace)
// ends with it. Returns what work returned (0 to 255), or -1 when the child did not end so.
inline int inChild(const std::function<int()>& work)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0)
        ::_exit(work() & 0xff);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Makes the calling process see no /proc, in a mount namespace of its own: as root, or else as
// the root of a user namespace of its own, where the system grants one. Where /proc cannot be
// taken away, the error number of the refused call.
inline int leaveProc()
{
    const uid_t user = ::geteuid();
    const gid_t group = ::getegid();
    if (::unshare(CLONE_NEWNS) != 0) {
        if (user == 0 || ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return errno;
        // Herself inside as outside, so the files she makes are still hers.
        const auto write = [](const char* file, const QByteArray& text) {
            QFile map(QString::fromLatin1(file));
            return map.open(QIODevice::WriteOnly) && map.write(text) == text.size();
        };
        if (!write("/proc/self/setgroups", "deny") || !write("/proc/self/uid_map", QByteArray::number(user) + ' ' + QByteArray::number(user) + " 1")
            || !write("/proc/self/gid_map", QByteArray::number(group) + ' ' + QByteArray::number(group) + " 1"))
            return errno != 0 ? errno : EPERM;
    }
    // Private, so that nothing done here reaches the other namespaces. A mount that came from
    // another user's namespace cannot be taken off alone: then an empty one goes over it.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return errno;
    if (::umount2("/proc", MNT_DETACH) != 0 && ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
        return errno;
    return ::access("/proc/self/fd", F_OK) == 0 ? EEXIST : 0;
}

} // namespace testsupport
