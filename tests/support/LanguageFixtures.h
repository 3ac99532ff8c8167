#pragma once
// Language files written by the tests: a document is a header with an optional file version
// followed by language groups, each holding its items as given.

#include <QByteArray>

namespace testsupport {

inline QByteArray languageGroup(const QByteArray& code, const QByteArray& name, const QByteArray& items)
{
    return "<LANGUAGE_GROUP xml:lang=\"" + code + "\">\n<LANGUAGE_NAME>" + name + "</LANGUAGE_NAME>\n"
           "<TRANSLATION_SOURCE>Human</TRANSLATION_SOURCE>\n<TRANSLATION_ITEMS>" + items +
           "</TRANSLATION_ITEMS>\n</LANGUAGE_GROUP>\n";
}

// A null version leaves the version tag out.
inline QByteArray languageDocument(const QByteArray& version, const QByteArray& groups)
{
    QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XML_DIZ_INFO>\n<LOCALIZATION_FILE_INFO>\n";
    if (!version.isNull())
        head += "<LOCALIZATION_FILE_VERSION>" + version + "</LOCALIZATION_FILE_VERSION>\n";
    return head + "</LOCALIZATION_FILE_INFO>\n</XML_DIZ_INFO>\n" + groups;
}

} // namespace testsupport
