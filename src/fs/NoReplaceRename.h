#pragma once
// The rename that never replaces what has the new name. The system's no-replace rename serves
// where the file system offers it; where it does not (exFAT or FAT through FUSE, many network
// shares), anything but a folder can take the new name as a second name and then lose the old
// one, and where that fails too, a look that the new name is free can come right before a plain
// rename. That look leaves a moment in which an entry made under the new name would be
// replaced, so each caller says whether it may use it. A second name and the loss of the old one
// leave a moment too, in which another program may save a file over the old name (and lose it
// to that loss) or write through a descriptor it holds (where a FUSE volume gives the second
// name a node of its own, into a node the new name no longer shows): a rename to a fresh name,
// which nobody can have put anything under, takes the look and the plain rename alone.
// No step of a rename removes an entry by a name another program may have put something under
// meanwhile.
// On a volume that ignores case, a new name that differs from the old one only by case is taken
// by the entry itself: there the entry goes to a fresh name beside it and from there to its new
// one, each step a rename that replaces nothing.

#include <QByteArray>

namespace fs {

enum class RenameFallback {
    SecondName,   // the no-replace rename, else a second name
    FreeNameLook, // those, else a look that the new name is free and a plain rename
    // For a new name nobody can know in advance (freshName): the no-replace rename, else a look
    // that the name is free and a plain rename, never a second name. The entry keeps its node
    // (its number, and on FUSE what the kernel keeps of it), and nothing goes under its old name.
    FreshName,
};

struct NoReplaceRename {
    // 0 when the entry has the new name; EEXIST when that name was taken; ENOTSUP where the file
    // system offers no way the caller allows; else the error number of the refused call.
    int error = 0;
    // The entry took the new name as a second name, but its old name could not go (error tells
    // why): it now stands under both.
    bool bothNames = false;
};

NoReplaceRename renameNoReplaceAt(int fromFolder, const char* from, int toFolder, const char* to,
                                  RenameFallback fallback);

// Whether the entry at to (relative to toFolder, as from to fromFolder) is the entry at from
// itself under another spelling of its name: both stand in one folder, the folder's listing holds
// no entry of exactly the name to (the volume found it by ignoring case), and the two names are
// the same but for case, or the two are one entry by device and number. A name that differs from
// another entry's only by case is no such name; nor is a second name (a hard link) of the entry.
// False where anything cannot be read.
bool takenByItself(int fromFolder, const char* from, int toFolder, const char* to);

// Takes the name to (relative to toFolder) away from the entry that stands under from (relative
// to fromFolder) as well, where a rename gave it to as a second name and could not take from away,
// without removing anything by the name to, which another program may have saved a file under
// meanwhile: what stands under to is renamed to a fresh name beside it, and goes from there only
// where it is the entry under from (its device and number, or where the volume gives a second
// name a node of its own, all that the volume keeps of it: type, bits, owner, length and
// modification time); else it takes the name to back. 0 where the name to no longer names the
// entry, else why it still does.
int dropSecondName(int fromFolder, const char* from, int toFolder, const char* to);

// A fresh name for an entry to stand under beside its own for a while: the prefix and 64 random
// bits, which nobody can guess in advance to put something under, and another entry has only by a
// chance of one in 2^64. An entry on its way to a name that differs from its own only by case
// passes through one of kCaseChangePrefix, and so does a second name that a rename takes back.
QByteArray freshName(const char* prefix);
inline constexpr char kCaseChangePrefix[] = ".rename-";

} // namespace fs
