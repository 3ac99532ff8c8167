// zorvane-tags writes its JSON text itself, as it goes (JsonWriter). What it prints must be
// exactly the compact text that Qt's JSON writer makes of a QJsonObject filled with the same
// entries: strings escaped as Qt escapes them, and the members of each object in the order
// QJsonObject keeps its keys (by UTF-16 code units), the last of one key standing. Every text it
// prints is cut as every value text is, so no string it escapes is large, and a value of many
// megabytes costs the tool no more than its read. File names are bytes: one that is not UTF-8 is
// read, and shown as JSON can show it. A file it could not read, or whose reader failed, is told
// on standard error and in its exit code; so is a count of pictures a read did not keep, and a
// read that fails after the open (a failing disk), which is never taken for the file's end.

#include "../metadata/audio/AudioFixtures.h"
#include "../metadata/photo/PhotoFixtures.h"
#include "ChildProcess.h"
#include "JsonWriter.h"
#include "ScratchFileSystem.h"

#include "metadata/audio/AudioTagDictionary.h"
#include "metadata/stream/ValueText.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

using audiofixtures::be32;
using audiofixtures::id3Frame;
using audiofixtures::id3Tag;
using audiofixtures::le16;
using audiofixtures::le32;
using audiofixtures::le64;

namespace {

// The bytes of a string literal, zero bytes included.
template <size_t N>
QByteArray raw(const char (&text)[N])
{
    return QByteArray(text, N - 1);
}

// What a JsonWriter writes through write(json).
template <typename Write>
QByteArray written(Write write)
{
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    {
        JsonWriter json(out);
        write(json);
    }
    std::fclose(out);
    const QByteArray bytes(buffer, qsizetype(size));
    std::free(buffer);
    return bytes;
}

// Keys that share their first four code units, that are shorter than four, that hold a NUL,
// and that hold surrogates: alone, in pairs (which QJsonObject puts before U+E000 to U+FFFF,
// by their code units) and beside those characters.
QStringList awkwardKeys()
{
    return {QString(),
            QStringLiteral("a"),
            QStringLiteral("B"),
            QStringLiteral("ab"),
            QStringLiteral("ab") + QChar(0) + QLatin1Char('c'),
            QStringLiteral("ab") + QChar(0),
            QStringLiteral("abcd"),
            QStringLiteral("abcdY"),
            QStringLiteral("abcdX"),
            QStringLiteral("\u00e9"),
            QStringLiteral("\ue000"),
            QStringLiteral("\uffff"),
            QString(QChar(0xD83D)) + QChar(0xDE00),
            QString(QChar(0xDBFF)) + QChar(0xDFFF) + QLatin1Char('a'),
            QString(QChar(0xDC00)),
            QString(QChar(0xD800)) + QLatin1Char('x'),
            QStringLiteral("\ue000") + QChar(0xD800),
            QStringLiteral("q\"\\/\t\x01\x7f")};
}

// The most data the tool may take in aReaderThatFailsReadsNothing: more than it needs to start
// and read a small file, less than that and a value of 24 MB.
constexpr long kDataLimit = 20L << 20;

QString toolPath()
{
    return qEnvironmentVariable("ZV_BUILD_DIR") + QStringLiteral("/bin/zorvane-tags");
}

QByteArray utf16(const QString& text)
{
    QByteArray out;
    for (const QChar c : text)
        out += le16(c.unicode());
    return out + QByteArray(2, '\0');
}

// An ASF file whose Extended Content Description Object holds one string attribute per name.
QByteArray asfAttributes(const QList<std::pair<QString, QString>>& attributes)
{
    // The Header Object's and the Extended Content Description Object's GUIDs, as stored.
    const QByteArray header = QByteArray::fromHex("3026B2758E66CF11A6D900AA0062CE6C");
    const QByteArray extended = QByteArray::fromHex("40A4D0D207E3D21197F000A0C95EA850");
    QByteArray body = le16(quint16(attributes.size()));
    for (const auto& [name, value] : attributes) {
        const QByteArray n = utf16(name);
        const QByteArray v = utf16(value);
        body += le16(quint16(n.size())) + n + le16(0) + le16(quint16(v.size())) + v;
    }
    const QByteArray object = extended + le64(quint64(24 + body.size())) + body;
    return header + le64(quint64(30 + object.size())) + le32(1) + "\x01\x02" + object;
}

// The line zorvane-tags prints for one file, without its line end.
QByteArray toolLine(const QString& path)
{
    QProcess tool;
    tool.start(toolPath(), {path});
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
        return {};
    const QByteArray output = tool.readAllStandardOutput();
    return output.endsWith('\n') ? output.chopped(1) : QByteArray();
}

// The resident peak of zorvane-tags over one file, in kilobytes, its output thrown away; -1
// when it could not be run or failed. A spawned process counts the peak of the process it was
// spawned from as its own until it runs the tool, so this process first gives back the memory
// it no longer uses and forgets its own peak; the peak reported is at least this process's
// size, which *floor gets (-1 where the system cannot forget a peak).
long toolPeakKilobytes(const QString& path, long* floor)
{
    *floor = -1;
    ::malloc_trim(0);
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (!clearRefs.open(QIODevice::WriteOnly) || clearRefs.write("5") != 1)
        return -1;
    clearRefs.close();
    rusage own {};
    ::getrusage(RUSAGE_SELF, &own);
    *floor = own.ru_maxrss;

    const QByteArray tool = QFile::encodeName(toolPath());
    const QByteArray file = QFile::encodeName(path);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    char* const argv[] = {const_cast<char*>(tool.constData()), const_cast<char*>(file.constData()), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, tool.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    rusage usage {};
    if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

} // namespace

class ZorvaneTagsTest : public QObject {
    Q_OBJECT

    // The volume whose reads fail (aReadThatFailsIsTold), mounted by its first row.
    std::unique_ptr<testsupport::ScratchFileSystem> failingReads_;

private slots:
    // Every UTF-16 code unit alone, and surrogates in and out of pairs.
    void escapesAsQtDoes()
    {
        QStringList texts;
        for (uint unit = 0; unit <= 0xFFFF; ++unit)
            texts.append(QString(QChar(char16_t(unit))));
        texts << QString(QChar(0xD83D)) + QChar(0xDE00) << QString(QChar(0xD800)) + QLatin1Char('z')
              << QString(QChar(0xDC00)) + QChar(0xD800) << QString(QChar(0xD800)) + QChar(0xD800) + QChar(0xDC00)
              << QStringLiteral("plain text, \"quoted\\\" and \u00e9");
        for (const QString& text : texts) {
            const QByteArray expected = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
            const QByteArray actual = written([&](JsonWriter& json) { json.array(1, [&](qsizetype) { json.value(text); }); });
            if (actual != expected)
                QFAIL(qPrintable(QStringLiteral("U+%1...: %2 against %3")
                                     .arg(text.at(0).unicode(), 4, 16, QLatin1Char('0'))
                                     .arg(QString::fromLatin1(actual.toHex()), QString::fromLatin1(expected.toHex()))));
        }
    }

    void ordersMembersAsQJsonObjectDoes_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("awkward keys") << awkwardKeys();
        QStringList reversed = awkwardKeys();
        std::reverse(reversed.begin(), reversed.end());
        QTest::newRow("awkward keys reversed") << reversed;
        QTest::newRow("one key three times")
            << QStringList{QStringLiteral("k"), QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("k")};
        // Thousands of keys of one to eight code units over a small alphabet: many share their
        // first four, and many come more than once.
        QStringList many;
        const QString alphabet = QStringLiteral("aA\u00e9\ue000\uffff") + QChar(0xD83D) + QChar(0xDE00) + QChar(0);
        quint32 seed = 12345;
        const auto next = [&seed] {
            seed = seed * 1103515245 + 12345;
            return int(seed >> 16);
        };
        for (int i = 0; i < 6000; ++i) {
            QString key;
            for (int length = 1 + next() % 8; length > 0; --length)
                key += alphabet.at(next() % alphabet.size());
            many.append(key);
        }
        QTest::newRow("6,000 keys") << many;
    }

    void ordersMembersAsQJsonObjectDoes()
    {
        QFETCH(QStringList, keys);
        QJsonObject object;
        for (int i = 0; i < keys.size(); ++i)
            object.insert(keys.at(i), i);
        const QByteArray expected = QJsonDocument(object).toJson(QJsonDocument::Compact);
        const QByteArray actual = written([&](JsonWriter& json) {
            json.object(keys.size(), [&](qsizetype i) { return keys.at(i); }, [&](qsizetype i) { json.value(qint64(i)); });
        });
        QCOMPARE(actual, expected);
    }

    // A tag value's text (valueText) comes out as Qt writes it, however the value is made up:
    // bytes as UTF-8 or Latin-1, a list's texts one after another with a surrogate pair split
    // between two of them, texts longer than a value's cut.
    void valueTextIsValueTextEscaped_data()
    {
        QTest::addColumn<QVariant>("value");
        const QByteArray mixed = QStringLiteral("a\"\\/\n\x01\u00e9\u4e2d\U0001F600").toUtf8();
        QByteArray repeated;
        while (repeated.size() < 200 * 1024)
            repeated += mixed;
        const QString high(QChar(0xD83D));
        const QString low(QChar(0xDE00));
        QTest::newRow("UTF-8 past the cut") << QVariant(repeated);
        QTest::newRow("zero bytes past the cut") << QVariant(QByteArray(150 * 1024, '\0'));
        QTest::newRow("invalid UTF-8 at the very end") << QVariant(repeated + "\xC3");
        QTest::newRow("a byte-order mark") << QVariant(QByteArray("\xEF\xBB\xBFtext"));
        QTest::newRow("an encoded surrogate") << QVariant(QByteArray("a\xED\xA0\x80"));
        QTest::newRow("an overlong slash") << QVariant(QByteArray("\xC0\xAF"));
        QTest::newRow("Latin-1 controls") << QVariant(QByteArray("\x80\x9F\xFF\x1F\x7F"));
        QTest::newRow("text past the cut") << QVariant(QString::fromUtf8(repeated));
        QTest::newRow("a pair split between two texts") << QVariant(QVariantList{high, low + "x"});
        QTest::newRow("a pair split by an empty text") << QVariant(QVariantList{"a" + high, QString(), low});
        QTest::newRow("a high surrogate before bytes")
            << QVariant(QVariantList{high, QByteArray("\xF0\x9F\x98\x80"), high});
        QTest::newRow("bytes, text and a number")
            << QVariant(QVariantList{QByteArray("\xE9"), QStringLiteral("\u00e9"), QByteArray("ok"), 42});
        QTest::newRow("a number") << QVariant(qint64(-5));
    }
    void valueTextIsValueTextEscaped()
    {
        QFETCH(QVariant, value);
        const QByteArray expected =
            QJsonDocument(QJsonArray{metadata::AudioTagDictionary::valueText(value)}).toJson(QJsonDocument::Compact);
        const QByteArray actual = written([&](JsonWriter& json) {
            json.array(1, [&](qsizetype) { json.value(metadata::AudioTagDictionary::valueText(value)); });
        });
        QVERIFY2(actual == expected, qPrintable(QStringLiteral("%1 bytes against %2, first difference at %3")
                                                     .arg(actual.size())
                                                     .arg(expected.size())
                                                     .arg(std::mismatch(actual.cbegin(), actual.cend(), expected.cbegin(),
                                                                        expected.cend())
                                                              .first
                                                          - actual.cbegin())));
    }

    // A 32 MB PRIV frame of zero bytes, whose whole text would be 64 MB and its escaped text
    // 192 MB: the tool's peak stays within the value and half as much again, and 24 MB for the
    // process itself. Making the value's whole text, or holding its escaped text, goes far
    // beyond.
    void aLargeValueCostsNoMoreThanItsRead()
    {
#ifdef ZV_SANITIZE
        QSKIP("the sanitizers' own memory hides what the tool holds");
#endif
        constexpr long kValue = 32 << 20;
        constexpr long kBoundKilobytes = (kValue + kValue / 2) / 1024 + 24 * 1024;
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("private.mp3"));
        {
            // Gone again before the tool runs.
            const QByteArray payload = QByteArray("owner", 6) + QByteArray(kValue, '\0');
            QVERIFY(testsupport::writeFile(path, id3Tag(3, id3Frame(3, "PRIV", payload)) + QByteArray("\xFF\xFB\x90\x64", 4)));
        }
        long floor = 0;
        const long peak = toolPeakKilobytes(path, &floor);
        if (floor < 0)
            QSKIP("this system cannot reset a process's resident peak (/proc/self/clear_refs)");
        QVERIFY(peak > 0);
        QVERIFY2(floor < kBoundKilobytes - 8 * 1024, qPrintable(QStringLiteral("this process holds %1 KB").arg(floor)));
        QVERIFY2(peak < kBoundKilobytes, qPrintable(QStringLiteral("%1 KB").arg(peak)));
    }

    // The tool's line for a file is Qt's compact text of that document: parsed and written
    // again by Qt, it comes out byte for byte the same.
    void printsOneLineOfQtsText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");

        // Frame ids are any four bytes (read as Latin-1); payloads are shown as UTF-8 where
        // they are valid UTF-8, else as Latin-1.
        const QByteArray frames = id3Frame(4, "TIT2", "\x03" + QStringLiteral("q\"\\/\b\f\n\r\t\x01\x7f\u0080\u00e9\u4e2d\U0001F600").toUtf8())
                                  + id3Frame(4, "A\"\\\x7F", raw("\0\x01\x1F\xE9\xFF"))
                                  + id3Frame(4, "\x01\x1F\xE9\xFF", "x")
                                  + id3Frame(4, "zzzz", "lower") + id3Frame(4, "ZZZZ", "upper")
                                  + id3Frame(4, "COMM", raw("\x03" "eng" "d\"\x01" "\0" "text\n"))
                                  + id3Frame(4, "APIC", raw("\0image/png\0\x03" "cover\\\0" "\x89PNG"));
        QTest::newRow("ID3v2.4") << "tags.mp3" << id3Tag(4, frames) + QByteArray("\xFF\xFB\x90\x64", 4);

        QList<std::pair<QString, QString>> attributes;
        for (const QString& key : awkwardKeys()) {
            // Characters beyond the basic plane sort otherwise when Qt parses text: leave them
            // to ordersMembersAsQJsonObjectDoes.
            if (!key.contains(QChar(0xD83D)) && !key.contains(QChar(0xDBFF)))
                attributes.append({key, QStringLiteral("\x01\"") + key});
        }
        QTest::newRow("ASF") << "tags.wma" << asfAttributes(attributes);

        using fixtures::Entry;
        const QByteArray tiff = fixtures::tiff(true, {Entry::ascii(0x010E, "\"\\\x01\xE9\x7F" "description"),
                                                      Entry::ascii(0x010F, "Maker\tName")},
                                               {Entry::ascii(0x9003, "2004:05:06 10:00:00")});
        QTest::newRow("TIFF") << "photo.tif" << tiff;
    }

    void printsOneLineOfQtsText()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QTemporaryDir folder;
        const QString path = folder.filePath(name);
        QVERIFY(testsupport::writeFile(path, bytes));

        const QByteArray line = toolLine(path);
        QVERIFY(!line.isEmpty() && !line.contains('\n'));
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(document.toJson(QJsonDocument::Compact), line);
        QCOMPARE(document.object().value(QStringLiteral("file")).toString(), path);
        QVERIFY(!document.object().value(QStringLiteral("photo")).toObject().isEmpty());
    }

    // A read whose walk ended at its bound says so: a WAV file of zeros holds an empty chunk every
    // 9 bytes, more of them in 16 MiB than a read meets, and looks untagged all the same.
    void printsAWalkCutShort_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("cutShort");
        const QByteArray wav = QByteArray("RIFF") + le32(0xFFFFFFFF) + "WAVE";
        QTest::newRow("zeros") << wav + QByteArray(16 << 20, '\0') << true;
        QTest::newRow("read to its end") << wav + QByteArray(4096, '\0') << false;
    }
    void printsAWalkCutShort()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, cutShort);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("zeros.wav"));
        QVERIFY(testsupport::writeFile(path, bytes));
        const QJsonObject audio = QJsonDocument::fromJson(toolLine(path)).object().value(QStringLiteral("audio")).toObject();
        QCOMPARE(audio.value(QStringLiteral("error")).toInt(-1), 0);
        QVERIFY(audio.value(QStringLiteral("allTags")).toObject().isEmpty());
        QCOMPARE(audio.value(QStringLiteral("cutShort")), QJsonValue(cutShort));
    }

    // Every file given is printed, one line each in their order; the exit code says whether each
    // could be opened and read: 1 after a file that is missing or a folder, wherever it stands,
    // and standard error says why, in the system's words, as cat says it.
    void exitCodeSaysWhetherEveryFileWasRead_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("errors");
        QTest::newRow("files read") << QStringList{"tagged.mp3", "empty"} << 0 << QByteArray();
        QTest::newRow("a missing file first") << QStringList{"missing.mp3", "tagged.mp3"} << 1
                                              << QByteArray("zorvane-tags: missing.mp3: No such file or directory\n");
        QTest::newRow("a missing file last") << QStringList{"tagged.mp3", "missing.mp3"} << 1
                                             << QByteArray("zorvane-tags: missing.mp3: No such file or directory\n");
        QTest::newRow("a folder") << QStringList{"folder", "tagged.mp3"} << 1
                                  << QByteArray("zorvane-tags: folder: Is a directory\n");
    }
    void exitCodeSaysWhetherEveryFileWasRead()
    {
        QFETCH(QStringList, files);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, errors);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QVERIFY(testsupport::writeFile(folder.filePath(QStringLiteral("tagged.mp3")),
                                       id3Tag(3, id3Frame(3, "TIT2", raw("\0Title")))));
        QVERIFY(testsupport::writeFile(folder.filePath(QStringLiteral("empty")), {}));
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("folder")));
        QProcess tool;
        tool.setWorkingDirectory(folder.path());
        tool.start(toolPath(), files);
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), exitCode);
        QCOMPARE(tool.readAllStandardError(), errors);
        const QList<QByteArray> lines = tool.readAllStandardOutput().split('\n');
        QCOMPARE(lines.size(), files.size() + 1);
        for (qsizetype i = 0; i < files.size(); ++i) {
            const QJsonObject line = QJsonDocument::fromJson(lines.at(i)).object();
            QCOMPARE(line.value(QStringLiteral("file")).toString(), files.at(i));
            // the audio member only for a file that could be opened
            QCOMPARE(line.contains(QStringLiteral("audio")), !files.at(i).startsWith(QLatin1String("missing"))
                                                                 && files.at(i) != QLatin1String("folder"));
        }
    }

    // A comment's language and description are bytes of the frame, kept whole for the writer:
    // the tool prints them as every value text is printed, cut.
    void commentDescriptionsArePrintedCut()
    {
        const qsizetype longest = metadata::ValueText::kLongestText;
        const QByteArray comment = QByteArray("\0eng", 4) + QByteArray(longest + 1000, 'd') + '\0' + "text";
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("described.mp3"));
        QVERIFY(testsupport::writeFile(path, id3Tag(3, id3Frame(3, "COMM", comment)) + QByteArray("\xFF\xFB\x90\x64", 4)
                                                 + QByteArray(300 * 1024, '\0')));
        const QJsonArray comments = QJsonDocument::fromJson(toolLine(path)).object().value(QStringLiteral("audio"))
                                        .toObject().value(QStringLiteral("comments")).toArray();
        QCOMPARE(comments.size(), 1);
        const QJsonObject printed = comments.at(0).toObject();
        QCOMPARE(printed.value(QStringLiteral("language")).toString(), QStringLiteral("eng"));
        QCOMPARE(printed.value(QStringLiteral("description")).toString(),
                 QString(longest, QLatin1Char('d')) + QLatin1String(metadata::ValueText::kCutMark));
        QCOMPARE(printed.value(QStringLiteral("value")).toString(), QStringLiteral("text"));
    }

    // Every entry that the reader keeps of a file of thousands reaches the output, under its
    // own key with its own text; a second file gets a line of its own.
    void everyEntryIsPrinted()
    {
        QList<std::pair<QString, QString>> attributes;
        for (int i = 0; i < 20000; ++i)
            attributes.append({QStringLiteral("WM/Name%1").arg(19999 - i), QString::number(i)});
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("attributes.wma"));
        QVERIFY(testsupport::writeFile(path, asfAttributes(attributes)));
        QProcess tool;
        tool.start(toolPath(), {path, path});
        QVERIFY(tool.waitForFinished(60000));
        const QList<QByteArray> lines = tool.readAllStandardOutput().split('\n');
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(0), lines.at(1));
        const QJsonObject printed = QJsonDocument::fromJson(lines.at(0)).object().value(QStringLiteral("audio"))
                                        .toObject().value(QStringLiteral("allTags")).toObject();

        const metadata::AudioMetaData tags(path);
        QVERIFY(tags.AllTags->count() > 1000);
        QCOMPARE(printed.size(), tags.AllTags->count());
        for (int i = 0; i < tags.AllTags->count(); ++i) {
            const QString key = tags.AllTags->key(i);
            QCOMPARE(printed.value(key).toString(),
                     metadata::AudioTagDictionary::valueText(tags.AllTags->value(key)));
        }
    }

    // A name's bytes as text: UTF-8 as itself, every other byte as U+DC00 + the byte, which
    // gives the bytes back.
    void namesAreTextWithTheirOddBytesEscaped_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("UTF-8") << QByteArray("caf\xC3\xA9 \xE4\xB8\xAD\xF0\x9F\x98\x80.mp3")
                               << QStringLiteral("caf\u00e9 \u4e2d\U0001F600.mp3");
        QTest::newRow("a byte that is no UTF-8") << QByteArray("bad\xFF.mp3") << QString(QStringLiteral("bad") + QChar(0xDCFF) + QStringLiteral(".mp3"));
        QTest::newRow("an overlong slash") << QByteArray("\xC0\xAF") << QString(QString(QChar(0xDCC0)) + QChar(0xDCAF));
        QTest::newRow("an encoded surrogate") << QByteArray("\xED\xA0\x80")
                                              << QString(QString(QChar(0xDCED)) + QChar(0xDCA0) + QChar(0xDC80));
        QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80")
                                       << QString(QString(QChar(0xDCF4)) + QChar(0xDC90) + QChar(0xDC80) + QChar(0xDC80));
        QTest::newRow("a sequence cut short") << QByteArray("a\xE4\xB8") << QString(QStringLiteral("a") + QChar(0xDCE4) + QChar(0xDCB8));
        QTest::newRow("a lead byte before ASCII") << QByteArray("\xC3(") << QString(QString(QChar(0xDCC3)) + QLatin1Char('('));
    }
    void namesAreTextWithTheirOddBytesEscaped()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        const QString made = JsonWriter::bytesAsText(bytes);
        QCOMPARE(made, text);
        // Back: every escaped byte as itself, every other character as UTF-8.
        QByteArray back;
        for (qsizetype i = 0; i < made.size(); ++i) {
            const char16_t unit = made.at(i).unicode();
            if (unit >= 0xDC80 && unit <= 0xDCFF)
                back += char(unit - 0xDC00);
            else if (QChar::isHighSurrogate(unit))
                back += made.mid(i++, 2).toUtf8();
            else
                back += QString(made.at(i)).toUtf8();
        }
        QCOMPARE(back, bytes);
    }

    // A file whose name is not UTF-8 is read, not refused: its tags are printed, its "file"
    // escapes the byte that JSON text cannot hold, and "fileBase64" gives the name's bytes, which
    // a JSON reader that drops lone surrogates keeps too. A UTF-8 name has no "fileBase64".
    void readsAFileWhoseNameIsNotText()
    {
        QTemporaryDir folder;
        const QByteArray name = QFile::encodeName(folder.path()) + "/bad\xFF.mp3";
        QVERIFY(testsupport::writeFile(name, id3Tag(3, id3Frame(3, "TIT2", raw("\0Title"))) + QByteArray("\xFF\xFB\x90\x64", 4)));
        const testsupport::ProgramRun run = testsupport::runProgram(QFile::encodeName(toolPath()), {name});
        QCOMPARE(run.errors, QByteArray());
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.output.contains("\"file\":\"" + QFile::encodeName(folder.path()) + "/bad\\udcff.mp3\""),
                 run.output.constData());
        const QJsonObject line = QJsonDocument::fromJson(run.output).object();
        QCOMPARE(line.value(QStringLiteral("audio")).toObject().value(QStringLiteral("fields")).toObject()
                     .value(QStringLiteral("Title")).toString(),
                 QStringLiteral("Title"));
        QCOMPARE(QByteArray::fromBase64(line.value(QStringLiteral("fileBase64")).toString().toLatin1()), name);

        const QByteArray plain = QFile::encodeName(folder.path()) + "/caf\xC3\xA9.mp3";
        QCOMPARE(std::rename(name.constData(), plain.constData()), 0);
        const testsupport::ProgramRun utf8 = testsupport::runProgram(QFile::encodeName(toolPath()), {plain});
        QCOMPARE(utf8.exitCode, 0);
        QVERIFY2(!utf8.output.contains("fileBase64"), utf8.output.constData());
    }

    // A reader that fails (memory runs out: the tool's data is held to less than a value needs)
    // reads nothing for its member, which names the failure; the file is not read, and the exit
    // code and standard error say so. A small file read under the same limit shows the limit
    // alone fails nothing.
    void aReaderThatFailsReadsNothing_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::newRow("the audio reader") << "audio";
        QTest::newRow("the photo reader") << "photo";
        QTest::newRow("neither") << "";
    }
    void aReaderThatFailsReadsNothing()
    {
#ifdef ZV_SANITIZE
        QSKIP("the sanitizers' own memory is past any data limit that fails a read");
#endif
        QFETCH(QString, reader);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("large"));
        // 24 MB of one value, more than the tool may take beside what it needs to start.
        constexpr qsizetype kValue = 24 << 20;
        QByteArray bytes;
        if (reader == QLatin1String("audio")) {
            bytes = id3Tag(3, id3Frame(3, "PRIV", QByteArray("owner", 6) + QByteArray(kValue, 'p'))) + QByteArray("\xFF\xFB\x90\x64", 4);
        } else if (reader == QLatin1String("photo")) {
            using fixtures::Entry;
            bytes = fixtures::tiff(true, {Entry::bytes(0x02BC, 7, quint32(kValue), QByteArray(kValue, 'x'))}, {});
        } else {
            bytes = id3Tag(3, id3Frame(3, "TIT2", raw("\0Title"))) + QByteArray("\xFF\xFB\x90\x64", 4);
        }
        QVERIFY(testsupport::writeFile(path, bytes));
        bytes.clear();
        const testsupport::ProgramRun run = testsupport::runProgram(QFile::encodeName(toolPath()), {QFile::encodeName(path)},
                                                                    testsupport::ProgramOutput::Kept, {}, rlim_t(kDataLimit));
        const QJsonObject line = QJsonDocument::fromJson(run.output).object();
        QVERIFY2(!line.isEmpty(), run.errors.constData());
        if (reader.isEmpty()) {
            QCOMPARE(run.exitCode, 0);
            QCOMPARE(run.errors, QByteArray());
            return;
        }
        QCOMPARE(run.exitCode, 1);
        QVERIFY(line.value(reader).toObject().contains(QStringLiteral("exception")));
        QVERIFY2(run.errors.startsWith("zorvane-tags: " + QFile::encodeName(path) + ": the " + reader.toLatin1() + " reader failed: "),
                 run.errors.constData());
    }

    // A file that opens but whose reads fail (EIO, as from a failing disk or a FUSE volume) is
    // told as cat tells it, "zorvane-tags: FILE: Input/output error", once, and the tool exits 1:
    // never read as a file that ends there, with no tags or "not a valid" file. Its line is still
    // printed. The volume is the tests' libfuse 2 passthrough, failing each file's reads from
    // the byte named: the first, or one inside a tag the readers read.
    void aReadThatFailsIsTold_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        using fixtures::Entry;
        const QByteArray title = id3Frame(3, "TIT2", raw("\0Title"));
        QTest::newRow("an MP3 file, at byte 0") << "at-start.mp3" << id3Tag(3, title);
        QTest::newRow("an MP3 file, inside its tag")
            << "mid-file.mp3" << id3Tag(3, id3Frame(3, "PRIV", QByteArray("owner", 6) + QByteArray(12000, 'p')) + title);
        QTest::newRow("a TIFF file, inside a value")
            << "mid-file.tif" << fixtures::tiff(true, {Entry::bytes(0x02BC, 7, 12000, QByteArray(12000, 'x')), Entry::ascii(0x010F, "Maker")});
    }
    void aReadThatFailsIsTold()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        if (!failingReads_)
            failingReads_ = std::make_unique<testsupport::ScratchFileSystem>(
                QStringLiteral("fuse2 passthrough"), QStringList(), QStringLiteral("/at-start.mp3=0,/mid-file.mp3=4096,/mid-file.tif=4096"));
        if (!failingReads_->mounted())
            QSKIP(qPrintable(failingReads_->reason()));
        const QString path = QDir(failingReads_->path()).filePath(name);
        QVERIFY(testsupport::writeFile(path, bytes));
        const testsupport::ProgramRun run = testsupport::runProgram(QFile::encodeName(toolPath()), {QFile::encodeName(path)});
        QCOMPARE(run.errors, "zorvane-tags: " + QFile::encodeName(path) + ": " + std::strerror(EIO) + '\n');
        QCOMPARE(run.exitCode, 1);
        const QJsonObject line = QJsonDocument::fromJson(run.output).object();
        QCOMPARE(line.value(QStringLiteral("file")).toString(), path);
    }

    // Pictures that a read's budget could not keep are counted: four pictures of 35 MiB before
    // the title, of which the read keeps one, passes three over and reads the title after them.
    // A sparse file: only the headers take room.
    void picturesPassedOverAreCounted()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("covers.mp3"));
        constexpr qint64 kPicture = 35 << 20;
        const QByteArray title = id3Frame(3, "TIT2", raw("\0After the pictures"));
        const qint64 frames = 4 * (10 + kPicture) + title.size();
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // An APIC payload of zero bytes is Latin-1, no MIME type, picture type 0, no description.
        QVERIFY(file.write(QByteArray("ID3\x03\0\0", 6) + audiofixtures::syncsafe(quint32(frames))) == 10);
        for (int i = 0; i < 4; ++i) {
            QVERIFY(file.write(QByteArray("APIC") + be32(quint32(kPicture)) + QByteArray(2, '\0')) == 10);
            QVERIFY(file.seek(file.pos() + kPicture));
        }
        QVERIFY(file.write(title + QByteArray("\xFF\xFB\x90\x64", 4)) == title.size() + 4);
        file.close();

        const QJsonObject audio = QJsonDocument::fromJson(toolLine(path)).object().value(QStringLiteral("audio")).toObject();
        QCOMPARE(audio.value(QStringLiteral("pictures")).toArray().size(), 1);
        QCOMPARE(audio.value(QStringLiteral("picturesPassedOver")).toInt(-1), 3);
        QCOMPARE(audio.value(QStringLiteral("cutShort")), QJsonValue(false));
        QCOMPARE(audio.value(QStringLiteral("fields")).toObject().value(QStringLiteral("Title")).toString(),
                 QStringLiteral("After the pictures"));

        // A file whose pictures all fit counts none.
        QVERIFY(testsupport::writeFile(path, id3Tag(3, id3Frame(3, "APIC", QByteArray(1000, '\0')) + title)
                                                 + QByteArray("\xFF\xFB\x90\x64", 4)));
        const QJsonObject small = QJsonDocument::fromJson(toolLine(path)).object().value(QStringLiteral("audio")).toObject();
        QCOMPARE(small.value(QStringLiteral("pictures")).toArray().size(), 1);
        QCOMPARE(small.value(QStringLiteral("picturesPassedOver")).toInt(-1), 0);
    }
};

QTEST_GUILESS_MAIN(ZorvaneTagsTest)
#include "tst_zorvanetags.moc"
