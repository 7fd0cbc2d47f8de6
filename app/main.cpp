// Settings -> window host -> the root shell on the stage.
#include "app/App.h"
#include "app/Settings.h"
#include "app/ambrook/display/GameView.h"

#include "runtime/display/FontSetup.h"
#include "runtime/display/Stage.h"
#include "runtime/host/SdlHost.h"

#include <iostream>

int main(int argc, char** argv)
{
    auto parsed = tovira::Settings::parse(argc, argv);
    if (!parsed) {
        const tovira::SettingsError& e = parsed.error();
        (e.exitCode == 0 ? std::cout : std::cerr) << e.message << '\n';
        return e.exitCode;
    }
    const tovira::Settings settings = std::move(parsed).value();

    rt::FontSetup::usePackage(settings.packageDir);
    rt::SdlHost::Options options;
    if (settings.screen)
        options.screen = {settings.screen->first, settings.screen->second};
    std::string error;
    auto host = rt::SdlHost::create(options, &error);
    if (!host) {
        std::cerr << "tovira: " << error << '\n';
        return 1;
    }

    tovira::App::startServices(host->loop(), settings);
    // App::trace stays on the runtime's log: the core's lines ("Error message: ...",
    // the record's columns) are read as they are, without the debug log's label.
    tovira::App::stage = &host->stage();
    host->stage().setColor(0xFAD8E9);
    int code = 0;
    {
        auto root = std::make_shared<tovira::GameView>();
        tovira::GameView::isAndroid = true;
        host->stage().addChild(root);
        code = host->run();
        host->stage().removeChildren();
    }
    tovira::App::stopServices();
    tovira::App::stage = nullptr;
    return code;
}
