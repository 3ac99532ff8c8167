#include "app/WindowGeometry.h"

#include "app/modOrvask.h"
#include "app/modUsefulFunctions.h"
#include "app/modVantrel.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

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

bool SizeFormLoad(QWidget* window, const QString& windowKey)
{
    if (!window)
        return false;
    if (cBool(modVantrel::getPrefsData(geometryKey(windowKey, "max"), QStringLiteral("False")))) {
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
        return false;
    }
    if (cBool(modVantrel::getPrefsData(geometryKey(windowKey, "min"), QStringLiteral("False")))) {
        window->setWindowState(window->windowState() | Qt::WindowMinimized);
        return false;
    }
    qint32 top = window->y();
    qint32 left = window->x();
    qint32 width = window->width();
    qint32 height = window->height();
    bool applied = storedNumber(windowKey, "top", &top);
    applied |= storedNumber(windowKey, "left", &left);
    applied |= storedNumber(windowKey, "width", &width);
    applied |= storedNumber(windowKey, "height", &height);
    window->move(left, top);
    window->resize(width, height);
    return applied;
}

void fitOnScreen(QWidget* window)
{
    if (!window || (window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)))
        return;
    // The frame (title bar and borders, where the platform draws them) must come on screen with
    // the window: its margins are what the frame adds to the window's own size.
    const QRect frame = window->frameGeometry();
    const QSize margins = frame.size() - window->size();
    // The screen it lands on is the one it overlaps most, by a usable margin each way.
    const QScreen* landed = nullptr;
    qint64 landedArea = 0;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect overlap = frame.intersected(screen->availableGeometry());
        const qint64 area = qint64(overlap.width()) * overlap.height();
        if (overlap.width() >= std::min(kUsableMargin, frame.width())
            && overlap.height() >= std::min(kUsableMargin, frame.height()) && area > landedArea) {
            landed = screen;
            landedArea = area;
        }
    }
    const bool lost = !landed;
    if (lost)
        landed = QGuiApplication::primaryScreen();
    if (!landed)
        return;
    const QRect area = landed->availableGeometry();
    // A resize keeps to the window's minimum size, which may be larger than the area.
    window->resize(window->size().boundedTo(area.size() - margins));
    const QSize outer = window->size() + margins;
    QPoint place = lost ? area.center() - QPoint(outer.width() / 2, outer.height() / 2) : frame.topLeft();
    place.setX(std::max(area.left(), std::min(place.x(), area.right() + 1 - outer.width())));
    place.setY(std::max(area.top(), std::min(place.y(), area.bottom() + 1 - outer.height())));
    window->move(place);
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
