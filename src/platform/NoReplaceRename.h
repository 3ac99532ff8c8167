#pragma once
// The rename that never replaces what has the new name. The system's no-replace rename serves
// where the file system offers it; where it does not (exFAT or FAT through FUSE, many network
// shares), anything but a folder can take the new name as a second name and then lose the old
// one, and where that fails too, a look that the new name is free can come right before a plain
// rename. That look leaves a moment in which an entry made under the new name would be
// replaced, so each caller says whether it may use it.

namespace platform {

enum class RenameFallback {
    SecondName,   // the no-replace rename, else a second name
    FreeNameLook, // those, else a look that the new name is free and a plain rename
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

} // namespace platform
