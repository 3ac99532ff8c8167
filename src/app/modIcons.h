#pragma once
// Icon overrides: pictures chosen by name that replace the icons of a window's tool items,
// menus and menu items. The table is empty in this build; an entry must be added before the
// main window opens, since that is the only moment the overrides are applied.

#include <QList>
#include <QPixmap>
#include <QString>

class QWidget;

// One icon override: the key of the part whose icon is replaced (window key + "_" + the name of
// the tool item, bevel button, menu or menu item) and the picture (may be null).
struct clsIcons {
    QString Name;
    QPixmap Image;
};

namespace modIcons {

// The table of overrides; later entries win over earlier ones with the same name.
extern QList<clsIcons> aIconArray;

// The picture of the last entry whose name equals the key, ignoring case; a null pixmap when no
// entry matches (or when the last match has no picture).
QPixmap getIcon(const QString& key);

// Gives each toolbar item, menu and menu item of the window the override found under
// window key + "_" + its name. Parts without an override keep their icons; nothing is removed.
void changeFormIcons(QWidget* window, const QString& windowKey);

} // namespace modIcons
