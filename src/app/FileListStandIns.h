#pragma once
// Stand-ins for the main window's file-list commands that the tool-item dispatch calls, until
// the file-list issue gives frmMain its own Add, AddFolder, Remove and doSearch; the dispatch
// then calls those members and this file goes.

#include <QString>

class frmMain;

namespace filelist {

// Asks for files and folders in the open dialog and appends one row per chosen path, then
// runs the enabling rule.
void Add(frmMain& w);

// Keeps the folder request (folder, empty: ask; include and exclude patterns) in the window's
// pending-request members. The folder-add thread that would take it comes with its issue.
void AddFolder(frmMain& w, const QString& folder, const QString& include, const QString& exclude);

// Asks "MSG_DELFILES0"; OK empties both lists. Either answer runs the enabling rule.
void Remove(frmMain& w);

// Shows an empty window titled "File Search" in place of the file-search window.
void doSearch(frmMain& w);

} // namespace filelist
