/*
 * Reads one file's photo tags with ExifInfo and writes them as one JSON object of error texts,
 * both tag dictionaries and the XMP size, adding an exception member when ProcessFile threw;
 * whatever was read before the throw is still written.
 */
#include "TagsJson.h"

#include "metadata/photo/ExifInfo.h"

#include <exception>

namespace {

// JSON objects sort their keys, so the dictionary's own order is not shown here.
void writeDict(JsonWriter& json, const metadata::TagDict& dict)
{
    json.object(
        dict.count(), [&](qsizetype i) { return dict.key(int(i)); },
        [&](qsizetype i) { json.value(dict.valueAt(int(i))); });
}

} // namespace

bool writePhoto(JsonWriter& json, const QByteArray& path, QString* exception, int* readError)
{
    metadata::ExifInfo info;
    bool failed = false;
    try {
        info.ProcessFile(path);
    } catch (const std::exception& e) {
        failed = true;
        *exception = QString::fromLocal8Bit(e.what());
    }
    *readError = info.readError();
    std::vector<JsonWriter::Member> members{
        {QStringLiteral("exifError"), [&] { json.value(info.ExifError); }},
        {QStringLiteral("iptcError"), [&] { json.value(info.IPTCError); }},
        {QStringLiteral("exif"), [&] { writeDict(json, info.ExifDict); }},
        {QStringLiteral("iptc"), [&] { writeDict(json, info.IPTCDict); }},
        {QStringLiteral("xmpBytes"), [&] { json.value(qint64(info.XMPMetadata.size())); }},
    };
    // Without a throw, *exception is left untouched and no member names it.
    if (failed)
        members.push_back({QStringLiteral("exception"), [&] { json.value(*exception); }});
    json.object(members);
    return !failed;
}
