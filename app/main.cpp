// The product's entry point: the root view of the application on whichever host runs it.
#include "app/AppMain.h"
#include "app/ToviraMobile.h"

int main(int argc, char** argv)
{
    return tovira::runApp(argc, argv, [] { return std::make_shared<tovira::ToviraMobile>(); });
}
