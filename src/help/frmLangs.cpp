#include "help/frmLangs.h"

#include <QPointer>

namespace {

QPointer<frmLangs> theWindow;

} // namespace

frmLangs* frmLangs::instance()
{
    if (!theWindow)
        new frmLangs();
    return theWindow;
}

frmLangs* frmLangs::existing()
{
    return theWindow;
}

frmLangs::frmLangs()
{
    theWindow = this;
    setObjectName(QStringLiteral("frmLangs"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Languages"));
    resize(501, 150);
}
