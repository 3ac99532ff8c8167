/*
 * Builds the main window's menu bar from tables of item rows, and keeps the shared empty bar for
 * other windows. Each menu function first adds its top menu with addTopMenu, then its rows with
 * addItems, which finds that menu by name, so a top menu must exist before its rows are added.
 * Items are QActions told apart by objectName, and item() finds them for the connections made
 * here. Quit closes every window, and each Edit item runs runEditCommand on whatever text field
 * has focus. hideFileMenu hides the File menu only where the platform has an application menu.
 */
#include "app/MenuBar1.h"

#include "app/BundleResources.h"
#include "mainwindow/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QTextEdit>

namespace {

// Picks the menu role that addItems gives a row: Preferences and Quit get Qt's matching roles, and
// Ordinary gets NoRole.
enum class Kind { Ordinary, Preferences, Quit };

// One row of a menu table. menu must equal a top menu's objectName exactly, or addItems skips the
// row.
struct ItemDesign {
    const char* menu;
    const char* name;
    const char* caption;  // "-" makes a separator
    const char* shortcut; // Qt's text of the key; "Ctrl" stands for the original's Command key
    // Returns the item's picture. A nullptr here, or a null pixmap from the call, leaves the item
    // without an icon.
    QPixmap (*icon)();
    Kind kind = Kind::Ordinary;
};

struct MenuDesign {
    const char* name;
    const char* caption;
};

// The Edit items stand for the platform's editing commands on the focused text field.
enum class EditAction { Undo, Cut, Copy, Paste, Delete, SelectAll };
// Links an Edit item's name to its command. EditMenu looks up each name with item(), so every name
// here needs a matching row in the Edit table.
struct EditCommand {
    const char* item;
    EditAction action;
};
constexpr EditCommand kEditCommands[] = {
    {"EditUndo", EditAction::Undo},   {"EditCut", EditAction::Cut},
    {"EditCopy", EditAction::Copy},   {"EditPaste", EditAction::Paste},
    {"EditClear", EditAction::Delete}, {"EditSelectAll", EditAction::SelectAll},
};

// Qt moves the items with the preferences and quit roles into an application menu only on
// macOS; elsewhere they stay in the File menu, which must then stay visible.
#ifdef Q_OS_MACOS
constexpr bool kPlatformHasApplicationMenu = true;
#else
constexpr bool kPlatformHasApplicationMenu = false;
#endif

// A QPointer becomes null when its bar is deleted along with the window that took it over, and
// instance() then builds a new bar.
QPointer<MenuBar1> sharedMenuBar;
QPointer<MenuBarEmpty> sharedEmptyBar;

// The editors of both kinds of text field share these commands; Delete removes the selection,
// which a rich or plain text field does through its cursor.
template <class Editor>
void runOnTextField(Editor& editor, EditAction action)
{
    switch (action) {
    case EditAction::Undo: editor.undo(); break;
    case EditAction::Cut: editor.cut(); break;
    case EditAction::Copy: editor.copy(); break;
    case EditAction::Paste: editor.paste(); break;
    case EditAction::SelectAll: editor.selectAll(); break;
    // The cursor from textCursor() works on the field's own document, so removing through this
    // copy edits the field. With no selection, nothing is removed.
    case EditAction::Delete:
        if (!editor.isReadOnly()) {
            QTextCursor cursor = editor.textCursor();
            cursor.removeSelectedText();
        }
        break;
    }
}

// Only a focused line edit, rich text field or plain text field is acted on. Any other widget, or
// no focus at all, makes the command do nothing.
void runEditCommand(EditAction action)
{
    QWidget* focus = QApplication::focusWidget();
    // A non-editable combo box has no line edit, so focus becomes null and none of the casts below
    // match.
    if (auto* combo = qobject_cast<QComboBox*>(focus))
        focus = combo->lineEdit();
    if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        switch (action) {
        case EditAction::Undo: line->undo(); break;
        case EditAction::Cut: line->cut(); break;
        case EditAction::Copy: line->copy(); break;
        case EditAction::Paste: line->paste(); break;
        case EditAction::Delete:
            // The command deletes the selection only (del() alone would take the character after
            // the cursor when nothing is selected); a read-only field keeps its text.
            if (!line->isReadOnly() && line->hasSelectedText())
                line->del();
            break;
        case EditAction::SelectAll: line->selectAll(); break;
        }
    } else if (auto* text = qobject_cast<QTextEdit*>(focus)) {
        runOnTextField(*text, action);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
        runOnTextField(*plain, action);
    }
}

} // namespace

MenuBar1* MenuBar1::instance()
{
    if (!sharedMenuBar)
        sharedMenuBar = new MenuBar1();
    return sharedMenuBar;
}

MenuBar1::MenuBar1()
{
    Constructor();
}

// Checks each top action's name before that menu's direct items, in bar order, and returns the
// first match. Submenus nested inside a menu are not searched, so "filequit" finds "FileQuit" but
// an item one level deeper would not be found.
QAction* MenuBar1::item(const QString& name) const
{
    for (QAction* top : actions()) {
        if (top->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return top;
        if (QMenu* menu = top->menu())
            for (QAction* a : menu->actions())
                if (a->objectName().compare(name, Qt::CaseInsensitive) == 0)
                    return a;
    }
    return nullptr;
}

// The bar shows its menus in the order of these calls, from File through Help.
void MenuBar1::Constructor()
{
    FileMenu();
    EditMenu();
    mnuRenameMain();
    mnuSocial();
    mnuLanguages();
    mnuAbout();
    mnuHelp();
}

namespace {

void addTopMenu(QMenuBar* bar, const MenuDesign& design)
{
    auto* menu = new QMenu(QString::fromUtf8(design.caption), bar);
    menu->setObjectName(QString::fromLatin1(design.name));
    // Both objects get the name: topMenu and item() match on the menu action, and window
    // translation can find the QMenu by name.
    menu->menuAction()->setObjectName(QString::fromLatin1(design.name));
    bar->addMenu(menu);
}

QMenu* topMenu(QMenuBar* bar, const char* name)
{
    // The match is case-sensitive, unlike item(), so the menu field of each row must spell the
    // name exactly.
    for (QAction* top : bar->actions())
        if (top->objectName() == QLatin1String(name))
            return top->menu();
    return nullptr;
}

void addItems(QMenuBar* bar, std::initializer_list<ItemDesign> items)
{
    for (const ItemDesign& d : items) {
        QMenu* menu = topMenu(bar, d.menu);
        if (!menu)
            continue;
        auto* action = new QAction(QString::fromUtf8(d.caption), menu);
        action->setObjectName(QString::fromLatin1(d.name));
        if (qstrcmp(d.caption, "-") == 0) {
            // Some styles draw a separator's text beside its line; its name identifies it.
            action->setText(QString());
            action->setSeparator(true);
        } else {
            // An empty text and nullptr both leave the item with no shortcut. "Ctrl+-" is read by
            // QKeySequence as Ctrl with the minus key.
            if (d.shortcut && *d.shortcut)
                action->setShortcut(QKeySequence(QString::fromLatin1(d.shortcut)));
            if (d.icon) {
                const QPixmap picture = d.icon();
                if (!picture.isNull())
                    action->setIcon(QIcon(picture));
            }
            // Every item gets an explicit role. Qt's default role guesses from the caption, so an
            // item such as "&About this software" could otherwise be moved to the application
            // menu.
            if (d.kind == Kind::Preferences)
                action->setMenuRole(QAction::PreferencesRole);
            else if (d.kind == Kind::Quit)
                action->setMenuRole(QAction::QuitRole);
            else
                action->setMenuRole(QAction::NoRole);
        }
        menu->addAction(action);
    }
}

} // namespace

void MenuBar1::FileMenu()
{
    addTopMenu(this, {"FileMenu", "&File"});
    addItems(this, {
        {"FileMenu", "mnuPrefs", "Preferences", "Ctrl+P", &bundle::v_1_0610, Kind::Preferences},
        {"FileMenu", "FileQuit", "&Quit", "Ctrl+Q", &bundle::v_1_0907, Kind::Quit},
    });
    // The platform's quit command: closing the windows ends the event loop.
    connect(item(QStringLiteral("FileQuit")), &QAction::triggered, qApp,
            &QApplication::closeAllWindows);
}

void MenuBar1::EditMenu()
{
    addTopMenu(this, {"EditMenu", "&Edit"});
    addItems(this, {
        {"EditMenu", "EditUndo", "&Undo", "Ctrl+Z", &bundle::v_1_0709},
        {"EditMenu", "UntitledMenu1", "-", nullptr, nullptr},
        {"EditMenu", "EditCut", "Cu&t", "Ctrl+X", &bundle::v_1_0608},
        {"EditMenu", "EditCopy", "&Copy", "Ctrl+C", &bundle::v_1_0610},
        {"EditMenu", "EditPaste", "&Paste", "Ctrl+V", &bundle::v_1_0609},
        {"EditMenu", "EditClear", "&Delete", "", &bundle::v_1_0809},
        {"EditMenu", "UntitledMenu0", "-", nullptr, nullptr},
        {"EditMenu", "EditSelectAll", "Select &All", "Ctrl+A", &bundle::v_1_0904},
    });
    // Each lambda keeps its own copy of the action. Because the bar is the context object, the
    // connections end when the bar is destroyed.
    for (const EditCommand& command : kEditCommands) {
        const EditAction action = command.action;
        connect(item(QString::fromLatin1(command.item)), &QAction::triggered, this,
                [action] { runEditCommand(action); });
    }
}

void MenuBar1::mnuRenameMain()
{
    addTopMenu(this, {"mnuRenameMain", "&Rename"});
    addItems(this, {
        {"mnuRenameMain", "mnuAddFiles", "Add Files", "Ctrl+N", &bundle::v_1_0609},
        {"mnuRenameMain", "mnuAddFolder", "Add Folder", "Ctrl+D", &bundle::v_1_02011},
        {"mnuRenameMain", "mnuFileSearch", "File Search", "Ctrl+F", &bundle::v_1_01061},
        {"mnuRenameMain", "UntitledSeparator", "-", nullptr, nullptr},
        {"mnuRenameMain", "mnuClearFiles", "Clear Files", "Ctrl+-", &bundle::v_1_0608},
        {"mnuRenameMain", "mnuTest", "Test", "Ctrl+T", &bundle::v_1_05071},
        {"mnuRenameMain", "mnuRename", "Rename", "Ctrl+R", &bundle::zorvane16},
    });
}

void MenuBar1::mnuSocial()
{
    addTopMenu(this, {"mnuSocial", "&Social"});
    addItems(this, {
        {"mnuSocial", "mnuRate", "Rate", "", &bundle::SocialRate},
        {"mnuSocial", "mnuTweet", "Tweet", "", &bundle::SocialTweet},
        {"mnuSocial", "mnuFollow", "Follow", "", &bundle::SocialFollow},
        {"mnuSocial", "mnuLike", "Like", "", &bundle::SocialLike},
        {"mnuSocial", "mnuFriend", "Friend", "", &bundle::SocialFriends},
    });
}

void MenuBar1::mnuLanguages()
{
    addTopMenu(this, {"mnuLanguages", "&Languages"});
    addItems(this, {{"mnuLanguages", "mnuChangeLanguages", "&Change Language", "", &bundle::v_1_0413}});
}

void MenuBar1::mnuAbout()
{
    addTopMenu(this, {"mnuAbout", "&About"});
    addItems(this, {{"mnuAbout", "mnuAboutThis", "&About this software", "", &bundle::SymbolInformation}});
}

void MenuBar1::mnuHelp()
{
    addTopMenu(this, {"mnuHelp", "&Help"});
    addItems(this, {{"mnuHelp", "mnuViewHelp", "View &Help", "F1", &bundle::SymbolHelp}});
}

// Works like MenuBar1::instance, but without menus to build.
MenuBarEmpty* MenuBarEmpty::instance()
{
    if (!sharedEmptyBar)
        sharedEmptyBar = new MenuBarEmpty();
    return sharedEmptyBar;
}

namespace modMainForm {

// Returns quietly when there is no main window yet or the window has no bar, and stops at the
// first File menu it finds.
void hideFileMenu()
{
    frmMain* window = frmMain::existing();
    if (!window)
        return;
    QMenuBar* bar = window->menuBarIfAny();
    if (!bar)
        return;
    const QList<QAction*> tops = bar->actions();
    for (QAction* top : tops) {
        // On platforms without an application menu the match still ends the search, but the menu
        // is left visible.
        if (top->objectName().compare(QLatin1String("FileMenu"), Qt::CaseInsensitive) == 0) {
            if constexpr (kPlatformHasApplicationMenu)
                top->setVisible(false);
            return;
        }
    }
}

} // namespace modMainForm
