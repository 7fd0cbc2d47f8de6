/*
 * Runs the first-use guide on the fixture's stage, alone and together with the main screen that
 * acts on its events. MainView::showGuide puts the shared UIGuidePage on the stage at a given
 * page; from page 2 on a tap raises iconClick, and the skip button raises skipGuide after a wait.
 * The main screen answers a tap by taking the guide off and doing that page's step; the skip, like
 * the step of page 6, ends the guide. The record's flags decide whether the main screen listens,
 * so they are set before addMainUI().
 */
#include "app/App.h"
#include "app/ambrook/data/database/DataBaseOperator.h"
#include "app/ambrook/events/ParamEvent.h"
#include "app/views/MainView.h"
#include "app/views/UIMain.h"
#include "app/views/comp/UIOptionBtn.h"
#include "app/views/comp/UISexChange.h"
#include "app/views/guide/UIGuidePage.h"
#include "app/views/shop/UIShop.h"
#include "app/views/shop/UIShopLabelContainer.h"

#include "tests/app/views/ViewsFixture.h"
#include "tests/app/widgets/DisplayFind.h"
#include "tests/app/widgets/EventRecorder.h"

#include "runtime/display/MovieClip.h"
#include "runtime/display/Sprite.h"
#include "runtime/display/TextField.h"

#include <gtest/gtest.h>

namespace {

using tovira::App;
using tovira::DataBaseOperator;
using tovira::MainView;
using tovira::UIGuidePage;
using tovira::UIShopLabelContainer;
using tovira::testing::EventRecorder;

class GuideTest : public tovira::testing::ViewsTest {
protected:
    void TearDown() override
    {
        // The guide page is one shared instance, so its state would otherwise carry over into the
        // next test.
        UIGuidePage::reset();
        ViewsTest::TearDown();
    }

    static rt::DisplayObject* find(rt::DisplayObject& root, std::string_view name)
    {
        return tovira::testing::findNamed(root, name);
    }
    rt::DisplayObject& named(std::string_view name)
    {
        rt::DisplayObject* o = find(*driver.stage, name);
        EXPECT_NE(o, nullptr) << name;
        return *o;
    }
    // The centre of an object on the stage.
    void tapOn(std::string_view name)
    {
        // Bounds are taken in stage coordinates, the ones tap() works with.
        const rt::Rect r = named(name).getBounds(nullptr);
        tap(r.x + r.width / 2, r.y + r.height / 2);
    }
    // The tests keep a pointer to the page after it is removed, so whether it is shown is judged
    // by its stage and not by the pointer.
    bool onStage(const std::shared_ptr<UIGuidePage>& guide) { return guide && guide->stage() != nullptr; }

    void firstUseRecord()
    {
        // Both flags are set here, whereas the fixture's setRecord leaves firstUse false.
        DataBaseOperator::recordDatas = std::vector<nlohmann::json>{
            {{"Id", 1}, {"uid", 7}, {"sex", "m"}, {"firstUse", true}, {"saveDress", nullptr}, {"isGuide", true}}};
    }
};

TEST_F(GuideTest, PageOneOffersBothSexesAndNothingBeneathItCanBeReached)
{
    auto beneath = std::make_shared<rt::Sprite>();
    beneath->graphics().beginFill(0x00FF00);
    beneath->graphics().drawRect(0, 0, 640, 960);
    driver.stage->addChild(beneath);
    // Has to stay empty through the taps below: the backdrop takes what the buttons do not.
    EventRecorder under(*beneath, {"click"});

    MainView::showGuide(1);
    auto guide = UIGuidePage::getInstance();
    ASSERT_TRUE(onStage(guide));
    EXPECT_EQ(guide->page(), 1);
    EXPECT_FALSE(named("skipBtn").visible());
    EXPECT_TRUE(named("GuidePage1Txt").visible());
    EXPECT_DOUBLE_EQ(named("backdrop").alpha(), 1.0);

    std::vector<std::string> chosen;
    auto c = guide->on<tovira::ParamEvent>("sexChange",
                                           [&](tovira::ParamEvent& e) { chosen.push_back(e.param().at("sex")); });
    EventRecorder taps(*guide, {"iconClick"});
    tapOn("wBtn");
    tapOn("mBtn");
    tap(20, 900);  // the backdrop
    EXPECT_EQ(chosen, (std::vector<std::string>{"w", "m"}));
    EXPECT_TRUE(taps.take().empty()) << "page 1 has no step of its own";
    EXPECT_TRUE(under.take().empty());

    MainView::removeGudie();
    EXPECT_FALSE(onStage(guide));
    MainView::removeGudie();  // no longer there: nothing happens
}

TEST_F(GuideTest, PageTwoShowsTheFigureOfTheSexWithItsTextAndEveryTapAsksForTheStep)
{
    struct Case {
        const char* sex;
        int frame;
    };
    for (const Case c : {Case{"w", 1}, Case{"m", 2}}) {
        App::sex = c.sex;
        MainView::showGuide(1);
        // Going through page 1 first puts its sex buttons in the container, so that page 2 has
        // something to clear.
        MainView::showGuide(2);
        auto guide = UIGuidePage::getInstance();
        EXPECT_EQ(guide->page(), 2);
        EXPECT_EQ(find(*guide, "GuideSexBtns"), nullptr) << "the page container is emptied";
        EXPECT_TRUE(named("skipBtn").visible());
        EXPECT_FALSE(named("GuidePage1Txt").visible());
        EXPECT_DOUBLE_EQ(named("backdrop").alpha(), UIGuidePage::kDimmedAlpha);

        auto& figure = dynamic_cast<rt::MovieClip&>(named("GuideMan"));
        EXPECT_EQ(figure.currentFrame(), c.frame) << c.sex;
        const rt::Rect r = figure.getBounds(nullptr);
        // The figure's lower right corner is held 20 units inside the 640 x 960 area for either
        // sex.
        EXPECT_NEAR(r.x + r.width, 640 - 20, 0.5);
        EXPECT_NEAR(r.y + r.height, 960 - 20, 0.5);
        auto* txt = dynamic_cast<rt::TextField*>(figure.getChildByName("txt"));
        ASSERT_NE(txt, nullptr);
        EXPECT_EQ(txt->text(), "小伙伴们，你的光辉形象即将诞生，请自拍或选一张美照吧[点击继续]");
        // The message is black and its closing [点击继续] is red at size 26, so the first and the last
        // character are checked, one from each part.
        EXPECT_EQ(txt->formatAt(0).color, 0x000000u);
        EXPECT_EQ(txt->formatAt(txt->length() - 1).color, 0xFF0000u);
        EXPECT_EQ(txt->formatAt(txt->length() - 1).size, 26.0);

        EventRecorder taps(*guide, {"iconClick"});
        tap(320, 480);  // over the figure: it takes no input, the backdrop does
        tap(5, 950);
        EXPECT_EQ(taps.take(), (std::vector<std::string>{"iconClick", "iconClick"}));
        MainView::removeGudie();
    }
}

TEST_F(GuideTest, SkipHidesItselfAndAsksToEndFourHundredMillisecondsAfterTheTap)
{
    MainView::showGuide(2);
    auto guide = UIGuidePage::getInstance();
    // iconClick is recorded as well, to show that a tap on the skip button does not also run the
    // page's step.
    EventRecorder skip(*guide, {"skipGuide", "iconClick"});
    tapOn("skipBtn");
    driver.frames(23);  // 383 ms
    EXPECT_TRUE(skip.take().empty());
    // Frame 24 reaches 400 ms, so after 25 the event has been raised.
    driver.frames(2);
    EXPECT_EQ(skip.take(), std::vector<std::string>{"skipGuide"});
    EXPECT_FALSE(named("skipBtn").visible());
}

TEST_F(GuideTest, TheMainScreenRunsPageTwosStepAndEndsTheGuideOnTheSkip)
{
    firstUseRecord();
    MainView::addMainUI();
    auto ui = MainView::uiMain();
    EventRecorder raised(*ui, {"Show", "guideEnd"});
    App::bodyRotationEnabled = true;

    MainView::showGuide(2);
    auto guide = UIGuidePage::getInstance();
    tap(300, 300);
    EXPECT_EQ(raised.take(), std::vector<std::string>{"Show"});
    EXPECT_FALSE(App::bodyRotationEnabled);
    EXPECT_FALSE(onStage(guide));
    EXPECT_FALSE(ui->optionBtn().visible());
    // The step of page 2 takes the guide off the stage but does not end it, so the record keeps
    // its flag.
    EXPECT_TRUE((*DataBaseOperator::recordDatas)[0]["isGuide"].get<bool>());

    MainView::showGuide(2);
    tapOn("skipBtn");
    tap(300, 300);  // within the skip's 400 ms: the step still runs and takes the guide off
    EXPECT_EQ(raised.take(), std::vector<std::string>{"Show"});
    EXPECT_FALSE(onStage(guide));
    // The skip's timer runs on although the guide has left the stage, and it is what ends the
    // guide here and clears both flags.
    driver.frames(25);
    EXPECT_EQ(raised.take(), std::vector<std::string>{"guideEnd"});
    EXPECT_TRUE(ui->optionBtn().visible());
    const nlohmann::json& row = (*DataBaseOperator::recordDatas)[0];
    EXPECT_FALSE(row["firstUse"].get<bool>());
    EXPECT_FALSE(row["isGuide"].get<bool>());
}

TEST_F(GuideTest, PagesThreeToFiveOpenTheirTabsAndPageSixEndsTheGuideWithoutOne)
{
    firstUseRecord();
    MainView::addMainUI();
    auto ui = MainView::uiMain();
    auto guide = UIGuidePage::getInstance();
    // Watches the loop and page 6 alike: the pages before 6 must leave it empty.
    EventRecorder raised(*ui, {"guideEnd"});
    struct Case {
        int page;
        const char* text;
        int tab;
    };
    const Case cases[] = {
        {3, "看起来真不错,快为自己选择一套靓装吧", UIShopLabelContainer::SUIT},
        {4, "你已经够靓了，快让自己舞动起来吧", UIShopLabelContainer::MOTION},
        {5, "到了要抒发情怀的时候了,我的形象我做主", UIShopLabelContainer::TEXT},
    };
    for (const Case& c : cases) {
        // The guide is the same instance throughout; the main screen takes it off after a step and
        // showGuide puts it back with the next page.
        MainView::showGuide(c.page);
        ASSERT_TRUE(onStage(guide)) << c.page;
        auto* txt = dynamic_cast<rt::TextField*>(dynamic_cast<rt::MovieClip&>(named("GuideMan")).getChildByName("txt"));
        ASSERT_NE(txt, nullptr);
        EXPECT_EQ(txt->text(), std::string(c.text) + "[点击继续]");
        tapOn("GuideMan");  // the figure takes no taps: the backdrop beneath it does
        EXPECT_EQ(ui->shop().labelType(), c.tab) << c.page;
        EXPECT_FALSE(onStage(guide)) << c.page;
        EXPECT_FALSE(ui->optionBtn().visible());
        EXPECT_FALSE(ui->sexToggle().visible());
    }
    EXPECT_TRUE(raised.take().empty());

    MainView::showGuide(6);
    tap(100, 300);
    EXPECT_EQ(ui->shop().labelType(), UIShopLabelContainer::TEXT) << "page 6 opens no tab";
    EXPECT_FALSE(onStage(guide));
    EXPECT_EQ(raised.take(), std::vector<std::string>{"guideEnd"});
    EXPECT_TRUE(ui->optionBtn().visible());
    EXPECT_TRUE(ui->sexToggle().visible());
    const nlohmann::json& row = (*DataBaseOperator::recordDatas)[0];
    EXPECT_FALSE(row["firstUse"].get<bool>());
    EXPECT_FALSE(row["isGuide"].get<bool>());
}

TEST_F(GuideTest, OneTapGivesOneStepHoweverManyPagesWereShown)
{
    firstUseRecord();
    MainView::addMainUI();
    auto guide = UIGuidePage::getInstance();
    EventRecorder taps(*guide, {"iconClick"});
    // setPage is called directly, so the guide is not taken off between pages. If a page change
    // added a listener without dropping the former one, the tap below would count several times.
    for (int page : {2, 3, 4, 5})
        guide->setPage(page);
    MainView::showGuide(5);
    tap(100, 300);
    EXPECT_EQ(taps.take(), std::vector<std::string>{"iconClick"});
    EXPECT_EQ(MainView::uiMain()->shop().labelType(), UIShopLabelContainer::TEXT);
}

TEST_F(GuideTest, ATapWithinTheSkipsWaitRunsTheStepAndNoPageComesAfterTheEnd)
{
    firstUseRecord();
    MainView::addMainUI();
    auto ui = MainView::uiMain();
    auto guide = UIGuidePage::getInstance();
    EventRecorder raised(*ui, {"guideEnd"});
    MainView::showGuide(4);
    tapOn("skipBtn");
    // The skip's timer is already running here. The tap still does the step of page 4, and the
    // timer then ends the guide 400 ms after the skip.
    tap(100, 300);
    EXPECT_EQ(ui->shop().labelType(), UIShopLabelContainer::MOTION);
    EXPECT_FALSE(onStage(guide));
    EXPECT_TRUE(raised.take().empty());
    driver.frames(25);
    EXPECT_EQ(raised.take(), std::vector<std::string>{"guideEnd"});
    EXPECT_TRUE(ui->optionBtn().visible());

    // A read-back of an earlier write may show the flags set again for a moment.
    (*DataBaseOperator::recordDatas)[0]["isGuide"] = true;
    // The end is remembered apart from the record, so a flag that is true again brings no page
    // back. page() staying at 4 shows that showGuide did not even change the page.
    for (int page : {5, 6}) {
        MainView::showGuide(page);
        EXPECT_FALSE(onStage(guide)) << page;
    }
    EXPECT_EQ(guide->page(), 4);
}

TEST_F(GuideTest, TheSkipAndThePersonalCentreButtonShareTheTopRightCorner)
{
    firstUseRecord();
    MainView::addMainUI();
    MainView::showGuide(2);
    const rt::Rect skip = named("skipBtn").getBounds(nullptr);
    const rt::Rect head = MainView::uiMain()->optionBtn().getBounds(nullptr);
    // Both centres are at (580, 60), so one button can take the place of the other without a
    // shift.
    EXPECT_NEAR(skip.x + skip.width / 2, 640 - 60, 0.5);
    EXPECT_NEAR(skip.y + skip.height / 2, 60, 0.5);
    EXPECT_NEAR(head.x + head.width / 2, skip.x + skip.width / 2, 0.5);
    EXPECT_NEAR(head.y + head.height / 2, skip.y + skip.height / 2, 0.5);
}

TEST_F(GuideTest, AMainScreenBuiltWithOnlyIsGuideSetStillRunsTheSteps)
{
    // isGuide alone is enough for the main screen to listen: were firstUse needed too, the tap
    // would leave the guide on the stage.
    setRecord(true);  // firstUse false, isGuide true: a stuck overlay must still go
    MainView::addMainUI();
    MainView::showGuide(3);
    tap(300, 300);
    EXPECT_EQ(MainView::uiMain()->shop().labelType(), UIShopLabelContainer::SUIT);
    EXPECT_FALSE(onStage(UIGuidePage::getInstance()));
}

TEST_F(GuideTest, AMainScreenBuiltAfterTheFirstRunDoesNotListenToTheGuide)
{
    setRecord(false);  // firstUse and isGuide false
    MainView::addMainUI();
    EventRecorder raised(*MainView::uiMain(), {"Show", "guideEnd"});
    MainView::showGuide(2);
    // With a listening main screen this same tap on page 2 raises Show, so an empty list means
    // that nothing was connected.
    tap(300, 300);
    EXPECT_TRUE(raised.take().empty());
}

}  // namespace
