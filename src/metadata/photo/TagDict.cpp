/*
 * Implements TagDict. keys_ and values_ are parallel lists in insertion order, and index_ maps a
 * key, compared ignoring case, to its position in both. A value from addHex holds only its kept
 * bytes until text is asked for: valueAt builds that text on every call without storing it, while
 * valueRefAt builds it once and stores it. remove shifts later positions, so it rebuilds the whole
 * index.
 */
#include "metadata/photo/TagDict.h"

namespace metadata {

size_t qHash(const TagDict::CaseKey& key, size_t seed) noexcept
{
    size_t h = seed;
    for (QChar c : key.text) {
        const char16_t u = c.unicode();
        // Tag names are ASCII: fold those without the Unicode tables.
        h = h * 31 + (u < 0x80 ? (u >= 'A' && u <= 'Z' ? u + 32 : u) : c.toCaseFolded().unicode());
    }
    return h;
}

qsizetype TagDict::hexTextLength(qsizetype count)
{
    // For example, 3 bytes give "&h" and six digits, 8 characters. hexText fills an uninitialized
    // string of this length, so the two must agree exactly.
    return count > kHexBytesShown ? ValueText::kLongestCutText : 2 + 2 * count;
}

QString TagDict::hexText(const QByteArray& bytes)
{
    const qsizetype shown = qMin(bytes.size(), kHexBytesShown);
    QString text(hexTextLength(bytes.size()), Qt::Uninitialized);
    static const char kDigits[] = "0123456789ABCDEF";
    QChar* out = text.data();
    *out++ = QLatin1Char('&');
    *out++ = QLatin1Char('h');
    for (const char c : QByteArrayView(bytes).first(shown)) {
        *out++ = QLatin1Char(kDigits[uchar(c) >> 4]);
        *out++ = QLatin1Char(kDigits[uchar(c) & 0xF]);
    }
    if (shown < bytes.size()) {
        for (const char* c = ValueText::kCutMark; *c; ++c)
            *out++ = QLatin1Char(*c);
    }
    return text;
}

QString TagDict::valueAt(int index) const
{
    if (index < 0 || index >= values_.size())
        return {};
    const Value& v = values_.at(index);
    // The text made for a pending value is not kept, so each call rebuilds it.
    return v.pending ? hexText(v.hexOf) : v.text;
}

QString TagDict::value(const QString& key, const QString& fallback) const
{
    const qsizetype at = indexOf(key);
    return at < 0 ? fallback : valueAt(static_cast<int>(at));
}

qsizetype TagDict::slotOf(const QString& key, bool* isNew)
{
    const qsizetype before = index_.size();
    // operator[] inserts a new key with a zero slot; the change in size is what tells a new key,
    // so one look-up serves both cases.
    qsizetype& at = index_[CaseKey{key}];
    const bool added = index_.size() != before;
    if (added) {
        at = keys_.size();
        keys_.append(key);
        values_.append(Value{});
    }
    if (isNew)
        *isNew = added;
    return at;
}

void TagDict::set(const QString& key, const QString& value)
{
    values_[slotOf(key)] = Value{value, {}, false};
}

bool TagDict::add(const QString& key, const QString& value)
{
    bool isNew = false;
    const qsizetype at = slotOf(key, &isNew);
    // A present key keeps its value; only set overwrites one.
    if (isNew)
        values_[at].text = value;
    return isNew;
}

bool TagDict::addHex(const QString& key, const QByteArray& bytes)
{
    bool isNew = false;
    const qsizetype at = slotOf(key, &isNew);
    if (isNew)
        values_[at] = Value{QString(), bytes.left(kHexBytesKept), true};
    return isNew;
}

QString& TagDict::valueRefAt(qsizetype index)
{
    Value& v = values_[index];
    // Once made here, the text replaces the bytes, so appends in place work on plain text.
    if (v.pending) {
        v.text = hexText(v.hexOf);
        v.hexOf.clear();
        v.pending = false;
    }
    return v.text;
}

bool TagDict::holdsHexOf(qsizetype index, const QByteArray& bytes) const
{
    // Equal kept bytes give equal texts, whatever follows them.
    const Value& v = values_.at(index);
    // A value whose text has been made no longer compares as bytes and gives false.
    return v.pending && QByteArrayView(v.hexOf) == QByteArrayView(bytes).first(qMin(bytes.size(), kHexBytesKept));
}

void TagDict::remove(const QString& key)
{
    const qsizetype at = indexOf(key);
    if (at < 0)
        return;
    keys_.removeAt(at);
    values_.removeAt(at);
    // Removing shifts every later position down by one, so the index is rebuilt from keys_.
    index_.clear();
    for (qsizetype i = 0; i < keys_.size(); ++i)
        index_.insert(CaseKey{keys_.at(i)}, i);
}

void TagDict::clear()
{
    keys_.clear();
    values_.clear();
    index_.clear();
}

} // namespace metadata
