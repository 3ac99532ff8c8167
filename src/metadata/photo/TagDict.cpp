#include "metadata/photo/TagDict.h"

namespace metadata {

QString TagDict::value(const QString& key, const QString& fallback) const
{
    const auto it = index_.constFind(key.toCaseFolded());
    return it == index_.constEnd() ? fallback : values_.at(*it);
}

void TagDict::set(const QString& key, const QString& value)
{
    const QString folded = key.toCaseFolded();
    const auto it = index_.constFind(folded);
    if (it != index_.constEnd()) {
        values_[*it] = value;
        return;
    }
    index_.insert(folded, keys_.size());
    keys_.append(key);
    values_.append(value);
}

QString& TagDict::valueRef(const QString& key)
{
    return values_[index_.value(key.toCaseFolded())];
}

void TagDict::remove(const QString& key)
{
    const auto it = index_.constFind(key.toCaseFolded());
    if (it == index_.constEnd())
        return;
    const qsizetype at = *it;
    keys_.removeAt(at);
    values_.removeAt(at);
    index_.clear();
    for (qsizetype i = 0; i < keys_.size(); ++i)
        index_.insert(keys_.at(i).toCaseFolded(), i);
}

void TagDict::clear()
{
    keys_.clear();
    values_.clear();
    index_.clear();
}

} // namespace metadata
