#include "JsonWriter.h"

#include <algorithm>

namespace {

// The size of the pieces a string goes out in.
constexpr size_t kPieceSize = 64 * 1024;

char hexDigit(uint value)
{
    return "0123456789abcdef"[value & 0xF];
}

} // namespace

JsonWriter::JsonWriter(std::FILE* out) : out_(out), piece_(kPieceSize) {}

void JsonWriter::flush()
{
    std::fwrite(piece_.data(), 1, used_, out_);
    used_ = 0;
}

void JsonWriter::unicodeEscape(char16_t unit)
{
    char* out = piece_.data() + used_;
    out[0] = '\\';
    out[1] = 'u';
    out[2] = hexDigit(unit >> 12);
    out[3] = hexDigit(unit >> 8);
    out[4] = hexDigit(unit >> 4);
    out[5] = hexDigit(unit);
    used_ += 6;
}

void JsonWriter::ascii(char c)
{
    const auto escaped = [this](char letter) {
        piece_[used_++] = '\\';
        piece_[used_++] = letter;
    };
    switch (c) {
    case '"': escaped('"'); break;
    case '\\': escaped('\\'); break;
    case '\b': escaped('b'); break;
    case '\f': escaped('f'); break;
    case '\n': escaped('n'); break;
    case '\r': escaped('r'); break;
    case '\t': escaped('t'); break;
    default:
        if (uchar(c) < 0x20)
            unicodeEscape(char16_t(uchar(c)));
        else
            piece_[used_++] = c;
    }
}

void JsonWriter::pair(char16_t high, char16_t low)
{
    const char32_t c = QChar::surrogateToUcs4(high, low);
    char* out = piece_.data() + used_;
    out[0] = char(0xF0 | (c >> 18));
    out[1] = char(0x80 | ((c >> 12) & 0x3F));
    out[2] = char(0x80 | ((c >> 6) & 0x3F));
    out[3] = char(0x80 | (c & 0x3F));
    used_ += 4;
}

void JsonWriter::value(QStringView text)
{
    room();
    piece_[used_++] = '"';
    const char16_t* unit = text.utf16();
    const char16_t* const end = unit + text.size();
    while (unit != end) {
        room();
        const char16_t u = *unit++;
        char* out = piece_.data() + used_;
        if (u < 0x80) {
            ascii(char(u));
        } else if (u < 0x800) {
            out[0] = char(0xC0 | (u >> 6));
            out[1] = char(0x80 | (u & 0x3F));
            used_ += 2;
        } else if (QChar::isHighSurrogate(u) && unit != end && QChar::isLowSurrogate(*unit)) {
            pair(u, *unit++);
        } else if (QChar::isSurrogate(u)) {
            unicodeEscape(u);
        } else {
            out[0] = char(0xE0 | (u >> 12));
            out[1] = char(0x80 | ((u >> 6) & 0x3F));
            out[2] = char(0x80 | (u & 0x3F));
            used_ += 3;
        }
    }
    room();
    piece_[used_++] = '"';
    flush();
}

void JsonWriter::raw(const char* text)
{
    std::fputs(text, out_);
}

void JsonWriter::value(qint64 number)
{
    const QByteArray text = QByteArray::number(number);
    std::fwrite(text.constData(), 1, size_t(text.size()), out_);
}

void JsonWriter::value(bool flag)
{
    raw(flag ? "true" : "false");
}

void JsonWriter::object(qsizetype count, const std::function<QString(qsizetype)>& keyAt,
                        const std::function<void(qsizetype)>& writeAt)
{
    // Each member is sorted by its key's first four UTF-16 code units, packed into one number
    // so that comparing numbers compares them (a shorter key padded with zeros); only members
    // whose first four units agree compare their keys in full. With millions of members the
    // keys lie all over memory, and reaching them at every comparison would cost most of the
    // time. QString::compare compares code units, as QJsonObject orders its keys.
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
        order.push_back({prefixOf(keyAt(i)), i});
    const auto sameKey = [&](const SortKey& a, const SortKey& b) {
        return a.prefix == b.prefix && keyAt(a.index) == keyAt(b.index);
    };
    // Members of one key stay in the order they were set: the index decides between them.
    std::sort(order.begin(), order.end(), [&](const SortKey& a, const SortKey& b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        const int byKey = QString::compare(keyAt(a.index), keyAt(b.index), Qt::CaseSensitive);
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
        value(keyAt(order[i].index));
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
