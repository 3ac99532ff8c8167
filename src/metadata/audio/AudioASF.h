#pragma once
// The ASF (WMA) header objects that the reader knows (AudioASF.cpp), by their GUIDs.

#include <QString>
#include <QtGlobal>

namespace metadata::AudioASF {

// A GUID as the walk compares it: its 16 bytes as stored, read as two little-endian 64-bit
// numbers. Stored, the first three groups of the text form are little-endian and the last two
// are bytes in order, so the first number is data1 | data2 << 32 | data3 << 48 and the second
// holds the last eight bytes, the first of them lowest.
struct Guid {
    quint64 low = 0;
    quint64 high = 0;
    friend constexpr bool operator==(const Guid&, const Guid&) = default;
    // The text form, "75B22630-668E-11CF-A6D9-00AA0062CE6C": upper-case digits, each group
    // zero-padded to its width.
    QString text() const;
};

namespace detail {

constexpr quint64 hexDigits(const char* text, int from, int count)
{
    quint64 value = 0;
    for (int i = from; i < from + count; ++i) {
        const char c = text[i];
        value = value << 4
                | quint64(c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c - 'a' + 10);
    }
    return value;
}

} // namespace detail

// The GUID of the text form "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX".
constexpr Guid guidOf(const char (&text)[37])
{
    Guid guid;
    guid.low = detail::hexDigits(text, 0, 8) | detail::hexDigits(text, 9, 4) << 32
               | detail::hexDigits(text, 14, 4) << 48;
    for (int i = 0; i < 8; ++i) {
        const int at = i < 2 ? 19 + 2 * i : 24 + 2 * (i - 2);
        guid.high |= detail::hexDigits(text, at, 2) << (8 * i);
    }
    return guid;
}

inline constexpr Guid kHeaderObject = guidOf("75B22630-668E-11CF-A6D9-00AA0062CE6C");
inline constexpr Guid kContentDescription = guidOf("75B22633-668E-11CF-A6D9-00AA0062CE6C");
inline constexpr Guid kExtendedContentDescription = guidOf("D2D0A440-E307-11D2-97F0-00A0C95EA850");
inline constexpr Guid kHeaderExtension = guidOf("5FBF03B5-A92E-11CF-8EE3-00C00C205365");
inline constexpr Guid kMetadataLibrary = guidOf("44231C94-9498-49D1-A141-1D134E457054");

// Every object starts with its GUID and its 64-bit size, which counts these 24 bytes.
inline constexpr int kObjectHeaderSize = 24;

// A row of the table of attributes that fill fields (AudioASF.cpp).
struct AttributeRow;

} // namespace metadata::AudioASF
