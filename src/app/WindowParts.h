#pragma once
// The parts of a window that window translation and icon overrides visit by name, beyond the
// registered controls: the toolbar's items and the menu bar's menus and their direct items.

#include <QList>
#include <QString>

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;
class QWidget;

namespace windowparts {

// The window's menu bar, or nullptr. Never creates one (QMainWindow::menuBar() would).
QMenuBar* menuBarOf(QWidget* window);

// The menus of a menu bar, first to last. Plain actions on the bar itself are not menus.
QList<QMenu*> menus(QMenuBar* bar);

// The tool items of a toolbar, first to last, separators included; embedded widgets
// (QWidgetAction) are not tool items and are left out.
QList<QAction*> toolItems(QToolBar* toolbar);

// A menu item's name: its objectName, or for an item that opens a submenu without a name of its
// own, the submenu's objectName.
QString itemName(const QAction* item);

} // namespace windowparts
