#pragma once
// The window text harvester: the translatable texts of one window as item lines of a language
// file, "<KEY>text</KEY>" and a line end each, under the same caption keys window translation
// reads.

#include <QString>

class QWidget;

namespace modLanguages {

// The window's title (unless "Untitled"), the captions of its labels, push buttons, check
// boxes, radio buttons and group boxes, its tabs, its toolbar's buttons and its menu bar's
// menus and their items, in the window's own order; filler texts are left out and every "&"
// is removed. Keys are written in capitals. Changes nothing in the window.
QString getLangXML(QWidget* window, const QString& windowKey);

} // namespace modLanguages
