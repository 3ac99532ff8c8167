#include "app/QuitOnSignal.h"

#include "app/App.h"
#include "app/SignalStop.h"
#include "mainwindow/frmMain.h"
#include "platform/Threads.h"
#include "platform/Interaction.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <cstdio>

namespace quitonsignal {
namespace {

// Answers for a user who has gone: messages to standard error, each answered Cancel (a
// single-button message is answered all the same), dialogs cancelled, nothing opened.
class Unattended final : public platform::Interaction {
public:
    platform::Answer messageBox(const platform::MessageRequest& request) override
    {
        std::fprintf(stderr, "%s\n", qUtf8Printable(request.text));
        for (const QString& line : request.lines)
            std::fprintf(stderr, "%s\n", qUtf8Printable(line));
        return request.twoButtons ? platform::Answer::Cancel : platform::Answer::Ok;
    }
    int runDialog(QDialog&) override { return QDialog::Rejected; }
    QStringList openItems(const platform::OpenRequest&) override { return {}; }
    QString selectFolder(const platform::FolderRequest&) override { return {}; }
    QString saveFile(const platform::SaveRequest&) override { return {}; }
    bool openUrl(const QUrl&) override { return false; }
    bool openFile(const QString&) override { return false; }
};

// Answers the Stop's question OK, and hands every other request to the interaction before it.
class StopAnswered final : public platform::Interaction {
public:
    explicit StopAnswered(platform::Interaction& before) : before_(before) {}
    platform::Answer messageBox(const platform::MessageRequest& request) override
    {
        return request.twoButtons ? platform::Answer::Ok : before_.messageBox(request);
    }
    int runDialog(QDialog& dialog) override { return before_.runDialog(dialog); }
    QStringList openItems(const platform::OpenRequest& request) override { return before_.openItems(request); }
    QString selectFolder(const platform::FolderRequest& request) override { return before_.selectFolder(request); }
    QString saveFile(const platform::SaveRequest& request) override { return before_.saveFile(request); }
    bool openUrl(const QUrl& url) override { return before_.openUrl(url); }
    bool openFile(const QString& path) override { return before_.openFile(path); }

private:
    platform::Interaction& before_;
};

} // namespace

void stopRun(frmMain& window)
{
    if (window.thrRename->State() != platform::ThreadState::Running)
        return;
    platform::Interaction& before = platform::interaction();
    StopAnswered answered(before);
    platform::setInteraction(&answered);
    window.bCancelPushed = true;
    window.doRename(window.mRename);
    platform::setInteraction(&before);
}

void quitUnattended()
{
    static Unattended unattended;
    platform::setInteraction(&unattended);
    // A dialog open now waits in a loop of its own, below this call: rejected, it returns its
    // answer (Cancel) once this call has returned, and the one below it next. A dialog that
    // refuses to close leaves the loop's guard to end the walk.
    for (int guard = 0; guard < 64; ++guard) {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            break;
        dialog->reject();
    }
    QTimer::singleShot(0, qApp, [] { App::quitProgram(); });
}

std::unique_ptr<SignalStop> quitOnSignals(const char* program)
{
    return std::make_unique<SignalStop>(
        std::initializer_list<int>{SIGTERM, SIGHUP}, [](int) { quitUnattended(); },
        [program](int) { std::fprintf(stderr, "%s: closing: finishing what the run has under way first\n", program); });
}

void takeSignals(const char* program)
{
    // Lives with the program: the signals stay taken until its end.
    static SignalStop* stop = nullptr;
    if (stop)
        return;
    stop = quitOnSignals(program).release();
    stop->setParent(qApp);
}

} // namespace quitonsignal
