#pragma once
// The help window: shows the generated help page in an HTML viewer that fills the window.
// Every opening builds the page afresh from the source the rule below picks and shows it from
// its text (no page file is written); closing stores the window's geometry. One instance,
// created on first use, gone when closed.
//
// The source, the first rule that applies deciding:
//   1. the bundle carries its language file ("Localization.txt"): that file's help block of
//      the current language (LoadHelpLocalNew);
//   2. "Help.xml" exists in the program's folder: the downloaded help document (LoadHelp);
//   3. the current language is not English: the user is asked ("MSG_HELPDL") whether to
//      download the help document; on OK and a good download, as in 2;
//   4. English: the English help (LoadHelpLocal), without translating the window.
// A language without help of its own gets the English help of its source, and where that
// source has none either (or the download was declined or failed), the English help of rule
// 4. A page that still comes out empty is replaced by a notice ("MSG_HELPEMPTY") in the window.

#include <QMainWindow>

namespace modUsefulFunctions {
class WindowStateTracker;
}
namespace platform {
class HtmlViewer;
}

class frmHelp : public QMainWindow {
    Q_OBJECT
public:
    // The single instance, created (and opened) on first use; callers show it.
    static frmHelp* instance();
    // The instance when it exists, else nullptr; never creates it.
    static frmHelp* existing();

    static constexpr const char* kWindowKey = "FRMHELP";

    platform::HtmlViewer* HTMLViewer1 = nullptr;

    // The window key ("FRMHELP"), bMax and bMin, kept by the shared geometry helper.
    modUsefulFunctions::WindowStateTracker* geometry = nullptr;

    // Shows modLanguages::strHelpFile in the viewer, or the empty-page notice when it is empty.
    void openHelpFile();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    frmHelp();
    void Layout();
    void CreateControls();
    void Event_Open();
};
