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
//
// Standard output gets one line per result row, written as the row's item ends (flushed at the
// run's next turn of the event loop, some hundredths of a second at most): "ok", the item's
// path and its target, or "error", the item's path and the row's text, tab-separated, each
// field escaped as a JSON string's text is (zorvane-tags writes names so). A "FILE=" line the
// file holds in bytes that are not text gets an error row of its own, first. The status line
// comes last. Under --rename, the Test's rows are printed only where it is the last run.
// SIGINT, SIGTERM and SIGHUP are the run's Stop, as the window's Stop item answered OK: the
// item under way is cleaned up as a Stop cleans it, the rows of what ended and the status line
// are printed, and the program ends by the same signal. Exit codes: see kHelp.
#include "app/App.h"
#include "app/AppOpen.h"
#include "app/BundleResources.h"
#include "app/QuitOnSignal.h"
#include "app/SignalStop.h"
#include "app/StandardStreams.h"
#include "engine/RunReport.h"
#include "filters/FilterSetFile.h"
#include "lang/modLanguages.h"
#include "mainwindow/frmMain.h"
#include "platform/Interaction.h"
#include "platform/ListControl.h"
#include "platform/Threads.h"

#include "JsonWriter.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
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
// The exit codes.
constexpr int kRowFailed = 1;
constexpr int kBadCommandLine = 2;
constexpr int kRunFailed = 3;
constexpr int kOutputLost = 4;

const char kUsage[] = "usage: zorvane-run FILE.act --test|--rename|--rename-now\n"
                      "       zorvane-run --test|--rename|--rename-now -- FILE.act\n";

const char kHelp[] =
    "       zorvane-run --help|--version\n"
    "\n"
    "Runs a filter-set file saved by zorvane through the program's main window, without\n"
    "showing it. Each result row is printed as its item ends: \"ok\", the item's path and its\n"
    "new path, or \"error\", the item's path and what went wrong, separated by tabs, each\n"
    "field escaped as in a JSON string (\\t, \\n, \\\\, bytes that are not UTF-8 as \\udcXX);\n"
    "the status line comes last. Every question is answered Cancel; messages go to standard\n"
    "error, each with every line of its list. SIGINT, SIGTERM and SIGHUP stop the run as its\n"
    "Stop does (what is under way is cleaned up, and the rows of what ended are printed), and\n"
    "the program then ends by that signal.\n"
    "\n"
    "  --test        run Test\n"
    "  --rename      run Test, then rename to the names it showed when it enabled Rename\n"
    "  --rename-now  rename at once, as if Rename were enabled\n"
    "  --help        print the usage and this help, and exit\n"
    "  --version     print the version and exit\n"
    "  --            end of options: the argument after it is the file, one named \"--help\" too\n"
    "\n"
    "Exit codes: 0 the last run reached its end and every row is ok; 1 a row failed (or\n"
    "--rename stopped after a Test that did not enable Rename); 2 a bad command line, a file\n"
    "that cannot be read or a program without its pictures; 3 a run that stopped on an error;\n"
    "4 the rows could not be written to standard output (a renaming run has carried out all\n"
    "the same); 130, 143 or 129 as a shell shows it, the run stopped by SIGINT, SIGTERM or\n"
    "SIGHUP.\n";

// A bad command line: why, as GNU tools say it, then the usage.
int usage(const QByteArray& reason = {})
{
    if (!reason.isEmpty())
        std::fprintf(stderr, "%s: %s\n", kProgram, reason.constData());
    std::fputs(kUsage, stderr);
    std::fprintf(stderr, "Try '%s --help' for more information.\n", kProgram);
    return kBadCommandLine;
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
            if (known == std::end(kModes))
                return usage("unrecognized option " + standardstreams::quoted(argument, true));
            if (mode)
                return usage("more than one mode: " + standardstreams::quoted(argument, true));
            mode = known->second;
        } else {
            if (file)
                return usage("extra operand " + standardstreams::quoted(argument, true));
            file = argument;
        }
    }
    if (!file)
        return usage("missing operand");
    if (!mode)
        return usage("missing mode (--test, --rename or --rename-now)");
    return CommandLine{*file, *mode};
}

// A field of a row: the text of a JSON string, without its quotes.
void appendField(QByteArray& out, const QString& text)
{
    QByteArray quoted;
    JsonWriter::appendEscaped(quoted, text);
    out.append(quoted.constData() + 1, quoted.size() - 2);
}

// Standard output's rows: each is added as its item ends and written at the event loop's next
// turn (during a run, some hundredths of a second later), a block at a time, so that a run of
// a hundred thousand items costs no more writes than it must while a script reading the rows
// sees each one soon after its item ended. Held rows (hold) wait until release or drop says
// whether they are printed. error() keeps the error number of the first write that failed;
// nothing is written after it.
class Output {
public:
    void row(bool success, const QString& source, const QString& field)
    {
        QByteArray& into = holding_ ? held_ : pending_;
        into += success ? "ok\t" : "error\t";
        appendField(into, source);
        into += '\t';
        appendField(into, field);
        into += '\n';
        if (!success)
            ++failedRows_;
        if (!holding_)
            flushSoon();
    }
    void line(const QString& text)
    {
        pending_ += text.toUtf8();
        pending_ += '\n';
        flush();
    }
    // Rows from now on wait for release() or drop().
    void hold() { holding_ = true; }
    void release()
    {
        holding_ = false;
        pending_ += std::exchange(held_, {});
        flush();
    }
    void drop()
    {
        holding_ = false;
        held_.clear();
        failedRows_ = failedRowsBeforeHold_;
    }
    void noteFailedRows() { failedRowsBeforeHold_ = failedRows_; }
    qint64 failedRows() const { return failedRows_; }

    void flush()
    {
        flushQueued_ = false;
        const QByteArray bytes = std::exchange(pending_, {});
        if (error_ != 0 || bytes.isEmpty())
            return;
        errno = 0;
        if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size())
            || std::fflush(stdout) != 0)
            error_ = errno != 0 ? errno : EIO;
    }
    int error() const { return error_; }

private:
    void flushSoon()
    {
        if (flushQueued_)
            return;
        flushQueued_ = true;
        QTimer::singleShot(0, [this] {
            if (flushQueued_)
                flush();
        });
    }

    QByteArray pending_;
    QByteArray held_;
    bool holding_ = false;
    bool flushQueued_ = false;
    qint64 failedRows_ = 0;
    qint64 failedRowsBeforeHold_ = 0;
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
    standardstreams::quietToolkit();
    // The window system takes none of the tool's arguments as its own options.
    int qtArgc = 1;
    App app(qtArgc, argv);
    const Mode mode = command.mode;

    int unread = 0;
    const std::optional<QByteArray> text = filters::readFilterSetFile(command.file, &unread);
    if (!text) {
        std::fprintf(stderr, "%s: cannot read %s: %s\n", kProgram, standardstreams::quoted(command.file).constData(),
                     unread != 0 ? std::strerror(unread) : "Not a regular file");
        return kBadCommandLine;
    }
    if (bundle::imgCheck().isNull() || bundle::imgX().isNull()) {
        std::fputs("zorvane-run: the program's pictures (share/zorvane, or Resources in a build) are missing\n", stderr);
        return kBadCommandLine;
    }

    NoUser noUser;
    platform::setInteraction(&noUser);
    modOrvask::eventAppOpen();
    frmMain window;
    window.bAutoTest = false;
    bool renamed = mode == Mode::RenameNow;
    // A signal is the Stop of the run under way, asked and answered OK as in the window; a
    // second one while it stops says that the run finishes what it has under way.
    const SignalStop signalStop(
        {SIGINT, SIGTERM, SIGHUP},
        [&window](int) { quitonsignal::stopRun(window); },
        [](int) {
            std::fprintf(stderr, "%s: stopping: finishing what the run has under way, then printing its rows\n",
                         kProgram);
        });

    Output out;
    engine::setRowWatcher([&out](const engine::EndedRow& row) {
        out.row(row.success, row.source, row.success ? row.target : row.text);
    });
    // Loading runs the enabling rule, as Load Actions does in the window.
    const filters::FilterSet set = filters::parseFilterSet(*text);
    const QString leftOut = modLanguages::getCaption(QStringLiteral("MSG_RENAME0")) + QStringLiteral(": ")
                            + modLanguages::getCaption(QStringLiteral("MSG_NOTUTF8_ONE"));
    for (const QByteArray& path : set.filesLeftOut)
        out.row(false, JsonWriter::bytesAsText(path), leftOut);
    out.flush();
    out.noteFailedRows();
    window.applyFilterSet(set);

    int exitCode = 0;
    bool ended = true;
    if (SignalStop::received() == 0) {
        // The Test of --rename is printed only where no renaming run follows it.
        if (mode == Mode::Rename)
            out.hold();
        ended = runToEnd(window, renamed);
        if (ended && mode == Mode::Rename) {
            if (SignalStop::received() == 0 && window.toolItem(7) && window.toolItem(7)->isEnabled()) {
                out.drop();
                renamed = true;
                ended = runToEnd(window, true);
            } else {
                out.release();
                exitCode = kRowFailed;
            }
        }
        out.release();
    }
    if (out.failedRows() > 0)
        exitCode = kRowFailed;
    if (!ended)
        exitCode = kRunFailed;

    engine::setRowWatcher({});
    // A signal before the run began stopped a run that never started.
    out.line(window.txtStatus->text().isEmpty() && SignalStop::received() != 0
                 ? modLanguages::getCaption(QStringLiteral("MSG_CANCELED"))
                 : window.txtStatus->text());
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
    SignalStop::endBySignal();
    // The run has written all it writes, and nothing of the window is kept: the process ends
    // here rather than taking the window and its rows apart, which costs about as long as
    // printing them.
    std::fflush(stderr);
    std::_Exit(exitCode);
}
