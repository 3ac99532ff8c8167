/*
 * Applies the loaded language to one open window. translateForm sets the title, then walks the
 * window's controls and its menu bar, asking getCaption for a key built from the window key, and
 * leaves any part whose caption comes back empty as it was. Tab panels, toolbars and the remaining
 * translatable controls each build their key their own way, and menus are translated one level
 * deep. A single stored callback, set through setMainListColumnsHook, runs after every
 * translateForm of the main window, whether or not translation is switched off.
 */
#include "lang/WindowTranslation.h"

#include "app/WindowParts.h"
#include "app/modOrvask.h"
#include "lang/ControlTexts.h"
#include "lang/modLanguages.h"
#include "platform/Form.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QToolBar>
#include <QWidget>

namespace modLanguages {
namespace {

std::function<void()>& mainListColumnsHook()
{
    // A function-local static, so it exists from the first call on, whatever order other statics
    // start in. It stays empty until setMainListColumnsHook fills it, and translateForm tests it
    // before calling.
    static std::function<void()> hook;
    return hook;
}

void translateAction(QAction* action, const QString& key)
{
    const QString text = getCaption(key);
    if (!text.isEmpty())
        action->setText(text);
}

void translateControls(QWidget* window, const QString& windowKey)
{
    const QString prefix = windowKey + QLatin1Char('_');
    for (QObject* control : platform::formControls(window)) {
        switch (controlKind(control)) {
        case ControlKind::TabPanel: {
            // The tab number follows the panel's plain name directly, never an array index.
            auto* tabs = static_cast<QTabWidget*>(control);
            for (int j = 0; j < tabs->count(); ++j) {
                // For window key "FRMMAIN" and a panel "tabOptions" with three tabs, this asks for
                // "FRMMAIN_tabOptions0" to "FRMMAIN_tabOptions2".
                const QString text = getCaption(prefix + control->objectName() + QString::number(j));
                if (!text.isEmpty())
                    tabs->setTabText(j, text);
            }
            break;
        }
        case ControlKind::Toolbar:
            for (QAction* item : windowparts::toolItems(static_cast<QToolBar*>(control)))
                translateAction(item, prefix + item->objectName());
            break;
        // Controls of this kind have no caption, so nothing is looked up for them.
        case ControlKind::Other:
            break;
        default: {
            const QString text = getCaption(controlKey(windowKey, control));
            if (!text.isEmpty())
                setControlText(control, text);
        }
        }
    }
}

void translateMenus(QWidget* window, const QString& windowKey)
{
    QMenuBar* bar = windowparts::menuBarOf(window);
    if (!bar)
        return;
    const QString prefix = windowKey + QLatin1Char('_');
    // Only the menus and their direct items: items of a submenu inside a menu stay as they are.
    for (QMenu* menu : windowparts::menus(bar)) {
        const QString text = getCaption(prefix + menu->objectName());
        if (!text.isEmpty())
            menu->setTitle(text);
        for (QAction* item : menu->actions())
            translateAction(item, prefix + windowparts::itemName(item));
    }
}

} // namespace

void setMainListColumnsHook(std::function<void()> hook)
{
    mainListColumnsHook() = std::move(hook);
}

void translateForm(QWidget* window, const QString& windowKey)
{
    // This is computed outside the window and bNoTrans test, so the hook below still runs for a
    // null window or in template mode.
    const bool isMain = windowKey.compare(QLatin1String("FRMMAIN"), Qt::CaseInsensitive) == 0;
    if (window && !bNoTrans) {
        // Refreshed on every translation of any window, not only the main one.
        rbCaptionLocal = getCaption(QStringLiteral("RBPROGNAME"));
        // Only customer 6 titles its main window with the translated program name.
        if (!rbCaptionLocal.isEmpty() && modOrvask::rbCustID == 6 && isMain)
            window->setWindowTitle(rbCaptionLocal);
        // Set after the program name, so a "_CAPTION" text for the main window wins over it.
        const QString title = getCaption(windowKey + QStringLiteral("_CAPTION"));
        if (!title.trimmed().isEmpty())
            window->setWindowTitle(title);
        translateControls(window, windowKey);
        translateMenus(window, windowKey);
    }
    if (isMain && mainListColumnsHook())
        mainListColumnsHook()();
}

} // namespace modLanguages
