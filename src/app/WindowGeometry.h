#pragma once
// Window geometry: a window's position, size and maximised/minimised state, kept in the
// settings under rbProgName + window key + "top", "left", "width", "height", "max" and "min".

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace modUsefulFunctions {

// Stores the window's geometry under its window key. Position and size are written only when
// the window is neither maximised nor minimised, so closing a zoomed or collapsed window keeps
// the frame stored before; "max" and "min" are always written ("True"/"False").
void SizeFormSave(QWidget* window, const QString& windowKey, bool bMax, bool bMin);

// Applies the stored geometry: maximises (or else minimises) the window when so stored, and
// otherwise applies each stored top, left, width and height whose text is a number. A value that
// is missing or not numeric leaves what the window's layout set. Values are not clamped to the
// screen. Called from the window's open event.
void SizeFormLoad(QWidget* window, const QString& windowKey);

// The geometry state of a window that keeps its geometry (the about, connection settings, help
// and language windows): its window key and the two flags bMax and bMin, which the window's
// Maximize and Minimize events set and its Restore event clears. Made by the window as its
// child; it follows the window's state changes by itself.
//
//     geometry = new modUsefulFunctions::WindowStateTracker(this, "FRMPROXY");
//     geometry->load();   // in the Open event, after translation
//     geometry->save();   // in the Close event
class WindowStateTracker : public QObject {
    Q_OBJECT
public:
    WindowStateTracker(QWidget* window, const QString& windowKey);

    QString sFormName;  // the window key, naming the stored geometry
    bool bMax = false;  // maximised since the last restore
    bool bMin = false;  // minimised since the last restore

    // SizeFormLoad with the window key. Maximising or minimising the window there sets the flag.
    void load();
    // SizeFormSave with the window key and the two flags.
    void save();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> window_;
};

} // namespace modUsefulFunctions
