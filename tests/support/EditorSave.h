#pragma once
// Saves a file as editors do: the new contents go to a file of their own beside it, which is then
// renamed over whatever has the name, in one step. Tests use it as another program that saves
// while the engine removes or copies.

#include <QByteArray>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace testsupport {

// Saves bytes under name (a name, not a path) in the open folder. True when the new file stands
// there.
inline bool saveOver(int folder, const QByteArray& name, const QByteArray& bytes)
{
    const QByteArray saving = ".saving-" + QByteArray::number(::getpid()) + '-' + name;
    const int fd = ::openat(folder, saving.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    if (::close(fd) != 0 || !written || ::renameat(folder, saving.constData(), folder, name.constData()) != 0) {
        ::unlinkat(folder, saving.constData(), 0);
        return false;
    }
    return true;
}

} // namespace testsupport
