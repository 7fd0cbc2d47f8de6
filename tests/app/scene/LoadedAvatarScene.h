#pragma once

#include "tests/app/avatar/PackageScene.h"

#include "app/ambrook/display/GameView.h"
#include "app/loaders/QueueLoader.h"
#include "app/main/load/AvatarLoad.h"
#include "app/main/load/LoadEvent.h"
#include "app/utils/Scene3DUtil.h"
#include "app/vo/RoleVO.h"
#include "tests/runtime/io/LoopPump.h"

#include <chrono>

namespace tovira::test {

// The package's avatar scene the size of the main viewport of a 480 x 720
// screen, into which load() brings a dress through the avatar load.
template <class Base = ::testing::Test>
class LoadedAvatarScene : public PackageScene<Base> {
protected:
    void SetUp() override
    {
        PackageScene<Base>::SetUp();
        if (this->IsSkipped())
            return;
        App::SCENE_WIDTH = 480;
        App::SCENE_HEIGHT = 720;
        GameView::game_height = 960;
        App::scene->setViewport(Scene3DUtil::mainViewport());
    }

    // Loads `dress` (it becomes me_info) and lets the parts enter.
    void load(const RoleVO& dress)
    {
        App::sex = dress.sex;
        App::me_info = std::make_shared<RoleVO>(dress);
        auto avatar = std::make_shared<AvatarLoad>();
        bool complete = false;
        rt::ScopedConnection c = avatar->on(LoadEvent::LOAD_COMPLETE, [&](rt::Event&) { complete = true; });
        avatar->start(*App::me_info);
        ASSERT_TRUE(rt::test::pumpUntil(this->loop_, [] { return App::loader && App::loader->totalFiles() == 0; },
                                        std::chrono::seconds(60)));
        this->clock_.advance(AvatarLoad::kEnterDelayMs);
        this->loop_.runDueTimers();
        ASSERT_TRUE(complete);
    }
};

}  // namespace tovira::test
