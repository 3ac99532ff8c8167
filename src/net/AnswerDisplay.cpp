#include "net/AnswerDisplay.h"

#include "lang/modLanguages.h"

#include <QByteArray>

#include <algorithm>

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
    return shownLines(head.first(end), std::max<qint64>(0, totalBytes - end));
}

Shown shownLines(QByteArrayView part, qint64 bytesNotShown)
{
    const qsizetype end = part.size();
    const char* bytes = part.data();
    QByteArray shown;
    shown.reserve(end + end / kShownLineLength + 1);
    qsizetype characters = 0; // of the line being shown so far
    qsizetype run = 0;        // characters since the last blank
    qsizetype cuts = 0;       // line ends put in
    bool longRun = false;
    for (qsizetype pos = 0; pos < end; ++pos) {
        const char byte = bytes[pos];
        if (byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n')
            run = 0;
        else if (!continuesCharacter(byte) && ++run == kShownLineLength)
            longRun = true;
        if (byte == '\n') {
            characters = 0;
        } else if (!continuesCharacter(byte)) {
            // A long line goes on in a line of its own: every byte of the part is shown.
            if (characters == kShownLineLength) {
                shown.append('\n');
                characters = 0;
                ++cuts;
            }
            ++characters;
        }
        shown.append(byte);
    }
    Shown laidOut;
    laidOut.bytesNotShown = bytesNotShown;
    laidOut.longRun = longRun;
    laidOut.text = QString::fromUtf8(shown);
    laidOut.characters = laidOut.text.size() - cuts;
    return laidOut;
}

QString notShownLine(qint64 bytesNotShown)
{
    return modLanguages::getCaption(QStringLiteral("MSG_PROXY06")) + QStringLiteral(": ")
        + QString::number(bytesNotShown);
}

} // namespace AnswerDisplay
