#include "lang/LanguageFiles.h"

#include "app/BundleResources.h"
#include "app/modUsefulFunctions.h"
#include "app/modVantrel.h"
#include "lang/modLanguages.h"
#include "platform/Program.h"
#include "platform/TextFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace languagefile {
namespace {

const QString kGroupOpen = QStringLiteral("<LANGUAGE_GROUP");
const QString kGroupClose = QStringLiteral("</LANGUAGE_GROUP>");

// The text between the first `open` and the first `close` after it; empty when either is missing.
QString between(const QString& text, const QString& open, const QString& close)
{
    const qsizetype start = text.indexOf(open, 0, Qt::CaseInsensitive);
    if (start < 0)
        return {};
    const qsizetype from = start + open.size();
    const qsizetype end = text.indexOf(close, from, Qt::CaseInsensitive);
    if (end < 0)
        return {};
    return text.mid(from, end - from);
}

} // namespace

QStringList groups(const QString& text)
{
    QStringList out;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype start = text.indexOf(kGroupOpen, pos, Qt::CaseInsensitive);
        if (start < 0)
            break;
        // The closing tag is looked for after the group's opening tag, so a stray closing tag
        // before it cannot give a group of negative length.
        const qsizetype end = text.indexOf(kGroupClose, start, Qt::CaseInsensitive);
        if (end < 0)
            break; // an unclosed group ends the scan
        out.append(text.mid(start, end - start));
        pos = end + kGroupClose.size();
    }
    return out;
}

QString groupName(const QString& group)
{
    return between(group, QStringLiteral("<LANGUAGE_NAME>"), QStringLiteral("</LANGUAGE_NAME>"));
}

QString matchName(const QString& languageName, bool removeStar)
{
    QString name = languageName;
    if (removeStar) {
        const qsizetype star = name.indexOf(QLatin1Char('*'));
        if (star >= 0)
            name.remove(star, 1);
    }
    name = name.trimmed();
    const qsizetype dash = name.indexOf(QLatin1Char('-'));
    if (dash >= 0)
        name = name.left(dash).trimmed();
    return name;
}

QString valueAfter(const QString& text, const QString& openingTag, bool* found)
{
    const qsizetype start = text.indexOf(openingTag, 0, Qt::CaseInsensitive);
    if (found)
        *found = start >= 0;
    if (start < 0)
        return {};
    const qsizetype from = start + openingTag.size();
    qsizetype end = from;
    while (end < text.size() && text.at(end) != QLatin1Char('<') && text.at(end) != QLatin1Char('>'))
        ++end;
    return text.mid(from, end - from);
}

QString items(const QString& group)
{
    return between(group, QStringLiteral("<TRANSLATION_ITEMS>"), QStringLiteral("</TRANSLATION_ITEMS>"));
}

QString languageCode(const QString& group)
{
    const QString attribute = QStringLiteral("xml:lang=");
    const qsizetype start = group.indexOf(attribute, 0, Qt::CaseInsensitive);
    if (start < 0)
        return {};
    // Up to and including the next ">", at most 99 characters, with the attribute name, the
    // quotes and the angle brackets removed.
    const qsizetype close = group.indexOf(QLatin1Char('>'), start);
    const qsizetype length = close < 0 ? group.size() - start : close - start + 1;
    QString code = group.mid(start, qMin<qsizetype>(length, 99));
    code.remove(attribute, Qt::CaseInsensitive);
    code.remove(QLatin1Char('"'));
    code.remove(QLatin1Char('<'));
    code.remove(QLatin1Char('>'));
    return code;
}

QStringList splitLines(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return lines;
}

} // namespace languagefile

namespace modLanguages {
namespace {

const QString kLocalization = QStringLiteral("Localization.xml");
const QString kLocalizationGlobal = QStringLiteral("LocalizationGlobal.xml");
const QString kHelp = QStringLiteral("Help.xml");

// The program's folder inside the application-data folder, created when missing; empty when
// there is no application-data folder.
QString programFolder()
{
    if (modUsefulFunctions::getApplicationData().isEmpty())
        return {};
    return modUsefulFunctions::getProgramFolder();
}

// The program's major and minor version numbers written together ("1" and "0" give "10").
QString versionText()
{
    const QStringList parts = QStringLiteral(ZV_VERSION).split(QLatin1Char('.'));
    return parts.value(0, QStringLiteral("0")) + parts.value(1, QStringLiteral("0"));
}

// The whole file as UTF-8 text; a file that cannot be read counts as empty.
QString readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Puts the text into the working file at path. A file that already holds exactly the text's
// bytes is left as it is: the working files are written again at every start, and each safe
// write waits for the disk to take it.
bool installText(const QString& path, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    const QFileInfo info(path);
    if (info.isFile() && !info.isSymLink() && info.size() == bytes.size()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.readAll() == bytes)
            return true;
    }
    return platform::writeTextAtomically(path, text);
}

// The first group whose match name equals `match`, ignoring case; empty when none does.
QString matchingGroup(const QString& text, const QString& match)
{
    for (const QString& group : languagefile::groups(text))
        if (languagefile::matchName(languagefile::groupName(group), false)
                .compare(match, Qt::CaseInsensitive) == 0)
            return group;
    return {};
}

} // namespace

namespace {

// One entry of the built-in language list and the system languages it stands for: its
// language, or a second one (the two written forms of Norwegian), and, where it matters, the
// script (Chinese is one language written in two scripts, each with its own entry).
struct BuiltInLanguage {
    const char16_t* name;
    QLocale::Language language;
    QLocale::Language alsoLanguage = QLocale::AnyLanguage;
    QLocale::Script script = QLocale::AnyScript;
};

// "English - English" first; the Traditional Chinese entry comes before the Simplified one, so
// any Chinese not written in the traditional script finds the simplified entry.
const BuiltInLanguage kBuiltInLanguages[] = {
    {u"English - English", QLocale::English},
    {u"Afrikaans - Afrikaans", QLocale::Afrikaans},
    {u"Albanian - Shqipe", QLocale::Albanian},
    {u"Arabic - العربية", QLocale::Arabic},
    {u"Armenian - Հայերեն", QLocale::Armenian},
    {u"Azerbaijani - Azərbaycan", QLocale::Azerbaijani},
    {u"Basque - Euskal", QLocale::Basque},
    {u"Belarusian - Беларуская", QLocale::Belarusian},
    {u"Bulgarian - Български", QLocale::Bulgarian},
    {u"Catalan - Català", QLocale::Catalan},
    {u"Croatian - Hrvatski", QLocale::Croatian},
    {u"Chinese (Traditional) - 中文（繁體）", QLocale::Chinese, QLocale::AnyLanguage, QLocale::TraditionalHanScript},
    {u"Chinese (Simplified) - 中文（简体）", QLocale::Chinese},
    {u"Czech - Čeština", QLocale::Czech},
    {u"Danish - Dansk", QLocale::Danish},
    {u"Dutch - Nederlands", QLocale::Dutch},
    {u"Estonian - Estlands", QLocale::Estonian},
    {u"Filipino - Filipino", QLocale::Filipino},
    {u"Finnish - Suomi", QLocale::Finnish},
    {u"French - Français", QLocale::French},
    {u"Galician - Galego", QLocale::Galician},
    {u"Georgian - ქართული", QLocale::Georgian},
    {u"German - Deutsch", QLocale::German},
    {u"Greek - Ελληνικά", QLocale::Greek},
    {u"Hatian Creole - Hatian kreyòl", QLocale::Haitian},
    {u"Hebrew - עברית", QLocale::Hebrew},
    {u"Hindi - हिन्दी", QLocale::Hindi},
    {u"Hungarian - Magyar", QLocale::Hungarian},
    {u"Indonesian - Bahasa Indonesia", QLocale::Indonesian},
    {u"Italian - Italiano", QLocale::Italian},
    {u"Japanese - 日本語", QLocale::Japanese},
    {u"Korean - 한국어", QLocale::Korean},
    {u"Latvian - Latviešu", QLocale::Latvian},
    {u"Lithuanian - Lietuvių", QLocale::Lithuanian},
    {u"Macedonian - Македонски", QLocale::Macedonian},
    {u"Malay - Melayu", QLocale::Malay},
    {u"Maltese - Malti", QLocale::Maltese},
    {u"Norwegian - Norsk", QLocale::NorwegianBokmal, QLocale::NorwegianNynorsk},
    {u"Persian - فارسی", QLocale::Persian},
    {u"Polish - Polish", QLocale::Polish},
    {u"Portuguese - Português", QLocale::Portuguese},
    {u"Romanian - Român", QLocale::Romanian},
    {u"Russian - Русский", QLocale::Russian},
    {u"Serbian - Српски", QLocale::Serbian},
    {u"Slovak - Slovenský", QLocale::Slovak},
    {u"Slovenian - Slovenski", QLocale::Slovenian},
    {u"Spanish - Español", QLocale::Spanish},
    {u"Swahili - Swahili", QLocale::Swahili},
    {u"Swedish - Svenska", QLocale::Swedish},
    {u"Thai - ไทย", QLocale::Thai},
    {u"Turkish - Türkçe", QLocale::Turkish},
    {u"Ukrainian - Українська", QLocale::Ukrainian},
    {u"Urdu - اردو", QLocale::Urdu},
    {u"Vietnamese - Tiếng Việt", QLocale::Vietnamese},
    {u"Welsh - Cymru", QLocale::Welsh},
    {u"Yiddish - ייִדיש", QLocale::Yiddish},
};

} // namespace

const QStringList& builtInLanguageNames()
{
    static const QStringList names = [] {
        QStringList list;
        for (const BuiltInLanguage& entry : kBuiltInLanguages)
            list << QString::fromUtf16(entry.name);
        return list;
    }();
    return names;
}

QString builtInLanguageName(const QLocale& locale)
{
    const QLocale::Language spoken = locale.language();
    for (const BuiltInLanguage& entry : kBuiltInLanguages) {
        if (spoken != entry.language && spoken != entry.alsoLanguage)
            continue;
        if (entry.script == QLocale::AnyScript || entry.script == locale.script())
            return QString::fromUtf16(entry.name);
    }
    return QString::fromUtf16(kBuiltInLanguages[0].name);
}

void createLanguageFiles()
{
    const QString version = versionText();
    const QString folder = programFolder();
    if (folder.isEmpty())
        return;
    const QDir dir(folder);
    const QString globalPath = dir.filePath(kLocalizationGlobal);
    const QString localPath = dir.filePath(kLocalization);
    const QString helpPath = dir.filePath(kHelp);

    if (modVantrel::getPrefsData(QStringLiteral("LangVersion"), QStringLiteral("0.0")) != version)
        for (const QString& path : {globalPath, localPath, helpPath})
            if (QFileInfo::exists(path))
                QFile::remove(path);

    // Help.xml arrives only by download, so while it is missing the other two are rewritten
    // from the bundle at every run.
    if (QFileInfo::exists(globalPath) && QFileInfo::exists(localPath) && QFileInfo::exists(helpPath))
        return;
    const QString global = bundle::LocalizationGlobal();
    const QString local = bundle::LocalizationLocal();
    if (global.isEmpty() || local.isEmpty())
        return;
    if (!installText(globalPath, global) || !installText(localPath, local))
        return;
    modVantrel::savePrefsData(QStringLiteral("LangVersion"), version);
}

QStringList ListLangs()
{
    const QString folder = programFolder();
    if (folder.isEmpty())
        return builtInLanguageNames();
    const QString path = QDir(folder).filePath(kLocalization);

    // The shipped copy wins over whatever is there, a newer download included.
    const QString local = bundle::LocalizationLocal();
    if (!local.isEmpty())
        installText(path, local);

    if (!QFileInfo::exists(path))
        return builtInLanguageNames();

    QString working;
    for (const QString& group : languagefile::groups(readText(path)))
        working += languagefile::groupName(group) + QLatin1Char('|');
    if (working.isEmpty())
        return {};
    working.chop(1);
    // One left-to-right pass: an empty name between two others leaves no entry.
    working.replace(QStringLiteral("||"), QStringLiteral("|"));
    return working.split(QLatin1Char('|'));
}

void LoadLang(const QString& languageName)
{
    const QString match = languagefile::matchName(languageName, true);
    const QString folder = programFolder();
    if (folder.isEmpty())
        return;
    const QString localPath = QDir(folder).filePath(kLocalization);
    if (!QFileInfo::exists(localPath))
        return;

    const QString local = readText(localPath);
    bool found = false;
    const QString version = languagefile::valueAfter(local, QStringLiteral("<LOCALIZATION_FILE_VERSION>"), &found);
    if (found)
        langVersion = version;

    const QString group = matchingGroup(local, match);
    const bool localMatched = !group.isEmpty();
    QString programItems;
    if (localMatched) {
        // The code comes from the language's own group, not from the file's first one.
        strLangShort = languagefile::languageCode(group);
        const QString source = languagefile::valueAfter(group, QStringLiteral("<TRANSLATION_SOURCE>"), &found);
        if (found)
            langTransSource = source;
        programItems = languagefile::items(group);
    }

    QString sharedItems;
    bool globalMatched = false;
    const QString globalPath = QDir(programFolder()).filePath(kLocalizationGlobal);
    if (QFileInfo::exists(globalPath)) {
        const QString global = readText(globalPath);
        const QString globalVersion = languagefile::valueAfter(global, QStringLiteral("<LOCALIZATION_FILE_VERSION>"), &found);
        if (found)
            langVersionGlobal = globalVersion;
        const QString globalGroup = matchingGroup(global, match);
        globalMatched = !globalGroup.isEmpty();
        if (globalMatched) {
            sharedItems = languagefile::items(globalGroup);
            if (!localMatched)
                strLangShort = languagefile::languageCode(globalGroup);
        }
    }

    if (localMatched || globalMatched) {
        aLangData = languagefile::splitLines(programItems + QLatin1Char('\n') + sharedItems);
        // The toolkit's own texts (the OK and Cancel of message boxes) follow the language.
        platform::setToolkitLanguage(strLangShort);
    }
}

} // namespace modLanguages
