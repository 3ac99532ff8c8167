#pragma once
// Runs a test's work in a child process, so that what it changes of the process (its mount
// namespace, its user) ends with it.

#include <QFile>
#include <QString>

#include <cerrno>
#include <functional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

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
