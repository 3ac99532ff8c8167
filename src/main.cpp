#include "app/App.h"

int main(int argc, char* argv[])
{
    App app(argc, argv);
    app.setItemsGiven(argc, argv);
    return app.run();
}
