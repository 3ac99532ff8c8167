#pragma once
// The about window: the program's name over the banner picture, then the version (major and
// minor number), the owner and the website caption, which opens the product website with the
// language fragment appended when clicked. Not modal, no buttons; one instance, created on
// first use, gone when closed. It keeps its place, size and maximised or minimised state in
// the settings under the window key "FRMABOUT".

#include <QString>
#include <QWidget>

class Canvas;
class QLabel;

namespace platform {
class ImageWell;
}
namespace modUsefulFunctions {
class WindowStateTracker;
}

class frmAbout : public QWidget {
    Q_OBJECT
public:
    // The single instance, created (and opened) on first use; callers show it.
    static frmAbout* instance();
    // The instance when it exists, else nullptr; never creates it.
    static frmAbout* existing();

    static constexpr const char* kWindowKey = "FRMABOUT";

    // The version as the window shows it: major "." minor, each a plain decimal number (3 and
    // 10 give "3.10", 4 and 0 give "4.0").
    static QString versionText(int major, int minor);

    // ---- Controls, in creation order; each one's objectName is its name. ----
    platform::ImageWell* imgBanner = nullptr;
    QLabel* txtProgramName = nullptr; // lies inside imgBanner
    QLabel* lblVersion = nullptr;
    QLabel* lblWebsite = nullptr;
    QLabel* lblOwner = nullptr;
    QLabel* txtVersion = nullptr;
    QLabel* txtOwner = nullptr;
    QLabel* txtWebsite = nullptr;
    Canvas* Canvas1 = nullptr;
    Canvas* Canvas2 = nullptr;
    Canvas* Canvas3 = nullptr;

    // The window key, bMax and bMin, kept by the shared geometry helper.
    modUsefulFunctions::WindowStateTracker* geometry = nullptr;

    // Opens the product website address followed by the language fragment through the
    // interaction seam. Returns False: the click goes no further.
    bool txtWebsite_MouseDown(int x, int y);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    frmAbout();
    void Layout();
    void CreateControls();
    void _CreateControls0();
    void Event_Open();
};
