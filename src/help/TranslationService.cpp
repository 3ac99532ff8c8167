/*
 * Builds the service's request addresses and fetches documents into working files of fixed names
 * in the program's folder. Each download goes through downloadDocument, which keeps an answer only
 * when it looks like XML and then replaces the file atomically; downloadLanguageFiles runs the
 * three downloads in turn.
 */
#include "help/TranslationService.h"

#include "app/modOrvask.h"
#include "app/modProgramSpecific.h"
#include "app/modUsefulFunctions.h"
#include "lang/modLanguages.h"
#include "net/HttpFetch.h"
#include "platform/Interaction.h"
#include "platform/TextFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace modLanguages {
namespace {

// The id of the shared language document, the same for every program; the other ids come from
// modProgramSpecific.
constexpr qint32 kSharedDocumentId = 100;
constexpr qint32 kTimeoutSeconds = 30;

// Percent-encodes a query value, keeping letters, digits and -._~: a version "1.0 beta" goes out
// as "1.0%20beta".
QString queryValue(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString workingFile(const QString& name)
{
    return QDir(modUsefulFunctions::getProgramFolder()).filePath(name);
}

} // namespace

QString documentAddress(qint32 documentId, const QString& version)
{
    return modOrvask::rbServiceAddress + QStringLiteral("view.asp?doc_id=") + QString::number(documentId)
        + QStringLiteral("&version=") + queryValue(version);
}

QString versionCheckAddress(qint32 documentId, const QString& version)
{
    return modOrvask::rbServiceAddress + QStringLiteral("checkvers.asp?doc_id=") + QString::number(documentId)
        + QStringLiteral("&vers=") + queryValue(version);
}

QString contributionAddress(qint32 documentId)
{
    return modOrvask::rbServiceAddress + QStringLiteral("addtrans.asp?doc_id=") + QString::number(documentId)
        + googleLangString();
}

bool downloadDocument(qint32 documentId, const QString& version, const QString& fileName)
{
    const QString path = workingFile(fileName);
    // No request is made, yet a file now exists, so downloadLanguageFiles will not try to fetch a
    // help document for this program again.
    if (documentId == 0)
        return platform::writeTextAtomically(path, QStringLiteral(" "));
    qint32 status = 0;
    const QString answer =
        modUsefulFunctions::getURLSource(documentAddress(documentId, version), nullptr, 0, kTimeoutSeconds, &status);
    // An error page of the service, or a failure text of the fetch, is not a document.
    if (status != 200 || !answer.contains(QLatin1String("<?xml"), Qt::CaseInsensitive))
        return false;
    // Only an accepted answer reaches the disk, with leading and trailing blanks trimmed; the
    // result is that of the write.
    return platform::writeTextAtomically(path, answer.trimmed());
}

bool downloadLanguageShared()
{
    return downloadDocument(kSharedDocumentId, langVersionGlobal, QStringLiteral("LocalizationGlobal.xml"));
}

bool DownloadLanguageHelp()
{
    return downloadDocument(modProgramSpecific::rbLanguageHelpID, helpVersion, QStringLiteral("Help.xml"));
}

bool DownloadLanguageLocal()
{
    return downloadDocument(modProgramSpecific::rbLanguageID, langVersion, QStringLiteral("Localization.xml"));
}

bool downloadLanguageFiles()
{
    bool result = true;
    // The && stops at the existence check, so a present Help.xml, even one holding a single space,
    // is neither fetched nor counted as a failure.
    if (!QFileInfo::exists(workingFile(QStringLiteral("Help.xml"))) && !DownloadLanguageHelp())
        result = false;
    if (!DownloadLanguageLocal())
        result = false;
    if (!downloadLanguageShared())
        result = false;
    return result;
}

QString googleLangString()
{
    // For example, "de" with a website that holds one of the maker-site words gives a fragment
    // ending in "/en/de"; "EN" or an empty code gives nothing, and empty words never match.
    if (strLangShort.isEmpty() || strLangShort.compare(QLatin1String("en"), Qt::CaseInsensitive) == 0)
        return {};
    for (const QString& word : modOrvask::rbMakerSiteWords)
        if (!word.isEmpty() && modOrvask::rbWebsiteURL.contains(word, Qt::CaseInsensitive))
            return QStringLiteral("#googtrans/en/") + queryValue(strLangShort);
    return {};
}

void LaunchTransWindows(const QString&)
{
    platform::interaction().openUrl(QUrl(modOrvask::rbTranslatorURL));
}

} // namespace modLanguages
