#include "app/QuitOnSignal.h"

#include "app/App.h"
#include "app/SignalStop.h"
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

} // namespace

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

void takeSignals(const char* program)
{
    // Lives with the program: the signals stay taken until its end.
    static SignalStop* stop = nullptr;
    if (stop)
        return;
    stop = new SignalStop(
        {SIGTERM, SIGHUP}, [](int) { quitUnattended(); },
        [program](int) { std::fprintf(stderr, "%s: closing: finishing what the run has under way first\n", program); });
    stop->setParent(qApp);
}

} // namespace quitonsignal
