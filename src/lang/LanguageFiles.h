#pragma once
// The language files: installing the working copies from the bundle, listing the languages
// they hold, and loading one language for the caption lookup.
//
// A language file holds language groups, one per language:
//   <LANGUAGE_GROUP xml:lang="de">
//   <LANGUAGE_NAME>German - Deutsch</LANGUAGE_NAME>
//   <TRANSLATION_SOURCE>Human</TRANSLATION_SOURCE>
//   <TRANSLATION_ITEMS>
//   <KEY>text</KEY>            (one line per caption key)
//   </TRANSLATION_ITEMS>
//   </LANGUAGE_GROUP>
// The readers do not parse XML: they find these tags ignoring case and cut out what lies
// between them. Files are UTF-8; lines end in "\n" ("\r\n" is read too).

#include <QLocale>
#include <QString>
#include <QStringList>

namespace modLanguages {

// Installs "LocalizationGlobal.xml" and "Localization.xml" in the program's folder from the
// bundle texts. A program version other than the stored "LangVersion" first deletes those two
// and "Help.xml". The files are (re)written, each atomically, when any of the three is missing
// and both bundle texts are non-empty; "LangVersion" is then stored. A failed write leaves the
// old file, stops the installation and stores nothing, so the next run tries again.
void createLanguageFiles();

// The language names to offer: the group names of "Localization.xml" in file order, after
// rewriting that file from the bundle text when the bundle carries one; the 56 built-in names
// when the file does not exist (or there is no application-data folder).
QStringList ListLangs();

// Makes the language named languageName ("German - Deutsch", "german", "German - Deutsch *")
// the loaded language: its items from "Localization.xml", then from "LocalizationGlobal.xml",
// replace aLangData in one step. A language neither file holds leaves aLangData as it was.
// Also refreshes langVersion, langVersionGlobal, strLangShort and langTransSource.
void LoadLang(const QString& languageName);

// The built-in list of 56 language names, "English - English" first.
const QStringList& builtInLanguageNames();

// The entry of the built-in list that stands for the locale's language: the first whose
// language matches (for Chinese, the traditional script picks "Chinese (Traditional)", any
// other the simplified entry); "English - English" when no entry matches.
QString builtInLanguageName(const QLocale& locale);

} // namespace modLanguages

// The group scan and the small readers of the language file format, over plain text.
namespace languagefile {

// The groups of a file, in file order: each from its "<LANGUAGE_GROUP" up to just before its
// "</LANGUAGE_GROUP>". A group that is never closed ends the scan and is not returned.
QStringList groups(const QString& text);

// The text between the group's first "<LANGUAGE_NAME>" and "</LANGUAGE_NAME>", untrimmed;
// empty when either tag is missing.
QString groupName(const QString& group);

// The name two languages are compared by: the first "*" removed (when asked), trimmed, then
// only the part before the first "-", trimmed again.
QString matchName(const QString& languageName, bool removeStar);

// The text after the first opening tag up to the next "<" or ">" (or the end); `found` tells
// whether the tag was there.
QString valueAfter(const QString& text, const QString& openingTag, bool* found = nullptr);

// The group's items: the text between its first "<TRANSLATION_ITEMS>" and the first
// "</TRANSLATION_ITEMS>" after it; empty when either is missing.
QString items(const QString& group);

// The language code of the group's "xml:lang=" attribute ("de"); empty without one.
QString languageCode(const QString& group);

// Splits text at line ends, accepting "\r\n" as well as "\n".
QStringList splitLines(const QString& text);

} // namespace languagefile
