#pragma once
// The start-up window: never visible, it carries the decision what the user sees first. Until
// the user agreement has been accepted once ("UserAgreement2" holds any text) that is the
// user-agreement window; afterwards the splash window, which then opens the main window.

#include <QMainWindow>

class frmStartup : public QMainWindow {
    Q_OBJECT
public:
    // The single instance, created on first use; creating it runs its open event, which hides
    // it and takes the decision once. It lives until the application ends.
    static frmStartup* instance();
    // The instance when it exists, else nullptr; never creates it.
    static frmStartup* existing();

    ~frmStartup() override;

    // The start-up decision; may run any number of times. A second run while the first one's
    // window is open only shows that same window again.
    void doOpen();
    // Goes on to the splash window.
    void continueLoad();

private:
    frmStartup();
    void Event_Open();
};
