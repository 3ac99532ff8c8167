// Sparse files with only a few pieces written: of gibibytes, on the temporary folder's own file
// system, and of exabytes, up to the longest a file can be (2^63 - 1 bytes), where a memory file
// system takes them when that one does not. Both readers read what such a file holds at its start
// and, where the container points there, at its end, and no bound on a length or an offset
// overflows (the sanitizer build reports any that does). The stream takes the bytes of a walk in
// reads of a buffer, as it does in a file of a few megabytes. A walk over the zeros of such a
// file ends within a fixed bound however long the file claims to be, and says so, and a real
// file's tags after gigabytes of audio are read.

#include "ScratchFileSystem.h"
#include "audio/AudioFixtures.h"
#include "audio/CraftedAudio.h"
#include "metadata/photo/ExifInfo.h"
#include "photo/PhotoFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

using metadata::AudioMetaData;
using metadata::AudioMetaDataTestAccess;
using metadata::ByteStream;
using namespace audiobytes;

namespace {

constexpr qint64 kLongestFile = std::numeric_limits<qint64>::max();
constexpr qint64 kBuffer = 64 * 1024;

struct PhotoProbe : metadata::ExifInfo {
    using ExifInfo::Instream;
};

// The header of an MP4 atom of the 64-bit size form.
QByteArray largeAtomHead(const QByteArray& type, quint64 size)
{
    return be32(1) + type + bigEndian(size);
}

// Bytes written at an offset of a sparse file.
using Piece = std::pair<qint64, QByteArray>;
using Pieces = QList<Piece>;

// The pieces of a WAV or AIFF file of size bytes: its header, audio chunks ("data", "SSND") of
// at most 0x7FFFFFFE bytes (the most an even chunk size holds) one after another, then tail at
// the end; empty where the audio does not fill the file in whole chunks.
Pieces audioInChunks(bool aiff, qint64 size, const QByteArray& tail)
{
    const QByteArray head = craftedaudio::zerosHead(aiff ? craftedaudio::ZeroShape::AiffZeros
                                                         : craftedaudio::ZeroShape::WavZeros,
                                                    size);
    Pieces pieces{{0, head}};
    const qint64 end = size - tail.size();
    for (qint64 at = head.size(); at < end;) {
        const qint64 body = qMin<qint64>(0x7FFFFFFE, end - at - 8);
        if (body < 0 || body % 2)
            return {};
        pieces.append({at, (aiff ? "SSND" + be32(quint32(body)) : "data" + le32(quint32(body)))});
        at += 8 + body;
    }
    pieces.append({end, tail});
    return pieces;
}

} // namespace

class SparseFilesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::ScratchFileSystem> memoryFileSystem_;
    QTemporaryDir temporary_;
    // Where a file longer than the temporary folder's file system takes is made, if anywhere.
    QString longestFilesFolder_;

    // Makes a sparse file of size bytes, the pieces written where they stand, in the temporary
    // folder, or where its file system does not take that length, in the folder that takes the
    // longest files; the path, or empty where neither takes it.
    QString sparseFile(const QString& name, qint64 size, const Pieces& pieces)
    {
        for (const QString& folder : {temporary_.path(), longestFilesFolder_}) {
            if (folder.isEmpty())
                continue;
            QFile file(QDir(folder).filePath(name));
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return {};
            if (!file.resize(size)) {
                file.remove();
                continue;
            }
            for (const auto& [at, bytes] : pieces) {
                if (!file.seek(at) || file.write(bytes) != bytes.size())
                    return {};
            }
            return file.fileName();
        }
        return {};
    }
    // head at its start, tail at its end
    QString sparseFile(const QString& name, qint64 size, const QByteArray& head, const QByteArray& tail)
    {
        return sparseFile(name, size, {{0, head}, {size - tail.size(), tail}});
    }

    QString noFileOf(qint64 size) const
    {
        return QStringLiteral("neither the temporary folder nor a memory file system takes a file of %1 bytes%2")
            .arg(size)
            .arg(memoryFileSystem_ && !memoryFileSystem_->mounted() ? QStringLiteral(" (") + memoryFileSystem_->reason() + ')'
                                                                     : QString());
    }

    // Reads the audio file at path through a stream of the test's own; the stream, to tell what
    // the read took of the file.
    static std::unique_ptr<ByteStream> readAudio(const QString& path, AudioMetaData& tags)
    {
        std::unique_ptr<ByteStream> file = ByteStream::openRead(path);
        if (file)
            AudioMetaDataTestAccess::readStream(tags, *file, QFileInfo(path).fileName());
        return file;
    }
    // The same of a sparse file made for the read (sparseFile) and gone again after it; null,
    // with *skip saying why, where no file system here takes such a file.
    std::unique_ptr<ByteStream> readSparseAudio(const QString& name, qint64 size, const Pieces& pieces,
                                                AudioMetaData& tags, QString* skip)
    {
        const QString path = sparseFile(name, size, pieces);
        if (path.isEmpty()) {
            *skip = noFileOf(size);
            return nullptr;
        }
        const auto removeFile = qScopeGuard([&path] { QFile::remove(path); });
        return readAudio(path, tags);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(temporary_.isValid());
        // Files of up to 2^63 - 1 bytes: in the temporary folder where its file system takes such
        // a length, else in a memory file system of the test's own, where one can be had (rows
        // that need it are skipped otherwise).
        const auto takesLongestFile = [](const QString& folder) {
            QFile probe(QDir(folder).filePath(QStringLiteral("probe")));
            const bool takes = probe.open(QIODevice::WriteOnly) && probe.resize(kLongestFile);
            probe.remove();
            return takes;
        };
        if (takesLongestFile(temporary_.path()))
            return;
        memoryFileSystem_ = std::make_unique<testsupport::ScratchFileSystem>(QStringLiteral("tmpfs"));
        if (memoryFileSystem_->mounted() && takesLongestFile(memoryFileSystem_->path()))
            longestFilesFolder_ = memoryFileSystem_->path();
    }

    // Each container at three lengths: 2^62, three times 2^61 and 2^63 - 1. An AIFF file's chunks
    // lie a little more than a small read apart for 200 KB, then its ID3 chunk holds an
    // unsynchronised tag, and zeros follow, over which the walk ends at the read's entries, cut
    // short, having read their few megabytes in reads of a buffer; an MP4
    // file's "mdat" reaches to its "moov" at the end, after which an atom claims the longest size
    // there is; an ASF Header Object's padding reaches to its Content Description at the end; an
    // MP3 file has its ID3v1 tag at the end; a TIFF file and a JPEG file hold their directory at
    // the start.
    void bothReadersReadTheEndsOfExabyteFiles_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<QString>("title"); // the audio title, or the photo's Make

        QByteArray aiff = QByteArray("FORM") + be32(0) + "AIFF";
        while (aiff.size() < 200 * 1000)
            aiff += "junk" + be32(34) + QByteArray(34, 'j');
        QByteArray tag = craftedaudio::detail::realId3Tag();
        tag[5] = char(0x80); // unsynchronised as a whole, which changes none of its bytes
        aiff += "ID3 " + be32(quint32(tag.size())) + tag + QByteArray(tag.size() % 2, '\0');

        using craftedaudio::detail::atom;
        const QByteArray title = atom("\xA9nam", atom("data", be32(1) + be32(0) + craftedaudio::kRealTitle));
        // the moov's last child claims nearly 2 GB, more than is left of the file after it
        const QByteArray moov = atom("moov", atom("udta", atom("meta", be32(0) + atom("ilst", title))) + be32(0x7FFFFFFF)
                                                 + "zzzz");
        const QByteArray mp4Tail = moov + largeAtomHead("free", ~quint64(0));
        const QByteArray ftyp = atom("ftyp", QByteArray("M4A ") + be32(0));

        const QByteArray asfTail = craftedaudio::detail::asfTitle();
        const QByteArray asfHead = craftedaudio::detail::asfHeaderGuid() + le64(~quint64(0)) + le32(2) + "\x01\x02";

        QByteArray id3v1 = "TAG" + QByteArray(craftedaudio::kRealTitle).leftJustified(30, '\0');
        id3v1 = id3v1.leftJustified(128, '\0');

        using fixtures::Entry;
        const QByteArray tiff = fixtures::tiff(false, {Entry::ascii(271, "Crafted"), Entry::ascii(272, "Sparse Cam")});
        const QByteArray jpeg = fixtures::jpeg({fixtures::exifSegment(tiff)});

        for (const qint64 size : {qint64(1) << 62, qint64(3) << 61, kLongestFile}) {
            const auto row = [size](const char* name) -> QTestData& {
                return QTest::addRow("%s, %lld bytes", name, static_cast<long long>(size));
            };
            row("AIFF") << "aif" << size << aiff << QByteArray() << craftedaudio::kRealTitle;
            const qint64 mdat = size - ftyp.size() - mp4Tail.size();
            row("MP4") << "m4a" << size << ftyp + largeAtomHead("mdat", quint64(mdat)) << mp4Tail
                       << craftedaudio::kRealTitle;
            const qint64 padding = size - asfHead.size() - asfTail.size();
            row("ASF") << "wma" << size << asfHead + craftedaudio::detail::asfPaddingGuid() + le64(quint64(padding))
                       << asfTail << craftedaudio::kRealTitle;
            row("MP3") << "mp3" << size << QByteArray() << id3v1 << craftedaudio::kRealTitle;
            row("TIFF") << "tif" << size << tiff << QByteArray() << "Crafted";
            row("JPEG") << "jpg" << size << jpeg << QByteArray() << "Crafted";
        }
    }
    void bothReadersReadTheEndsOfExabyteFiles()
    {
        QFETCH(QString, suffix);
        QFETCH(qint64, size);
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, tail);
        QFETCH(QString, title);
        const QString path = sparseFile(QStringLiteral("sparse.") + suffix, size, head, tail);
        if (path.isEmpty())
            QSKIP(qPrintable(noFileOf(size)));
        const auto removeFile = qScopeGuard([&path] { QFile::remove(path); });
        // the head in reads of a buffer, and a few small reads at the end
        const qint64 mostReads = head.size() / kBuffer + 8;
        if (suffix == QLatin1String("tif") || suffix == QLatin1String("jpg")) {
            PhotoProbe info;
            info.setDebugLog(false);
            info.ProcessFile(path);
            QCOMPARE(info.ExifError, QString());
            QCOMPARE(info.ExifDict.value("Make"), title);
            QCOMPARE(info.ExifDict.value("Model"), QStringLiteral("Sparse Cam"));
            QVERIFY2(info.Instream->fileReads() <= mostReads, qPrintable(QString::number(info.Instream->fileReads())));
            return;
        }
        AudioMetaData tags;
        const std::unique_ptr<ByteStream> file = readAudio(path, tags);
        QVERIFY(file);
        QCOMPARE(file->length(), size);
        QCOMPARE(tags.Title, title);
        const bool zerosWalked = suffix == QLatin1String("aif");
        QCOMPARE(tags.cutShort(), zerosWalked);
        // the zeros' empty chunks, 9 bytes each
        const qint64 zerosReads = zerosWalked ? 9 * AudioMetaDataTestAccess::mostEntries / kBuffer + 2 : 0;
        QVERIFY2(file->fileReads() <= mostReads + zerosReads, qPrintable(QString::number(file->fileReads())));
    }

    // A chunk walk over zeros meets an empty chunk every 9 bytes (an id and a size of zero, then a
    // zero pad byte), an atom walk inside a container a size of zero every 4. Each is one of the
    // read's entries, which a file of any length holds no more of than a fixed number, so the
    // read ends having taken the same few megabytes of the file at 1 GiB, 16 GiB and 2^62
    // bytes, and finds no tag there, cut short.
    void walksOverZerosEndWithinAFixedBound_data()
    {
        QTest::addColumn<int>("shape");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("cutShort");
        for (const craftedaudio::ZeroShapeName& shape : craftedaudio::kZeroShapes) {
            for (const int log2 : {30, 34, 62}) {
                // A chunk of 0x7FFFFFFF bytes runs past the end of a file of 1 GiB, which ends
                // the walk before the zeros.
                const bool longChunk = shape.shape == craftedaudio::ZeroShape::WavLongChunk
                                       || shape.shape == craftedaudio::ZeroShape::AiffLongChunk;
                QTest::addRow("%s, 2^%d bytes", shape.name, log2)
                    << int(shape.shape) << (qint64(1) << log2) << !(longChunk && log2 < 31);
            }
        }
    }
    void walksOverZerosEndWithinAFixedBound()
    {
        QFETCH(int, shape);
        QFETCH(qint64, size);
        QFETCH(bool, cutShort);
        const auto zeros = craftedaudio::ZeroShape(shape);
        const auto named = std::find_if(craftedaudio::kZeroShapes.cbegin(), craftedaudio::kZeroShapes.cend(),
                                        [zeros](const auto& zeroShape) { return zeroShape.shape == zeros; });
        const QString suffix = QLatin1String(named->suffix);
        AudioMetaData tags;
        QString skip;
        const std::unique_ptr<ByteStream> file = readSparseAudio(QStringLiteral("zeros.") + suffix, size,
                                                                 {{0, craftedaudio::zerosHead(zeros, size)}}, tags, &skip);
        if (!skip.isEmpty())
            QSKIP(qPrintable(skip));
        QVERIFY(file);
        const int kind = suffix == QLatin1String("wav")   ? AudioMetaData::KindWAV
                         : suffix == QLatin1String("aif") ? AudioMetaData::KindAIFF
                                                          : AudioMetaData::KindMP4;
        QCOMPARE(tags.MetaDataKind(), kind);
        QCOMPARE(tags.Title, QStringLiteral("zeros"));
        QVERIFY(tags.AllTags->isEmpty());
        // which the read says, as nothing else tells such a file from an untagged one
        QCOMPARE(tags.cutShort(), cutShort);
        // the bytes of the most entries, 9 bytes each, in reads of a buffer
        const qint64 mostBytes = 9 * AudioMetaDataTestAccess::mostEntries + 4 * kBuffer;
        QVERIFY2(file->bytesRead() <= mostBytes, qPrintable(QString::number(file->bytesRead())));
    }

    // A real file's tags after its audio, however long: a WAV or AIFF file's after audio chunks of
    // 2 GiB each, an MP4 file's after an "mdat" of the 64-bit size form. Sizes read as the files
    // are written: a WAV or AIFF file's one audio chunk of 2 to 4 GiB and an MP4 file's "mdat" of
    // that length in the 32-bit form are unsigned, and the tags after them are read. An RF64 or
    // BW64 file of 5 GiB takes its data chunk's size from its ds64 chunk (a BW64 one its LIST
    // chunk's from the ds64 table as well), and the ID3 chunk after its LIST/INFO is read.
    void realTagsAfterLongAudioAreRead_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<Pieces>("pieces");
        QTest::addColumn<QString>("title");
        const QByteArray tag = craftedaudio::detail::realId3Tag();
        const QByteArray wavTail = "id3 " + le32(quint32(tag.size())) + tag + QByteArray(tag.size() % 2, '\0');
        const QByteArray aiffTail = "NAME" + be32(quint32(qstrlen(craftedaudio::kRealTitle))) + craftedaudio::kRealTitle;
        using craftedaudio::detail::atom;
        const QByteArray ftyp = atom("ftyp", QByteArray("M4A ") + be32(0));
        const QByteArray moov = atom("moov", atom("udta", atom("meta", be32(0) + atom("ilst", atom("\xA9nam", atom("data",
                                                        be32(1) + be32(0) + craftedaudio::kRealTitle))))));
        const QString real = QString::fromLatin1(craftedaudio::kRealTitle);
        for (const int log2 : {30, 34}) {
            const qint64 size = qint64(1) << log2;
            QTest::addRow("WAV, 2^%d bytes", log2) << "wav" << size << audioInChunks(false, size, wavTail) << real;
            QTest::addRow("AIFF, 2^%d bytes", log2) << "aif" << size << audioInChunks(true, size, aiffTail) << real;
        }
        for (const int log2 : {30, 34, 62}) {
            const qint64 size = qint64(1) << log2;
            const qint64 mdat = size - ftyp.size() - moov.size();
            QTest::addRow("MP4, 2^%d bytes", log2)
                << "m4a" << size << Pieces{{0, ftyp + largeAtomHead("mdat", quint64(mdat))}, {size - moov.size(), moov}}
                << real;
        }
        const QByteArray wavHead = QByteArray("RIFF") + le32(0xFFFFFFFF) + "WAVE";
        for (const quint32 data : {0x80000000u, 0xC0000000u}) {
            QTest::addRow("WAV, data chunk of %u bytes", data)
                << "wav" << qint64(wavHead.size()) + 8 + data + wavTail.size()
                << Pieces{{0, wavHead + "data" + le32(data)}, {wavHead.size() + 8 + data, wavTail}} << real;
        }
        for (const quint32 mdat : {0x80000000u, 0xFFFFFF00u}) {
            QTest::addRow("MP4, 32-bit mdat of %u bytes", mdat)
                << "m4a" << qint64(ftyp.size()) + mdat + moov.size()
                << Pieces{{0, ftyp + be32(mdat) + "mdat"}, {ftyp.size() + mdat, moov}} << real;
        }
        const QByteArray aiffHead = QByteArray("FORM") + be32(0xFFFFFFFF) + "AIFF";
        const QByteArray aiffId3 = "ID3 " + be32(quint32(tag.size())) + tag + QByteArray(tag.size() % 2, '\0');
        for (const quint32 ssnd : {0x80000008u, 0xC0000000u}) {
            QTest::addRow("AIFF, SSND chunk of %u bytes, then the ID3 chunk", ssnd)
                << "aif" << qint64(aiffHead.size()) + 8 + ssnd + aiffId3.size()
                << Pieces{{0, aiffHead + "SSND" + be32(ssnd)}, {aiffHead.size() + 8 + ssnd, aiffId3}} << real;
        }
        for (const char* form : {"RF64", "BW64"}) {
            const qint64 size = qint64(5) << 30;
            const QByteArray info = QByteArray("INFO") + "INAM" + le32(10) + "List name\0";
            const bool table = qstrcmp(form, "BW64") == 0;
            // the LIST chunk's size in the ds64 table, where the BW64 file has one
            const QByteArray list = "LIST" + le32(table ? 0xFFFFFFFF : quint32(info.size())) + info;
            const QByteArray tail = list + wavTail;
            const QByteArray fmt = "fmt " + le32(16) + QByteArray(16, '\1');
            const qint64 ds64Size = 28 + (table ? 12 : 0);
            const qint64 headSize = 12 + 8 + ds64Size + fmt.size() + 8;
            const qint64 data = size - headSize - tail.size();
            QByteArray ds64 = "ds64" + le32(quint32(ds64Size)) + le64(quint64(size - 8)) + le64(quint64(data))
                              + le64(quint64(data / 4)) + le32(table ? 1 : 0);
            if (table)
                ds64 += "LIST" + le64(quint64(info.size()));
            const QByteArray head = form + le32(0xFFFFFFFF) + "WAVE" + ds64 + fmt + "data" + le32(0xFFFFFFFF);
            QTest::addRow("%s, 5 GiB, LIST/INFO and ID3 chunks after the data", form)
                << "wav" << size << Pieces{{0, head}, {headSize + data, tail}} << real;
        }
    }
    void realTagsAfterLongAudioAreRead()
    {
        QFETCH(QString, suffix);
        QFETCH(qint64, size);
        QFETCH(Pieces, pieces);
        QFETCH(QString, title);
        QVERIFY(!pieces.isEmpty());
        AudioMetaData tags;
        QString skip;
        const std::unique_ptr<ByteStream> file = readSparseAudio(QStringLiteral("long.") + suffix, size, pieces, tags, &skip);
        if (!skip.isEmpty())
            QSKIP(qPrintable(skip));
        QVERIFY(file);
        QCOMPARE(tags.Title, title);
        QVERIFY(!tags.cutShort());
        // a small read or two for each piece
        QVERIFY2(file->fileReads() <= 2 * pieces.size() + 4, qPrintable(QString::number(file->fileReads())));
    }

    // An ID3 tag claims at most 256 MiB, and one flagged unsynchronised as a whole must be undone
    // to be walked. However long such tags claim to be, a read undoes no more than its tag holds:
    // of repeated ID3 chunks, each such a tag over zeros, only the first is read (and ends at its
    // first frame, padding), so the later ones, whose titles would be read last, are not; a frame
    // of 192 MiB of zeros is undone once to be passed over, and the title after it read.
    void unsynchronisedTagsCostWhatTheReadPaysFor_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<Pieces>("pieces");
        QTest::addColumn<QString>("title");
        QTest::addColumn<qint64>("mostBytes");
        for (const craftedaudio::ClaimShapeName& shape : craftedaudio::kClaimShapes) {
            qint64 size = 0;
            // four chunks, a gibibyte
            const Pieces pieces = craftedaudio::claimPieces(shape.shape, 4, &size);
            const bool chunks = shape.shape == craftedaudio::ClaimShape::WavId3Chunks
                                || shape.shape == craftedaudio::ClaimShape::AiffId3Chunks;
            // a few reads of a buffer where the walks begin, and the claimed frame's zeros
            QTest::newRow(shape.name) << QString::fromLatin1(shape.suffix) << size << pieces
                                      << (chunks ? "claims" : craftedaudio::kRealTitle)
                                      << (chunks ? 0 : qint64(192) << 20) + 8 * kBuffer;
        }
    }
    void unsynchronisedTagsCostWhatTheReadPaysFor()
    {
        QFETCH(QString, suffix);
        QFETCH(qint64, size);
        QFETCH(Pieces, pieces);
        QFETCH(QString, title);
        QFETCH(qint64, mostBytes);
        AudioMetaData tags;
        QString skip;
        const std::unique_ptr<ByteStream> file = readSparseAudio(QStringLiteral("claims.") + suffix, size, pieces, tags, &skip);
        if (!skip.isEmpty())
            QSKIP(qPrintable(skip));
        QVERIFY(file);
        QCOMPARE(tags.Title, title);
        QVERIFY2(file->bytesRead() <= mostBytes, qPrintable(QString::number(file->bytesRead())));
        QVERIFY(!tags.cutShort());
    }

    // An RF64 file whose ds64 chunk lies stays within the read's bounds: a data size past the end
    // of the file ends the walk there, as any size past the end does; a table that claims more
    // rows than its chunk holds is read only within the chunk; each row of a table is one of the
    // read's entries, so a table of a million rows is read once and the tag after the data still
    // read, and one of more rows than the read has entries ends the walk there, cut short.
    void lyingDs64ChunksAreBounded_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<Pieces>("pieces");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("cutShort");
        QTest::addColumn<qint64>("mostBytes");
        const QByteArray tag = craftedaudio::detail::realId3Tag();
        const QByteArray id3 = "id3 " + le32(quint32(tag.size())) + tag + QByteArray(tag.size() % 2, '\0');
        const QString real = QString::fromLatin1(craftedaudio::kRealTitle);
        const qint64 size = qint64(5) << 30;
        const auto file = [&](quint64 dataSize, quint32 rows, qint64 tableBytes) {
            const QByteArray ds64 = "ds64" + le32(quint32(28 + tableBytes)) + le64(~quint64(0)) + le64(dataSize)
                                    + le64(0) + le32(rows);
            const QByteArray head = "RF64" + le32(0xFFFFFFFF) + "WAVE" + ds64;
            const qint64 dataAt = head.size() + tableBytes;
            const qint64 data = size - dataAt - 8 - id3.size();
            return Pieces{{0, head}, {dataAt, "data" + le32(0xFFFFFFFF)}, {dataAt + 8 + data, id3}};
        };
        const auto dataOf = [&](qint64 tableBytes) { return size - (12 + 8 + 28 + tableBytes) - 8 - id3.size(); };
        QTest::newRow("data size past the file") << size << file(quint64(size), 0, 0) << "lying" << false << 4 * kBuffer;
        QTest::newRow("data size past any file") << size << file(~quint64(0), 0, 0) << "lying" << false << 4 * kBuffer;
        QTest::newRow("table claims more rows than its chunk holds")
            << size << file(quint64(dataOf(24)), 0xFFFFFFFF, 24) << real << false << 4 * kBuffer;
        for (const qint64 rows : {qint64(1000 * 1000), 2 * AudioMetaDataTestAccess::mostEntries}) {
            // more rows than the read has entries end the walk in the table
            const bool spent = rows > AudioMetaDataTestAccess::mostEntries;
            QTest::addRow("table of %lld rows", static_cast<long long>(rows))
                << size << file(quint64(dataOf(12 * rows)), quint32(rows), 12 * rows) << (spent ? "lying" : real)
                << spent << 12 * qMin(rows, AudioMetaDataTestAccess::mostEntries) + 4 * kBuffer;
        }
    }
    void lyingDs64ChunksAreBounded()
    {
        QFETCH(qint64, size);
        QFETCH(Pieces, pieces);
        QFETCH(QString, title);
        QFETCH(bool, cutShort);
        QFETCH(qint64, mostBytes);
        AudioMetaData tags;
        QString skip;
        const std::unique_ptr<ByteStream> file = readSparseAudio(QStringLiteral("lying.wav"), size, pieces, tags, &skip);
        if (!skip.isEmpty())
            QSKIP(qPrintable(skip));
        QVERIFY(file);
        QCOMPARE(tags.MetaDataKind(), int(AudioMetaData::KindWAV));
        QCOMPARE(tags.Title, title);
        QCOMPARE(tags.cutShort(), cutShort);
        QVERIFY2(file->bytesRead() <= mostBytes, qPrintable(QString::number(file->bytesRead())));
    }

    // A tag unsynchronised as a whole is undone to be walked, also where a frame is passed over,
    // and a read passes over as much as the tag holds: pictures that its budget does not keep (one
    // of 70, 100 or 200 MiB, the second of two of 35 MiB and the last three of four, frames of
    // 30 MiB filling a tag of 256 MiB), a frame or an extended header of 192 MiB, are passed over
    // and the title after them read, every byte of the tag read once. A frame that claims the
    // rest of its tag, or more than the tag holds, is passed to the tag's end, which undoes
    // nothing and leaves nothing unread. A tag that claims more than a syncsafe size states
    // (1 GiB, its size field plain) is passed over up to 256 MiB and then from its entries: the
    // walk ends in its frames of 100 MiB, cut short, having undone no more than that.
    void unsynchronisedTagsArePassedOverWithinTheirBound_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<Pieces>("pieces");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("pictures");
        QTest::addColumn<bool>("cutShort");
        QTest::addColumn<qint64>("mostBytes");
        const QByteArray title = craftedaudio::detail::titleFrame();
        const QString real = QString::fromLatin1(craftedaudio::kRealTitle);
        // An MP3 file of a tag unsynchronised as a whole, of the frames (or extended header and
        // frames) at their offsets in the tag, zeros between them, the tag's size field
        // sizeField, and 4 KiB of audio after the tagSize bytes of the tag; its size in *size.
        const auto tagIn = [](char flags, const QByteArray& sizeField, qint64 tagSize, const Pieces& frames, qint64* size) {
            Pieces pieces{{0, QByteArray("ID3\x03\0", 5) + flags + sizeField}};
            for (const auto& [at, bytes] : frames)
                pieces.append({10 + at, bytes});
            *size = 10 + tagSize + 4096;
            return pieces;
        };
        const auto tagOf = [&tagIn](char flags, qint64 tagSize, const Pieces& frames, qint64* size) {
            return tagIn(flags, syncsafe(quint32(tagSize)), tagSize, frames, size);
        };
        // An APIC frame of a JPEG picture (zeros after its head) of pictureBytes.
        const auto picture = [](qint64 pictureBytes) {
            const QByteArray head = QByteArray("\0image/jpeg\0\x03\0", 14);
            return "APIC" + be32(quint32(head.size() + pictureBytes)) + QByteArray(2, '\0') + head;
        };
        // The pictures of pictureBytes each, one after another, then the title.
        const auto pictures = [&](int count, qint64 pictureBytes, qint64* size) {
            const qint64 frame = 10 + 14 + pictureBytes;
            Pieces frames;
            for (int i = 0; i < count; ++i)
                frames.append({i * frame, picture(pictureBytes)});
            frames.append({count * frame, title});
            return tagOf('\x80', count * frame + title.size(), frames, size);
        };
        constexpr qint64 kMiB = 1 << 20;
        qint64 size = 0;
        for (const qint64 mib : {70, 100, 200}) {
            const Pieces pieces = pictures(1, mib * kMiB, &size);
            QTest::addRow("picture of %lld MiB, then the title", static_cast<long long>(mib))
                << size << pieces << real << 0 << false << size + 8 * kBuffer;
        }
        // the first kept, the others passed over
        for (const int count : {2, 4}) {
            const Pieces pieces = pictures(count, 35 * kMiB, &size);
            QTest::addRow("%d pictures of 35 MiB, then the title", count) << size << pieces << real << 1 << false
                                                                          << size + 8 * kBuffer;
        }
        constexpr qint64 kLargestTag = 0x0FFFFFFF;
        const QByteArray priv = "PRIV" + be32(30 * kMiB) + QByteArray(2, '\0');
        {
            // two kept, six passed over
            Pieces frames;
            for (int i = 0; i < 8; ++i)
                frames.append({i * (10 + 30 * kMiB), priv});
            frames.append({8 * (10 + 30 * kMiB), title});
            const Pieces pieces = tagOf('\x80', kLargestTag, frames, &size);
            QTest::newRow("frames of 30 MiB, then the title") << size << pieces << real << 0 << false << size + 8 * kBuffer;
        }
        for (const qint64 claimed : {kLargestTag - 10, qint64(0x7FFFFFFF)}) {
            const Pieces pieces = tagOf('\x80', kLargestTag, {{0, "PRIV" + be32(quint32(claimed)) + QByteArray(2, '\0')}},
                                        &size);
            QTest::newRow(claimed == kLargestTag - 10 ? "frame claiming the rest of a tag of 256 MiB"
                                                      : "frame claiming more than its tag of 256 MiB holds")
                << size << pieces << "claims" << 0 << false << 8 * kBuffer;
        }
        constexpr qint64 kClaimed = 192 * kMiB;
        {
            const Pieces pieces = tagOf('\x80', kLargestTag,
                                        {{0, "PRIV" + be32(quint32(kClaimed)) + QByteArray(2, '\0') + title},
                                         {10 + kClaimed, title}},
                                        &size);
            QTest::newRow("frame of 192 MiB beginning with a frame") << size << pieces << real << 0 << false
                                                                     << kClaimed + 8 * kBuffer;
        }
        {
            const Pieces pieces = tagOf('\xC0', kLargestTag, {{0, be32(quint32(kClaimed)) + title}, {4 + kClaimed, title}},
                                        &size);
            QTest::newRow("extended header of 192 MiB") << size << pieces << real << 0 << false << kClaimed + 8 * kBuffer;
        }
        {
            // 40 00 00 80 has a byte of its top bit set, so it reads plain: 1 GiB and 128 bytes
            constexpr qint64 kTag = (qint64(1) << 30) + 0x80;
            const QByteArray frame = "PRIV" + be32(100 * kMiB) + QByteArray(2, '\0');
            Pieces frames;
            for (int i = 0; i < 10; ++i)
                frames.append({i * (10 + 100 * kMiB), frame});
            frames.append({10 * (10 + 100 * kMiB), title});
            const Pieces pieces = tagIn('\x80', QByteArray::fromHex("40000080"), kTag, frames, &size);
            const qint64 undone = AudioMetaDataTestAccess::mostPassedOver
                                  + AudioMetaDataTestAccess::passedBytesPerEntry * AudioMetaDataTestAccess::mostEntries;
            QTest::newRow("tag claiming 1 GiB, frames of 100 MiB") << size << pieces << "claims" << 0 << true
                                                                    << undone + 8 * kBuffer;
        }
    }
    void unsynchronisedTagsArePassedOverWithinTheirBound()
    {
        QFETCH(qint64, size);
        QFETCH(Pieces, pieces);
        QFETCH(QString, title);
        QFETCH(int, pictures);
        QFETCH(bool, cutShort);
        QFETCH(qint64, mostBytes);
        AudioMetaData tags;
        QString skip;
        const std::unique_ptr<ByteStream> file = readSparseAudio(QStringLiteral("claims.mp3"), size, pieces, tags, &skip);
        if (!skip.isEmpty())
            QSKIP(qPrintable(skip));
        QVERIFY(file);
        QCOMPARE(tags.Title, title);
        QCOMPARE(tags.artwork.size(), pictures);
        QCOMPARE(tags.cutShort(), cutShort);
        QVERIFY2(file->bytesRead() <= mostBytes, qPrintable(QString::number(file->bytesRead())));
    }
};

QTEST_GUILESS_MAIN(SparseFilesTest)
#include "tst_sparsefiles.moc"
