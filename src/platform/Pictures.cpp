/*
 * Makes pictures partly transparent from a mask picture, given either separately or as the right
 * half of the same picture.
 */
#include "platform/Pictures.h"

namespace platform {

QImage applyMask(const QImage& picture, const QImage& mask)
{
    QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const QImage maskImage = mask.convertToFormat(QImage::Format_ARGB32);
    const int w = qMin(image.width(), maskImage.width());
    const int h = qMin(image.height(), maskImage.height());
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const auto* maskLine = reinterpret_cast<const QRgb*>(maskImage.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb m = maskLine[x];
            // Mask darkness becomes opacity. An opaque white mask pixel gives hide 255 and alpha
            // 0. Opaque grey 128 over an opaque pixel gives 255 * 127 / 255 = 127. A fully
            // transparent mask pixel gives hide 0.
            const int hide = qGray(m) * qAlpha(m) / 255;
            const int alpha = qAlpha(line[x]) * (255 - hide) / 255;
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), alpha);
        }
    }
    return image;
}

QImage combineHalves(const QImage& source)
{
    const int half = source.width() / 2;
    return applyMask(source.copy(0, 0, half, source.height()),
                     source.copy(half, 0, half, source.height()));
}

} // namespace platform
