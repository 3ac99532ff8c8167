#include "dialogs/msgBoxImage.h"

#include "metadata/photo/ExifInfo.h"

#include <QComboBox>
#include <QStringList>

#include <exception>

msgBoxImage::msgBoxImage()
    : FilterDialogOf("msgBoxImage", kWindowKey, QSize(600, 268))
{
    Event_Open();
}

void msgBoxImage::Event_Open()
{
    // The tag dialogs put the focus into no control.
    openSequence(nullptr);
    fillFromFirstRow();
    chooseFirstRow();
}

void msgBoxImage::getExifDefaults()
{
    // The photo reader's names of the TIFF tags for the camera's maker and model, the two
    // resolutions and the date and time, so tokens built from them match its keys.
    showTags({QStringLiteral("Make"), QStringLiteral("Model"), QStringLiteral("XResolution"),
              QStringLiteral("YResolution"), QStringLiteral("DateTime")});
}

void msgBoxImage::getEXIFTags(const QString& path)
{
    metadata::ExifInfo reader;
    reader.setDebugLog(false);
    QStringList names;
    try {
        reader.ProcessFile(path);
        for (int index = 0; index < reader.ExifDict.count(); ++index)
            names << reader.ExifDict.key(index);
    } catch (const std::exception& e) {
        // A damaged photo counts as one without tags, whatever the reader had stored.
        qWarning("Reading the photo tags of %s failed: %s", qUtf8Printable(path), e.what());
        names.clear();
    }
    if (names.isEmpty())
        getExifDefaults();
    else
        showTags(names);
}
