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

// Whose entries a removal takes.
enum class EntriesOf {
    // A copied source's: each only while it is still as the copy read it, since one changed
    // since then has no copy.
    CopiedSource,
    // A failed copy's: each that is still the very entry it made, proven so by more than its
    // number and a time to the second, whatever was written to it.
    // Its folders are its own, and one it gave its source's read-only bits is opened to it
    // again, so that what it made inside can go.
    FailedCopy,
};

// What a removal could not remove: what it left under new names, and each entry it left where it
// was.
struct RemovalReport {
    std::vector<SetAside> setAside;
    std::vector<LeftBehind> leftBehind;

    // Notes what a removal of whose entries did with the entry at path (asidePath: where it stands
    // set aside): every entry it set aside, and every entry it left where it was, with the reason
    // the removal met; of a failed copy's, only what may still be the copy's own (an entry found
    // to be another is another program's). The one place that turns an outcome into the report.
    void note(const QByteArray& path, const QByteArray& asidePath, const RemovalOutcome& outcome, EntriesOf whose);
    // Adds what a later removal left, after what this one holds.
    void append(RemovalReport&& later);
};

// Removes the source entry top of the walk's folder, there named topName, whose copy stands at
// copyPath, and first, for a folder, the entries given as its children, deepest first, each only
// while it is still as the copy read it; returns what it left. An entry goes only while its copy
// stands at the target as the copy made it, looked at through a walk of the copy's side, which
// goes down and up the copy's folders beside the source's; a source folder whose copy cannot be
// entered stays whole, kept for its copy. The entries of one folder go together, on the
// removal's system thread, and the worker yields after each folder's.
RemovalReport removeCopiedSource(FolderWalk& walk, const QByteArray& topName, const CopiedEntry& top,
                                 const QByteArray& copyPath);

// Removes what a failed copy made: the entry top.made of the walk's folder, there named topName,
// and first, for a folder, what it made of the children given, deepest first, each only while it
// is the very entry made, proven so; returns what it left. Yields as removeCopiedSource does.
RemovalReport removeFailedCopy(FolderWalk& walk, const QByteArray& topName, const CopiedEntry& top);

} // namespace fs
