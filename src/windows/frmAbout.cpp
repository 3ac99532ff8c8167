#include "windows/frmAbout.h"

#include <QPointer>

namespace {

QPointer<frmAbout> theWindow;

} // namespace

frmAbout* frmAbout::instance()
{
    if (!theWindow)
        new frmAbout();
    return theWindow;
}

frmAbout* frmAbout::existing()
{
    return theWindow;
}

frmAbout::frmAbout()
{
    theWindow = this;
    setObjectName(QStringLiteral("frmAbout"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("About"));
    resize(501, 232);
}
