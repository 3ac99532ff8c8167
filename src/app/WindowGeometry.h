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
// screen. Called from the window's open event. True when a stored place or size was applied.
bool SizeFormLoad(QWidget* window, const QString& windowKey);

// Brings a window that is neither maximised nor minimised back on screen, for a window whose
// stored geometry may come from another screen layout (a screen since removed, or a larger
// one): one that overlaps no screen's available area by kUsableMargin pixels each way is
// centred on the primary screen; then it is made no larger than the available area of the
// screen it lands on (though not below its minimum size) and moved wholly into that area, its
// top left corner first where it cannot fit. Nothing happens without a screen.
void fitOnScreen(QWidget* window);
inline constexpr int kUsableMargin = 100;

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
