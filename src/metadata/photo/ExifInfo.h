#pragma once
// ExifInfo reads the metadata of one photo file: JPEG, TIFF or PSD, recognised by the first
// bytes. The walks (one source file each) fill ExifDict with the tags of IFD0 and the Exif
// sub-directory, IPTCDict with the IPTC application-record datasets, and XMPMetadata with the
// last XMP packet met. Problems are reported in ExifError and IPTCError; DebugData keeps a log
// of the walk that nothing in the program reads.
//
// Hostile files end the walk cleanly: nested walks are bounded (a set of visited positions
// and a depth cap), counts are clamped to the bytes that remain and the records walked
// (directory entries, IPTC datasets, image resources, JPEG segments) to those the file's size
// holds, nothing is read past the end, no allocation exceeds what the file can back, and no
// value text is longer than ValueText::kLongestText characters and a cut mark. A value's text
// is made only from the bytes its cut keeps, and the value bytes read and the value text made
// for one file have a budget that grows with the file up to a fixed bound (ExifInfo.cpp): a
// value beyond it reads as the cut mark alone. So the work and memory of a read grow at most
// linearly with the file and never past a fixed bound. The stream never throws; an exception
// from below (only std::bad_alloc in practice) reaches the caller of ProcessFile with
// ExifDict holding what was stored so far.

#include "metadata/photo/TagDict.h"
#include "metadata/stream/ByteStream.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <memory>

namespace metadata {

class ExifInfo {
public:
    ExifInfo();
    virtual ~ExifInfo();
    ExifInfo(const ExifInfo&) = delete;
    ExifInfo& operator=(const ExifInfo&) = delete;

    // Reads the file at path (an empty path means no file was given). Never reports failure
    // by its result: ExifError and IPTCError say what was found. ExifDict and IPTCDict are
    // emptied first, so they hold only this file's entries afterwards.
    void ProcessFile(const QString& path);
    // The same for a file named by the bytes of its path, which need not be text (a name given on
    // a command line).
    void ProcessFile(const QByteArray& nativePath);
    // Reads a photo held in memory exactly as ProcessFile reads a file; name stands in for
    // the path in DebugData. For the fuzz target and the benchmark.
    void processBytes(const QByteArray& data, const QString& name);

    QString DebugData;
    // Whether the walk is logged in DebugData, as it is by default; off, DebugData holds the
    // file's name alone. Readers of tags alone (the rename filters, the tag dialogs) switch
    // it off: making its lines takes about a quarter of the time of reading a photo.
    void setDebugLog(bool keep) { debugLog_ = keep; }
    // The error number of the first read of the file that the system refused, or 0: what was
    // read then ends where the refusal came, and is no whole read of the file.
    int readError() const;
    TagDict ExifDict;
    QString ExifError;
    TagDict IPTCDict;
    QString IPTCError;
    // The raw bytes of the last XMP packet found; no text encoding is applied.
    QByteArray XMPMetadata;

    // Bytes as text: UTF-8 when they are valid UTF-8, else Latin-1 (one character per byte).
    // Embedded NULs stay.
    static QString textFromBytes(const QByteArray& bytes);

protected:
    void DecreaseDebugLevel();
    // Two upper-case hexadecimal digits per byte, nothing between them.
    static QString HexStr(const QByteArray& bytes);
    void IncreaseDebugLevel(const QString& level);
    void Process8BIM(qint64 end);
    void ProcessIPTC(qint64 end);
    void ProcessJPEG();
    void ProcessPSD();
    void ProcessTag();
    void ProcessTIFF();
    void ReadType();
    // floor(x * 10^places + 0.5) / 10^places; negative places count as 0.
    static double Round(double x, int places);
    void SpecificTagProcess();
    void WriteDebug(const QString& text);

    // The one number-to-text conversion of the photo reader: plain decimals, "-" for
    // negatives, no trailing zeros or point (72.0 gives 72, 2.80 gives 2.8).
    static QString numberText(double x);

    int DebugLevel = -1;
    QList<QString> DebugLevelString;
    qint64 ExifBase = 0;
    std::unique_ptr<ByteStream> Instream;
    // The entry's denominators (0 for what is not a rational) and, in TagValue, its numbers:
    // one element per number as far as TagString shows them, a single 0 for a value that
    // is not numbers.
    QList<qint32> TagBottom;
    qint32 TagComp = 0;
    QString TagFormat;
    QString TagName;
    qint32 TagNo = 0;
    QString TagString;
    qint32 TagType = 0;
    QByteArray TagUndefined;
    QList<double> TagValue;

private:
    // The size of a directory entry: tag, type, count and value field.
    static constexpr qint64 kEntrySize = 12;
    // The current-entry scratch, kept across a nested walk that reuses it.
    struct EntryScratch {
        QList<qint32> bottom;
        qint32 comp;
        QString format;
        QString name;
        qint32 no;
        QString string;
        qint32 type;
        QByteArray undefined;
        QList<double> value;
        bool hexPending;
        bool valueDropped;
    };
    EntryScratch saveScratch() const;
    void restoreScratch(EntryScratch&& s);

    // The results as a new file starts them: the debug log's first line is name.
    void startResults(const QString& name);
    void dispatch();
    // The stream position of an offset inside the current TIFF block: ExifBase plus the
    // offset in 32-bit two's-complement arithmetic, taken as signed. Negative means the
    // target lies outside the file.
    qint64 blockPosition(quint32 offset) const;
    void storeTag();
    // Makes TagString the "&h" text of TagUndefined when that was left for later.
    void makePendingText();
    void walkExifSubIFD();
    bool enterNested(const char* what);
    void updateDebugPrefix();
    // False once the debug log has reached its allowance; later lines are not even built.
    bool debugOpen() const;
    void leaveNested() { --depth_; }
    // Take count value bytes about to be read, or characters of value text just made, from the
    // file's budgets. False when the budget has no room for them: it is then closed, and this
    // value and every later one read as the cut mark alone.
    bool takeValueBytes(qint64 count);
    bool takeText(qint64 characters);
    bool takeFromValueBudget(qint64& left, qint64 amount);
    // Takes one record (a directory entry, an IPTC dataset, an image resource or a JPEG
    // segment) from the file's entry budget; false when none is left.
    bool takeRecord();
    // Reads the current entry's count numbers of elementSize bytes each (from the stream's
    // position: at an offset, or in the value field) into TagValue, TagBottom and TagString, as
    // far as the text shows them.
    void readNumbers(qint64 count, int elementSize);
    // The current entry's value is not read, or its text not kept: the budget is spent. Its
    // text is the cut mark alone and it has no values.
    void dropValue();
    // True when the directory at position (named name in the debug log) may be walked: it
    // was not walked before and the file's directory bound is not reached. Marks it walked.
    bool startDirectory(qint64 position, const QString& name);
    // How many of the declared entries of the directory at the stream position (named name
    // in the debug log) are walked: no more than the bytes left hold, nor than the file's
    // entry budget has left. They are taken from the budget at once, so the walks nested in
    // the directory's entries get only what remains and the directory is walked whole.
    qint64 takeEntries(qint64 declared, const QString& name);

    // Where readNumbers writes a value's text; it keeps its room for the next value.
    QString numbersText_;
    // The open levels joined by "/", kept with DebugLevelString.
    QString debugPrefix_;
    bool debugFull_ = false;
    bool debugLog_ = true;
    // Limits of one ProcessFile call, so a hostile file cannot make the walk loop or grow without end.
    int depth_ = 0;
    QSet<qint64> visitedDirectories_;
    QSet<qint64> visitedResourceAreas_;
    QSet<qint64> visitedIptcBlocks_;
    qint64 entriesLeft_ = 0;
    qint64 valueBytesLeft_ = 0;
    qint64 textLeft_ = 0;
    // Set once a value did not fit in the budgets: every later value reads as the cut mark.
    bool valuesClosed_ = false;
    // TagString is the "&h" text of TagUndefined, not made yet.
    bool hexPending_ = false;
    // The current entry's value was dropped for the budget (dropValue).
    bool valueDropped_ = false;
    int directoriesLeft_ = 0;
    // Case-folded values already held per IPTC name, so a repeat is found without
    // splitting the stored text again; kept only while the stored text can still grow.
    QHash<QString, QSet<QString>> iptcValues_;
    // Adds to held the folded pieces of value (its parts between "; ") that it lacks, once the
    // text budget has granted what holding them costs; false, with held unchanged, otherwise.
    bool holdPieces(QSet<QString>& held, const QString& value);
};

} // namespace metadata
