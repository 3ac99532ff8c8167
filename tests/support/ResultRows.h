#pragma once
// For tests of the rename run: the After list as the run left it.

#include <QStringList>

class frmMain;

namespace testsupport {

// The After list's rows, each as "ok TEXT" (success picture) or "error TEXT" (failure picture).
QStringList resultRows(const frmMain& window);

} // namespace testsupport
