#pragma once
// zorvane-tags prints, for each file argument, one JSON object on one line:
// {"audio": {...}, "file": PATH, "photo": {...}}. Each reader fills its own member; the audio
// member is left out when the audio reader could not open the file. Paths are bytes, as the
// command line gives them.

#include "JsonWriter.h"

#include "metadata/audio/AudioMetaData.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

// The audio reader's result for one file: the object read, or the failure that ended the read
// (such as memory running out), which reads nothing, as in the rename filters.
struct AudioRead {
    std::unique_ptr<metadata::AudioMetaData> tags;
    QString exception;
    int readError = 0; // the system's refusal of a read of the file (errno), or 0
};

// Reads the audio tags of the file at the path's bytes; nothing when it could not be opened.
std::optional<AudioRead> readAudio(const QByteArray& path);
void writeAudio(JsonWriter& json, const AudioRead& read);
// Reads the photo tags of the file at the path's bytes and writes them; a reader failure is
// written with what was read before it, and its text goes to *exception. False after such a
// failure. *readError gets the error number of a read of the file that the system refused, or 0.
bool writePhoto(JsonWriter& json, const QByteArray& path, QString* exception, int* readError);
