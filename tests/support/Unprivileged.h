#pragma once
// Runs a check without the right to override file permissions. Tests that need a read-only
// file or an unwritable folder use it: as root (as in CI) permission bits stop nothing, so the
// check then runs in a child process that has dropped to the user "nobody". The folders the
// check touches must be reachable by that user.

#include <QtGlobal>

#include <algorithm>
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

// While it lives, the whole test process acts as the user "nobody", with no further groups, where
// it runs as root (as in CI), whom permission bits stop not; after, it is root again, with its
// group and further groups. Unlike a child made by fork (runUnprivileged), it keeps the system
// threads that a run's copies, flushes and removals hand their calls to, which an earlier row may
// have started: a child has none of them, and its run would wait for them for ever. The system
// changes the ids of every thread of the process, those started meanwhile too.
class ActingAsNobody {
public:
    ActingAsNobody()
    {
        if (::geteuid() != 0)
            return;
        groups_.resize(std::size_t(std::max(::getgroups(0, nullptr), 0)));
        if (::getgroups(int(groups_.size()), groups_.data()) < 0)
            groups_.clear();
        changed_ = true;
        acting_ = ::setgroups(0, nullptr) == 0 && ::setegid(nobodyId) == 0
                  && ::seteuid(nobodyId) == 0;
    }
    ~ActingAsNobody()
    {
        if (!changed_)
            return;
        // Root again first: only root may set the group and the further groups back.
        if (::seteuid(0) != 0 || ::setegid(group_) != 0 || ::setgroups(groups_.size(), groups_.data()) != 0)
            qFatal("could not act as root again");
    }
    ActingAsNobody(const ActingAsNobody&) = delete;
    ActingAsNobody& operator=(const ActingAsNobody&) = delete;

    // Whether the process acts as a plain user: "nobody", or the user it runs as.
    bool acting() const { return !changed_ || acting_; }

private:
    bool changed_ = false;
    bool acting_ = false;
    gid_t group_ = ::getegid();
    std::vector<gid_t> groups_;
};

} // namespace testsupport
