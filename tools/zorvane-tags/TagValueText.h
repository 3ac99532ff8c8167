#pragma once
// The text of an audio tag value in the JSON text of zorvane-tags: what
// AudioTagDictionary::valueText gives the value, written as it is made. Raw bytes are text as
// the readers take bytes (UTF-8 when they are valid UTF-8, else Latin-1, one character per
// byte), a list is the texts of its elements one after another, anything else is its QVariant
// text. A cover's bytes in AllTags are tens of megabytes, which are never held again as text.

#include "JsonWriter.h"

#include <QByteArray>
#include <QVariant>

// One JSON string of the bytes' text.
void writeBytesText(JsonWriter& json, const QByteArray& bytes);
// One JSON string of the value's text.
void writeValueText(JsonWriter& json, const QVariant& value);
