/*
 * Keeps tag entries in a list in the order they were first set, with a hash from each case-folded
 * key to its list index. Lookups therefore ignore case, while the list keeps the first spelling.
 * set, value and remove all find entries through that hash.
 */
#include "metadata/audio/AudioTagDictionary.h"

#include "metadata/stream/ValueText.h"

namespace metadata {

QString AudioTagDictionary::key(int index) const
{
    if (index < 0 || index >= entries_.size())
        return {};
    return entries_.at(index).first;
}

QVariant AudioTagDictionary::value(const QString& key) const
{
    return value(key, QVariant());
}

QVariant AudioTagDictionary::value(const QString& key, const QVariant& fallback) const
{
    // Folding the key first makes "TITLE" and "Title" find the same entry.
    const auto it = index_.constFind(fold(key));
    return it == index_.cend() ? fallback : entries_.at(*it).second;
}

void AudioTagDictionary::set(const QString& key, const QVariant& value)
{
    const QString folded = fold(key);
    const auto it = index_.constFind(folded);
    if (it != index_.cend()) {
        entries_[*it].second = value;
        return;
    }
    // The index is taken before the append, so it equals the new entry's position.
    index_.insert(folded, static_cast<int>(entries_.size()));
    entries_.append({key, value});
}

void AudioTagDictionary::remove(const QString& key)
{
    const auto it = index_.constFind(fold(key));
    if (it == index_.cend())
        return;
    // removeAt shifts every later entry down by one, so the whole hash is rebuilt from the list
    // rather than patched.
    entries_.removeAt(*it);
    index_.clear();
    for (int i = 0; i < entries_.size(); ++i)
        index_.insert(fold(entries_.at(i).first), i);
}

QString AudioTagDictionary::valueText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QByteArray:
        return ValueText::fromBytes(value.toByteArray());
    case QMetaType::QVariantList: {
        QString joined;
        for (const QVariant& element : value.toList()) {
            joined += valueText(element);
            if (ValueText::isCut(joined))
                break;
        }
        ValueText::cutLongText(joined);
        return joined;
    }
    default:
        return value.toString();
    }
}

} // namespace metadata
