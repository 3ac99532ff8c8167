#pragma once
// An image well: a control that shows one picture and nothing else. The picture is drawn
// unscaled and centred in the well (clipped when it is larger). A well has no text, so window
// translation, which gives texts to labels and buttons, never reaches it.

#include <QPixmap>
#include <QWidget>

namespace platform {

class ImageWell : public QWidget {
    Q_OBJECT
public:
    explicit ImageWell(QWidget* parent = nullptr);

    QPixmap Image() const { return image_; }
    // Shows the picture; a null picture leaves the well empty.
    void setImage(const QPixmap& picture);

    // The picture's size, so a well placed by a layout fits its picture.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap image_;
};

} // namespace platform
