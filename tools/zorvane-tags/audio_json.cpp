/*
 * Turns one file's audio tags into JSON: readAudio reads into a heap AudioMetaData and keeps
 * either the object or a caught exception's text, with the system read error in both cases, and
 * writeAudio prints that result as one object. Each member is a lambda that writes its value when
 * the writer reaches its key. A result without tags prints only its exception; one with tags
 * prints the read's status, the named fields, every raw tag, comments, lyrics and picture
 * summaries.
 */
#include "TagsJson.h"

#include <exception>

using metadata::AudioMetaData;
using metadata::AudioMultiLanguageStringObject;

namespace {

// Language and Description are taken as bytes through ValueText::fromBytes; value is written as it
// is.
void writeStringObjects(JsonWriter& json, const QList<AudioMultiLanguageStringObject>& list)
{
    json.array(list.size(), [&](qsizetype i) {
        const AudioMultiLanguageStringObject& item = list.at(i);
        json.object({
            {QStringLiteral("language"), [&] { json.value(metadata::ValueText::fromBytes(item.Language)); }},
            {QStringLiteral("description"), [&] { json.value(metadata::ValueText::fromBytes(item.Description)); }},
            {QStringLiteral("value"), [&] { json.value(item.value); }},
        });
    });
}

void writeFields(JsonWriter& json, const AudioMetaData& tags)
{
    // text refers to the field inside tags, so the member lambda reads it as it is when called;
    // number copies the integer at once.
    const auto text = [&json](const QString& field) { return [&json, &field] { json.value(field); }; };
    const auto number = [&json](qint32 field) { return [&json, field] { json.value(field); }; };
    json.object({
        {QStringLiteral("Album"), text(tags.Album)},
        {QStringLiteral("AlbumArtist"), text(tags.AlbumArtist)},
        {QStringLiteral("Artist"), text(tags.Artist)},
        {QStringLiteral("BeatsPerMInute"), number(tags.BeatsPerMInute)},
        {QStringLiteral("Compilation"), [&] { json.value(tags.Compilation); }},
        {QStringLiteral("Composer"), text(tags.Composer)},
        {QStringLiteral("Copyright"), text(tags.Copyright)},
        {QStringLiteral("DiskCount"), number(tags.DiskCount)},
        {QStringLiteral("DiskNumber"), number(tags.DiskNumber)},
        {QStringLiteral("EncoderUsed"), text(tags.EncoderUsed)},
        {QStringLiteral("Genre"), text(tags.Genre)},
        {QStringLiteral("Grouping"), text(tags.Grouping)},
        {QStringLiteral("ModifiedBy"), text(tags.ModifiedBy)},
        {QStringLiteral("Publisher"), text(tags.Publisher)},
        {QStringLiteral("Title"), text(tags.Title)},
        {QStringLiteral("TrackCount"), number(tags.TrackCount)},
        {QStringLiteral("TrackNumber"), number(tags.TrackNumber)},
        {QStringLiteral("Year"), number(tags.Year)},
    });
}

} // namespace

std::optional<AudioRead> readAudio(const QByteArray& path)
{
    AudioRead read;
    read.tags = std::make_unique<AudioMetaData>();
    try {
        read.tags->Read(path);
        // ReadError is kept even on success, and main then reports it as a read the system
        // refused.
        read.readError = read.tags->ReadError;
    } catch (const std::exception& e) {
        // Taken before the reset below destroys the object that holds it.
        read.readError = read.tags->ReadError;
        // With tags gone, writeAudio writes only the exception.
        read.tags.reset();
        read.exception = QString::fromLocal8Bit(e.what());
        return read;
    }
    // A read that ends without AllTags means the file was not opened, and the caller then leaves
    // the audio member out.
    if (!read.tags->AllTags)
        return std::nullopt;
    return read;
}

void writeAudio(JsonWriter& json, const AudioRead& read)
{
    if (!read.tags) {
        json.object({{QStringLiteral("exception"), [&] { json.value(read.exception); }}});
        return;
    }
    const AudioMetaData& tags = *read.tags;
    // AllTags is non-null here: readAudio returns tags only when AllTags is set.
    const metadata::AudioTagDictionary& allTags = *tags.AllTags;
    json.object({
        {QStringLiteral("kind"), [&] { json.value(tags.MetaDataKind()); }},
        {QStringLiteral("tagType"), [&] { json.value(tags.TagType()); }},
        {QStringLiteral("tagVersion"), [&] { json.value(tags.TagVersion()); }},
        {QStringLiteral("error"), [&] { json.value(tags.Error); }},
        // A read whose walk ended at its bound, which may have left tags unread.
        {QStringLiteral("cutShort"), [&] { json.value(tags.cutShort()); }},
        // Pictures the read met and did not keep, for its budget: "pictures" lists the others.
        {QStringLiteral("picturesPassedOver"), [&] { json.value(tags.picturesPassedOver()); }},
        {QStringLiteral("fields"), [&] { writeFields(json, tags); }},
        {QStringLiteral("allTags"),
         [&] {
             json.object(
                 allTags.count(), [&](qsizetype i) { return allTags.key(int(i)); },
                 [&](qsizetype i) {
                     // The value is looked up again by the index's key, and valueText turns it
                     // into text.
                     json.value(metadata::AudioTagDictionary::valueText(allTags.value(allTags.key(int(i)))));
                 });
         }},
        {QStringLiteral("comments"), [&] { writeStringObjects(json, tags.Comments); }},
        {QStringLiteral("lyrics"), [&] { writeStringObjects(json, tags.Lyrics); }},
        {QStringLiteral("pictures"),
         [&] {
             // Only pictures kept in artwork appear here.
             json.array(tags.artwork.size(), [&](qsizetype i) {
                 const metadata::AudioPictureObject& picture = tags.artwork.at(i);
                 json.object({
                     {QStringLiteral("type"), [&] { json.value(picture.Type); }},
                     {QStringLiteral("description"), [&] { json.value(picture.Description); }},
                     {QStringLiteral("format"), [&] { json.value(picture.format); }},
                     {QStringLiteral("bytes"), [&] { json.value(qint64(picture.RAWPictureData.size())); }},
                 });
             });
         }},
    });
}
