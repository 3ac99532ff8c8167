#pragma once
// The file-search window: adds the files of a folder tree to the Before list with a find and
// an exclude pattern of the user's choice, through the main window's folder-add thread, and
// reports the counts of its own request in its status label. One instance at most; closing
// the window ends it.

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

class frmSearch : public QWidget {
    Q_OBJECT
public:
    // The single instance, created (hidden) on first use.
    static frmSearch* instance();
    // The single instance when it exists, else nullptr.
    static frmSearch* existing();

    static constexpr const char* kWindowKey = "FRMSEARCH";

    ~frmSearch() override;

    // The folder chosen with Browse; empty when none was chosen or the last Browse was
    // cancelled. txtDir only shows it.
    QString fDir;

    QLabel* txtStatus = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* txtDir = nullptr;
    QPushButton* cmdBrowse = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txtSearch = nullptr;
    QLineEdit* txtExclude = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* cmdSearch = nullptr;

    void cmdBrowse_Action();
    void cmdSearch_Action();
    void Event_Open();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    frmSearch();
    void Layout();
    void CreateControls();

    bool searching_ = false;       // cmdSearch_Action waits for its request
    bool closeAfterSearch_ = false; // closed during that wait: end once it is over
};
