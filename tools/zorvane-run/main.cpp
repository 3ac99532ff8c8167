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
// The mode may stand before or after the file; "--" ends the options, so a file whose name
// begins with "-" is given after it ("zorvane-run --test -- -job.act"). The file's name is taken
// as bytes: one that is not UTF-8 is read all the same.
// Standard output gets one line per row of the last run's After list, "ok" or "error", a tab
// and the row's text, then the status line. Exit codes: 0 the last run reached its end; 1
// --rename stopped after a Test that did not enable Rename; 2 a bad command line, a file that
// cannot be read or a program without its pictures; 3 a run that stopped on an error; 4 the
// rows could not be written to standard output (a renaming run has carried out all the same).
// "zorvane-run --help" and "zorvane-run --version" print the usage and the version to standard
// output and exit 0.

#include "app/App.h"
#include "app/AppOpen.h"
#include "app/BundleResources.h"
#include "app/StandardStreams.h"
#include "filters/FilterSetFile.h"
#include "mainwindow/frmMain.h"
#include "platform/Interaction.h"
#include "platform/ListControl.h"
#include "platform/Threads.h"

#include <QAction>
#include <QDialog>
#include <QLabel>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <utility>
#include <variant>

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

const char kProgram[] = "zorvane-run";
// The exit code when what was written to standard output was lost.
constexpr int kOutputLost = 4;

const char kUsage[] = "usage: zorvane-run FILE.act --test|--rename|--rename-now\n"
                      "       zorvane-run --test|--rename|--rename-now -- FILE.act\n";

const char kHelp[] =
    "       zorvane-run --help|--version\n"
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
    "  --            ends the options: the argument after it is the file, one named \"--help\" too\n"
    "\n"
    "Exit codes: 0 the last run reached its end (its rows tell what failed); 1 --rename\n"
    "stopped after a Test that did not enable Rename; 2 a bad command line, a file that\n"
    "cannot be read or a program without its pictures; 3 a run that stopped on an error;\n"
    "4 the rows could not be written to standard output (the run has carried out all the same).\n";

int usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

// The command line: the filter-set file's path as bytes, and the mode.
struct CommandLine {
    QByteArray file;
    Mode mode = Mode::Test;
};

// Reads the command line as zorvane-tags reads its own: the options are the arguments before
// "--", "-" alone a file's name; --help and --version are answered wherever they stand among
// them, before the program's window system starts, so they need no display. An option not
// known is a bad command line, never a file's name. Gives the exit code where the program ends
// here.
std::variant<CommandLine, int> readCommandLine(int argc, char* argv[])
{
    std::optional<Mode> mode;
    std::optional<QByteArray> file;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        static const std::pair<const char*, Mode> kModes[] = {
            {"--test", Mode::Test}, {"--rename", Mode::Rename}, {"--rename-now", Mode::RenameNow}};
        if (options && argument == "--") {
            options = false;
        } else if (options && argument == "--help") {
            return standardstreams::writeAndClose(kProgram, (QByteArray(kUsage) + kHelp).constData(), kOutputLost);
        } else if (options && argument == "--version") {
            return standardstreams::writeAndClose(kProgram, "zorvane-run " ZV_VERSION "\n", kOutputLost);
        } else if (options && argument.size() > 1 && argument.startsWith('-')) {
            const auto known = std::find_if(std::begin(kModes), std::end(kModes),
                                            [&](const auto& m) { return argument == m.first; });
            if (known == std::end(kModes)) {
                std::fprintf(stderr, "%s: unknown option %s\n", kProgram, argument.constData());
                return usage();
            }
            if (mode)
                return usage();
            mode = known->second;
        } else {
            if (file)
                return usage();
            file = argument;
        }
    }
    if (!mode || !file)
        return usage();
    return CommandLine{*file, *mode};
}

// Standard output's lines, encoded and written a block at a time: encoding each of a hundred
// thousand lines on its own costs more than the lines themselves. error() keeps the error
// number of the first write that failed; nothing is written after it.
class Output {
public:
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
        text_.resize(0); // keeps the block's room
        if (error_ != 0)
            return;
        errno = 0;
        if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size()))
            error_ = errno != 0 ? errno : EIO;
    }
    int error() const { return error_; }

private:
    static constexpr qsizetype kBlock = 1 << 16;
    QString text_;
    int error_ = 0;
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
    standardstreams::takeClosedDescriptors();
    const std::variant<CommandLine, int> read = readCommandLine(argc, argv);
    if (const int* exitCode = std::get_if<int>(&read))
        return *exitCode;
    const CommandLine& command = std::get<CommandLine>(read);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window system takes none of the tool's arguments as its own options.
    int qtArgc = 1;
    App app(qtArgc, argv);
    const Mode mode = command.mode;

    int unread = 0;
    const std::optional<QByteArray> text = filters::readFilterSetFile(command.file, &unread);
    if (!text) {
        std::fprintf(stderr, "%s: cannot read %s: %s\n", kProgram, command.file.constData(),
                     unread != 0 ? std::strerror(unread) : "Not a regular file");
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
    // Loading runs the enabling rule, as Load Actions does in the window.
    window.applyFilterSet(filters::parseFilterSet(*text));

    int exitCode = 0;
    bool renamed = mode == Mode::RenameNow;
    bool ended = runToEnd(window, renamed);
    if (ended && mode == Mode::Rename) {
        if (window.toolItem(7) && window.toolItem(7)->isEnabled()) {
            renamed = true;
            ended = runToEnd(window, true);
        } else {
            exitCode = 1;
        }
    }
    if (!ended)
        exitCode = 3;

    Output out;
    for (int row = 0; row < window.lstAfter->ListCount(); ++row)
        out.line(window.lstAfter->RowPicture(row).cacheKey() == success ? QLatin1String("ok\t")
                                                                         : QLatin1String("error\t"),
                 window.lstAfter->List(row));
    out.line(QLatin1String(), window.txtStatus->text());
    out.flush();
    int lost = out.error();
    if (const int closing = standardstreams::closeOutput(); lost == 0)
        lost = closing;
    if (lost != 0) {
        standardstreams::tellWriteError(kProgram, lost);
        if (renamed)
            std::fprintf(stderr, "%s: the renaming run had ended before: what it did on disk stands; only its rows are lost\n",
                         kProgram);
        exitCode = kOutputLost;
    }
    // The run has written all it writes, and nothing of the window is kept: the process ends
    // here rather than taking the window and its rows apart, which costs about as long as
    // printing them.
    std::fflush(stderr);
    std::_Exit(exitCode);
}
