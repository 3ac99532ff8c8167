#pragma once
// The main window's menu bar and the empty menu bar of the windows that show no menus.
//
// Every top menu and menu item is a QAction found by its name (objectName); a top menu's QMenu
// carries the same name as its menu action. Captions are the English design texts; window
// translation replaces them by name. The program itself never enables, disables or checks a
// menu item: what an item does is bound by the window that shows the bar.

#include <QMenuBar>

class QAction;

class MenuBar1 : public QMenuBar {
    Q_OBJECT
public:
    // The shared instance, built on the first call (and again after the window that showed it
    // was destroyed). The main window takes it over as its menu bar.
    static MenuBar1* instance();

    // The top menu or menu item of that name (case ignored), or nullptr.
    QAction* item(const QString& name) const;

private:
    MenuBar1();
    void Constructor();
    void FileMenu();
    void EditMenu();
    void mnuRenameMain();
    void mnuSocial();
    void mnuLanguages();
    void mnuAbout();
    void mnuHelp();
};

// A menu bar without menus, for the start-up window and the help window.
class MenuBarEmpty : public QMenuBar {
    Q_OBJECT
public:
    // The shared instance, made on the first call. A Qt menu bar belongs to one window at a
    // time: a window that takes it over owns it, and the next call after that window is gone
    // makes a new one.
    static MenuBarEmpty* instance();

private:
    MenuBarEmpty() = default;
};

namespace modMainForm {

// Hides the main window's File menu where the platform shows its Preferences and Quit items in
// an application menu of its own. Linux has no such menu, so the File menu stays visible there.
void hideFileMenu();

} // namespace modMainForm
