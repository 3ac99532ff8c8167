#pragma once
// Byte-level builders for photo fixtures: TIFF blocks with IFD0 and an Exif sub-directory,
// JPEG segments, Photoshop image-resource blocks, IPTC datasets and PSD files. Each test
// assembles exactly the bytes it needs.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <initializer_list>

namespace fixtures {

inline QByteArray bytes(std::initializer_list<quint32> values)
{
    QByteArray out;
    for (quint32 v : values)
        out += char(v & 0xFF);
    return out;
}
inline QByteArray be16(quint32 v) { return bytes({v >> 8, v}); }
inline QByteArray be32(quint32 v) { return bytes({v >> 24, v >> 16, v >> 8, v}); }

inline QByteArray number(quint64 v, int size, bool le)
{
    QByteArray out(size, '\0');
    for (int i = 0; i < size; ++i) {
        const int shift = le ? 8 * i : 8 * (size - 1 - i);
        out[i] = char((v >> shift) & 0xFF);
    }
    return out;
}

inline int elementSize(int type)
{
    static const int sizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    return type >= 1 && type <= 12 ? sizes[type] : 0;
}

// One directory entry. Numbers are encoded in the block's byte order at the type's size
// (two numbers per element for rationals); raw bytes are taken as they are.
struct Entry {
    quint16 tag = 0;
    quint16 type = 0;
    quint32 count = 0;
    QList<qint64> numbers;
    QByteArray raw;
    bool useRaw = false;

    static Entry num(quint16 tag, quint16 type, QList<qint64> values)
    {
        Entry e{tag, type, quint32(type == 5 || type == 10 ? values.size() / 2 : values.size()), values, {}, false};
        return e;
    }
    static Entry ascii(quint16 tag, const QByteArray& text)
    {
        return {tag, 2, quint32(text.size() + 1), {}, text + '\0', true};
    }
    static Entry bytes(quint16 tag, quint16 type, quint32 count, const QByteArray& raw)
    {
        return {tag, type, count, {}, raw, true};
    }

    QByteArray encode(bool le) const
    {
        if (useRaw)
            return raw;
        QByteArray out;
        const int size = (type == 5 || type == 10) ? 4 : elementSize(type);
        for (qint64 v : numbers)
            out += number(quint64(v), size, le);
        return out;
    }
};

// A directory: the entry count, the entries, the next-directory link, then the values longer
// than four bytes (each padded to an even size), which start at block offset dataAt.
inline QByteArray directory(const QList<Entry>& entries, quint32 dataAt, quint32 link, bool le)
{
    QByteArray dir = number(entries.size(), 2, le);
    QByteArray data;
    for (const Entry& e : entries) {
        const QByteArray value = e.encode(le);
        dir += number(e.tag, 2, le) + number(e.type, 2, le) + number(e.count, 4, le);
        if (value.size() > 4) {
            dir += number(dataAt + data.size(), 4, le);
            data += value;
            if (value.size() % 2)
                data += '\0';
        } else {
            dir += value + QByteArray(4 - value.size(), '\0');
        }
    }
    dir += number(link, 4, le);
    return dir + data;
}

// A TIFF block: header, IFD0 (with an Exif offset entry appended when exif is not empty),
// IFD0's values, then the Exif sub-directory and its values. Offsets count from the
// block's first byte.
inline QByteArray tiff(bool le, QList<Entry> ifd0, const QList<Entry>& exif = {}, quint32 ifd1Link = 0)
{
    const auto dirSize = [](qsizetype n) { return 2 + 12 * n + 4; };
    const auto dataSize = [le](const QList<Entry>& entries) {
        qsizetype s = 0;
        for (const Entry& e : entries) {
            const qsizetype n = e.encode(le).size();
            if (n > 4)
                s += n + (n % 2);
        }
        return s;
    };
    if (!exif.isEmpty())
        ifd0.append(Entry::num(0x8769, 4, {0}));
    const quint32 ifd0At = 8;
    const quint32 ifd0DataAt = ifd0At + dirSize(ifd0.size());
    const quint32 exifAt = ifd0DataAt + dataSize(ifd0);
    if (!exif.isEmpty())
        ifd0.last().numbers = {exifAt};

    QByteArray block = (le ? QByteArray("II") : QByteArray("MM")) + number(42, 2, le) + number(ifd0At, 4, le);
    block += directory(ifd0, ifd0DataAt, ifd1Link, le);
    if (!exif.isEmpty())
        block += directory(exif, exifAt + dirSize(exif.size()), 0, le);
    return block;
}

inline QByteArray segment(quint8 marker, const QByteArray& payload)
{
    return bytes({0xFF, marker}) + be16(payload.size() + 2) + payload;
}

// A JPEG: SOI, the given segments, a start of scan with some image bytes, EOI.
inline QByteArray jpeg(const QList<QByteArray>& segments)
{
    QByteArray out = bytes({0xFF, 0xD8});
    for (const QByteArray& s : segments)
        out += s;
    out += segment(0xDA, QByteArray(10, '\x01'));
    out += QByteArray(64, '\x55') + bytes({0xFF, 0xD9});
    return out;
}

inline QByteArray exifSegment(const QByteArray& tiffBlock)
{
    return segment(0xE1, QByteArray("Exif", 4) + QByteArray(2, '\0') + tiffBlock);
}

inline QByteArray iptcDataset(quint8 dataset, const QByteArray& value, quint8 record = 2)
{
    return bytes({0x1C, record, dataset}) + be16(value.size()) + value;
}

// A Photoshop image-resource block; the name is padded to an even field and the data to
// an even size.
inline QByteArray resource(quint16 id, const QByteArray& data, const QByteArray& name = {})
{
    QByteArray out = QByteArray("8BIM") + be16(id) + char(name.size()) + name;
    if (name.size() % 2 == 0)
        out += '\0';
    out += be32(data.size()) + data;
    if (data.size() % 2)
        out += '\0';
    return out;
}

inline QByteArray app13(const QByteArray& resources)
{
    return segment(0xED, QByteArray("Photoshop 3.0", 14) + resources);
}

// A PSD: the signature, the 22 header bytes, no colour-mode data, the resource section,
// then empty layer and image sections.
inline QByteArray psd(const QByteArray& resources)
{
    QByteArray out = QByteArray("8BPS") + be16(1) + QByteArray(6, '\0') + be16(3) + be32(1) + be32(1) + be16(8)
                     + be16(3);
    out += be32(0) + be32(resources.size()) + resources + be32(0) + be16(0) + QByteArray(3, '\0');
    return out;
}

// A hostile TIFF of about size bytes: IFD0 holds 65,535 Exif offset entries, each pointing
// two bytes further into one shared region whose every even position reads as a directory
// of seven "Undefined" entries with large values. Each offset starts a directory not yet
// walked, so a reader without per-file bounds walks tens of thousands of directories and
// turns megabytes of values into text.
inline QByteArray sharedRegionExifOffsets(qint64 size)
{
    constexpr int kOffsets = 65535;
    const quint32 regionAt = 8 + 2 + 12 * kOffsets + 4;
    QByteArray block = QByteArray("II") + number(42, 2, true) + number(8, 4, true) + number(kOffsets, 2, true);
    block.reserve(size);
    for (int i = 0; i < kOffsets; ++i)
        block += number(0x8769, 2, true) + number(4, 2, true) + number(1, 4, true) + number(regionAt + 2 * i, 4, true);
    block += number(0, 4, true);
    // 07 00 repeated: a count of 7, then entries of tag 7, type 7 (Undefined), count and
    // value offset 0x00070007.
    while (block.size() < size)
        block += QByteArray("\x07\0", 2);
    return block;
}

// A hostile little-endian TIFF of about size bytes. IFD0 holds the given ordinary entries
// (their values longer than four bytes follow the directory), then offsets Exif offset
// entries whose targets lie two bytes apart inside IFD0 itself, the first at its start;
// zeros fill the file up to size. Every target is a new position, so the visited-directory
// set does not stop them, and read at those shifts IFD0's entries make directories of tens
// of thousands of entries, one of them of tag 0 with signed shorts from byte 65,540 to the
// end of the file (where the offsets reach the first Exif offset entry's count field).
inline QByteArray exifOffsetsIntoOwnEntries(qint64 size, int offsets = 65535, QList<Entry> ordinary = {})
{
    Q_ASSERT(ordinary.size() + offsets <= 65535);
    for (int i = 0; i < offsets; ++i)
        ordinary << Entry::num(0x8769, 4, {8 + 2 * i});
    QByteArray block = QByteArray("II") + number(42, 2, true) + number(8, 4, true)
                       + directory(ordinary, 8 + 2 + 12 * ordinary.size() + 4, 0, true);
    if (block.size() < size)
        block += QByteArray(size - block.size(), '\0');
    return block;
}

// Crafted little-endian TIFFs of about size bytes, one per shape of hostile value or
// directory that a reader must keep within a fixed amount of work and memory. The
// benchmark reads them at many megabytes; the tests at a few hundred kilobytes.
namespace crafted {

// A directory entry in little-endian order.
inline QByteArray entry(quint16 tag, quint16 type, quint32 count, quint32 field)
{
    return number(tag, 2, true) + number(type, 2, true) + number(count, 4, true) + number(field, 4, true);
}

// Tags that start walks or readers of their own, which these shapes leave out.
inline bool special(quint32 tag) { return tag == 700 || tag == 0x83BB || tag == 0x8649 || tag == 0x8769; }

// Fills block up to size with text: ASCII words and two-byte UTF-8 letters.
inline void fillText(QByteArray& block, qint64 size)
{
    const QByteArray piece = QByteArrayLiteral("Zorvane \xC3\xA9t\xC3\xA9 fjord ");
    block.reserve(size);
    while (block.size() < size)
        block += piece.left(size - block.size());
}

// Fills block up to size with every byte value in turn.
inline void fillBytes(QByteArray& block, qint64 size)
{
    block.reserve(size);
    for (qint64 i = block.size(); i < size; ++i)
        block += char(i & 0xFF);
}

inline QByteArray header() { return QByteArray("II") + number(42, 2, true) + number(8, 4, true); }

// IFD0 of eight ASCII entries with the count 0xFFFFFFFF whose values start a byte apart
// after the directory and run to the end of the file.
inline QByteArray asciiToTheEnd(qint64 size)
{
    const quint16 tags[8] = {270, 271, 272, 305, 306, 315, 33432, 36867};
    const quint32 valuesAt = 8 + 2 + 12 * 8 + 4;
    QByteArray block = header() + number(8, 2, true);
    for (int i = 0; i < 8; ++i)
        block += entry(tags[i], 2, 0xFFFFFFFFu, valuesAt + i);
    block += number(0, 4, true);
    fillText(block, size);
    return block;
}

// IFD0 of four Undefined entries with the count 0xFFFFFFFF, the two version tags (whose text
// is their bytes) and two unknown tags (whose text is hexadecimal), values to the end.
inline QByteArray undefinedToTheEnd(qint64 size)
{
    const quint16 tags[4] = {36864, 40960, 0xC0DE, 0xC0DF};
    const quint32 valuesAt = 8 + 2 + 12 * 4 + 4;
    QByteArray block = header() + number(4, 2, true);
    for (int i = 0; i < 4; ++i)
        block += entry(tags[i], 7, 0xFFFFFFFFu, valuesAt + i);
    block += number(0, 4, true);
    fillBytes(block, size);
    return block;
}

// The order in which the entries of a directory point at their values or blocks in a region:
// the entries' own order, the reverse (each before the one of the entry before), scattered
// (each far from the one of the entry before: entry i points at place i * 7919 modulo their
// number, 7919 being a prime that divides none of the numbers used), or striding (each a little
// less than 64 KB after the one before, around and around the region: entry i points at place
// i * stride modulo their number, stride places of placeBytes making 60,000 bytes).
enum class Order { Forward, Reversed, Scattered, Striding };

inline qint64 placeOf(qint64 entry, qint64 entries, Order order, qint64 placeBytes)
{
    switch (order) {
    case Order::Reversed: return entries - 1 - entry;
    case Order::Scattered: return entry * 7919 % entries;
    case Order::Striding: return entry * qMax<qint64>(1, 60000 / placeBytes) % entries;
    default: return entry;
    }
}

// IFD0 of 65,535 entries of distinct tags, each a value of count elements of the given type
// (2 ASCII and 7 Undefined, a byte each; 5 rationals, eight bytes each); the values overlap,
// spread evenly over one region that fills the file, in the given order.
inline QByteArray sharedRegion(qint64 size, quint16 type, quint32 count, Order order = Order::Forward)
{
    constexpr int kEntries = 65535;
    const qint64 regionAt = 8 + 2 + 12 * kEntries + 4;
    const qint64 valueBytes = qint64(count) * (type == 5 ? 8 : 1);
    const qint64 step = qMax<qint64>(1, (size - regionAt - valueBytes) / kEntries);
    QByteArray block = header() + number(kEntries, 2, true);
    block.reserve(qMax(size, regionAt + valueBytes));
    for (int i = 0; i < kEntries; ++i)
        block += entry(special(i + 1) ? 1 : i + 1, type, count,
                       quint32(regionAt + placeOf(i, kEntries, order, step) * step));
    block += number(0, 4, true);
    if (type == 2)
        fillText(block, qMax(size, regionAt + valueBytes));
    else
        fillBytes(block, qMax(size, regionAt + valueBytes));
    return block;
}

// The 65,535 rationals of sharedRegion with their directory at the end of the file: IFD0 ends
// the file of about size bytes, and the values are spread evenly over the bytes between the
// header and it, in the given order.
inline QByteArray valuesBeforeDirectory(qint64 size, Order order)
{
    constexpr int kEntries = 65535;
    const qint64 directoryAt = size - (2 + 12 * kEntries + 4);
    const qint64 step = (directoryAt - 8 - 8) / kEntries;
    QByteArray block = QByteArray("II") + number(42, 2, true) + number(quint32(directoryAt), 4, true);
    fillBytes(block, directoryAt);
    block += number(kEntries, 2, true);
    for (int i = 0; i < kEntries; ++i)
        block += entry(special(i + 1) ? 1 : i + 1, 5, 1, quint32(8 + placeOf(i, kEntries, order, step) * step));
    return block + number(0, 4, true);
}

// IFD0 of the given number of entries of tag 0x83BB (IPTC datasets) or 0x8649 (Photoshop image
// resources), each pointing at a 12-byte block of its own in a region after the directory, far
// from its entry, in the given order: a Keywords dataset, or an empty IPTC resource. Zeros fill
// the file up to size.
inline QByteArray farBlocks(qint64 size, quint16 tag, int entries, Order order)
{
    const QByteArray iptcBlock = QByteArray("\x1C\x02\x19\x00\x07", 5) + "Keyword";
    const QByteArray resourceBlock = QByteArray("8BIM\x04\x04", 6) + QByteArray(6, '\0');
    const QByteArray& farBlock = tag == 0x83BB ? iptcBlock : resourceBlock;
    const qint64 regionAt = 8 + 2 + 12 * entries + 4;
    QByteArray block = header() + number(entries, 2, true);
    block.reserve(qMax(size, regionAt + 12 * entries));
    for (int i = 0; i < entries; ++i)
        block += entry(tag, 7, 12, quint32(regionAt + 12 * placeOf(i, entries, order, 12)));
    block += number(0, 4, true) + farBlock.repeated(entries);
    if (block.size() < size)
        block += QByteArray(size - block.size(), '\0');
    return block;
}

// An IPTC block of about size bytes: datasets of the nineteen named kinds in turn, each value as
// long as a dataset holds, made of two-byte pieces joined by "; ", no two pieces of one kind
// alike even ignoring case. The values are not UTF-8 (every piece of bytes above 0x7F holds
// such a byte alone), so each byte is a character; the pieces use no letter that has a case.
inline QByteArray iptcPieces(qint64 size)
{
    static const QByteArray caseless = [] {
        QByteArray bytes;
        for (int b = 1; b < 256; ++b) {
            const bool letter = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= 0xC0 && b != 0xD7 && b != 0xF7)
                                || b == 0xAA || b == 0xB5 || b == 0xBA;
            if (!letter && b != ' ' && b != ';')
                bytes += char(b);
        }
        return bytes;
    }();
    static const quint8 kinds[19] = {5, 10, 15, 20, 25, 40, 55, 80, 85, 90, 95, 101, 103, 105, 110, 115, 116, 120, 122};
    QByteArray block;
    block.reserve(size + 65536);
    qint64 pieces[19] = {};
    for (int dataset = 0; block.size() < size; ++dataset) {
        const int kind = dataset % 19;
        QByteArray value;
        value.reserve(65535);
        while (value.size() + 4 <= 65535) {
            const qint64 piece = pieces[kind]++;
            if (!value.isEmpty())
                value += "; ";
            value += caseless.at(piece / caseless.size() % caseless.size());
            value += caseless.at(piece % caseless.size());
        }
        block += QByteArray("\x1C\x02", 2) + char(kinds[kind]) + be16(quint32(value.size())) + value;
    }
    return block;
}

// A TIFF of about size bytes that fills every budget of a read at once: IFD0 holds an XMP packet
// of xmpBytes (tag 700), an IPTC block (tag 0x83BB) and then short entries of distinct tags with
// their values in the value field, as many as the file's 65,536 records leave room for beside
// the block's datasets.
inline QByteArray allBudgets(qint64 size, qint64 xmpBytes, const QByteArray& iptc)
{
    int datasets = 0;
    for (qint64 at = 0; at + 5 <= iptc.size(); ++datasets)
        at += 5 + (quint32(uchar(iptc.at(at + 3))) << 8 | uchar(iptc.at(at + 4)));
    const int kEntries = 65536 - datasets;
    const qint64 valuesAt = 8 + 2 + 12 * kEntries + 4;
    QByteArray block = header() + number(kEntries, 2, true);
    block.reserve(qMax(size, valuesAt + xmpBytes + iptc.size()));
    block += entry(700, 7, quint32(xmpBytes), quint32(valuesAt));
    block += entry(0x83BB, 7, quint32(iptc.size()), quint32(valuesAt + xmpBytes));
    for (quint32 tag = 1, made = 2; made < quint32(kEntries); ++tag) {
        if (special(tag))
            continue;
        block += entry(quint16(tag), 3, 2, tag);
        ++made;
    }
    block += number(0, 4, true);
    const QByteArray packet = "<x:xmpmeta xmlns:x='adobe:ns:meta/'>";
    block += packet;
    block += QByteArray(xmpBytes - packet.size(), ' ');
    block += iptc;
    if (block.size() < size)
        block += QByteArray(size - block.size(), '\0');
    return block;
}

// An entry of valuesInRegion: its value starts at byte at of the region.
struct RegionValue {
    quint16 tag;
    quint16 type;
    quint32 count;
    quint32 at;
};

// IFD0 of the given entries, whose values lie in one region that follows the directory;
// zeros fill the file up to size.
inline QByteArray valuesInRegion(const QList<RegionValue>& values, const QByteArray& region, qint64 size)
{
    const quint32 regionAt = 8 + 2 + 12 * values.size() + 4;
    QByteArray block = header() + number(values.size(), 2, true);
    for (const RegionValue& v : values)
        block += entry(v.tag, v.type, v.count, regionAt + v.at);
    block += number(0, 4, true) + region;
    if (block.size() < size)
        block += QByteArray(size - block.size(), '\0');
    return block;
}

// IFD0 of the given number of rationals, their values scattered over a file of size bytes, then
// an Exif version (Undefined, whose text shows its bytes) of valueBytes at kLargeValueAt bytes into
// the region after the directory. A walk that jumps about as the rationals make it takes the file
// whole after a thousand small reads; the version's value, larger than a read buffer, comes after.
inline constexpr quint32 kLargeValueAt = 1 << 20;
inline QByteArray scatteredThenLargeValue(qint64 size, int rationals, quint32 valueBytes)
{
    const qint64 regionAt = 8 + 2 + 12 * (rationals + 1) + 4;
    const qint64 step = (size - regionAt - 8) / rationals;
    QList<RegionValue> values;
    for (int i = 0; i < rationals; ++i)
        values.append({quint16(special(i + 1) ? 1 : i + 1), 5, 1,
                       quint32(placeOf(i, rationals, Order::Scattered, step) * step)});
    values.append({36864, 7, valueBytes, kLargeValueAt});
    QByteArray region;
    fillBytes(region, size - regionAt);
    return valuesInRegion(values, region, size);
}

// IFD0 of 65,535 entries of distinct tags, each a list of numbers of the given type (3 shorts,
// 12 doubles) with the count 0xFFFFFFFF; the values start a few bytes apart in one region of
// every byte value in turn that fills the file, and each runs to its end.
inline QByteArray numbersToTheEnd(qint64 size, quint16 type)
{
    constexpr int kEntries = 65535;
    const qint64 regionAt = 8 + 2 + 12 * kEntries + 4;
    const qint64 step = qBound(qint64(1), (size - regionAt) / 2 / kEntries, qint64(16));
    QByteArray block = header() + number(kEntries, 2, true);
    block.reserve(qMax(size, regionAt + 2 * step * kEntries));
    for (int i = 0; i < kEntries; ++i)
        block += entry(special(i + 1) ? 1 : i + 1, type, 0xFFFFFFFFu, quint32(regionAt + i * step));
    block += number(0, 4, true);
    fillBytes(block, qMax(size, regionAt + 2 * step * kEntries));
    return block;
}

// A chain of directories: IFD0 and the directories after it each hold an ASCII entry with the
// count 0xFFFFFFFF, whose value runs to the end of the file, and an Exif offset to the next;
// the last leads back to IFD0.
inline QByteArray directoryChain(qint64 size, int directories = 40)
{
    constexpr quint32 kDirectorySize = 2 + 2 * 12 + 4;
    const quint32 valuesAt = 8 + kDirectorySize * directories;
    QByteArray block = header();
    for (int i = 0; i < directories; ++i) {
        const quint32 next = 8 + kDirectorySize * ((i + 1) % directories);
        block += number(2, 2, true) + entry(quint16(0xC100 + i), 2, 0xFFFFFFFFu, valuesAt + i)
                 + entry(0x8769, 4, 1, next) + number(next, 4, true);
    }
    fillText(block, size);
    return block;
}

// Directories of 65,535 short entries each, as many as fit in size (at least one, at most
// 128). Each leads to the next by an Exif offset entry and by its next-directory link, the
// last back to IFD0, and IFD0 holds an Exif offset entry to every other directory as well.
inline QByteArray manyDirectories(qint64 size)
{
    constexpr int kEntries = 65535;
    constexpr qint64 kDirectorySize = 2 + 12 * kEntries + 4;
    const int count = int(qBound(qint64(1), (size - 8) / kDirectorySize, qint64(128)));
    const auto at = [](int i) { return quint32(8 + kDirectorySize * i); };
    QByteArray block = header();
    block.reserve(qMax(size, 8 + kDirectorySize * count));
    for (int d = 0; d < count; ++d) {
        block += number(kEntries, 2, true);
        int made = 0;
        block += entry(0x8769, 4, 1, at((d + 1) % count));
        ++made;
        if (d == 0) {
            for (int other = 2; other < count; ++other, ++made)
                block += entry(0x8769, 4, 1, at(other));
        }
        for (quint32 tag = 1; made < kEntries; ++tag) {
            if (special(tag))
                continue;
            block += entry(quint16(tag), 3, 1, tag & 0xFFFF);
            ++made;
        }
        block += number(at((d + 1) % count), 4, true);
    }
    if (block.size() < size)
        block += QByteArray(size - block.size(), '\0');
    return block;
}

} // namespace crafted

} // namespace fixtures
