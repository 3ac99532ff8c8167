#pragma once
// The language state and the caption lookup: nearly every user-visible text is fetched by its
// caption key through getCaption, from the loaded language first and else from the built-in
// English defaults. Keys compare without regard to case.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace modLanguages {

// The loaded language: its translation item lines ("<KEY>text</KEY>"), the program's own file
// first, then the shared one; may hold empty lines and other lines, which the lookup passes
// over. Replaced as a whole when a language loads, never edited in place.
inline QStringList aLangData;
// The language names the language window offers.
inline QStringList aLangList;
// The current language name, such as "English - English".
inline QString strLang;
// The window that opened the language window, and its window key.
inline QPointer<QWidget> frmCalling;
inline QString frmCallingName;
// The default message table: "KEY|text" per row, built once by setMessages.
inline QStringList aMessages;
// File versions of the program's and the shared language file.
inline QString langVersion = QStringLiteral("0");
inline QString langVersionGlobal = QStringLiteral("0");
// The generated help page (HTML) and the help document's version.
inline QString strHelpFile;
inline QString helpVersion = QStringLiteral("1");
// Translation source of the loaded language: "Human" or "Computer".
inline QString langTransSource = QStringLiteral("Human");
// Language code of the loaded language.
inline QString strLangShort = QStringLiteral("en");
// Translation-template mode: windows keep their designed texts. Never set back.
inline bool bNoTrans = false;
// Set once the user has been through the start-up's language and agreement step.
inline bool bChoseLang = false;
// The loaded language's text for "RBPROGNAME".
inline QString rbCaptionLocal;

// The text for a caption key: the loaded language's, else the English default, with the first
// "[ProgramName]", "[CompanyName]", "[Website]" and "[WebsiteURL]" (any letter case) filled
// from the branding values, trimmed and with its first letter upper-cased. Empty when neither
// holds the key.
QString getCaption(const QString& key);

// Shows the message "MSG_" + name in a message box with one OK button; "Message not found"
// when no text exists for it.
void myMsgBox(const QString& name);

// The entry of the built-in language list for the given language code (the user's system
// language when empty): see builtInLanguageName; "English - English" when none matches.
QString constLang(const QString& language);

// Builds the default message table from the general and the program table.
void setMessages();

// The English default of the key as stored (untrimmed, placeholders left), or the empty text.
QString getMessage(const QString& key);

} // namespace modLanguages
