#pragma once
// The removal of a copied item's tree, or of what a failed copy made of it: each entry, deepest
// first, by the checked removal of one folder at a time (FolderWalk), and a report of what it
// left and why, and the one place that turns a removal's outcome into that report.

#include "fs/CheckedRemoval.h"
#include "fs/CopiedEntry.h"

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <vector>

namespace fs {

// An entry that a removal set aside and could not give its name back, or that kept the name it
// was set aside under as a second name: it stands under a new name in the same folder (and under
// its own too), and is not removed.
struct SetAside {
    QString path; // where it stood
    QString now;  // where it stands
    bool alsoUnderItsName = false;
    // Why it was not removed: it proved another than the entry checked under its name (Changed),
    // it could not go (error, for Refused), or its copy was no longer as the copy made it (the
    // Copy reasons).
    RemovalOutcome::Why why = RemovalOutcome::Changed;
    int error = 0;
    // Why its name is not its own alone: EEXIST, its name was taken again; or, where it is under
    // both, why the new one could not go.
    int nameError = EEXIST;
};

// An entry that a removal left where it was, and why: a source that a move copied but could not
// remove, or kept for what became of its copy, or an entry that a failed copy made and could not
// remove or prove its own (an entry it found to be another's is another program's, and is not
// named).
struct LeftBehind {
    QString path;
    RemovalOutcome::Why why = RemovalOutcome::Changed;
    int error = 0; // for Refused
};

// What a removal could not remove: what it left under new names, and each entry it left where it
// was.
struct RemovalReport {
    std::vector<SetAside> setAside;
    std::vector<LeftBehind> leftBehind;
};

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
