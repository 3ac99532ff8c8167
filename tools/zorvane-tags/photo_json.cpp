#include "TagsJson.h"

#include "metadata/photo/ExifInfo.h"

#include <QJsonObject>
#include <exception>

namespace {

// JSON objects sort their keys, so the dictionary's own order is not shown here.
QJsonObject dictJson(const metadata::TagDict& dict)
{
    QJsonObject object;
    for (int i = 0; i < dict.count(); ++i)
        object.insert(dict.key(i), dict.valueAt(i));
    return object;
}

} // namespace

QJsonValue photoJson(const QString& path)
{
    metadata::ExifInfo info;
    QJsonObject photo;
    try {
        info.ProcessFile(path);
    } catch (const std::exception& e) {
        // A reader failure is reported with what was read before it.
        photo.insert(QStringLiteral("exception"), QString::fromLocal8Bit(e.what()));
    }
    photo.insert(QStringLiteral("exifError"), info.ExifError);
    photo.insert(QStringLiteral("iptcError"), info.IPTCError);
    photo.insert(QStringLiteral("exif"), dictJson(info.ExifDict));
    photo.insert(QStringLiteral("iptc"), dictJson(info.IPTCDict));
    photo.insert(QStringLiteral("xmpBytes"), static_cast<qint64>(info.XMPMetadata.size()));
    return photo;
}
