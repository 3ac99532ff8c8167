// zorvane [FILE...]: the desktop program. The files and folders named are added once the main
// window is up. --help and --version are its only options: they are answered on standard output
// before the toolkit starts, so they need no display, and a file of such a name is given as
// "./--help". The toolkit takes its own options (-style, -platform, ...) from the rest.

#include "app/App.h"

#include <cstdio>
#include <cstring>

namespace {

const char kHelp[] =
    "usage: zorvane [FILE...]\n"
    "       zorvane --help|--version\n"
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

// True when the command line asks for the help or the version, which has then been printed.
bool answeredHelpOrVersion(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kHelp, stdout);
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs("zorvane " ZV_VERSION "\n", stdout);
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    if (answeredHelpOrVersion(argc, argv))
        return 0;
    App app(argc, argv);
    app.setItemsGiven(argc, argv);
    return app.run();
}
