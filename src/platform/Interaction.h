#pragma once
// The interaction seam: every message box, modal dialog, file dialog and every opening of a
// URL or a file goes through here, so tests can script the answers and record what was asked.
// Production code never calls QMessageBox, QFileDialog or QDesktopServices directly.

#include <QString>
#include <QStringList>
#include <QUrl>

class QDialog;
class QWidget;

namespace platform {

enum class Answer { Ok, Cancel };

struct MessageRequest {
    QString text;             // the message itself, always shown as plain text
    QStringList lines;        // shown below the text in a scrollable, read-only list, one line
                              // each and never wrapped (whole paths); empty: no list
    // Where there are more lines than shownLines (0: no bound), a dialog shows the first
    // shownLines and then moreLine, its %1 the count of the rest; a program without a user (a
    // script's runner) takes every line.
    qsizetype shownLines = 0;
    QString moreLine;
    QString title;            // window title; empty gives platform::programName()
    bool twoButtons = false;  // false: one OK button; true: OK and Cancel
    QString okText;           // empty gives the platform's "OK"
    QString cancelText;       // empty gives the platform's "Cancel"
};

struct OpenRequest {
    QString title;
    QString initialFolder;
    bool multiple = true;          // several items may be chosen
    bool foldersToo = false;       // files and folders may be chosen together
    bool showHidden = false;
    QStringList nameFilters;       // empty: every file
};

struct FolderRequest {
    QString title;
    QString prompt;
    QString actionCaption;         // the caption of the button that chooses; empty: the platform's
    QString initialFolder;         // empty: the platform's default
};

struct SaveRequest {
    QString title;
    QString initialFolder;
    QString suggestedName;
    QStringList nameFilters;
};

class Interaction {
public:
    virtual ~Interaction() = default;

    virtual Answer messageBox(const MessageRequest& request) = 0;
    // Runs the dialog modally; returns its result code (QDialog::Accepted or Rejected).
    virtual int runDialog(QDialog& dialog) = 0;
    // Absolute paths of the chosen items; empty when the user cancelled.
    virtual QStringList openItems(const OpenRequest& request) = 0;
    // Absolute path of the chosen folder; empty when the user cancelled.
    virtual QString selectFolder(const FolderRequest& request) = 0;
    // Absolute path of the file to write; empty when the user cancelled.
    virtual QString saveFile(const SaveRequest& request) = 0;
    virtual bool openUrl(const QUrl& url) = 0;
    virtual bool openFile(const QString& path) = 0;
};

// The seam in force. The program uses the desktop one; a test installs its own and
// restores the previous one when done. Not owned. Inside a worker thread, interaction()
// hands every request to the main stack, where the seam installed at that moment answers it,
// and the worker waits for the answer.
Interaction& interaction();
void setInteraction(Interaction* seam);

// Shortcuts over interaction().
Answer messageBox(const QString& text);
// A message with an OK button that names entries: text, then the lines in a list of their own
// (MessageRequest::lines), so a long list keeps the box small and every path whole.
Answer messageBox(const QString& text, const QStringList& lines, qsizetype shownLines = 0, const QString& moreLine = {});
// The lines a dialog shows of the request: all, or its first shownLines and moreLine.
QStringList shownLinesOf(const MessageRequest& request);
Answer askOkCancel(const QString& text);

} // namespace platform
