#pragma once
// The help page builder: turns one language's help text into a single HTML page with a linked
// table of contents and leaves it in modLanguages::strHelpFile, from where the help window
// shows it. The three builders differ only in where the help text comes from:
//
//   LoadHelp          "Help.xml" in the program's folder, the help document downloaded from the
//                     translation-document service (table of contents in a Helvetica h3 frame)
//   LoadHelpLocal     the English page from "HelpEN.xml" in the default folder when it exists,
//                     else from the bundle text "helpEN.txt"
//   LoadHelpLocalNew  the language's help block of the program's own language file as shipped
//                     in the bundle ("Localization.txt"), by way of "Localization.xml"
//
// Each also sets modLanguages::helpVersion from the version of the source it read. None shows
// a message; a missing or unreadable source changes nothing, except that an unreadable
// "Help.xml" counts as empty. A language without help of its own in the source gets the
// source's English help; only a source without either empties strHelpFile.
// Sources are searched as text (tags ignoring case), not parsed as XML.

#include <QString>

namespace helppage {

// The help text of the wanted language found in a source, with what the scan saw.
struct HelpText {
    bool found = false; // a group of the wanted name was there
    QString text;       // its help text (may be empty)
};

// Finds the group whose LANGUAGE_NAME equals name (ignoring case, nothing trimmed) and gives
// its items as help text. helpBlockOnly: give only the text between the items' first
// "<APP_HELP_HTML>" and "</APP_HELP_HTML>"; a group without that block still counts as found,
// with the empty help text, unless a later group of the same name has one.
HelpText findHelpText(const QString& source, const QString& name, bool helpBlockOnly);

// The help the builders show for a language name: the group of that name (findHelpText), else
// the first group of the same language as language loading compares them (the part before the
// first "-", trimmed, ignoring case), else the "English - English" group. A group whose help
// text is blank once its help markers are gone counts as having none. Not found when no group
// gives any help.
HelpText helpForLanguage(const QString& source, const QString& name, bool helpBlockOnly);

// The whole page for a help text: the branding placeholders filled (every occurrence, any
// letter case), "<APP_HELP_HTML>" markers removed when asked, split into sections at every
// "<h1>", a linked table of contents (framed in Helvetica h3 when asked) with the English
// title "Table of Contents" in every language, and an anchor before each section.
QString buildPage(const QString& helpText, bool removeHelpMarkers, bool framedContents);

// Replaces every "[ProgramName]", "[CompanyName]", "[Website]" and "[WebsiteURL]" (any letter
// case), in that order, by the branding values.
QString replaceBrandingPlaceholders(QString text);

} // namespace helppage

namespace modLanguages {

// Builds the page of the language (its first "*" removed) from "Help.xml" in the program's
// folder. Without that file nothing changes.
void LoadHelp(const QString& languageName);

// Builds the English page ("English - English") from "HelpEN.xml" in the default folder, else
// from the bundle text "helpEN.txt". An empty text changes nothing.
void LoadHelpLocal();

// Rewrites "Localization.xml" in the program's folder from the bundle text "Localization.txt"
// (atomically; a failed write leaves the old file and is not reported) and builds the page of
// the language (its first "*" removed) from the help block of the bundle text itself. An empty
// bundle text changes nothing.
void LoadHelpLocalNew(const QString& languageName);

} // namespace modLanguages
