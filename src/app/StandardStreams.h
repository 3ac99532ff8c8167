#pragma once
// The standard streams of the three programs (zorvane, zorvane-run, zorvane-tags): what each does
// first, and how each tells that what it wrote to standard output was lost, as cat and ls tell
// it. Header-only, so that zorvane-tags, which links the tag readers alone, has it too.

#include <QByteArray>
#include <QtGlobal>

#include <QString>

#include <cctype>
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

// A name as coreutils shows it in a message: as it is where it needs no quoting, else in single
// quotes ('a b'), in double quotes where it holds a single quote and nothing a shell would
// expand ("it's"), and with each control character and each byte that is not part of valid
// UTF-8 written as a shell's $'...' writes it ('a'$'\n''b', 'bad'$'\377''.txt'), so that a
// name with a newline stays one line of one message and can be pasted back into a shell.
// always: quoted even where it needs no quoting ("extra operand 'x'").
inline QByteArray quoted(const QByteArray& name, bool always = false)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(name.constData());
    const qsizetype size = name.size();
    // The length of the valid UTF-8 sequence at i, or 0 where its byte is not part of one.
    const auto sequenceAt = [&](qsizetype i) -> int {
        const unsigned char lead = bytes[i];
        if (lead < 0x80)
            return 1;
        const int length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                           : lead >= 0xF0 && lead <= 0xF4                                 ? 4
                                                                                          : 0;
        if (length == 0 || size - i < length)
            return 0;
        const unsigned char lowest = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char highest = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
        if (bytes[i + 1] < lowest || bytes[i + 1] > highest)
            return 0;
        for (int k = 2; k < length; ++k)
            if ((bytes[i + k] & 0xC0) != 0x80)
                return 0;
        return length;
    };
    bool plain = size > 0 && bytes[0] != '~' && bytes[0] != '#';
    bool unprintable = false;
    bool singleQuote = false;
    bool expands = false;
    for (qsizetype i = 0; i < size;) {
        const unsigned char c = bytes[i];
        const int length = sequenceAt(i);
        if (length == 0 || c < 0x20 || c == 0x7F)
            unprintable = true;
        if (c == '\'')
            singleQuote = true;
        if (std::strchr("$`\\\"!", c) && c != 0)
            expands = true;
        if (c >= 0x80 ? length == 0 : !(std::isalnum(c) || std::strchr("+-./_:,@%^=", c)))
            plain = false;
        i += length == 0 ? 1 : length;
    }
    if (plain && !always)
        return name;
    if (!unprintable && singleQuote && !expands)
        return '"' + name + '"';
    QByteArray out;
    bool open = false; // within '...'
    for (qsizetype i = 0; i < size;) {
        const unsigned char c = bytes[i];
        const int length = sequenceAt(i);
        if (length == 0 || c < 0x20 || c == 0x7F) {
            if (open)
                out += '\'';
            open = false;
            static const char kNamed[] = "abtnvfr";
            out += "$'";
            if (c >= 7 && c <= 13) {
                out += '\\';
                out += kNamed[c - 7];
            } else {
                char octal[5];
                std::snprintf(octal, sizeof octal, "\\%03o", unsigned(c));
                out += octal;
            }
            out += '\'';
            ++i;
            continue;
        }
        if (!open)
            out += '\'';
        open = true;
        if (c == '\'')
            out += "'\\''";
        else
            out.append(name.constData() + i, length);
        i += length;
    }
    if (open || out.isEmpty())
        out += out.isEmpty() ? "''" : "'";
    return out;
}

// Leaves out of standard error the toolkit's warning that XDG_RUNTIME_DIR is not set (a cron
// job, su): it takes a folder of its own then, and the user can do nothing about it. Every other
// message goes where it went.
inline void quietToolkit()
{
    static QtMessageHandler next = nullptr;
    next = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
            return;
        if (next)
            next(type, context, message);
        else
            std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    });
}

} // namespace standardstreams
