// The JPEG segment walk, the PSD header walk and the Photoshop image-resource blocks.
//
// JPEG: markers are read as exactly two bytes (no fill bytes skipped) and every marker
// before the first start of scan (FFDA) is taken as followed by a 16-bit length. APP1 "Exif"
// goes to the TIFF walk, any other APP1 is an XMP packet, APP13 holds image-resource blocks.
// The walk stops at FFDA, so the image data is never read. A length below 2 cannot move the
// walk forward and ends it, and every segment counts against the file's entry budget.
// PSD: the 26-byte header and the colour-mode data are skipped; the image-resource section
// is walked. Resources 0x0404 (IPTC), 0x0422 (Exif) and 0x0424 (XMP) are read, others
// skipped. Every resource area is walked once per file, every resource counts against the
// file's entry budget and every XMP packet against its budget of value bytes, and nesting (a
// TIFF directory's tag 0x8649 holding another 0x0422 block) is bounded by ExifInfo's depth
// cap.

// One allocation per concatenated debug line, not one per piece.
#define QT_USE_QSTRINGBUILDER

#include "metadata/photo/ExifInfo.h"
#include "metadata/stream/Yield.h"

namespace metadata {

void ExifInfo::ProcessJPEG()
{
    ByteStream& in = *Instream;
    while (!in.eof()) {
        yieldToOthers();
        // A segment is a record of the file's entry budget, so a file of empty segments
        // cannot make the walk longer than that.
        if (!takeRecord()) {
            WriteDebug(QStringLiteral("---------- JPEG : more segments than the file's size holds : walk ends at byte ")
                       + QString::number(in.position()));
            break;
        }
        const QString marker = HexStr(in.read(2));
        // A TIFF walk of an earlier segment may have left the stream little-endian.
        in.littleEndian = false;
        const qint64 length = in.readUInt16();
        const qint64 p = in.position();
        const qint64 next = p + length - 2;
        if (length < 2) {
            WriteDebug(QStringLiteral("---------- Segment length ") + QString::number(length)
                       + QStringLiteral(" at byte ") + QString::number(p - 2) + QStringLiteral(" : walk ends"));
            break;
        }
        if (marker.compare(QLatin1String("FFE1"), Qt::CaseInsensitive) == 0) {
            if (in.read(4).compare("Exif", Qt::CaseInsensitive) == 0) {
                IncreaseDebugLevel(QStringLiteral("APP1=Exif"));
                WriteDebug(QStringLiteral("---------- Exif : Exif JPEG Segment : Starts at byte ")
                           + QString::number(p - 4));
                in.skip(2);
                ExifError.clear();
                ProcessTIFF();
            } else {
                IncreaseDebugLevel(QStringLiteral("APP1=XMP"));
                WriteDebug(QStringLiteral("---------- XMP : XMP JPEG Segment : Starts at byte ")
                           + QString::number(p - 4));
                in.setPosition(p);
                // The packet follows the identifier's zero byte. Without one inside the
                // segment there is no packet: the scan stops at the segment's end.
                const QByteArray payload = in.read(length - 2);
                const qsizetype zero = payload.indexOf('\0');
                XMPMetadata = zero < 0 ? QByteArray() : payload.mid(zero + 1);
            }
            DecreaseDebugLevel();
        } else if (marker.compare(QLatin1String("FFED"), Qt::CaseInsensitive) == 0) {
            IncreaseDebugLevel(QStringLiteral("APP13=IPTC"));
            WriteDebug(QStringLiteral("---------- IPTC : IPTC JPEG Segment : Starts at byte ")
                       + QString::number(p - 4));
            IPTCError.clear();
            const qint64 end = next;
            // Skip the identifier ("Photoshop 3.0") up to and including its zero byte.
            while (in.position() <= end) {
                if (in.readUInt8() == 0)
                    break;
            }
            if (in.position() < end)
                Process8BIM(end);
            DecreaseDebugLevel();
        } else if (marker.compare(QLatin1String("FFDA"), Qt::CaseInsensitive) == 0) {
            break;
        }
        in.setPosition(next);
    }
}

void ExifInfo::ProcessPSD()
{
    ByteStream& in = *Instream;
    in.skip(22);
    const quint32 colourModeLength = in.readUInt32();
    in.skip(colourModeLength);
    const quint32 resourcesLength = in.readUInt32();
    Process8BIM(in.position() + resourcesLength);
}

void ExifInfo::Process8BIM(qint64 end)
{
    ByteStream& in = *Instream;
    if (visitedResourceAreas_.contains(in.position())) {
        WriteDebug(QStringLiteral("---------- Photoshop 8BIM Image Resource Blocks : area at byte ")
                   + QString::number(in.position()) + QStringLiteral(" already walked"));
        return;
    }
    if (!enterNested("Photoshop 8BIM Image Resource Blocks"))
        return;
    visitedResourceAreas_.insert(in.position());

    IncreaseDebugLevel(QStringLiteral("8BIM"));
    WriteDebug(QStringLiteral("---------- Photoshop 8BIM Image Resource Blocks : Start at byte ")
               + QString::number(in.position() - 2));
    const bool callerLittleEndian = in.littleEndian;
    in.littleEndian = false;
    // The first block is read even when the area is empty.
    for (;;) {
        yieldToOthers();
        // A resource is a record of the file's entry budget, so areas walked again from many
        // places end there.
        if (!takeRecord()) {
            WriteDebug(QStringLiteral("---------- Photoshop 8BIM Image Resource Blocks : more blocks than the file's size "
                                      "holds : area left at byte ")
                       + QString::number(in.position()));
            break;
        }
        if (in.read(4).compare("8BIM", Qt::CaseInsensitive) != 0) {
            IPTCError = QStringLiteral(
                "Photoshop Image Resource blocks found, but not in expected format - 8BIM block not found");
            break;
        }
        const QString id = HexStr(in.read(2));
        // The name is a length byte and the name, padded to an even size.
        const int nameLength = in.readUInt8();
        in.skip(nameLength % 2 == 0 ? nameLength + 1 : nameLength);
        qint64 size = in.readUInt32();
        if (size % 2 == 1)
            ++size;
        const qint64 next = in.position() + size;

        if (id == QLatin1String("0404")) {
            WriteDebug(QStringLiteral("---------- IPTC : Photoshop 8BIM Image Resource Block (x0404) : Starts at byte ")
                       + QString::number(in.position() - 2));
            ProcessIPTC(next);
            // An abandoned IPTC block does not count against the file: the walk goes on.
            IPTCError.clear();
            in.setPosition(next);
        } else if (id == QLatin1String("0422")) {
            WriteDebug(QStringLiteral("---------- Exif : Photoshop 8BIM Image Resource Block (x0422) : Starts at byte ")
                       + QString::number(in.position() - 2));
            ProcessTIFF();
            in.littleEndian = false;
            in.setPosition(next);
        } else if (id == QLatin1String("0424")) {
            WriteDebug(QStringLiteral("---------- XMP : Photoshop 8BIM Image Resource Block (x0424) : Starts at byte ")
                       + QString::number(in.position() - 2));
            // The size is already rounded to even: an odd packet keeps its pad byte. The packet
            // draws on the file's budget of value bytes; beyond it none is kept.
            const qint64 packet = qMin(size, in.remaining());
            if (takeValueBytes(packet))
                XMPMetadata = in.read(packet);
            else
                XMPMetadata.clear();
            in.setPosition(next);
        } else {
            in.setPosition(next);
        }
        if (in.eof() || in.position() >= end) {
            WriteDebug(QStringLiteral("---------- Photoshop 8BIM Image Resource Blocks : End at byte ")
                       + QString::number(in.position() - 1));
            break;
        }
    }
    DecreaseDebugLevel();
    in.littleEndian = callerLittleEndian;
    leaveNested();
}

} // namespace metadata
