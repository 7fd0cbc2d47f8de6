/*
 * Gives a widget test a stage driver and known global state in App and GameView, and resets App
 * after the test. The symbol library is loaded on the first set-up and kept in a function-local
 * static, so clearing App::symbols between tests does not load it again.
 */
#pragma once

#include "app/App.h"
#include "app/ambrook/display/GameView.h"

#include "tests/app/shell/StageDriver.h"

#include "runtime/symbols/SymbolLibrary.h"

#include <tovira/BuildConfig.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tovira::testing {

// A 640 x 960 stage at scale 1 (pointer positions are design units), the
// design size the widgets read, and the package's interface art.
class WidgetFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        App::reset();
        GameView::game_width = 640;
        GameView::game_height = 960;
        GameView::isAndroid = true;
        App::stage = driver.stage.get();
        App::motionSynchroEnabled = true;
        // After a failed load the pointer is still null, so the next test tries again; the
        // assertion leaves set-up before App::symbols is assigned.
        if (!library()) {
            std::string error;
            library() = rt::SymbolLibrary::fromPackage(tovira::build::kPackageDir, &error);
            ASSERT_TRUE(library()) << error;
        }
        App::symbols = library();
    }
    void TearDown() override
    {
        App::reset();
        App::symbols.reset();
    }

    void tap(double x, double y)
    {
        driver.press(x, y);
        driver.release(x, y);
    }

    StageDriver driver;

private:
    static std::shared_ptr<rt::SymbolLibrary>& library()
    {
        static std::shared_ptr<rt::SymbolLibrary> lib;
        return lib;
    }
};

}  // namespace tovira::testing
