#pragma once
// Up/down arrows: two small arrow buttons stacked in one narrow control that steps a value
// kept elsewhere (a field beside it). Pressing an arrow emits Up or Down; holding it repeats.
// The control takes no keyboard focus, so the field keeps it.

#include <QWidget>

class QToolButton;

namespace platform {

class UpDownArrows : public QWidget {
    Q_OBJECT
public:
    explicit UpDownArrows(QWidget* parent = nullptr);

    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }

signals:
    void Up();
    void Down();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* up_;
    QToolButton* down_;
};

} // namespace platform
