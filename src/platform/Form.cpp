/*
 * Keeps each window's control order as a dynamic property holding a list of guarded pointers,
 * appended to at registration and read back with destroyed controls skipped; each control carries
 * its array index as a property of its own.
 */
#include "platform/Form.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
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
    // value() gives a copy, so the list must be set on the window again for the append to stay.
    ControlList list = window->property(kControls).value<ControlList>();
    list.append(control);
    window->setProperty(kControls, QVariant::fromValue(list));
    control->setProperty(kIndex, arrayIndex);
    // A label's texts come from language files, which may be downloaded: taken as rich text, a
    // caption could make the label open and draw any file it names.
    if (auto* label = qobject_cast<QLabel*>(control))
        label->setTextFormat(Qt::PlainText);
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

void placeControl(QWidget* window, QWidget* control, const char* name, const QRect& design, int arrayIndex)
{
    control->setObjectName(QLatin1String(name));
    QWidget* parent = control->parentWidget();
    // A control inside a container is placed in the container's coordinates, so the container's
    // offset in the window is taken off: a container at (10, 20) and a design place at (30, 50)
    // give (20, 30).
    const QPoint origin = !parent || parent == window ? QPoint() : parent->mapTo(window, QPoint());
    control->setGeometry(design.translated(-origin));
    registerControl(window, control, arrayIndex);
}

void centreOnMainScreen(QWidget& window)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - QPoint(window.width() / 2, window.height() / 2));
}

} // namespace platform
