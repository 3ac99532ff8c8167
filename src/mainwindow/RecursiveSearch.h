#pragma once
// The folder search of the folder-add thread: a depth-first walk of a folder tree that
// collects every visible file passing an include and an exclude list of wildcard patterns.
//
// Pattern list: cut at every blank when the text holds one (commas then stay inside the
// patterns), else at every comma, else the whole text is one pattern. A pattern is "*.*"
// (every item) or text cut at "*" into pieces; pieces that are blank after trimming take no
// part. Pieces are looked for, ignoring letter case, in the item's whole absolute path, not
// only its name.
//
// Paths are absolute; an empty path stands for no item.

#include <QString>
#include <QStringList>

namespace modUsefulFunctions {

// The found list: filled by RecursiveSearch, emptied by the folder-add thread before each run.
inline QStringList mFileSearch;
// Entries seen by the searches since the last folder-add request (hidden and rejected ones
// included); nothing reads it but tests.
inline qint32 mRecursiveItemCount = 0;
// Files the searches would have found but left out because a name on their path does not
// survive the trip to text (not valid UTF-8), and folders they could not read; emptied by the
// folder-add thread before each run.
inline qint64 mNamesLeftOut = 0;
inline qint64 mUnreadableFolders = 0;

// Appends the matching files of the tree below folder to mFileSearch, depth first, each
// folder's entries in byte order of their names. Symbolic links are taken as entries and never
// followed; hidden entries (names beginning with ".") are skipped, except those of this one
// folder when admitHidden is true. A folder that cannot be read adds nothing and counts in
// mUnreadableFolders. A file whose path holds a name that is not valid UTF-8 is never listed:
// when it passes the patterns (tested on its path with U+FFFD for the bad bytes) it counts in
// mNamesLeftOut; such a folder is still walked, to count what it holds. Yields on entering
// each folder and after each entry. Always returns true.
bool RecursiveSearch(const QString& folder, const QString& include, const QString& exclude,
                     bool admitHidden);

// The pattern test of one existing item against one list. Include list (include = true): true
// when the item matches. Exclude list (include = false): true when the item stays in. False,
// for either kind, when the item is missing.
bool matchFilePattern(const QString& item, const QString& patterns, bool include);

// matchFilePattern for a path as text, without looking at the disk.
bool matchPathPattern(const QString& path, const QString& patterns, bool include);

// True when the item is given and its entry exists (a broken link exists as a link).
bool ExistsUNC(const QString& item);

} // namespace modUsefulFunctions
