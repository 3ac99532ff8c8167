#include "JsonWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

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

QString JsonWriter::bytesAsText(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    const auto* byte = reinterpret_cast<const uchar*>(bytes.constData());
    const uchar* const end = byte + bytes.size();
    while (byte != end) {
        const uchar lead = *byte;
        if (lead < 0x80) {
            text += QChar(lead);
            ++byte;
            continue;
        }
        // The well-formed sequences of Unicode's table 3-7: no overlong form, no surrogate,
        // nothing above U+10FFFF.
        const int length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                           : lead >= 0xF0 && lead <= 0xF4                                 ? 4
                                                                                          : 0;
        const uchar lowest = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
        const uchar highest = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
        bool wellFormed = length > 0 && end - byte >= length && byte[1] >= lowest && byte[1] <= highest;
        for (int i = 2; wellFormed && i < length; ++i)
            wellFormed = (byte[i] & 0xC0) == 0x80;
        if (!wellFormed) {
            text += QChar(char16_t(0xDC00 + lead));
            ++byte;
            continue;
        }
        char32_t c = lead & (0x7F >> length);
        for (int i = 1; i < length; ++i)
            c = c << 6 | (byte[i] & 0x3F);
        text += QString::fromUcs4(&c, 1);
        byte += length;
    }
    return text;
}

void JsonWriter::write(const char* data, size_t size)
{
    if (error_ != 0)
        return;
    errno = 0;
    if (std::fwrite(data, 1, size, out_) != size)
        error_ = errno != 0 ? errno : EIO;
}

void JsonWriter::raw(const char* text)
{
    write(text, std::strlen(text));
}

void JsonWriter::value(const QString& text)
{
    buffer_.clear();
    appendEscaped(buffer_, text);
    write(buffer_.constData(), size_t(buffer_.size()));
}

void JsonWriter::value(qint64 number)
{
    const QByteArray text = QByteArray::number(number);
    write(text.constData(), size_t(text.size()));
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
