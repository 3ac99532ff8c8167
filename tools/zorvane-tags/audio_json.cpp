#include "TagsJson.h"

#include "metadata/audio/AudioMetaData.h"

#include <QJsonArray>
#include <QJsonObject>
#include <exception>

using metadata::AudioMetaData;
using metadata::AudioMultiLanguageStringObject;

namespace {

QJsonArray stringObjects(const QList<AudioMultiLanguageStringObject>& list)
{
    QJsonArray array;
    for (const AudioMultiLanguageStringObject& item : list) {
        array.append(QJsonObject{
            {QStringLiteral("language"), AudioMetaData::BytesAsText(item.Language)},
            {QStringLiteral("description"), AudioMetaData::BytesAsText(item.Description)},
            {QStringLiteral("value"), item.value},
        });
    }
    return array;
}

} // namespace

// The audio reader's view of a file: null when the file could not be opened. A reader failure
// (such as memory running out) reads nothing, as in the rename filters: only the failure is
// reported.
QJsonValue audioJson(const QString& path)
{
    AudioMetaData tags;
    try {
        tags.Read(path);
    } catch (const std::exception& e) {
        return QJsonObject{{QStringLiteral("exception"), QString::fromLocal8Bit(e.what())}};
    }
    if (!tags.AllTags)
        return QJsonValue::Null;

    const QJsonObject fields{
        {QStringLiteral("Album"), tags.Album},
        {QStringLiteral("AlbumArtist"), tags.AlbumArtist},
        {QStringLiteral("Artist"), tags.Artist},
        {QStringLiteral("BeatsPerMInute"), tags.BeatsPerMInute},
        {QStringLiteral("Compilation"), tags.Compilation},
        {QStringLiteral("Composer"), tags.Composer},
        {QStringLiteral("Copyright"), tags.Copyright},
        {QStringLiteral("DiskCount"), tags.DiskCount},
        {QStringLiteral("DiskNumber"), tags.DiskNumber},
        {QStringLiteral("EncoderUsed"), tags.EncoderUsed},
        {QStringLiteral("Genre"), tags.Genre},
        {QStringLiteral("Grouping"), tags.Grouping},
        {QStringLiteral("ModifiedBy"), tags.ModifiedBy},
        {QStringLiteral("Publisher"), tags.Publisher},
        {QStringLiteral("Title"), tags.Title},
        {QStringLiteral("TrackCount"), tags.TrackCount},
        {QStringLiteral("TrackNumber"), tags.TrackNumber},
        {QStringLiteral("Year"), tags.Year},
    };

    QJsonObject allTags;
    for (int i = 0; i < tags.AllTags->count(); ++i) {
        const QString key = tags.AllTags->key(i);
        allTags.insert(key, metadata::AudioTagDictionary::valueText(tags.AllTags->value(key)));
    }

    QJsonArray pictures;
    for (const metadata::AudioPictureObject& picture : tags.artwork) {
        pictures.append(QJsonObject{
            {QStringLiteral("type"), picture.Type},
            {QStringLiteral("description"), picture.Description},
            {QStringLiteral("format"), picture.format},
            {QStringLiteral("bytes"), picture.RAWPictureData.size()},
        });
    }

    return QJsonObject{
        {QStringLiteral("kind"), tags.MetaDataKind()},
        {QStringLiteral("tagType"), tags.TagType()},
        {QStringLiteral("tagVersion"), tags.TagVersion()},
        {QStringLiteral("error"), tags.Error},
        {QStringLiteral("fields"), fields},
        {QStringLiteral("allTags"), allTags},
        {QStringLiteral("comments"), stringObjects(tags.Comments)},
        {QStringLiteral("lyrics"), stringObjects(tags.Lyrics)},
        {QStringLiteral("pictures"), pictures},
    };
}
