#include "lang/WindowTranslation.h"

#include "app/WindowParts.h"
#include "app/modOrvask.h"
#include "lang/modLanguages.h"
#include "platform/Form.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

namespace modLanguages {
namespace {

std::function<void()>& mainListColumnsHook()
{
    static std::function<void()> hook;
    return hook;
}

// Gives a control its text by kind, in the order static text, label, push button, bevel button,
// picture button, check box, radio button, group box. Every other kind keeps its own text.
void setControlText(QObject* control, const QString& text)
{
    if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else if (auto* push = qobject_cast<QPushButton*>(control))
        push->setText(text);
    else if (auto* picture = qobject_cast<QToolButton*>(control))
        picture->setText(text);
    else if (auto* check = qobject_cast<QCheckBox*>(control))
        check->setText(text);
    else if (auto* radio = qobject_cast<QRadioButton*>(control))
        radio->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(control))
        group->setTitle(text);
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
        const QString name = control->objectName();
        if (auto* tabs = qobject_cast<QTabWidget*>(control)) {
            // The tab number follows the panel's plain name directly, never an array index.
            for (int j = 0; j < tabs->count(); ++j) {
                const QString text = getCaption(prefix + name + QString::number(j));
                if (!text.isEmpty())
                    tabs->setTabText(j, text);
            }
        } else if (auto* toolbar = qobject_cast<QToolBar*>(control)) {
            for (QAction* item : windowparts::toolItems(toolbar))
                translateAction(item, prefix + item->objectName());
        } else {
            QString key = prefix + name;
            const int index = platform::controlIndex(control);
            if (index > 0)
                key += QString::number(index);
            const QString text = getCaption(key);
            if (!text.isEmpty())
                setControlText(control, text);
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
    const bool isMain = windowKey.compare(QLatin1String("FRMMAIN"), Qt::CaseInsensitive) == 0;
    if (window && !bNoTrans) {
        rbCaptionLocal = getCaption(QStringLiteral("RBPROGNAME"));
        // Only customer 6 titles its main window with the translated program name.
        if (!rbCaptionLocal.isEmpty() && modOrvask::rbCustID == 6 && isMain)
            window->setWindowTitle(rbCaptionLocal);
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
