#pragma once
// The photo-tag dialog of "Photo tags": the tag list holds the Exif tag names of the Before
// list's first file, or of a file picked with "Get Tags", or the default photo tags when a file
// yields none. The rest of the window is the tag dialogs' shared frame (TagDialog.h).

#include "dialogs/TagDialog.h"

class msgBoxImage : public FilterDialogOf<msgBoxImage, TagDialog> {
    Q_OBJECT
    friend class FilterDialogOf<msgBoxImage, TagDialog>;

public:
    static constexpr const char* kWindowKey = "msgBoxImage";

    // Replaces the tag list by "Make", "Model", "XResolution", "YResolution", "DateTime" and
    // chooses "Make".
    void getExifDefaults();
    // Replaces the tag list by the keys of the photo reader's tag dictionary for the item at
    // path, in the dictionary's order, and chooses the first; an item that yields no tag (a
    // folder, an unreadable file, a file that is no photo, a photo without Exif data) and a
    // reader that fails on a damaged file give the default list.
    void getEXIFTags(const QString& path);

protected:
    void defaultTags() override { getExifDefaults(); }
    void tagsFromFile(const QString& path) override { getEXIFTags(path); }

private:
    msgBoxImage();
    void Event_Open();
};
