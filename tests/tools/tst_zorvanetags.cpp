// zorvane-tags writes its JSON text itself, as it goes (JsonWriter). What it prints must be
// exactly the compact text that Qt's JSON writer makes of a QJsonObject filled with the same
// entries: strings escaped as Qt escapes them, and the members of each object in the order
// QJsonObject keeps its keys (by UTF-16 code units), the last of one key standing.

#include "../metadata/audio/AudioFixtures.h"
#include "../metadata/photo/PhotoFixtures.h"
#include "JsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <cstdlib>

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

} // namespace

class ZorvaneTagsTest : public QObject {
    Q_OBJECT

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
};

QTEST_GUILESS_MAIN(ZorvaneTagsTest)
#include "tst_zorvanetags.moc"
