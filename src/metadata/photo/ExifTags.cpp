// The Exif tag dictionary, the naming of each directory entry (SpecificTagProcess) and the
// walk of the Exif sub-directory that IFD0's tag 0x8769 points to. The sub-directory's own
// next-directory link, the GPS directory (0x8825) and the interoperability directory
// (0xA005) are not followed. A sub-directory is walked once per file and nesting stops at
// ExifInfo's depth cap, so an offset that leads back into a walked directory ends there and
// the enclosing directory goes on with its next entry.

// One allocation per concatenated debug line, not one per piece.
#define QT_USE_QSTRINGBUILDER

#include "metadata/photo/ExifTags.h"

#include "metadata/photo/ExifInfo.h"
#include "metadata/photo/ExifValueTexts.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace metadata {
namespace exiftags {
namespace {

using T = TagText;

constexpr Tag kTags[] = {
    {254, "NewSubFileType", T::Value},
    {256, "ImageWidth", T::Default},
    {257, "ImageLength", T::Default},
    {258, "BitsPerSample", T::Default},
    {259, "Compression", T::Value},
    {262, "PhotometricInterpretation", T::Value},
    {270, "ImageDescription", T::Default},
    {271, "Make", T::Default},
    {272, "Model", T::Default},
    {273, "StripOffsets", T::Default},
    {274, "Orientation", T::Value},
    {277, "SamplesPerPixel", T::Value},
    {278, "RowsPerStrip", T::Default},
    {279, "StripByteCounts", T::Default},
    {282, "XResolution", T::Value},
    {283, "YResolution", T::Value},
    {284, "PlanarConfiguration", T::Value},
    {296, "ResolutionUnit", T::Value},
    {305, "Software", T::Default},
    {306, "DateTime", T::Default},
    {315, "Artist", T::Default},
    {317, "Predictor", T::Value},
    {318, "WhitePoint", T::Default},
    {319, "PrimaryChromaticities", T::Default},
    {529, "YCbCrCoefficients", T::Default},
    {531, "YCbCrPositioning", T::Value},
    {532, "ReferenceBlackWhite", T::Default},
    {700, "XMP", T::Xmp},
    {33432, "Copyright", T::Default},
    {33434, "ExposureTime", T::Value},
    {33437, "FNumber", T::Value},
    {33723, "IPTC metadata", T::Default},
    {34377, "Photoshop Image Resource Blocks", T::Default},
    {34665, "ExifOffset", T::ExifOffset},
    {34850, "ExposureProgram", T::Value},
    {34855, "ISOSpeedRating", T::Value},
    {36864, "ExifVersion", T::RawBytes},
    {36867, "DateTimeOriginal", T::Default},
    {36868, "DateTimeDigitized", T::Default},
    {37121, "ComponentsConfiguration", T::Value},
    {37122, "CompressedBitsPerPixel", T::Value},
    {37377, "ShutterSpeedValue", T::Value},
    {37378, "ApertureValue", T::Value},
    {37379, "BrightnessValue", T::Value},
    {37380, "ExposureBiasValue", T::Value},
    {37381, "MaxApertureValue", T::Value},
    {37382, "SubjectDistance", T::Value},
    {37383, "MeteringMode", T::Value},
    {37384, "LightSource", T::Value},
    {37385, "Flash", T::Value},
    {37386, "FocalLength", T::Value},
    {37500, "MakerNote", T::Default},
    {37510, "UserComment", T::Default},
    {37520, "SubsecTime", T::Default},
    {37521, "SubSecTimeOriginal", T::Default},
    {37522, "SubsecTimeDigitized", T::Default},
    {40091, "Title", T::Default},
    {40092, "Comments", T::Default},
    {40093, "Author", T::Default},
    {40094, "Keywords", T::Default},
    {40095, "Subject", T::Default},
    {40960, "FlashPixVersion", T::RawBytes},
    {40961, "ColorSpace", T::Value},
    {40962, "ExifImageWidth", T::Default},
    {40963, "ExifImageHeight", T::Default},
    {40964, "RelatedSoundFile", T::Default},
    {40965, "ExifInteroperability", T::NotInterpreted},
    {41486, "FocalPlaneXResolution", T::Value},
    {41487, "FocalPlaneYResolution", T::Value},
    {41488, "FocalPlaneResolutionUnit", T::Value},
    {41493, "ExposureIndex", T::Default},
    {41495, "SensingMethod", T::Value},
    {41728, "FileSource", T::Value},
    {41729, "SceneType", T::Value},
    {41730, "CFAPattern", T::Default},
    {41985, "CustomRendered", T::Value},
    {41986, "ExposureMode", T::Value},
    {41987, "WhiteBalance", T::Value},
    {41988, "DigitalZoomRatio", T::Value},
    {41989, "FocalLength35mmFilm", T::Default},
    {41990, "SceneCaptureType", T::Value},
    {41991, "GainControl", T::Value},
    {41992, "Contrast", T::Value},
    {41993, "Saturation", T::Value},
    {41994, "Sharpness", T::Value},
    {41996, "SubjectDistanceRange", T::Value},
    {50341, "PrintIM", T::Default},
};

} // namespace

const Tag* find(quint16 number)
{
    const auto it = std::lower_bound(std::begin(kTags), std::end(kTags), number,
                                     [](const Tag& t, quint16 n) { return t.number < n; });
    return (it != std::end(kTags) && it->number == number) ? it : nullptr;
}

QString unknownName(quint16 number)
{
    // Made in one piece: a file of tens of thousands of unknown tags names every one.
    static const char kDigits[] = "0123456789ABCDEF";
    char text[16] = "Unknown(";
    int at = 8;
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
        const int digit = (number >> shift) & 0xF;
        if (digit != 0 || started || shift == 0) {
            text[at++] = kDigits[digit];
            started = true;
        }
    }
    text[at++] = ')';
    return QString::fromLatin1(text, at);
}

const Tag* all() { return kTags; }
int count() { return static_cast<int>(std::size(kTags)); }

} // namespace exiftags

void ExifInfo::SpecificTagProcess()
{
    using exiftags::TagText;
    TagName.clear();
    const exiftags::Tag* tag = exiftags::find(static_cast<quint16>(TagNo));
    if (!tag) {
        TagName = exiftags::unknownName(static_cast<quint16>(TagNo));
        return;
    }
    TagName = QLatin1String(tag->name);
    // Every text but the default one is made from the values here, so a value's text left
    // for later is made now, or not at all where the text is replaced.
    if (tag->text == TagText::Value)
        makePendingText();
    else if (tag->text != TagText::Default && tag->text != TagText::ExifOffset)
        hexPending_ = false;
    switch (tag->text) {
    case TagText::Default:
        break;
    case TagText::Value:
        // An entry without values keeps its (empty) text: there is nothing to word.
        if (TagComp > 0) {
            exiftags::ValueInput input;
            input.v = TagValue.value(0);
            input.d = TagBottom.value(0);
            input.t = TagString;
            input.raw = TagUndefined;
            input.count = TagComp;
            TagString = exiftags::valueText(TagName, input);
        }
        break;
    case TagText::RawBytes:
        // Only the start of a long value was read (ReadType): its text is cut in any case.
        if (!valueDropped_) {
            TagString = ValueText::fromBytes(TagUndefined, TagUndefined.size() < ValueText::kTextBytes);
            if (!takeText(TagString.size()))
                dropValue();
        }
        break;
    case TagText::Xmp:
        TagString = QStringLiteral("See XMPMetadata property");
        XMPMetadata = TagUndefined;
        break;
    case TagText::NotInterpreted:
        TagString = QStringLiteral("===== IFD Not Interpreted =====");
        break;
    case TagText::ExifOffset:
        walkExifSubIFD();
        break;
    }
}

void ExifInfo::walkExifSubIFD()
{
    ByteStream& in = *Instream;
    // Only an integer value can be an offset. A damaged entry of a text or fraction type
    // would otherwise send the walk into the TIFF header, and 0 points there too.
    const bool integerType = TagType == 1 || TagType == 3 || TagType == 4 || TagType == 6 || TagType == 8
                             || TagType == 9;
    if (!integerType || TagValue.isEmpty() || TagValue.first() == 0) {
        WriteDebug(QStringLiteral("---------- Exif SubIFD : no offset in an entry of type ")
                   + QString::number(TagType) + QStringLiteral(", not walked"));
        return;
    }
    // The offset is the first value as its 32-bit pattern.
    const double offset = TagValue.first();
    const bool whole = offset >= -2147483648.0 && offset < 4294967296.0 && offset == std::trunc(offset);
    const qint64 target = whole ? blockPosition(static_cast<quint32>(static_cast<qint64>(offset))) : -1;
    if (target < 0 || target >= in.length()) {
        WriteDebug(QStringLiteral("---------- Exif SubIFD : offset ") + numberText(offset)
                   + QStringLiteral(" lies outside the file, not walked"));
        return;
    }
    if (!startDirectory(target, QStringLiteral("Exif SubIFD")) || !enterNested("Exif SubIFD"))
        return;
    // The sub-directory's entries go through the same scratch; the offset entry itself is
    // stored afterwards under "ExifOffset" with its own text.
    EntryScratch entry = saveScratch();
    const qint64 back = in.position();
    in.setPosition(target);

    IncreaseDebugLevel(QStringLiteral("SubIFD"));
    WriteDebug(QStringLiteral("---------- Exif SubIFD : starts at byte ") + QString::number(in.position()));
    const qint64 count = takeEntries(in.readUInt16(), QStringLiteral("Exif SubIFD"));
    WriteDebug(QStringLiteral("---------- Exif SubIFD ") + QString::number(count) + QStringLiteral(" entries : start at byte ")
               + QString::number(in.position()));
    WriteDebug(QStringLiteral("TagNo(hex) # [Name] # Type * NoOf # Numerator(0) Denominator(0) # FormattedString"));
    for (qint64 i = 0; i < count; ++i)
        ProcessTag();
    WriteDebug(QStringLiteral("---------- Exif SubIFD : ends at byte ") + QString::number(in.position() - 1));
    DecreaseDebugLevel();
    WriteDebug(QStringLiteral("---------- Continuing with entries for IFD0"));

    in.setPosition(back);
    restoreScratch(std::move(entry));
    leaveNested();
}

} // namespace metadata
