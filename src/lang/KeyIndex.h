#pragma once
// An index from caption key to the first list entry that holds it, for the lookups that
// compare keys without regard to case. Scanning the list on every lookup costs microseconds
// once a language is loaded, and windows ask for hundreds of captions at a time.
//
// The index keeps a shared copy of the list it was built from. Any change of the list
// detaches it from that copy (copy on write), so comparing the two lists' data tells whether
// the index still describes the list; the next lookup after a change builds it again.

#include <QString>
#include <QStringList>

#include <functional>
#include <unordered_map>

namespace lang {

// Keys are ASCII in practice; other characters take Qt's case folding.
inline char16_t foldCase(QChar c) noexcept
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return (u >= u'A' && u <= u'Z') ? static_cast<char16_t>(u + 32) : u;
    return c.toCaseFolded().unicode();
}

// True when the two texts are equal ignoring case.
inline bool equalFolded(QStringView a, QStringView b) noexcept
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && foldCase(a[i]) != foldCase(b[i]))
            return false;
    }
    return true;
}

struct FoldedHash {
    size_t operator()(const QString& key) const noexcept
    {
        // FNV-1a: keys differ mostly in their last characters ("MSG_FILTER1", "MSG_FILTER12").
        size_t hash = 14695981039346656037ull;
        for (QChar c : key)
            hash = (hash ^ foldCase(c)) * 1099511628211ull;
        return hash;
    }
};

struct FoldedEqual {
    bool operator()(const QString& a, const QString& b) const noexcept { return equalFolded(a, b); }
};

class KeyIndex {
public:
    // `keyOf` gives the key an entry holds, or a null QString for an entry that holds none.
    explicit KeyIndex(std::function<QString(const QString&)> keyOf) : keyOf_(std::move(keyOf)) {}

    // Index in `list` of the first entry whose key equals `key` ignoring case; -1 when none.
    qsizetype find(const QStringList& list, const QString& key)
    {
        if (list.isEmpty())
            return -1;
        if (builtFrom_.constData() != list.constData() || builtFrom_.size() != list.size())
            build(list);
        const auto found = first_.find(key);
        return found == first_.end() ? -1 : found->second;
    }

private:
    void build(const QStringList& list)
    {
        builtFrom_ = list;
        first_.clear();
        for (qsizetype i = 0; i < list.size(); ++i) {
            QString key = keyOf_(list.at(i));
            if (!key.isNull())
                first_.emplace(std::move(key), i); // keeps the first entry of a key
        }
    }

    std::function<QString(const QString&)> keyOf_;
    QStringList builtFrom_;
    std::unordered_map<QString, qsizetype, FoldedHash, FoldedEqual> first_;
};

} // namespace lang
