// zorvane [FILE...]: the desktop program. The files and folders named are added once the main
// window is up. --help and --version are its only options: they are answered on standard output
// before the toolkit starts, so they need no display, and a file of such a name is given as
// "./--help". The toolkit takes its own options (-style, -platform, ...) from the rest; any
// other argument that begins with "-" (but "-" alone) is an unknown option, never an item.

#include "app/App.h"
#include "app/StandardStreams.h"

#include <QByteArray>

#include <cstdio>
#include <cstring>

namespace {

const char kProgram[] = "zorvane";

const char kUsage[] =
    "usage: zorvane [FILE...]\n"
    "       zorvane --help|--version\n";

const char kHelp[] =
    "\n"
    "Renames many files and folders in one go (Quendrel): build the new names from an ordered\n"
    "list of rename filters, preview every one of them, then rename the items in place or copy\n"
    "or move them into another folder. Each FILE, a file or a folder, is added to the list once\n"
    "the main window is up, as a drop of it would be. A file named like an option is given with\n"
    "its folder, as ./--help.\n"
    "\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "The toolkit takes its own options too (-style, -platform, -reverse and the like).\n";

// The exit code when the command line asks for the help or the version, which has then been
// printed; -1 when it asks for neither.
int answeredHelpOrVersion(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0)
            return standardstreams::writeAndClose(kProgram, (QByteArray(kUsage) + kHelp).constData());
        if (std::strcmp(argv[i], "--version") == 0)
            return standardstreams::writeAndClose(kProgram, "zorvane " ZV_VERSION "\n");
    }
    return -1;
}

} // namespace

int main(int argc, char* argv[])
{
    // A standard output or error the program was started without would be taken by the first
    // file it opens, and the toolkit's warnings written into it.
    standardstreams::takeClosedDescriptors();
    if (const int exitCode = answeredHelpOrVersion(argc, argv); exitCode >= 0)
        return exitCode;
    App app(argc, argv);
    // What the toolkit left of the command line is the program's own.
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-' && argv[i][1] != '\0') {
            std::fprintf(stderr, "%s: unknown option %s\n", kProgram, argv[i]);
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    app.setItemsGiven(argc, argv);
    return app.run();
}
