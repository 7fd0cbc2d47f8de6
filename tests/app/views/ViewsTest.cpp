/*
 * Drives the screens and their widgets on a stage with a manual clock: icon buttons, the message
 * box, the progress overlays, the screen manager and the main screen. A test puts a widget on the
 * stage itself or lets MainView build it, taps at design coordinates, steps frames, and then looks
 * at events, positions, clip frames and the display list. Time moves only with the driver's
 * frames, so a delayed event needs enough of them before it can be checked. App, MainView and
 * DataBaseOperator hold static state that the code under test shares, which is why tests set the
 * sex, login or record first and the fixture resets them.
 */
#include "tests/app/views/ViewsFixture.h"

#include "app/AppProbes.h"
#include "app/views/MainView.h"
#include "app/views/shop/UIShop.h"
#include "app/views/UIMain.h"
#include "app/views/UIStartPage.h"
#include "app/views/comp/MyAlertWindow.h"
#include "app/views/comp/PrograssLoading.h"
#include "app/views/comp/UIOptionBtn.h"

#include "runtime/display/MovieClip.h"
#include "runtime/display/TextField.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace tovira::testing {
namespace {

// --- icon button -------------------------------------------------------------

struct TapCase {
    // Becomes the last part of the generated test's name, so it may hold only letters, digits and
    // underscores and must differ from case to case.
    const char* name;
    // Milliseconds after the start, in ascending order, because the loop waits for one entry
    // before it looks at the next.
    std::vector<double> tapsMs;
    // The expected times of the clicked events, also counted from the start.
    std::vector<double> clickedMs;
};

class IconButtonTaps : public ViewsTest, public ::testing::WithParamInterface<TapCase> {};

// The button answers 400 ms after a tap and ignores taps in between. With taps at 0 and 100 only
// the first counts, giving one event at 400; with taps at 0 and 450 the button is free again,
// giving 400 and 850.
TEST_P(IconButtonTaps, RaiseClickedFourHundredMsAfterEachAcceptedTap)
{
    auto button = std::make_shared<UIOptionBtn>(UIOptionBtn::PHOTO);
    button->setX(100);
    button->setY(100);
    driver.stage->addChild(button);
    std::vector<double> clicked;
    auto c = button->on("clicked", [&](rt::Event&) { clicked.push_back(driver.clock.nowMs()); });

    const double start = driver.clock.nowMs();
    std::size_t next = 0;
    // The window runs well past the last expected event at 850 ms, so a surplus click from a tap
    // that should have been lost still shows up in the count.
    while (driver.clock.nowMs() < start + 1500) {
        if (next < GetParam().tapsMs.size() && driver.clock.nowMs() >= start + GetParam().tapsMs[next]) {
            tapAt(100, 100);
            ++next;
        }
        driver.frame();
    }
    ASSERT_EQ(clicked.size(), GetParam().clickedMs.size());
    // Taps and clicks can only fall on frame boundaries, so a time may be off by one frame at 60
    // frames a second, about 16.7 ms.
    for (std::size_t i = 0; i < clicked.size(); ++i)
        EXPECT_NEAR(clicked[i] - start, GetParam().clickedMs[i], 1000.0 / 60 + 1e-6) << "clicked #" << i;
}

INSTANTIATE_TEST_SUITE_P(Taps, IconButtonTaps,
                         ::testing::Values(TapCase{"SecondTapWithinTheWaitIsLost", {0, 100}, {400}},
                                           TapCase{"TapAfterTheWaitCountsAgain", {0, 450}, {400, 850}}),
                         [](const auto& p) { return std::string(p.param.name); });

// The wait belongs to the button object and not to its place on the stage: leaving the stage does
// not stop it, but destroying the button does.
TEST_F(ViewsTest, IconButtonDestroyedBeforeItsWaitRaisesNothingWhileOneTakenOffStillDoes)
{
    int clicks = 0;
    auto kept = std::make_shared<UIOptionBtn>(UIOptionBtn::HEAD);
    kept->setX(100);
    kept->setY(100);
    auto doomed = std::make_shared<UIOptionBtn>(UIOptionBtn::DELETE);
    doomed->setX(400);
    doomed->setY(100);
    driver.stage->addChild(kept);
    driver.stage->addChild(doomed);
    auto c1 = kept->on("clicked", [&](rt::Event&) { ++clicks; });
    // Adds 100 instead of 1 so that the total tells which button fired: 1 is the kept one alone,
    // 101 would be both.
    auto c2 = doomed->on("clicked", [&](rt::Event&) { clicks += 100; });

    tapAt(100, 100);
    tapAt(400, 100);
    driver.stage->removeChild(kept.get());
    driver.stage->removeChild(doomed.get());
    // With the stage's reference already gone, this drops the test's own one and destroys the
    // button in the middle of its wait.
    doomed.reset();
    // Thirty frames are about 500 ms, enough to outlast the 400 ms wait.
    driver.frames(30);
    EXPECT_EQ(clicks, 1);
}

// The hit test has to return the button itself and not the clips inside it. The art clip has one
// frame per theme, 1 for "w" and 2 for "m", while its nested icon clip uses the button type as its
// frame number.
TEST_F(ViewsTest, IconButtonIsTheTargetWhereverItIsTouchedAndShowsItsThemeAndIcon)
{
    auto button = std::make_shared<UIOptionBtn>(UIOptionBtn::TOVIRA);
    button->setX(200);
    button->setY(200);
    driver.stage->addChild(button);
    // Off the centre, over the icon and over the face beside it.
    for (rt::Point p : {rt::Point{200, 200}, rt::Point{200 + 30, 200 - 20}})
        EXPECT_EQ(driver.stage->targetAt(p), button.get()) << p.x << "," << p.y;

    auto* art = dynamic_cast<rt::MovieClip*>(button->childAt(0));
    ASSERT_NE(art, nullptr);
    auto* icon = art->child<rt::MovieClip>("icon");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(art->currentFrame(), 1);
    EXPECT_EQ(icon->currentFrame(), UIOptionBtn::TOVIRA);

    App::sex = "m";
    button->changeUI();
    button->setType(UIOptionBtn::SKIP);
    EXPECT_EQ(art->currentFrame(), 2);
    // The icon is looked up again, so the check does not rely on the same icon object surviving
    // the art's change of frame.
    EXPECT_EQ(art->child<rt::MovieClip>("icon")->currentFrame(), UIOptionBtn::SKIP);
    // A sex that names no theme leaves the art on the frame it already had.
    App::sex = "x";
    button->changeUI();
    EXPECT_EQ(art->currentFrame(), 2);

    // A type the button does not know is refused in the constructor.
    EXPECT_THROW(UIOptionBtn(20), std::invalid_argument);
}

struct FlightCase {
    rt::Point from, to;
    // The distance divided by 50 and rounded up, but at least 1, since even a flight of no length
    // takes one frame to end.
    int arrivalFrame;
};

class IconButtonFlight : public ViewsTest, public ::testing::WithParamInterface<FlightCase> {};

// The last step is cut short to the distance that is left, so the final position is compared
// exactly and not within a tolerance. The button takes taps while it is still on its way.
TEST_P(IconButtonFlight, FliesFiftyUnitsAFrameAndLandsExactlyOnItsTarget)
{
    const FlightCase& c = GetParam();
    auto button = std::make_shared<UIOptionBtn>(UIOptionBtn::NEXT, c.to);
    button->setX(c.from.x);
    button->setY(c.from.y);
    driver.stage->addChild(button);
    for (int frame = 1; frame < c.arrivalFrame; ++frame) {
        driver.frame();
        ASSERT_TRUE(button->flying()) << "landed early, on frame " << frame;
        ASSERT_TRUE(button->acceptsTaps());
    }
    driver.frame();
    EXPECT_FALSE(button->flying());
    EXPECT_EQ(button->x(), c.to.x);
    EXPECT_EQ(button->y(), c.to.y);
}

// The first flight covers 260 units, 5.2 steps, so it lands on frame 6. The second covers 520
// across and 260 down, about 581.4 units or 11.6 steps, and lands on frame 12. The third starts on
// its target.
INSTANTIATE_TEST_SUITE_P(Flights, IconButtonFlight,
                         ::testing::Values(FlightCase{{60, 630}, {60, 890}, 6}, FlightCase{{60, 630}, {580, 890}, 12},
                                           FlightCase{{60, 630}, {60, 630}, 1}));

// --- message box -------------------------------------------------------------

TEST_F(ViewsTest, MessageBoxOkLeavesTheStageBeforeEnterMeAndCancelOnlyLeaves)
{
    // The handler notes whether the box still has a parent when enterMe arrives. One false entry
    // means a single event, raised after the box had left; an empty list means that Cancel raised
    // none.
    for (const bool ok : {true, false}) {
        auto box = std::make_shared<MyAlertWindow>("确定要注销账户吗？", MyAlertWindow::OK_CANCEL);
        driver.stage->addChild(box);
        std::vector<bool> onStageAtEnter;
        auto c = box->on("enterMe", [&](rt::Event&) { onStageAtEnter.push_back(box->parent() != nullptr); });
        // OK at (200, 582) and Cancel at (440, 582) of the design area.
        tapAt(ok ? 200 : 440, 582);
        EXPECT_EQ(box->parent(), nullptr);
        EXPECT_EQ(onStageAtEnter, ok ? std::vector<bool>{false} : std::vector<bool>{}) << (ok ? "OK" : "Cancel");
    }
    // A box without any button is refused.
    EXPECT_THROW(MyAlertWindow("?", 0), std::invalid_argument);
}

TEST_F(ViewsTest, MessageBoxIsCentredOverASheetThatDimsTheDesignAreaOnly)
{
    // A tall screen: 640 x 1100 px at scale 1 leaves 70 units above and below the design area.
    driver.stage->setScreenSize(640, 1100);
    auto box = std::make_shared<MyAlertWindow>("确定要注销账户吗？", MyAlertWindow::OK_CANCEL);
    driver.stage->addChild(box);
    // Centred in 640 x 960, this corner means a box of 520 x 320: 640 - 2 * 60 and 960 - 2 * 320.
    EXPECT_DOUBLE_EQ(box->x(), 60);
    EXPECT_DOUBLE_EQ(box->y(), 320);
    auto* sheet = box->getChildByName("sheet");
    ASSERT_NE(sheet, nullptr);
    // The sheet is a child of the box, so it has to be the lowest one or it would cover the text
    // and the buttons.
    EXPECT_EQ(box->indexOf(sheet), 0);
    // Measured in stage coordinates, because in the box's own coordinates the sheet starts at
    // (-60, -320).
    const rt::Rect r = sheet->getBounds(driver.stage.get());
    EXPECT_NEAR(r.x, 0, 1e-9);
    EXPECT_NEAR(r.y, 0, 1e-9);
    EXPECT_NEAR(r.width, 640, 1e-9);
    EXPECT_NEAR(r.height, 960, 1e-9);
    // Taps outside the box fall on the sheet; the margins are not the box's.
    EXPECT_TRUE(box->contains(driver.stage->targetAt({20, 150})));
    EXPECT_FALSE(box->contains(driver.stage->targetAt({20, -30})));
}

TEST_F(ViewsTest, MessageBoxWrapsALongQuestionBelowItsTitleBand)
{
    auto box = std::make_shared<MyAlertWindow>(
        "处理表情GIF图片会耗费一些时间，程序如果出现未响应，请选择等待，是否处理？", MyAlertWindow::OK_CANCEL);
    driver.stage->addChild(box);
    rt::TextField* txt = nullptr;
    // The art clip is not at a known index, since the sheet is a child too, so the first clip that
    // holds a "txt" field is taken.
    for (int i = 0; i < box->numChildren() && !txt; ++i)
        if (auto* art = dynamic_cast<rt::MovieClip*>(box->childAt(i)))
            txt = art->child<rt::TextField>("txt");
    ASSERT_NE(txt, nullptr);
    EXPECT_GT(txt->height(), 2 * txt->defaultTextFormat().size.value_or(0)) << "the question wraps";
    // 260 is half of the box's width of 520.
    EXPECT_NEAR(txt->x() + txt->width() / 2, 260, 1e-6);
    // The title band of the art ends 56 units from the top; the buttons start at 232.
    EXPECT_GE(txt->y(), 56);
    EXPECT_LE(txt->y() + txt->height(), 232);
}

// --- progress overlay ----------------------------------------------------------

TEST_F(ViewsTest, ProgressOverlayDimsTheMarginsTooAndTakesEveryTap)
{
    driver.stage->setScreenSize(480, 800);  // scale 0.75: 53.33 units above and below
    // The offsets are static and still describe the former screen size, so they are set again
    // before the overlay is built.
    App::OFFSETX = driver.stage->offsetX();
    App::OFFSETY = driver.stage->offsetY();
    auto overlay = std::make_shared<PrograssLoading>();
    driver.stage->addChild(overlay);
    // The visible height is 800 / 0.75 = 1066.67 units; the 106.67 beyond the design's 960 are
    // split in two, so the overlay reaches from -53.33 to 1013.33.
    const rt::Rect r = overlay->getBounds(driver.stage.get());
    EXPECT_NEAR(r.y, -53.333, 1e-3);
    EXPECT_NEAR(r.bottom(), 1013.333, 1e-3);
    EXPECT_NEAR(r.x, 0, 1e-9);
    EXPECT_NEAR(r.right(), 640, 1e-9);
    // One point in the top margin, one in the middle and one in the bottom margin.
    for (rt::Point p : {rt::Point{5, -50}, rt::Point{320, 480}, rt::Point{635, 1010}})
        EXPECT_TRUE(overlay->contains(driver.stage->targetAt(p))) << p.x << "," << p.y;
}

TEST_F(ViewsTest, ProgressOverlayShowsThePercentAndKeepsItWhileItsClipPlays)
{
    auto overlay = std::make_shared<PrograssLoading>();
    driver.stage->addChild(overlay);
    // The text the clip brings along before any progress is set, which holds no percent sign.
    const std::string own = overlay->text();
    EXPECT_FALSE(own.empty());
    EXPECT_EQ(own.find('%'), std::string::npos);
    // Frames are run after each value because the playing clip could otherwise put its own text
    // back. Going from 100 to 0 also shows that the value may fall.
    for (const auto& [value, shown] : {std::pair{45, "45%"}, std::pair{100, "100%"}, std::pair{0, "0%"}}) {
        overlay->setProgress(value);
        driver.frames(7);
        EXPECT_EQ(overlay->text(), shown);
    }
}

// --- screen manager ------------------------------------------------------------

int countNamed(const rt::DisplayObjectContainer& c, const std::string& name)
{
    // Looks at direct children only; a match adds 1 because the comparison converts to an integer.
    int n = 0;
    for (int i = 0; i < c.numChildren(); ++i)
        n += c.childAt(i)->name() == name;
    return n;
}

// Adds are not counted for the shared overlay: two adds are undone by a single removal.
TEST_F(ViewsTest, SharedOverlayIsOneFlagAndTheGifOverlayOneAtATime)
{
    MainView::addProgressBar();
    auto first = MainView::progressBar();
    MainView::addProgressBar();
    EXPECT_EQ(MainView::progressBar(), first) << "a second add shares the one shown";
    MainView::removeProgressBar();
    EXPECT_EQ(MainView::progressBar(), nullptr);
    EXPECT_EQ(countNamed(*driver.stage, "progressBar"), 0);
    MainView::progressValue(50);  // nothing shown: nothing happens
    // The test still holds the removed overlay, so it can check that the value did not reach it.
    EXPECT_EQ(first->text().find("50"), std::string::npos);

    MainView::addGIFProgressBar();
    MainView::addGIFProgressBar();
    EXPECT_EQ(countNamed(*driver.stage, "gifProgressBar"), 1);
    MainView::removeGIFProgressBar();
    EXPECT_EQ(countNamed(*driver.stage, "gifProgressBar"), 0);
    EXPECT_EQ(MainView::gifProgressBar(), nullptr);
}

// Holding shows the overlay if there is none and makes removals do nothing until the hold ends.
// The end of the hold only allows removal again, so the owner has to release first and then
// remove.
TEST_F(ViewsTest, HeldOverlayOutlivesOtherRemovalsUntilItsOwnerLetsGo)
{
    MainView::holdProgressBar(true);
    ASSERT_NE(MainView::progressBar(), nullptr);
    MainView::addProgressBar();  // the shop's request shares it ...
    MainView::removeProgressBar();  // ... and its answer would remove it
    ASSERT_NE(MainView::progressBar(), nullptr);
    EXPECT_EQ(MainView::progressBar()->parent(), driver.stage.get());
    MainView::progressValue(80);
    EXPECT_EQ(MainView::progressBar()->text(), "80%");

    MainView::holdProgressBar(false);
    EXPECT_NE(MainView::progressBar(), nullptr) << "letting go does not remove it";
    MainView::removeProgressBar();
    EXPECT_EQ(MainView::progressBar(), nullptr);
    EXPECT_EQ(countNamed(*driver.stage, "progressBar"), 0);
}

TEST_F(ViewsTest, SplashLiesAtTheBottomAndOverlaysGoOnTop)
{
    auto other = std::make_shared<rt::Sprite>();
    driver.stage->addChild(other);
    MainView::doStartPage();
    auto splash = MainView::startPage();
    ASSERT_NE(splash, nullptr);
    // The splash goes beneath what is already on the stage, although it was added later.
    EXPECT_EQ(driver.stage->indexOf(splash.get()), 0);
    MainView::addMainUI();
    MainView::addProgressBar();
    EXPECT_EQ(driver.stage->indexOf(MainView::progressBar().get()), driver.stage->numChildren() - 1);
    MainView::addGIFProgressBar();
    EXPECT_EQ(driver.stage->indexOf(MainView::gifProgressBar().get()), driver.stage->numChildren() - 1);
    // The order from the bottom is the splash at 0, the other sprite at 1 and the main screen at
    // 2, with the two overlays above them.
    EXPECT_EQ(driver.stage->indexOf(MainView::uiMain().get()), 2);

    // The splash's pieces stand where they belong and take no taps.
    for (const auto& [name, x, y] : {std::tuple{"StartPage", 320.0, 480.0}, std::tuple{"StartTitle", 320.0, 0.0},
                                     std::tuple{"StartUrl", 320.0, 910.0}}) {
        auto* piece = splash->getChildByName(name);
        ASSERT_NE(piece, nullptr) << name;
        EXPECT_EQ(piece->x(), x) << name;
        EXPECT_EQ(piece->y(), y) << name;
    }
    MainView::removeProgressBar();
    MainView::removeGIFProgressBar();
    // The overlays and the main screen lie above the splash and could take the tap themselves, so
    // they are out of the way before the splash is tested.
    MainView::mainUIShow(false);
    EXPECT_FALSE(splash->contains(driver.stage->targetAt({320, 480})));

    // The second call finds no splash and has to do nothing.
    MainView::removeStartPage();
    MainView::removeStartPage();
    EXPECT_EQ(MainView::startPage(), nullptr);
    EXPECT_EQ(splash->parent(), nullptr);
}

// Start-up and network answers may come in before the main screen is built, so these calls must
// neither fail nor create anything.
TEST_F(ViewsTest, MainScreenCallsBeforeTheMainScreenExistsDoNothing)
{
    MainView::initMainUI();
    MainView::mainUIShow(true);
    MainView::changeToDefaultMotion();
    MainView::removeStartPage();
    MainView::removeProgressBar();
    MainView::removeGIFProgressBar();
    EXPECT_EQ(MainView::uiMain(), nullptr);
    EXPECT_EQ(driver.stage->numChildren(), 0);
}

// The two overlays are reported separately: opening tab 9 removes the shared one and leaves the
// GIF one standing.
TEST_F(ViewsTest, AppProbeShowsTheOverlaysAndTheOpenTab)
{
    nlohmann::json probe = appProbe();
    EXPECT_EQ(probe["overlay"], false);
    EXPECT_EQ(probe["gifOverlay"], false);
    EXPECT_TRUE(probe["shop"]["labelType"].is_null());

    MainView::addMainUI();
    MainView::addProgressBar();
    MainView::addGIFProgressBar();
    MainView::uiMain()->shop().showShop(9);
    probe = appProbe();
    EXPECT_EQ(probe["gifOverlay"], true);
    EXPECT_EQ(probe["shop"]["labelType"], 9);
    EXPECT_EQ(probe["overlay"], false) << "the shoes tab took the overlay away";
    MainView::addProgressBar();
    EXPECT_EQ(appProbe()["overlay"], true);
}

// --- main screen -----------------------------------------------------------------

TEST_F(ViewsTest, SavedDressHoldsElevenKeysWithUnsetFieldsAsNull)
{
    setRecord(false);
    MainView::addMainUI();
    auto main = MainView::uiMain();
    EventRecorder events(*main, {"dressChange"});

    App::sex = "m";
    // The values are chosen so that some have to change on saving: the glasses come without the
    // sex prefix and the motion is not the default one. The background is set as well but is not
    // among the saved keys.
    App::me_info = std::make_shared<RoleVO>(RoleVO{.sex = "m", .hair = "mhair_0001", .face = "mface_0001",
                                                   .glasses = "glasses_0000", .yifu = "0", .kuzi = "0",
                                                   .suit = "msuit_0000", .shoe = "mshoe_0000",
                                                   .motion = "mmocy_a001", .bg = "bg_0003", .realFace = ""});
    App::isLogin = false;
    // Without a login nothing is written and no event is raised, so the record keeps its null.
    main->saveDressHandler();
    EXPECT_TRUE(events.take().empty());
    EXPECT_TRUE((*DataBaseOperator::recordDatas)[0]["saveDress"].is_null());

    App::isLogin = true;
    main->saveDressHandler();
    EXPECT_EQ(events.take(), std::vector<std::string>{"dressChange"});
    // The glasses become "mglasses_0000" and the motion "mmocy_000". The body, which the role
    // leaves unset, is null, while the empty realFace stays an empty string. Comparing the whole
    // object also catches a surplus key.
    const nlohmann::json expected = {{"body", nullptr},        {"face", "mface_0001"}, {"hair", "mhair_0001"},
                                     {"glasses", "mglasses_0000"}, {"yifu", "0"},      {"kuzi", "0"},
                                     {"shoe", "mshoe_0000"},   {"suit", "msuit_0000"}, {"realFace", ""},
                                     {"sex", "m"},             {"motion", "mmocy_000"}};
    EXPECT_EQ((*DataBaseOperator::recordDatas)[0]["saveDress"], expected);
}

TEST_F(ViewsTest, ReThemeSetsTheStageColourAndTheButtonFramesForTheSex)
{
    MainView::addMainUI();
    auto main = MainView::uiMain();
    struct Case {
        const char* sex;
        std::uint32_t page;
        int frame;
    };
    // The order matters for the last case: the empty sex follows "m" and is expected to show the
    // same colour and frame.
    for (const Case& c : {Case{"w", 0xFAD8E9, 1}, Case{"m", 0xABECED, 2}, Case{"", 0xABECED, 2}}) {
        App::sex = c.sex;
        main->changeUI();
        EXPECT_EQ(driver.stage->color(), c.page) << c.sex;
        for (UIOptionBtn* b : {&main->optionBtn(), &main->saveToviraBtn(), &main->photoBtn(), &main->deleteBtn()})
            EXPECT_EQ(dynamic_cast<rt::MovieClip*>(b->childAt(0))->currentFrame(), c.frame) << c.sex << " " << b->name();
    }
}

TEST_F(ViewsTest, MainScreenButtonsStandClearOfTheZonesAndTheShop)
{
    setRecord(true);
    MainView::addMainUI();
    auto main = MainView::uiMain();
    struct Case {
        UIOptionBtn* button;
        double x, y;
        bool visible;
    };
    // The save and photo buttons share one place, so only one of them should be visible at a time.
    for (const Case& c : {Case{&main->optionBtn(), 580, 60, false}, Case{&main->saveToviraBtn(), 70, 630, false},
                          Case{&main->photoBtn(), 70, 630, false}, Case{&main->deleteBtn(), 570, 630, false}}) {
        EXPECT_EQ(c.button->x(), c.x) << c.button->name();
        EXPECT_EQ(c.button->y(), c.y) << c.button->name();
        EXPECT_EQ(c.button->visible(), c.visible) << c.button->name();
        const rt::Rect r = c.button->getBounds(driver.stage.get());
        // The middle column from x = 230 to 410 has to stay free, and so does everything below y =
        // 700.
        EXPECT_TRUE(r.right() <= 230 || r.x >= 410) << c.button->name();
        EXPECT_LE(r.bottom(), 700) << c.button->name();
    }
}

TEST_F(ViewsTest, PhotoButtonRaisesShowAndThenTurnsTheRotationOff)
{
    setRecord(false);
    MainView::addMainUI();
    auto main = MainView::uiMain();
    main->photoBtn().setVisible(true);
    App::bodyRotationEnabled = true;
    std::vector<bool> rotationDuringShow;
    // Reads the flag inside the handler, because afterwards it is off in any case and the order
    // could no longer be seen.
    auto c = main->on("Show", [&](rt::Event&) { rotationDuringShow.push_back(App::bodyRotationEnabled); });
    EventRecorder events(*main, {"Generate"});
    tapAt(70, 630);
    driver.frames(30);
    EXPECT_EQ(rotationDuringShow, std::vector<bool>{true});
    EXPECT_FALSE(App::bodyRotationEnabled);
    EXPECT_TRUE(events.take().empty());

    // Both buttons stand at (70, 630), so visibility decides which one the same tap reaches: Show
    // came from the photo button, Generate comes from the save button.
    main->photoBtn().setVisible(false);
    main->saveToviraBtn().setVisible(true);
    tapAt(70, 630);
    driver.frames(30);
    EXPECT_EQ(events.take(), std::vector<std::string>{"Generate"});
}

}  // namespace
}  // namespace tovira::testing
