#pragma once
// Paths as the bytes the system takes: the copy and the removal carry entry names as they were
// listed, never through text.

#include <QByteArray>

#include <fcntl.h>

namespace fs {

// Where an entry stands: the folder it is in, held open by the caller, and its whole path, whose
// last name is its name in that folder. Every call on the entry is made through the folder, so
// that a folder of its path renamed meanwhile, or a link put in its place, sends no call
// elsewhere; the path names it in what is reported. Where the caller holds no folder
// (AT_FDCWD), a call reaches it by its whole path.
struct Place {
    int folder;
    QByteArray path;

    // The entry at path, in heldFolder, or by its whole path where that is -1 (none held).
    static Place of(int heldFolder, const QByteArray& path) { return {heldFolder < 0 ? AT_FDCWD : heldFolder, path}; }

    // Its name in the folder, or its whole path where no folder is held.
    const char* name() const
    {
        return folder == AT_FDCWD ? path.constData() : path.constData() + path.lastIndexOf('/') + 1;
    }
};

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
