// The Before list's context menu: the file commands of the Rename menu and the three row
// commands of the picture buttons, built anew on every context click.
//
// The chosen item is known by its name, not by its text: the six file commands' caption keys
// have no built-in English text, so with a language that lacks them their texts would be
// empty and equal, and a comparison by text would run the first command for all of them. An
// item whose caption is empty shows the main menu's text of the same command instead.

#include "mainwindow/frmMain.h"

#include "app/MenuBar1.h"
#include "lang/modLanguages.h"

#include <QAction>
#include <QMenu>

namespace {

struct ContextCommand {
    const char* name;        // the item's name, by which the choice is dispatched
    const char* captionKey;  // nullptr: a separator
    const char* menuItem;    // the main menu's item for the same command, or nullptr
    void (*run)(frmMain& w);
};

const ContextCommand kContextCommands[] = {
    {"ctxAddFiles", "FRMMAIN_MNUADDFILES", "mnuAddFiles", [](frmMain& w) { w.Add(); }},
    {"ctxAddFolder", "FRMMAIN_MNUADDFOLDER", "mnuAddFolder",
     [](frmMain& w) { w.AddFolder(QString(), QStringLiteral("*.*"), QString()); }},
    {"ctxFileSearch", "FRMMAIN_MNUFILESEARCH", "mnuFileSearch", [](frmMain& w) { w.doSearch(); }},
    {"ctxClearFiles", "FRMMAIN_MNUCLEARFILES", "mnuClearFiles", [](frmMain& w) { w.Remove(); }},
    {"ctxTest", "FRMMAIN_MNUTEST", "mnuTest", [](frmMain& w) { w.Test(); }},
    {"ctxRename", "FRMMAIN_MNURENAME", "mnuRename", [](frmMain& w) { w.Rename(); }},
    {"ctxSeparator", nullptr, nullptr, nullptr},
    {"ctxMoveUp", "MSG_MOVEUP", nullptr, [](frmMain& w) { w.moveUp(); }},
    {"ctxMoveDown", "MSG_MOVEDOWN", nullptr, [](frmMain& w) { w.moveDown(); }},
    {"ctxRemoveSelected", "MSG_REMOVESELECTED", nullptr, [](frmMain& w) { w.RemoveSelected(); }},
};

QString itemText(const ContextCommand& command)
{
    if (!command.captionKey)
        return QStringLiteral("-");
    QString text = modLanguages::getCaption(QString::fromLatin1(command.captionKey));
    if (text.isEmpty() && command.menuItem)
        if (const QAction* item = MenuBar1::instance()->item(QString::fromLatin1(command.menuItem)))
            text = item->text();
    return text;
}

} // namespace

bool frmMain::lstBefore_ConstructContextualMenu(QMenu& base, int, int)
{
    for (const ContextCommand& command : kContextCommands) {
        auto* item = new QAction(itemText(command), &base);
        item->setObjectName(QString::fromLatin1(command.name));
        base.addAction(item);
    }
    return false;
}

bool frmMain::lstBefore_ContextualMenuAction(QAction& item)
{
    for (const ContextCommand& command : kContextCommands) {
        if (command.run && item.objectName() == QLatin1String(command.name)) {
            command.run(*this);
            break;
        }
    }
    return false;
}
