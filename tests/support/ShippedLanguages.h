#pragma once
// The languages of the shipped language file, for tests that check every window text in each.

#include <QStringList>

namespace testsupport {

// The language names of the shipped language file, English first.
QStringList shippedLanguages();

// Adds the data column "language" (QString) and one row per shipped language, named after it.
void addShippedLanguageRows();

} // namespace testsupport
