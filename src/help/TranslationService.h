#pragma once
// The exchange with the maker's translation-document service, and the links to an outside
// web-page translator.
//
// Requests (after the service address modOrvask::rbServiceAddress, which ends in "/"):
//   view.asp?doc_id=ID&version=VERSION   a whole document (language file or help document)
//   checkvers.asp?doc_id=ID&vers=VERSION  the newest version of the program's language file
//   addtrans.asp?doc_id=ID                the contribution page, opened in the browser
// Every value put into a query is percent-encoded.
//
// A downloaded document is accepted only when the answer has status 200 and holds "<?xml"
// (any letter case). It then replaces its working file in the program's folder whole, trimmed,
// by an atomic write: a refused answer or a failed write leaves the old file byte for byte.
// Nothing downloaded is ever run; the working files have fixed names.
// All of it runs on the user-interface thread and waits for the answer (30 s time-out).

#include <QString>

namespace modLanguages {

// The document addresses, as the downloads and the language window's update check send them.
QString documentAddress(qint32 documentId, const QString& version);
QString versionCheckAddress(qint32 documentId, const QString& version);
// The contribution page: its address followed by googleLangString().
QString contributionAddress(qint32 documentId);

// The step every download takes: fetches the document of the id and version into the working
// file of that name in the program's folder. An id of 0 (a program without such a document)
// makes no request and writes a single space as the whole file. True when the file was
// written.
bool downloadDocument(qint32 documentId, const QString& version, const QString& fileName);

// The shared language document (id 100, version langVersionGlobal) into
// "LocalizationGlobal.xml". True when the file was replaced.
bool downloadLanguageShared();

// The help document (modProgramSpecific::rbLanguageHelpID, version helpVersion) into
// "Help.xml". True when the file was replaced, or when the id is 0 and a single space was
// written in its place without a request. True means "Help.xml" exists now.
bool DownloadLanguageHelp();

// The program's language document (modProgramSpecific::rbLanguageID, version langVersion) into
// "Localization.xml", with the same results as DownloadLanguageHelp.
bool DownloadLanguageLocal();

// The combined update: the help document only while "Help.xml" is missing, then the program's
// and the shared language document, each run whatever the others gave. True when every
// download it ran returned true. Loads nothing: the caller reloads the language and the help.
bool downloadLanguageFiles();

// The fragment that links to the maker's own websites carry for the outside web-page
// translator: "#googtrans/en/" + strLangShort (percent-encoded), when the language code is not
// "en" (any letter case) nor empty and the product website modOrvask::rbWebsiteURL contains one
// of the maker-site words (any letter case); else the empty text. Callers append it to the
// address they open.
QString googleLangString();

// Opens the outside machine-translation site modOrvask::rbTranslatorURL in the browser. The
// argument is not used.
void LaunchTransWindows(const QString& unused);

} // namespace modLanguages
