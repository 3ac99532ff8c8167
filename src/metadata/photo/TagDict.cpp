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

QString TagDict::value(const QString& key, const QString& fallback) const
{
    const qsizetype at = indexOf(key);
    return at < 0 ? fallback : values_.at(at);
}

void TagDict::set(const QString& key, const QString& value)
{
    const qsizetype at = indexOf(key);
    if (at >= 0) {
        values_[at] = value;
        return;
    }
    index_.insert(CaseKey{key}, keys_.size());
    keys_.append(key);
    values_.append(value);
}

void TagDict::remove(const QString& key)
{
    const qsizetype at = indexOf(key);
    if (at < 0)
        return;
    keys_.removeAt(at);
    values_.removeAt(at);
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
