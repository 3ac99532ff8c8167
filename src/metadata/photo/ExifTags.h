#pragma once
// The Exif tag dictionary: the 87 tag numbers that have names, and which text each keeps.
// The names are the photo tag tokens users type in "Photo tags" filters, spelled exactly
// as the dictionary has always spelled them ("SubsecTime" beside "SubSecTimeOriginal",
// "ISOSpeedRating", "ImageLength").

#include <QString>
#include <QtGlobal>

namespace metadata::exiftags {

enum class TagText {
    Default,       // the text the directory entry gave
    Value,         // the value text of ExifValueTexts
    RawBytes,      // the undefined-type bytes as text (version tags)
    Xmp,           // "See XMPMetadata property"; the bytes go to XMPMetadata
    NotInterpreted,// "===== IFD Not Interpreted ====="
    ExifOffset,    // the default text; the Exif sub-directory is walked
};

struct Tag {
    quint16 number;
    const char* name;
    TagText text;
};

// The row of a tag number, or nullptr for a number the dictionary does not know.
const Tag* find(quint16 number);
// "Unknown(" + the number in upper-case hexadecimal without leading zeros + ")".
QString unknownName(quint16 number);
// Every row, in tag-number order, and how many there are.
const Tag* all();
int count();

} // namespace metadata::exiftags
