#pragma once

#include "app/App.h"
#include "app/ambrook/data/database/DataBaseOperator.h"
#include "app/ambrook/display/GameView.h"
#include "app/views/MainView.h"

#include "tests/app/widgets/EventRecorder.h"
#include "tests/app/widgets/WidgetFixture.h"

#include "runtime/display/Stage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tovira::testing {

// A 640 x 960 design area on a stage with a manual clock, with the generated
// interface art and the sex theme "w"; everything the screens keep is put back
// afterwards.
class ViewsTest : public WidgetFixture {
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        App::sex = "w";
        DataBaseOperator::recordDatas.reset();
    }
    void TearDown() override
    {
        MainView::reset();
        DataBaseOperator::recordDatas.reset();
        WidgetFixture::TearDown();
    }

    // The record row as the start-up leaves it after the guide.
    static void setRecord(bool isGuide)
    {
        DataBaseOperator::recordDatas = std::vector<nlohmann::json>{
            {{"Id", 1}, {"uid", 7}, {"sex", "w"}, {"firstUse", false}, {"saveDress", nullptr}, {"isGuide", isGuide}}};
    }

    void tapAt(double x, double y) { tap(x, y); }
};

}  // namespace tovira::testing
