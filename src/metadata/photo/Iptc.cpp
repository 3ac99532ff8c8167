// IPTC datasets (the Information Interchange Model), application record 2 only.
//
// A dataset is 1C, the record number, the dataset number, a 16-bit big-endian length and the
// data. The extended length form (top bit set) is not recognised: such a length is taken as
// a plain count of up to 65535 bytes. A zero byte where a tag marker is due ends the block
// quietly (padding); the sequence 1C 00 00 00 00 is skipped; any other record ends the block
// with an error. Nineteen datasets are kept in IPTCDict; a repeated dataset adds its value
// after "; " unless an equal value (ignoring case) is already held. Every dataset counts
// against the file's entry budget, and its value text against the file's text budget, as do
// the folded pieces of the stored texts kept for telling a repeat.

// One allocation per concatenated debug line, not one per piece.
#define QT_USE_QSTRINGBUILDER

#include "metadata/photo/ExifInfo.h"
#include "metadata/stream/Yield.h"

#include <array>

namespace metadata {
namespace {

const std::array<const char*, 256>& datasetNames()
{
    static const std::array<const char*, 256> names = [] {
        std::array<const char*, 256> n{};
        n[5] = "Object Name";
        n[10] = "Urgency";
        n[15] = "Category";
        n[20] = "Supplemental Category";
        n[25] = "Keywords";
        n[40] = "Special Instruction";
        n[55] = "Date Created";
        n[80] = "By-line";
        n[85] = "By-line Title";
        n[90] = "City";
        n[95] = "Province/State";
        n[101] = "Country/Primary";
        n[103] = "Original Transmission Reference";
        n[105] = "Headline";
        n[110] = "Credit";
        n[115] = "Source";
        n[116] = "Copyright Notice";
        n[120] = "Caption/Abstract";
        n[122] = "Writer/Editor";
        return n;
    }();
    return names;
}

const QString kSeparator = QStringLiteral("; ");

// What holding one folded piece of a value costs beside its characters, in characters of the
// text budget (two bytes each): the block of its string and its node and slot in the set,
// measured at some 64 bytes.
constexpr qint64 kPieceCost = 32;

} // namespace

bool ExifInfo::holdPieces(QSet<QString>& held, const QString& value)
{
    QSet<QString> fresh;
    qint64 cost = 0;
    for (const QString& piece : value.split(kSeparator)) {
        QString folded = piece.toCaseFolded();
        if (!held.contains(folded) && !fresh.contains(folded)) {
            cost += kPieceCost + folded.size();
            fresh.insert(std::move(folded));
        }
    }
    if (!takeText(cost))
        return false;
    held.unite(fresh);
    return true;
}

void ExifInfo::ProcessIPTC(qint64 end)
{
    ByteStream& in = *Instream;
    IncreaseDebugLevel(QStringLiteral("IPTC"));
    WriteDebug(QStringLiteral("---------- IPTC : 1C02 Data Block : Starts at byte ") + QString::number(in.position() - 2));
    WriteDebug(QStringLiteral("TagNumber : Tag Name : Tag Value"));
    const bool callerLittleEndian = in.littleEndian;
    in.littleEndian = false;

    const auto finish = [&](const QString* error) {
        if (error)
            IPTCError = *error;
        in.littleEndian = callerLittleEndian;
        DecreaseDebugLevel();
    };
    const auto fail = [&](int which) {
        const QString error = QStringLiteral("1C02 marker missing (%1)").arg(which);
        finish(&error);
    };

    for (;;) {
        yieldToOthers();
        if (in.position() >= end) {
            WriteDebug(QStringLiteral("---------- IPTC : 1C02 Data Block : Ends at byte ") + QString::number(in.position() - 1));
            const QString none;
            finish(&none);
            return;
        }
        // A dataset is a record of the file's entry budget like a directory entry, so datasets
        // repeated without end, or blocks read again from many places, end the reading here.
        if (!takeRecord()) {
            WriteDebug(QStringLiteral("---------- IPTC : more datasets than the file's size holds : block left at byte ")
                       + QString::number(in.position()));
            return finish(nullptr);
        }
        // Reads past the end give 0, so a truncated block ends here quietly.
        quint8 marker = in.readUInt8();
        if (marker == 0)
            return finish(nullptr);
        if (marker != 0x1C)
            return fail(1);
        quint8 record = in.readUInt8();
        if (record == 0) {
            WriteDebug(QStringLiteral("Skipping 1C 00 00 00 00 at byte ") + QString::number(in.position() - 2));
            in.skip(3);
            marker = in.readUInt8();
            if (marker == 0)
                return finish(nullptr);
            if (marker != 0x1C)
                return fail(2);
            record = in.readUInt8();
            if (record != 2)
                return fail(3);
        } else if (record != 2) {
            return fail(4);
        }

        const quint8 dataset = in.readUInt8();
        const char* name = datasetNames()[dataset];
        const quint16 length = in.readUInt16();
        // A value is read only to be stored or logged. Its text is no longer than its 65,535
        // bytes at most and needs no cut; it draws on the file's text budget, and beyond the
        // budget it reads as the cut mark alone.
        QByteArray data;
        QString value;
        if (name && valuesClosed_) {
            in.skip(length);
            value = ValueText::cutMark();
        } else if (name || debugOpen()) {
            data = in.read(length);
            value = textFromBytes(data);
            if (name && !takeText(value.size()))
                value = ValueText::cutMark();
        } else {
            in.skip(length);
        }

        if (name) {
            const QString key = QLatin1String(name);
            const qsizetype at = IPTCDict.indexOf(key);
            QSet<QString>& held = iptcValues_[key];
            // The stored text is appended to in place: a copy of it held here would make
            // every join copy the whole text.
            if (at < 0 || IPTCDict.valueRefAt(at).isEmpty()) {
                held.clear();
                // A value whose pieces the budget has no room for reads as the cut mark alone.
                if (!holdPieces(held, value))
                    value = ValueText::cutMark();
                IPTCDict.set(key, value);
            } else if (QString& stored = IPTCDict.valueRefAt(at);
                       !ValueText::isCut(stored) && !held.contains(value.toCaseFolded())) {
                // Splitting "stored; value" at "; " gives the pieces of both sides, so the set
                // stays equal to the pieces of the whole stored text. A join that the cut
                // reaches is the last: nothing is compared with its pieces, and the set goes.
                // The join is new text, drawn from the budget like a value.
                const bool last = stored.size() + kSeparator.size() + value.size() > ValueText::kLongestText;
                if (takeText(kSeparator.size() + value.size()) && (last || holdPieces(held, value))) {
                    stored += kSeparator + value;
                    ValueText::cutLongText(stored);
                    if (last)
                        held = {};
                }
            }
        }
        WriteDebug(QString::number(dataset) + QStringLiteral(" : ") + QLatin1String(name ? name : "")
                   + QStringLiteral(" : ")
                   + (dataset == 0 ? QStringLiteral("IIM Version &h") + HexStr(data) : value));
    }
}

} // namespace metadata
