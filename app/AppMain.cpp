#include "app/AppMain.h"

#include "app/App.h"
#include "app/Settings.h"
#include "app/ambrook/data/database/DataBaseOperator.h"
#include "app/ambrook/display/GameView.h"

#include "runtime/display/FontSetup.h"
#include "runtime/display/Stage.h"
#include "runtime/host/HeadlessHost.h"
#include "runtime/host/SdlHost.h"

#include <iostream>

namespace tovira {

namespace {

constexpr std::uint32_t kStageColor = 0xFAD8E9;

// What both hosts share: the services on the host's loop, the root on its stage,
// the 3D hook; `frames` runs the display frames and returns the exit code. The
// application's state is let go while the host and its GL context still live.
int runOnHost(rt::Host& host, const Settings& settings, const RootMaker& makeRoot,
              const std::function<int()>& frames)
{
    App::startServices(host.loop(), settings);
    // App::trace stays on the runtime's log: the core's lines ("Error message: ...",
    // the record's columns) are read as they are, without the debug log's label.
    App::stage = &host.stage();
    App::showScene3D = [&host](std::shared_ptr<rt::Layer3D> layer) { host.setLayer3D(std::move(layer)); };
    host.stage().setColor(kStageColor);
    GameView::isAndroid = true;
    int code = 0;
    {
        std::shared_ptr<rt::DisplayObject> root = makeRoot();
        host.stage().addChild(root);
        code = frames();
        host.stage().removeChildren();
    }
    App::showScene3D = nullptr;
    host.setLayer3D(nullptr);
    // Scenes, meshes and textures held by the application's static state belong
    // to this host's GL context: they go now, with it current.
    host.gl().makeCurrent();
    App::reset();
    DataBaseOperator::recordDatas.reset();
    App::stopServices();
    return code;
}

int runWindow(const Settings& settings, const RootMaker& makeRoot)
{
    rt::SdlHost::Options options;
    if (settings.screen)
        options.screen = {settings.screen->first, settings.screen->second};
    std::string error;
    auto host = rt::SdlHost::create(options, &error);
    if (!host) {
        std::cerr << "tovira: " << error << '\n';
        return 1;
    }
    return runOnHost(*host, settings, makeRoot, [&] { return host->run(); });
}

int runHeadless(const Settings& settings, const RootMaker& makeRoot)
{
    const rt::ScreenSize screen =
        settings.screen ? rt::ScreenSize{settings.screen->first, settings.screen->second} : rt::ScreenSize{};
    std::string error;
    auto host = rt::HeadlessHost::create(screen.width, screen.height, &error);
    if (!host) {
        std::cerr << "tovira: " << error << '\n';
        return 1;
    }
    return runOnHost(*host, settings, makeRoot, [] {
        std::cerr << "tovira: scripted runs are not available in this build\n";
        return 1;
    });
}

}  // namespace

int runApp(int argc, const char* const* argv, const RootMaker& makeRoot)
{
    auto parsed = Settings::parse(argc, argv);
    if (!parsed) {
        const SettingsError& e = parsed.error();
        (e.exitCode == 0 ? std::cout : std::cerr) << e.message << '\n';
        return e.exitCode;
    }
    const Settings settings = std::move(parsed).value();

    std::error_code ec;
    if (!std::filesystem::is_directory(settings.packageDir / "Public", ec)) {
        std::cerr << "tovira: no package at " << settings.packageDir.string() << " (it has no Public/ folder)\n";
        return 1;
    }
    rt::FontSetup::usePackage(settings.packageDir);
    return settings.headless ? runHeadless(settings, makeRoot) : runWindow(settings, makeRoot);
}

}  // namespace tovira
