/*
 * Drives the account and login screens by taps, typed text and frames, then checks what they show,
 * which events they send and what reaches a loopback server. SetUp points App::settings.siteRoot
 * at that server, so a command posted by a screen is recorded in seen and answered from replies,
 * both guarded by one mutex. Answers reach a screen only while driver.loop is pumped, so a test
 * acts, waits through answered() or pumpUntil(), and then checks. App and DataBaseOperator hold
 * global state, which SetUp fills anew for each test.
 */
#include "app/ambrook/ui/Gallery.h"
#include "app/views/account/UIAbout.h"
#include "app/views/account/UIEmailEdit.h"
#include "app/views/account/UIFeedBack.h"
#include "app/views/account/UIHelp.h"
#include "app/views/account/UIPersonalMain.h"
#include "app/views/account/UIRegisterView.h"
#include "app/views/comp/UITextInput.h"
#include "app/views/login/UILoginMain.h"
#include "app/views/login/UILoginPanel.h"

#include "tests/app/views/ViewsFixture.h"
#include "tests/app/widgets/DisplayFind.h"
#include "tests/runtime/io/LoopPump.h"
#include "tests/runtime/io/LoopbackServer.h"

#include "runtime/display/KeyboardEvent.h"
#include "runtime/display/MovieClip.h"
#include "runtime/display/TextField.h"
#include "runtime/io/FileIO.h"
#include "runtime/io/HttpClient.h"
#include "runtime/io/Paths.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace tovira::testing {
namespace {

using Fields = std::map<std::string, std::string>;
using Events = std::vector<std::string>;

// The account screens on the stage, their commands answered by a loopback
// server with a reply per command (500 for a command without one), which
// records what it was sent.
class AccountScreensTest : public ViewsTest {
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        // The captured last part of the path is the command name, so a post to /App/login is
        // recorded and answered as "login". The handler runs on a server thread, not on the thread
        // of the test.
        peer.server().Post(R"(/App/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
            const Fields fields = rt::test::formFields(req);
            std::lock_guard lock(mutex);
            // Recorded before the reply is looked up, so a command that ends in a 500 still counts
            // in sent() and answered().
            seen.push_back({req.matches[1], fields});
            const auto reply = replies.find(req.matches[1]);
            res.status = reply == replies.end() ? 500 : 200;
            res.set_content(reply == replies.end() ? "" : reply->second, "text/html");
        });
        peer.start();
        App::settings.siteRoot = peer.url("/");
        App::http = std::make_shared<rt::HttpClient>(driver.loop);
        App::loop = &driver.loop;
        // The one local record, which row() returns. Its uid 7 is what the feedback and
        // registration tests expect in the sent forms, and its blank username and password let a
        // test see whether a screen has stored new ones.
        DataBaseOperator::recordDatas = std::vector<nlohmann::json>{
            {{"Id", 1}, {"uid", 7}, {"username", ""}, {"password", ""}, {"sex", "w"}, {"firstUse", false},
             {"saveDress", nullptr}, {"isGuide", false}}};
    }
    void TearDown() override
    {
        // App outlives the fixture object, so its client and its raw pointer to driver.loop are
        // dropped here, before the base class tears down.
        App::http.reset();
        App::loop = nullptr;
        peer.stop();
        ViewsTest::TearDown();
    }

    // Sets or replaces the answer for one command from now on. It takes the mutex itself, so
    // calling it with the mutex already held would lock a non-recursive mutex twice.
    void reply(const std::string& command, const std::string& json)
    {
        std::lock_guard lock(mutex);
        replies[command] = json;
    }
    // Returns copies of the recorded forms in the order they arrived, so the caller can read them
    // without holding the mutex.
    std::vector<Fields> sent(const std::string& command)
    {
        std::lock_guard lock(mutex);
        std::vector<Fields> out;
        for (const auto& [c, f] : seen)
            if (c == command)
                out.push_back(f);
        return out;
    }
    // Runs the loop until that many requests of a command have been answered (or have failed).
    bool answered(const std::string& command, std::size_t n)
    {
        // A request is counted as soon as the server sees it, before the screen has its answer.
        // The extra 50 ms of pumping lets the answer come back and be handled; the comma operator
        // then makes the result true. On a timeout the && skips that wait and gives false. The
        // number n is a total since SetUp, not since the last call.
        return rt::test::pumpUntil(driver.loop, [&] { return sent(command).size() >= n; }) &&
               (rt::test::pumpFor(driver.loop, std::chrono::milliseconds(50)), true);
    }
    // A reference into the global record, so writing through it changes what the screens read. It
    // needs recordDatas to hold at least one entry, as SetUp arranges.
    nlohmann::json& row() { return (*DataBaseOperator::recordDatas)[0]; }

    template <typename T>
    std::shared_ptr<T> onStage(std::shared_ptr<T> screen)
    {
        driver.stage->addChild(screen);
        return screen;
    }
    static rt::DisplayObject* find(rt::DisplayObject& root, std::string_view name) { return findNamed(root, name); }
    // Whether a shown text field on the stage holds exactly this text (toasts included).
    bool textShown(std::string_view text) { return testing::textShown(*driver.stage, text); }
    // Taps the centre of the object's bounds in stage coordinates, moved sideways by dx, so a test
    // need not know where the layout put a button.
    void tapOn(rt::DisplayObject& o, double dx = 0)
    {
        const rt::Rect r = o.getBounds(driver.stage.get());
        tap(r.x + r.width / 2 + dx, r.y + r.height / 2);
    }
    void typeInto(rt::TextField& field, const std::string& text)
    {
        driver.stage->setFocus(&field);
        // The caret goes to the end after the focus is set, so the text is appended whatever
        // selection the focus left behind.
        field.setSelection(field.length(), field.length());
        driver.stage->handleTextInput(text);
    }
    // Lets enough frames pass for a toast to go, since textShown() searches the whole stage and
    // would otherwise find the text of an earlier case.
    void clearToasts() { driver.frames(200); }

    rt::test::LoopbackServer peer;
    // Guards seen and replies, which the server thread and the test thread both use.
    std::mutex mutex;
    std::vector<std::pair<std::string, Fields>> seen;
    std::map<std::string, std::string> replies;
};

TEST_F(AccountScreensTest, TheCentresItemsFollowTheAccountStateAndEachOpensItsScreen)
{
    struct Case {
        int state;
        std::vector<std::string> items;
    };
    const Case cases[] = {
        {App::TEMP_ACCOUNT, {"登录Somira", "升级正式账户", "小秘籍", "意见反馈", "版本信息"}},
        {App::OFFICIAL_ACCOUNT, {"个人信息", "小秘籍", "意见反馈", "版本信息", "注销"}},
        {App::OFFLINE, {"小秘籍", "版本信息"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UIPersonalMain::itemsFor(c.state), c.items) << c.state;

    // The map gives its labels in key order, not menu order, so the place of an item is looked up
    // in itemsFor() before the tap.
    const std::map<std::string, std::string> screens = {
        {"个人信息", "UIEmailEdit"}, {"小秘籍", "UIHelp"}, {"意见反馈", "UIFeedBack"}, {"版本信息", "UIAbout"}};
    // Set before the centre is made, because the items depend on the login state.
    App::loginState = App::OFFICIAL_ACCOUNT;
    auto centre = onStage(std::make_shared<UIPersonalMain>());
    EventRecorder back(*centre, {"back"});
    for (const auto& [label, screen] : screens) {
        const auto items = UIPersonalMain::itemsFor(App::loginState);
        const auto index = std::find(items.begin(), items.end(), label) - items.begin();
        // Menu rows are 110 apart from y 200: 个人信息 at index 0 is tapped at 200 and 版本信息 at index 3
        // at 530.
        tap(320, 200 + 110 * static_cast<double>(index));
        ASSERT_NE(centre->subScreen(), nullptr) << label;
        EXPECT_EQ(centre->subScreen()->name(), screen);
        EXPECT_FALSE(centre->menu().visible());
        tap(60, 60);  // the sub-screen's back button, on its delayed "clicked"
        driver.frames(25);
        EXPECT_EQ(centre->subScreen(), nullptr) << label;
        EXPECT_TRUE(centre->menu().visible());
        EXPECT_TRUE(back.take().empty()) << "a sub-screen's back returns to the menu";
    }
    // With no sub-screen open, the same tap now reaches the centre's own back button, and only
    // this one sends "back".
    tap(60, 60);
    driver.frames(25);
    EXPECT_EQ(back.take(), Events{"back"});
}

TEST_F(AccountScreensTest, TheLoginPanelAsksForWhatIsMissingAndSendsBothTextsUntouched)
{
    struct Case {
        const char* account;
        const char* password;
        const char* toast;  // null: a login
    };
    const Case cases[] = {
        {"", "", "请输入邮箱"},
        {"", "secret1", "请输入邮箱"},
        {"x", "", "请输入密码"},
        {" a@b.c ", " pw ", nullptr},
    };
    std::shared_ptr<UILoginMain> screen;
    for (const Case& c : cases) {
        // The screen of the case before leaves the stage so that taps and text searches meet only
        // the new one. The last screen stays for the checks after the loop.
        if (screen)
            driver.stage->removeChild(screen.get());
        screen = onStage(std::make_shared<UILoginMain>());
        UILoginPanel& panel = screen->panel();
        // Emptied before the tap, so that credentials found in the record afterwards must have
        // come from this panel.
        row()["username"] = "";
        row()["password"] = "";
        // An empty string skips typing altogether, so the field is left untouched, not focused and
        // given nothing.
        if (*c.account)
            typeInto(panel.accountField(), c.account);
        if (*c.password)
            typeInto(panel.passwordField(), c.password);
        EventRecorder login(panel, {"login"});
        tapOn(*find(panel, "loginBtn"));
        if (c.toast) {
            EXPECT_TRUE(textShown(c.toast)) << c.account << "/" << c.password;
            EXPECT_TRUE(login.take().empty());
        } else {
            EXPECT_EQ(login.take(), Events{"login"});
            EXPECT_EQ(row()["username"], c.account);
            EXPECT_EQ(row()["password"], c.password);
        }
        clearToasts();
    }
    UILoginPanel& panel = screen->panel();
    // Three of the four cases are refused with a toast. Exactly one recorded login therefore shows
    // that a refusal sends nothing, and the spaces in its fields show that neither text is trimmed
    // on its way to the server.
    ASSERT_TRUE(answered("login", 1));
    const auto logins = sent("login");
    ASSERT_EQ(logins.size(), 1u) << "only the filled panel sends";
    EXPECT_EQ(logins[0].at("email"), " a@b.c ");
    EXPECT_EQ(logins[0].at("passwd"), " pw ");
    EXPECT_TRUE(panel.passwordField().displayAsPassword());

    // Plain fields: a new focus keeps what was typed.
    driver.stage->setFocus(nullptr);
    // The focus was cleared first, so this is a real change of focus and would reveal a field that
    // empties itself when entered.
    driver.stage->setFocus(&panel.accountField());
    EXPECT_EQ(panel.accountField().text(), " a@b.c ");
    EXPECT_EQ(panel.username(), " a@b.c ");
}

TEST_F(AccountScreensTest, EachLoginAnswerIsHandledByItselfWithTheIdAsNumberOrText)
{
    struct Case {
        const char* id;
        int uid;
    };
    // The id is pasted raw into the JSON: 10001 becomes a number, while "10002" keeps its quotes
    // and becomes a string. Both must end up as an integer uid in the record.
    for (const Case c : {Case{"10001", 10001}, Case{"\"10002\"", 10002}}) {
        reply("login", std::string(R"({"status":"y","info":"","data":{"id":)") + c.id +
                           R"(,"sex":"m","dress":{"sex":"m"}}})");
        auto screen = std::make_shared<UILoginMain>();
        EventRecorder events(*screen, {"loginSucssess", "loginField"});
        row()["username"] = "a@b.c";
        row()["password"] = "secret1";
        // Requests add up over both cases, so the count is taken relative to this one: 0 before
        // the first, 2 before the second.
        const std::size_t before = sent("login").size();
        screen->doLogin(false);
        // Called again before the loop has run, so two requests are under way at once. Each answer
        // must bring its own event; neither call may swallow the other.
        screen->doLogin(false);
        ASSERT_TRUE(rt::test::pumpUntil(driver.loop, [&] { return events.size() == 2; }));
        EXPECT_EQ(sent("login").size(), before + 2);
        EXPECT_EQ(events.take(), (Events{"loginSucssess", "loginSucssess"}));
        EXPECT_EQ(row()["uid"], c.uid);
        EXPECT_TRUE(App::isLogin);
    }

    reply("login", R"({"status":"n","info":"wrong","data":null})");
    // The accepted logins left 10002 here. Going back to 7 makes it visible if a refused login
    // writes to the record.
    row()["uid"] = 7;
    auto screen = onStage(std::make_shared<UILoginMain>());
    // Listening for all three events lets the single "autoLoginField" also prove that the ordinary
    // failure event was not sent along with it.
    EventRecorder events(*screen, {"loginSucssess", "loginField", "autoLoginField"});
    screen->doLogin(true);
    ASSERT_TRUE(rt::test::pumpUntil(driver.loop, [&] { return events.size() == 1; }));
    EXPECT_EQ(events.take(), Events{"autoLoginField"});
    EXPECT_TRUE(textShown("账户名或密码错误！")) << "the same fixed text for an automatic login";
    EXPECT_EQ(row()["uid"], 7) << "the record is the root view's to change";
}

TEST_F(AccountScreensTest, TheLoginScreensBackActsOnTheTapItself)
{
    auto screen = onStage(std::make_shared<UILoginMain>());
    EventRecorder back(*screen, {"back"});
    // The event is checked with no frames in between, unlike the other back buttons, which need 25
    // frames for their delayed "clicked".
    tap(60, 900);
    EXPECT_EQ(back.take(), Events{"back"});
    driver.frames(30);
    EXPECT_TRUE(back.take().empty()) << "not a second time after the button's wait";
}

TEST_F(AccountScreensTest, FeedbackIsSentAsTypedAndOnlyAnAcceptedOneEmptiesTheField)
{
    struct Case {
        const char* typed;
        const char* answer;  // null: no answer
        const char* toast;   // null: none
        const char* left;
    };
    // An empty text is still sent, and the server's own refusal is shown. An accepted text clears
    // the field, a refused one stays, and a failed request leaves the text with no toast expected.
    const Case cases[] = {
        {"", R"({"status":"n","info":"反馈内容为空","data":null})", "反馈内容为空", ""},
        {"  好玩\nok", R"({"status":"y","info":"感谢您的反馈","data":null})", "感谢您的反馈", ""},
        {"再来", R"({"status":"n","info":"稍后再试","data":null})", "稍后再试", "再来"},
        {"没有回答", nullptr, nullptr, "没有回答"},
    };
    // Requests from earlier cases remain in seen, so each case waits for one more than the last,
    // from 1 up to 4.
    std::size_t n = 0;
    for (const Case& c : cases) {
        auto screen = onStage(std::make_shared<UIFeedBack>());
        {
            // The lock has its own block because reply() below takes the same mutex. Erasing the
            // entry makes the server answer 500, which is what the case without an answer needs.
            std::lock_guard lock(mutex);
            replies.erase("bug");
        }
        if (c.answer)
            reply("bug", c.answer);
        if (*c.typed)
            typeInto(screen->field(), c.typed);
        tapOn(*find(*screen, "sendBtn"));
        ASSERT_TRUE(answered("bug", ++n)) << c.typed;
        const Fields f = sent("bug").back();
        EXPECT_EQ(f.at("content"), c.typed);
        EXPECT_EQ(f.at("uid"), "7");
        if (c.toast) {
            EXPECT_TRUE(textShown(c.toast)) << c.typed;
        }
        EXPECT_EQ(screen->field().text(), c.left) << c.typed;
        driver.stage->removeChild(screen.get());
        clearToasts();
    }
    EXPECT_FALSE(textShown("没有回答"));
}

TEST_F(AccountScreensTest, FeedbackIsMultiLineAndWrapsInItsBox)
{
    auto screen = onStage(std::make_shared<UIFeedBack>());
    rt::TextField& field = screen->field();
    const rt::Rect box = find(*screen, "FeedbackText")->getBounds(driver.stage.get());
    const rt::Rect f = field.getBounds(driver.stage.get());
    // Left edge and width follow the drawn box, while the top is fixed at 160; the half-pixel
    // tolerance absorbs rounding in the layout.
    EXPECT_NEAR(f.x, box.x, 0.5);
    EXPECT_NEAR(f.y, 160, 0.5);
    EXPECT_NEAR(f.width, box.width, 0.5);
    EXPECT_TRUE(field.wordWrap());
    typeInto(field, "a");
    // The line break comes from the key event, not from typed text, so this checks that Enter is
    // accepted as input between the two letters.
    driver.stage->handleKeyDown(rt::keys::Enter);
    driver.stage->handleTextInput("b");
    EXPECT_EQ(field.text(), "a\nb");
}

TEST_F(AccountScreensTest, ARegistrationRefusedKeepsTheFormAndAnAcceptedOneHandsOnItsCredentials)
{
    auto form = onStage(std::make_shared<UIRegisterView>());
    EventRecorder ok(*form, {"registerOK"});
    // Types into a line found by its name. A failing ASSERT leaves only this lambda, so the test
    // itself would go on after it.
    const auto fill = [&](const char* name, const std::string& text) {
        auto* line = dynamic_cast<UITextInput*>(find(*form, name));
        ASSERT_NE(line, nullptr) << name;
        driver.stage->setFocus(&line->field());
        driver.stage->handleTextInput(text);
    };
    fill("mailUrl", "13800138000");
    fill("password1", "secret1");
    fill("password2", "secret1");
    fill("nickName", "小明");

    // The repeat line refocused without typing: the form keeps the password it was given.
    fill("password2", "");
    EXPECT_EQ(form->password2(), "secret1");

    // A refusal must change nothing: no event, the address still in the form, and the record's
    // username still blank.
    reply("register", R"({"status":"n","info":"该账号已被注册","data":null})");
    tapOn(*find(*form, "registerBtn"));
    ASSERT_TRUE(answered("register", 1));
    EXPECT_TRUE(textShown("该账号已被注册"));
    EXPECT_TRUE(ok.take().empty());
    EXPECT_EQ(form->mailUrl(), "13800138000");
    EXPECT_EQ(row()["username"], "");
    const Fields first = sent("register")[0];
    EXPECT_EQ(first.at("sex"), "w") << "a guest's form starts at 女";
    EXPECT_EQ(first.at("uid"), "7");
    clearToasts();

    reply("register", R"({"status":"y","info":"注册成功","data":null})");
    // The form is sent again without retyping, which works only because the refusal kept its
    // contents. The credentials must then be in the record for whoever handles "registerOK".
    tapOn(*find(*form, "registerBtn"));
    ASSERT_TRUE(answered("register", 2));
    EXPECT_TRUE(textShown("注册成功"));
    EXPECT_EQ(ok.take(), Events{"registerOK"});
    EXPECT_EQ(row()["username"], "13800138000");
    EXPECT_EQ(row()["password"], "secret1");
}

TEST_F(AccountScreensTest, TheInformationScreensLinesAreTenApartAndItsButtonsSendNothing)
{
    auto screen = onStage(std::make_shared<UIEmailEdit>());
    const char* names[] = {"email", "pw", "emailBtn", "oldPw", "newPw1", "newPw2", "passwordBtn"};
    // Starts at 150, so the first line is expected at 160. After that the measured bottom of each
    // line sets where the next must begin, and no line height is written down here.
    double bottom = 150;
    for (const char* name : names) {
        const rt::Rect r = find(*screen, name)->getBounds(driver.stage.get());
        EXPECT_NEAR(r.y, bottom + 10, 0.5) << name;
        bottom = r.bottom();
    }
    tapOn(*find(*screen, "emailBtn"));
    tapOn(*find(*screen, "passwordBtn"));
    // Gives a request sent by mistake time to arrive before the empty list is checked.
    rt::test::pumpFor(driver.loop, std::chrono::milliseconds(50));
    std::lock_guard lock(mutex);
    EXPECT_TRUE(seen.empty());
}

TEST_F(AccountScreensTest, TipsPagesFollowTheSexAndStopAtBothEnds)
{
    // Set before the screen is made; for "m" the clip on the first page must stand at frame 5.
    App::sex = "m";
    auto screen = onStage(std::make_shared<UIHelp>());
    Gallery& pager = screen->gallery();
    ASSERT_EQ(pager.pageCount(), 4);
    auto* first = dynamic_cast<rt::MovieClip*>(find(pager.canvas(), "HelpMc"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->currentFrame(), 5);
    // Drags in five equal steps with a frame after each, then lets the pager settle for 30 frames.
    // For dx -150 the pointer passes x 370, 340, 310, 280 and 250.
    const auto swipe = [&](double dx) {
        driver.press(400, 480);
        for (int i = 1; i <= 5; ++i) {
            driver.move(400 + dx * i / 5, 480);
            driver.frame();
        }
        driver.release(400 + dx, 480);
        driver.frames(30);
    };
    std::vector<int> pages;
    // From page 0, three swipes to the left reach page 3, the fourth stays there as the last of
    // four pages, and the swipe to the right goes back to 2.
    for (double dx : {-150.0, -150.0, -150.0, -150.0, 150.0}) {
        swipe(dx);
        pages.push_back(pager.currentIndex());
    }
    EXPECT_EQ(pages, (std::vector<int>{1, 2, 3, 3, 2}));
}

TEST_F(AccountScreensTest, TheVersionScreenPlacesTheIconAndEndsItsLinesWithTheSettings)
{
    App::settings.qqGroup = "123456";
    App::settings.contactEmail = "team@example.org";
    const std::string lines = UIAbout::aboutText();
    EXPECT_EQ(lines, "我们都爱DIY,魅力生活秀出来!\n版本号：1.3.1\nQQ交流群：123456\n邮件地址：team@example.org");

    // Without a package to read from: only the frame and the back button.
    auto bare = onStage(std::make_shared<UIAbout>());
    EXPECT_EQ(bare->text(), nullptr);
    EXPECT_NE(find(*bare, "backBtn"), nullptr);
    EXPECT_EQ(find(*bare, "FontTitle"), nullptr);

    App::files = std::make_shared<rt::FileIO>(driver.loop);
    App::paths = std::make_shared<rt::Paths>(rt::Paths::forHome(::testing::TempDir(), tovira::build::kPackageDir));
    auto screen = onStage(std::make_shared<UIAbout>());
    // The contents load through the file reader on the loop, so text() is null at first. Frames
    // are run inside the wait so that the stage keeps advancing while the files arrive.
    ASSERT_TRUE(rt::test::pumpUntil(driver.loop, [&] {
        driver.frame();
        return screen->text() != nullptr;
    }));
    const rt::Rect icon = find(*screen, "icon")->getBounds(driver.stage.get());
    EXPECT_NEAR(icon.x, 248, 0.5);
    EXPECT_NEAR(icon.y, 208, 0.5);
    const rt::Rect title = find(*screen, "FontTitle")->getBounds(driver.stage.get());
    EXPECT_NEAR(title.y, 382, 0.5);
    EXPECT_EQ(screen->text()->text(), lines);
    // The lines start 70 below the measured bottom of the title picture, so their place follows
    // its height.
    EXPECT_NEAR(screen->text()->y(), title.bottom() + 70, 0.5);
}

}  // namespace
}  // namespace tovira::testing
