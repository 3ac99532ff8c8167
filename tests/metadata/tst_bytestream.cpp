// The byte stream at the end of its data: numbers past the end read 0, byte reads come
// back short, and the byte order switch applies to every multi-byte read. UTF-16 from a file
// becomes text with no lone surrogate. An unsynchronised stretch reads as what it stands for.
// A read the system refuses ends the reading as the file's end does, and is kept, for the
// readers' callers to tell: at the first byte and in mid-file alike.

#include "TestFolders.h"
#include "metadata/audio/AudioMetaData.h"
#include "metadata/photo/ExifInfo.h"
#include "metadata/stream/ByteStream.h"

#include <QScopeGuard>

#include <cerrno>
#include <unistd.h>

#include <QTemporaryDir>
#include <QtTest>

using metadata::ByteStream;

class ByteStreamTest : public QObject {
    Q_OBJECT
private slots:
    // A read refused from byte failAt on (EIO, as a failing disk or a FUSE volume's program
    // refuses it): the stream reads what came before it and then as at its end, keeps the
    // error, and so do the readers that read through it; a whole read keeps none.
    void aRefusedReadIsKept_data()
    {
        QTest::addColumn<qint64>("failAt");
        QTest::newRow("at the first byte") << qint64(0);
        QTest::newRow("in mid-file, inside the tag") << qint64(15);
        QTest::newRow("never") << qint64(-1);
    }
    void aRefusedReadIsKept()
    {
        QFETCH(qint64, failAt);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tagged.mp3"));
        // An ID3 tag of one frame, and bytes after it.
        QByteArray bytes("ID3\x03\0\0\0\0\0\x0b" "TIT2\0\0\0\x01\0\0\0", 21);
        bytes += QByteArray(300000, 'x');
        QVERIFY(testsupport::writeFile(path, bytes));
        metadata::setReadCall([failAt](int descriptor, void* into, size_t count, off_t offset) -> ssize_t {
            if (failAt >= 0 && offset + off_t(count) > failAt) {
                if (offset >= failAt) {
                    errno = EIO;
                    return -1;
                }
                count = size_t(failAt - offset);
            }
            return ::pread(descriptor, into, count, offset);
        });
        const auto restore = qScopeGuard([] { metadata::setReadCall({}); });
        const int expected = failAt >= 0 ? EIO : 0;

        const std::unique_ptr<ByteStream> stream = ByteStream::openRead(path);
        QVERIFY(stream);
        const QByteArray read = stream->read(stream->length());
        QCOMPARE(read, failAt >= 0 ? bytes.left(failAt) : bytes);
        QCOMPARE(stream->readError(), expected);
        QCOMPARE(stream->readUInt32(), 0u);

        metadata::AudioMetaData audio;
        audio.Read(path);
        QCOMPARE(audio.ReadError, expected);
        metadata::ExifInfo photo;
        photo.ProcessFile(path);
        QCOMPARE(photo.readError(), expected);
    }

    void numbersPastTheEndReadZero_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("8-bit") << 1;
        QTest::newRow("16-bit") << 2;
        QTest::newRow("32-bit") << 4;
        QTest::newRow("64-bit") << 8;
    }
    void numbersPastTheEndReadZero()
    {
        QFETCH(int, size);
        // one byte short of the number: 0, and the position goes to the end
        ByteStream s(QByteArray(size - 1, '\xFF') + QByteArray());
        quint64 v = 1;
        switch (size) {
        case 1: v = s.readUInt8(); break;
        case 2: v = s.readUInt16(); break;
        case 4: v = s.readUInt32(); break;
        case 8: v = s.readUInt64(); break;
        }
        QCOMPARE(v, quint64(0));
        QVERIFY(s.eof());
        QCOMPARE(s.position(), s.length());
        QCOMPARE(s.readUInt32(), 0u);
        QCOMPARE(s.readDouble(), 0.0);
    }

    void shortByteReads()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("five.bin"));
        QVERIFY(testsupport::writeFile(path, QByteArray("abcde")));
        auto s = ByteStream::openRead(path);
        QVERIFY(s);
        s->setPosition(3);
        QCOMPARE(s->read(1000), QByteArray("de"));
        QCOMPARE(s->read(4), QByteArray());
        QVERIFY(s->eof());
        // positions are clamped, never past the end or before the start
        s->setPosition(99);
        QCOMPARE(s->position(), qint64(5));
        s->setPosition(-4);
        QCOMPARE(s->position(), qint64(0));
        // a huge count allocates no more than what remains
        QCOMPARE(s->read(qint64(1) << 40), QByteArray("abcde"));
        QVERIFY(!ByteStream::openRead(dir.path()));
        QVERIFY(!ByteStream::openRead(dir.filePath(QStringLiteral("missing"))));
    }

    void endianSwitch()
    {
        ByteStream s(QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
        QCOMPARE(s.readUInt16(), quint16(0x0102));
        s.littleEndian = true;
        QCOMPARE(s.readUInt16(), quint16(0x0403));
        s.setPosition(0);
        QCOMPARE(s.readUInt32(), 0x04030201u);
        QCOMPARE(s.readInt32(), qint32(0x08070605));
        s.setPosition(0);
        s.littleEndian = false;
        QCOMPARE(s.readUInt64(), Q_UINT64_C(0x0102030405060708));
        ByteStream f(QByteArray("\x3F\xC0\0\0\0\0\xC0\x3F", 8));
        QCOMPARE(f.readSingle(), 1.5f);
        f.littleEndian = true;
        QCOMPARE(f.readSingle(), 1.5f);
        ByteStream n(QByteArray("\xFF\xFE", 2));
        QCOMPARE(n.readInt16(), qint16(-2));
    }

    // UTF-16 from a file keeps whole pairs and nothing else of the surrogates: a lone one,
    // wherever it stands, becomes U+FFFD, so every text read has bytes of its own.
    void utf16Surrogates_data()
    {
        QTest::addColumn<QList<quint16>>("units");
        QTest::addColumn<QString>("text");
        const QString r(QChar::ReplacementCharacter);
        QTest::newRow("lone high") << QList<quint16>{'S', 0xD800, 'x'} << "S" + r + "x";
        QTest::newRow("lone low") << QList<quint16>{'S', 0xDC00, 'x'} << "S" + r + "x";
        QTest::newRow("reversed pair") << QList<quint16>{0xDE00, 0xD83D} << r + r;
        QTest::newRow("valid pair kept") << QList<quint16>{'a', 0xD83D, 0xDE00, 'b'} << QString::fromUtf16(u"a😀b");
        QTest::newRow("high at the end") << QList<quint16>{'a', 0xDBFF} << "a" + r;
        QTest::newRow("low at the start") << QList<quint16>{0xDFFF, 'a'} << r + "a";
        QTest::newRow("two highs, then a low") << QList<quint16>{0xD800, 0xD801, 0xDC00}
                                               << r + QString::fromUtf16(u"𐐀");
        QTest::newRow("a pair, then a lone low") << QList<quint16>{0xD83D, 0xDE00, 0xDE00}
                                                 << QString::fromUtf16(u"😀") + r;
    }
    void utf16Surrogates()
    {
        QFETCH(QList<quint16>, units);
        QFETCH(QString, text);
        QByteArray little;
        QByteArray big;
        for (const quint16 unit : units) {
            little += char(unit & 0xFF);
            little += char(unit >> 8);
            big += char(unit >> 8);
            big += char(unit & 0xFF);
        }
        QCOMPARE(metadata::textFromUtf16(little, true), text);
        QCOMPARE(metadata::textFromUtf16(big, false), text);
        // an odd last byte is no unit
        QCOMPARE(metadata::textFromUtf16(little + 'z', true), text);
    }

    void bufferedReadsAcrossTheBuffer()
    {
        // a file larger than the read buffer reads the same bytes at every position
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.bin"));
        QByteArray data(200 * 1024, '\0');
        for (int i = 0; i < data.size(); ++i)
            data[i] = char(i * 7);
        QVERIFY(testsupport::writeFile(path, data));
        auto s = ByteStream::openRead(path);
        QVERIFY(s);
        for (qint64 at : {qint64(0), qint64(65535), qint64(65536 * 2 - 1), qint64(data.size() - 2)}) {
            s->setPosition(at);
            QCOMPARE(s->read(3), data.mid(at, 3));
        }
        // A walk that steps back through far bytes between reads near the start (a directory
        // and its values stored in the reverse order) reads the right bytes, numbers across the
        // edges of the small windows that far reads take included, and inside a window the reads
        // stop at its end. It reads the file no more than twice over.
        const qint64 readBefore = s->bytesRead();
        const auto bigEndian32 = [&data](qint64 at) {
            return quint32(uchar(data.at(at))) << 24 | quint32(uchar(data.at(at + 1))) << 16
                   | quint32(uchar(data.at(at + 2))) << 8 | quint32(uchar(data.at(at + 3)));
        };
        for (qint64 far = data.size() - 4, near = 0; far > 100000; far -= 5, near += 3) {
            s->setPosition(far);
            QCOMPARE(s->readUInt32(), bigEndian32(far));
            s->setPosition(near);
            QCOMPARE(s->readUInt32(), bigEndian32(near));
        }
        s->setPosition(150000);
        {
            const ByteStream::Window window(*s, 150010);
            QCOMPARE(s->read(100), data.mid(150000, 10));
            QCOMPARE(s->readUInt32(), 0u);
        }
        QCOMPARE(s->read(20), data.mid(150010, 20));
        const qint64 readByWalk = s->bytesRead() - readBefore;
        QVERIFY2(readByWalk <= 2 * data.size(), qPrintable(QString::number(readByWalk)));
    }

    // A step that lands near where a read buffer's reading stands goes on from there, up to 32
    // bytes away: forward once passing bytes over no longer pays (the file read three times
    // over), back while it does. A step a byte farther is a jump, whose small window takes the
    // place of the buffer read least recently. A refill that reads on keeps the 32 bytes before
    // its step; one that reads back, the 32 after the bytes asked for. Each row reads four bytes
    // at each step (the first a whole buffer at the file's start, the second a jump's window of
    // 32 bytes far from it), then one byte at the probe, and counts the reads of the file the
    // probe takes: none where a buffer still holds its byte.
    void stepsNearTheReadingGoOnFromIt_data()
    {
        QTest::addColumn<int>("timesOver"); // reads of the whole file before the steps
        QTest::addColumn<QList<qint64>>("steps");
        QTest::addColumn<qint64>("probe");
        QTest::addColumn<qint64>("probeReads");
        constexpr qint64 far = 500000;
        const auto row = [](const char* name, int timesOver, QList<qint64> steps, qint64 probe, qint64 reads) {
            QTest::newRow(name) << timesOver << steps << probe << reads;
        };
        row("forward 32 bytes past the reading: reads on", 3, {0, far, far + 4 + 32}, 0, 0);
        row("forward 33 bytes past the reading: a jump", 3, {0, far, far + 4 + 33}, 0, 1);
        row("back 32 bytes before the reading: reads back", 0, {0, far, far - 32}, 0, 0);
        row("back 33 bytes before the reading: a jump", 0, {0, far, far - 33}, 0, 1);
        row("reading on keeps the 32nd byte before the step", 0, {0, far, far + 40}, far + 40 - 32, 0);
        row("reading on keeps not the 33rd", 0, {0, far, far + 40}, far + 40 - 33, 1);
        row("reading back keeps the 32nd byte after those asked for", 0, {0, far, far - 8}, far - 8 + 4 + 31, 0);
        row("reading back keeps not the 33rd", 0, {0, far, far - 8}, far - 8 + 4 + 32, 1);
    }
    void stepsNearTheReadingGoOnFromIt()
    {
        QFETCH(int, timesOver);
        QFETCH(QList<qint64>, steps);
        QFETCH(qint64, probe);
        QFETCH(qint64, probeReads);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("steps.bin"));
        QByteArray data(1024 * 1024, '\0');
        for (int i = 0; i < data.size(); ++i)
            data[i] = char(i * 13);
        QVERIFY(testsupport::writeFile(path, data));
        auto s = ByteStream::openRead(path);
        QVERIFY(s);
        for (int i = 0; i < timesOver; ++i) {
            s->setPosition(0);
            QCOMPARE(s->read(data.size()).size(), data.size());
        }
        for (const qint64 step : steps) {
            s->setPosition(step);
            QCOMPARE(s->read(4), data.mid(step, 4));
        }
        const qint64 readsBefore = s->fileReads();
        s->setPosition(probe);
        QCOMPARE(s->read(1), data.mid(probe, 1));
        QCOMPARE(s->fileReads() - readsBefore, probeReads);
    }

    // A resynchronised stretch reads as the bytes it stands for (every zero byte after an FF
    // left out) at every position, forward and back, across the pieces it is undone in; its
    // source keeps its own position. Its length is the stretch's own until the undoing reaches
    // the stretch's end, which no step before needs to (a stream that learnt it at once would
    // undo a tag of any length before its first frame); a position past the end found there
    // comes back to it, and reads as at the end of a file, also where a window held the stream
    // when the end was found.
    void resynchronisedStretch_data()
    {
        QTest::addColumn<bool>("fromFile");
        QTest::newRow("memory") << false;
        QTest::newRow("file") << true;
    }
    void resynchronisedStretch()
    {
        QFETCH(bool, fromFile);
        // the first piece ends between an FF and its zero byte
        QByteArray raw = QByteArray(65535, 'a') + QByteArray("\xFF\0", 2);
        QByteArray meant = QByteArray(65535, 'a') + '\xFF';
        for (int i = 0; i < 70000; ++i) {
            switch (i % 4) {
            case 0: raw += QByteArray("\xFF\0", 2); meant += '\xFF'; break;
            case 1: raw += QByteArray("\xFF\xFF\0", 3); meant += QByteArray("\xFF\xFF", 2); break;
            case 2: raw += QByteArray("\xFF\0\0", 3); meant += QByteArray("\xFF\0", 2); break;
            default: raw += char(i & 0x7F); meant += char(i & 0x7F); break;
            }
        }
        // an FF at the stretch's end keeps the zero byte that follows outside it
        raw += '\xFF';
        meant += '\xFF';
        const QByteArray bytes = "abc" + raw + QByteArray(1, '\0') + "xyz";
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("stretch.bin"));
        QVERIFY(testsupport::writeFile(path, bytes));
        std::unique_ptr<ByteStream> source = fromFile ? ByteStream::openRead(path) : std::make_unique<ByteStream>(bytes);
        source->setPosition(3);
        const auto stream = ByteStream::resynchronised(*source, 3 + raw.size());
        QCOMPARE(stream->length(), qint64(raw.size()));
        QByteArray read;
        for (qint64 step = 1; !stream->eof(); step = step * 3 % 100001)
            read += stream->read(step);
        QVERIFY(read == meant);
        QCOMPARE(stream->length(), qint64(meant.size()));
        const auto past = ByteStream::resynchronised(*source, 3 + raw.size());
        past->setPosition(raw.size() - 8);
        QCOMPARE(past->readUInt32(), 0u);
        QCOMPARE(past->length(), qint64(meant.size()));
        QVERIFY(past->eof());
        past->setPosition(meant.size() - 3);
        QCOMPARE(past->read(9), meant.right(3));
        QVERIFY(past->eof());
        // A window that the end is learnt in gives back the end learnt, not the one it found.
        const auto windowed = ByteStream::resynchronised(*source, 3 + raw.size());
        {
            const ByteStream::Window window(*windowed, raw.size());
            windowed->setPosition(raw.size() - 8);
            QCOMPARE(windowed->readUInt32(), 0u);
        }
        QCOMPARE(windowed->length(), qint64(meant.size()));
        QVERIFY(windowed->eof());
        for (const qint64 at : {qint64(65530), qint64(7), qint64(meant.size() - 3), qint64(131070), qint64(200001)}) {
            stream->setPosition(at);
            QCOMPARE(stream->read(9), meant.mid(at, 9));
        }
        stream->setPosition(65535);
        QCOMPARE(stream->readUInt16(), quint16(uchar(meant.at(65535)) << 8 | uchar(meant.at(65536))));
        QCOMPARE(source->position(), qint64(3));
        // The stretch is undone piece by piece: no read takes more of the source than its buffer.
        QVERIFY(source->largestRead() <= 64 * 1024);
    }
};

QTEST_MAIN(ByteStreamTest)
#include "tst_bytestream.moc"
