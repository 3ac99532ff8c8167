#include "app/Toolbar1.h"

#include "app/BundleResources.h"

#include <QAction>
#include <QActionEvent>
#include <QFontMetrics>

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

// Captions wider than this (in pixels of the toolbar's font) break at a blank: about three
// icon widths. In the shipped languages every English caption keeps one line, while
// "Dateien hinzufügen" or "Rechercher des fichiers" take two; measured, the eleven items
// then fill about 800 of the main window's 900 pixels in the widest language.
constexpr int kWidestOneLineCaption = 100;

// The caption with the blank nearest its middle turned into a line break; unchanged when it
// holds no blank.
QString twoLines(const QString& caption)
{
    const qsizetype middle = caption.size() / 2;
    qsizetype best = -1;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == QLatin1Char(' ') && (best < 0 || qAbs(i - middle) < qAbs(best - middle)))
            best = i;
    }
    if (best < 0)
        return caption;
    QString broken = caption;
    broken[best] = QLatin1Char('\n');
    return broken;
}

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

void Toolbar1::actionEvent(QActionEvent* event)
{
    QToolBar::actionEvent(event);
    // A change of an item's text (translation, the Test and Rename captions) arrives here too.
    if (event->type() == QEvent::ActionAdded || event->type() == QEvent::ActionChanged)
        fitCaption(event->action());
}

void Toolbar1::fitCaption(QAction* item)
{
    if (item->isSeparator())
        return;
    const QString caption = item->text();
    const QString shown = QFontMetrics(font()).horizontalAdvance(caption) > kWidestOneLineCaption
        ? twoLines(caption) : caption;
    // Setting the icon text reports a change again; the second pass finds nothing to do.
    if (item->iconText() != shown)
        item->setIconText(shown);
}

QAction* Toolbar1::item(int position) const
{
    const QList<QAction*> items = actions();
    return position >= 0 && position < items.size() ? items.at(position) : nullptr;
}
