#pragma once
// The connection settings window: how the program's HTTP requests reach the network (no
// proxy, automatic detection, or a proxy given by hand with optional Basic authentication),
// and a connection test that fetches an address with those settings and shows its report and
// page (a long answer only in part, net/AnswerDisplay.h). There is no OK or Cancel: every
// choice and edit is stored at once, under the proxy settings keys (net/HttpFetch.h), except
// the password: storing it may bring up the keyring's unlock prompt, so it is stored once per
// change, when the field is left, on Go and when the window closes, and the window says once
// when it had to go to the settings file instead, after the click or key that stored it has
// done its work. A fetch that meets a proxy login demand opens the window; nothing else does.
// One instance, created on first use, gone when closed; it keeps its geometry. The log area
// has spell checking.

#include "net/AnswerDisplay.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace modUsefulFunctions {
class WindowStateTracker;
}
namespace platform {
class HtmlViewer;
class UpDownArrows;
}

class frmProxy : public QWidget {
    Q_OBJECT
public:
    // The single instance, created (and opened) on first use; callers show it.
    static frmProxy* instance();
    // The instance when it exists, else nullptr; never creates it.
    static frmProxy* existing();

    static constexpr const char* kWindowKey = "FRMPROXY";

    // The mode button of the index ("iProxy" value) 0, 1 or 3; nullptr for any other index.
    QRadioButton* rbProxy(int index) const;

    // ---- Controls, in the window's control order; each one's objectName is its name. ----
    QGroupBox* grpProxy = nullptr;
    QGroupBox* grpManual = nullptr;
    QLabel* lblPassword = nullptr;
    QLabel* lblUsername = nullptr;
    QLabel* lblPort = nullptr;
    QLabel* lblProxy = nullptr;
    platform::UpDownArrows* UpDownArrows1 = nullptr;
    QCheckBox* chkAuth = nullptr;
    QLineEdit* txtServer = nullptr;
    QLineEdit* txtPort = nullptr;
    QLineEdit* txtUser = nullptr;
    QLineEdit* txtPass = nullptr;
    QLabel* txtStatus = nullptr;
    QGroupBox* grpTest = nullptr;
    QPushButton* cmdGO = nullptr;
    QLabel* lblURL = nullptr;
    platform::HtmlViewer* HTMLViewer1 = nullptr;
    QLineEdit* txtURL = nullptr;
    QPlainTextEdit* ta1 = nullptr;

    // The window key, bMax and bMin, kept by the shared geometry helper.
    modUsefulFunctions::WindowStateTracker* geometry = nullptr;

    void rbProxy_Action(int index);
    void UpDownArrows1_Down();
    void UpDownArrows1_Up();
    void chkAuth_Action();
    void txtServer_KeyUp();
    void txtPort_KeyUp();
    void txtUser_KeyUp();
    // reason: how the focus left; a mouse press means a click is under way.
    void txtPass_LostFocus(Qt::FocusReason reason);
    void cmdGO_Action();

    // In manual mode, stores the five manual fields as they stand; in the other modes nothing.
    void saveProxy();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    frmProxy();
    void Layout();
    void CreateControls();
    void _CreateControls0();
    void Event_Open();
    void stepPort(qint64 step);
    void showTestPage();
    void storePasswordIfChanged(bool clickUnderWay = false);
    void tellSettingsFileLater(bool clickUnderWay);
    // Gives the word once what the user did has been done.
    void tellSettingsFileIfDue();
    // Gives the word now when it is still due.
    void tellSettingsFile();

    std::array<QRadioButton*, 4> rbProxy_{}; // by mode index; element 2 stays empty
    QString passwordKnown_;       // txtPass's text as last stored, or as filled from the store
    bool toldSettingsFile_ = false;       // the word about the settings file was given or is due
    bool settingsFileNoticeDue_ = false;  // ... and is still to be given
    bool noticeAwaitsRelease_ = false;    // ... once the click under way has ended
    bool connectionTestRunning_ = false;
    QTimer* pageTimer_ = nullptr;   // shows pendingPage_ after the test's fetch
    QString pendingPage_;
    AnswerDisplay::Shown pendingInLog_; // what the log shows of pendingPage_
};
