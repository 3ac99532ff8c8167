#pragma once
// For tests that show a text holding markup: a picture for the markup to name, and a count of
// where it was drawn. A text shown literally never draws it.

#include <QImage>
#include <QString>

namespace testsupport {

// Saves a small pure red picture as "red.png" in the folder; returns its path, or an empty
// text when it could not be saved.
inline QString saveRedPicture(const QString& folder)
{
    QImage red(24, 24, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString path = folder + QStringLiteral("/red.png");
    return red.save(path) ? path : QString();
}

// The text naming that picture in an <img> tag, followed by the rest given.
inline QString pictureMarkup(const QString& picturePath, const QString& rest)
{
    return QStringLiteral("<img src=\"%1\">").arg(picturePath) + rest;
}

// The number of pure red pixels in a picture (a grab of a widget).
inline int redPixels(const QImage& picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    int red = 0;
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            red += rgb.pixel(x, y) == qRgb(255, 0, 0) ? 1 : 0;
    return red;
}

} // namespace testsupport
