#pragma once
// Runs a check without the right to override file permissions. Tests that need a read-only
// file or an unwritable folder use it: as root (as in CI) permission bits stop nothing, so the
// check then runs in a child process that has dropped to the user "nobody". The folders the
// check touches must be reachable by that user.

#include <functional>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

constexpr uid_t nobodyId = 65534;

// Runs work in a child process that acts as the user with the group and the further groups
// given (no account is needed for them); only root may become another user. Returns what work
// returned (0 to 255), or -1 when the child could not become that user.
inline int runAs(uid_t user, gid_t group, const std::vector<gid_t>& groups, const std::function<int()>& work)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        const bool dropped = ::setgroups(groups.size(), groups.data()) == 0 && ::setgid(group) == 0
                             && ::setuid(user) == 0;
        ::_exit(dropped ? work() & 0xff : 255);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 255)
        return -1;
    return WEXITSTATUS(status);
}

// True when the check returned true.
inline bool runUnprivileged(const std::function<bool()>& check)
{
    if (::geteuid() != 0)
        return check();
    return runAs(nobodyId, nobodyId, {}, [&check] { return check() ? 0 : 1; }) == 0;
}

} // namespace testsupport
