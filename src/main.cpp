// zorvane [FILE...]: the desktop program. The files and folders named are added once the main
// window is up. --help and --version are its only options of its own; the toolkit's options
// (-style, -platform, ...) go to the toolkit. The command line is read before the toolkit starts,
// so that an answer, or an unknown option, needs no display: any other argument that begins with
// "-" (but "-" alone) is an unknown option, never an item, and "--" ends the options, so a file
// named like an option is given after it (or as "./--help").

#include "app/App.h"
#include "app/QuitOnSignal.h"
#include "app/SignalStop.h"
#include "app/StandardStreams.h"

#include <QByteArray>

#include <cstdio>
#include <cstring>
#include <variant>
#include <vector>

namespace {

const char kProgram[] = "zorvane";

const char kUsage[] =
    "usage: zorvane [OPTION...] [--] [FILE...]\n"
    "       zorvane --help|--version\n";

const char kHelp[] =
    "\n"
    "Renames many files and folders in one go (Quendrel): build the new names from an ordered\n"
    "list of rename filters, preview every one of them, then rename the items in place or copy\n"
    "or move them into another folder. Each FILE, a file or a folder, is added to the list once\n"
    "the main window is up, as a drop of it would be.\n"
    "\n"
    "  --help     print the usage and this help, and exit\n"
    "  --version  print the version and exit\n"
    "  --         end of options: every argument after it is a file, one named \"--help\" too\n"
    "\n"
    "The toolkit takes its own options too (-style, -platform, -reverse and the like).\n"
    "SIGTERM and SIGHUP close the program as Quit does, a renaming run under way stopped first\n"
    "as its Stop stops it, with no question left waiting.\n";

// The toolkit's own options, with or without a value after them (as "-style fusion" or
// "-style=fusion"); the toolkit takes each with one dash or two.
const char* const kToolkitValueOptions[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon",
    "qwindowtitle", "display", "geometry", "title", "name", "session", "style", "stylesheet", "qmljsdebugger",
};
const char* const kToolkitFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "testability", "sync"};

// What the command line asks: the toolkit's arguments (the program's name and the toolkit's
// options, for the application object) and the items, or an exit code where it is answered.
struct CommandLine {
    std::vector<char*> toolkit;
    std::vector<char*> items;
};

int usage(const QByteArray& reason)
{
    std::fprintf(stderr, "%s: %s\n", kProgram, reason.constData());
    std::fputs(kUsage, stderr);
    std::fprintf(stderr, "Try '%s --help' for more information.\n", kProgram);
    return 2;
}

std::variant<CommandLine, int> readCommandLine(int argc, char* argv[])
{
    CommandLine line;
    line.toolkit.push_back(argv[0]);
    line.items.push_back(argv[0]);
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (!options || argument.size() < 2 || !argument.startsWith('-')) {
            line.items.push_back(argv[i]);
            continue;
        }
        if (argument == "--") {
            options = false;
        } else if (argument == "--help") {
            return standardstreams::writeAndClose(kProgram, (QByteArray(kUsage) + kHelp).constData());
        } else if (argument == "--version") {
            return standardstreams::writeAndClose(kProgram, "zorvane " ZV_VERSION "\n");
        } else {
            const QByteArray body = argument.mid(argument.startsWith("--") ? 2 : 1);
            const qsizetype equals = body.indexOf('=');
            const QByteArray name = equals < 0 ? body : body.left(equals);
            bool takesValue = false;
            bool known = false;
            for (const char* option : kToolkitValueOptions)
                known = known || (name == option && (takesValue = equals < 0, true));
            for (const char* flag : kToolkitFlags)
                known = known || (equals < 0 && name == flag);
            if (!known)
                return usage("unrecognized option " + standardstreams::quoted(argument, true));
            line.toolkit.push_back(argv[i]);
            if (takesValue) {
                if (i + 1 >= argc)
                    return usage("option requires an argument: " + standardstreams::quoted(argument, true));
                line.toolkit.push_back(argv[++i]);
            }
        }
    }
    return line;
}

} // namespace

int main(int argc, char* argv[])
{
    // A standard output or error the program was started without would be taken by the first
    // file it opens, and the toolkit's warnings written into it.
    standardstreams::takeClosedDescriptors();
    std::variant<CommandLine, int> read = readCommandLine(argc, argv);
    if (const int* exitCode = std::get_if<int>(&read))
        return *exitCode;
    CommandLine& line = std::get<CommandLine>(read);
    standardstreams::quietToolkit();
    int toolkitArgc = int(line.toolkit.size());
    line.toolkit.push_back(nullptr);
    App app(toolkitArgc, line.toolkit.data());
    quitonsignal::takeSignals(kProgram);
    app.setItemsGiven(int(line.items.size()), line.items.data());
    const int exitCode = app.run();
    SignalStop::endBySignal();
    return exitCode;
}
