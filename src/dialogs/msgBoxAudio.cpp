#include "dialogs/msgBoxAudio.h"

#include "metadata/audio/AudioMetaData.h"

#include <QComboBox>
#include <QStringList>

#include <exception>

namespace {

using metadata::AudioMetaData;

// The audio field names a file may offer, in the order they are listed. A text field counts
// when it is not empty (blanks count as a value); a number field when it is not 0 (negative
// numbers count). Exactly one of text and number is set.
struct AudioField {
    const char* name;
    QString AudioMetaData::*text;
    qint32 AudioMetaData::*number;
};

constexpr AudioField kAudioFields[] = {
    {"Artist", &AudioMetaData::Artist, nullptr},
    {"Album", &AudioMetaData::Album, nullptr},
    {"Track Number", nullptr, &AudioMetaData::TrackNumber},
    {"Title", &AudioMetaData::Title, nullptr},
    {"Composer", &AudioMetaData::Composer, nullptr},
    {"Copyright", &AudioMetaData::Copyright, nullptr},
    {"Disk Count", nullptr, &AudioMetaData::DiskCount},
    {"Disk Number", nullptr, &AudioMetaData::DiskNumber},
    {"Encoder Used", &AudioMetaData::EncoderUsed, nullptr},
    {"Genre", &AudioMetaData::Genre, nullptr},
    {"Grouping", &AudioMetaData::Grouping, nullptr},
    {"Publisher", &AudioMetaData::Publisher, nullptr},
    {"Track Count", nullptr, &AudioMetaData::TrackCount},
    {"Year", nullptr, &AudioMetaData::Year},
};

bool holdsValue(const AudioMetaData& tags, const AudioField& field)
{
    return field.text ? !(tags.*field.text).isEmpty() : tags.*field.number != 0;
}

} // namespace

msgBoxAudio::msgBoxAudio()
    : FilterDialogOf("msgBoxAudio", kWindowKey, QSize(600, 268))
{
    Event_Open();
}

void msgBoxAudio::Event_Open()
{
    // The tag dialogs put the focus into no control; the filling chooses the first row itself.
    openSequence(nullptr);
    fillFromFirstRow();
}

void msgBoxAudio::getAudioDefaults()
{
    showTags({QStringLiteral("Album"), QStringLiteral("Artist"), QStringLiteral("Title"),
              QStringLiteral("Track Number"), QStringLiteral("Year")});
}

void msgBoxAudio::getAudioTags(const QString& path)
{
    AudioMetaData tags;
    bool recognised = false;
    try {
        tags.Read(path, false);
        recognised = tags.MetaDataKind() != AudioMetaData::KindNone;
    } catch (const std::exception& e) {
        // A damaged file counts as one the reader does not recognise: the list stays.
        qWarning("Reading the audio tags of %s failed: %s", qUtf8Printable(path), e.what());
    }
    if (recognised) {
        QStringList names;
        for (const AudioField& field : kAudioFields)
            if (holdsValue(tags, field))
                names << QString::fromLatin1(field.name);
        if (tags.AllTags)
            for (int index = 0; index < tags.AllTags->count(); ++index)
                names << tags.AllTags->key(index);
        if (names.isEmpty())
            getAudioDefaults();
        else
            showTags(names);
    }
    chooseFirstRow();
}
