/*
 * Holds an embedded picture's undecoded bytes with a format number: 1 for JPEG, 2 for PNG, 0 for
 * unknown. The number is set from a file's first two bytes, or when an image is encoded as JPEG.
 * value() writes the bytes back out to a temporary file, and formatAsString and typeAsString turn
 * the two numbers into names.
 */
#include "metadata/audio/AudioPictureObject.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <array>
#include <stdexcept>

namespace metadata {
namespace {

// The names typeAsString gives; they differ on purpose from the shared PictureTypes table.
constexpr std::array<const char*, 21> kTypeNames = {
    "Other", "File Icon", "Other File Icon", "Cover (front)", "Cover (back)", "Leaflet Page",
    "Media", "Lead Artist", "Artist", "Conductor", "Band", "Composer", "Lyricist",
    "Recording Location", "During Recording", "During Performace",
    "Video/Movie Screen Capture", "A Bright Coloured Fish", "Illustration", "Artist Logo",
    "Publisher Logo"};

} // namespace

AudioPictureObject::AudioPictureObject(const QString& path, const QString& description,
                                       qint32 type)
{
    // When setValue throws, the constructor throws too and no object is made.
    setValue(path);
    Description = description;
    Type = type;
}

AudioPictureObject AudioPictureObject::dConstructor(const QImage& picture,
                                                    const QString& description, qint32 type)
{
    // Encoded in memory: the same JPEG bytes a temporary file would hold, without the file.
    AudioPictureObject object;
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    // The checks run left to right: a null image or a failed open skips the encode, and any
    // failure leaves the bytes empty and format 0.
    if (!picture.isNull() && buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "JPEG")) {
        object.RAWPictureData = jpeg;
        object.format = 1;
    }
    object.Description = description;
    object.Type = type;
    return object;
}

std::unique_ptr<QTemporaryFile> AudioPictureObject::value() const
{
    QString pattern = QDir::tempPath() + QStringLiteral("/zorvane-picture-XXXXXX");
    // Format 0 gets no suffix, so the file name ends in its random part alone.
    if (format == 1)
        pattern += QStringLiteral(".jpg");
    else if (format == 2)
        pattern += QStringLiteral(".png");
    auto file = std::make_unique<QTemporaryFile>(pattern);
    if (!file->open())
        return nullptr;
    // A short write or a failed flush returns nullptr, and destroying the unique_ptr then removes
    // the partly written file.
    if (file->write(RAWPictureData) != RAWPictureData.size() || !file->flush())
        return nullptr;
    file->close();
    return file;
}

void AudioPictureObject::setValue(const QString& path)
{
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot open picture file: " + path.toStdString());
    // peek does not move the position, so readAll below still gets the whole file from its start.
    const QByteArray head = file.peek(2);
    qint32 kind = 0;
    if (head == QByteArray("\xFF\xD8", 2))
        kind = 1;
    else if (head == QByteArray("\x89\x50", 2))
        kind = 2;
    // An unknown kind returns before readAll, so RAWPictureData and format keep their earlier
    // values.
    if (kind == 0)
        return;
    RAWPictureData = file.readAll();
    format = kind;
}

QString AudioPictureObject::typeAsString() const
{
    // The range check keeps the index inside the 21 names: Type 21 or -1 gives the empty text.
    if (Type < 0 || Type >= static_cast<qint32>(kTypeNames.size()))
        return {};
    return QString::fromLatin1(kTypeNames[static_cast<size_t>(Type)]);
}

QString AudioPictureObject::formatAsString(qint32 style) const
{
    if (format == 1) {
        if (style < 0)
            return {};
        if (style == 0)
            return QStringLiteral("JPEG");
        if (style == 1)
            return QStringLiteral("JPG");
        return QStringLiteral("image/jpeg");
    }
    if (format == 2)
        return style >= 2 ? QStringLiteral("image/png") : QStringLiteral("PNG");
    return QStringLiteral("Unknown");
}

QImage AudioPictureObject::PictureValue() const
{
    // fromData works out the image format from the bytes themselves, so format plays no part here.
    return QImage::fromData(RAWPictureData);
}

} // namespace metadata
