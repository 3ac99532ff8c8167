#pragma once
// The audio-tag dialog of "Audio tags": the tag list holds the audio field names that have a
// value in the Before list's first file, or in a file picked with "Get Tags", followed by the
// file's own tag ids; the default audio tags when an empty list is opened, when the first row
// names a missing item, or when a recognised file yields no name. A file the audio reader does
// not recognise leaves the list as it was. The rest of the window is the tag dialogs' shared
// frame (TagDialog.h).

#include "dialogs/TagDialog.h"

class msgBoxAudio : public FilterDialogOf<msgBoxAudio, TagDialog> {
    Q_OBJECT
    friend class FilterDialogOf<msgBoxAudio, TagDialog>;

public:
    static constexpr const char* kWindowKey = "msgBoxAudio";

    // Replaces the tag list by "Album", "Artist", "Title", "Track Number", "Year" and chooses
    // "Album".
    void getAudioDefaults();
    // Reads the item at path with a fresh audio reader. For a recognised container the tag list
    // becomes the names of the fields that hold a value (in the fixed field order), then every
    // key of the reader's tag dictionary unchanged (repeats kept), or the default list when that
    // gives nothing. For a file the reader does not recognise, or a reader that fails on a
    // damaged file, the list stays as it was. Last, the first row is chosen.
    void getAudioTags(const QString& path);

protected:
    void defaultTags() override { getAudioDefaults(); }
    void tagsFromFile(const QString& path) override { getAudioTags(path); }

private:
    msgBoxAudio();
    void Event_Open();
};
