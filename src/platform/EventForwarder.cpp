/*
 * Makes a filter object, a child of the control, that hands events of one type to the handler;
 * being a child, it is destroyed with the control.
 */
#include "platform/EventForwarder.h"

#include <QObject>

namespace {

class EventForwarder final : public QObject {
public:
    EventForwarder(QObject* control, QEvent::Type type, std::function<bool(QEvent&)> handler)
        : QObject(control)
        , type_(type)
        , handler_(std::move(handler))
    {
        control->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        // Other types pass on without calling the handler.
        return event->type() == type_ && handler_(*event);
    }

private:
    QEvent::Type type_;
    std::function<bool(QEvent&)> handler_;
};

} // namespace

void forwardEvents(QObject* control, QEvent::Type type, std::function<bool(QEvent& event)> handler)
{
    new EventForwarder(control, type, std::move(handler));
}
