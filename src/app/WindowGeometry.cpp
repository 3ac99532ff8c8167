#include "app/WindowGeometry.h"

#include "app/modOrvask.h"
#include "app/modUsefulFunctions.h"
#include "app/modVantrel.h"

#include <QEvent>
#include <QWidget>

namespace modUsefulFunctions {
namespace {

QString geometryKey(const QString& windowKey, const char* suffix)
{
    return modOrvask::rbProgName + windowKey + QLatin1String(suffix);
}

QString boolText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// A stored value counts only when the whole text is a number; "False", the empty text and
// "abc" leave the layout's value.
bool storedNumber(const QString& windowKey, const char* suffix, qint32* value)
{
    const QString text = modVantrel::getPrefsData(geometryKey(windowKey, suffix), QStringLiteral("False"));
    if (!isNumeric(text))
        return false;
    *value = cInt(text);
    return true;
}

} // namespace

void SizeFormSave(QWidget* window, const QString& windowKey, bool bMax, bool bMin)
{
    if (!window)
        return;
    if (!bMax && !bMin) {
        modVantrel::savePrefsData(geometryKey(windowKey, "top"), QString::number(window->y()));
        modVantrel::savePrefsData(geometryKey(windowKey, "left"), QString::number(window->x()));
        modVantrel::savePrefsData(geometryKey(windowKey, "height"), QString::number(window->height()));
        modVantrel::savePrefsData(geometryKey(windowKey, "width"), QString::number(window->width()));
    }
    modVantrel::savePrefsData(geometryKey(windowKey, "max"), boolText(bMax));
    modVantrel::savePrefsData(geometryKey(windowKey, "min"), boolText(bMin));
}

void SizeFormLoad(QWidget* window, const QString& windowKey)
{
    if (!window)
        return;
    if (cBool(modVantrel::getPrefsData(geometryKey(windowKey, "max"), QStringLiteral("False")))) {
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
        return;
    }
    if (cBool(modVantrel::getPrefsData(geometryKey(windowKey, "min"), QStringLiteral("False")))) {
        window->setWindowState(window->windowState() | Qt::WindowMinimized);
        return;
    }
    qint32 top = window->y();
    qint32 left = window->x();
    qint32 width = window->width();
    qint32 height = window->height();
    storedNumber(windowKey, "top", &top);
    storedNumber(windowKey, "left", &left);
    storedNumber(windowKey, "width", &width);
    storedNumber(windowKey, "height", &height);
    window->move(left, top);
    window->resize(width, height);
}

WindowStateTracker::WindowStateTracker(QWidget* window, const QString& windowKey)
    : QObject(window)
    , sFormName(windowKey)
    , window_(window)
{
    if (window)
        window->installEventFilter(this);
}

void WindowStateTracker::load()
{
    SizeFormLoad(window_, sFormName);
}

void WindowStateTracker::save()
{
    SizeFormSave(window_, sFormName, bMax, bMin);
}

bool WindowStateTracker::eventFilter(QObject* watched, QEvent* event)
{
    // Maximize sets bMax, Minimize sets bMin, Restore clears both. A maximised window that is
    // minimised stays maximised underneath, so it keeps bMax, and un-minimising it clears bMin.
    if (watched == window_ && event->type() == QEvent::WindowStateChange) {
        const Qt::WindowStates now = window_->windowState();
        bMax = now & (Qt::WindowMaximized | Qt::WindowFullScreen);
        bMin = now & Qt::WindowMinimized;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace modUsefulFunctions
