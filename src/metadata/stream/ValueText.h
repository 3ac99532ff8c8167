#pragma once
// The text of a tag value, as the photo and the audio reader keep it. A value's text holds at
// most kLongestText characters; a longer one keeps its first kLongestText followed by kCutMark:
// no name has room for more, and without a bound one hostile value grows into a text many times
// the file's size. A text is made only from the bytes its cut keeps, so a value of many megabytes
// costs no more than the text that stays.

#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace metadata::ValueText {

inline constexpr qsizetype kLongestText = 64 * 1024;
inline constexpr char kCutMark[] = "...";
// The most characters a value's text holds: a cut text, its kept characters and the mark.
inline constexpr qsizetype kLongestCutText = kLongestText + qsizetype(sizeof kCutMark) - 1;
// The bytes of a longer string that its text needs: the text of this many bytes is longer than a
// value holds, whether they read as UTF-8 (three bytes a character at most, with one sequence cut
// off at the end) or as Latin-1.
inline constexpr qsizetype kTextBytes = 3 * (kLongestText + 2);

// True when text is longer than a value holds: whatever is appended to it is cut off.
inline bool isCut(const QString& text)
{
    return text.size() > kLongestText;
}
// Cuts text to the longest a value holds; the cut text gets a buffer of its own size, so what is
// cut off is freed. A text cut already stays as it is.
void cutLongText(QString& text);
// The text as a value holds it, in a buffer of its own size: cut as cutLongText cuts it.
QString cutText(QStringView text);
// The cut mark alone: the text of a value that the file's budget of value text has no room for.
// A literal: every value cut to the mark takes it without an allocation.
inline QString cutMark()
{
    return QStringLiteral("...");
}

// Bytes read from a file as a value's text: UTF-8 when they are valid UTF-8, else Latin-1 (one
// character per byte), cut. Only the first kTextBytes are read. complete is false when bytes are
// only the start of a longer string (also when they are longer than kTextBytes): their text is
// cut then in any case, and whether it is UTF-8 is judged on the bytes read, a sequence cut off
// at their end included.
QString fromBytes(QByteArrayView bytes, bool complete = true);
// Bytes of a known encoding as a value's text, cut; only the bytes whose text the cut keeps are
// decoded. ISO-8859-1; UTF-8 (a sequence that is not valid becomes U+FFFD); UTF-16, as
// textFromUtf16 reads it (ByteStream.h).
QString fromLatin1(QByteArrayView bytes);
QString fromUtf8(QByteArrayView bytes);
QString fromUtf16(QByteArrayView bytes, bool littleEndian);

} // namespace metadata::ValueText
