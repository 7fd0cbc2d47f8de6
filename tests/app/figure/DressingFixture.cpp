/*
 * Builds the app state that a dressing choice needs and gives tests short calls to drive it.
 * SetUp() makes the stage, symbols, main screen and dispatcher; wear() then loads an avatar, and
 * choose() sends choices to the dispatcher. Downloads run on real time while timers run on virtual
 * time, so the waiting helpers pump the loop and move the virtual clock together. Much of the
 * state is static in App, MainView and DataBaseOperator, so TearDown() has to clear it for the
 * next test.
 */
#include "DressingFixture.h"

#include "app/App.h"
#include "app/ambrook/data/database/DataBaseOperator.h"
#include "app/main/figure/FigureHandle.h"
#include "app/main/load/AvatarLoad.h"
#include "app/main/load/LoadEvent.h"
#include "app/views/MainView.h"
#include "app/views/UIMain.h"
#include "runtime/display/Sprite.h"
#include "runtime/display/TextField.h"
#include "runtime/scene3d/Node.h"
#include "runtime/scene3d/Scene.h"
#include "runtime/symbols/SymbolLibrary.h"

#include <tovira/BuildConfig.h>

namespace tovira::test {

void DressingFixture::SetUp()
{
    stage_ = std::make_shared<rt::Stage>(package_.loop());
    std::string error;
    App::symbols = rt::SymbolLibrary::fromPackage(tovira::build::kPackageDir, &error);
    ASSERT_TRUE(App::symbols) << error;
    App::stage = stage_.get();
    App::isLogin = true;
    App::faceMode = 1;
    DataBaseOperator::recordDatas = std::vector<nlohmann::json>{{{"Id", 1}, {"uid", 7}, {"isGuide", false}}};
    package_.putDefaultDress("w", false);
    App::sex = "w";
    MainView::addMainUI();
    // The main screen exists only after addMainUI(), so the save counter is connected here and not
    // earlier.
    saved_ = MainView::uiMain()->on("dressChange", [this](rt::Event&) { ++saves_; });
    figure_ = std::make_unique<FigureHandle>();
    figure_->init();
}

void DressingFixture::TearDown()
{
    // The dispatcher, the load and the save connection go before the main screen is reset and
    // before the stage pointer is cleared.
    figure_.reset();
    load_.reset();
    saved_ = {};
    MainView::reset();
    DataBaseOperator::recordDatas.reset();
    App::symbols.reset();
    App::stage = nullptr;
}

void DressingFixture::wear(const RoleVO& dress)
{
    // A copy is worn, so choices change me_info and leave the caller's dress as it was.
    App::me_info = std::make_shared<RoleVO>(dress);
    load_ = std::make_shared<AvatarLoad>();
    bool done = false;
    rt::ScopedConnection complete = load_->on(LoadEvent::LOAD_COMPLETE, [&](rt::Event&) { done = true; });
    load_->start(*App::me_info);
    // Each round moves the clock by the full entry delay, so parts waiting to enter do so without
    // real waiting. A failure here leaves wear() but not the calling test.
    ASSERT_TRUE(package_.pumpUntil([&] {
        package_.advance(AvatarLoad::kEnterDelayMs);
        return done;
    }));
    App::motionSynchroEnabled = true;
    // Zeroed last, so saves() counts from the finished load onwards.
    saves_ = 0;
}

void DressingFixture::choose(const std::string& value)
{
    figure_->replaceModel(value);
    package_.advance(0);
}

bool DressingFixture::overlayGone()
{
    return package_.pumpUntil([] { return !MainView::progressBar(); });
}

bool DressingFixture::settle(const std::function<bool()>& done)
{
    return package_.pumpUntil([&] {
        package_.advance(50);
        return done();
    });
}

bool DressingFixture::overlayShown() const
{
    return MainView::progressBar() != nullptr;
}

bool DressingFixture::toastShows(const std::string& text) const
{
    // A toast is known by its shape: a sprite directly on the stage whose single child is a text
    // field with exactly this text.
    for (int i = 0; i < stage_->numChildren(); ++i) {
        auto* box = dynamic_cast<rt::Sprite*>(stage_->childAt(i));
        if (!box || box->numChildren() != 1)
            continue;
        auto* field = dynamic_cast<rt::TextField*>(box->childAt(0));
        if (field && field->text() == text)
            return true;
    }
    return false;
}

std::vector<std::string> DressingFixture::gets()
{
    std::vector<std::string> out;
    for (const auto& path : package_.server().requests())
        out.push_back(path.substr(1));
    return out;
}

std::string DressingFixture::partName(const std::string& key) const
{
    // find() leaves the map alone, where operator[] would add an empty part for an unknown key. An
    // absent part and a null one both give an empty name.
    auto it = App::bodys.find(key);
    return it != App::bodys.end() && it->second ? it->second->name() : std::string();
}

bool DressingFixture::inScene(const std::string& key) const
{
    auto it = App::bodys.find(key);
    // True for a direct child of the scene; a part hanging under another node does not count.
    return it != App::bodys.end() && it->second && it->second->parent() == App::scene.get();
}

}  // namespace tovira::test
