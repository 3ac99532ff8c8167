/*
 * Keeps one pixmap and paints it unscaled at the centre of the widget; setImage asks the layout to
 * read sizeHint again and schedules a repaint.
 */
#include "platform/ImageWell.h"

#include <QPainter>

namespace platform {

ImageWell::ImageWell(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void ImageWell::setImage(const QPixmap& picture)
{
    image_ = picture;
    updateGeometry();
    update();
}

QSize ImageWell::sizeHint() const
{
    if (image_.isNull())
        return QSize(0, 0);
    return image_.deviceIndependentSize().toSize();
}

void ImageWell::paintEvent(QPaintEvent*)
{
    if (image_.isNull())
        return;
    const QSize picture = image_.deviceIndependentSize().toSize();
    QPainter painter(this);
    // A picture larger than the well gives negative offsets, so it is clipped equally on both
    // sides.
    painter.drawPixmap((width() - picture.width()) / 2, (height() - picture.height()) / 2, image_);
}

} // namespace platform
