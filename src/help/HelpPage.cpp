#include "help/HelpPage.h"

#include "app/BundleResources.h"
#include "app/modOrvask.h"
#include "app/modUsefulFunctions.h"
#include "lang/LanguageFiles.h"
#include "lang/modLanguages.h"
#include "platform/TextFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace helppage {
namespace {

const QString kHelpOpen = QStringLiteral("<APP_HELP_HTML>");
const QString kHelpClose = QStringLiteral("</APP_HELP_HTML>");
const QString kSectionOpen = QStringLiteral("<h1>");
const QString kSectionClose = QStringLiteral("</h1>");
constexpr const char* kEnglish = "English - English";

// The name looked for: only the first "*" goes, nothing is trimmed.
QString withoutFirstStar(QString name)
{
    const qsizetype star = name.indexOf(QLatin1Char('*'));
    if (star >= 0)
        name.remove(star, 1);
    return name;
}

// The text between the first "<APP_HELP_HTML>" and the first "</APP_HELP_HTML>" after it, or
// the rest of the items when the block is never closed.
QString helpBlock(const QString& items, qsizetype open)
{
    const qsizetype from = open + kHelpOpen.size();
    const qsizetype close = items.indexOf(kHelpClose, from, Qt::CaseInsensitive);
    return close < 0 ? items.mid(from) : items.mid(from, close - from);
}

// The whole file as UTF-8 text; a file that cannot be read gives the empty text.
QString readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The help of the first group whose name `matches` accepts: its items, or with helpBlockOnly
// the text of their help block. A group without that block still counts as found, with the
// empty help text, unless a later accepted group has one.
template <class Matches>
HelpText findGroupHelp(const QString& source, bool helpBlockOnly, Matches matches)
{
    HelpText result;
    for (const QString& group : languagefile::groups(source)) {
        if (!matches(languagefile::groupName(group)))
            continue;
        const QString items = languagefile::items(group);
        if (!helpBlockOnly)
            return {true, items};
        result.found = true;
        const qsizetype open = items.indexOf(kHelpOpen, 0, Qt::CaseInsensitive);
        if (open >= 0)
            return {true, helpBlock(items, open)};
    }
    return result;
}

// A help text that shows something once its help markers are gone.
bool hasHelp(const HelpText& help)
{
    if (!help.found)
        return false;
    QString text = help.text;
    text.remove(kHelpOpen, Qt::CaseInsensitive);
    text.remove(kHelpClose, Qt::CaseInsensitive);
    return !text.trimmed().isEmpty();
}

// Sets helpVersion from the source and builds the page of the language found in it.
void buildFromSource(const QString& source, const QString& name, bool fromHelpDocument, bool framed)
{
    bool hasVersion = false;
    const QString version =
        languagefile::valueAfter(source, QStringLiteral("<LOCALIZATION_FILE_VERSION>"), &hasVersion);
    if (hasVersion)
        modLanguages::helpVersion = version;

    const HelpText help = helpForLanguage(source, name, !fromHelpDocument);
    modLanguages::strHelpFile = help.found ? buildPage(help.text, fromHelpDocument, framed) : QString();
}

} // namespace

HelpText findHelpText(const QString& source, const QString& name, bool helpBlockOnly)
{
    return findGroupHelp(source, helpBlockOnly, [&name](const QString& groupName) {
        return groupName.compare(name, Qt::CaseInsensitive) == 0;
    });
}

HelpText helpForLanguage(const QString& source, const QString& name, bool helpBlockOnly)
{
    HelpText help = findHelpText(source, name, helpBlockOnly);
    if (hasHelp(help))
        return help;
    // A name typed in the language window loads its captions by the part before its first
    // "-" ("german" loads "German - Deutsch"); its help follows the captions.
    const QString match = languagefile::matchName(name, false);
    help = findGroupHelp(source, helpBlockOnly, [&match](const QString& groupName) {
        return languagefile::matchName(groupName, false).compare(match, Qt::CaseInsensitive) == 0;
    });
    if (hasHelp(help))
        return help;
    help = findHelpText(source, QString::fromLatin1(kEnglish), helpBlockOnly);
    return hasHelp(help) ? help : HelpText();
}

QString replaceBrandingPlaceholders(QString text)
{
    text.replace(QStringLiteral("[ProgramName]"), modOrvask::rbProgName, Qt::CaseInsensitive);
    text.replace(QStringLiteral("[CompanyName]"), modOrvask::rbCompany, Qt::CaseInsensitive);
    text.replace(QStringLiteral("[Website]"), modOrvask::rbWebsiteCaption, Qt::CaseInsensitive);
    text.replace(QStringLiteral("[WebsiteURL]"), modOrvask::rbWebsiteURL, Qt::CaseInsensitive);
    return text;
}

QString buildPage(const QString& helpText, bool removeHelpMarkers, bool framedContents)
{
    // Placeholders go first, so titles, links and anchors carry the branding values.
    QString text = replaceBrandingPlaceholders(helpText);
    if (removeHelpMarkers) {
        text.remove(kHelpOpen, Qt::CaseInsensitive);
        text.remove(kHelpClose, Qt::CaseInsensitive);
    }

    // Part 0 is the lead text, every later part one section. Only the lower-case "<h1>" starts
    // a section, as the help documents are written.
    const QStringList parts = text.split(kSectionOpen, Qt::KeepEmptyParts, Qt::CaseSensitive);

    QString contents;
    if (framedContents)
        contents += QStringLiteral("<font face='Helvetica'><h3>");
    // The same English title in every language: it comes from the built-in table, never from
    // the loaded language.
    contents += QStringLiteral("<H1>") + modLanguages::getMessage(QStringLiteral("MSG_TOC")) + QStringLiteral("</H1>");
    QString body = parts.first();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString& part = parts.at(i);
        const qsizetype close = part.indexOf(kSectionClose, 0, Qt::CaseSensitive);
        // Titles go into links and anchors as they stand, markup and blanks included.
        const QString title = close < 0 ? QString() : part.left(close);
        contents += QStringLiteral("<a href='#") + title + QStringLiteral("'>") + title + QStringLiteral("</a><BR>");
        body += QStringLiteral("<a name='") + title + QStringLiteral("'></a><h1>") + part;
    }
    if (framedContents)
        contents += QStringLiteral("</h3></font>");

    const QString page = QStringLiteral("<HTML><HEAD><meta Content-Type: text/html; charset=utf-8></HEAD><BODY>")
        + contents + body + QStringLiteral("</BODY></HTML>");
    return replaceBrandingPlaceholders(page);
}

} // namespace helppage

namespace modLanguages {

void LoadHelp(const QString& languageName)
{
    const QString name = helppage::withoutFirstStar(languageName);
    const QString path = QDir(modUsefulFunctions::getProgramFolder()).filePath(QStringLiteral("Help.xml"));
    if (!QFileInfo::exists(path))
        return;
    // An unreadable file counts as empty: no group, so the page empties.
    helppage::buildFromSource(helppage::readText(path), name, true, true);
}

void LoadHelpLocal()
{
    const QString path = QDir(modUsefulFunctions::getDefaultFolder()).filePath(QStringLiteral("HelpEN.xml"));
    const QString source = QFileInfo::exists(path) ? helppage::readText(path) : bundle::HelpEN();
    if (source.isEmpty())
        return;
    helppage::buildFromSource(source, QString::fromLatin1(helppage::kEnglish), true, false);
}

void LoadHelpLocalNew(const QString& languageName)
{
    const QString name = helppage::withoutFirstStar(languageName);
    const QString shipped = bundle::LocalizationLocal();
    // Without a shipped text there is nothing to build from; the working file is kept rather
    // than emptied.
    if (shipped.isEmpty())
        return;
    const QString path = QDir(modUsefulFunctions::getProgramFolder()).filePath(QStringLiteral("Localization.xml"));
    // The working copy is refreshed from the shipped one (language loading reads it), but the
    // page is built from the shipped text itself: a data folder that cannot be written, or an
    // older working copy left there, must not cost the help its text.
    platform::writeTextAtomically(path, shipped);
    helppage::buildFromSource(shipped, name, false, false);
}

} // namespace modLanguages
