#pragma once
// The splash window: the program's splash picture under the program's name for 3 seconds, then
// the main window. Afterwards it stays alive, hidden, until the application ends.

#include <QWidget>

class QTimer;

namespace platform {
class ImageWell;
}

class frmSplash : public QWidget {
    Q_OBJECT
public:
    // The single instance, created on first use; creating it starts its timer.
    static frmSplash* instance();
    // The instance when it exists, else nullptr; never creates it.
    static frmSplash* existing();

    ~frmSplash() override;

    platform::ImageWell* imgSplash = nullptr;
    QTimer* timSplash = nullptr;

    // The timer's action: hides this window for good, switches the timer off and opens the
    // main window (created here on its first use, which runs its set-up).
    void timSplash_Action();

private:
    frmSplash();
    void Event_Open();
};

namespace modDoOrvask {

// Shows the splash window, creating it (and starting its single 3-second timer) on first use.
// A later call only shows the existing window again; the timer is not restarted.
void launchFull();

} // namespace modDoOrvask
