#pragma once
// Display texts of the Exif tags whose values are labels, measured quantities, APEX
// quantities or flash bits. Every rule has a fallback, so any value gives a text. The
// texts are exact, odd spellings included, since they end up in file names.

#include <QByteArray>
#include <QString>

namespace metadata::exiftags {

struct ValueInput {
    double v = 0;    // the first value (for rationals the numerator)
    qint32 d = 0;    // the first denominator; 0 for entries that are not rationals
    QString t;       // the entry's default text
    QByteArray raw;  // the bytes of an undefined-type entry, else empty
    qint32 count = 0;
};

// The one number-to-text conversion of the photo reader: plain decimals, "-" for negatives,
// no thousands separators, no trailing zeros or point (72.0 gives 72, 2.80 gives 2.8).
QString numberText(double x);
// Writes numberText(x) to out, which has room for kLongestNumberText characters, and returns
// the number of characters written: for a list of numbers, without a text for each.
constexpr int kLongestNumberText = 32;
int writeNumberText(char16_t* out, double x);
// Writes the decimal digits of n, with "-" in front when it is negative (20 characters at
// most), and returns their number.
int writeWholeNumber(char16_t* out, qint64 n);
// floor(x * 10^places + 0.5) / 10^places, so halves go up; negative places count as 0.
double round(double x, int places);

// The text for the tag called name (a name of the dictionary marked for a value text);
// names without a rule give t unchanged.
QString valueText(const QString& name, const ValueInput& in);

} // namespace metadata::exiftags
