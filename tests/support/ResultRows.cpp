/*
 * Reads the After list back as text, marking each row ok or error by its picture.
 */
#include "ResultRows.h"

#include "app/BundleResources.h"
#include "mainwindow/frmMain.h"
#include "platform/ListControl.h"

namespace testsupport {

QStringList resultRows(const frmMain& window)
{
    QStringList rows;
    // Pictures are compared by cache key, so only that same failure image counts as an error.
    const qint64 fail = bundle::imgX().cacheKey();
    for (int i = 0; i < window.lstAfter->ListCount(); ++i)
        rows << (window.lstAfter->RowPicture(i).cacheKey() == fail ? QStringLiteral("error ") : QStringLiteral("ok "))
                    + window.lstAfter->List(i);
    return rows;
}

} // namespace testsupport
