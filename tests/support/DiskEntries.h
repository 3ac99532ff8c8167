#pragma once
// For tests that make entries on disk by the system's own calls.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <unistd.h>

namespace testsupport {

// The path as the system takes it.
inline QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// Makes a symbolic link at link whose text is target, as given (relative, absolute or dangling).
inline bool makeLink(const QString& target, const QString& link)
{
    return ::symlink(native(target).constData(), native(link).constData()) == 0;
}

} // namespace testsupport
