// The start-up's teardown: what the application holds of the host is let go
// while the host lives, on the headless path as on the window path.
#include "app/App.h"
#include "app/AppMain.h"
#include "app/ambrook/data/database/DataBaseOperator.h"

#include "runtime/display/Sprite.h"
#include "runtime/display/Stage.h"
#include "runtime/scene3d/Scene.h"

#include <tovira/BuildConfig.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(AppMain, TheRootsSceneIsShownAndTheStateClearedBeforeTheHostGoes)
{
    const fs::path dir = fs::path(tovira::build::kTestArtifactsDir) / "app-main";
    fs::create_directories(dir / "home");
    // The condition is checked after three frames. If no viewport were known by then, the script
    // would fail and runApp would not return 0.
    std::ofstream(dir / "s.tvs") << "frames 3\nexpect app.viewport != null\n";

    // Watches the scene without keeping it alive.
    std::weak_ptr<rt::Scene> scene;
    bool shownOnHost = false;
    // argv below points into these strings, so they have to outlive the call.
    const std::string script = (dir / "s.tvs").string(), home = (dir / "home").string();
    const char* argv[] = {"tovira", "--headless", "--script", script.c_str(), "--home", home.c_str(),
                          "--screen", "240x360"};
    // runApp calls this function to get the root object, so its body runs after the host is set up
    // and before the script's frames.
    const int code = tovira::runApp(static_cast<int>(std::size(argv)), argv, [&] {
        auto made = std::make_shared<rt::Scene>();
        made->setViewport({0, 0, 240, 360});
        tovira::App::scene = made;
        tovira::DataBaseOperator::recordDatas = std::vector<nlohmann::json>{{{"Id", 1}}};
        // Noted here because the hook is cleared again by the time runApp returns.
        shownOnHost = static_cast<bool>(tovira::App::showScene3D);
        tovira::App::showScene3D(made);
        scene = made;
        return std::make_shared<rt::Sprite>();
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(shownOnHost);
    // The local pointer ended with the lambda, so this holds only if App, the host and everything
    // else that shared the scene have let go.
    EXPECT_TRUE(scene.expired()) << "the scene outlived the host";
    EXPECT_FALSE(tovira::App::scene);
    EXPECT_FALSE(tovira::App::showScene3D);
    EXPECT_EQ(tovira::App::stage, nullptr);
    EXPECT_FALSE(tovira::DataBaseOperator::recordDatas.has_value());
}

}  // namespace
