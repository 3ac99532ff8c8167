#pragma once
// The one classification of a window's controls by the text they carry, shared by window
// translation (which writes the texts) and the window text harvester (which reads them), so the
// two always agree on which controls have a caption key and what that key is.

#include <QString>

class QObject;

namespace modLanguages {

// In the order in which a control is tested: the first kind that fits decides.
enum class ControlKind {
    Label,
    PushButton,
    PictureButton, // translated, but its caption is never harvested
    CheckBox,
    RadioButton,
    GroupBox,
    TabPanel,      // one text per tab, under the control key and the tab number
    Toolbar,       // one text per tool button, under the window key and the item's name
    Other,         // text fields, lists, combo boxes, image wells, viewers, …: no text
};

ControlKind controlKind(const QObject* control);

// The caption a control of one of the six captioned kinds shows; empty for every other kind.
QString controlText(const QObject* control);

// Gives a control of one of the six captioned kinds its caption; other kinds keep theirs.
void setControlText(QObject* control, const QString& text);

// windowKey + "_" + the control's name, followed by its control-array index when that is
// above 0.
QString controlKey(const QString& windowKey, const QObject* control);

} // namespace modLanguages
