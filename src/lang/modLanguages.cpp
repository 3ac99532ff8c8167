#include "lang/modLanguages.h"

#include "app/modOrvask.h"
#include "platform/Interaction.h"

#include <QLocale>

namespace modLanguages {
namespace {

// The text of the first line of the loaded language whose tag is the key; empty when no line
// has it. The tag is the line's head (up to its first ">") after the head's first "<"; a head
// of two characters or fewer is no item, so one-letter keys are never found unindented.
QString loadedText(const QString& key)
{
    for (const QString& line : std::as_const(aLangData)) {
        if (line.isEmpty())
            continue;
        const qsizetype headEnd = line.indexOf(QLatin1Char('>'));
        const QStringView head = headEnd < 0 ? QStringView(line) : QStringView(line).left(headEnd);
        if (head.size() <= 2)
            continue;
        const QStringView tag = head.mid(head.indexOf(QLatin1Char('<')) + 1);
        if (tag.compare(key, Qt::CaseInsensitive) != 0)
            continue;
        const QString open = QLatin1Char('<') + key + QLatin1Char('>');
        const qsizetype start = line.indexOf(open, 0, Qt::CaseInsensitive);
        if (start < 0)
            return {};
        const qsizetype textStart = start + open.size();
        const qsizetype end = line.indexOf(QLatin1String("</") + key + QLatin1Char('>'), textStart, Qt::CaseInsensitive);
        if (end < 0)
            return {};
        return line.mid(textStart, end - textStart);
    }
    return {};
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
    if (!result.isEmpty()) {
        result = result.trimmed();
        if (!result.isEmpty())
            result[0] = result[0].toUpper();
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
    const QLocale locale = language.isEmpty() ? QLocale::system() : QLocale(language);
    const QLocale::Language spoken = locale.language();
    if (spoken == QLocale::English || spoken == QLocale::C || spoken == QLocale::AnyLanguage)
        return QStringLiteral("English - English");
    const QString native = locale.nativeLanguageName();
    const QString english = QLocale::languageToString(spoken);
    return english + QLatin1String(" - ") + (native.isEmpty() ? english : native);
}

} // namespace modLanguages
