// The app's shell with nothing in it: the same entry point, settings, fonts, GL
// context and services as the app, and an empty stage. The start-up benchmark
// measures the app's start against this one's.
#include "app/AppMain.h"
#include "runtime/display/Sprite.h"

int main(int argc, char** argv)
{
    return tovira::runApp(argc, argv, [] { return std::make_shared<rt::Sprite>(); });
}
