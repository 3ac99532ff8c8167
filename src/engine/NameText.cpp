#include "engine/NameText.h"

#include <QFile>

#include <algorithm>

namespace engine {

bool bytesSurviveAsText(QByteArrayView bytes)
{
    // Plain ASCII without a NUL, as most names are, is its own text.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) - 1u < 0x7Fu; }))
        return true;
    if (bytes.contains('\0'))
        return false;
    // The round trip itself, not a UTF-8 check alone: a byte-order mark at the start is valid
    // UTF-8 that the trip drops.
    return QFile::encodeName(QFile::decodeName(bytes.toByteArray())) == bytes;
}

bool textSurvivesAsBytes(const QString& text)
{
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() - 1u < 0x7Fu; }))
        return true;
    // Text that comes back from its bytes unchanged has bytes that come back from their text
    // unchanged too; only the NUL, which survives both trips, still has to be refused.
    return !text.contains(QChar(u'\0')) && QFile::decodeName(QFile::encodeName(text)) == text;
}

} // namespace engine
