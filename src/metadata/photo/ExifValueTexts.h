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
// Appends numberText(x) to text.
void appendNumberText(QString& text, double x);
// Appends the decimal digits of n, with "-" in front when it is negative.
void appendWholeNumber(QString& text, qint64 n);
// floor(x * 10^places + 0.5) / 10^places, so halves go up; negative places count as 0.
double round(double x, int places);

// The text for the tag called name (a name of the dictionary marked for a value text);
// names without a rule give t unchanged.
QString valueText(const QString& name, const ValueInput& in);

} // namespace metadata::exiftags
