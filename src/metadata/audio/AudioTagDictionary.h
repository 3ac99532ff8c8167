#pragma once
// The dictionary behind AudioMetaData::AllTags: tag id to value, keys compared ignoring case,
// kept in the order they were first set (the audio-tag dialog lists them and the rename engine
// searches them in that order). Setting an existing key replaces its value in place and keeps
// the key's first spelling.
//
// Values are QVariants: a QByteArray for raw bytes (ID3v2 frame payloads, ASF byte arrays), a
// QString for decoded text, a QVariantList where several payloads share one id (the writer's
// comment, lyrics and picture lists).

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <utility>

namespace metadata {

class AudioTagDictionary {
public:
    int count() const { return static_cast<int>(entries_.size()); }
    bool isEmpty() const { return entries_.isEmpty(); }
    // Key by index, 0 to count() - 1; the empty text outside that range.
    QString key(int index) const;
    bool hasKey(const QString& key) const { return index_.contains(fold(key)); }
    // The value, or an invalid QVariant when the key is missing.
    QVariant value(const QString& key) const;
    QVariant value(const QString& key, const QVariant& fallback) const;
    void set(const QString& key, const QVariant& value);
    void remove(const QString& key);

    // The text a tag token takes from a value: decoded text as it is, raw bytes through
    // ValueText::fromBytes, a list as the texts of its elements joined with no
    // separator; cut, like every value text, to the longest a value text holds.
    static QString valueText(const QVariant& value);

private:
    static QString fold(const QString& key) { return key.toCaseFolded(); }
    QList<std::pair<QString, QVariant>> entries_;
    QHash<QString, int> index_;
};

} // namespace metadata
