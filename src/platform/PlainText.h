#pragma once
// Texts from language files (which may be downloaded) are shown as plain text everywhere. Qt
// takes a text that looks like markup as rich text in a few places of its own choosing: a
// label, a message box, a tool tip. Shown as rich text, a caption such as <img src="…"> would
// make the program open and draw any local file it names. Labels and message boxes are set to
// plain text where they are made (platform::registerControl, the interaction seam); the two
// helpers below cover the places that have no such setting.

#include <QString>

class QApplication;

namespace platform {

// The text to hand to a place that decides for itself between plain and rich text: unchanged
// when Qt would show it as plain text anyway, else escaped, so that it shows literally and
// names no resource.
QString literalText(const QString& text);

// From now on every tool tip of the application shows its text literally, whatever it looks
// like. The filter belongs to the application object and lasts as long as it does.
void showToolTipsAsPlainText(QApplication& application);

} // namespace platform
