#pragma once
// Helpers shared by the audio reader tests: access to the reader's private decoders, byte
// builders for tags and containers, and a runner for mutagen scripts that make fixtures.

#include "AudioBytes.h"
#include "TestFolders.h"
#include "metadata/audio/AudioMetaData.h"
#include "metadata/stream/ByteStream.h"
#include "metadata/stream/Yield.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QtEndian>

namespace metadata {

struct AudioMetaDataTestAccess {
    // The read's budget: the file's size, at most the cap, plus the allowance.
    static constexpr qint64 keepCap = AudioMetaData::kKeepCap;
    static constexpr qint64 keepAllowance = AudioMetaData::kKeepAllowance;
    // The most entries a read's walks meet, however long the file.
    static constexpr qint64 mostEntries = AudioMetaData::kMostEntries;
    // The bytes passed over in a tag unsynchronised as a whole that cost one entry, once the
    // read's pass allowance (the tag's own bytes, at most mostPassedOver) is spent.
    static constexpr qint64 passedBytesPerEntry = AudioMetaData::kPassedBytesPerEntry;
    static constexpr qint64 mostPassedOver = AudioMetaData::kMostPassedOver;
    // What is left of a read's budget, and a charge to it.
    static qint64 budgetLeft(const AudioMetaData& tags) { return tags.keepBudget_; }
    static bool keep(AudioMetaData& tags, qint64 cost) { return tags.keep(cost); }
    // A read of a stream the test opened, so the test can see how the stream was read.
    static void readStream(AudioMetaData& tags, ByteStream& stream, const QString& fileName)
    {
        tags.readStream(stream, fileName, false);
    }
    static QString TagDataAsString(const QByteArray& data) { return AudioMetaData::TagDataAsString(data); }
    static qint32 AsInteger(const QByteArray& data) { return AudioMetaData::AsInteger(data); }
    static QString GenreFromID(qint32 id) { return AudioMetaData::GenreFromID(id); }
    static qint32 GenreID(const QString& genre) { return AudioMetaData::GenreID(genre); }
    // The GUID at the start of bytes, in its text form.
    static QString ReadGUID(const QByteArray& bytes)
    {
        ByteStream stream(bytes);
        return AudioMetaData::ReadGUID(stream).text();
    }
    // The element makers as the reader of a given container and tag version would call them.
    static AudioMultiLanguageStringObject createAMLSO(qint32 kind, qint32 major,
                                                      const QByteArray& data)
    {
        AudioMetaData tags;
        tags.IntMetaDataKind = kind;
        tags.TAGMajorVersion = major;
        return tags.createAMLSO(data);
    }
    static AudioPictureObject createPicture(qint32 kind, qint32 minor, const QByteArray& data)
    {
        AudioMetaData tags;
        tags.IntMetaDataKind = kind;
        tags.TAGMajorVersion = 2;
        tags.TAGMinorVersion = minor;
        return tags.createPicture(data);
    }
};

} // namespace metadata

namespace audiofixtures {

using audiobytes::be32;
using audiobytes::le16;
using audiobytes::le32;
using audiobytes::le64;
using audiobytes::syncsafe;

// One ID3v2 frame in the layout of the given version (2, 3 or 4).
inline QByteArray id3Frame(int version, const QByteArray& id, const QByteArray& payload)
{
    if (version == 2) {
        const quint32 n = quint32(payload.size());
        return id + char(n >> 16) + char(n >> 8) + char(n) + payload;
    }
    return id + (version == 3 ? be32(quint32(payload.size())) : syncsafe(quint32(payload.size())))
           + QByteArray(2, '\0') + payload;
}

// An ID3v2 tag: header, optional extended header bytes, the frames and zero padding.
inline QByteArray id3Tag(int version, const QByteArray& frames, int padding = 0, quint8 flags = 0,
                         const QByteArray& extendedHeader = {})
{
    const QByteArray body = extendedHeader + frames + QByteArray(padding, '\0');
    return QByteArray("ID3") + char(version) + '\0' + char(flags)
           + syncsafe(quint32(body.size())) + body;
}

// A 128-byte ID3v1 tag; track < 0 writes a 30-byte comment (ID3v1.0).
inline QByteArray id3v1(const QByteArray& title, const QByteArray& artist, const QByteArray& album,
                        const QByteArray& year, const QByteArray& comment, int track, quint8 genre)
{
    const auto field = [](const QByteArray& text, int width) {
        return text.left(width).leftJustified(width, '\0');
    };
    QByteArray tag = "TAG" + field(title, 30) + field(artist, 30) + field(album, 30) + field(year, 4);
    if (track < 0)
        tag += field(comment, 30);
    else
        tag += field(comment, 28) + '\0' + char(track);
    return tag + char(genre);
}

inline QByteArray aiffChunk(const QByteArray& id, const QByteArray& data)
{
    return id + be32(quint32(data.size())) + data;
}

inline QByteArray wavChunk(const QByteArray& id, const QByteArray& data)
{
    return id + le32(quint32(data.size())) + data;
}

inline QByteArray aiffFile(const QByteArray& chunks, const QByteArray& formType = "AIFF")
{
    return "FORM" + be32(quint32(4 + chunks.size())) + formType + chunks;
}

inline QByteArray wavFile(const QByteArray& chunks, const QByteArray& formType = "WAVE")
{
    return "RIFF" + le32(quint32(4 + chunks.size())) + formType + chunks;
}

// Untagged files with the sound chunks that a tag writer such as mutagen needs to accept them:
// one channel of 16-bit sound, at 44100 Hz with no sample (AIFF) or at 8000 Hz with two (WAV).
inline QByteArray untaggedAiff()
{
    const QByteArray comm = QByteArray::fromHex("0001") + be32(0) + QByteArray::fromHex("0010")
                            + QByteArray::fromHex("400EAC44") + QByteArray(6, '\0');
    return aiffFile(aiffChunk("COMM", comm) + aiffChunk("SSND", QByteArray(8, '\0')));
}

inline QByteArray untaggedWav()
{
    const QByteArray fmt = le16(1) + le16(1) + le32(8000) + le32(16000) + le16(2) + le16(16);
    return wavFile(wavChunk("fmt ", fmt) + wavChunk("data", QByteArray(4, '\0')));
}

enum class Mutagen { Ok, Missing, Failed };

// Runs a mutagen script with Debian's python3; the script's arguments follow it, its standard
// output goes to *output.
inline Mutagen runMutagen(const QString& script, const QStringList& arguments,
                          QByteArray* output = nullptr)
{
    QProcess python;
    python.start(testsupport::debianPython(),
                 QStringList{QStringLiteral("-c"),
                             QStringLiteral("import sys\ntry:\n    import mutagen\nexcept ImportError:\n"
                                            "    sys.exit(77)\n")
                                 + script}
                     + arguments);
    if (!python.waitForStarted(10000))
        return Mutagen::Missing;
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit)
        return Mutagen::Failed;
    if (output)
        *output = python.readAllStandardOutput();
    if (python.exitCode() == 77)
        return Mutagen::Missing;
    if (python.exitCode() != 0) {
        qWarning("mutagen script failed: %s", python.readAllStandardError().constData());
        return Mutagen::Failed;
    }
    return Mutagen::Ok;
}

} // namespace audiofixtures

// Runs a mutagen script inside a test function: skips the test when mutagen is missing.
#define AUDIO_RUN_MUTAGEN(script, arguments)                                                    \
    do {                                                                                       \
        const audiofixtures::Mutagen result = audiofixtures::runMutagen(script, arguments);    \
        if (result == audiofixtures::Mutagen::Missing)                                         \
            QSKIP("python3-mutagen is not installed");                                         \
        QVERIFY2(result == audiofixtures::Mutagen::Ok, "the mutagen script failed");           \
    } while (false)
