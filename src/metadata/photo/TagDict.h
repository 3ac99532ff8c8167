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
    // The longest value text the dictionaries hold, in characters. A longer text keeps its
    // first kLongestText characters followed by kCutMark: no name has room for more, and
    // without a bound one hostile value grows into a text many times the file's size.
    static constexpr qsizetype kLongestText = 64 * 1024;
    static constexpr char kCutMark[] = "...";
    // Cuts text to the longest a value holds; the cut text gets a buffer of its own size, so
    // what is cut off is freed. A text cut already stays as it is.
    static void cutLongText(QString& text);
    // The text as a value holds it, in a buffer of its own size: cut as cutLongText cuts it.
    static QString cutText(QStringView text);
    // The cut mark alone: the text of a value that the file's budget of value text has no
    // room for. A literal (kCutMark): every value cut to the mark takes it without an
    // allocation.
    static QString cutMark() { return QStringLiteral("..."); }
    // The bytes of a longer string that its text needs: the text of this many bytes is
    // longer than a value holds, whether they read as UTF-8 (three bytes a character at
    // most, with one sequence cut off at the end) or as Latin-1.
    static constexpr qsizetype kTextBytes = 3 * (kLongestText + 2);
    // The text of bytes as a value holds it: UTF-8 when they are valid UTF-8, else Latin-1,
    // cut like every value text. complete is false when bytes are only the first kTextBytes
    // (or more) of a longer string: their text is cut in any case, and whether it is UTF-8
    // is judged on them, a sequence cut off at their end included.
    static QString cutTextFromBytes(const QByteArray& bytes, bool complete);
    // True when text is longer than a value holds: whatever is appended to it is cut off.
    static bool isCut(const QString& text) { return text.size() > kLongestText; }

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
    // text: only the first kHexBytesShown bytes are spelled out.
    static QString hexText(const QByteArray& bytes);
    // The length of hexText of count bytes.
    static qsizetype hexTextLength(qsizetype count);
    static constexpr qsizetype kHexBytesShown = (kLongestText - 2) / 2;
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
