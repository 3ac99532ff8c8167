#pragma once
// A filter-set file keeps one renaming job as plain text: the filter rows first, then the
// "FILE=", "DIR=", "DELORIG=", "SAVEIN=" and "NEWFOLDER=" lines. The Advanced tab's Save and
// Load buttons and the command-line runner share this one reader and writer; the main window
// applies a parsed set with frmMain::applyFilterSet.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace filters {

// The fixed English message shown when files cannot be written to disk (saving a filter set,
// the end of a rename run, the translation template files). Two blanks follow "disk.".
inline constexpr const char* kWritePermissionMessage =
    "There was an error writing the new files to your disk.  You may not have permission to create "
    "files in that location. Please check your account permissions and try again.";

// One renaming job as a filter-set file holds it.
struct FilterSet {
    QStringList rows;                   // filter rows, in list order
    QStringList files;                  // the Before list's paths ("FILE="), in list order
    std::optional<QString> lastFolder;  // "DIR=" value; none when the text has no such line
    bool deleteOriginals = false;       // "DELORIG="
    bool originalLocation = false;      // "SAVEIN="
    std::optional<QString> newFolder;   // "NEWFOLDER=" value; none when the text has no such line
    qsizetype leftOut = 0;              // "FILE=", "DIR=" and "NEWFOLDER=" values left out
    QList<QByteArray> filesLeftOut;     // the bytes of each "FILE=" value left out, in file order
};

// Reads a filter set from the whole of a file's bytes, UTF-8 (never fails: any text is a
// filter set). A "FILE=", "DIR=" or "NEWFOLDER=" value whose bytes would not survive as text
// (engine::bytesSurviveAsText: not valid UTF-8, or holding a NUL) is left out and counted:
// its text would name another item than the file means. Such a "FILE=" line gives no row, and
// such a "DIR=" or "NEWFOLDER=" line gives an empty value, so it names no folder.
FilterSet parseFilterSet(const QByteArray& bytes);

// The whole text of a filter-set file for the set, every line ended by "\n".
QString writeFilterSet(const FilterSet& set);

// True when the text can stand as one line of a filter-set file: it holds no "\n" and no "\r".
// writeFilterSet leaves out every row, path and last folder that does not fit, and writes an
// empty "NEWFOLDER=" value for a folder field that does not: such a text would come back as a
// wrong value followed by a stray filter row.
bool fitsOneLine(const QString& text);

// Writes the text to the file in UTF-8 with one write, into a new file beside it that then
// replaces it, so a failed write keeps the old file whole. False on any failure.
bool saveFilterSetFile(const QString& path, const QString& text);

// The whole of a filter-set file's bytes, or none when it is no regular file or cannot be
// read. A FIFO or a device is refused before it is opened: reading one could wait for ever.
std::optional<QByteArray> readFilterSetFile(const QString& path);
// The same for a file named by the bytes of its path, which need not be text (a name given on a
// command line). Where it gives none, *error tells why: the system's error number, EISDIR for a
// folder, or 0 for another entry that is no regular file (a FIFO, a device, a socket).
std::optional<QByteArray> readFilterSetFile(const QByteArray& nativePath, int* error);

}  // namespace filters
