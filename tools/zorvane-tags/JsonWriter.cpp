#include "JsonWriter.h"

#include <algorithm>

namespace {

char hexDigit(uint value)
{
    return "0123456789abcdef"[value & 0xF];
}

void appendUnicodeEscape(QByteArray& out, char16_t unit)
{
    out += "\\u";
    out += hexDigit(unit >> 12);
    out += hexDigit(unit >> 8);
    out += hexDigit(unit >> 4);
    out += hexDigit(unit);
}

} // namespace

void JsonWriter::appendEscaped(QByteArray& out, const QString& text)
{
    out += '"';
    const char16_t* unit = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* const end = unit + text.size();
    while (unit != end) {
        const char16_t u = *unit++;
        if (u < 0x80) {
            switch (u) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (u < 0x20)
                    appendUnicodeEscape(out, u);
                else
                    out += char(u);
            }
        } else if (u < 0x800) {
            out += char(0xC0 | (u >> 6));
            out += char(0x80 | (u & 0x3F));
        } else if (QChar::isHighSurrogate(u) && unit != end && QChar::isLowSurrogate(*unit)) {
            const char32_t c = QChar::surrogateToUcs4(u, *unit++);
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else if (QChar::isSurrogate(u)) {
            appendUnicodeEscape(out, u);
        } else {
            out += char(0xE0 | (u >> 12));
            out += char(0x80 | ((u >> 6) & 0x3F));
            out += char(0x80 | (u & 0x3F));
        }
    }
    out += '"';
}

void JsonWriter::write(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), out_);
}

void JsonWriter::raw(const char* text)
{
    std::fputs(text, out_);
}

void JsonWriter::value(const QString& text)
{
    buffer_.clear();
    appendEscaped(buffer_, text);
    write(buffer_);
}

void JsonWriter::value(qint64 number)
{
    write(QByteArray::number(number));
}

void JsonWriter::value(bool flag)
{
    raw(flag ? "true" : "false");
}

void JsonWriter::object(qsizetype count, const std::function<QString(qsizetype)>& keyAt,
                        const std::function<void(qsizetype)>& writeAt)
{
    // Each key is made once, before the sort: a key made at every comparison costs more than the
    // comparison itself (a dictionary's key is looked up and copied each time). Each member is
    // sorted by its key's first four UTF-16 code units, packed into one number so that comparing
    // numbers compares them (a shorter key padded with zeros); only members whose first four
    // units agree compare their keys in full. With millions of members the keys lie all over
    // memory, and reaching them at every comparison would cost most of the time.
    // QString::compare compares code units, as QJsonObject orders its keys.
    std::vector<QString> keys;
    keys.reserve(size_t(count));
    for (qsizetype i = 0; i < count; ++i)
        keys.push_back(keyAt(i));
    struct SortKey {
        quint64 prefix;
        qsizetype index;
    };
    const auto prefixOf = [](const QString& key) {
        quint64 prefix = 0;
        for (qsizetype i = 0; i < 4; ++i)
            prefix = prefix << 16 | (i < key.size() ? key.at(i).unicode() : 0);
        return prefix;
    };
    std::vector<SortKey> order;
    order.reserve(size_t(count));
    for (qsizetype i = 0; i < count; ++i)
        order.push_back({prefixOf(keys[size_t(i)]), i});
    const auto keyOf = [&keys](const SortKey& member) -> const QString& { return keys[size_t(member.index)]; };
    const auto sameKey = [&](const SortKey& a, const SortKey& b) {
        return a.prefix == b.prefix && keyOf(a) == keyOf(b);
    };
    // Members of one key stay in the order they were set: the index decides between them.
    std::sort(order.begin(), order.end(), [&](const SortKey& a, const SortKey& b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        const int byKey = QString::compare(keyOf(a), keyOf(b), Qt::CaseSensitive);
        return byKey != 0 ? byKey < 0 : a.index < b.index;
    });
    raw("{");
    bool first = true;
    for (size_t i = 0; i < order.size(); ++i) {
        // Of members with one key, the one set last stands.
        if (i + 1 < order.size() && sameKey(order[i], order[i + 1]))
            continue;
        if (!first)
            raw(",");
        first = false;
        value(keyOf(order[i]));
        raw(":");
        writeAt(order[i].index);
    }
    raw("}");
}

void JsonWriter::object(const std::vector<Member>& members)
{
    object(
        qsizetype(members.size()), [&](qsizetype i) { return members[size_t(i)].key; },
        [&](qsizetype i) { members[size_t(i)].write(); });
}

void JsonWriter::array(qsizetype count, const std::function<void(qsizetype)>& writeAt)
{
    raw("[");
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0)
            raw(",");
        writeAt(i);
    }
    raw("]");
}
