#include "metadata/stream/ValueText.h"

#include "metadata/stream/ByteStream.h"

#include <QStringBuilder>
#include <QStringDecoder>

namespace metadata::ValueText {

void cutLongText(QString& text)
{
    if (!isCut(text))
        return;
    // A text cut already would be made again as it is: it is left alone, not copied.
    if (text.size() == kLongestCutText && QStringView(text).endsWith(QLatin1StringView(kCutMark)))
        return;
    text = cutText(text);
}

QString cutText(QStringView text)
{
    if (text.size() <= kLongestText)
        return text.toString();
    QString cut = text.first(kLongestText) % QLatin1StringView(kCutMark);
    // A cut between the halves of a surrogate pair would leave half a character, which has no
    // bytes of its own: it stands as U+FFFD, as a lone surrogate read from a file does, and the
    // cut text keeps its length.
    if (cut.at(kLongestText - 1).isHighSurrogate())
        cut[kLongestText - 1] = QChar::ReplacementCharacter;
    return cut;
}

QString fromBytes(QByteArrayView bytes, bool complete)
{
    if (bytes.size() > kTextBytes) {
        bytes = bytes.first(kTextBytes);
        complete = false;
    }
    QString text;
    if (complete) {
        text = textFromBytes(bytes);
    } else {
        // A decoder that keeps state holds back a sequence cut off at the end instead of taking
        // it for an error.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        text = utf8.decode(bytes);
        if (utf8.hasError())
            text = QString::fromLatin1(bytes.first(qMin(bytes.size(), kLongestText + 1)));
    }
    cutLongText(text);
    return text;
}

QString fromLatin1(QByteArrayView bytes)
{
    QString text = QString::fromLatin1(bytes.first(qMin(bytes.size(), kLongestText + 1)));
    cutLongText(text);
    return text;
}

QString fromUtf8(QByteArrayView bytes)
{
    // Three bytes a character at most, and a sequence cut off at the end lies past the cut.
    QString text = QString::fromUtf8(bytes.first(qMin(bytes.size(), kTextBytes)));
    cutLongText(text);
    return text;
}

QString fromUtf16(QByteArrayView bytes, bool littleEndian)
{
    QString text = textFromUtf16(bytes.first(qMin(bytes.size(), 2 * (kLongestText + 1))), littleEndian);
    cutLongText(text);
    return text;
}

} // namespace metadata::ValueText
