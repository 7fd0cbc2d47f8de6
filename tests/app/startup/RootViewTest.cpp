/*
 * Checks how the root view starts, signs a guest or member in, handles the back key, and stores
 * the user's record. A typical test seeds the record file, launches, pumps until a sign-in or a
 * screen appears, and then compares the in-memory row and App's statics with the server's request
 * log and the database file. Memory changes before the file does, so file checks mostly poll
 * through storedUntil. RootView tests launch the application themselves, while SignedInGuest tests
 * begin with a guest already signed in and one getUid request already counted.
 */
#include "tests/app/startup/RootViewFixture.h"
#include "tests/app/widgets/DisplayFind.h"

#include "app/main/load/AvatarLoad.h"
#include "app/views/UIMain.h"
#include "app/views/comp/MyAlertWindow.h"
#include "app/views/login/UILoginMain.h"

#include "runtime/core/Log.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/KeyboardEvent.h"
#include "runtime/display/TextField.h"
#include "runtime/scene3d/Node.h"

#include <sqlite3.h>

namespace {

using nlohmann::json;
using tovira::App;
using tovira::DataBaseOperator;
using tovira::MainView;
using tovira::UIGuidePage;

using tovira::testing::findNamed;
using tovira::testing::textShown;

class RootView : public tovira::testing::RootViewTest {
protected:
    // A guide page that has been built but taken off the stage counts as not shown.
    bool guideShown()
    {
        auto g = UIGuidePage::built();
        return g && g->stage();
    }
    // Presses and releases at the centre of the object's bounds, so a button at x 100 with width
    // 40 is hit at x 120. No frame runs in between, and the caller can check at once what the tap
    // did synchronously.
    void tapOn(std::string_view name)
    {
        rt::DisplayObject* o = findNamed(*driver_->stage, name);
        ASSERT_NE(o, nullptr) << name;
        const rt::Rect r = o->getBounds(nullptr);
        driver_->press(r.x + r.width / 2, r.y + r.height / 2);
        driver_->release(r.x + r.width / 2, r.y + r.height / 2);
    }
    void key(int code)
    {
        driver_->stage->handleKeyDown(code);
        driver_->stage->handleKeyUp(code);
    }
    // Stands in for the main screen raising one of its own events. The main screen must exist by
    // now, because the pointer is used without a test.
    void raiseOnMain(const char* type)
    {
        rt::Event e(type);
        MainView::uiMain()->dispatchEvent(e);
    }
    // What the record file holds now, read with SQLite directly (the password,
    // sealed at rest, is left out); empty when it cannot be read.
    json storedRow()
    {
        json out;
        sqlite3* db = nullptr;
        const std::string file = (documents() / "AppQelu.db").string();
        // Without locks (immutable), so a poll never makes one of the app's writes find the file busy.
        const std::string uri = "file:" + file + "?immutable=1";
        // Read-only mode keeps a poll from creating the file before the application does, and the
        // URI flag is what makes SQLite honour the immutable parameter. SQLite does not look for
        // later changes in an immutable file, so a fresh connection is opened for each read.
        if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(db, "SELECT uid, username, sex, firstUse, saveDress, isGuide, facemode FROM Record",
                               -1, &stmt, nullptr);
            // The statement stays null when the prepare fails, for example while the table does
            // not exist yet. The result then stays null too, which storedUntil takes as a reason
            // to try again.
            if (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
                const auto textAt = [&](int i) {
                    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
                    return t ? std::string(t) : std::string();
                };
                out["uid"] = sqlite3_column_int64(stmt, 0);
                out["username"] = textAt(1);
                out["sex"] = textAt(2);
                out["firstUse"] = sqlite3_column_int64(stmt, 3) != 0;
                // SQL NULL becomes a JSON null, and text that does not parse becomes a discarded
                // value instead of throwing.
                out["saveDress"] = sqlite3_column_type(stmt, 4) == SQLITE_NULL
                                       ? json()
                                       : json::parse(textAt(4), nullptr, false);
                out["isGuide"] = sqlite3_column_int64(stmt, 5) != 0;
                out["facemode"] = sqlite3_column_int64(stmt, 6);
            }
            sqlite3_finalize(stmt);
        }
        // SQLite can hand back a handle even when opening fails, so it is closed on both paths;
        // closing a null handle does nothing.
        sqlite3_close(db);
        return out;
    }
    // Pumps for a while of real time, so the workers' answers come in.
    void settle(std::chrono::milliseconds window)
    {
        // Unlike pumpUntil, this has no condition to end it early. The window is real time, and
        // virtual time moves by however many frames fit into it.
        const auto end = std::chrono::steady_clock::now() + window;
        while (std::chrono::steady_clock::now() < end) {
            driver_->loop.waitForPosted(std::chrono::milliseconds(5));
            driver_->frame();
        }
    }
    // Polls the file while the application keeps running, since its write can only complete if the
    // loop is pumped. The is_object test lets the condition index columns without meeting the null
    // that stands for an unreadable file.
    bool storedUntil(const std::function<bool(const json&)>& holds)
    {
        return pumpUntil([&] {
            const json r = storedRow();
            return r.is_object() && holds(r);
        });
    }
    // Both parts are needed, because tests read through me_info as soon as this holds.
    bool signedIn() { return App::isLogin && App::me_info != nullptr; }
};

// Nothing is seeded, so the home is empty and the row takes its defaults. The path is catalogue,
// record, guide page, choice of sex, getUid, then the new ID in memory and in the file.
TEST_F(RootView, AFirstRunWaitsForTheSexChoiceThenSignsTheGuestInWithTheDeviceId)
{
    launch();
    ASSERT_TRUE(pumpUntil([&] { return guideShown(); }));
    ASSERT_TRUE(recordReady());
    EXPECT_EQ(*row(), (json{{"Id", 1}, {"uid", 0}, {"username", ""}, {"password", ""}, {"sex", ""}, {"firstUse", true},
                            {"saveDress", nullptr}, {"isGuide", true}, {"facemode", 1}}));
    EXPECT_EQ(UIGuidePage::built()->page(), 1);
    EXPECT_TRUE(MainView::startPage());
    // The catalogue is cached as served, before anything else.
    EXPECT_EQ(fileText(documents() / "shop" / "shop_data.txt"),
              fileText(std::filesystem::path(tovira::build::kServerContentDir) / "material.json"));
    EXPECT_TRUE(tovira::ShopData::jsonDatas && !tovira::ShopData::jsonDatas->empty());
    // Sixty frames give a premature request time to reach the server before its absence is
    // checked.
    advance(1000);
    EXPECT_EQ(count("getUid"), 0) << "the sign-in waits for the choice";

    tapOn("mBtn");
    EXPECT_FALSE(guideShown());
    ASSERT_TRUE(pumpUntil([&] { return signedIn(); }));
    const json users = state()["users"];
    ASSERT_EQ(users.size(), 1u);
    // The ID that launch wrote to storage has travelled with the guest request, which ties this
    // account to this run.
    EXPECT_EQ(users[0]["device_id"], kDevice);
    EXPECT_EQ(users[0]["kind"], "guest");
    EXPECT_EQ(uid(), users[0]["uid"].get<int>());
    EXPECT_EQ(App::loginState, App::TEMP_ACCOUNT);
    EXPECT_EQ(App::sex, "m");
    EXPECT_EQ(App::me_info->hair, "mhair_0001");
    EXPECT_EQ(App::me_info->motion, "mmocy_a000");
    EXPECT_EQ(App::deviceID, kDevice);
    // The row in memory already has the new ID here; the file receives it later, hence the poll.
    EXPECT_TRUE(storedUntil([&](const json& r) { return r["sex"] == "m" && r["uid"] == uid(); }));

    const std::string analytics = fileText(storage() / "analytics.jsonl");
    EXPECT_NE(analytics.find(R"("channel":"360")"), std::string::npos) << analytics;
    EXPECT_NE(analytics.find(R"({"event":"signIn","id":")" + std::to_string(uid()) + R"("})"), std::string::npos)
        << analytics;
    EXPECT_NE(analytics.find(R"({"event":"accountType","type":1})"), std::string::npos) << analytics;
}

// The record says w but its saved dress says m, and the dress wins. Parts of the dress are also
// corrected: wface_0003 becomes mface_0003 to fit the sex, mmocy_000 becomes mmocy_a000, and the
// absent background becomes bg_0000. With uid 7 already stored, neither getUid nor login is sent.
TEST_F(RootView, AReturningGuestIsSignedInWithoutARequestInTheSavedDressOfItsSex)
{
    seedRecord({{"uid", 7}, {"sex", "w"}, {"firstUse", false}, {"isGuide", false},
                {"saveDress", {{"sex", "m"}, {"face", "wface_0003"}, {"hair", "mhair_0002"}, {"suit", "msuit_0000"},
                               {"shoe", "mshoe_0000"}, {"yifu", "0"}, {"kuzi", "0"}, {"glasses", "mglasses_0000"},
                               {"motion", "mmocy_000"}, {"realFace", ""}, {"body", nullptr}}}});
    launch();
    ASSERT_TRUE(pumpUntil([&] { return signedIn(); }));
    EXPECT_FALSE(guideShown());
    EXPECT_EQ(App::sex, "m");
    EXPECT_EQ(App::me_info->face, "mface_0003");
    EXPECT_EQ(App::me_info->hair, "mhair_0002");
    EXPECT_EQ(App::me_info->motion, "mmocy_a000");
    EXPECT_EQ(App::me_info->bg, "bg_0000");
    EXPECT_EQ(App::loginState, App::TEMP_ACCOUNT);
    advance(500);
    EXPECT_EQ(count("getUid") + count("login"), 0);
}

// The seed leaves firstUse and isGuide at their default of true and uid at 0. A chosen sex is
// therefore enough to skip the guide page, and the missing ID leads to exactly one getUid.
TEST_F(RootView, AFirstUseRecordWhoseSexIsChosenAsksForAGuestIdAtOnce)
{
    seedRecord({{"sex", "w"}});
    launch();
    ASSERT_TRUE(pumpUntil([&] { return signedIn(); }));
    EXPECT_FALSE(guideShown());
    EXPECT_EQ(count("getUid"), 1);
    EXPECT_GE(uid(), 1);
}

TEST_F(RootView, AMemberIsLoggedInAutomaticallyAndARejectedOneBecomesANewGuest)
{
    // The member is made from a guest of another device, so its ID cannot be mistaken for one
    // issued to this run's device. Registering keeps that guest's ID, which the accepted login is
    // later expected to return.
    const int guest = command("getUid", {{"mid", "other-phone"}}).value("uid", 0);
    ASSERT_GE(guest, 1);
    ASSERT_EQ(command("register", {{"email", "me@example.cn"}, {"username", "me"}, {"passwd", "secret-1"},
                                   {"sex", "m"}, {"uid", std::to_string(guest)}})["status"],
              "y");
    struct Case {
        const char* password;
        bool accepted;
    };
    for (const Case c : {Case{"secret-1", true}, Case{"wrong-pass", false}}) {
        SCOPED_TRACE(c.password);
        // uid 99 is a marker that matches neither outcome: an accepted login replaces it with the
        // server's ID for the member, and a rejected one with a new guest ID.
        seedRecord({{"uid", 99}, {"username", "me@example.cn"}, {"password", c.password}, {"sex", "m"},
                    {"firstUse", false}, {"isGuide", false}});
        launch();
        ASSERT_TRUE(pumpUntil([&] { return signedIn(); }));
        EXPECT_FALSE(root_->loginScreen()->parent()) << "automatic logins happen off the screen";
        const nlohmann::json requests = state()["requests"];
        // Searched from the end because both cases share one server, whose log still holds the
        // login of the first case during the second.
        const auto login = std::find_if(requests.rbegin(), requests.rend(),
                                        [](const json& r) { return r["command"] == "login"; });
        ASSERT_NE(login, requests.rend());
        EXPECT_NE((*login)["fields"].get<std::string>().find("me@example.cn"), std::string::npos);
        if (c.accepted) {
            EXPECT_EQ(App::loginState, App::OFFICIAL_ACCOUNT);
            EXPECT_EQ(uid(), guest);
            EXPECT_TRUE(storedUntil([&](const json& r) { return r["uid"] == guest; }));
            EXPECT_EQ(App::sex, "m");
        } else {
            EXPECT_EQ(App::loginState, App::TEMP_ACCOUNT);
            EXPECT_NE(uid(), 99);
            EXPECT_TRUE(storedUntil([&](const json& r) {
                return r["username"] == "" && r["uid"] != 99 && r["uid"] != 0;
            }));
        }
        // Closing finishes the writes already issued, so none can land after the folder is
        // removed. The second case then seeds a fresh file instead of adding to the old one.
        closeApp();
        std::filesystem::remove_all(home());
    }
}

// No account is registered under this address, so the stored credentials are refused. The message
// has to show even though the login screen stays off the stage, and a guest request follows it.
TEST_F(RootView, ARejectedAutomaticLoginToastsItsMessage)
{
    seedRecord({{"uid", 5}, {"username", "nobody@example.cn"}, {"password", "whatever"}, {"firstUse", false},
                {"isGuide", false}});
    launch();
    ASSERT_TRUE(pumpUntil([&] { return textShown(*driver_->stage, "账户名或密码错误！"); }));
    ASSERT_TRUE(pumpUntil([&] { return count("getUid") == 1; }));
}

TEST_F(RootView, AGuestIdAnswerWithoutAnIdIsNoSignInAndIsAskedAgain)
{
    // Set before launch, because the seeded record makes the application send getUid during the
    // start.
    fault({{"target", "getUid"}, {"mode", "status_n"}});
    seedRecord({{"sex", "w"}, {"firstUse", false}, {"isGuide", false}});
    launch();
    ASSERT_TRUE(pumpUntil([&] { return count("getUid") == 1; }));
    // One second is enough for the faulty answer to be handled but not for the retry, so the uid
    // must still be 0 in memory and in the file.
    advance(1000);
    EXPECT_FALSE(App::isLogin);
    EXPECT_EQ(uid(), 0);
    EXPECT_TRUE(storedUntil([&](const json& r) { return r["uid"] == 0; }));
    // The second request is answered normally. A total of exactly 2 shows that the retry was sent
    // once and then stopped after success.
    advance(tovira::ToviraMobile::kRetryMs);
    ASSERT_TRUE(pumpUntil([&] { return signedIn(); }));
    EXPECT_EQ(count("getUid"), 2);
    EXPECT_GE(uid(), 1);
}

TEST_F(RootView, WithoutACatalogueAndNoCacheTheSplashStaysAndTheDownloadIsRetried)
{
    // Replaces the server from SetUp with one whose catalogue file does not exist. This has to
    // precede launch, which takes over the new server's addresses.
    startServer({}, temp_.path() / "no-catalogue.json");
    launch();
    advance(1000);
    // The record is not opened until a catalogue is available, so there is no row and the start
    // page stays up.
    EXPECT_FALSE(recordReady());
    EXPECT_TRUE(MainView::startPage());
    EXPECT_FALSE(std::filesystem::exists(documents() / "shop" / "shop_data.txt"));
    // Catalogue downloads are counted by path, since count() looks at application commands.
    const auto gets = [&] {
        int n = 0;
        const json s = state();
        for (const auto& r : s["requests"])
            n += r["path"] == "/material.json";
        return n;
    };
    EXPECT_EQ(gets(), 1);
    // A second has already passed, so a further full retry interval is sure to cross the moment at
    // which the retry falls due.
    advance(tovira::ToviraMobile::kRetryMs);
    ASSERT_TRUE(pumpUntil([&] { return gets() == 2; }));
    EXPECT_FALSE(recordReady());
}

TEST_F(RootView, AFailedCatalogueLeavesTheCacheAsItWasAndTheStartGoesOn)
{
    // The cached text differs from the catalogue in the content folder and has a single entry, so
    // an overwritten cache or a load from elsewhere would show in the checks below.
    tovira::server::testing::writeFile(documents() / "shop" / "shop_data.txt", "{\"type\":\"hair\",\"sex\":\"w\",\"data\":[]}\n");
    startServer({}, temp_.path() / "no-catalogue.json");
    seedRecord({{"uid", 3}, {"sex", "w"}, {"firstUse", false}, {"isGuide", false}});
    launch();
    ASSERT_TRUE(pumpUntil([&] { return signedIn(); }));
    EXPECT_EQ(fileText(documents() / "shop" / "shop_data.txt"), "{\"type\":\"hair\",\"sex\":\"w\",\"data\":[]}\n");
    ASSERT_TRUE(tovira::ShopData::jsonDatas);
    EXPECT_EQ(tovira::ShopData::jsonDatas->size(), 1u);
}

TEST_F(RootView, TheBackKeyExitsOnlyOnASecondPressWithinThreeSeconds)
{
    // A key is handled before the timers of its frame, so a press in the frame in
    // which the 3000 ms disarm falls due still exits.
    enum class Second { None, At2990, AfterTheDisarm, At3100 };
    struct Case {
        const char* name;
        Second second;
        bool exits;
    };
    const Case cases[] = {
        {"once", Second::None, false},
        {"in the first frame after the disarm", Second::AfterTheDisarm, false},
        {"3100 ms apart", Second::At3100, false},
        // Last: the run ends here.
        {"2990 ms apart", Second::At2990, true},
    };
    // One launch serves all the cases, so each has to leave the exit disarmed and the toast gone
    // for the next.
    launch();
    ASSERT_TRUE(pumpUntil([&] { return guideShown(); }));
    // The time of the coming frame, computed from the frame count so that errors do not add up:
    // after 59 frames it is 1000 ms.
    const auto nextFrameAt = [&] { return static_cast<double>(driver_->frameCount + 1) * 1000.0 / 60; };
    // As a host does: the frame's time first, then its input, then its timers.
    const auto backInNextFrame = [&] {
        // The clock is set before the key so that the three-second window is measured from the
        // frame in which the press is handled.
        driver_->clock.set(nextFrameAt());
        key(rt::keys::Back);
        driver_->frame();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double pressedAt = nextFrameAt();
        backInNextFrame();
        EXPECT_TRUE(textShown(*driver_->stage, "再按一次退出"));
        EXPECT_TRUE(root_->exitArmed());
        switch (c.second) {
        case Second::None:
            // Shown for 2000 ms, then 20 frames of fading.
            driver_->frames(120 + 21);
            // 141 frames are 2350 ms, so the toast has gone while the 3000 ms window is still
            // open. The loop at the end of the case runs out the rest.
            EXPECT_FALSE(textShown(*driver_->stage, "再按一次退出"));
            break;
        case Second::At2990:
        case Second::At3100: {
            const double at = pressedAt + (c.second == Second::At2990 ? 2990 : 3100);
            // Stops at the first frame time not earlier than the target. 2990 ms is 179.4 frames,
            // so the second press comes in the 180th, 3000 ms after the first, just ahead of that
            // frame's timers. 3100 ms is 186 frames, well after the disarm.
            while (nextFrameAt() < at)
                driver_->frame();
            backInNextFrame();
            break;
        }
        case Second::AfterTheDisarm:
            while (root_->exitArmed())
                driver_->frame();
            backInNextFrame();
            EXPECT_TRUE(root_->exitArmed()) << "armed again, with a new toast";
            break;
        }
        // An exit request is not withdrawn between cases, which is why the one that exits has to
        // come last.
        EXPECT_EQ(driver_->loop.exitRequested(), c.exits);
        if (c.exits) {
            EXPECT_EQ(driver_->loop.exitCode(), 0);
        }
        while (root_->exitArmed())
            driver_->frame();
        driver_->frames(30);  // the last toast has gone
    }
}

TEST_F(RootView, MenuAndSearchKeysDoNothing)
{
    launch();
    ASSERT_TRUE(pumpUntil([&] { return guideShown(); }));
    for (const int code : {rt::keys::Menu, rt::keys::Search}) {
        EXPECT_FALSE(driver_->stage->handleKeyDown(code)) << "the platform's handling is suppressed";
        driver_->stage->handleKeyUp(code);
    }
    // A frame is run so that a toast or an armed exit caused by these keys would have had its
    // chance to appear.
    driver_->frame();
    EXPECT_FALSE(root_->exitArmed());
    EXPECT_FALSE(textShown(*driver_->stage, "再按一次退出"));
    EXPECT_FALSE(driver_->loop.exitRequested());
}

}  // namespace

namespace {

// Begins each test with a guest signed in through a real getUid. A count of 1 in these tests
// therefore means that no further guest ID was asked for, and 2 means one more.
class SignedInGuest : public RootView {
protected:
    void SetUp() override
    {
        RootView::SetUp();
        // uid 0 forces the request, while the chosen sex and the cleared flags keep the guide page
        // away.
        seedRecord({{"uid", 0}, {"sex", "w"}, {"firstUse", false}, {"isGuide", false}});
        launch();
        // The main screen is awaited as well, because raiseOnMain needs it.
        ASSERT_TRUE(pumpUntil([&] { return signedIn() && MainView::uiMain(); }));
        guest_ = uid();
        // Waits for the sign-in's own write, so that a later match in the file comes from what the
        // test itself does.
        ASSERT_TRUE(storedUntil([&](const json& r) { return r["uid"] == guest_; }));
    }
    // Searches the stage's direct children from the top down, so the uppermost alert is found if
    // there are several.
    std::shared_ptr<tovira::MyAlertWindow> alertOnStage()
    {
        for (int i = driver_->stage->numChildren() - 1; i >= 0; --i)
            if (auto a = std::dynamic_pointer_cast<tovira::MyAlertWindow>(driver_->stage->sharedChildAt(i)))
                return a;
        return nullptr;
    }
    int guest_ = 0;
};

TEST_F(SignedInGuest, SignOutAsksFirstAndOnOkBecomesANewGuestWithTheBuiltInFace)
{
    // A photo path is put in place of the built-in face, so that cancelling can be seen to keep it
    // and confirming to replace it with 0.
    App::me_info->realFace = "upload/face/7.png";
    raiseOnMain("exitLogin");
    auto alert = alertOnStage();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), "确定要注销账户吗？");
    tapOn("cancelBtn");
    EXPECT_FALSE(alertOnStage());
    // Half a second of frames would bring out a request sent in spite of the cancel.
    advance(500);
    EXPECT_EQ(count("getUid"), 1);
    EXPECT_EQ(App::me_info->realFace, "upload/face/7.png");
    EXPECT_TRUE(App::isLogin);

    (*row())["username"] = "left@example.cn";
    raiseOnMain("exitLogin");
    ASSERT_TRUE(alertOnStage());
    tapOn("okBtn");
    // No frame has run since the tap, so these checks cover what sign-out does at once: it clears
    // the face, the login flag and the row. The new ID comes later, with the server's answer.
    EXPECT_EQ(App::me_info->realFace, "0");
    EXPECT_FALSE(App::isLogin) << "until the new guest ID arrives";
    EXPECT_EQ((*row())["uid"], 0);
    EXPECT_EQ((*row())["username"], "");
    ASSERT_TRUE(pumpUntil([&] { return App::isLogin; }));
    EXPECT_EQ(count("getUid"), 2);
    EXPECT_EQ(App::loginState, App::TEMP_ACCOUNT);
    EXPECT_TRUE(storedUntil([&](const json& r) { return r["uid"] == uid() && r["username"] == ""; }));
}

TEST_F(SignedInGuest, TheMainScreensChangesAreWrittenWholeOnEachOfItsEvents)
{
    struct Case {
        const char* event;
        const char* column;
        json value;
        bool onStage;  // raised from the photo screen, which bubbles to the stage
    };
    const Case cases[] = {
        {"guideEnd", "isGuide", false, false},
        {"dressChange", "saveDress", json{{"sex", "w"}, {"hair", "whair_0002"}}, false},
        {"faceModeChanged", "facemode", 2, true},
    };
    // Gives each case its own name, note-1 to note-3, so a row written by an earlier case cannot
    // satisfy the wait.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        // Two changes in memory: the event's own and one more, both carried by its write.
        (*row())[c.column] = c.value;
        (*row())["username"] = "note-" + std::to_string(++n);
        // The temporary sprite stands in for a screen outside the main one. Its event reaches the
        // stage by bubbling, so it must be a child of the stage when it dispatches.
        if (c.onStage) {
            auto photo = std::make_shared<rt::Sprite>();
            driver_->stage->addChild(photo);
            rt::Event e(c.event, rt::Bubbles::Yes);
            photo->dispatchEvent(e);
            driver_->stage->removeChild(photo.get());
        } else {
            raiseOnMain(c.event);
        }
        EXPECT_TRUE(storedUntil([&](const json& r) {
            return r[c.column] == c.value && r["username"] == "note-" + std::to_string(n) && r["uid"] == guest_;
        }));
    }
}

TEST_F(SignedInGuest, ARejectedLoginFromTheLoginScreenKeepsTheGuestsIdForTheRun)
{
    (*row())["username"] = "someone@example.cn";
    (*row())["password"] = "mistyped";
    // Refusal clears the typed name and password but keeps the guest signed in under the same ID.
    // This differs from a refused automatic login at startup, which asks for a new guest.
    root_->loginScreen()->doLogin(false);
    ASSERT_TRUE(pumpUntil([&] { return textShown(*driver_->stage, "账户名或密码错误！"); }));
    EXPECT_EQ((*row())["username"], "");
    EXPECT_EQ((*row())["password"], "");
    ASSERT_TRUE(storedUntil([&](const json& r) { return r["username"] == "" && r["uid"] == guest_; }));
    EXPECT_EQ(storedRow()["uid"], guest_);
    EXPECT_EQ(uid(), guest_);
    EXPECT_TRUE(App::isLogin);
    EXPECT_EQ(App::loginState, App::TEMP_ACCOUNT);
    EXPECT_EQ(count("getUid"), 1);
}

TEST_F(SignedInGuest, AGuestIdThatArrivesAfterAMemberLoginIsDropped)
{
    // Registering the current guest makes it a member under the same ID, so a successful login
    // must end with guest_ again.
    ASSERT_EQ(command("register", {{"email", "late@example.cn"}, {"username", "late"}, {"passwd", "secret-2"},
                                   {"sex", "w"}, {"uid", std::to_string(guest_)}})["status"],
              "y");
    // Held until the login is accepted, however long that takes.
    fault({{"target", "getUid"}, {"mode", "delay"}, {"ms", 600000}});
    raiseOnMain("exitLogin");
    tapOn("okBtn");
    ASSERT_FALSE(App::isLogin);
    // The typed credentials go in after the sign-out's own read-back.
    settle(std::chrono::milliseconds(300));
    (*row())["username"] = "late@example.cn";
    (*row())["password"] = "secret-2";
    // Capture begins before the login so that the late reply cannot be missed. A dropped answer
    // changes no state, which leaves the log as the sign that it arrived.
    rt::LogCapture log;
    root_->loginScreen()->doLogin(false);
    ASSERT_TRUE(pumpUntil([&] { return App::loginState == App::OFFICIAL_ACCOUNT; }));
    EXPECT_FALSE(log.contains("getUid reply"));
    // Confirms that the race is really set up: the login has finished while exactly one guest
    // request is still waiting.
    ASSERT_EQ(state()["faults"]["held"], 1) << "the sign-out's guest request is held";
    release();
    ASSERT_TRUE(pumpUntil([&] { return log.contains("getUid reply"); }));  // the delayed answer has come
    // Twelve more frames let a wrongly applied guest ID show itself before the account is checked.
    advance(200);
    EXPECT_EQ(App::loginState, App::OFFICIAL_ACCOUNT);
    EXPECT_EQ(uid(), guest_);
    EXPECT_TRUE(storedUntil([&](const json& r) { return r["uid"] == guest_ && r["username"] == "late@example.cn"; }));
}

TEST_F(SignedInGuest, TheLastDressChangeIsStoredWhenTheAppEndsRightAfterIt)
{
    (*row())["saveDress"] = json{{"sex", "w"}, {"hair", "whair_0003"}};
    raiseOnMain("dressChange");
    // Both presses fall at the same virtual time, well within the exit window, and no frame runs
    // between the dress change and the close.
    key(rt::keys::Back);
    key(rt::keys::Back);
    EXPECT_TRUE(driver_->loop.exitRequested());
    closeApp();
    // Read directly and not polled: closeApp has finished the pending write, and polling would
    // need the driver it destroyed.
    EXPECT_EQ(storedRow()["saveDress"]["hair"], "whair_0003");
}

}  // namespace

namespace {

TEST_F(SignedInGuest, ALoginAcceptedOnTheLoginScreenTakesItAwayAndKeepsTheAvatar)
{
    ASSERT_EQ(command("register", {{"email", "shown@example.cn"}, {"username", "shown"}, {"passwd", "secret-3"},
                                   {"sex", "w"}, {"uid", std::to_string(guest_)}})["status"],
              "y");
    // The first load is done (the synchronisation runs again), then the main screen asks for the login screen.
    ASSERT_TRUE(pumpUntil(
        [&] { return App::motionSynchroEnabled && App::bodys["hair"] && !MainView::progressBar(); }));
    // Goes 100 ms past the avatar's enter delay, so that the entry is over before the login screen
    // covers the main one.
    advance(tovira::AvatarLoad::kEnterDelayMs + 100);
    raiseOnMain("showLogin");
    EXPECT_FALSE(MainView::uiMain()->visible());
    EXPECT_EQ(root_->loginScreen()->parent(), root_.get());
    // Kept for comparison after the login: the same object still in the map means the avatar was
    // not rebuilt.
    const auto hair = App::bodys["hair"];
    settle(std::chrono::milliseconds(200));
    (*row())["username"] = "shown@example.cn";
    (*row())["password"] = "secret-3";
    root_->loginScreen()->doLogin(false);
    ASSERT_TRUE(pumpUntil([&] { return App::loginState == App::OFFICIAL_ACCOUNT; }));
    EXPECT_FALSE(root_->loginScreen()->parent());
    EXPECT_TRUE(MainView::uiMain()->visible());
    EXPECT_EQ(App::bodys["hair"], hair) << "the avatar is not reloaded";
    EXPECT_TRUE(storedUntil([&](const json& r) { return r["uid"] == guest_ && r["username"] == "shown@example.cn"; }));
}

TEST_F(SignedInGuest, TheLoginScreensBackShowsTheMainScreenAgain)
{
    // Waits until loading is over and the progress bar has gone before the main screen is
    // exchanged for the login screen.
    ASSERT_TRUE(pumpUntil([&] { return App::motionSynchroEnabled && !MainView::progressBar(); }));
    raiseOnMain("showLogin");
    ASSERT_EQ(root_->loginScreen()->parent(), root_.get());
    tapOn("backBtn");
    EXPECT_FALSE(root_->loginScreen()->parent());
    EXPECT_TRUE(MainView::uiMain()->visible());
}

TEST_F(SignedInGuest, SignOutInTwoDFaceModePutsTheBuiltInFaceOnTheFacePlane)
{
    ASSERT_TRUE(pumpUntil(
        [&] { return App::motionSynchroEnabled && App::bodys["facePlane"] && !MainView::progressBar(); }));
    advance(tovira::AvatarLoad::kEnterDelayMs + 100);
    ASSERT_TRUE(App::currentfaceBmp);
    // Measured before sign-out, while the built-in face is still at its full size, as the base for
    // the scaled width expected below.
    const int builtIn = App::currentfaceBmp->width();
    // Set directly, without the faceModeChanged event, so that switching to the plane below is the
    // work of the sign-out.
    App::faceMode = 2;
    raiseOnMain("exitLogin");
    tapOn("okBtn");
    EXPECT_TRUE(App::bodys["facePlane"]->visible());
    EXPECT_FALSE(App::bodys["face"]->visible());
    // In this mode the face bitmap is scaled to 0.8 and the width is cut to a whole number: 256
    // would give 204.8 and so 204.
    EXPECT_EQ(App::currentfaceBmp->width(), static_cast<int>(builtIn * 0.8));
}

}  // namespace
