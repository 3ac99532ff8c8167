#pragma once
// The standard streams of the three programs (zorvane, zorvane-run, zorvane-tags): what each does
// first, and how each tells that what it wrote to standard output was lost, as cat and ls tell
// it. Header-only, so that zorvane-tags, which links the tag readers alone, has it too.

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace standardstreams {

// Gives each of the descriptors 0, 1 and 2 that the process was started without (a shell's
// ">&-") /dev/null, before anything else is opened: otherwise the first file the program opens
// takes that number, and what it writes to standard output or error lands in that file (a copy
// the user asked for, the settings). Standard output gets it for reading only, so that every
// write to it fails as a write to a closed descriptor does, and the program says so; standard
// input gets it for reading, standard error for writing, where nothing could be told anyway.
inline void takeClosedDescriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free number is the one closed here: every lower one is open by now.
        const int opened = ::open("/dev/null", fd == 2 ? O_WRONLY : O_RDONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

// Flushes standard output and closes it, at the program's end: nothing may be written to it
// afterwards. 0 when all that was written to it reached it; else the error number of the failure
// (EIO where an earlier write failed and its number is no longer known).
inline int closeOutput()
{
    const bool failedBefore = std::ferror(stdout) != 0;
    errno = 0;
    if (std::fclose(stdout) != 0 || failedBefore)
        return errno != 0 ? errno : EIO;
    return 0;
}

// "PROGRAM: write error: REASON" on standard error.
inline void tellWriteError(const char* program, int error)
{
    std::fprintf(stderr, "%s: write error: %s\n", program, std::strerror(error));
}

// Writes text to standard output and closes it, at the program's end (a usage, a version): 0 when
// it all got there, else failure, the program's exit code for lost output, after saying why on
// standard error.
inline int writeAndClose(const char* program, const char* text, int failure = 1)
{
    std::fputs(text, stdout);
    if (const int error = closeOutput()) {
        tellWriteError(program, error);
        return failure;
    }
    return 0;
}

} // namespace standardstreams
