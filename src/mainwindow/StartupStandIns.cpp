/*
 * Sets up the main window when it opens, passes tool item presses on to its runs and ends the
 * program when it unloads. frmMain's constructor stores itself as the one window before it calls
 * Event_Open, so frmMain::instance() here returns the window being built and makes no second one.
 * handleTbMainClickGlobal uses frmMain::existing() instead and does nothing when there is no
 * window.
 */
#include "mainwindow/StartupStandIns.h"

#include "app/MenuBar1.h"
#include "app/Toolbar1.h"
#include "app/WindowGeometry.h"
#include "app/modDoOrvask.h"
#include "app/modIcons.h"
#include "app/modOrvask.h"
#include "app/modUsefulFunctions.h"
#include "lang/WindowTranslation.h"
#include "lang/modLanguages.h"
#include "mainwindow/Canvas.h"
#include "mainwindow/DesignGeometry.h"
#include "mainwindow/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>

namespace modMainForm {

void handleFormOpen()
{
    frmMain* w = frmMain::instance();
    const QString key = QString::fromLatin1(frmMain::kWindowKey);
    modIcons::changeFormIcons(w, key);
    modLanguages::translateForm(w, key);
    // Keeps Frame1's left edge, width and height and sets only its top to 0.
    designgeometry::moveTo(w->Frame1, QRect(w->Frame1->x(), 0, w->Frame1->width(), w->Frame1->height()));
    modUsefulFunctions::AdjustButtons(w);

    w->setWindowTitle(modOrvask::rbProgramTitle.isEmpty() ? modOrvask::rbProgName
                                                          : modOrvask::rbProgramTitle);
    // tbWebsite may be null; then the website item is left alone.
    if (QAction* website = w->tbMain->tbWebsite) {
        if (modOrvask::rbWebsiteCaption.isEmpty())
            w->tbMain->removeAction(website);
        else
            website->setText(modOrvask::rbWebsiteCaption);
    }
    w->imgBanner->setVisible(false);
    // No social icons are placed: the status line spans the window.
    designgeometry::moveTo(w->txtStatus, QRect(2, w->txtStatus->y(), w->width() - 4, w->txtStatus->height()));
    if (QMenuBar* bar = w->menuBarIfAny()) {
        for (QAction* top : bar->actions()) {
            // Menus are matched by object name, ignoring case, and only the first match is
            // removed.
            if (top->objectName().compare(QLatin1String("mnuSocial"), Qt::CaseInsensitive) == 0) {
                bar->removeAction(top);
                break;
            }
        }
    }
    // cmdSocial returns null past its last index, which ends the loop after every created canvas
    // is hidden.
    for (int i = 0; w->cmdSocial(i); ++i)
        w->cmdSocial(i)->setVisible(false);
    hideFileMenu();

    modDoOrvask::doCustomChanges();
    // Icons are applied a second time so that the overrides come after whatever doCustomChanges
    // did.
    modIcons::changeFormIcons(w, key);
    modUsefulFunctions::SizeFormLoad(w, key);
}

void handleTbMainClickGlobal(const QString& name)
{
    frmMain* w = frmMain::existing();
    if (!w)
        return;
    if (name.compare(QLatin1String("tiTest"), Qt::CaseInsensitive) == 0) {
        // The flag is set before Test or Rename is called, so the run that starts already sees it.
        w->bCancelPushed = true;
        w->Test();
    } else if (name.compare(QLatin1String("tiRename"), Qt::CaseInsensitive) == 0) {
        // The Rename item reads "Stop" during a rename run: its press offers to cancel the run
        // exactly like the Test item.
        w->bCancelPushed = true;
        w->Rename();
    }
}

} // namespace modMainForm

namespace modProgramSpecific {

void eventFormUnload()
{
    if (!modLanguages::bNoTrans)
        QApplication::quit();
}

} // namespace modProgramSpecific
