#pragma once
// The dictionary behind ExifInfo's ExifDict and IPTCDict: text keys to text values, kept in
// the order the keys were first set, with keys compared ignoring letter case. The photo-tag
// dialog lists the keys by index in this order and the rename engine takes the first key
// that matches its token, so the order is part of what callers see.

#include "metadata/stream/ValueText.h"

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
    QString valueAt(int index) const;
    // The index of key, or -1 when it is absent.
    qsizetype indexOf(const QString& key) const { return index_.value(CaseKey{key}, -1); }
    bool hasKey(const QString& key) const { return indexOf(key) >= 0; }
    // The value under key, or fallback when the key is absent.
    QString value(const QString& key, const QString& fallback = {}) const;
    // Sets the value; a new key goes to the end, a known key keeps its place and spelling.
    void set(const QString& key, const QString& value);
    // Adds a new key with the value, or with the value hexText(bytes), made when asked (only
    // the bytes that text shows are kept); one look-up. False, and nothing changed, when the
    // key is present already.
    bool add(const QString& key, const QString& value);
    bool addHex(const QString& key, const QByteArray& bytes);
    // The stored value at index (0 .. count() - 1) itself, for appending in place.
    QString& valueRefAt(qsizetype index);
    // True when the value at index is held as hexText(bytes), not made yet.
    bool holdsHexOf(qsizetype index, const QByteArray& bytes) const;
    // The text "&h" and two upper-case hexadecimal digits per byte, cut like every value
    // text (ValueText.h): only the first kHexBytesShown bytes are spelled out.
    static QString hexText(const QByteArray& bytes);
    // The length of hexText of count bytes.
    static qsizetype hexTextLength(qsizetype count);
    static constexpr qsizetype kHexBytesShown = (ValueText::kLongestText - 2) / 2;
    // The bytes that hexText of a longer string needs: those it spells out and one more, which
    // tells that it is cut.
    static constexpr qsizetype kHexBytesKept = kHexBytesShown + 1;
    void remove(const QString& key);
    void clear();
    // Makes room for count more keys at once, so a directory of many tags does not grow the
    // index step by step.
    void reserveMore(qsizetype count) { index_.reserve(index_.size() + count); }

    // A value as held: its text, or the bytes whose hexadecimal text it is, made when asked.
    // Public only so that the declaration after the class can tell its list how it moves.
    struct Value {
        QString text;
        QByteArray hexOf; // with pending: the bytes whose hexadecimal text the value is
        bool pending = false;
    };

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
    // The index of key, added at the end with an empty value when it is new: one look-up.
    // isNew, when given, tells which.
    qsizetype slotOf(const QString& key, bool* isNew = nullptr);

    QList<QString> keys_;
    // Values move as their bytes when the list grows (Q_RELOCATABLE_TYPE below): a file of tens
    // of thousands of tags spent half its read moving them one by one.
    QList<Value> values_;
    QHash<CaseKey, qsizetype> index_;
};

} // namespace metadata

Q_DECLARE_TYPEINFO(metadata::TagDict::Value, Q_RELOCATABLE_TYPE);
