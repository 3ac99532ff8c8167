#include "engine/NameFilters.h"

#include "app/modUsefulFunctions.h"
#include "filters/FilterTypes.h"

#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <limits>

namespace engine {
namespace {

const QString kPartSeparator = QStringLiteral(" > ");
const QString kLabelSeparator = QStringLiteral(": ");

// A bare part: the value whole, blanks included.
std::optional<QString> barePart(const FilterRow& row, qsizetype index)
{
    if (index >= row.parts.size())
        return std::nullopt;
    return row.parts.at(index);
}

const std::optional<QString>& labelledPart(const FilterRow& row, qsizetype index)
{
    static const std::optional<QString> none;
    return size_t(index) < row.values.size() ? row.values[size_t(index)] : none;
}

qint32 numberOf(const FilterRow& row, qsizetype index)
{
    return size_t(index) < row.numbers.size() ? row.numbers[size_t(index)] : 0;
}

// The counter stays a 32-bit value; the sum is taken in 64 bits so a large increment cannot
// wrap it round to a small number.
qint32 advanced(qint32 counter, qint32 increment)
{
    const qint64 sum = qint64(counter) + increment;
    return qint32(std::clamp<qint64>(sum, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

template <typename Text>
void place(WorkingName& working, const Text& text, bool before)
{
    if (before)
        working.name.prepend(text);
    else
        working.name.append(text);
}

bool addNumbers(const FilterRow& row, WorkingName& working, RunValues& run)
{
    if (!labelledPart(row, 1) || !labelledPart(row, 2) || !labelledPart(row, 3) || !labelledPart(row, 4))
        return false;
    const qint32 first = numberOf(row, 1);
    if (run.counter < first)
        run.counter = first;
    // The counter padded with zeros as PadZero pads it (zeros before a minus sign too),
    // written straight into the working name.
    char digits[16];
    const qsizetype length = std::to_chars(digits, digits + sizeof digits, run.counter).ptr - digits;
    char padded[255 + sizeof digits];
    const qsizetype zeros = modUsefulFunctions::zerosToPad(length, numberOf(row, 2));
    std::fill_n(padded, zeros, '0');
    std::copy_n(digits, length, padded + zeros);
    place(working, QLatin1String(padded, zeros + length), numberOf(row, 4) == 0);
    run.counter = advanced(run.counter, numberOf(row, 3));
    return true;
}

// Every occurrence of find, ignoring case, left to right and not overlapping, becomes the
// replacement.
bool replaceText(const FilterRow& row, const QString& find, const QString& replacement, WorkingName& working)
{
    // An empty search text would insert the replacement between every two characters.
    if (find.isEmpty())
        return true;
    if (!row.finder || row.finder->pattern() != find)
        row.finder.emplace(find, Qt::CaseInsensitive);
    QVarLengthArray<qsizetype, 8> found;
    for (qsizetype at = row.finder->indexIn(working.name, 0); at >= 0;
         at = row.finder->indexIn(working.name, at + find.size()))
        found.append(at);
    // From the last back to the first, so each earlier one is still where it was found.
    for (qsizetype i = found.size(); i-- > 0;)
        working.name.replace(found[i], find.size(), replacement);
    return true;
}

bool addDate(const FilterRow& row, WorkingName& working, const RunValues& run, const ItemDates& dates)
{
    const auto& source = labelledPart(row, 1);
    const auto& position = labelledPart(row, 2);
    const auto& format = labelledPart(row, 3);
    if (!source || !position || !format)
        return false;
    const auto is = [](const QString& value, const char* text) {
        return value.compare(QLatin1String(text), Qt::CaseInsensitive) == 0;
    };
    QString dateText;
    if (is(*source, "3")) {
        // The date dialog stored the chosen date already written out with the row's Format.
        const auto& chosen = labelledPart(row, 4);
        if (!chosen)
            return false;
        dateText = *chosen;
    } else {
        QDateTime date;
        if (is(*source, "0"))
            date = dates.created ? dates.created() : QDateTime();
        else if (is(*source, "1"))
            date = dates.modified ? dates.modified() : QDateTime();
        else if (is(*source, "2"))
            date = run.runDate;
        // A source the dialog never writes, or a date that cannot be read, gives no date to
        // write out: the name stays as it is.
        if (date.isValid())
            dateText = modUsefulFunctions::formatDate(date, *format);
    }
    if (is(*position, "0"))
        place(working, dateText, true);
    else if (is(*position, "1"))
        place(working, dateText, false);
    return true;
}

} // namespace

FilterRow::FilterRow(const QStringList& rowParts) : parts(rowParts)
{
    values.reserve(size_t(parts.size()));
    numbers.reserve(size_t(parts.size()));
    for (const QString& part : parts) {
        values.push_back(labelledValue(part));
        numbers.push_back(values.back() ? modUsefulFunctions::cInt(*values.back()) : 0);
    }
}

QStringList filterRowParts(const QString& row)
{
    return row.split(kPartSeparator, Qt::KeepEmptyParts);
}

std::optional<QString> labelledValue(const QString& part)
{
    const qsizetype from = part.indexOf(kLabelSeparator);
    if (from < 0)
        return std::nullopt;
    const qsizetype start = from + kLabelSeparator.size();
    const qsizetype end = part.indexOf(kLabelSeparator, start);
    return part.mid(start, end < 0 ? -1 : end - start);
}

bool applyNameFilter(qint32 type, const FilterRow& row, WorkingName& working, RunValues& run,
                     const ItemDates& dates)
{
    switch (type) {
    case ftChangeName:
    case ftAddPrefix:
    case ftAddSuffix:
    case ftRemoveText:
    case ftChangeExtension: {
        const auto value = barePart(row, 1);
        if (!value)
            return false;
        if (type == ftChangeName)
            working.name = *value;
        else if (type == ftAddPrefix)
            place(working, *value, true);
        else if (type == ftAddSuffix)
            place(working, *value, false);
        else if (type == ftRemoveText)
            replaceText(row, *value, QString(), working);
        else
            working.extension = *value;
        return true;
    }
    case ftAddNumbers:
        return addNumbers(row, working, run);
    case ftReplaceText: {
        const auto& find = labelledPart(row, 1);
        const auto& replacement = labelledPart(row, 2);
        return find && replacement && replaceText(row, *find, *replacement, working);
    }
    case ftAddDate:
        return addDate(row, working, run, dates);
    case ftUpperCase:
        working.name = working.name.toUpper();
        return true;
    case ftLowerCase:
        working.name = working.name.toLower();
        return true;
    case ftTitleCase:
        working.name = titleCase(working.name);
        return true;
    case ftClearName:
        working.name.clear();
        return true;
    default:
        return false;
    }
}

QString titleCase(const QString& text)
{
    QString out;
    out.reserve(text.size());
    bool inWord = false;
    for (const char32_t c : text.toUcs4()) {
        const bool apostrophe = c == U'\'' || c == U'\u2019';
        const bool wordCharacter = QChar::isLetterOrNumber(c) || QChar::isMark(c) || (inWord && apostrophe);
        char32_t shown = c;
        if (wordCharacter)
            shown = inWord ? QChar::toLower(c) : QChar::toTitleCase(c);
        inWord = wordCharacter;
        out.append(QChar::fromUcs4(shown));
    }
    return out;
}

} // namespace engine
