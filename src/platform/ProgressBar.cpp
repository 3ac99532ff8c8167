#include "platform/ProgressBar.h"

#include <QStyleOptionProgressBar>
#include <QStylePainter>

namespace platform {

void ProgressBar::paintEvent(QPaintEvent* event)
{
    if (minimum() != 0 || maximum() != 0) {
        QProgressBar::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    // A determinate range with nothing done; drawn so, the style also stops the busy
    // animation it may have started.
    option.maximum = 1;
    option.progress = 0;
    option.textVisible = false;
    painter.drawControl(QStyle::CE_ProgressBar, option);
}

} // namespace platform
