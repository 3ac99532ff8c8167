/*
 * Helper lookups over a window's menu bar, its menus, a toolbar's items and menu-item names; each
 * stands alone and gives nullptr, an empty list or empty text for a null input.
 */
#include "app/WindowParts.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QWidgetAction>

namespace windowparts {

QMenuBar* menuBarOf(QWidget* window)
{
    if (!window)
        return nullptr;
    // A main window's menu widget counts only when it is a QMenuBar; otherwise a direct child menu
    // bar is searched.
    if (auto* main = qobject_cast<QMainWindow*>(window))
        if (auto* bar = qobject_cast<QMenuBar*>(main->menuWidget()))
            return bar;
    return window->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
}

QList<QMenu*> menus(QMenuBar* bar)
{
    QList<QMenu*> out;
    if (!bar)
        return out;
    for (QAction* action : bar->actions())
        if (QMenu* menu = action->menu())
            out.append(menu);
    return out;
}

QList<QAction*> toolItems(QToolBar* toolbar)
{
    QList<QAction*> out;
    if (!toolbar)
        return out;
    for (QAction* action : toolbar->actions())
        if (!qobject_cast<QWidgetAction*>(action))
            out.append(action);
    return out;
}

QString itemName(const QAction* item)
{
    if (!item)
        return {};
    // A named item keeps its own name even when it opens a submenu.
    if (item->objectName().isEmpty())
        if (const QMenu* sub = item->menu())
            return sub->objectName();
    return item->objectName();
}

} // namespace windowparts
