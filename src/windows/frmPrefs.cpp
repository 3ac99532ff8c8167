#include "windows/frmPrefs.h"

#include <QPointer>

namespace {

QPointer<frmPrefs> theWindow;

} // namespace

frmPrefs* frmPrefs::instance()
{
    if (!theWindow)
        new frmPrefs();
    return theWindow;
}

frmPrefs* frmPrefs::existing()
{
    return theWindow;
}

frmPrefs::frmPrefs()
{
    theWindow = this;
    setObjectName(QStringLiteral("frmPrefs"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Preferences"));
    resize(689, 189);
}
