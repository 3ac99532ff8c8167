#pragma once
// Helpers for tests that make their own fixtures.

#include <QByteArray>
#include <QString>

namespace testsupport {

// Writes bytes to a file, creating its folders; fails the calling test's QVERIFY on error.
bool writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

// Debian's python3 (with its modules such as mutagen), not whatever python3 comes first on PATH.
QString debianPython();

} // namespace testsupport
