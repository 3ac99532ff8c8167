#pragma once
// The language window: the offered language names in an editable list; choosing one loads it at
// once for the whole program and re-captions this window and the window that opened it, and OK
// keeps it for the next start. Four buttons stay hidden: the update check, the contribution
// page and the two developer tools that write translation templates. Not modal; one instance,
// created on first use, gone when closed; it keeps its geometry under "FRMLANGS".

#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

namespace platform {
class ImageWell;
}
namespace modUsefulFunctions {
class WindowStateTracker;
}

class frmLangs : public QWidget {
    Q_OBJECT
public:
    // The single instance, created (and opened) on first use; callers show it.
    static frmLangs* instance();
    // The instance when it exists, else nullptr; never creates it.
    static frmLangs* existing();

    static constexpr const char* kWindowKey = "FRMLANGS";

    // True when the service's version answer ("major.minor|…") offers a newer version than
    // `current`; every other form of either counts as not newer.
    static bool isNewerVersion(const QString& answer, const QString& current);

    // ---- Controls, in creation order; each one's objectName is its name. ----
    platform::ImageWell* imgBanner = nullptr;
    QLabel* txtProgramName = nullptr; // lies inside imgBanner
    QLabel* lblLanguage = nullptr;
    QComboBox* cmbLang = nullptr;
    QPushButton* cmdOK = nullptr;
    QLabel* lblSource = nullptr;
    QPushButton* PushButton1 = nullptr; // "Make File"
    QPushButton* cmdUpdates = nullptr;
    QPushButton* PushButton2 = nullptr; // "List Langs"
    QPushButton* cmdTrans = nullptr;

    // The window key, bMax and bMin, kept by the shared geometry helper.
    modUsefulFunctions::WindowStateTracker* geometry = nullptr;

    void cmbLang_Change();
    void cmdOK_Action();
    void cmdUpdates_Action();
    void cmdTrans_Action();
    void PushButton1_Action();
    void PushButton2_Action();
    bool newLangVersion();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    frmLangs();
    void CreateControls();
    void Event_Open();
    void showSource();
};
