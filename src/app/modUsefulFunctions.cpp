/*
 * Implements conversions, the date mask, the program's folders and the moving of selected rows.
 * cInt and isNumeric both measure the number with leadingNumberLength, so they agree on what a
 * number is. parseDate turns each mask into an anchored regular expression, token by token, and
 * tries the caller's mask before the ISO masks. The folder functions build on getApplicationData
 * and modOrvask::rbProgName, so the branding values must be filled before they are used.
 * moveArrayItems and moveArrayPictureItems both apply moveOrder, so rows and their pictures move
 * alike.
 */
#include "app/modUsefulFunctions.h"

#include "app/modOrvask.h"
#include "fs/FileCopy.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace modUsefulFunctions {

QDateTime Now()
{
    return QDateTime::currentDateTime();
}

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Length of the decimal number at the start of `text` (sign, digits, fraction, exponent),
// 0 when there is none.
qsizetype leadingNumberLength(QStringView text)
{
    // Worked example: "-1.5e3x" reads sign, "1", ".", "5" and exponent "e3", giving 6; the "x"
    // stays outside.
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    qsizetype digits = 0;
    while (i < n && isDigit(text[i]))
        ++i, ++digits;
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && isDigit(text[i]))
            ++i, ++digits;
    }
    // A sign or a "." with no digit is no number: "-", "." and "+." all give 0, while ".5" gives
    // 2.
    if (digits == 0)
        return 0;
    // An exponent counts only when digits follow it ("2e" is the number 2 and a letter).
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        if (j < n && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-')))
            ++j;
        if (j < n && isDigit(text[j])) {
            while (j < n && isDigit(text[j]))
                ++j;
            i = j;
        }
    }
    return i;
}

} // namespace

qint32 cInt(const QString& text)
{
    QStringView rest(text);
    // Only blanks before the number are skipped; trailing text is never converted, because only
    // `length` characters go to strtod_l.
    while (!rest.isEmpty() && rest.front().isSpace())
        rest = rest.mid(1);
    const qsizetype length = leadingNumberLength(rest);
    if (length == 0)
        return 0;
    // The C locale: the decimal mark is "." whatever the user's locale. Overflow gives an
    // infinity, which is clamped below.
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", nullptr);
    // The measured span holds only sign, digits, "." and "e", all ASCII, so the Latin-1 conversion
    // loses nothing.
    const QByteArray number = rest.left(length).toLatin1();
    const double value = ::strtod_l(number.constData(), nullptr, cLocale);
    // Truncation is towards zero ("-2.7" gives -2); "3e10" gives 2147483647 through the clamp
    // below.
    const double whole = std::trunc(value);
    if (whole >= static_cast<double>(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (whole <= static_cast<double>(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(whole);
}

bool isNumeric(const QString& text)
{
    const QString trimmed = text.trimmed();
    // The measured length must cover the whole trimmed text: for "12abc" it is 2 of 5, so the
    // result is False.
    return !trimmed.isEmpty() && leadingNumberLength(trimmed) == trimmed.size();
}

bool cBool(const QString& text)
{
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
        || text == QLatin1String("1") || text == QLatin1String("-1");
}

QString PadZero(const QString& text, qint32 width)
{
    // Example: "7" with width 3 needs 2 zeros and gives "007"; a negative width needs none and
    // returns the text as it is.
    const qsizetype zeros = zerosToPad(text.size(), width);
    return zeros == 0 ? text : text.rightJustified(text.size() + zeros, QLatin1Char('0'));
}

qsizetype zerosToPad(qsizetype length, qint32 width)
{
    constexpr qint32 widest = 255;
    // The width is capped before the subtraction, and a text already long enough gives a negative
    // difference that std::max turns into 0.
    return std::max<qsizetype>(0, std::min(width, widest) - length);
}

QString formatDate(const QDateTime& date, const QString& mask)
{
    const QDate day = date.date();
    const QTime time = date.time();
    const auto two = [](int value) { return PadZero(QString::number(value), 2); };
    QString result = mask;
    // "MM" goes in before "mm", and both are case-sensitive, so month and minute never take each
    // other's place; the digits put in cannot form a later token. Example: "DD.MM.YYYY hh:mm" for
    // 10 Feb 2015 08:30 gives "10.02.2015 08:30".
    result.replace(QLatin1String("YYYY"), QString::number(day.year()), Qt::CaseSensitive);
    result.replace(QLatin1String("MM"), two(day.month()), Qt::CaseSensitive);
    result.replace(QLatin1String("DD"), two(day.day()), Qt::CaseSensitive);
    result.replace(QLatin1String("hh"), two(time.hour()), Qt::CaseSensitive);
    result.replace(QLatin1String("mm"), two(time.minute()), Qt::CaseSensitive);
    result.replace(QLatin1String("ss"), two(time.second()), Qt::CaseSensitive);
    return result;
}

namespace {

// Reads the text with the mask's tokens as digit groups and its other characters as
// themselves. A token met twice must read the same value both times.
bool parseWithMask(const QString& text, const QString& mask, QDateTime& date)
{
    struct Token {
        QLatin1String name;
        const char* digits;
    };
    // Year, month, day, hour, minute, second: the order of the fields below.
    static const Token kTokens[] = {{QLatin1String("YYYY"), "(\\d{1,4})"}, {QLatin1String("MM"), "(\\d{2})"},
                                    {QLatin1String("DD"), "(\\d{2})"},     {QLatin1String("hh"), "(\\d{2})"},
                                    {QLatin1String("mm"), "(\\d{2})"},     {QLatin1String("ss"), "(\\d{2})"}};
    QString pattern;
    QList<int> fieldOfGroup;
    // Tokens are matched from the left, and any other character is escaped so that it stands for
    // itself. Example: "DD.MM.YYYY" gives three digit groups with "\." between them, and
    // fieldOfGroup becomes [2, 1, 0].
    for (qsizetype at = 0; at < mask.size();) {
        int found = -1;
        for (int t = 0; t < 6 && found < 0; ++t)
            if (QStringView(mask).mid(at).startsWith(kTokens[t].name))
                found = t;
        if (found < 0) {
            pattern += QRegularExpression::escape(mask.mid(at, 1));
            ++at;
        } else {
            pattern += QLatin1String(kTokens[found].digits);
            fieldOfGroup.append(found);
            at += kTokens[found].name.size();
        }
    }
    // A mask without tokens never matches, so an empty mask falls through to the ISO forms.
    if (fieldOfGroup.isEmpty())
        return false;
    const QRegularExpressionMatch match =
        QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text);
    if (!match.hasMatch())
        return false;
    const QDate day = date.date();
    const QTime time = date.time();
    // The fields start from the date's own values, so a field that no token gives keeps its value;
    // read marks the fields already taken.
    int fields[6] = {day.year(), day.month(), day.day(), time.hour(), time.minute(), time.second()};
    bool read[6] = {};
    for (qsizetype group = 0; group < fieldOfGroup.size(); ++group) {
        const int field = fieldOfGroup[group];
        const int value = match.captured(int(group) + 1).toInt();
        // Example: mask "DD/DD" fails on "10/11" but reads "10/10".
        if (read[field] && fields[field] != value)
            return false;
        fields[field] = value;
        read[field] = true;
    }
    const QDate parsedDay(fields[0], fields[1], fields[2]);
    const QTime parsedTime(fields[3], fields[4], fields[5]);
    // An impossible day, such as 31 February, fails here; the date is assigned only after both
    // checks pass, so a failure leaves it untouched.
    if (!parsedDay.isValid() || !parsedTime.isValid())
        return false;
    date = QDateTime(parsedDay, parsedTime);
    return true;
}

} // namespace

bool parseDate(const QString& text, const QString& mask, QDateTime& date)
{
    // The ISO forms are masks of their own.
    for (const QString& form : {mask, QStringLiteral("YYYY-MM-DD"), QStringLiteral("YYYY-MM-DDThh:mm:ss"),
                                QStringLiteral("YYYY-MM-DD hh:mm:ss")})
        if (parseWithMask(text, form, date))
            return true;
    return false;
}

QString getFileExtension(const QString& path)
{
    if (path.isEmpty())
        return {};
    // Only the name is looked at: the text after the last "/".
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A "." before the last "/" lies in a folder name: "/home/a.b/file" gives empty, and
    // "x.tar.gz" gives "gz".
    if (dot < 0 || dot < path.lastIndexOf(QLatin1Char('/')))
        return {};
    return path.mid(dot + 1);
}

QString getApplicationData()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString getPreferences()
{
    return getApplicationData();
}

QString getProgramFolder()
{
    const QString folder = QDir(getApplicationData()).filePath(modOrvask::rbProgName);
    if (!QFileInfo::exists(folder))
        QDir().mkpath(folder);
    return folder;
}

QString getDefaultFolder()
{
    return QDir(getApplicationData()).filePath(modOrvask::rbProgName + QStringLiteral("/Developer/Templates/Work"));
}

void AdjustButtons(QWidget* window)
{
    Q_UNUSED(window);
}

std::vector<qsizetype> moveOrder(const QStringList& rows, bool up)
{
    const qsizetype n = rows.size();
    if (n == 0)
        return {};
    static const QString separator = QStringLiteral("|||");
    // Moving up, the first row is checked; moving down, the last. A selected edge row, or one
    // without "|||", returns the empty order.
    const QString& edgeRow = rows.at(up ? 0 : n - 1);
    const qsizetype edgeFlag = edgeRow.lastIndexOf(separator);
    if (edgeFlag < 0 || QStringView(edgeRow).mid(edgeFlag + 3) == QLatin1String("1"))
        return {};

    // Only "1" selects; any other flag keeps the row in place among the unselected ones, so
    // no row can drop out of the list.
    const auto selected = [&](qsizetype i) {
        const QString& row = rows.at(i);
        const qsizetype flag = row.lastIndexOf(separator);
        return flag >= 0 && QStringView(row).mid(flag + 3) == QLatin1String("1");
    };

    constexpr qsizetype empty = -1;
    std::vector<qsizetype> order(static_cast<size_t>(n), empty);
    std::vector<bool> isSelected(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i) {
        isSelected[static_cast<size_t>(i)] = selected(i);
        if (!isSelected[static_cast<size_t>(i)])
            continue;
        // Worked example: ["a|||0", "b|||1", "c|||0"] moving up places b at 0; the unselected a
        // and c then fill places 1 and 2, giving order [1, 0, 2], that is b, a, c.
        qsizetype place = i;
        // Moving up, a selected row takes place i-1 only when no earlier row holds it. Moving
        // down, place i+1 is still free when row i is reached, because the loop goes upwards.
        if (up) {
            if (i > 0 && order[static_cast<size_t>(i - 1)] == empty)
                place = i - 1;
        } else if (i < n - 1 && order[static_cast<size_t>(i + 1)] == empty) {
            place = i + 1;
        }
        order[static_cast<size_t>(place)] = i;
    }
    // The unselected rows fill the places left free in their old order, which puts the row a block
    // passed over at the block's other end.
    qsizetype next = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (isSelected[static_cast<size_t>(i)])
            continue;
        while (next < n && order[static_cast<size_t>(next)] != empty)
            ++next;
        if (next == n)
            break;
        order[static_cast<size_t>(next)] = i;
        ++next;
    }
    return order;
}

QStringList moveArrayItems(const QStringList& rows, bool up)
{
    const std::vector<qsizetype> order = moveOrder(rows, up);
    // An empty order returns the given list itself.
    if (order.empty())
        return rows;
    QStringList moved;
    moved.reserve(rows.size());
    for (qsizetype from : order)
        moved.append(rows.at(from));
    return moved;
}

bool CopyFileToBinary(const QString& source, const QString& destination)
{
    return fs::copyFile(source, destination);
}

} // namespace modUsefulFunctions
