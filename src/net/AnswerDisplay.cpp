#include "net/AnswerDisplay.h"

#include "lang/modLanguages.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

namespace AnswerDisplay {
namespace {

bool continuesCharacter(char byte)
{
    return (uchar(byte) & 0xC0) == 0x80;
}

// The bytes of the character that this byte leads; 1 for a byte that leads no valid sequence.
qsizetype leadLength(char byte)
{
    const uchar b = uchar(byte);
    if (b >= 0xF8)
        return 1;
    if (b >= 0xF0)
        return 4;
    if (b >= 0xE0)
        return 3;
    if (b >= 0xC0)
        return 2;
    return 1;
}

// Where the part ends: at kShownBytes, or earlier by the start of a character that would be
// cut there. Only an answer that goes on is cut; one that ends inside a character shows it.
qsizetype partEnd(QByteArrayView head, qint64 totalBytes)
{
    const qsizetype end = std::min(head.size(), kShownBytes);
    if (end >= totalBytes)
        return end;
    qsizetype lead = end - 1;
    while (lead >= 0 && end - lead < 4 && continuesCharacter(head[lead]))
        --lead;
    if (lead >= 0 && lead + leadLength(head[lead]) > end)
        return lead;
    return end;
}

} // namespace

Shown shownPart(QByteArrayView head, qint64 totalBytes)
{
    const qsizetype end = partEnd(head, totalBytes);
    const char* bytes = head.data();
    QByteArray shown;
    shown.reserve(end);
    qsizetype pos = 0;
    while (pos < end) {
        const void* newline = std::memchr(bytes + pos, '\n', size_t(end - pos));
        const qsizetype lineEnd = newline ? static_cast<const char*>(newline) - bytes : end;
        qsizetype cut = pos;
        qsizetype characters = 0;
        for (; cut < lineEnd; ++cut) {
            if (continuesCharacter(bytes[cut]))
                continue;
            if (characters == kShownLineLength)
                break;
            ++characters;
        }
        shown.append(bytes + pos, cut - pos);
        if (newline)
            shown.append('\n');
        pos = newline ? lineEnd + 1 : lineEnd;
    }
    Shown part;
    part.bytesNotShown = std::max<qint64>(0, totalBytes - shown.size());
    part.text = QString::fromUtf8(shown);
    return part;
}

QString notShownLine(qint64 bytesNotShown)
{
    return modLanguages::getCaption(QStringLiteral("MSG_PROXY06")) + QStringLiteral(": ")
        + QString::number(bytesNotShown);
}

} // namespace AnswerDisplay
