#pragma once
// Four-character codes (MP4 atom types, AIFF and WAV chunk ids) as the walks compare them before
// anything is kept: the four bytes as one number, the first highest, with the ASCII letters in
// lower case. A walk compares ids ignoring case; beyond ASCII a character folds only to another
// character beyond ASCII (in Latin-1 as in Mac Roman), and the one such byte of the codes the
// readers know, A9 ("©" of "©nam"), has no case, so a code folded this way equals a known code
// exactly when the two are equal ignoring case.

#include <QtGlobal>

namespace metadata::FourCC {

constexpr quint32 folded(quint32 code)
{
    quint32 result = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const quint32 byte = code >> shift & 0xFF;
        result |= (byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte) << shift;
    }
    return result;
}

// A known code, folded (at compile time).
consteval quint32 of(const char (&code)[5])
{
    return folded(quint32(uchar(code[0])) << 24 | quint32(uchar(code[1])) << 16 | quint32(uchar(code[2])) << 8
                  | quint32(uchar(code[3])));
}

} // namespace metadata::FourCC
