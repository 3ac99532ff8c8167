#pragma once
// Numbers as audio containers store them, for the fixtures of the reader's tests and of its
// benchmark.

#include <QByteArray>
#include <QtEndian>

namespace audiobytes {

template <typename T>
QByteArray bigEndian(T v)
{
    QByteArray b(sizeof(T), '\0');
    qToBigEndian(v, b.data());
    return b;
}

template <typename T>
QByteArray littleEndian(T v)
{
    QByteArray b(sizeof(T), '\0');
    qToLittleEndian(v, b.data());
    return b;
}

inline QByteArray be32(quint32 v) { return bigEndian(v); }
inline QByteArray le16(quint16 v) { return littleEndian(v); }
inline QByteArray le32(quint32 v) { return littleEndian(v); }
inline QByteArray le64(quint64 v) { return littleEndian(v); }

// A 28-bit number as the four 7-bit bytes of an ID3v2 size.
inline QByteArray syncsafe(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[3 - i] = char((v >> (7 * i)) & 0x7F);
    return b;
}

} // namespace audiobytes
