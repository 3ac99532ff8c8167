#pragma once
// The removal of a copied item's tree, or of what a failed copy made of it: each entry, deepest
// first, by the checked removal of one folder at a time (FolderWalk), and a report of what it
// left and why. Also the record of a copied source that a removal and a copy's checks compare
// with, and the one place that turns a removal's outcome into that report.

#include "fs/CheckedRemoval.h"
#include "fs/DiskActions.h"

#include <QByteArray>

namespace fs {

// The source entry as the copy read it: a delete removes it, and a copy counts as complete, only
// while it is still this entry, unchanged (a folder's own length and time change with its
// entries, so only its identity counts; what is in it is looked at entry by entry).
RecordedEntry sourceRecord(const CopiedEntry& entry);

// Which entries a removal takes.
enum class Removal {
    // A copied source's: each only while it is still as the copy read it, since one changed
    // since then has no copy.
    Copied,
    // A failed copy's: each that is still the very entry it made, proven so by more than its
    // number and a time to the second, whatever was written to it.
    // Its folders are its own, and one it gave its source's read-only bits is opened to it
    // again, so that what it made inside can go.
    Made,
};

// Notes what a removal did with the entry at path (asidePath: where it stands set aside) in the
// report: every entry it set aside, and every entry it left where it was, with the reason the
// removal met; of a failed copy's, only what may still be the copy's own (an entry found to be
// another is another program's).
void noteOutcome(RemovalReport& report, const QByteArray& path, const QByteArray& asidePath,
                 const RemovalOutcome& outcome, Removal removal);

// How a tree is removed: whose entries, and for a copied source's, where its copy stands: the
// folder of the copy's top entry, and that entry's name there.
struct TreeRemoval {
    Removal kind;
    QByteArray copyFolder;
    QByteArray copyName;
};

// Removes the entry top of the walk's folder, there named topName, and first, for a folder, the
// entries given as its children, deepest first, each as how says it must still be to go; what it
// leaves goes to report. A copied source's entry goes only while its copy stands at the target as
// the copy made it, looked at through a walk of the copy's side, which goes down and up the
// copy's folders beside the source's; a source folder whose copy cannot be entered stays whole,
// kept for its copy. The entries of one folder go together, on the removal's system thread, and
// the worker yields after each folder's.
void removeTree(FolderWalk& walk, const QByteArray& topName, const CopiedEntry& top, const TreeRemoval& how,
                RemovalReport& report);

} // namespace fs
