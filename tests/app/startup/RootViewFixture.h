/*
 * Runs the application's root view in-process against a real server process, so a test can drive
 * startup and sign-in from end to end. A test may first replace the server or seed the record
 * file, then launches, pumps frames until a condition holds, and reads the outcome from the
 * application's statics, the server's test endpoints or the files under home. Frames move virtual
 * time, while deadlines for worker and network answers run on real time. Much of the application's
 * state is static, so closeApp has to clear it before another launch in the same process.
 */
#pragma once

#include "app/App.h"
#include "app/ToviraMobile.h"
#include "app/ambrook/data/database/DataBaseOperator.h"
#include "app/data/PersonalData.h"
#include "app/data/ShopData.h"
#include "app/views/MainView.h"
#include "app/views/guide/UIGuidePage.h"

#include "tests/app/shell/StageDriver.h"
#include "tests/server/ServerFixtures.h"
#include "tests/server/ServerProcess.h"

#include "runtime/display/Stage.h"
#include "runtime/io/FileIO.h"
#include "runtime/io/Paths.h"

#include <tovira/BuildConfig.h>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tovira::testing {

// The root view on a 640 x 960 stage with a manual clock, against a real
// tovira-server (test hooks on) on loopback, with the generated package and a
// fresh home whose device ID is seeded. Virtual time moves one display frame
// at a time while the workers answer in real time.
class RootViewTest : public ::testing::Test {
protected:
    static constexpr const char* kDevice = "unit-device-0001";

    void SetUp() override { startServer({}); }
    void TearDown() override
    {
        closeApp();
        server_.reset();
    }

    // Replaces the current server, placing extra arguments after the defaults. An empty catalogue
    // path means material.json from the content folder. Call it before launch, which copies the
    // server's addresses into the settings.
    void startServer(std::vector<std::string> extra, std::filesystem::path catalogue = {})
    {
        namespace fs = std::filesystem;
        const fs::path content = tovira::build::kServerContentDir;
        std::vector<std::string> args{"--app-port",   "0",
                                      "--asset-port", "0",
                                      "--data-dir",   (temp_.path() / "data").string(),
                                      "--mirror-dir", (fs::path(tovira::build::kPackageDir) / "Public").string(),
                                      "--extra-dir",  (content / "extra").string(),
                                      "--catalogue",  (catalogue.empty() ? content / "material.json" : catalogue).string(),
                                      "--test-hooks"};
        args.insert(args.end(), extra.begin(), extra.end());
        // The old process ends before the new one starts, because both use the same data folder
        // and log file.
        server_.reset();
        server_ = std::make_unique<server::testing::ServerProcess>(TOVIRA_SERVER_BINARY, args,
                                                                   temp_.path() / "server.log");
        ASSERT_TRUE(server_->started()) << server_->startLine();
        client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->appPort());
    }

    std::filesystem::path home() const { return temp_.path() / "home"; }
    std::filesystem::path documents() const { return home() / "documents"; }
    std::filesystem::path storage() const { return home() / "storage"; }

    // The services and the root view, as the executable makes them.
    void launch()
    {
        if (!std::filesystem::exists(storage() / "device_id"))
            server::testing::writeFile(storage() / "device_id", kDevice);
        Settings settings = Settings::defaults();
        settings.home = home();
        settings.siteRoot = server_->siteRoot();
        settings.assetBase = server_->assetBase();
        settings.packageDir = tovira::build::kPackageDir;
        driver_ = std::make_unique<StageDriver>(640, 960);
        App::startServices(driver_->loop, settings);
        App::stage = driver_->stage.get();
        root_ = std::make_shared<ToviraMobile>();
        driver_->stage->addChild(root_);
    }

    // Ends the run as the executable does: the screens go, then the services,
    // which finish the statements and file writes already issued.
    void closeApp()
    {
        // A null driver_ means nothing is running, so TearDown may follow a test that has already
        // closed the application.
        if (!driver_)
            return;
        driver_->stage->removeChildren();
        root_.reset();
        MainView::reset();
        UIGuidePage::reset();
        App::reset();
        App::stopServices();
        DataBaseOperator::recordDatas.reset();
        PersonalData::reset();
        ShopData::reset();
        // Last, because the services were given this driver's loop and App::stage is a raw pointer
        // into it.
        driver_.reset();
    }

    // Returns false once the real-time deadline has passed. The condition is tested before the
    // first frame, so one that already holds moves no virtual time. Otherwise virtual time moves
    // by an amount that depends on how fast the workers answer, so use advance where timing
    // matters.
    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline = std::chrono::seconds(20))
    {
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            driver_->loop.waitForPosted(std::chrono::milliseconds(2));
            driver_->frame();
        }
        return true;
    }
    // Virtual time moves on by `ms`, workers answering meanwhile.
    void advance(double ms)
    {
        // Rounded to the nearest whole frame at 60 per second: 1000 ms gives 60 frames, 500 ms
        // gives 30, and 8 ms gives none.
        const std::uint64_t until = driver_->frameCount + static_cast<std::uint64_t>(ms * 60 / 1000 + 0.5);
        while (driver_->frameCount < until) {
            driver_->loop.waitForPosted(std::chrono::milliseconds(1));
            driver_->frame();
        }
    }

    nlohmann::json* row() { return DataBaseOperator::row0(); }
    bool recordReady() { return row() != nullptr; }
    // -1 means there is no row yet, which differs from 0, the value of a record still without an
    // ID.
    int uid() { return row() ? (*row())["uid"].get<int>() : -1; }

    nlohmann::json state()
    {
        auto res = client_->Get("/__test/state");
        return res ? nlohmann::json::parse(res->body, nullptr, false) : nlohmann::json();
    }
    // The application commands the server has seen, oldest first.
    std::vector<std::string> commands()
    {
        std::vector<std::string> out;
        const nlohmann::json s = state();
        for (const auto& r : s.value("requests", nlohmann::json::array()))
            if (r.value("command", "") != "")
                out.push_back(r["command"]);
        return out;
    }
    int count(const std::string& command)
    {
        int n = 0;
        for (const auto& c : commands())
            n += c == command;
        return n;
    }
    void fault(const nlohmann::json& description)
    {
        auto res = client_->Post("/__test/fault", description.dump(), "application/json");
        ASSERT_TRUE(res && res->status == 200) << description.dump();
    }
    // Lets the requests that faults hold go, keeping what the server stores.
    void release()
    {
        auto res = client_->Post("/__test/release", "", "application/json");
        ASSERT_TRUE(res && res->status == 200);
    }
    nlohmann::json command(const std::string& name, const httplib::Params& form)
    {
        auto res = client_->Post(("/App/" + name).c_str(), form);
        return res ? nlohmann::json::parse(res->body, nullptr, false) : nlohmann::json();
    }

    // Makes the record file hold one row with these values over the defaults,
    // through the record store itself (so the password is sealed as the app expects).
    void seedRecord(const nlohmann::json& values)
    {
        // This store has its own loop and a real clock, and must run while the application is
        // closed: its rows live in the static recordDatas that the application also uses.
        rt::SteadyClock clock;
        rt::Loop loop(clock);
        const rt::Paths paths = rt::Paths::forHome(home(), tovira::build::kPackageDir);
        {
            // Names, types and defaults are matched by position, so the three lists must keep the
            // same length and order. A column that the seed leaves out gets its default, such as
            // uid 0 or firstUse true.
            DataBaseOperator store(loop, paths, "AppQelu",
                                   {"uid", "username", "password", "sex", "firstUse", "saveDress", "isGuide", "facemode"},
                                   {"INTEGER", "TEXT", "TEXT", "TEXT", "BOOLEAN", "OBJECT", "BOOLEAN", "INTEGER"},
                                   {0, "", "", "", true, nullptr, true, 1});
            int selects = 0;
            auto c = store.on(DataBaseOperator::ALL_SELECTED, [&](rt::Event&) { ++selects; });
            const auto wait = [&](int n) {
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (selects < n && std::chrono::steady_clock::now() < end) {
                    loop.waitForPosted(std::chrono::milliseconds(5));
                    loop.runPosted();
                }
                return selects >= n;
            };
            // The store announces a select after opening, after the insert and after the update,
            // so the running count tells which step has finished. Waiting in between keeps row0()
            // from being used before the row exists.
            ASSERT_TRUE(wait(1));
            store.insert();
            ASSERT_TRUE(wait(2));
            for (const auto& [k, v] : values.items())
                (*DataBaseOperator::row0())[k] = v;
            store.updata();
            ASSERT_TRUE(wait(3));
        }
        // Cleared so that the next launch starts from the file and not from rows left in memory.
        DataBaseOperator::recordDatas.reset();
    }

    std::string fileText(const std::filesystem::path& file)
    {
        auto bytes = rt::FileIO::readNow(file);
        return bytes.ok() ? std::string(bytes.value().begin(), bytes.value().end()) : std::string();
    }

    // Members are destroyed in reverse order, so the folder outlives the server that writes into
    // it, and the driver outlives the root view.
    server::testing::TempFolder temp_;
    std::unique_ptr<server::testing::ServerProcess> server_;
    std::unique_ptr<httplib::Client> client_;
    std::unique_ptr<StageDriver> driver_;
    std::shared_ptr<ToviraMobile> root_;
};

}  // namespace tovira::testing
