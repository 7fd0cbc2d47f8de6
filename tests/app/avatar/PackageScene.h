#pragma once

#include "app/App.h"
#include "app/main/Textures.h"
#include "runtime/core/Clock.h"
#include "runtime/core/Loop.h"
#include "runtime/gpu/GlContext.h"
#include "runtime/io/FileIO.h"
#include "runtime/io/Paths.h"
#include "runtime/scene3d/GlbReader.h"
#include "runtime/scene3d/Scene.h"

#include <tovira/BuildConfig.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace tovira::test {

// The fixture of the tests that draw the generated package's avatar: App
// reads the package on a manual clock, and an empty 3D scene with the model
// reader and the built-in pictures waits on a headless GL context. A test
// skips without the package or GL (a subclass's SetUp returns when
// IsSkipped()).
template <class Base = ::testing::Test>
class PackageScene : public Base {
protected:
    void SetUp() override
    {
        package_ = tovira::build::kPackageDir;
        if (!std::filesystem::exists(package_ / "Public"))
            GTEST_SKIP() << "no generated package in " << package_ << " (build the asset generator first)";
        std::string why;
        context_ = rt::GlContext::createHeadless(&why);
        if (!context_)
            GTEST_SKIP() << "no headless GL context: " << why;
        context_->makeCurrent();
        App::reset();
        Settings settings = Settings::defaults();
        settings.packageDir = package_;
        App::configure(settings);
        App::loop = &loop_;
        App::files = std::make_shared<rt::FileIO>(loop_);
        App::paths = std::make_shared<rt::Paths>(package_, package_, package_);
        App::scene = std::make_shared<rt::Scene>();
        App::scene->registerReader(std::make_shared<rt::GlbReader>());
        App::mc_tex = Textures::fromPackage();
    }
    void TearDown() override
    {
        App::loader.reset();
        App::files.reset();
        App::paths.reset();
        App::loop = nullptr;
        App::reset();
    }

    // One update of the scene, drawn and read back.
    rt::Image drawFrame()
    {
        App::scene->tick();
        App::scene->drawIfNeeded();
        return App::scene->readFrame();
    }

    std::filesystem::path package_;
    std::unique_ptr<rt::GlContext> context_;
    rt::ManualClock clock_;
    rt::Loop loop_{clock_};
};

}  // namespace tovira::test
