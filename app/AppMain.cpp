#include "app/AppMain.h"

#include "app/App.h"
#include "app/AppProbes.h"
#include "app/Settings.h"
#include "app/ambrook/data/database/DataBaseOperator.h"
#include "app/ambrook/display/GameView.h"

#include "runtime/core/Log.h"
#include "runtime/display/FontSetup.h"
#include "runtime/display/Stage.h"
#include "runtime/host/HeadlessHost.h"
#include "runtime/host/ScriptDriver.h"
#include "runtime/host/SdlHost.h"
#include "runtime/symbols/SymbolLibrary.h"
#include "runtime/core/PhaseTrace.h"

#include <fstream>
#include <iostream>
#include <mutex>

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
        rt::PhaseTrace::mark("root on the stage");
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

// Nothing can be drawn without the package's fonts and art.
bool havePackage(const Settings& settings)
{
    std::error_code ec;
    if (std::filesystem::is_directory(settings.packageDir / "Public", ec))
        return true;
    std::cerr << "tovira: no package at " << settings.packageDir.string() << " (it has no Public/ folder)\n";
    return false;
}

// The diagnostics of a scripted run in a file instead of stderr, while alive.
class LogFile {
public:
    explicit LogFile(const std::optional<std::filesystem::path>& file)
    {
        if (!file)
            return;
        out_.open(*file, std::ios::trunc);
        if (!out_) {
            std::cerr << "tovira: cannot write the log " << file->string() << '\n';
            return;
        }
        previous_ = rt::Log::setSink([this](std::string_view line) {
            std::lock_guard lock(mutex_);
            out_ << line << std::endl;
        });
        installed_ = true;
    }
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;
    ~LogFile()
    {
        if (installed_)
            rt::Log::setSink(std::move(previous_));
    }

private:
    std::mutex mutex_;
    std::ofstream out_;
    rt::Log::Sink previous_;
    bool installed_ = false;
};

int runWindow(const Settings& settings, const RootMaker& makeRoot, const ChooserMaker& makeChooser)
{
    if (!havePackage(settings))
        return 1;
    rt::SdlHost::Options options;
    if (settings.screen)
        options.screen = {settings.screen->first, settings.screen->second};
    std::string error;
    auto host = rt::SdlHost::create(options, &error);
    if (!host) {
        std::cerr << "tovira: " << error << '\n';
        return 1;
    }
    rt::PhaseTrace::mark("GL context");
    App::photoSources = std::make_shared<rt::DesktopPhotoSources>(
        host->loop(), settings.camera, settings.album, host->screenHeight() > host->screenWidth(),
        makeChooser ? makeChooser(host->loop()) : rt::DesktopPhotoSources::Chooser{}, host->viewfinder());
    const int code = runOnHost(*host, settings, makeRoot, [&] { return host->run(); });
    App::photoSources.reset();
    return code;
}

int runHeadless(const Settings& settings, const RootMaker& makeRoot)
{
    rt::ScriptDriver::Options options;
    options.script = *settings.script;
    options.out = settings.out;
    options.io = settings.io == Settings::ScriptIo::Free ? rt::HeadlessHost::IoWait::Free
                                                         : rt::HeadlessHost::IoWait::Settle;
    options.settle = std::chrono::milliseconds(settings.settleMs);
    if (settings.timeoutSeconds)
        options.timeout = std::chrono::milliseconds(static_cast<long long>(*settings.timeoutSeconds * 1000));
    rt::ScriptDriver driver(options);
    registerAppProbes(driver);
    std::string error;
    if (!driver.load(&error)) {
        std::cerr << error << '\n';
        return rt::ScriptDriver::kSyntax;
    }
    if (!havePackage(settings))
        return 1;
    LogFile log(settings.logFile);

    const rt::ScreenSize screen =
        settings.screen ? rt::ScreenSize{settings.screen->first, settings.screen->second} : rt::ScreenSize{};
    auto host = rt::HeadlessHost::create(screen.width, screen.height, &error);
    if (!host) {
        std::cerr << "tovira: " << error << '\n';
        return 1;
    }
    rt::PhaseTrace::mark("GL context");
    App::photoSources = host->photoSources();
    const int code = runOnHost(*host, settings, makeRoot, [&] { return driver.run(*host); });
    App::photoSources.reset();
    return code;
}

}  // namespace

int runApp(int argc, const char* const* argv, const RootMaker& makeRoot, const ChooserMaker& makeChooser,
           const FirstSymbols& firstSymbols)
{
    rt::PhaseTrace::mark("main");
    auto parsed = Settings::parse(argc, argv);
    if (!parsed) {
        const SettingsError& e = parsed.error();
        (e.exitCode == 0 ? std::cout : std::cerr) << e.message << '\n';
        return e.exitCode;
    }
    const Settings settings = std::move(parsed).value();
    rt::PhaseTrace::mark("settings");

    rt::FontSetup::usePackage(settings.packageDir);
    rt::PhaseTrace::mark("fonts");
    std::error_code ec;
    if (std::filesystem::is_directory(settings.packageDir / "Public", ec)) {
        App::loadSymbols(settings);
        if (App::symbols)
            App::symbols->preload(firstSymbols);
    }
    const int code = settings.headless ? runHeadless(settings, makeRoot) : runWindow(settings, makeRoot, makeChooser);
    // A run that ended before its host started still holds the library: its
    // preloads finish here, not among the static destructors.
    App::symbols.reset();
    return code;
}

}  // namespace tovira
