#pragma once
// The user-agreement window: the first window a user meets, shown at every launch until the
// agreement has been accepted once. Next stores the acceptance ("UserAgreement2" = "True") and
// resumes the start-up (splash, then main window); Cancel, and closing the window by its close
// box, end the program with exit code 0 and store nothing. The agreement's text area has spell
// checking in the program's language.

#include <QWidget>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace platform {
class ImageWell;
}

class frmAgreement : public QWidget {
    Q_OBJECT
public:
    // The single instance, created (and opened) on first use; gone once closed.
    static frmAgreement* instance();
    // The instance when it exists, else nullptr; never creates it.
    static frmAgreement* existing();

    static constexpr const char* kWindowKey = "FRMAGREEMENT";

    ~frmAgreement() override;

    // ---- Controls, in creation order; each one's objectName is its name. ----
    QPushButton* cmdNext = nullptr;
    QPushButton* cmdCancel = nullptr;
    platform::ImageWell* imgBanner = nullptr;
    QLabel* txtAgree = nullptr;
    QPlainTextEdit* txtEULA = nullptr;
    QCheckBox* chkUser = nullptr;

    void chkUser_Action();
    void cmdNext_Action();
    void cmdCancel_Action();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    frmAgreement();
    void Layout();
    void CreateControls();
    void _CreateControls0();
    void Event_Open();

    bool accepted_ = false; // Next closes the window; the close must not end the program
};
