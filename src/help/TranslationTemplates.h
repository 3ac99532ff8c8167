#pragma once
// The developer tools that write the starting material of a translation: the translation file
// (every translatable text of the program as item lines), the language file skeleton (one empty
// group per template language) and the list of offered language names. All of them write inside
// the program's data folder, relative to its default folder.

#include <QString>
#include <QStringList>

namespace modLanguages {

// The twelve languages a skeleton holds a group for, English first.
QStringList ListLangsShort();

// The language code that the installed shared language file gives for a language name (the
// name compared whole, without regard to case), or an empty text.
QString getLangShort(const QString& languageName);

// Writes the skeleton "Localization.txt" into the "Files" folder two levels above the default
// folder, replacing an older one, and opens it. False when it could not be written (nothing is
// opened then).
bool makeTransTemplate();

// Writes the offered language names, one per line, into "langs.txt" in the default folder and
// opens the file, also when writing failed. False when it could not be written.
bool writeLangList();

} // namespace modLanguages

namespace modProgramSpecific {

// Writes "Translation" + program number + ".txt" into the "Files" folder three levels above the
// default folder: the item lines of the program's translatable windows and of its own messages,
// then an empty help block; and opens it. False when it could not be written. A window the
// harvest cannot read throws.
bool makeLanguageFile();

} // namespace modProgramSpecific
