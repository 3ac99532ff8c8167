#pragma once
// One picture embedded in an audio file's tag: the element type of AudioMetaData::artwork.
// Holds the image file's bytes undecoded; QtGui decodes them only when PictureValue() asks.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QTemporaryFile>
#include <memory>

namespace metadata {

class AudioPictureObject {
public:
    // The values of a new object: no file, an empty description, type 0, format 0.
    AudioPictureObject() = default;
    // Loads the picture from an image file when a path is given (see setValue), then sets the
    // description and the type. Throws std::runtime_error when the file cannot be opened.
    AudioPictureObject(const QString& path, const QString& description, qint32 type);
    // Makes the picture from an image, encoded as JPEG. An image that cannot be encoded leaves
    // the bytes empty and format 0.
    static AudioPictureObject dConstructor(const QImage& picture, const QString& description,
                                           qint32 type);

    // Writes the picture's bytes to a new temporary file, created exclusively with an
    // unpredictable name in the temporary folder, ending in ".jpg" for format 1 and ".png" for
    // format 2. The file is closed and is removed when the returned object is destroyed.
    // nullptr when the file cannot be created or written.
    std::unique_ptr<QTemporaryFile> value() const;
    // Takes the whole content of a JPEG (FF D8) or PNG (89 50) file into RAWPictureData and
    // sets format; a file of any other kind changes nothing. Description and Type are never
    // touched. An empty path does nothing; a file that cannot be opened throws
    // std::runtime_error and changes nothing.
    void setValue(const QString& path);

    // The fixed name of Type 0 to 20 ("Other", "File Icon", ...); empty for any other number.
    QString typeAsString() const;
    // format in a style: below 0 ("" / "PNG"), 0 ("JPEG"), 1 ("JPG", the ID3v2.2 image format),
    // 2 and above ("image/jpeg", the ID3v2.3/2.4 MIME type); "Unknown" for format 0.
    QString formatAsString(qint32 style) const;
    // The decoded picture, or a null image when the bytes are no picture QtGui can decode.
    QImage PictureValue() const;

    QString Description;
    qint32 Type = 0;
    QByteArray RAWPictureData;
    qint32 format = 0;
};

} // namespace metadata

// Its members move by their bytes, so a long list grows without copying every element.
Q_DECLARE_TYPEINFO(metadata::AudioPictureObject, Q_RELOCATABLE_TYPE);
