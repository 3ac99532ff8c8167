#pragma once
// The settings store: name/value texts in the table prefs (Name TEXT, Value TEXT) of the
// SQLite file "prefs.rsd" in the program's folder. No connection is kept: every read and
// write opens the file, does its work and closes it, so a value written is seen by the next
// read at once and nothing needs flushing at exit. Names and values are bound as statement
// parameters, so any text may be stored. Any SQLite error is treated like a file that
// cannot be opened: a read gives the empty text, a write is dropped.

#include <QString>

namespace modVantrel {

// Path of "prefs.rsd"; empty until setDBPaths has run.
inline QString DBPrefs;

// Points DBPrefs at "prefs.rsd" in the program's folder, creating the folder when missing.
// Does not create the database file.
void setDBPaths();

// Creates the database file with its empty table when the file does not exist; does nothing
// when it exists. On failure shows "MSG_VANTREL04" (once per attempt; a failed attempt is
// tried once more) and leaves no file behind.
void createDatabase();

// At start-up, after setDBPaths: when "prefs.rsd" exists but SQLite says it is no database, a
// damaged one, or one without the table prefs (Name, Value), renames it to the first free name
// of "prefs.rsd.damaged", "prefs.rsd.damaged1", … (never deleting or overwriting anything) and
// creates a fresh store with createDatabase, with the old file's permissions plus the user's
// right to read and write. A file that cannot be opened, or is locked or busy, is left as it
// is. When the file cannot be renamed, shows "MSG_VANTREL04" once and leaves it.
void repairDatabase();

// The stored value of the setting; `defaultValue` when it is not stored or DBPrefs is not set
// yet; the empty text when the file is missing or cannot be used. A stored empty value comes
// back empty.
QString getPrefsData(const QString& name, const QString& defaultValue);

// Inserts the setting or replaces its value, keeping one row per name. Does nothing, silently,
// when the file is missing, read-only or cannot be used; never creates the file.
void savePrefsData(const QString& name, const QString& value);

} // namespace modVantrel
