#include "app/Toolbar1.h"

#include "app/BundleResources.h"

#include <QAction>

namespace {

struct ToolItemDesign {
    QAction* Toolbar1::*field;
    const char* name;
    bool separator;
    bool enabled;
    const char* caption;
    QPixmap (*icon)();
};

// Positions 6 and 7 must stay the Test and Rename items: the main window addresses them there.
const ToolItemDesign kItems[] = {
    {&Toolbar1::tiAdd, "tiAdd", false, true, "Add Files", &bundle::v_1_06091},
    {&Toolbar1::tiAddFolder, "tiAddFolder", false, true, "Add Folder", &bundle::v_1_0201},
    {&Toolbar1::tiSearch, "tiSearch", false, true, "File Search", &bundle::v_1_0106},
    {&Toolbar1::ToolItem1, "ToolItem1", true, true, "Untitled", nullptr},
    {&Toolbar1::tiRemove, "tiRemove", false, true, "Clear Files", &bundle::v_1_06081},
    {&Toolbar1::ToolItem3, "ToolItem3", true, true, "Untitled", nullptr},
    {&Toolbar1::tiTest, "tiTest", false, false, "Test", &bundle::v_1_0507},
    {&Toolbar1::tiRename, "tiRename", false, false, "Rename", &bundle::zorvane32},
    {&Toolbar1::ToolItem2, "ToolItem2", true, true, "Untitled", nullptr},
    {&Toolbar1::tiPrefs, "tiPrefs", false, true, "Preferences", &bundle::v_1_0908},
    // A placeholder caption: the main-window set-up gives it the branding website caption or
    // removes the item.
    {&Toolbar1::tbWebsite, "tbWebsite", false, true, "Website", &bundle::v_1_03081},
};

} // namespace

Toolbar1::Toolbar1(QWidget* parent)
    : QToolBar(parent)
{
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(32, 32));
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    Constructor();
}

void Toolbar1::Constructor()
{
    for (const ToolItemDesign& d : kItems) {
        auto* action = new QAction(QString::fromUtf8(d.caption), this);
        action->setObjectName(QString::fromLatin1(d.name));
        action->setSeparator(d.separator);
        action->setEnabled(d.enabled);
        if (!d.separator && d.icon) {
            const QPixmap picture = d.icon();
            if (!picture.isNull())
                action->setIcon(QIcon(picture));
        }
        this->*d.field = action;
        addAction(action);
    }
}

QAction* Toolbar1::item(int position) const
{
    const QList<QAction*> items = actions();
    return position >= 0 && position < items.size() ? items.at(position) : nullptr;
}
