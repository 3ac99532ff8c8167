// TIFF blocks: the header ("II" or "MM", 42, the IFD0 offset), IFD0 and its entries with the
// twelve TIFF field types. Offsets count from the block's first byte (ExifBase). IFD1 and
// the directories chained after it are never read; the Exif sub-directory is walked by the
// tag dictionary (ExifTags.cpp).
//
// Limits: an entry count or a value count never reaches past the bytes the file has left
// (cut short there), values are counted in 64 bits, each directory position is walked once
// per file, and per-file budgets of entries (one per 12 bytes of the file), of value bytes and
// of value text, each with a fixed bound, keep overlapping structures from making the walk
// quadratic or large. A value's text is cut at ValueText::kLongestText characters and made only
// from the bytes the cut keeps: a number value reads only the elements its text shows, a text
// the bytes of its first characters, an Undefined value the bytes its hexadecimal text spells
// out. A value the budgets have no room for reads as the cut mark alone. Nothing is read or
// kept before the budgets grant it: a number value's elements are read a chunk at a time as
// the value-byte budget grants them, and each is kept once the text budget grants its text.

// One allocation per concatenated debug line, not one per piece.
#define QT_USE_QSTRINGBUILDER

#include "metadata/photo/ExifInfo.h"
#include "metadata/photo/ExifTags.h"
#include "metadata/photo/ExifValueTexts.h"
#include "metadata/stream/Yield.h"

#include <cstring>

namespace metadata {
namespace {

struct FieldType {
    QStringView format;
    int size;
};

// Field types 1 to 12; index 0 is unused.
constexpr FieldType kFieldTypes[13] = {
    {{}, 0},
    {u"Unsigned Byte", 1},
    {u"Ascii String", 1},
    {u"Unsigned Short", 2},
    {u"Unsigned Long", 4},
    {u"Unsigned Rational", 8},
    {u"Signed Byte", 1},
    {u"Undefined", 1},
    {u"Signed Short", 2},
    {u"Signed Long", 4},
    {u"Signed Rational", 8},
    {u"Single Float", 4},
    {u"Double Float", 8},
};

// The format text of a field type 1 to 12: the table's own characters, so an entry takes it
// without an allocation and nothing is left allocated after a read.
QString formatText(int type)
{
    const QStringView format = kFieldTypes[type].format;
    return QString::fromRawData(format.data(), format.size());
}

// Undefined values up to this many bytes get their text at once; longer ones when asked.
constexpr qsizetype kEagerHexBytes = 64;
constexpr int kTagIptc = 0x83BB;
constexpr int kTagPhotoshop = 0x8649;

quint64 numberAt(const char* p, int size, bool littleEndian)
{
    quint64 v = 0;
    const auto* b = reinterpret_cast<const uchar*>(p);
    for (int i = 0; i < size; ++i)
        v = (v << 8) | b[littleEndian ? size - 1 - i : i];
    return v;
}

// Four upper-case hexadecimal digits, as the entry lines of the debug log show tag numbers.
QString hex4(quint16 v)
{
    static const char kDigits[] = "0123456789ABCDEF";
    const QChar digits[4] = {QLatin1Char(kDigits[v >> 12]), QLatin1Char(kDigits[(v >> 8) & 0xF]),
                             QLatin1Char(kDigits[(v >> 4) & 0xF]), QLatin1Char(kDigits[v & 0xF])};
    return QString(digits, 4);
}

// A value's text as an entry's debug line shows it: the log keeps its lines short, whatever
// the value holds.
QString debugValue(const QString& text)
{
    constexpr qsizetype kShown = 80;
    return text.size() <= kShown ? text : text.left(kShown) + QStringLiteral("...");
}

} // namespace

void ExifInfo::ProcessTIFF()
{
    ByteStream& in = *Instream;
    if (!enterNested("TIFF/Exif Block"))
        return;
    WriteDebug(QStringLiteral("---------- TIFF/Exif Block : Starts at byte ") + QString::number(in.position()));
    ExifError.clear();
    // A block reached from an enclosing block's tag 0x8649 has its own base; the enclosing
    // walk gets its own back afterwards.
    const qint64 enclosingBase = ExifBase;
    ExifBase = in.position();
    const auto leave = [&] {
        ExifBase = enclosingBase;
        leaveNested();
    };

    const QByteArray order = in.read(2);
    if (order.compare("II", Qt::CaseInsensitive) == 0) {
        in.littleEndian = true;
    } else if (order.compare("MM", Qt::CaseInsensitive) == 0) {
        in.littleEndian = false;
    } else {
        ExifError = QStringLiteral("Not a valid JPEG or TIFF");
        return leave();
    }
    if (in.readUInt16() != 42) {
        ExifError = QStringLiteral("No valid Tiff 42 marker (002A/2A00)");
        return leave();
    }
    const qint64 ifd0 = blockPosition(in.readUInt32());
    in.setPosition(ifd0 < 0 ? in.length() : ifd0);
    const qint64 start = in.position();
    if (!startDirectory(start, QStringLiteral("IFD0")))
        return leave();
    const qint64 count = takeEntries(in.readUInt16(), QStringLiteral("IFD0"));

    IncreaseDebugLevel(QStringLiteral("IFD0"));
    WriteDebug(QStringLiteral("---------- IFD0 : starts at byte ") + QString::number(start));
    WriteDebug(QStringLiteral("---------- IFD0 ") + QString::number(count) + QStringLiteral(" entries : start at byte ")
               + QString::number(in.position()));
    WriteDebug(QStringLiteral("TagNo(hex) # [Name] # Type * NoOf # Numerator(0) Denominator(0) # FormattedString"));
    for (qint64 i = 0; i < count; ++i)
        ProcessTag();
    WriteDebug(QStringLiteral("---------- IFD0 : ends at byte ") + QString::number(in.position() - 1));
    const quint32 link = in.readUInt32();
    if (link != 0)
        WriteDebug(QStringLiteral("---------- IFD1 : Link points to byte ") + QString::number(blockPosition(link)));
    DecreaseDebugLevel();
    leave();
}

void ExifInfo::ProcessTag()
{
    ByteStream& in = *Instream;
    yieldToOthers();
    const qint64 entryStart = in.position();
    // The entry's head in one read; at the end of the file the missing bytes read as 0.
    QByteArray head = in.read(8);
    head.append(8 - head.size(), '\0');
    TagNo = static_cast<quint16>(numberAt(head.constData(), 2, in.littleEndian));
    TagType = static_cast<quint16>(numberAt(head.constData() + 2, 2, in.littleEndian));
    TagComp = static_cast<qint32>(numberAt(head.constData() + 4, 4, in.littleEndian));
    ReadType();
    SpecificTagProcess();
    if (!TagName.isEmpty())
        storeTag();
    if (debugOpen()) {
        const QString shown = hexPending_ ? TagDict::hexText(TagUndefined.left(39)) + QStringLiteral("...")
                                          : debugValue(TagString);
        WriteDebug(QLatin1Char('x') + hex4(static_cast<quint16>(TagNo)) + QStringLiteral(" # ") + TagName
                   + QStringLiteral(" # ") + QString::number(TagType) + QLatin1Char('=') + TagFormat
                   + QStringLiteral(" * ") + QString::number(TagComp) + QStringLiteral(" # ")
                   + (TagValue.isEmpty() ? QString() : numberText(TagValue.first())) + QLatin1Char(' ')
                   + (TagBottom.isEmpty() ? QString() : QString::number(TagBottom.first()))
                   + QStringLiteral(" # ") + shown + QLatin1Char(' '));
    }
    in.setPosition(entryStart + kEntrySize);
}

void ExifInfo::makePendingText()
{
    if (!hexPending_)
        return;
    hexPending_ = false;
    TagString = TagDict::hexText(TagUndefined);
}

void ExifInfo::dropValue()
{
    TagString = ValueText::cutMark();
    TagUndefined.clear();
    TagValue.clear();
    TagBottom.clear();
    TagComp = 0;
    hexPending_ = false;
    valueDropped_ = true;
}

void ExifInfo::storeTag()
{
    // Texts are cut where they are made; the value texts of the tag dictionary (a label
    // after a long default text) are cut here.
    ValueText::cutLongText(TagString);
    // A new name, the common case, is stored in one look-up.
    if (hexPending_ ? ExifDict.addHex(TagName, TagUndefined) : ExifDict.add(TagName, TagString))
        return;
    const qsizetype at = ExifDict.indexOf(TagName);
    // The same bytes give the same text: nothing to join.
    if (hexPending_ && ExifDict.holdsHexOf(at, TagUndefined))
        return;
    makePendingText();
    QString& stored = ExifDict.valueRefAt(at);
    if (stored.isEmpty()) {
        stored = TagString;
    } else if (!ValueText::isCut(stored)
               && (stored.size() != TagString.size() || stored.compare(TagString, Qt::CaseInsensitive) != 0)) {
        // A join makes new text: it draws on the text budget like a value does, and the
        // joined text is cut like a single one.
        if (takeText(2 + TagString.size())) {
            stored += QStringLiteral("; ") + TagString;
            ValueText::cutLongText(stored);
        }
    }
}

void ExifInfo::ReadType()
{
    ByteStream& in = *Instream;
    int elementSize = 0;
    if (TagType >= 1 && TagType <= 12) {
        TagFormat = formatText(TagType);
        elementSize = kFieldTypes[TagType].size;
    }
    quint64 count = static_cast<quint32>(TagComp);
    if (TagNo == kTagIptc) {
        count *= static_cast<quint64>(elementSize);
        TagType = 7;
        TagFormat = formatText(7);
        elementSize = 1;
    }
    // Sizes in 64 bits: a 32-bit product would wrap and read a long value inline.
    qint64 byteSize = static_cast<qint64>(count) * elementSize;
    const qint64 fieldStart = in.position();
    qint64 after = fieldStart + 4;
    qint64 available = in.remaining();
    if (byteSize > 4) {
        const qint32 offset = in.readInt32();
        after = in.position();
        const qint64 target = blockPosition(static_cast<quint32>(offset));
        available = (target >= 0 && target <= in.length()) ? in.length() - target : 0;
        in.setPosition(target);
    }
    // A value never reaches past the bytes left: it is cut to the whole elements there. A
    // type without an element size reads nothing but still counts as one byte an element.
    const int step = elementSize > 0 ? elementSize : 1;
    if (static_cast<qint64>(count) * step > available) {
        count = static_cast<quint64>(available / step);
        if (elementSize > 0)
            byteSize = static_cast<qint64>(count) * elementSize;
        if (debugOpen())
            WriteDebug(QLatin1Char('x') + hex4(static_cast<quint16>(TagNo)) + QStringLiteral(" : value count cut to ")
                       + QString::number(count) + QStringLiteral(", the bytes the file has there"));
    }
    TagComp = static_cast<qint32>(count);

    TagString.clear();
    TagUndefined.clear();
    hexPending_ = false;
    valueDropped_ = false;
    // Only numbers have elements to keep, and they are filled as they are read (readNumbers).
    // A text, an Undefined value (a maker note of many kilobytes), the resource blocks of tag
    // 0x8649 or an unknown type keeps a single zero element, not one per byte: filling those
    // took more time than the rest of a camera JPEG.
    const bool numeric = elementSize > 0 && TagType != 2 && TagType != 7 && TagNo != kTagPhotoshop;
    TagValue.clear();
    TagBottom.clear();
    if (!numeric && count > 0) {
        TagValue.append(0.0);
        TagBottom.append(0);
    }

    if (TagNo == kTagIptc) {
        TagString = QStringLiteral("See IPTC data");
        WriteDebug(QStringLiteral("x83BB # IPTC metadata # embedded in Exif/Tiff data ..."));
        const qint64 start = in.position();
        if (visitedIptcBlocks_.contains(start)) {
            WriteDebug(QStringLiteral("x83BB # IPTC metadata # block at byte ") + QString::number(start)
                       + QStringLiteral(" already read"));
        } else {
            visitedIptcBlocks_.insert(start);
            ProcessIPTC(start + byteSize);
        }
        WriteDebug(QStringLiteral("x83BB # IPTC metadata # ... end of embedded data"));
    } else if (TagNo == kTagPhotoshop) {
        TagString = QStringLiteral("See IPTC data");
        WriteDebug(QStringLiteral("x8649 # Photoshop Image Resource Blocks # embedded in Exif/Tiff data ..."));
        // The resource walk may start a TIFF walk that reuses the entry scratch.
        EntryScratch entry = saveScratch();
        Process8BIM(in.position() + byteSize);
        restoreScratch(std::move(entry));
        WriteDebug(QStringLiteral("x8649 # Photoshop Image Resource Blocks # ... end of embedded data"));
    } else if (TagType == 2) {
        // Only the bytes whose text the cut keeps are read and converted.
        const qint64 readSize = qMin<qint64>(byteSize, ValueText::kTextBytes);
        if (takeValueBytes(readSize)) {
            QByteArray text = in.read(readSize);
            const bool complete = readSize == byteSize;
            // The last byte is dropped only when it is the terminator: cameras that leave the
            // NUL out would otherwise lose the last digit of a date. Inner NULs stay.
            if (complete && text.endsWith('\0'))
                text.chop(1);
            TagString = ValueText::fromBytes(text, complete);
        }
        if (!takeText(TagString.size()))
            dropValue();
    } else if (TagType == 7) {
        const exiftags::Tag* tag = exiftags::find(static_cast<quint16>(TagNo));
        const exiftags::TagText kind = tag ? tag->text : exiftags::TagText::Default;
        // Only the bytes that the tag's text can show are read: all of an XMP packet, which is
        // kept as it is, the start of a version tag's text, or the bytes a hexadecimal text
        // spells out before its cut.
        const qint64 readSize = qMin<qint64>(byteSize, kind == exiftags::TagText::Xmp        ? byteSize
                                                       : kind == exiftags::TagText::RawBytes ? ValueText::kTextBytes
                                                                                              : TagDict::kHexBytesKept);
        if (!takeValueBytes(readSize)) {
            dropValue();
        } else {
            TagUndefined = in.read(readSize);
            // Where the hexadecimal text is the entry's text, it is made only when something
            // asks for it (see TagDict), but drawn from the text budget now.
            const bool hexText = kind == exiftags::TagText::Default || kind == exiftags::TagText::Value
                                 || kind == exiftags::TagText::ExifOffset;
            if (hexText) {
                if (!takeText(TagDict::hexTextLength(TagUndefined.size()))) {
                    dropValue();
                } else {
                    hexPending_ = true;
                    if (TagUndefined.size() <= kEagerHexBytes)
                        makePendingText();
                }
            }
        }
    } else if (numeric) {
        readNumbers(static_cast<qint64>(count), elementSize);
    }
    in.setPosition(after);
}

void ExifInfo::readNumbers(qint64 count, int elementSize)
{
    ByteStream& in = *Instream;
    const bool le = in.littleEndian;
    const bool fraction = TagType == 5 || TagType == 10;
    const char16_t* const separator = TagType == 9 ? u"; " : u", ";
    // The text stops where it is cut, and so do the elements kept. An element's text takes a
    // digit and, after the first, a separator, so no more elements than this ever show.
    constexpr qint64 room = ValueText::kLongestText + 1;
    constexpr qint64 kMostShown = (room + 1) / 3 + 1;
    // The most one element's text takes: a separator, a number, "/" and a denominator.
    constexpr qsizetype kLongestElement = 2 + exiftags::kLongestNumberText + 1 + 11;
    // Elements are read a chunk at a time, each chunk's bytes taken from the budget first,
    // and each element kept only once the budget has granted its text: nothing is filled for
    // a value the budget has no room for.
    constexpr qint64 kChunk = 1024;
    qint64 left = qMin(count, kMostShown);
    qint64 made = 0;
    // The text is written into a buffer that keeps its room from one value to the next, and
    // the value gets a copy of its own size.
    QString& buffer = numbersText_;
    qsizetype used = 0;
    // A value without elements asks too: once the budget is spent, every value reads as the
    // cut mark alone.
    do {
        const qint64 n = qMin(left, kChunk);
        left -= n;
        const qint64 readSize = n * elementSize;
        if (!takeValueBytes(readSize))
            return dropValue();
        QByteArray bytes = in.read(readSize);
        // At the end of the file the missing bytes read as zeros.
        if (bytes.size() < readSize)
            bytes.append(readSize - bytes.size(), '\0');
        for (qint64 i = 0; i < n && used < room; ++i) {
            const char* p = bytes.constData() + i * elementSize;
            double v = 0;
            qint32 bottom = 0;
            switch (TagType) {
            case 1: v = static_cast<quint8>(numberAt(p, 1, le)); break;
            case 3: v = static_cast<quint16>(numberAt(p, 2, le)); break;
            case 4: v = static_cast<quint32>(numberAt(p, 4, le)); break;
            case 6: v = static_cast<qint8>(numberAt(p, 1, le)); break;
            case 8: v = static_cast<qint16>(numberAt(p, 2, le)); break;
            case 9: v = static_cast<qint32>(numberAt(p, 4, le)); break;
            case 11: {
                const quint32 bits = static_cast<quint32>(numberAt(p, 4, le));
                float f;
                std::memcpy(&f, &bits, sizeof f);
                v = f;
                break;
            }
            case 12: {
                const quint64 bits = numberAt(p, 8, le);
                std::memcpy(&v, &bits, sizeof v);
                break;
            }
            case 5:
                v = static_cast<quint32>(numberAt(p, 4, le));
                bottom = static_cast<qint32>(numberAt(p + 4, 4, le));
                break;
            case 10:
                v = static_cast<qint32>(numberAt(p, 4, le));
                bottom = static_cast<qint32>(numberAt(p + 4, 4, le));
                break;
            }
            if (buffer.size() < used + kLongestElement)
                buffer.resize(qMax<qsizetype>(256, qMin<qsizetype>(2 * buffer.size(), room + kLongestElement)));
            char16_t* const out = reinterpret_cast<char16_t*>(buffer.data()) + used;
            qsizetype length = 0;
            if (made > 0) {
                out[length++] = separator[0];
                out[length++] = separator[1];
            }
            length += exiftags::writeNumberText(out + length, v);
            if (fraction) {
                out[length++] = u'/';
                length += exiftags::writeWholeNumber(out + length, bottom);
            }
            // The element's text is asked for as soon as it is written; without room the
            // value is dropped, the text written for it with it.
            if (!takeText(length))
                return dropValue();
            used += length;
            TagValue.append(v);
            TagBottom.append(bottom);
            // A long value gives other threads a turn now and then, not at every element.
            if ((++made & 4095) == 0)
                yieldToOthers();
        }
    } while (left > 0 && used < room);
    // The cut drops the characters past the longest a value holds and puts the cut mark in
    // their place: the budget is given back what that frees, or charged what it adds.
    TagString = ValueText::cutText(QStringView(buffer.constData(), used));
    textLeft_ += used - TagString.size();
}

qint64 ExifInfo::takeEntries(qint64 declared, const QString& name)
{
    const qint64 count = qMin(declared, Instream->remaining() / kEntrySize);
    const qint64 granted = qMin(count, qMax<qint64>(0, entriesLeft_));
    entriesLeft_ -= granted;
    ExifDict.reserveMore(granted);
    if (granted < count)
        WriteDebug(QStringLiteral("---------- ") + name + QStringLiteral(" : ") + QString::number(count - granted)
                   + QStringLiteral(" entries left out, more entries than the file's size holds"));
    return granted;
}

} // namespace metadata
