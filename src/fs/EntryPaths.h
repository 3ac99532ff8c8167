#pragma once
// Paths as the bytes the system takes: the copy and the removal carry entry names as they were
// listed, never through text.

#include <QByteArray>

namespace fs {

// The path of the entry name inside folder.
inline QByteArray childOf(const QByteArray& folder, const QByteArray& name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// The last name of a path.
inline QByteArray nameOf(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// The folder that a path's entry is in: "/" for an entry of the root, "." for a bare name.
inline QByteArray folderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

} // namespace fs
