#include "app/modIcons.h"

#include "app/WindowParts.h"
#include "platform/Form.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QWidget>

namespace modIcons {

QList<clsIcons> aIconArray;

QPixmap getIcon(const QString& key)
{
    // No early exit: the last entry with the name decides, even when its picture is absent.
    QPixmap result;
    for (const clsIcons& entry : std::as_const(aIconArray))
        if (entry.Name.compare(key, Qt::CaseInsensitive) == 0)
            result = entry.Image;
    return result;
}

namespace {

void overrideIcon(QAction* action, const QString& key)
{
    const QPixmap icon = getIcon(key);
    if (!icon.isNull())
        action->setIcon(QIcon(icon));
}

} // namespace

void changeFormIcons(QWidget* window, const QString& windowKey)
{
    const QString prefix = windowKey + QLatin1Char('_');
    // Bevel buttons would be looked up here too; no window of the program has one.
    for (QObject* control : platform::formControls(window))
        if (auto* toolbar = qobject_cast<QToolBar*>(control))
            for (QAction* item : windowparts::toolItems(toolbar))
                overrideIcon(item, prefix + item->objectName());

    if (QMenuBar* bar = windowparts::menuBarOf(window)) {
        for (QMenu* menu : windowparts::menus(bar)) {
            overrideIcon(menu->menuAction(), prefix + menu->objectName());
            for (QAction* item : menu->actions())
                overrideIcon(item, prefix + windowparts::itemName(item));
        }
    }
}

} // namespace modIcons
