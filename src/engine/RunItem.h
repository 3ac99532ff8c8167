#pragma once
// One item of the Before list as the rename run sees it: the row's path resolved to an entry
// on disk, split into its folder and its name, and the item's working name and working
// extension, which the filter rows change.

#include <QDateTime>
#include <QString>

#include "fs/SystemThreadCall.h"

#include <functional>
#include <optional>
#include <utility>

#include <sys/stat.h>

namespace engine {

// Looks entries up by path through an open handle of their folder, so that each look-up walks
// the entry's own name instead of every folder on its path, a good part of a look-up's cost
// in a run over a large folder. A handle is trusted only while nothing else can have run:
// it is opened again after the thread has given up its turn, and after the run has changed
// the disk itself at its folder's path or above it (forgetWithin).
class EntryLookup {
public:
    EntryLookup() = default;
    EntryLookup(const EntryLookup&) = delete;
    EntryLookup& operator=(const EntryLookup&) = delete;
    ~EntryLookup();

    // statx of the entry at an absolute path, a link itself rather than what it points to;
    // none when nothing is there or it cannot be read. Where the caller is a worker, the look is
    // made on a system thread (fs::offTheWindow), unless its folder is known to be on a volume of
    // this machine's own disks or memory (onOwnDisk).
    std::optional<struct statx> stat(const QString& path, unsigned int mask);
    // The same when the position of the path's last "/" is known.
    std::optional<struct statx> stat(const QString& path, qsizetype slash, unsigned int mask);
    // Whether the folder has a handle here on a volume that the kernel serves from this
    // machine's own disks or memory (ext4, XFS, Btrfs, tmpfs, ...), not from a program (FUSE) or
    // over a network: its looks are made right where they are asked, since a hand-over to a
    // system thread costs more than such a look. Found when the handle is opened; false for a
    // folder that has none.
    bool onOwnDisk(QStringView folder) const;
    // Runs call, a look in the folder (or at it), right here where the folder is on such a
    // volume, else as fs::offTheWindow does, and returns what it returns. Called by the worker,
    // never by the call: the handles' trust is checked here first.
    template <typename Call>
    auto within(QStringView folder, Call&& call);
    void forget();
    // Drops the handles of the folder at path and of every folder under it: the entry there
    // has been moved, deleted or made.
    void forgetWithin(const QString& path);

private:
    struct Handle {
        QString folder;
        int fd = -1;
        bool ownDisk = false; // on a volume of this machine's own disks or memory
    };
    void forgetAfterASwitch();
    int handleOf(QStringView folder);
    std::optional<struct statx> statThroughHandle(const QString& path, qsizetype slash, unsigned int mask);

    // Two folders: the items' folder and, when results go elsewhere, the save folder.
    Handle handles_[2];
    unsigned long long switches_ = 0;
};

template <typename Call>
auto EntryLookup::within(QStringView folder, Call&& call)
{
    forgetAfterASwitch();
    if (onOwnDisk(folder))
        return call();
    return fs::offTheWindow(std::forward<Call>(call));
}

// Told of every look at an entry that an EntryLookup, resolveItem or the item dates make, with
// the entry's path, on the thread that makes it, right before it. For tests, which hold a look
// as a stalled volume would. An empty call takes it away.
using EntryLookCall = std::function<void(const QString& path)>;
void setEntryLookCall(EntryLookCall call);
// Tells the call put there, if any, of another read of the entry at path that the run makes
// beside its looks (its tags), on the thread that makes it.
void tellOfEntryLook(const QString& path);

struct RunItem {
    QString path;      // absolute, without a trailing "/"
    QString folder;    // the parent folder's path ("/" for an item at the root); empty for "/"
    QString name;      // the last part of the path; empty for "/"
    bool isFolder = false;
};

// The item a row's path names, read from the entry itself: a symbolic link is an item (a
// file, whatever it points to) even when it dangles. None when the path is not absolute, has
// a "." or ".." part, does not come back unchanged from its bytes (filerow::textSurvivesAsBytes),
// or nothing is there.
std::optional<RunItem> resolveItem(const QString& path);
std::optional<RunItem> resolveItem(const QString& path, EntryLookup& lookup);

struct WorkingName {
    QString name;
    QString extension; // without its dot; always empty for a folder
};

// The working name and extension an item starts with: a file's extension is the text after
// the last "." of its name ("report.final.doc" gives "report.final" and "doc", "notes." keeps
// its name whole, ".profile" gives an empty name); a folder keeps its whole name.
WorkingName splitItemName(const RunItem& item);
// The same written into working's strings, which keep the room they have: a run that starts
// every item in the same strings, and changes them in place, allocates no new ones per item.
void splitItemName(const RunItem& item, WorkingName& working);

// The entry's creation date (its birth time where the file system records it, else its
// modification time) and its modification date, in local time; invalid when unreadable.
QDateTime itemCreationDate(const QString& path);
QDateTime itemModificationDate(const QString& path);
// The same, looked at through the lookup.
QDateTime itemCreationDate(const QString& path, EntryLookup& lookup);
QDateTime itemModificationDate(const QString& path, EntryLookup& lookup);

} // namespace engine
