#include "help/frmHelp.h"

#include <QPointer>

namespace {

QPointer<frmHelp> theWindow;

} // namespace

frmHelp* frmHelp::instance()
{
    if (!theWindow)
        new frmHelp();
    return theWindow;
}

frmHelp* frmHelp::existing()
{
    return theWindow;
}

frmHelp::frmHelp()
{
    theWindow = this;
    setObjectName(QStringLiteral("frmHelp"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Help"));
    resize(600, 400);
}
