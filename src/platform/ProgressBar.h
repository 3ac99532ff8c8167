#pragma once
// The progress bar. Its maximum and value are what the program sets, a maximum of 0 included
// (an add that found nothing, a cancelled dialog). Qt draws a range of 0 to 0 as a busy bar
// that animates for as long as it stays so, which costs an idle program a sixth of a core and
// tells the user that work goes on when none does: this bar shows such a range as an empty,
// still bar instead.

#include <QProgressBar>

namespace platform {

class ProgressBar : public QProgressBar {
    Q_OBJECT
public:
    using QProgressBar::QProgressBar;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace platform
