#pragma once

#include "app/App.h"
#include "app/ambrook/data/database/DataBaseOperator.h"
#include "app/ambrook/display/GameView.h"
#include "app/views/MainView.h"

#include "tests/app/shell/StageDriver.h"

#include <tovira/BuildConfig.h>
#include "runtime/core/EventDispatcher.h"
#include "runtime/display/FontSetup.h"
#include "runtime/display/Stage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tovira::testing {

// Records the plain events of the given types an object raises, in order.
class EventRecorder {
public:
    EventRecorder(rt::EventDispatcher& source, const std::vector<std::string>& types)
    {
        for (const auto& type : types)
            connections_.emplace_back(source.on(type, [this](rt::Event& e) { events_.push_back(e.type()); }));
    }
    // What was raised since the last take().
    std::vector<std::string> take() { return std::exchange(events_, {}); }

private:
    std::vector<std::string> events_;
    std::vector<rt::ScopedConnection> connections_;
};

// A 640 x 960 design area on a stage with a manual clock, with the generated
// interface art and the sex theme "w"; everything the screens keep is put back
// afterwards.
class ViewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App::reset();
        App::settings.packageDir = tovira::build::kPackageDir;
        rt::FontSetup::usePackage(App::settings.packageDir);
        GameView::game_width = 640;
        GameView::game_height = 960;
        App::stage = driver.stage.get();
        App::sex = "w";
        DataBaseOperator::recordDatas.reset();
    }
    void TearDown() override
    {
        MainView::reset();
        DataBaseOperator::recordDatas.reset();
        App::reset();
    }

    // The record row as the start-up leaves it after the guide.
    static void setRecord(bool isGuide)
    {
        DataBaseOperator::recordDatas = std::vector<nlohmann::json>{
            {{"Id", 1}, {"uid", 7}, {"sex", "w"}, {"firstUse", false}, {"saveDress", nullptr}, {"isGuide", isGuide}}};
    }

    void tapAt(double x, double y)
    {
        driver.press(x, y);
        driver.release(x, y);
    }

    StageDriver driver;
};

}  // namespace tovira::testing
