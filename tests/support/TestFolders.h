#pragma once
// Helpers for tests that make their own fixtures.

#include <QByteArray>
#include <QMap>
#include <QList>
#include <QPair>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace testsupport {

// Writes bytes to a file, creating its folders; fails the calling test's QVERIFY on error.
bool writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);
// The same at a path given as its bytes, for names that are not text ("caf\xe9.txt").
bool writeFile(const QByteArray& nativePath, const QByteArray& bytes);
// Removes the folder and everything under it, walking names as bytes: QDir's removal (and so
// QTemporaryDir's) goes through text and leaves a name that is not valid UTF-8 behind.
bool removeTree(const QString& folder);

// Every entry under the folder (hidden ones included, links not followed), by relative path:
// "dir 0755" for a folder, "file 0644 SHA1" for a file, "link TARGET" for a symbolic link and
// "other" for anything else. Two folders with equal snapshots hold the same names, contents,
// permission bits and links. The walk is on the names' bytes: a relative path that is not
// valid UTF-8 is given percent-encoded ("sub/caf%E9.txt"), so it never stands for another.
QMap<QString, QString> treeSnapshot(const QString& folder);

// Points XDG_DATA_HOME at a new temporary folder and creates an empty settings store in the
// program's folder there (the branding values must be set). The folder lives as long as the
// returned object.
std::unique_ptr<QTemporaryDir> newSettingsStore();

// The rows of sql (one text column) read straight from the database file at path, bypassing the
// settings store; none where the file cannot be read.
QStringList databaseRows(const QString& path, const char* sql);

// Runs the program's start-up sequence (branding, settings store, language files and the chosen
// language) over a new temporary data folder. Given settings are stored and the sequence runs
// again, so it reads them (a "Language", say). The folder lives as long as the returned object.
std::unique_ptr<QTemporaryDir> startUpWith(const QList<QPair<QString, QString>>& settings = {});

// Debian's python3 (with its modules such as mutagen), not whatever python3 comes first on PATH.
QString debianPython();

enum class ToolRun { Ok, Missing, Failed };

// Saves a small grey JPEG of the given size at path, then lets exiftool write the arguments
// into it ("-Model=Cam"). Missing when exiftool is not installed (the test skips then).
ToolRun jpegByExiftool(const QString& path, const QStringList& arguments, QSize size = QSize(8, 8));

} // namespace testsupport
