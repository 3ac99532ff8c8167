// The tag filters as plain functions: cutting a template into tokens, filling it from a lookup
// (one that fails included), the audio number texts and token values, and tag rows applied to
// an MP3, a WAV, an AIFF and a JPEG made at test time (mutagen and exiftool) and to a folder.

#include "../metadata/audio/AudioFixtures.h"
#include "TestFolders.h"

#include "engine/NameFilters.h"
#include "engine/TagFilters.h"
#include "filters/FilterTypes.h"
#include "metadata/audio/AudioMetaData.h"
#include "metadata/photo/ExifInfo.h"
#include "metadata/stream/ByteStream.h"
#include "platform/Threads.h"

#include <QDir>
#include <QScopeGuard>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

#include <cerrno>

using namespace engine;

namespace {

TagLookup mapLookup(const QMap<QString, QString>& values)
{
    return [values](const QString& token) -> std::optional<QString> {
        const auto it = values.find(token);
        return it == values.end() ? std::nullopt : std::optional<QString>(*it);
    };
}

// Applies the rows (tag rows and "Clear Name") to the file's name, split as the run splits
// it, with one set of readers; the name and extension joined.
QString applied(const QStringList& rows, const QString& path, TagReaders& readers, bool folder = false)
{
    RunItem item{path, QFileInfo(path).path(), QFileInfo(path).fileName(), folder};
    WorkingName working = splitItemName(item);
    RunValues run;
    for (const QString& row : rows) {
        const QStringList parts = filterRowParts(row);
        bool ok = false;
        if (parts.at(0) == QLatin1String("Audio tags"))
            ok = applyTagFilter(ftAudioTags, parts, working, readers, path);
        else if (parts.at(0) == QLatin1String("Photo tags"))
            ok = applyTagFilter(ftPhotoTags, parts, working, readers, path);
        else if (parts.at(0) == QLatin1String("Clear Name"))
            ok = applyNameFilter(ftClearName, parts, working, run, ItemDates{});
        if (!ok)
            return QStringLiteral("<malformed>");
    }
    return working.extension.isEmpty() ? working.name : working.name + QLatin1Char('.') + working.extension;
}

} // namespace

class tst_TagFilters : public QObject {
    Q_OBJECT

private slots:
    void tokensOfATemplate_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("tokens");
        QTest::newRow("four tokens") << "[Artist].[Album].[Track Number].[Title]"
                                     << QStringList{"Artist", "Album", "Track Number", "Title"};
        QTest::newRow("no bracket") << "plain text" << QStringList{};
        QTest::newRow("blanks inside") << "[ Album ]" << QStringList{"Album"};
        QTest::newRow("unclosed") << "x[Model" << QStringList{"Model"};
        QTest::newRow("stray closing bracket") << "a]b[c]d" << QStringList{"c"};
        QTest::newRow("empty token") << "[]" << QStringList{""};
    }
    void tokensOfATemplate()
    {
        QFETCH(QString, format);
        QFETCH(QStringList, tokens);
        QCOMPARE(templateTokens(format), tokens);
    }

    void fillingATemplate_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("filled");
        QTest::newRow("every token") << "[Artist] - [Title]" << "AC-DC - Back in Black";
        QTest::newRow("the same token twice") << "[Title]/[Title]" << "Back in Black/Back in Black";
        QTest::newRow("a token that names nothing stays") << "[Artist] [Nothing]" << "AC-DC [Nothing]";
        QTest::newRow("blanks inside: looked up, never replaced") << "[ Artist ]" << "[ Artist ]";
        QTest::newRow("case-sensitive replacement") << "[artist]" << "[artist]";
        QTest::newRow("a value naming a later token is filled again") << "[Loop][Title]" << "Back in BlackBack in Black";
        QTest::newRow("colons, slashes and control characters") << "[Time]" << "10-20-30 a-b";
    }
    void fillingATemplate()
    {
        QFETCH(QString, format);
        QFETCH(QString, filled);
        const TagLookup lookup = mapLookup({{"Artist", "AC/DC"},
                                            {"Title", "Back in Black"},
                                            {"Loop", "[Title]"},
                                            {"Time", "10:20:30\t a/b\n"}});
        QCOMPARE(fillTemplate(format, lookup), filled);
    }

    // A reader that fails counts as nothing read: its tokens stay, the others are filled.
    void aFailingLookupReadsNothing()
    {
        const TagLookup lookup = [](const QString& token) -> std::optional<QString> {
            if (token == QLatin1String("Broken"))
                throw std::runtime_error("damaged file");
            return QStringLiteral("ok");
        };
        QCOMPARE(fillTemplate(QStringLiteral("[Broken].[Fine]"), lookup), QStringLiteral("[Broken].ok"));
    }

    // Stopping a run is not a reader's failure: the stop goes through the template filling.
    void aStoppedRunIsNotCaught()
    {
        platform::Thread thread;
        bool filled = false;
        thread.setRunHandler([&] {
            fillTemplate(QStringLiteral("[A]"), [&thread](const QString&) -> std::optional<QString> {
                thread.Kill();
                platform::YieldToNextThread();
                return QStringLiteral("x");
            });
            filled = true;
        });
        thread.Run();
        QVERIFY(platform::waitUntil([&] { return thread.State() == platform::ThreadState::NotRunning; }, 5000));
        QVERIFY(!filled);
    }

    void audioNumbers_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("widthOf");
        QTest::addColumn<QString>("text");
        QTest::newRow("3 of 12") << 3 << 12 << "03";
        QTest::newRow("3 of 150") << 3 << 150 << "003";
        QTest::newRow("12 of 9") << 12 << 9 << "12";
        QTest::newRow("no track") << 0 << 0 << "00";
        QTest::newRow("no track of 150") << 0 << 150 << "000";
        QTest::newRow("a count of 9") << 9 << 9 << "09";
        QTest::newRow("disk 1 of 2") << 1 << 2 << "01";
    }
    void audioNumbers()
    {
        QFETCH(int, value);
        QFETCH(int, widthOf);
        QFETCH(QString, text);
        QCOMPARE(audioNumberText(value, widthOf), text);
    }

    void audioTokens()
    {
        metadata::AudioMetaData tags;
        QCOMPARE(audioTagValue(tags, QStringLiteral("Album")), QString());
        QCOMPARE(audioTagValue(tags, QStringLiteral("Track Number")), QStringLiteral("00"));
        QCOMPARE(audioTagValue(tags, QStringLiteral("Year")), QStringLiteral("0"));
        // Without raw tags (a folder, a file that could not be opened) other tokens have no value.
        QCOMPARE(audioTagValue(tags, QStringLiteral("TIT2")), std::nullopt);

        tags.Album = QStringLiteral("Album");
        tags.TrackNumber = 3;
        tags.TrackCount = 150;
        tags.DiskNumber = 1;
        tags.DiskCount = 2;
        tags.Year = 1980;
        tags.AllTags.emplace();
        tags.AllTags->set(QStringLiteral(" Mood "), QStringLiteral("calm"));
        tags.AllTags->set(QStringLiteral("Album"), QStringLiteral("raw album"));
        QCOMPARE(audioTagValue(tags, QStringLiteral("album")), QStringLiteral("Album"));
        QCOMPARE(audioTagValue(tags, QStringLiteral("TRACK NUMBER")), QStringLiteral("003"));
        QCOMPARE(audioTagValue(tags, QStringLiteral("Track Count")), QStringLiteral("150"));
        QCOMPARE(audioTagValue(tags, QStringLiteral("Disk Number")), QStringLiteral("01"));
        QCOMPARE(audioTagValue(tags, QStringLiteral("Disk Count")), QStringLiteral("02"));
        QCOMPARE(audioTagValue(tags, QStringLiteral("Year")), QStringLiteral("1980"));
        QCOMPARE(audioTagValue(tags, QStringLiteral("mood")), QStringLiteral("calm"));
        QCOMPARE(audioTagValue(tags, QStringLiteral("Tempo")), std::nullopt);
    }

    void photoTokens()
    {
        metadata::ExifInfo photo;
        photo.ExifDict.set(QStringLiteral("DateTime"), QStringLiteral("2012:09:24 08:00:00"));
        photo.ExifDict.set(QStringLiteral("Model"), QStringLiteral("Cam"));
        QCOMPARE(photoTagValue(photo, QStringLiteral("Datetime")), QStringLiteral("2012:09:24 08:00:00"));
        QCOMPARE(photoTagValue(photo, QStringLiteral("MODEL")), QStringLiteral("Cam"));
        QCOMPARE(photoTagValue(photo, QStringLiteral("Make")), std::nullopt);
    }

    void tagRowsOnAnMp3()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("track_03.mp3"));
        const QString script = QString::fromUtf8(testsupport::readFile(
            qEnvironmentVariable("ZV_SOURCE_DIR") + QStringLiteral("/tests/engine/tagged-mp3.py")));
        QVERIFY(!script.isEmpty());
        AUDIO_RUN_MUTAGEN(script, QStringList{path});

        TagReaders readers;
        QCOMPARE(applied({"Clear Name", "Audio tags > Format: [Artist].[Album].[Track Number].[Title] > Position: 0"},
                         path, readers),
                 QStringLiteral("AC-DC.Back in Black.03.Hells Bells.mp3"));
        // One reading per item: the file changed since is not read again until the next item.
        const metadata::AudioMetaData* first = &readers.audio(path);
        QVERIFY(testsupport::writeFile(path, QByteArray(700, '\0')));
        QCOMPARE(applied({"Audio tags > Format: [tpe1]-[TALB] > Position: 1"}, path, readers),
                 QStringLiteral("track_03AC-DC-Back in Black.mp3"));
        QCOMPARE(&readers.audio(path), first);
        readers.reset();
        QCOMPARE(applied({"Audio tags > Format:  [Artist]  > Position: 1"}, path, readers),
                 QStringLiteral("track_03.mp3"));
    }

    // A raw frame of an ID3 chunk reads as its text, as it does at the start of an MP3: the
    // UTF-16 of a WAV file and of an AIFF file keeps no byte-order mark, zero byte or stray
    // byte of a character beyond Latin-1, and a C1 control character of the tag does not
    // reach the name.
    void rawTagsOfWavAndAiff_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("encoding"); // 1: UTF-16 with its byte-order mark, 2: UTF-16BE
        QTest::newRow("WAV, UTF-16") << "take.wav" << audiofixtures::untaggedWav() << 1;
        QTest::newRow("AIFF, UTF-16BE") << "take.aif" << audiofixtures::untaggedAiff() << 2;
    }
    void rawTagsOfWavAndAiff()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, encoding);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QVERIFY(testsupport::writeFile(path, bytes));
        const QString script = QStringLiteral(R"(
import mutagen
from mutagen.id3 import TIT2, TPE1
f = mutagen.File(sys.argv[1])
f.add_tags()
f.tags.add(TIT2(encoding=int(sys.argv[2]), text='Sil\u0085ence'))
f.tags.add(TPE1(encoding=int(sys.argv[2]), text='Quartet \u03a9'))
f.save(v2_version=4)
)");
        AUDIO_RUN_MUTAGEN(script, (QStringList{path, QString::number(encoding)}));

        TagReaders readers;
        QCOMPARE(applied({"Clear Name", "Audio tags > Format: [TIT2] - [tpe1] > Position: 0"}, path, readers),
                 QString::fromUtf16(u"Silence - Quartet \u03A9.") + QFileInfo(name).suffix());
    }

    void tagRowsOnAJpeg()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("IMG_0001.jpg"));
        const testsupport::ToolRun written =
            testsupport::jpegByExiftool(path, {"-Model=EOS 5D/II", "-DateTimeOriginal=2012:09:24 08:30:00"});
        if (written == testsupport::ToolRun::Missing)
            QSKIP("exiftool is not installed");
        QCOMPARE(written, testsupport::ToolRun::Ok);

        TagReaders readers;
        QCOMPARE(applied({"Photo tags > Format:[DateTimeOriginal] [model] > Position: 0"}, path, readers),
                 QStringLiteral("2012-09-24 08-30-00 EOS 5D-IIIMG_0001.jpg"));
        QCOMPARE(applied({"Photo tags > Format: .[Nothing] > Position: 1"}, path, readers),
                 QStringLiteral("IMG_0001.[Nothing].jpg"));
        QCOMPARE(applied({"Photo tags > Format: [Model] > Position: 2"}, path, readers),
                 QStringLiteral("IMG_0001.jpg"));
    }

    // A folder is read as nothing: photo tokens stay, the audio field names give empty texts
    // and zero forms, other audio tokens stay.
    void tagRowsOnAFolder()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Album.2012"));
        QVERIFY(QDir().mkdir(folder));
        TagReaders readers;
        QCOMPARE(applied({"Audio tags > Format: [Artist]-[Track Number]-[Year]-[TIT2] > Position: 1",
                          "Photo tags > Format: [Model] > Position: 1"},
                         folder, readers, true),
                 QStringLiteral("Album.2012-00-0-[TIT2][Model]"));
    }

    // A read of the item's file that the system refuses is no name built from missing tags: the
    // row fails with the system's words, for either reader, and the item's every later row too.
    void aRefusedReadFailsTheRow()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("track.mp3"));
        QVERIFY(testsupport::writeFile(path, QByteArray("ID3\x03\0\0\0\0\0\x0b" "TIT2\0\0\0\x01\0\0\0", 21)));
        metadata::setReadCall([](int, void*, size_t, off_t) -> ssize_t {
            errno = EIO;
            return -1;
        });
        const auto restore = qScopeGuard([] { metadata::setReadCall({}); });
        for (const char* row : {"Audio tags > Format: [Title] > Position: 0", "Photo tags > Format: [Model] > Position: 0"}) {
            TagReaders readers;
            for (int again = 0; again < 2; ++again) {
                try {
                    applied({QString::fromLatin1(row)}, path, readers);
                    QFAIL("the row was applied");
                } catch (const std::runtime_error& e) {
                    QCOMPARE(QString::fromLocal8Bit(e.what()), QStringLiteral("Input/output error"));
                }
            }
        }
    }

    void malformedTagRows_data()
    {
        QTest::addColumn<QString>("row");
        QTest::newRow("no position") << "Audio tags > Format: [Artist]";
        QTest::newRow("format without its colon") << "Audio tags > Format [Artist] > Position: 1";
        QTest::newRow("position without its separator") << "Photo tags > Format: [Model] > Position:1";
        QTest::newRow("caption alone") << "Photo tags";
    }
    void malformedTagRows()
    {
        QFETCH(QString, row);
        TagReaders readers;
        WorkingName working{QStringLiteral("name"), QString()};
        const QStringList parts = filterRowParts(row);
        const qint32 type = parts.at(0) == QLatin1String("Audio tags") ? ftAudioTags : ftPhotoTags;
        QVERIFY(!applyTagFilter(type, parts, working, readers, QStringLiteral("/nonexistent")));
        QCOMPARE(working.name, QStringLiteral("name"));
    }
};

QTEST_MAIN(tst_TagFilters)
#include "tst_tagfilters.moc"
