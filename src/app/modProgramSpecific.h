#pragma once
// Program-specific values and routines of this renamer: the document ids at the
// translation-document service, the checks that keep the filter-row separators out of
// user-entered texts, the program's own message table, and this program's own part of the
// start-up and of the tool-item dispatch.

#include <QString>

namespace modProgramSpecific {

inline constexpr qint32 rbLanguageID = 88;     // this program's language document
inline constexpr qint32 rbLanguageHelpID = 86; // this program's help document

// True when the text holds neither ":" nor ">", the separators of a filter row.
bool ValidateEntry(const QString& text);

// Readies a tag value for a name: every ":" and "/" becomes "-", and the control characters
// (U+0000 to U+001F and U+0080 to U+009F) are dropped.
void CorrectEntry(QString& text);

// The program message table: one "<KEY>text</KEY>" line per row, each followed by "\n".
// Defined beside the general table in lang/DefaultMessages.cpp.
QString setMessagesLocal();

// The hook for program-specific initialisation in the start-up sequence; nothing to do here.
void doInitProgram();

// Acts on a tool item of the main toolbar by its name (letter case ignored): add files, add a
// folder, clear the lists, test, rename, file search, preferences. Any other name does
// nothing. The website items never come here (modMainForm::handleTbMainClickGlobal).
void handleTbMainClick(const QString& name);

} // namespace modProgramSpecific
