/*
 * Holds the single hidden start-up window in a guarded pointer; its constructor runs the open
 * event, which hides it and chooses between the agreement window and the splash.
 */
#include "app/frmStartup.h"

#include "app/MenuBar1.h"
#include "app/frmSplash.h"
#include "app/modVantrel.h"
#include "windows/frmAgreement.h"

#include <QPointer>

namespace {

QPointer<frmStartup> theWindow;

} // namespace

frmStartup* frmStartup::instance()
{
    if (!theWindow)
        new frmStartup();
    return theWindow;
}

frmStartup* frmStartup::existing()
{
    return theWindow;
}

frmStartup::frmStartup()
{
    // Set first, since instance() returns theWindow after new rather than the new pointer.
    theWindow = this;
    setWindowTitle(QStringLiteral("Untitled"));
    setMenuBar(MenuBarEmpty::instance());
    Event_Open();
}

frmStartup::~frmStartup() = default;

void frmStartup::Event_Open()
{
    setVisible(false);
    doOpen();
}

void frmStartup::doOpen()
{
    // Any text counts as accepted, "False" too: only the agreement window writes the key.
    if (modVantrel::getPrefsData(QStringLiteral("UserAgreement2"), QString()).isEmpty()) {
        // In this case the splash is not launched from here.
        frmAgreement::instance()->show();
        return;
    }
    continueLoad();
}

void frmStartup::continueLoad()
{
    modDoOrvask::launchFull();
}
