#pragma once
// A canvas that shows a picture as its backdrop, drawn unscaled at its top-left corner.

#include <QPixmap>
#include <QWidget>

class Canvas : public QWidget {
    Q_OBJECT
public:
    explicit Canvas(QWidget* parent = nullptr);

    QPixmap Backdrop() const { return backdrop_; }
    void setBackdrop(const QPixmap& picture);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap backdrop_;
};
