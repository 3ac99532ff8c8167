#pragma once
// Window translation: gives an open window the texts of the current language.

#include <QString>

#include <functional>

class QWidget;

namespace modLanguages {

// Sets the window's title, the captions of its registered controls (labels, buttons, check
// boxes, radio buttons, group boxes, tabs, toolbar items) and its menus' texts from the caption
// lookup, under window key + "_CAPTION", window key + "_" + name (+ array index above 0), tab
// panel name + tab number, and window key + "_" + item name. A part whose key has no text keeps
// what it shows; text fields, lists and other controls are never touched. Does nothing but the
// last step while bNoTrans is set. For "FRMMAIN" (any case) it ends by running the main window's
// list-column set-up (see setMainListColumnsHook), also while bNoTrans is set.
void translateForm(QWidget* window, const QString& windowKey);

// The main window's list-column set-up (frmMain::initListColumns), run at the end of every
// translation of "FRMMAIN". Until the main window sets it, nothing runs there.
void setMainListColumnsHook(std::function<void()> hook);

} // namespace modLanguages
