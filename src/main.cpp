#include "app/App.h"

#ifdef ZV_SANITIZE
// The sanitizer build's leak check ignores what the system's D-Bus library keeps at exit: under
// a real X server Qt's D-Bus thread leaves one read buffer of libdbus behind, in every Qt
// program, however it ends. Every other leak is still reported.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
#endif

int main(int argc, char* argv[])
{
    App app(argc, argv);
    app.setItemsGiven(argc, argv);
    return app.run();
}
