#include "platform/PlainText.h"

#include <QApplication>
#include <QHelpEvent>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

namespace platform {
namespace {

// Shows a widget's own tool tip in its literal form. Tool tips that item views take from their
// models reach no widget's toolTip() and pass on unchanged.
class PlainToolTips final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        const QString tip = widget->toolTip();
        if (tip.isEmpty() || !Qt::mightBeRichText(tip))
            return false;
        const auto* help = static_cast<QHelpEvent*>(event);
        QToolTip::showText(help->globalPos(), literalText(tip), widget, QRect(), widget->toolTipDuration());
        return true;
    }
};

} // namespace

QString literalText(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
}

void showToolTipsAsPlainText(QApplication& application)
{
    application.installEventFilter(new PlainToolTips(&application));
}

} // namespace platform
