#include "platform/Form.h"

#include <QVariant>
#include <QWidget>

namespace platform {
namespace {
constexpr const char* kControls = "zvFormControls";
constexpr const char* kIndex = "zvControlIndex";
using ControlList = QList<QPointer<QObject>>;
}

void registerControl(QWidget* window, QObject* control, int arrayIndex)
{
    if (!window || !control)
        return;
    ControlList list = window->property(kControls).value<ControlList>();
    list.append(control);
    window->setProperty(kControls, QVariant::fromValue(list));
    control->setProperty(kIndex, arrayIndex);
}

QList<QObject*> formControls(const QWidget* window)
{
    QList<QObject*> out;
    if (!window)
        return out;
    const ControlList list = window->property(kControls).value<ControlList>();
    for (const QPointer<QObject>& c : list)
        if (c)
            out.append(c.data());
    return out;
}

int controlIndex(const QObject* control)
{
    return control ? control->property(kIndex).toInt() : 0;
}

} // namespace platform
