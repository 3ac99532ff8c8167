/*
 * Writes the text files that translators start from, and opens each one. makeTransTemplate builds
 * an XML skeleton with one empty group per language in ListLangsShort, each tagged with the code
 * that the installed LocalizationGlobal.xml gives for it. makeLanguageFile gathers the captions of
 * nine windows, the local messages and an empty help block, and writeLangList lists aLangList.
 * Each file is replaced whole by an atomic write, and the two templates go into a Files folder
 * made above the default folder.
 */
#include "help/TranslationTemplates.h"

#include "app/modOrvask.h"
#include "app/modProgramSpecific.h"
#include "app/modUsefulFunctions.h"
#include "dialogs/msgBoxAudio.h"
#include "dialogs/msgBoxDate.h"
#include "dialogs/msgBoxImage.h"
#include "dialogs/msgBoxNumbers.h"
#include "dialogs/msgBoxTextSingle.h"
#include "dialogs/msgboxTextDouble.h"
#include "help/WindowTextHarvester.h"
#include "lang/modLanguages.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/frmSearch.h"
#include "platform/Interaction.h"
#include "platform/TextFiles.h"
#include "windows/frmPrefs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Every line, the last one included, ends in a bare line feed.
const QString kLineEnd = QStringLiteral("\n");

// The "Files" folder `levels` folders above the default folder, created when missing. The default
// folder lies three levels inside the program's data folder, so neither output leaves it.
QString filesFolder(int levels)
{
    // QDir::cleanPath folds each ".." away as text, so each pass drops one folder: a default
    // folder /d/a/b/c with levels 2 gives /d/a/Files.
    QDir folder(modUsefulFunctions::getDefaultFolder());
    for (int i = 0; i < levels; ++i)
        folder.setPath(QDir::cleanPath(folder.filePath(QStringLiteral(".."))));
    const QString files = folder.filePath(QStringLiteral("Files"));
    // The path is returned whether or not the folder could be made.
    QDir().mkpath(files);
    return files;
}

bool writeAndOpen(const QString& path, const QString& text)
{
    // A failed write opens nothing and gives false.
    if (!platform::writeTextAtomically(path, text))
        return false;
    platform::interaction().openFile(path);
    return true;
}

// The text between `open` and `close` after `from`, or an empty text when either is missing.
QString between(const QString& text, const QString& open, const QString& close, qsizetype from = 0)
{
    // Tags match in any letter case, and close is looked for only after open. In the text a"de"b,
    // with a double quote as both open and close, start is 1, end is 4 and the result is "de".
    const qsizetype start = text.indexOf(open, from, Qt::CaseInsensitive);
    if (start < 0)
        return QString();
    const qsizetype end = text.indexOf(close, start + open.size(), Qt::CaseInsensitive);
    if (end < 0)
        return QString();
    return text.mid(start + open.size(), end - start - open.size());
}

// The installed shared language file "LocalizationGlobal.xml" as text; empty when it is missing
// or cannot be read.
QString sharedLanguageText()
{
    QFile file(QDir(modUsefulFunctions::getProgramFolder()).filePath(QStringLiteral("LocalizationGlobal.xml")));
    // The empty text makes every code lookup empty, so the template's groups then carry
    // xml:lang="".
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// The language code that the shared language file's text gives for a language name.
QString langShortIn(const QString& text, const QString& languageName)
{
    const QString openGroup = QStringLiteral("<LANGUAGE_GROUP");
    const QString closeGroup = QStringLiteral("</LANGUAGE_GROUP>");
    qsizetype position = 0;
    for (;;) {
        const qsizetype start = text.indexOf(openGroup, position, Qt::CaseInsensitive);
        if (start < 0)
            return QString();
        // The group runs from its opening tag up to, but not including, its closing tag; the next
        // scan starts past that closing tag.
        const qsizetype end = text.indexOf(closeGroup, start, Qt::CaseInsensitive);
        if (end < 0)
            return QString(); // a group that never closes ends the scan
        const QString group = text.mid(start, end - start);
        position = end + closeGroup.size();

        const qsizetype nameStart = group.indexOf(QStringLiteral("<LANGUAGE_NAME>"), 0, Qt::CaseInsensitive);
        const QString name = between(group, QStringLiteral("<LANGUAGE_NAME>"), QStringLiteral("</LANGUAGE_NAME>"));
        // Only the group's first name counts, compared in any letter case with nothing trimmed; a
        // group without a name tag is skipped.
        if (nameStart < 0 || name.compare(languageName, Qt::CaseInsensitive) != 0)
            continue;
        // The code stands in double quotes after the nearest "xml:lang=" before the name.
        const qsizetype lang = group.lastIndexOf(QStringLiteral("xml:lang="), nameStart, Qt::CaseInsensitive);
        // The first group with the name decides: without an attribute the answer is empty, and
        // later groups of the same name are never looked at.
        if (lang < 0)
            return QString();
        return between(group, QStringLiteral("\""), QStringLiteral("\""), lang);
    }
}

} // namespace

namespace modLanguages {

QStringList ListLangsShort()
{
    // These exact texts, in this order, are the template's groups and the names that langShortIn
    // compares with the shared file's LANGUAGE_NAME values.
    return {QStringLiteral("English - English"),
            QStringLiteral("Chinese (Simplified) - 中文（简体）"),
            QStringLiteral("Dutch - Nederlands"),
            QStringLiteral("French - Français"),
            QStringLiteral("German - Deutsch"),
            QStringLiteral("Italian - Italiano"),
            QStringLiteral("Japanese - 日本"),
            QStringLiteral("Korean - 한국의"),
            QStringLiteral("Portuguese - Português"),
            QStringLiteral("Russian - Русский"),
            QStringLiteral("Spanish - Español"),
            QStringLiteral("Swedish - Svenska")};
}

QString getLangShort(const QString& languageName)
{
    // Reads the shared file anew on every call.
    return langShortIn(sharedLanguageText(), languageName);
}

bool makeTransTemplate()
{
    QString text;
    const QStringList header = {
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"),
        QStringLiteral("<XML_DIZ_INFO>"),
        QStringLiteral("<LOCALIZATION_FILE_INFO>"),
        QStringLiteral("<LOCALIZATION_FILE_VERSION>1.00</LOCALIZATION_FILE_VERSION>"),
        QStringLiteral("</LOCALIZATION_FILE_INFO>"),
        QStringLiteral("<DESCRIPTION>This file contains translations for ") + modOrvask::rbProgName
            + QStringLiteral(" software</DESCRIPTION>"),
        QStringLiteral("<VARIABLES>Items in brackets like [ProgramName] are variable and should not be "
                       "translated</VARIABLES>"),
        QStringLiteral("</XML_DIZ_INFO>"),
        QStringLiteral("<VERSION_NOTES>1.0 Added English</VERSION_NOTES>"),
    };
    for (const QString& line : header)
        text += line + kLineEnd;
    // The shared file is read once for all the groups' codes.
    const QString shared = sharedLanguageText();
    // Each group takes its code from that one reading; a language the file lacks gets an empty
    // code.
    for (const QString& language : ListLangsShort()) {
        // Only the exact English name is marked as a human translation; every other group is
        // marked as a computer translation.
        const bool english = language == QLatin1String("English - English");
        // The empty line leaves room for items between the TRANSLATION_ITEMS tags.
        const QStringList group = {
            QStringLiteral("<LANGUAGE_GROUP xml:lang=\"") + langShortIn(shared, language) + QStringLiteral("\">"),
            QStringLiteral("<LANGUAGE_NAME>") + language + QStringLiteral("</LANGUAGE_NAME>"),
            english ? QStringLiteral("<TRANSLATION_SOURCE>Human</TRANSLATION_SOURCE>")
                    : QStringLiteral("<TRANSLATION_SOURCE>Computer</TRANSLATION_SOURCE>"),
            QStringLiteral("<TRANSLATION_ITEMS>"),
            QString(),
            QStringLiteral("</TRANSLATION_ITEMS>"),
            QStringLiteral("</LANGUAGE_GROUP>"),
        };
        for (const QString& line : group)
            text += line + kLineEnd;
    }
    // Goes two levels above the default folder; the result is that of the write.
    return writeAndOpen(QDir(filesFolder(2)).filePath(QStringLiteral("Localization.txt")), text);
}

bool writeLangList()
{
    const QString folder = modUsefulFunctions::getDefaultFolder();
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("langs.txt"));
    QString text;
    // One name per line, in aLangList's order; an empty list gives an empty file.
    for (const QString& name : aLangList)
        text += name + kLineEnd;
    const bool written = platform::writeTextAtomically(path, text);
    // The file is opened even when the write failed, and only the returned value tells of the
    // failure.
    platform::interaction().openFile(path);
    return written;
}

} // namespace modLanguages

namespace modProgramSpecific {

bool makeLanguageFile()
{
    // Goes three levels above the default folder and is named after the program number: a number 7
    // gives Translation7.txt.
    const QString path = QDir(filesFolder(3))
                             .filePath(QStringLiteral("Translation%1.txt").arg(modOrvask::rbProgNumber));
    // Pairs each window with the key that getLangXML receives for it.
    struct Harvested {
        QWidget* window;
        const char* key;
    };
    // The windows in the file's order; each accessor creates its window when it does not exist.
    const Harvested windows[] = {
        {frmMain::instance(), "FRMMAIN"},
        {msgBoxDate::instance(), "MSGBOXDATE"},
        {msgBoxNumbers::instance(), "MSGBOXNUMBERS"},
        {msgboxTextDouble::instance(), "MSGBOXTEXTDOUBLE"},
        {msgBoxTextSingle::instance(), "MSGBOXTEXTSINGLE"},
        {msgBoxAudio::instance(), "MSGBOXAUDIO"},
        {msgBoxImage::instance(), "MSGBOXIMAGE"},
        {frmPrefs::instance(), "FRMPREFS"},
        {frmSearch::instance(), "FRMSEARCH"},
    };
    // The text is the windows' texts in the array's order, followed by setMessagesLocal's text.
    QString text;
    for (const Harvested& harvested : windows)
        text += modLanguages::getLangXML(harvested.window, QString::fromLatin1(harvested.key));
    text += setMessagesLocal();
    // An empty help block ends the file, with two line ends between its markers.
    text += QStringLiteral("<APP_HELP_HTML>") + kLineEnd + kLineEnd + QStringLiteral("</APP_HELP_HTML>") + kLineEnd;
    return writeAndOpen(path, text);
}

} // namespace modProgramSpecific
