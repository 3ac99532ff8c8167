/*
 * Writes a tag value's text as one JSON string built from parts: the public functions open and
 * close it, and the helpers add bytes as text, a list's elements back to back, or a QVariant's
 * text.
 */
#include "TagValueText.h"

#include <QUtf8StringView>

namespace {

void bytesTextPart(JsonWriter& json, const QByteArray& bytes)
{
    const QUtf8StringView utf8(bytes.constData(), bytes.size());
    // The lone byte 0xE9 is not valid UTF-8, so it becomes é.
    if (utf8.isValidUtf8())
        json.stringPart(utf8);
    else
        json.stringPart(QLatin1StringView(bytes.constData(), bytes.size()));
}

void valueTextPart(JsonWriter& json, const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QByteArray:
        bytesTextPart(json, value.toByteArray());
        break;
    case QMetaType::QVariantList:
        for (const QVariant& element : value.toList())
            valueTextPart(json, element);
        break;
    default:
        json.stringPart(value.toString());
    }
}

} // namespace

void writeBytesText(JsonWriter& json, const QByteArray& bytes)
{
    json.beginString();
    bytesTextPart(json, bytes);
    json.endString();
}

void writeValueText(JsonWriter& json, const QVariant& value)
{
    json.beginString();
    valueTextPart(json, value);
    json.endString();
}
