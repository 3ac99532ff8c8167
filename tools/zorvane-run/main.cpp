// zorvane-run FILE.act MODE: runs a filter-set file through the program's own main window,
// built offscreen, for tests, benchmarks and scripts.
//
// The window opens as the program opens it, with the program's data folder (XDG_DATA_HOME)
// and its stored language, but without the agreement and splash windows, and with automatic
// testing off for this run only (the setting is not changed). Every message box is printed to
// standard error, its text and then each line of its list (the entries the run's end names, one
// to a line), and answered Cancel; so is the count of paths that loading the file left out
// because their bytes are not text. MODE:
//     --test        runs Test
//     --rename      runs Test, then the renaming run when that Test enabled Rename
//     --rename-now  runs the renaming run at once, as if Rename were enabled
// Standard output gets one line per row of the last run's After list, "ok" or "error", a tab
// and the row's text, then the status line. Exit codes: 0 the last run reached its end; 1
// --rename stopped after a Test that did not enable Rename; 2 a bad command line, a file that
// cannot be read or a program without its pictures; 3 a run that stopped on an error.
// "zorvane-run --help" and "zorvane-run --version" print the usage and the version to standard
// output and exit 0.

#include "app/App.h"
#include "app/AppOpen.h"
#include "app/BundleResources.h"
#include "filters/FilterSetFile.h"
#include "mainwindow/frmMain.h"
#include "platform/Interaction.h"
#include "platform/ListControl.h"
#include "platform/Threads.h"

#include <QAction>
#include <QDialog>
#include <QLabel>

#include <cstdio>
#include <cstdlib>

namespace {

enum class Mode { Test, Rename, RenameNow };

// Answers every request of the program without a user: messages go to standard error and are
// answered Cancel, dialogs are cancelled, nothing is opened.
class NoUser final : public platform::Interaction {
public:
    platform::Answer messageBox(const platform::MessageRequest& request) override
    {
        std::fprintf(stderr, "%s\n", qUtf8Printable(request.text));
        for (const QString& line : request.lines)
            std::fprintf(stderr, "%s\n", qUtf8Printable(line));
        return platform::Answer::Cancel;
    }
    int runDialog(QDialog& dialog) override
    {
        std::fprintf(stderr, "dialog %s cancelled\n", qUtf8Printable(dialog.objectName()));
        return QDialog::Rejected;
    }
    QStringList openItems(const platform::OpenRequest&) override { return {}; }
    QString selectFolder(const platform::FolderRequest&) override { return {}; }
    QString saveFile(const platform::SaveRequest&) override { return {}; }
    bool openUrl(const QUrl&) override { return false; }
    bool openFile(const QString&) override { return false; }
};

const char kUsage[] = "usage: zorvane-run FILE.act --test|--rename|--rename-now\n";

int usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

// --help and --version stand alone on the command line, and are answered before the program's
// window system starts: a file named "--help" is still run as "zorvane-run --help --test".
bool answeredHelpOrVersion(int argc, char* argv[])
{
    if (argc != 2)
        return false;
    const QByteArray option(argv[1]);
    if (option == "--version") {
        std::fputs("zorvane-run " ZV_VERSION "\n", stdout);
        return true;
    }
    if (option != "--help")
        return false;
    std::fputs(kUsage, stdout);
    std::fputs("       zorvane-run --help|--version\n"
               "\n"
               "Runs a filter-set file saved by zorvane through the program's main window, without\n"
               "showing it, and prints one line per row of the After list (\"ok\" or \"error\", a tab,\n"
               "the row), then the status line. Every question is answered Cancel; messages go to\n"
               "standard error, each with every line of its list.\n"
               "\n"
               "  --test        runs Test\n"
               "  --rename      runs Test, then renames when that Test enabled Rename\n"
               "  --rename-now  renames at once, as if Rename were enabled\n"
               "  --help        prints this help and exits\n"
               "  --version     prints the version and exits\n"
               "\n"
               "Exit codes: 0 the last run reached its end (its rows tell what failed); 1 --rename\n"
               "stopped after a Test that did not enable Rename; 2 a bad command line, a file that\n"
               "cannot be read or a program without its pictures; 3 a run that stopped on an error.\n",
               stdout);
    return true;
}

// Standard output's lines, encoded and written a block at a time: encoding each of a hundred
// thousand lines on its own costs more than the lines themselves.
class Output {
public:
    ~Output() { flush(); }
    void line(QLatin1String head, const QString& text)
    {
        text_ += head;
        text_ += text;
        text_ += u'\n';
        if (text_.size() >= kBlock)
            flush();
    }
    void flush()
    {
        const QByteArray bytes = text_.toUtf8();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        std::fflush(stdout);
        text_.resize(0); // keeps the block's room
    }

private:
    static constexpr qsizetype kBlock = 1 << 16;
    QString text_;
};

// Runs the rename thread in the mode given, as doRename starts it, and waits for its end.
// False when the run stopped on an error instead of reaching its end.
bool runToEnd(frmMain& window, bool renaming)
{
    bool failed = false;
    platform::setWorkerErrorHandler([&failed](const QString&) { failed = true; });
    window.doRename(renaming);
    platform::waitUntil([&window] { return window.thrRename->State() != platform::ThreadState::Running; });
    platform::setWorkerErrorHandler({});
    return !failed;
}

} // namespace

int main(int argc, char* argv[])
{
    if (answeredHelpOrVersion(argc, argv))
        return 0;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 2)
        return usage();
    Mode mode;
    if (args.at(1) == QLatin1String("--test"))
        mode = Mode::Test;
    else if (args.at(1) == QLatin1String("--rename"))
        mode = Mode::Rename;
    else if (args.at(1) == QLatin1String("--rename-now"))
        mode = Mode::RenameNow;
    else
        return usage();

    const std::optional<QByteArray> text = filters::readFilterSetFile(args.at(0));
    if (!text) {
        std::fprintf(stderr, "zorvane-run: cannot read %s\n", qUtf8Printable(args.at(0)));
        return 2;
    }
    // Success and failure rows differ only by their pictures.
    const qint64 success = bundle::imgCheck().cacheKey();
    if (bundle::imgCheck().isNull() || bundle::imgX().isNull()) {
        std::fputs("zorvane-run: the program's pictures (share/zorvane, or Resources in a build) are missing\n", stderr);
        return 2;
    }

    NoUser noUser;
    platform::setInteraction(&noUser);
    modOrvask::eventAppOpen();
    frmMain window;
    window.bAutoTest = false;
    window.applyFilterSet(filters::parseFilterSet(*text));
    window.checkToolbar();

    int exitCode = 0;
    bool ended = runToEnd(window, mode == Mode::RenameNow);
    if (ended && mode == Mode::Rename) {
        if (window.toolItem(7) && window.toolItem(7)->isEnabled())
            ended = runToEnd(window, true);
        else
            exitCode = 1;
    }
    if (!ended)
        exitCode = 3;

    {
        Output out;
        for (int row = 0; row < window.lstAfter->ListCount(); ++row)
            out.line(window.lstAfter->RowPicture(row).cacheKey() == success ? QLatin1String("ok\t")
                                                                             : QLatin1String("error\t"),
                     window.lstAfter->List(row));
        out.line(QLatin1String(), window.txtStatus->text());
    }
    // The run has written all it writes, and nothing of the window is kept: the process ends
    // here rather than taking the window and its rows apart, which costs about as long as
    // printing them.
    std::fflush(stderr);
    std::_Exit(exitCode);
}
