// One allocation per concatenated debug line, not one per piece.
#define QT_USE_QSTRINGBUILDER

#include "metadata/photo/ExifInfo.h"

#include "metadata/photo/ExifValueTexts.h"

#include <QFile>
#include <QFileInfo>

namespace metadata {
namespace {

// Nested walks (a TIFF block in a Photoshop resource in a TIFF directory, an Exif offset
// inside the Exif sub-directory) stop at this depth.
constexpr int kMaxNesting = 32;

// Per-file budgets that keep hostile files linear in their size: records (directory entries,
// IPTC datasets, image resources and JPEG segments) that overlap or are reached from many
// places, value bytes read again for every entry that points at them, and the text made of
// them (a byte can become several characters: "&h" and two hex digits, or a number and
// ", "). A real photo reads each entry and each value once and walks two or three
// directories. Its directories never overlap, so it holds at most one 12-byte entry per 12
// bytes; the visited-directory set alone does not give that bound, since directories that
// start two bytes apart are all new to it.
constexpr qint64 kEntryAllowance = 256;
constexpr qint64 kValueAllowance = 64 * 1024;
constexpr qint64 kTextAllowance = 256 * 1024;
// The fixed bounds that the budgets never pass, however large the file: 65,536 records (a
// full directory's worth), 32 MiB of value bytes (XMP packets included) and 4 Mi characters of
// value text (8 MB). A camera photo holds a few thousand characters of value text, or some
// 70,000 with a maker note cut at the longest a value holds.
constexpr qint64 kMostEntries = 64 * 1024;
constexpr qint64 kMostValueBytes = 32 * 1024 * 1024;
constexpr qint64 kMostText = 4 * 1024 * 1024;
constexpr int kMaxDirectories = 64;
// The debug log, which nothing in the program reads, stops growing at this many characters.
constexpr qsizetype kDebugAllowance = 1024 * 1024;

// A budget of allowance and perByte for each byte of a file of length bytes, never more than
// most. A length long enough to reach most gives most without being multiplied: a sparse file
// may be as long as a length can be.
qint64 fileBudget(qint64 allowance, qint64 perByte, qint64 length, qint64 most)
{
    return length > (most - allowance) / perByte ? most : allowance + perByte * length;
}

} // namespace

ExifInfo::ExifInfo() = default;
ExifInfo::~ExifInfo() = default;

void ExifInfo::ProcessFile(const QString& path)
{
    ProcessFile(path.isEmpty() ? QByteArray() : QFile::encodeName(path));
}

void ExifInfo::ProcessFile(const QByteArray& nativePath)
{
    startResults(nativePath.isEmpty() ? QString() : QFileInfo(QFile::decodeName(nativePath)).absoluteFilePath());
    if (nativePath.isEmpty()) {
        ExifError = QStringLiteral("No File Supplied");
        IPTCError = ExifError;
        return;
    }
    Instream = ByteStream::openRead(nativePath);
    if (!Instream) {
        ExifError = QStringLiteral("Problem Opening File");
        IPTCError = ExifError;
        return;
    }
    dispatch();
}

int ExifInfo::readError() const
{
    return Instream ? Instream->readError() : 0;
}

void ExifInfo::processBytes(const QByteArray& data, const QString& name)
{
    startResults(name);
    Instream = std::make_unique<ByteStream>(data);
    dispatch();
}

void ExifInfo::startResults(const QString& name)
{
    DebugData = name + QLatin1Char('\n');
    DebugLevel = -1;
    DebugLevelString.clear();
    debugPrefix_.clear();
    debugFull_ = false;
    ExifDict.clear();
    ExifError = QStringLiteral("No Exif/Tiff Data found");
    IPTCDict.clear();
    IPTCError = QStringLiteral("No IPTC Data found");
}

void ExifInfo::dispatch()
{
    depth_ = 0;
    visitedDirectories_.clear();
    visitedResourceAreas_.clear();
    visitedIptcBlocks_.clear();
    iptcValues_.clear();
    const qint64 length = Instream->length();
    entriesLeft_ = qMin(kEntryAllowance + length / kEntrySize, kMostEntries);
    valueBytesLeft_ = fileBudget(kValueAllowance, 4, length, kMostValueBytes);
    textLeft_ = fileBudget(kTextAllowance, 2, length, kMostText);
    valuesClosed_ = false;
    directoriesLeft_ = kMaxDirectories;

    Instream->littleEndian = false;
    const QString hex = HexStr(Instream->read(2));
    if (hex.compare(QLatin1String("FFD8"), Qt::CaseInsensitive) == 0) {
        WriteDebug(QStringLiteral("---------- JPEG Signature (xFFD8) found"));
        IncreaseDebugLevel(QStringLiteral("JPEG"));
        ProcessJPEG();
    } else if (hex.compare(QLatin1String("4949"), Qt::CaseInsensitive) == 0
               || hex.compare(QLatin1String("4D4D"), Qt::CaseInsensitive) == 0) {
        WriteDebug(QStringLiteral("---------- TIFF Signature (x") + hex + QStringLiteral(") found"));
        IncreaseDebugLevel(QStringLiteral("TIFF"));
        Instream->setPosition(0);
        ProcessTIFF();
    } else {
        Instream->setPosition(0);
        if (Instream->read(4).compare("8BPS", Qt::CaseInsensitive) == 0) {
            WriteDebug(QStringLiteral("---------- PSD Signature ('8BPS') found"));
            IncreaseDebugLevel(QStringLiteral("PSD"));
            ProcessPSD();
        } else {
            ExifError = QStringLiteral("Not a valid JPEG, TIFF or PSD file");
        }
    }
}

QString ExifInfo::HexStr(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

void ExifInfo::IncreaseDebugLevel(const QString& level)
{
    ++DebugLevel;
    DebugLevelString.resize(DebugLevel + 1);
    DebugLevelString[DebugLevel] = level;
    updateDebugPrefix();
}

void ExifInfo::DecreaseDebugLevel()
{
    // Level 0 (the container's own) stays open until the next ProcessFile.
    if (DebugLevel > 0) {
        --DebugLevel;
        DebugLevelString.resize(DebugLevel + 1);
        updateDebugPrefix();
    }
}

void ExifInfo::updateDebugPrefix()
{
    debugPrefix_.clear();
    for (int i = 0; i <= DebugLevel && i < DebugLevelString.size(); ++i)
        debugPrefix_ += DebugLevelString.at(i) % QLatin1Char('/');
}

void ExifInfo::WriteDebug(const QString& text)
{
    if (!debugLog_)
        return;
    if (!debugOpen()) {
        if (!debugFull_)
            DebugData += QStringLiteral(" ---------- debug log full : later lines left out\n");
        debugFull_ = true;
        return;
    }
    DebugData += debugPrefix_ % QLatin1Char(' ') % text % QLatin1Char('\n');
}

bool ExifInfo::debugOpen() const
{
    return debugLog_ && DebugData.size() < kDebugAllowance;
}

double ExifInfo::Round(double x, int places)
{
    return exiftags::round(x, places);
}

QString ExifInfo::numberText(double x)
{
    return exiftags::numberText(x);
}

QString ExifInfo::textFromBytes(const QByteArray& bytes)
{
    return metadata::textFromBytes(bytes);
}

bool ExifInfo::enterNested(const char* what)
{
    if (depth_ >= kMaxNesting) {
        WriteDebug(QStringLiteral("---------- ") + QLatin1String(what)
                   + QStringLiteral(" : nested more than 32 levels deep, not walked"));
        return false;
    }
    ++depth_;
    return true;
}

ExifInfo::EntryScratch ExifInfo::saveScratch() const
{
    return {TagBottom, TagComp,  TagFormat,   TagName,     TagNo,        TagString,
            TagType,   TagUndefined, TagValue, hexPending_, valueDropped_};
}

void ExifInfo::restoreScratch(EntryScratch&& s)
{
    TagBottom = std::move(s.bottom);
    TagComp = s.comp;
    TagFormat = std::move(s.format);
    TagName = std::move(s.name);
    TagNo = s.no;
    TagString = std::move(s.string);
    TagType = s.type;
    TagUndefined = std::move(s.undefined);
    TagValue = std::move(s.value);
    hexPending_ = s.hexPending;
    valueDropped_ = s.valueDropped;
}

qint64 ExifInfo::blockPosition(quint32 offset) const
{
    return static_cast<qint32>(static_cast<quint32>(ExifBase) + offset);
}

bool ExifInfo::takeValueBytes(qint64 count)
{
    return takeFromValueBudget(valueBytesLeft_, count);
}

bool ExifInfo::takeText(qint64 characters)
{
    return takeFromValueBudget(textLeft_, characters);
}

bool ExifInfo::takeFromValueBudget(qint64& left, qint64 amount)
{
    if (!valuesClosed_ && amount <= left) {
        left -= qMax<qint64>(0, amount);
        return true;
    }
    if (!valuesClosed_)
        WriteDebug(QStringLiteral("---------- The file's budget of value bytes or value text is spent : later values read ")
                   + ValueText::cutMark());
    valuesClosed_ = true;
    return false;
}

bool ExifInfo::takeRecord()
{
    if (entriesLeft_ <= 0)
        return false;
    --entriesLeft_;
    return true;
}

bool ExifInfo::startDirectory(qint64 position, const QString& name)
{
    if (visitedDirectories_.contains(position)) {
        WriteDebug(QStringLiteral("---------- ") + name + QStringLiteral(" : directory at byte ")
                   + QString::number(position) + QStringLiteral(" already walked"));
        return false;
    }
    if (directoriesLeft_ <= 0) {
        WriteDebug(QStringLiteral("---------- ") + name + QStringLiteral(" : directory at byte ")
                   + QString::number(position) + QStringLiteral(" not walked, more than ")
                   + QString::number(kMaxDirectories) + QStringLiteral(" directories in one file"));
        return false;
    }
    --directoriesLeft_;
    visitedDirectories_.insert(position);
    return true;
}

} // namespace metadata
