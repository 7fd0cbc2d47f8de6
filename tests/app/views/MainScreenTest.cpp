/*
 * Drives the main screen and its shop through real taps and direct calls, then checks what the
 * user would see, which events are raised and which list requests go out. A loopback HTTP server
 * answers those requests on its own side and records them, while the test pumps the loop so that
 * the answers reach the views. The shared state lives in statics such as App, MainView and
 * ShopData, so a test sets the user, sex and catalogue before it builds the screen or opens a tab,
 * and teardown clears the screen and the catalogue. The later fixture adds a worn outfit and a
 * catalogue for the strip tests. Two helpers, the snapshot and the whole-pixel rounding, are
 * tested without building a screen.
 */
#include "tests/app/views/ViewsFixture.h"

#include "app/ambrook/events/ParamEvent.h"
#include "app/utils/MyMatrixUtils.h"
#include "app/views/UIMain.h"
#include "app/views/caption/MyTextField.h"
#include "app/views/comp/PrograssLoading.h"
#include "app/views/comp/UIOptionBtn.h"
#include "app/views/comp/UISexChange.h"
#include "app/views/comp/UITouchArea.h"
#include "app/views/shop/UIShop.h"
#include "app/views/shop/UIShareIconContainer.h"
#include "app/views/shop/UIShopGrid.h"
#include "app/views/shop/UIShopGridContainer.h"
#include "app/views/shop/UIShopLabelContainer.h"
#include "app/data/ShopData.h"
#include "app/vo/RoleVO.h"
#include "runtime/display/TextField.h"
#include "runtime/media/ImageCodec.h"

#include "tests/runtime/io/LoopPump.h"
#include "tests/runtime/io/LoopbackServer.h"

#include "runtime/display/BitmapData.h"
#include "runtime/display/MovieClip.h"
#include "runtime/io/HttpClient.h"
#include "runtime/media/Image.h"
#include "runtime/scene3d/Scene.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace tovira::testing {
namespace {

using Fields = std::map<std::string, std::string>;

// The main screen on the stage, its shop's list requests answered by a
// loopback server that records them; the first answer of a command can be
// held back until the test lets it go.
class MainScreenTest : public ViewsTest {
protected:
    // The route is registered before the server starts, and the site root is taken from the server
    // once it runs. The HTTP client is tied to the driver's loop, so answers are handled only
    // while a test pumps that loop.
    void SetUp() override
    {
        ViewsTest::SetUp();
        // The single group of the pattern captures the command, so a POST to /App/onSelectMakes is
        // recorded under "onSelectMakes" together with its form fields.
        peer.server().Post(R"(/App/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
            const Fields fields = rt::test::formFields(req);
            std::unique_lock lock(mutex);
            // Recording comes before the possible wait, so a test can see that the held request
            // has arrived although it has no answer yet.
            seen.push_back({req.matches[1], fields});
            // The size is 1 only for the very first request. Waiting on the condition variable
            // gives up the mutex, which lets a second request be recorded and answered while the
            // first one is still held.
            if (holdFirst && seen.size() == 1)
                released.wait(lock, [this] { return !holdFirst; });
            res.status = failing ? 500 : 200;
            res.set_content(R"({"status":"y","info":"","data":[]})", "text/html");
        });
        peer.start();
        App::settings.siteRoot = peer.url("/");
        App::http = std::make_shared<rt::HttpClient>(driver.loop);
        setRecord(false);
    }
    // Release comes first: a handler still waiting for its turn has to be let go before the server
    // is stopped. The screen is reset before the HTTP client is dropped, and the base fixture goes
    // last because it was set up first.
    void TearDown() override
    {
        release();
        MainView::reset();
        App::http.reset();
        peer.stop();
        ViewsTest::TearDown();
    }

    // Builds the screen through MainView, so the tests and the static MainView functions work on
    // the same object. State that the screen reads while it is built must be set before this call.
    std::shared_ptr<UIMain> mainScreen()
    {
        MainView::addMainUI();
        return MainView::uiMain();
    }

    // Pumps the loop until the shop has this many list requests without an answer.
    void awaitInFlight(std::size_t n)
    {
        // The local pointer keeps the screen alive while the loop is pumped. An ASSERT in this
        // helper leaves the helper only; the calling test goes on with its own checks.
        auto main = MainView::uiMain();
        ASSERT_TRUE(main);
        ASSERT_TRUE(rt::test::pumpUntil(driver.loop, [&] { return main->shop().requestsInFlight() == n; }));
    }
    void release()
    {
        {
            // The flag changes under the mutex so that a handler about to wait cannot miss the
            // change. The lock ends before the notification, so the woken handler can take the
            // mutex at once.
            std::lock_guard lock(mutex);
            holdFirst = false;
        }
        released.notify_all();
    }
    // Hands out a copy made under the lock, so a test can compare it while the server goes on
    // recording.
    std::vector<std::pair<std::string, Fields>> requests()
    {
        std::lock_guard lock(mutex);
        return seen;
    }

    // A tap on the tab of a code in the unscrolled strip (shop at 700, tabs at 8, row at 5).
    void tapTab(int code) { tapAt(5 + (code - 2) * 126 + 60, 700 + 8 + 35); }

    static bool shown(const rt::DisplayObject& o) { return o.visible(); }

    rt::test::LoopbackServer peer;
    // Guards the record of requests and the hold flag, which the server's handler and the test
    // both touch.
    std::mutex mutex;
    std::condition_variable released;
    // Pairs of command and form fields, in order of arrival.
    std::vector<std::pair<std::string, Fields>> seen;
    // Has to be set before the first request goes out, because only that request is ever held.
    bool holdFirst = false;
    // Turns the status of an answer into 500 while the body stays the same.
    bool failing = false;
};

// --- shop and its tab strip ------------------------------------------------------

TEST_F(MainScreenTest, TabStripHoldsThirteenNamedTabsAndShowsTheSelectedOneInTheTheme)
{
    auto main = mainScreen();
    UIShop& shop = main->shop();
    EXPECT_EQ(shop.y(), 700);
    UIShopLabelContainer& tabs = shop.labelContainer();
    // Codes 2 to 14 make thirteen tabs at a pitch of 126: code 2 sits at 0 and code 14 at 12 * 126
    // = 1512. The icon's frame number is the code itself.
    for (int code = 2; code <= 14; ++code) {
        rt::MovieClip* tab = tabs.tab(code);
        ASSERT_NE(tab, nullptr) << code;
        EXPECT_EQ(tab->name(), "tab" + std::to_string(code));
        EXPECT_EQ(tab->x(), (code - 2) * 126);
        EXPECT_EQ(tab->child<rt::MovieClip>("icon")->currentFrame(), code);
    }
    // Code 1 lies below the first tab and gives null rather than a neighbour.
    EXPECT_EQ(tabs.tab(1), nullptr);

    shop.showShop(UIShopLabelContainer::TOVIRA);
    // Thirteen slots of 126 take 1638 units, so with the row at -1000 the last slot ends at 638
    // and the selected tab is in view.
    EXPECT_EQ(tabs.itemContainer()->x(), -1000);
    EXPECT_EQ(tabs.tab(14)->currentFrame(), 2);
    EXPECT_EQ(tabs.tab(2)->currentFrame(), 1);
    // Setting the sex alone repaints nothing; changeUI applies it. Frames 1 and 2 are the plain
    // and selected looks before the change, 3 and 4 the same pair for "m".
    App::sex = "m";
    shop.changeUI();
    EXPECT_EQ(tabs.tab(14)->currentFrame(), 4);
    EXPECT_EQ(tabs.tab(3)->currentFrame(), 3);
    EXPECT_EQ(shop.y(), 700) << "the shop keeps its place whatever its row adds to its bounds";
}

TEST_F(MainScreenTest, PhotoTabOpenedByATabRaisesItsEventsInTheOtherOrderThanTheReset)
{
    auto main = mainScreen();
    UIShop& shop = main->shop();
    EventRecorder events(shop, {"shopTypeChanged", "getPhoto", "motionMode", "normalMode"});

    tapTab(UIShopLabelContainer::HAIR);
    EXPECT_EQ(shop.labelType(), 3);
    EXPECT_EQ(shop.shopType, "hair");
    tapTab(UIShopLabelContainer::PHOTO);
    EXPECT_EQ(shop.labelType(), 2);
    // The first entry comes from the hair tap and the other two from the photo tap. take() also
    // empties the recorder, so the next check sees only what doDefaultType raises, with the same
    // two events swapped.
    EXPECT_EQ(events.take(), (std::vector<std::string>{"shopTypeChanged", "shopTypeChanged", "getPhoto"}));
    shop.doDefaultType();
    EXPECT_EQ(events.take(), (std::vector<std::string>{"getPhoto", "shopTypeChanged"}));
    shop.showShop(UIShopLabelContainer::TEXT);
    shop.showShop(UIShopLabelContainer::SHARE);
    shop.showShop(UIShopLabelContainer::TOVIRA);
    // Each opening adds a pair: the text tab asks for motion mode, the share and GIF tabs for
    // normal mode.
    EXPECT_EQ(events.take(), (std::vector<std::string>{"shopTypeChanged", "motionMode", "shopTypeChanged", "normalMode",
                                                       "shopTypeChanged", "normalMode"}));

    // While the guide runs the tabs refuse taps.
    setRecord(true);
    tapTab(UIShopLabelContainer::FACE);
    // Still 14 from the last showShop call, so the refused tap has neither changed the tab nor
    // raised an event.
    EXPECT_EQ(shop.labelType(), 14);
    EXPECT_TRUE(events.take().empty());
}

TEST_F(MainScreenTest, PhotoListIsAskedForTheSignedInUserUnderTheOverlay)
{
    App::isLogin = true;
    // This value goes out as the "type" field of the photo request, as the text "2".
    App::faceMode = 2;
    auto main = mainScreen();
    main->init();
    // Checked before the loop is pumped, since the answer that takes the overlay away is handled
    // there.
    ASSERT_NE(MainView::progressBar(), nullptr);
    awaitInFlight(0);
    const auto r = requests();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].first, "onSelectPhotoShow");
    EXPECT_EQ(r[0].second, (Fields{{"uid", "7"}, {"limit", "10"}, {"p", "1"}, {"type", "2"}}));
    EXPECT_EQ(MainView::progressBar(), nullptr) << "the answer removes the overlay";

    main->shop().showShop(UIShopLabelContainer::TOVIRA);
    awaitInFlight(0);
    EXPECT_EQ(requests()[1].first, "onSelectMakes");
    // The whole map is compared, so an extra field would fail as well: this list asks for 12
    // entries instead of 10 and sends no "type".
    EXPECT_EQ(requests()[1].second, (Fields{{"uid", "7"}, {"limit", "12"}, {"p", "1"}}));
}

TEST_F(MainScreenTest, OnlyTheAnswerOfTheLatestOpeningOfTheOpenTabIsUsed)
{
    App::isLogin = true;
    holdFirst = true;
    auto main = mainScreen();
    main->init();  // the answer to this opening is held back ...
    // Waits until the server holds the first request. Without this the second one might arrive
    // first and be the one held back.
    ASSERT_TRUE(rt::test::pumpUntil(driver.loop, [&] { return requests().size() == 1; }));
    main->init();  // ... while this one is answered
    // Two requests are out; when the count falls to 1 the later one has been answered and the held
    // one is still open.
    awaitInFlight(1);
    EXPECT_EQ(MainView::progressBar(), nullptr);

    // Other work shows the overlay; the late answer of the first opening must leave it alone.
    MainView::addProgressBar();
    // Letting the old answer through brings the count to 0. The overlay put up just before must
    // survive it, because that answer belongs to an opening that has been replaced.
    release();
    awaitInFlight(0);
    EXPECT_NE(MainView::progressBar(), nullptr);
}

TEST_F(MainScreenTest, FaceListWithoutAnAnswerDoesNotLockTheScreen)
{
    App::isLogin = true;
    // The list answer is now a 500, and the overlay must go away just as it does after a good
    // answer.
    failing = true;
    auto main = mainScreen();
    main->init();
    ASSERT_NE(MainView::progressBar(), nullptr);
    awaitInFlight(0);
    EXPECT_EQ(MainView::progressBar(), nullptr);
}

TEST_F(MainScreenTest, GifTabAsksAGuestToSignInThroughTheMainScreen)
{
    auto main = mainScreen();
    EventRecorder events(*main, {"showLogin"});
    main->shop().showShop(UIShopLabelContainer::TOVIRA);
    auto* prompt = main->shop().content().getChildByName("BtnShopLogins");
    ASSERT_NE(prompt, nullptr);
    const rt::Rect r = prompt->getBounds(driver.stage.get());
    // The prompt is centred on the 640-unit design width, hence 320.
    EXPECT_NEAR(r.x + r.width / 2, 320, 1e-6);
    tapAt(r.x + r.width / 2, r.y + r.height / 2);
    // The prompt lives inside the shop, yet the event is heard on the main screen, so the shop's
    // request is passed up.
    EXPECT_EQ(events.take(), std::vector<std::string>{"showLogin"});
    EXPECT_TRUE(requests().empty());
}

TEST_F(MainScreenTest, CatalogueTabRemovesAnOverlayOthersShowedButNotOneALoadHolds)
{
    auto main = mainScreen();
    MainView::addProgressBar();
    main->shop().showShop(UIShopLabelContainer::SUIT);
    EXPECT_EQ(MainView::progressBar(), nullptr);
    EXPECT_EQ(main->shop().shopType, "suit");

    // The previous step left no overlay, so the one found after the next opening is due to the
    // hold. A plain addProgressBar would have been cleared, as the suit tab showed.
    MainView::holdProgressBar(true);
    main->shop().showShop(UIShopLabelContainer::HAIR);
    EXPECT_NE(MainView::progressBar(), nullptr);
    // The hold is shared state of MainView, so it is given back before the test ends.
    MainView::holdProgressBar(false);
}

// --- the main screen's buttons -------------------------------------------------

struct ButtonCase {
    // Becomes the last part of the test's name, so it has to be unique and made of letters, digits
    // or underscores.
    const char* name;
    bool signedIn;
    // The way the tab is opened matters: a guest who taps the photo tab sees the photo button, but
    // a guest who arrives there through init does not.
    enum How { TabTap, ShowShop, Init } how;
    // Not used for Init, which picks the tab itself.
    int code;
    // The expected visibility of the photo, save and delete buttons, in that order.
    bool photo, generate, remove;
};

class MainScreenButtons : public MainScreenTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(MainScreenButtons, FollowTheOpenTabAndTheSignIn)
{
    const ButtonCase& c = GetParam();
    // Set before the screen exists, because opening a tab decides the buttons from the sign-in.
    App::isLogin = c.signedIn;
    auto main = mainScreen();
    if (c.how == ButtonCase::TabTap)
        tapTab(c.code);
    else if (c.how == ButtonCase::ShowShop)
        main->shop().showShop(c.code);
    else
        main->init();
    EXPECT_EQ(shown(main->photoBtn()), c.photo);
    EXPECT_EQ(shown(main->saveToviraBtn()), c.generate);
    EXPECT_EQ(shown(main->deleteBtn()), c.remove);
}

// Delete is expected for a member on tabs 2 and 14, save for a member on tab 14, and neither for a
// guest. Tabs 3 and 13 show none of the three buttons even to a member.
INSTANTIATE_TEST_SUITE_P(
    Tabs, MainScreenButtons,
    ::testing::Values(ButtonCase{"GuestPhotoTabFromTheStrip", false, ButtonCase::TabTap, 2, true, false, false},
                      ButtonCase{"GuestPhotoTabByInit", false, ButtonCase::Init, 2, false, false, false},
                      ButtonCase{"GuestGifTab", false, ButtonCase::ShowShop, 14, false, false, false},
                      ButtonCase{"MemberPhotoTab", true, ButtonCase::TabTap, 2, true, false, true},
                      ButtonCase{"MemberPhotoTabByInit", true, ButtonCase::Init, 2, true, false, true},
                      ButtonCase{"MemberGifTab", true, ButtonCase::ShowShop, 14, false, true, true},
                      ButtonCase{"MemberHairTab", true, ButtonCase::TabTap, 3, false, false, false},
                      ButtonCase{"MemberShareTab", true, ButtonCase::ShowShop, 13, false, false, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(MainScreenTest, DeleteActsOnItsDelayedClickOnlyOnTheTabOpenAtTheTap)
{
    App::isLogin = true;
    auto main = mainScreen();
    UIShop& shop = main->shop();
    shop.showShop(UIShopLabelContainer::TOVIRA);
    ASSERT_TRUE(shown(main->deleteBtn()));
    tapAt(570, 630);
    EXPECT_TRUE(shown(main->deleteBtn())) << "nothing happens before the click";
    // Long enough to outlast the 400 ms delay, after which the click acts and hides the button.
    driver.frames(25);
    EXPECT_FALSE(shown(main->deleteBtn()));
    shop.showShop(UIShopLabelContainer::TOVIRA);
    EXPECT_TRUE(shown(main->deleteBtn())) << "opening the tab again shows it again";

    // A tab opened within the 400 ms: the tap is void.
    shop.showShop(UIShopLabelContainer::PHOTO);
    awaitInFlight(0);  // the list answer takes the photo tab's overlay away
    ASSERT_EQ(MainView::progressBar(), nullptr);
    tapAt(570, 630);
    // Six frames stay within the delay, so the tab changes while the click is still pending. The
    // 25 frames that follow would have let it fire. The GIF tab shows the same button, so a click
    // acting on the wrong tab would be seen as the button vanishing.
    driver.frames(6);
    shop.showShop(UIShopLabelContainer::TOVIRA);
    driver.frames(25);
    EXPECT_TRUE(shown(main->deleteBtn()));
}

// --- tap zones -------------------------------------------------------------------

TEST_F(MainScreenTest, TapZonesOpenTheirTabsUnlessTheGuideRunsOrTheTextTabSwitchedThemOff)
{
    auto main = mainScreen();
    UIShop& shop = main->shop();
    struct Zone {
        double y;
        int code;
    };
    // Each pass starts from the hair tab, so the new code can only come from the tap. Only the
    // height differs; x = 320 is the middle of the screen.
    for (const Zone& z : {Zone{200, 2}, Zone{390, 6}, Zone{509, 8}, Zone{614, 9}}) {
        shop.showShop(UIShopLabelContainer::HAIR);
        tapAt(320, z.y);
        EXPECT_EQ(shop.labelType(), z.code) << "zone at " << z.y;
    }

    // Opening another tab does not undo what the text tab did to the zones; the share tab does.
    shop.showShop(UIShopLabelContainer::TEXT);
    shop.showShop(UIShopLabelContainer::HAIR);
    tapAt(320, 200);
    EXPECT_EQ(shop.labelType(), 3) << "off after the text tab, also on another tab";
    shop.showShop(UIShopLabelContainer::SHARE);
    tapAt(320, 200);
    EXPECT_EQ(shop.labelType(), 2) << "on again after the share tab";

    // The share tab has just switched the zones on, so the refusal that follows comes from the
    // guide alone.
    setRecord(true);
    shop.showShop(UIShopLabelContainer::HAIR);
    tapAt(320, 200);
    EXPECT_EQ(shop.labelType(), 3) << "nothing while the guide runs";
}

// --- sex toggle -------------------------------------------------------------------

TEST_F(MainScreenTest, SexChangeSavesTheNewDressOfASignedInUserAfterRaisingSexChange)
{
    for (const bool signedIn : {true, false}) {
        // The second pass would otherwise start with what the first one left behind: sex "m", the
        // changed dress and the saved record.
        setRecord(false);
        App::sex = "w";
        App::isLogin = signedIn;
        App::me_info = std::make_shared<RoleVO>(RoleVO{.sex = "w", .hair = "whair_0002", .face = "wface_0001",
                                                       .body = "wbody_0001", .realFace = "http://faces/1.png"});
        auto main = mainScreen();
        main->shop().showShop(UIShopLabelContainer::TOVIRA);
        // These three values are the opposite of what is checked after the tap, so each check
        // proves a change.
        main->saveToviraBtn().setVisible(true);
        main->optionBtn().setVisible(false);
        App::bodyRotationEnabled = false;
        EventRecorder events(*main, {"sexChange", "dressChange"});
        // What the sex change does inside the event: the new sex and its default dress.
        auto change = main->on("sexChange", [](rt::Event&) {
            App::sex = "m";
            // The save has to read this new dress and not the old one, so it must happen after the
            // event's handlers have run. Two values differ from what is saved: "glasses_0000"
            // becomes "mglasses_0000" and "mmocy_a000" becomes "mmocy_000".
            App::me_info = std::make_shared<RoleVO>(RoleVO{.sex = "m", .hair = "mhair_0001", .face = "mface_0001",
                                                           .glasses = "glasses_0000", .yifu = "0", .kuzi = "0",
                                                           .suit = "msuit_0000", .shoe = "mshoe_0000",
                                                           .motion = "mmocy_a000", .realFace = "http://faces/1.png"});
        });
        tapAt(50, 50);
        driver.frames(8);
        // A guest's sex change is announced but no dress is saved, so there is no "dressChange"
        // and the saved entry stays null.
        EXPECT_EQ(events.take(), signedIn ? (std::vector<std::string>{"sexChange", "dressChange"})
                                          : std::vector<std::string>{"sexChange"});
        EXPECT_TRUE(shown(main->optionBtn()));
        EXPECT_FALSE(shown(main->saveToviraBtn()));
        EXPECT_TRUE(App::bodyRotationEnabled);
        EXPECT_EQ(main->shop().shopType, "");
        const nlohmann::json saved = (*DataBaseOperator::recordDatas)[0]["saveDress"];
        if (signedIn) {
            EXPECT_EQ(saved["sex"], "m");
            EXPECT_EQ(saved["glasses"], "mglasses_0000");
            EXPECT_EQ(saved["motion"], "mmocy_000");
            EXPECT_EQ(saved["realFace"], "http://faces/1.png");
            // The new dress names no body, and that is saved as null rather than left out. The
            // record is const here, so reading the key does not add it to the size checked next.
            EXPECT_TRUE(saved["body"].is_null());
            EXPECT_EQ(saved.size(), 11u);
        } else {
            EXPECT_TRUE(saved.is_null());
        }
        // Each pass needs a fresh screen, since the statics of MainView would carry this one over.
        MainView::reset();
    }
}

TEST_F(MainScreenTest, ReThemeReopensThePhotoTabAndColoursTheThreeDScene)
{
    // The scene has to exist before changeUI runs, because the theme colour is applied to it as
    // well as to the stage.
    App::scene = std::make_shared<rt::Scene>();
    auto main = mainScreen();
    // Starts away from the photo tab, so code 2 afterwards shows that the re-theme reopened it.
    main->shop().showShop(UIShopLabelContainer::SUIT);
    App::isInMotion = true;
    App::sex = "m";
    main->changeUI();
    EXPECT_EQ(main->shop().labelType(), 2);
    EXPECT_EQ(main->shop().labelContainer().tab(2)->currentFrame(), 4);
    EXPECT_FALSE(App::isInMotion);
    EXPECT_TRUE(App::bodyRotationEnabled);
    EXPECT_EQ(driver.stage->color(), 0xABECEDu);
    // 0xABECED splits into 171, 236 and 237. The scene keeps each channel between 0 and 1, about
    // 0.67 for 171, hence the factor 255 and a tolerance.
    EXPECT_NEAR(App::scene->clearColor().r * 255, 171, 1e-3);
    EXPECT_NEAR(App::scene->clearColor().g * 255, 236, 1e-3);
    EXPECT_NEAR(App::scene->clearColor().b * 255, 237, 1e-3);
}

// --- snapshot share -----------------------------------------------------------------

rt::Image flatFrame(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    rt::Image image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Four bytes per pixel in the order red, green, blue, alpha; 255 makes the pixel
            // opaque.
            std::uint8_t* p = image.pixel(x, y);
            p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
        }
    return image;
}

TEST_F(MainScreenTest, SnapshotIsTheFrameAtTheDesignWidthWithTheCaptionWhereTheScreenShowsIt)
{
    struct Case {
        const char* name;
        int viewportW, viewportH;
        // Margins of the design area in design units, on each side. The wide case shows 640 + 2 *
        // 80 = 800 units across its width.
        double offsetX, offsetY;
        int wantW;
    };
    // For the width 1077, 640 / 1077 * 1077 may come out a hair under 640, and cutting off the
    // fraction would then lose a column.
    for (const Case& c : {Case{"tall screen", 480, 600, 0, 53.333333333333336, 640},
                          Case{"awkward width", 1077, 1212, 0, 40, 640},
                          Case{"wide screen", 900, 675, 80, 0, 640}}) {
        App::OFFSETX = c.offsetX;
        App::OFFSETY = c.offsetY;
        rt::Sprite caption;
        // The caption is still empty, so the centre pixel must be the plain frame colour, fully
        // opaque.
        auto empty = UIMain::snapshot(flatFrame(c.viewportW, c.viewportH, 171, 236, 237), caption);
        ASSERT_TRUE(empty) << c.name;
        EXPECT_EQ(empty->width(), c.wantW) << c.name;
        EXPECT_FALSE(empty->transparent());
        EXPECT_EQ(empty->getPixel32(320, empty->height() / 2), 0xFFABECEDu) << c.name << ": the frame alone";

        // A black 20-unit square of the caption at design (300, 100).
        auto square = std::make_shared<rt::Sprite>();
        square->graphics().beginFill(0x000000, 1);
        square->graphics().drawRect(300, 100, 20, 20);
        square->graphics().endFill();
        caption.addChild(square);
        auto withCaption = UIMain::snapshot(flatFrame(c.viewportW, c.viewportH, 171, 236, 237), caption);
        // Pixels per design unit in the result. The tall case has no side margin, so f is 1; in
        // the wide case f = 640 / 800 = 0.8 and the square's centre (310, 110) lands at (390 *
        // 0.8, 110 * 0.8) = (312, 88).
        const double f = 640 / (640 + 2 * c.offsetX);
        const int cx = static_cast<int>((310 + c.offsetX) * f);
        const int cy = static_cast<int>((110 + c.offsetY) * f);
        EXPECT_EQ(withCaption->getPixel32(cx, cy), 0xFF000000u) << c.name;
        // The square reaches 10 units from its centre, so 15 units to the right is frame again. In
        // the wide case that is 12 pixels against a half width of 8.
        EXPECT_EQ(withCaption->getPixel32(cx + static_cast<int>(15 * f), cy), 0xFFABECEDu) << c.name;
    }
    // A frame without pixels gives null instead of an empty bitmap.
    EXPECT_EQ(UIMain::snapshot(rt::Image(), rt::Sprite()), nullptr);
}

TEST(WholePixelsTest, DropsTheFractionButKeepsProductsThatAreWholeUpToNoise)
{
    struct Case {
        double v;
        int want;
    };
    // The division and multiplication by 1077 or 1162 may miss 640 by rounding noise, which must
    // still count as 640. 639.9 is a real fraction and drops to 639, so the tolerance has to stay
    // well below 0.1.
    for (const Case& c : {Case{409.6, 409}, Case{640.0 / 1077 * 1077, 640}, Case{640.0 / 1162 * 1162, 640},
                          Case{639.9, 639}, Case{0.5, 0}, Case{1, 1}})
        EXPECT_EQ(MyMatrixUtils::wholePixels(c.v), c.want) << c.v;
}

TEST_F(MainScreenTest, SecondShareBeforeTheDrawingOnlyChangesTheTarget)
{
    App::scene = std::make_shared<rt::Scene>();
    auto main = mainScreen();
    // Tests for the presence of a target, not its value: 0 is a valid target too.
    EXPECT_FALSE(main->pendingShare());
    // Both events are raised with no frame between them, so the first share is still pending when
    // the second arrives and replaces 0 by 1.
    for (int target : {0, 1}) {
        ParamEvent share("Share", {{"type", target}});
        main->shop().dispatchEvent(share);
    }
    EXPECT_EQ(main->pendingShare(), 1);
}


// --- catalogue and share strips ---------------------------------------------------

// A catalogue item as the catalogue lists it (numbers as texts).
nlohmann::json item(const std::string& type, const std::string& name, const std::string& bigtype,
                    const std::string& title = "", const std::string& src = "")
{
    // The id "3" is read by a cell as 3, while "x9" is not a number and gives a create_time of 0.
    return {{"id", "3"}, {"create_time", "x9"}, {"type", type}, {"level", "1"}, {"body", ""}, {"prices", "0"},
            {"src", src}, {"name", name}, {"bz_click", ""}, {"title", title}, {"bigtype", bigtype}, {"word", ""}};
}

class ShopStripTest : public MainScreenTest {
protected:
    void SetUp() override
    {
        MainScreenTest::SetUp();
        App::me_info = std::make_shared<RoleVO>(RoleVO{.sex = "w", .hair = "whair_0002", .face = "wface_0001",
                                                        .glasses = "wglasses_0002", .yifu = "0", .kuzi = "0",
                                                        .suit = "wsuit_0000", .shoe = "wshoe_0000",
                                                        .motion = "wmocy_a000", .bg = "bg_0001"});
    }
    void TearDown() override
    {
        // The catalogue is static, so it is dropped here to keep it from the next test.
        ShopData::jsonDatas.reset();
        MainScreenTest::TearDown();
    }
    // Replaces the whole catalogue with two lines of one type. The line for "m" holds a single
    // other item, so choosing the wrong sex would change the cells a test sees.
    static void catalogue(const std::string& type, nlohmann::json data)
    {
        ShopData::jsonDatas = std::vector<nlohmann::json>{
            {{"type", type}, {"sex", "m"}, {"data", nlohmann::json::array({item("m" + type, "m_other", "model")})}},
            {{"type", type}, {"sex", "w"}, {"data", std::move(data)}}};
    }
    // The centre of catalogue cell i in the unscrolled strip.
    void tapCell(int i) { tapAt(5 + 134.4 * i + 67, 700 + 92 + 67); }
    // Call it with a catalogue tab open; the reference points into the grid the shop holds at that
    // moment.
    UIShopGridContainer& grid()
    {
        UIShopGridContainer* g = MainView::uiMain()->shop().grid();
        EXPECT_NE(g, nullptr);
        return *g;
    }
};

TEST_F(ShopStripTest, StripHoldsEveryItemThenTheComingSoonCellWithTheLastWornMatchSelected)
{
    catalogue("hair", nlohmann::json::array({item("whair", "whair_0001", "model"), item("whair", "whair_0002", "model"),
                                             item("wface", "whair_0002", "model"), item("whair", "whair_0002", "model", "B")}));
    auto main = mainScreen();
    main->shop().showShop(UIShopLabelContainer::HAIR);
    UIShopGridContainer& strip = grid();
    // The face item gets a cell too: the line's items are not filtered by their own type, which
    // matters only for the worn match.
    ASSERT_EQ(strip.cells().size(), 4U);
    EXPECT_EQ(strip.selectedIndex(), 3);  // the later match; a face item never matches the hair
    EXPECT_EQ(strip.cells()[0]->name(), "whair_0001");
    EXPECT_EQ(strip.cells()[3]->id(), 3);
    EXPECT_EQ(strip.cells()[3]->create_time(), 0);
    EXPECT_EQ(strip.cells()[3]->frame().currentFrame(), 2);
    EXPECT_EQ(strip.cells()[0]->frame().currentFrame(), 1);
    rt::Sprite* row = strip.itemContainer();
    // Four cells and the coming-soon cell, which follows at 4 * 134.4 = 537.6.
    ASSERT_EQ(row->numChildren(), 5);
    EXPECT_EQ(row->childAt(4)->name(), "comingSoon");
    EXPECT_NEAR(row->childAt(4)->x(), 4 * 134.4, 1e-9);
    EXPECT_NEAR(strip.cells()[1]->x(), 134.4, 1e-9);

    EventRecorder taps(strip, {"gridSelected"});
    tapCell(4);  // coming soon
    EXPECT_TRUE(taps.take().empty());
    EXPECT_EQ(strip.selectedIndex(), 3);
}

TEST_F(ShopStripTest, AMissingLineOrAnEmptyListShowsTheComingSoonCellAlone)
{
    // Two ways to have nothing to show: first the catalogue has only a hair line, then it has a
    // glasses line with an empty list.
    for (const bool hasLine : {false, true}) {
        SCOPED_TRACE(hasLine);
        if (hasLine)
            catalogue("glasses", nlohmann::json::array());
        else
            catalogue("hair", nlohmann::json::array({item("whair", "whair_0001", "model")}));
        auto main = mainScreen();
        main->shop().showShop(UIShopLabelContainer::GLASSES);
        EXPECT_TRUE(grid().cells().empty());
        ASSERT_EQ(grid().itemContainer()->numChildren(), 1);
        EXPECT_EQ(grid().itemContainer()->childAt(0)->name(), "comingSoon");
    }
}

TEST_F(ShopStripTest, MotionCellsShowTheirTitlesOnlyWhenTheListHoldsTheWornMotion)
{
    for (const std::string worn : {"wmocy_a000", "wmocy_zzzz"}) {
        SCOPED_TRACE(worn);
        App::me_info->motion = worn;
        catalogue("mocy", nlohmann::json::array({item("wmocy", "wmocy_a000", "motion", "站立"),
                                                 item("wmocy", "wmocy_b001", "motion", "一起跳舞")}));
        auto main = mainScreen();
        main->shop().showShop(UIShopLabelContainer::MOTION);
        const bool holds = worn == "wmocy_a000";
        for (const auto& cell : grid().cells()) {
            auto* title = cell->frame().child<rt::TextField>("titleTxt");
            ASSERT_NE(title, nullptr);
            // The titles go on or off for the whole strip, depending on whether one listed item is
            // the worn motion. The text is filled in either way.
            EXPECT_EQ(title->visible(), holds);
            EXPECT_EQ(title->text(), cell->title());
        }
        EXPECT_EQ(grid().selectedIndex(), holds ? 0 : -1);
    }
}

// The dispatcher ignores the "bo" pair, so these choices show the shop's own rules alone.
struct TapCase {
    const char* name;
    const char* bigtype;
    const char* code;
    // False only for the worn suit: tapping it again leaves the index at -1. The worn hair,
    // glasses and background stay selected.
    bool staysSelected;
};

TEST_F(ShopStripTest, ATapSelectsTheCellAndTheWornItemChosenAgainLeavesNoneSelectedExceptHairAndFace)
{
    const TapCase cases[] = {
        {"worn suit", "model", "wbody_0001", false},  // App::me_info->suit
        {"worn hair", "model", "wbody_0002", true},   // App::me_info->hair
        {"other model", "model", "wbody_0009", true},
        {"worn glasses, hidden", "glasses", "wbody_0003", true},
        {"worn background, hidden", "background", "wbody_0004", true},
    };
    for (const TapCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Four different codes, so a tapped item matches at most one worn slot, and "wbody_0009"
        // matches none.
        App::me_info->suit = "wbody_0001";
        App::me_info->hair = "wbody_0002";
        App::me_info->glasses = "wbody_0003";
        App::me_info->bg = "wbody_0004";
        catalogue("hair", nlohmann::json::array({item("xx", "wbody_0000", "model"), item("xx", c.code, c.bigtype, "T")}));
        auto main = mainScreen();
        main->shop().showShop(UIShopLabelContainer::HAIR);
        std::vector<nlohmann::json> taps;
        // The handler writes into the vector by reference. Being declared later, the connection is
        // destroyed first at the end of each pass.
        rt::ScopedConnection heard =
            grid().on("gridSelected", [&](rt::Event& e) { taps.push_back(static_cast<ParamEvent&>(e).param()); });
        tapCell(1);
        ASSERT_EQ(taps.size(), 1U);
        // The event carries the item's name as "code" and its title as "word".
        EXPECT_EQ(taps[0], (nlohmann::json{{"bigtype", c.bigtype}, {"code", c.code}, {"word", "T"}}));
        EXPECT_EQ(grid().selectedIndex(), c.staysSelected ? 1 : -1);
    }
}

TEST_F(ShopStripTest, ANewMotionBecomesTheCaptionAndTheWornOneChosenAgainEndsIt)
{
    App::me_info->motion = "wbody_0005";
    catalogue("mocy", nlohmann::json::array({item("wmocy", "wbody_0006", "motion", "一起跳舞"),
                                             item("wmocy", "wbody_0005", "motion", "站立")}));
    auto main = mainScreen();
    UIShop& shop = main->shop();
    shop.showShop(UIShopLabelContainer::MOTION);
    // Switched on so that the tap can be seen to switch it off.
    App::bodyRotationEnabled = true;
    tapCell(0);
    EXPECT_EQ(shop.myWords, "一起跳舞");
    EXPECT_EQ(main->mtf->text(), "一起跳舞");
    EXPECT_TRUE(App::isInMotion);
    EXPECT_FALSE(App::bodyRotationEnabled);
    EXPECT_EQ(grid().selectedIndex(), 0);

    // The worn motion is still "wbody_0005" after the first tap, so cell 1 counts as the worn one
    // chosen again and ends the motion.
    tapCell(1);
    EXPECT_EQ(shop.myWords, "");
    EXPECT_EQ(main->mtf->text(), "");
    EXPECT_FALSE(App::isInMotion);
    EXPECT_TRUE(App::bodyRotationEnabled);
    EXPECT_EQ(grid().selectedIndex(), -1);

    // While the guide runs the title is not the caption.
    setRecord(true);
    // The motion itself still starts during the guide; only the caption stays empty.
    tapCell(0);
    EXPECT_EQ(shop.myWords, "");
    EXPECT_TRUE(App::isInMotion);
}

TEST_F(ShopStripTest, AChoiceWhileTheAvatarIsLoadingChangesNothing)
{
    App::me_info->motion = "wbody_0005";
    catalogue("mocy", nlohmann::json::array({item("wmocy", "wbody_0006", "motion", "一起跳舞")}));
    auto main = mainScreen();
    main->shop().showShop(UIShopLabelContainer::MOTION);
    // Set after the strip is built, so the tap reaches a normal cell and is dropped because of
    // this flag.
    App::motionSynchroEnabled = false;
    tapCell(0);
    EXPECT_EQ(main->shop().myWords, "");
    EXPECT_FALSE(App::isInMotion);
}

TEST_F(ShopStripTest, ThumbnailsMissingFromThePackageAreAskedOnceOfTheAssetServer)
{
    std::vector<std::string> gets;
    peer.server().Get(R"(/base/(.*))", [&](const httplib::Request& req, httplib::Response& res) {
        {
            std::lock_guard lock(mutex);
            gets.push_back(req.matches[1]);
        }
        // One picture is served and any other path gets a 404, so both outcomes of a load are
        // covered.
        if (req.matches[1] == "material/bg/sky.png") {
            rt::Image image(4, 4);
            res.set_content(std::string(reinterpret_cast<const char*>(rt::encodePng(image)->data()),
                                        rt::encodePng(image)->size()), "image/png");
        } else
            res.status = 404;
    });
    App::WEB_PATH = peer.url("/base/");
    // The item's type picks the folder: "shinei" leads to material/bg and "wshinei" to material/w.
    // The third item has no source, so it asks for nothing and has no spinner.
    catalogue("shinei", nlohmann::json::array({item("shinei", "bg_0001", "background", "", "sky.png"),
                                               item("wshinei", "bg_0002", "background", "", "gone.png"),
                                               item("shinei", "bg_0003", "background", "", "")}));
    auto main = mainScreen();
    main->shop().showShop(UIShopLabelContainer::BG);
    const auto& cells = grid().cells();
    ASSERT_EQ(cells.size(), 3U);
    EXPECT_NE(cells[0]->spinner(), nullptr);
    EXPECT_EQ(cells[2]->spinner(), nullptr);
    // A spinner goes away after a failed load as well as after a good one, so waiting for both
    // covers the 404.
    ASSERT_TRUE(rt::test::pumpUntil(driver.loop, [&] { return !cells[0]->spinner() && !cells[1]->spinner(); }));
    EXPECT_TRUE(cells[0]->hasPicture());
    EXPECT_FALSE(cells[1]->hasPicture());
    EXPECT_FALSE(cells[2]->hasPicture());
    std::lock_guard lock(mutex);
    // The two thumbnails are fetched at once, so they may arrive in either order.
    std::sort(gets.begin(), gets.end());
    // The full list is compared, so a repeated request for either picture would fail here.
    EXPECT_EQ(gets, (std::vector<std::string>{"material/bg/sky.png", "material/w/gone.png"}));
}

TEST_F(ShopStripTest, ShareTabRaisesShareWithTheTappedTarget)
{
    auto main = mainScreen();
    UIShop& shop = main->shop();
    std::vector<int> shares;
    rt::ScopedConnection heard =
        shop.on("Share", [&](rt::Event& e) { shares.push_back(static_cast<ParamEvent&>(e).param().value("type", -1)); });
    shop.showShop(UIShopLabelContainer::SHARE);
    auto* strip = shop.content().child<UIShareIconContainer>("UIShareIconContainer");
    ASSERT_NE(strip, nullptr);
    for (int target : {UIShareIconContainer::WECHAT_TIMELINE, UIShareIconContainer::WECHAT_SESSION}) {
        auto* icon = strip->itemContainer()->getChildByName("share" + std::to_string(target));
        ASSERT_NE(icon, nullptr);
        // Bounds are taken relative to the stage because taps are given in stage coordinates,
        // while the icon's own position is relative to its row.
        const auto b = icon->getBounds(App::stage);
        tapAt(b.x + b.width / 2, b.y + b.height / 2);
    }
    EXPECT_EQ(shares, (std::vector<int>{1, 0}));
}

}  // namespace
}  // namespace tovira::testing
