/*
 * Turns the first value of one Exif entry into its display text. valueText first computes the
 * quotient of numerator and denominator. It then looks the tag name up in rules(), a table of
 * lambdas for measured, APEX and bit-field values. Only a name without a rule is looked up in
 * enumTables(), which maps a code to a label and falls back per table, and a name in neither keeps
 * the entry's default text. Both tables are built once on first use and then only read, and every
 * text goes through the shared number helpers numberText and round.
 */
#include "metadata/photo/ExifValueTexts.h"

#include "metadata/photo/TagDict.h"

#include <QHash>
#include <QList>
#include <algorithm>
#include <cmath>
#include <functional>

namespace metadata::exiftags {
namespace {

// How enumText words a code that no label of its table matches.
enum class Fallback {
    NotKnown,    // N(v) + " Not Known"
    Unchanged,   // t
    Fixed,       // a fixed text
    SubFileType, // N(v) + the NewSubFileType sentence
};

// One code and its label; the label is UTF-8 and is decoded when returned.
struct Label {
    double code;
    const char* text;
};

// One tag's labels, searched in list order, and what to give when none match; fixed is read only
// under Fallback::Fixed.
struct EnumTable {
    QList<Label> labels;
    Fallback fallback;
    const char* fixed = nullptr;
};

// The tables as the dictionary has always worded them; the dash in the fluorescent light
// sources is U+2013, written here as its UTF-8 bytes.
const QHash<QString, EnumTable>& enumTables()
{
    // Keyed by the dictionary name that SpecificTagProcess stores in TagName, so a key must be
    // spelled exactly as in kTags to be found. A code is a double, so a signed and an unsigned
    // reading can both be listed, as ColorSpace does with -1 and 65535.
    static const QHash<QString, EnumTable> tables = {
        {QStringLiteral("NewSubFileType"), {{{0, "Main Image"}}, Fallback::SubFileType}},
        {QStringLiteral("Compression"),
         {{{1, "No Compression"},
           {2, "CCITT modified Hufmann RLE"},
           {3, "CCITT Group 3 fax encoding"},
           {4, "CCITT Group 4 fax encoding"},
           {5, "LZW"},
           {6, "JPEG 'old style'"},
           {7, "JPEG 'new style'"},
           {8, "Deflate ('Adobe style')'"},
           {9, "TIFF-F/FX std .. using ITU-T Rec.T.85 (~JBIG on B&W)"},
           {10, "TIFF-F/FX std .. using ITU-T Rec.T.43 (~JBIG on colour)"},
           {32773, "PackBits compression, aka Macintosh RLE"}},
          Fallback::NotKnown}},
        {QStringLiteral("PhotometricInterpretation"),
         {{{0, "WhiteIsZero"},
           {1, "BlackIsZero"},
           {2, "RGB"},
           {3, "Palette colour"},
           {4, "Transparency Mask"},
           {5, "Separated, usually CYMK"},
           {6, "YCbCr"},
           {8, "CIE L*a*b*"},
           {9, "CIE L*a*b* = ICC L*a*b*"},
           {10, "CIE L*a*b* = ITU L*a*b*"},
           {32803, "CFA (Color Filter Array)"},
           {34892, "LinearRaw"}},
          Fallback::NotKnown}},
        {QStringLiteral("Orientation"),
         {{{1, "Normal (0 deg)"},
           {2, "Mirrored"},
           {3, "Upsidedown"},
           {4, "Upsidedown Mirrored"},
           {5, "90 deg CW Mirrored"},
           {6, "90 deg CCW"},
           {7, "90 deg CCW Mirrored"},
           {8, "90 deg CW"}},
          Fallback::Unchanged}},
        {QStringLiteral("SamplesPerPixel"),
         {{{1, "1 e.g. bilevel, grayscale or palette colour"}, {3, "3 e.g. RGB"}}, Fallback::Unchanged}},
        {QStringLiteral("PlanarConfiguration"),
         {{{1, "Chunky, e.g. RGBRGB"}, {2, "Planar, one component per plane e.g. RRRR...GGGG...BBBB..."}},
          Fallback::NotKnown}},
        {QStringLiteral("ResolutionUnit"), {{{2, "inch"}, {3, "cm"}}, Fallback::NotKnown}},
        {QStringLiteral("Predictor"),
         {{{1, "No prediction scheme used before coding"},
           {2, "Horizontal differencing"},
           {3, "Floating Point Horizontal differencing"}},
          Fallback::NotKnown}},
        {QStringLiteral("YCbCrPositioning"), {{{1, "Centered"}, {2, "Co-sited"}}, Fallback::Unchanged}},
        {QStringLiteral("ExposureProgram"),
         {{{1, "Manual"},
           {2, "Normal"},
           {3, "Aperture Priority"},
           {4, "Shutter Priority"},
           {5, "Creative"},
           {6, "Action"},
           {7, "Portrait"},
           {8, "Landscape"}},
          Fallback::Fixed,
          "Not Defined"}},
        {QStringLiteral("MeteringMode"),
         {{{1, "Average"}, {2, "Center Weighted Average"}, {3, "Spot"}, {4, "MultiSpot"}, {5, "Pattern"}, {6, "Partial"}},
          Fallback::Fixed,
          "Unknown"}},
        {QStringLiteral("LightSource"),
         {{{0, "Auto"},
           {1, "Daylight"},
           {2, "Fluorescent"},
           {3, "Tungsten (incandescent light)"},
           {4, "Flash"},
           {9, "Fine weather"},
           {10, "Cloudy weather"},
           {11, "Shade"},
           {12, "Daylight fluorescent (D 5700 \xE2\x80\x93 7100K)"},
           {13, "Day white fluorescent (N 4600 \xE2\x80\x93 5400K)"},
           {14, "Cool white fluorescent (W 3900 \xE2\x80\x93 4500K)"},
           {15, "White fluorescent (WW 3200 \xE2\x80\x93 3700K)"},
           {17, "Standard light A"},
           {18, "Standard light B"},
           {19, "Standard light C"},
           {20, "D55"},
           {21, "D65"},
           {22, "D75"},
           {23, "D50"},
           {24, "ISO studio tungsten"}},
          Fallback::Fixed,
          "other light source"}},
        {QStringLiteral("ColorSpace"),
         {{{1, "sRGB"}, {-1, "Uncalibrated"}, {65535, "Uncalibrated"}}, Fallback::Fixed, "Unknown"}},
        {QStringLiteral("FocalPlaneResolutionUnit"), {{{2, "inch"}, {3, "cm"}}, Fallback::NotKnown}},
        {QStringLiteral("SensingMethod"),
         {{{1, "Not defined"},
           {2, "One-chip color area sensor"},
           {3, "Two-chip color area sensor"},
           {4, "Three-chip color area sensor"},
           {5, "Color sequential area sensor"},
           {7, "Trilinear sensor"},
           {8, "Color sequential linear sensor"}},
          Fallback::NotKnown}},
        {QStringLiteral("CustomRendered"), {{{0, "Normal"}, {1, "Custom"}}, Fallback::NotKnown}},
        {QStringLiteral("ExposureMode"), {{{0, "Auto"}, {1, "Manual"}, {2, "AutoBracket"}}, Fallback::NotKnown}},
        {QStringLiteral("WhiteBalance"), {{{0, "Auto"}, {1, "Manual"}}, Fallback::NotKnown}},
        {QStringLiteral("SceneCaptureType"),
         {{{0, "Standard"}, {1, "Landscape"}, {2, "Portrait"}, {3, "Night Scene"}}, Fallback::NotKnown}},
        {QStringLiteral("GainControl"),
         {{{0, "None"}, {1, "Low Gain Up"}, {2, "High Gain Up"}, {3, "Low Gain Down"}, {4, "High Gain Down"}},
          Fallback::NotKnown}},
        {QStringLiteral("Contrast"), {{{0, "Normal"}, {1, "Soft"}, {2, "Hard"}}, Fallback::NotKnown}},
        {QStringLiteral("Saturation"),
         {{{0, "Normal"}, {1, "Low Saturation"}, {2, "High Saturation"}}, Fallback::NotKnown}},
        {QStringLiteral("Sharpness"), {{{0, "Normal"}, {1, "Soft"}, {2, "Hard"}}, Fallback::NotKnown}},
        {QStringLiteral("SubjectDistanceRange"),
         {{{0, "Unknown"}, {1, "Macro"}, {2, "Close View"}, {3, "Distant View"}}, Fallback::NotKnown}},
    };
    return tables;
}

QString enumText(const EnumTable& table, const ValueInput& in)
{
    for (const Label& label : table.labels) {
        // Exact double comparison: a non-whole value such as 1.5 matches no label and takes the
        // fallback, and the first matching label wins.
        if (in.v == label.code)
            return QString::fromUtf8(label.text);
    }
    switch (table.fallback) {
    case Fallback::NotKnown:
        // Example: Compression 99 gives "99 Not Known".
        return numberText(in.v) + QStringLiteral(" Not Known");
    case Fallback::Unchanged:
        return in.t;
    case Fallback::Fixed:
        return QLatin1String(table.fixed);
    case Fallback::SubFileType:
        return numberText(in.v)
               + QStringLiteral(" - bit values indicate type of imagegenerally within a multi image file");
    }
    return in.t;
}

// The signed bit pattern of a flash value; values that are no 32-bit whole number read as 0.
qint32 flashBits(double v)
{
    // Written negated so that NaN also reads as 0, since every comparison with NaN is false;
    // inside the range the cast drops the fraction.
    if (!(v >= -2147483648.0 && v <= 2147483647.0))
        return 0;
    return static_cast<qint32>(v);
}

QString flashText(double v)
{
    const qint32 f = flashBits(v);
    // Every piece ends in a comma and this first one is always there, so the chop below always
    // removes exactly one comma. Example: 25 (0x19) has bit 0 set, bits 1-2 equal 0 and bits 3-4
    // equal 3, giving "Fired,Auto"; 16 gives "Did Not Fire,Compulsory".
    QString text = (f & 1) ? QStringLiteral("Fired,") : QStringLiteral("Did Not Fire,");
    // The field values 0 and 1 add nothing.
    switch ((f >> 1) & 3) {
    case 2: text += QStringLiteral("No Strobe Return,"); break;
    case 3: text += QStringLiteral("Strobe Return Detected,"); break;
    }
    switch ((f >> 3) & 3) {
    case 3: text += QStringLiteral("Auto,"); break;
    case 1:
    case 2: text += QStringLiteral("Compulsory,"); break;
    }
    if ((f >> 6) & 1)
        text += QStringLiteral("Red Eye,");
    text.chop(1);
    return text;
}

QString componentsText(const ValueInput& in)
{
    static const char* const kNames[] = {nullptr, "Y ", "Cb ", "Cr ", "R ", "G ", "B "};
    // Bytes past the end of raw count as 0 and add nothing; the text stops once it is
    // longer than a value text is kept.
    QString text;
    // A negative count reads as zero bytes, and no more bytes are read than raw holds. Example:
    // bytes 1, 2, 3, 0 with count 4 give "Y Cb Cr ", trailing space kept.
    const qsizetype end = qMin<qsizetype>(qMax(in.count, 0), in.raw.size());
    for (qsizetype i = 0; i < end && !ValueText::isCut(text); ++i) {
        const int byte = static_cast<uchar>(in.raw.at(i));
        if (byte >= 1 && byte <= 6)
            text += QLatin1String(kNames[byte]);
    }
    return text;
}

// EV texts of BrightnessValue and ExposureBiasValue.
QString evText(double q)
{
    // Example: 0.333 rounds to 0.33 and gives "+0.33EV"; -0.667 gives "-0.67EV"; exactly 0 gets no
    // sign and gives "0EV".
    const double b = round(q, 2);
    return (b > 0 ? QStringLiteral("+") : QString()) + numberText(b) + QStringLiteral("EV");
}

// The APEX aperture value x stands for the f-number sqrt(2)^x, so x = 5 gives 5.66 and "F5.66".
constexpr double kSqrt2 = 1.4142135623730951;

using Rule = std::function<QString(const ValueInput&, double q)>;

const QHash<QString, Rule>& rules()
{
    // Built once by an immediately called lambda on first use; C++ runs that static initialisation
    // once even with concurrent callers. Each rule gets the quotient q from valueText and tests d
    // itself where a zero denominator calls for the default text instead.
    static const QHash<QString, Rule> table = [] {
        QHash<QString, Rule> r;
        const Rule resolution = [](const ValueInput& in, double q) {
            // Example: 72/1 gives "72" and 300.4 gives "300"; with d 0 the entry's own text is
            // kept.
            return in.d != 0 ? numberText(round(q, 0)) : in.t;
        };
        r.insert(QStringLiteral("XResolution"), resolution);
        r.insert(QStringLiteral("YResolution"), resolution);
        r.insert(QStringLiteral("FocalPlaneXResolution"), resolution);
        r.insert(QStringLiteral("FocalPlaneYResolution"), resolution);
        r.insert(QStringLiteral("CompressedBitsPerPixel"),
                 [](const ValueInput& in, double q) { return in.d != 0 ? numberText(q) : in.t; });
        r.insert(QStringLiteral("SubjectDistance"), [](const ValueInput& in, double q) {
            return (in.d != 0 ? numberText(round(q, 2)) : in.t) + QStringLiteral("m");
        });
        r.insert(QStringLiteral("FocalLength"), [](const ValueInput& in, double q) {
            return (in.d != 0 ? numberText(round(q, 2)) : in.t) + QStringLiteral("mm");
        });
        r.insert(QStringLiteral("FNumber"), [](const ValueInput& in, double q) {
            // Example: 28/10 gives "F2.8"; a zero denominator keeps the default text after "? F".
            return in.d != 0 ? QStringLiteral("F") + numberText(round(q, 2)) : QStringLiteral("? F") + in.t;
        });
        r.insert(QStringLiteral("ExposureTime"), [](const ValueInput& in, double q) {
            if (in.d == 0)
                return QStringLiteral("? ") + in.t + QStringLiteral("sec");
            // Only the numerator decides: 1/250 stays a fraction, 10/2500 becomes 0.004.
            if (in.v == 1)
                return QStringLiteral("1/") + QString::number(in.d) + QStringLiteral("sec");
            // Example: 2/3 rounds to 0.667 and gives "0.667sec".
            return numberText(round(q, 3)) + QStringLiteral("sec");
        });
        r.insert(QStringLiteral("DigitalZoomRatio"), [](const ValueInput& in, double q) {
            // A zero denominator under a non-zero numerator gives the text of an infinite
            // or undefined quotient ("inf", "nan"): a text, never a failure.
            return in.v == 0 ? QStringLiteral("Digital Zoom Not Used") : numberText(round(q, 2));
        });
        r.insert(QStringLiteral("ISOSpeedRating"),
                 [](const ValueInput& in, double) { return QStringLiteral("ISO") + numberText(in.v); });
        r.insert(QStringLiteral("ShutterSpeedValue"), [](const ValueInput& in, double x) {
            if (in.d == 0)
                return QStringLiteral("? ") + in.t;
            // The APEX shutter speed x stands for 2^-x seconds. Above 1 it is shown as a
            // reciprocal, so 8 gives "1/256sec"; at or below 1 as seconds, so 1 gives "0.5sec" and
            // -2 gives "4sec".
            if (x > 1)
                return QStringLiteral("1/") + numberText(round(std::pow(2.0, x), 1)) + QStringLiteral("sec");
            return numberText(round(std::pow(2.0, -x), 1)) + QStringLiteral("sec");
        });
        r.insert(QStringLiteral("ApertureValue"), [](const ValueInput& in, double x) {
            return in.d != 0 ? QStringLiteral("F") + numberText(round(std::pow(kSqrt2, x), 2))
                             : QStringLiteral("? ") + in.t;
        });
        r.insert(QStringLiteral("MaxApertureValue"), [](const ValueInput& in, double x) {
            return in.d != 0 ? QStringLiteral("F") + numberText(round(std::pow(kSqrt2, x), 2))
                             : QStringLiteral("? F") + in.t;
        });
        r.insert(QStringLiteral("BrightnessValue"), [](const ValueInput& in, double x) {
            // The all-ones numerator of the signed rational means "unknown".
            if (in.v == -1)
                return QStringLiteral("Unknown");
            return in.d != 0 ? evText(x) : QStringLiteral("? ") + in.t + QStringLiteral("EV");
        });
        r.insert(QStringLiteral("ExposureBiasValue"), [](const ValueInput& in, double x) {
            return in.d != 0 ? evText(x) : QStringLiteral("? ") + in.t + QStringLiteral("EV");
        });
        r.insert(QStringLiteral("Flash"), [](const ValueInput& in, double) { return flashText(in.v); });
        r.insert(QStringLiteral("ComponentsConfiguration"),
                 [](const ValueInput& in, double) { return componentsText(in); });
        r.insert(QStringLiteral("FileSource"), [](const ValueInput& in, double) {
            // Matches either the numeric value or the default text "&h03" in any letter case.
            if (in.v == 3 || in.t.compare(QLatin1String("&h03"), Qt::CaseInsensitive) == 0)
                return QStringLiteral("Digital Still Camera");
            return in.t + QStringLiteral(" Not Known");
        });
        r.insert(QStringLiteral("SceneType"), [](const ValueInput& in, double) {
            if (in.v == 1 || in.t.compare(QLatin1String("&h01"), Qt::CaseInsensitive) == 0)
                return QStringLiteral("Directly Photographed");
            return in.t + QStringLiteral(" Not Known");
        });
        return r;
    }();
    return table;
}

} // namespace

// Builds the text in a stack buffer through writeNumberText and copies only the written characters
// into the QString.
QString numberText(double x)
{
    char16_t text[kLongestNumberText];
    return QString(reinterpret_cast<const QChar*>(text), writeNumberText(text, x));
}

int writeNumberText(char16_t* out, double x)
{
    // Whole numbers below 9e15 in magnitude are exact in a double and take the integer path, so
    // 72.0 gives "72" with no exponent.
    if (std::isfinite(x) && x == std::trunc(x) && std::fabs(x) < 9.0e15)
        return writeWholeNumber(out, static_cast<qint64>(x));  // -0 gives 0
    // Everything else, infinities and NaN included, uses 15 significant digits, which drops
    // trailing zeros; the text is cut to kLongestNumberText characters.
    const QString text = QString::number(x, 'g', 15);
    const int length = static_cast<int>(qMin<qsizetype>(text.size(), kLongestNumberText));
    std::copy_n(text.utf16(), length, out);
    return length;
}

int writeWholeNumber(char16_t* out, qint64 n)
{
    // Twenty slots hold the 19 digits of the largest qint64 magnitude.
    char16_t digits[20];
    int count = 0;
    // Counted as a negative number, so the smallest one has no positive counterpart to overflow.
    qint64 rest = n < 0 ? n : -n;
    do {
        // rest is never positive, and the C++ remainder of a negative number is zero or negative,
        // so subtracting it from '0' gives the digit. Example: -120 gives remainders 0, -2, -1,
        // stored as "021" and written reversed as "-120". Zero still writes one '0' because the
        // loop body runs first.
        digits[count++] = char16_t(u'0' - rest % 10);
        rest /= 10;
    } while (rest != 0);
    int at = 0;
    if (n < 0)
        out[at++] = u'-';
    while (count > 0)
        out[at++] = digits[--count];
    return at;
}

double round(double x, int places)
{
    if (places < 0)
        places = 0;
    const double p = std::pow(10.0, places);
    // Example: round(0.125, 2) is floor(12.5 + 0.5) / 100 = 0.13, and round(-0.125, 2) is -0.12,
    // since floor moves halves toward positive infinity.
    return std::floor(x * p + 0.5) / p;
}

QString valueText(const QString& name, const ValueInput& in)
{
    // Computed without dividing by zero: a zero denominator gives an infinite quotient, or
    // an undefined one (NaN) for 0/0.
    double q = 0;
    // Example: 5/0 gives +infinity, -5/0 gives -infinity and 0/0 gives NaN. Rules that test d
    // never use these values, and DigitalZoomRatio prints them as text.
    if (in.d != 0)
        q = in.v / in.d;
    else
        q = in.v == 0 ? std::nan("") : std::copysign(HUGE_VAL, in.v);
    // A name with a rule never reaches the enum tables, so a rule always wins over a table of the
    // same name.
    const auto rule = rules().constFind(name);
    if (rule != rules().constEnd())
        return (*rule)(in, q);
    const auto table = enumTables().constFind(name);
    if (table != enumTables().constEnd())
        return enumText(*table, in);
    return in.t;
}

} // namespace metadata::exiftags
