#pragma once
// A folder's listing read entry by entry, "." and ".." left out, where a read that fails is told:
// a listing cut short by a refused read (a pulled disk, a FUSE program that fails) is never taken
// for the whole folder. Every listing of fs/ reads through it.

#include <dirent.h>
#include <memory>
#include <optional>

namespace fs {

// An entry of a listing: its name, valid until the next read, and, where the file system tells
// it, its type (DT_UNKNOWN where not).
struct FolderEntry {
    const char* name;
    unsigned char type;
};

class FolderEntries {
public:
    // Opens the entry name of folder for listing, never through a link; "." lists the open folder
    // itself through a descriptor of its own, from its start, leaving its offset where it was.
    static FolderEntries open(int folder, const char* name);
    // Lists the open folder through a copy of its descriptor, which needs no right to search it:
    // the two share an offset, so the folder is read through one of them alone.
    static FolderEntries ofOpen(int folder);

    // The error number of the open, or of the read that failed; 0 where none did.
    int error() const { return error_; }
    // The listed folder's descriptor, held while the listing is: for a look at the folder itself
    // (-1 where it could not be opened).
    int descriptor() const { return listing_ ? ::dirfd(listing_.get()) : -1; }

    // The next entry, or none at the end of the listing, or where the open or a read failed
    // (error says which).
    std::optional<FolderEntry> next();

private:
    FolderEntries(int descriptor, int error);

    std::unique_ptr<DIR, int (*)(DIR*)> listing_{nullptr, &::closedir};
    int error_ = 0;
};

} // namespace fs
