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
    // The index of key, or -1 when it is absent.
    qsizetype indexOf(const QString& key) const { return index_.value(CaseKey{key}, -1); }
    bool hasKey(const QString& key) const { return indexOf(key) >= 0; }
    // The value under key, or fallback when the key is absent.
    QString value(const QString& key, const QString& fallback = {}) const;
    // Sets the value; a new key goes to the end, a known key keeps its place and spelling.
    void set(const QString& key, const QString& value);
    // The stored value at index (0 .. count() - 1) itself, for appending in place.
    QString& valueRefAt(qsizetype index) { return values_[index]; }
    void remove(const QString& key);
    void clear();

private:
    // A key that hashes and compares ignoring case without building a folded copy.
    struct CaseKey {
        QString text;
        bool operator==(const CaseKey& other) const
        {
            return text.size() == other.text.size() && text.compare(other.text, Qt::CaseInsensitive) == 0;
        }
    };
    friend size_t qHash(const CaseKey& key, size_t seed) noexcept;

    QList<QString> keys_;
    QList<QString> values_;
    QHash<CaseKey, qsizetype> index_;
};

} // namespace metadata
