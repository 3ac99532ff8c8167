#pragma once
// Byte helpers for benchmarks that assemble ID3 tags.

#include <QByteArray>
#include <QtGlobal>

namespace bench {

// A 28-bit number as the four 7-bit bytes of an ID3v2 tag size.
inline QByteArray syncsafe(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[3 - i] = char((v >> (7 * i)) & 0x7F);
    return b;
}

} // namespace bench
