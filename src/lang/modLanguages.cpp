#include "lang/modLanguages.h"

#include "app/modOrvask.h"
#include "lang/KeyIndex.h"
#include "lang/LanguageFiles.h"
#include "platform/Interaction.h"

#include <QLocale>

namespace modLanguages {
namespace {

// The tag of a loaded line, or a null text for a line that is no item: the line's head (up to
// its first ">") after the head's first "<". A head of two characters or fewer is no item, so
// a one-letter key is never found on an unindented line.
QString lineTag(const QString& line)
{
    if (line.isEmpty())
        return {};
    const qsizetype headEnd = line.indexOf(QLatin1Char('>'));
    const QStringView head = headEnd < 0 ? QStringView(line) : QStringView(line).left(headEnd);
    if (head.size() <= 2)
        return {};
    return head.mid(head.indexOf(QLatin1Char('<')) + 1).toString();
}

// Position of the first "</" + key + ">" in the line from `from` on, ignoring case; -1 when
// there is none.
qsizetype closingTag(const QString& line, const QString& key, qsizetype from)
{
    const QStringView text(line);
    for (qsizetype at = text.indexOf(QLatin1Char('<'), from); at >= 0; at = text.indexOf(QLatin1Char('<'), at + 1)) {
        const qsizetype keyEnd = at + 2 + key.size();
        if (keyEnd < text.size() && text[at + 1] == QLatin1Char('/') && text[keyEnd] == QLatin1Char('>')
            && lang::equalFolded(text.mid(at + 2, key.size()), key))
            return at;
    }
    return -1;
}

// The text of the first loaded line whose tag is the key, between "<key>" and "</key>"; empty
// when no line has the key or the line lacks the closing tag.
QString loadedText(const QString& key)
{
    static lang::KeyIndex index(lineTag);
    const qsizetype found = index.find(aLangData, key);
    if (found < 0)
        return {};
    const QString& line = aLangData.at(found);
    // The line's tag is the key, so its first "<key>" is the one that ends at the line's first
    // ">": no "<" stands before the head's own.
    const qsizetype textStart = line.indexOf(QLatin1Char('>')) + 1;
    if (textStart == 0)
        return {};
    const qsizetype end = closingTag(line, key, textStart);
    if (end < 0)
        return {};
    return line.mid(textStart, end - textStart);
}

void fillPlaceholder(QString& text, QLatin1StringView placeholder, const QString& value)
{
    const qsizetype at = text.indexOf(placeholder, 0, Qt::CaseInsensitive);
    if (at >= 0)
        text.replace(at, placeholder.size(), value);
}

} // namespace

QString getCaption(const QString& key)
{
    QString result = loadedText(key);
    if (result.isEmpty())
        result = getMessage(key);
    if (result.contains(QLatin1Char('['))) {
        // Only the first occurrence of each placeholder is filled.
        fillPlaceholder(result, QLatin1StringView("[ProgramName]"), modOrvask::rbProgName);
        fillPlaceholder(result, QLatin1StringView("[CompanyName]"), modOrvask::rbCompany);
        fillPlaceholder(result, QLatin1StringView("[Website]"), modOrvask::rbWebsiteCaption);
        fillPlaceholder(result, QLatin1StringView("[WebsiteURL]"), modOrvask::rbWebsiteURL);
    }
    result = std::move(result).trimmed();
    if (!result.isEmpty()) {
        const QChar upper = result.front().toUpper();
        if (upper != result.front())
            result.front() = upper;
    }
    return result;
}

void myMsgBox(const QString& name)
{
    const QString key = QLatin1String("MSG_") + name;
    QString text = getCaption(key);
    if (text.isEmpty())
        text = getMessage(key);
    if (text.isEmpty())
        text = QStringLiteral("Message not found");
    platform::messageBox(text);
}

QString constLang(const QString& language)
{
    // The program's default locale is the system's unless something chose another.
    return builtInLanguageName(language.isEmpty() ? QLocale() : QLocale(language));
}

} // namespace modLanguages
