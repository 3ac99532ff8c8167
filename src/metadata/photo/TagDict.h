#pragma once
// The dictionary behind ExifInfo's ExifDict and IPTCDict: text keys to text values, kept in
// the order the keys were first set, with keys compared ignoring letter case. The photo-tag
// dialog lists the keys by index in this order and the rename engine takes the first key
// that matches its token, so the order is part of what callers see.

#include <QHash>
#include <QList>
#include <QString>

namespace metadata {

class TagDict {
public:
    int count() const { return static_cast<int>(keys_.size()); }
    bool isEmpty() const { return keys_.isEmpty(); }
    // The key at index 0 .. count() - 1, spelled as it was first set.
    QString key(int index) const { return keys_.value(index); }
    QString valueAt(int index) const { return values_.value(index); }
    bool hasKey(const QString& key) const { return index_.contains(key.toCaseFolded()); }
    // The value under key, or fallback when the key is absent.
    QString value(const QString& key, const QString& fallback = {}) const;
    // Sets the value; a new key goes to the end, a known key keeps its place and spelling.
    void set(const QString& key, const QString& value);
    // The stored value itself, for appending in place; the key must be present.
    QString& valueRef(const QString& key);
    void remove(const QString& key);
    void clear();

private:
    QList<QString> keys_;
    QList<QString> values_;
    QHash<QString, qsizetype> index_;  // case-folded key to its index
};

} // namespace metadata
