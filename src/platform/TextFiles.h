#pragma once
// Writing a text file the program rewrites (language files, help file, filter sets, templates).

#include <QString>

namespace platform {

// Writes the text as UTF-8 to a temporary file in the same folder and renames it over the old
// file, so a failed write never leaves a truncated file behind: on failure (folder missing or
// unwritable, disk full) the old file stays as it was and false is returned.
bool writeTextAtomically(const QString& path, const QString& text);

} // namespace platform
