/*
 * Runs the shop's face and GIF strips, the deletion of a GIF and the sharing pop-up against an
 * HTTP server inside the test process. Records become cells, taps on cells raise events or send
 * commands, and the peer logs what was asked of it so that tests can check both the screen and the
 * traffic. Downloads finish on other threads, so tests run frames through until() before they look
 * at a result. The peer's log and its tables of answers are shared with its handlers under one
 * mutex.
 */
#include "tests/app/views/ViewsFixture.h"

#include "app/ambrook/events/ParamEvent.h"
#include "app/share/ShareWeChat.h"
#include "app/views/UIMain.h"
#include "app/views/comp/PrograssLoading.h"
#include "app/views/shop/UIGifGrid.h"
#include "app/views/shop/UIPhotoShowContainer.h"
#include "app/views/shop/UIPhotoShowGrid.h"
#include "app/views/shop/UIShop.h"
#include "app/views/shop/UIShopLabelContainer.h"
#include "app/views/shop/UIToviraContainer.h"
#include "app/views/shop/UIToviraGrid.h"

#include "tests/app/device/DeviceFacadeFixture.h"
#include "tests/runtime/io/LoopPump.h"
#include "tests/runtime/io/LoopbackServer.h"
#include "tests/runtime/io/TempDir.h"

#include "runtime/display/GifPlayer.h"
#include "runtime/display/MovieClip.h"
#include "runtime/io/FileIO.h"
#include "runtime/io/HttpClient.h"
#include "runtime/io/Paths.h"
#include "runtime/media/ImageCodec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace tovira::testing {
namespace {

namespace fs = std::filesystem;

// A GIF of one pixel, as small as a GIF can be.
const std::string kTinyGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\x00\x00\x00\x00\x00"
                           "\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3B",
                           35);

// Ids are strings here and numbers in gif(); the cells have to read both forms.
nlohmann::json face(int id, const std::string& thumb = "upload/face/7/1_thumb.jpg")
{
    return {{"id", std::to_string(id)}, {"uid", "7"}, {"thumb", thumb}, {"texture", "upload/face/7/1_tex.jpg"},
            {"face", "wface_0001"}, {"createTime", "1700000000"}};
}

nlohmann::json gif(int id, const std::string& filename = "upload/gif/7/1_ab")
{
    return {{"filename", filename}, {"id", id}, {"uid", 7}};
}

// Ids run from 1 and paths alternate: i = 0 gives "upload/b/0", i = 1 gives "upload/a/1". The path
// is always passed because default arguments are not available through a function pointer.
nlohmann::json list(int n, nlohmann::json (*make)(int, const std::string&))
{
    nlohmann::json out = nlohmann::json::array();
    for (int i = 0; i < n; ++i)
        out.push_back(make(i + 1, i % 2 ? "upload/a/" + std::to_string(i) : "upload/b/" + std::to_string(i)));
    return out;
}

// The shop on the main screen against a loopback peer that serves the asset
// paths the test puts in `assets` (404 otherwise) and answers the commands
// with `replies`; the messenger is a fake, the home a fresh folder.
class GalleriesTest : public ViewsTest {
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        // The key is the part after /base/, extension included. Requests are logged before the
        // lookup, so getsOf also counts those that end in a 404.
        peer.server().Get(R"(/base/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            gets.push_back(req.matches[1]);
            const auto it = assets.find(req.matches[1]);
            if (it == assets.end()) {
                res.status = 404;
                res.set_content("<html>not found</html>", "text/html");
                return;
            }
            res.set_content(it->second, "application/octet-stream");
        });
        // A command without a prepared reply gets a success with an empty list, so tests need to
        // prepare just the answers they care about.
        peer.server().Post(R"(/App/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            std::map<std::string, std::string> fields;
            for (const auto& [k, v] : req.params)
                fields[k] = v;
            commands.push_back({req.matches[1], fields});
            const auto it = replies.find(req.matches[1]);
            res.set_content(it == replies.end() ? R"({"status":"y","info":"","data":[]})" : it->second, "text/html");
        });
        // The routes are in place before the peer starts, and the addresses below are taken from
        // the started peer.
        peer.start();
        App::settings.siteRoot = peer.url("/");
        App::WEB_PATH = peer.url("/base/");
        App::loop = &driver.loop;
        // The client works with the driver's loop, so its answers reach the app while a test runs
        // frames, as until() does.
        App::http = std::make_shared<rt::HttpClient>(driver.loop);
        App::paths = std::make_shared<const rt::Paths>(home / "documents", home / "storage", home / "package");
        messenger = std::make_shared<FakeMessenger>();
        App::messenger = messenger;
        App::shareWechat = std::make_shared<ShareWeChat>();
        // Drops whatever was recorded while the sharing service was set up, so tests count only
        // the calls they cause.
        messenger->calls.clear();
        setRecord(false);
        const rt::Image still(4, 4);
        // One GIF address stands for two files: the app adds .jpg for the still and .gif for the
        // animation. Both are served for 1_ab.
        assets["upload/gif/7/1_ab.jpg"] = bytes(rt::encodeJpeg(still, 90).value());
        assets["upload/gif/7/1_ab.gif"] = kTinyGif;
    }
    void TearDown() override
    {
        // The screens go first because they use the services released after them. The client is
        // released before the peer stops and before the base class tears down.
        MainView::reset();
        App::shareWechat.reset();
        App::messenger.reset();
        App::http.reset();
        App::paths.reset();
        peer.stop();
        ViewsTest::TearDown();
    }

    static std::string bytes(const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); }

    // Frames until the condition holds (workers answer meanwhile), with a real-time deadline.
    bool until(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            // Waits at most 5 ms for a worker's answer and then runs one frame. The condition is
            // thus tested between frames, on the test's own thread.
            driver.loop.waitForPosted(std::chrono::milliseconds(5));
            driver.frame();
        }
        return true;
    }
    std::size_t getsOf(const std::string& path)
    {
        std::lock_guard lock(mutex);
        return static_cast<std::size_t>(std::count(gets.begin(), gets.end(), path));
    }
    // Returns a copy made under the lock, so the caller can read it while the peer goes on
    // logging. Entries are in order of arrival.
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> sent()
    {
        std::lock_guard lock(mutex);
        return commands;
    }
    std::shared_ptr<UIMain> signedIn()
    {
        // Set before the screen is built, so that whatever reads it during building already sees a
        // signed-in user.
        App::isLogin = true;
        MainView::addMainUI();
        return MainView::uiMain();
    }

    rt::test::LoopbackServer peer;
    rt::test::TempDir home;
    std::shared_ptr<FakeMessenger> messenger;
    // Held by the peer's handlers while they use the four containers below, because they run on
    // the peer's threads and not on the test's.
    std::mutex mutex;
    std::map<std::string, std::string> assets;
    std::map<std::string, std::string> replies;
    std::vector<std::string> gets;
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> commands;
};

// --- strips and cells ------------------------------------------------------------

TEST_F(GalleriesTest, RowsWiderThanTheDesignWidthDragAndNarrowerOnesStay)
{
    struct Case {
        const char* name;
        bool faces;
        int n;
        double rowWidth;
        bool drags;
    };
    // Faces stand 134.4 apart, so four take 537.6 and five take 672. GIFs are 114 wide and 124
    // apart with no gap after the last: 5 * 124 - 10 = 610 and 6 * 124 - 10 = 734. The limit
    // between staying and dragging is the design width of 640.
    const Case cases[] = {{"4 faces", true, 4, 537.6, false},
                          {"5 faces", true, 5, 672, true},
                          {"5 GIFs", false, 5, 610, false},
                          {"6 GIFs", false, 6, 734, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<UIKineticContainer> strip;
        if (c.faces)
            strip = std::make_shared<UIPhotoShowContainer>(list(c.n, &face));
        else
            strip = std::make_shared<UIToviraContainer>(list(c.n, &gif));
        strip->setY(792);
        driver.stage->addChild(strip);
        rt::Sprite* row = strip->itemContainer();
        ASSERT_NE(row, nullptr);
        EXPECT_NEAR(row->width(), c.rowWidth, 1e-6);
        const double pitch = c.faces ? 134.4 : 124;
        EXPECT_NEAR(row->childAt(row->numChildren() - 1)->x(), (c.n - 1) * pitch, 1e-6);
        // Pulls 100 units to the left in five steps and then gives the strip 60 frames to settle
        // before its place is read.
        driver.press(300, 850);
        for (int i = 1; i <= 5; ++i)
            driver.move(300 - 20 * i, 850);
        driver.release(200, 850);
        driver.frames(60);
        // The row starts at x = 5, so a smaller x afterwards means that it followed the finger.
        EXPECT_EQ(row->x() < 5 - 1e-6, c.drags) << row->x();
        driver.stage->removeChild(strip.get());
    }
}

TEST_F(GalleriesTest, RecordsBecomeCellsWithWholeNumbersAndAddresses)
{
    struct Case {
        nlohmann::json id;
        std::int32_t parsed;
    };
    // A number that does not fit becomes 0 instead of wrapping: 2147483648 is one more than an
    // int32 can hold and would otherwise turn into -2147483648. Text that is no number and null
    // give 0 as well.
    const Case ids[] = {{"12", 12}, {"x", 0}, {12, 12}, {"-3", -3}, {"2147483648", 0}, {4294967296LL, 0}, {nullptr, 0}};
    for (const Case& c : ids) {
        SCOPED_TRACE(c.id.dump());
        nlohmann::json record = face(0);
        record["id"] = c.id;
        EXPECT_EQ(UIPhotoShowGrid::fromRecord(record)->id(), c.parsed);
        nlohmann::json g = gif(0);
        g["id"] = c.id;
        EXPECT_EQ(UIToviraGrid::fromRecord(g)->id(), c.parsed);
    }
    // A full address is left alone; a relative path gets WEB_PATH in front.
    EXPECT_EQ(UIPhotoShowGrid::assetUrl("http://elsewhere/t.jpg"), "http://elsewhere/t.jpg");
    EXPECT_EQ(UIPhotoShowGrid::assetUrl("upload/face/7/1_thumb.jpg"), App::WEB_PATH + "upload/face/7/1_thumb.jpg");
    // The address is kept without an extension, since both the still and the animation are derived
    // from it.
    EXPECT_EQ(UIToviraGrid::fromRecord(gif(3))->imgUrl(), App::WEB_PATH + "upload/gif/7/1_ab");
    // Missing fields fall back to an empty string or 0, so an incomplete record still makes a
    // cell.
    auto missing = UIPhotoShowGrid::fromRecord(nlohmann::json::object());
    EXPECT_EQ(missing->texture(), "");
    EXPECT_EQ(missing->uid(), 0);
}

TEST_F(GalleriesTest, FaceCellsReportTheirRecordBeforeTheThumbnailAndSelectAlsoInDeleteMode)
{
    auto strip = std::make_shared<UIPhotoShowContainer>(nlohmann::json::array({face(4), face(9)}));
    strip->setY(792);
    driver.stage->addChild(strip);
    std::vector<nlohmann::json> heard;
    strip->on("faceChanged", [&](rt::Event& e) { heard.push_back(static_cast<ParamEvent&>(e).param()); });
    ASSERT_EQ(strip->cells().size(), 2u);
    EXPECT_NE(strip->cells()[1]->spinner(), nullptr) << "no thumbnail has arrived yet";
    // The strip begins at x = 5 and a cell is 134.4 wide, so 5 + 134.4 + 67 is close to the middle
    // of the second one. No thumbnail is served, which shows that a tap does not wait for it.
    tap(5 + 134.4 + 67, 792 + 67);
    ASSERT_EQ(heard.size(), 1u);
    // The event carries the parsed record: id and uid are numbers here although the record held
    // them as strings.
    EXPECT_EQ(heard[0], (nlohmann::json{{"texture", "upload/face/7/1_tex.jpg"},
                                        {"face", "wface_0001"},
                                        {"thumb", "upload/face/7/1_thumb.jpg"},
                                        {"id", 9},
                                        {"uid", 7}}));
    EXPECT_EQ(strip->selectedIndex(), 1);
    EXPECT_EQ(strip->cells()[1]->frame().currentFrame(), 2);

    strip->setDeleteMode(true);
    for (const auto& cell : strip->cells()) {
        ASSERT_NE(cell->mark(), nullptr);
        // Puts the mark's right edge at 173, 5 past the 168 of the cell's own coordinates.
        EXPECT_NEAR(cell->mark()->x(), 168 - cell->mark()->width() + 5, 1e-6);
    }
    tap(5 + 67, 792 + 67);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1]["id"], 4);
    EXPECT_EQ(strip->selectedIndex(), 0);

    // A tap whose press dragged a strip of the kind (the flag a move of more than 10 units sets) is no
    // tap; the next clean one is.
    driver.press(5 + 67, 792 + 67);
    // The flag is static and so shared by the strips of this kind. It is set between press and
    // release, where a real drag would set it, and the tap that follows shows that it does not
    // stick.
    UIPhotoShowContainer::isMoving = true;
    driver.release(5 + 67, 792 + 67);
    EXPECT_EQ(heard.size(), 2u);
    tap(5 + 67, 792 + 67);
    EXPECT_EQ(heard.size(), 3u);
}

TEST_F(GalleriesTest, SignedOutThePhotoTabShowsFivePlaceholdersThatAskForASignIn)
{
    App::isLogin = false;
    MainView::addMainUI();
    auto main = MainView::uiMain();
    // Attached before init() so that nothing raised while the shop opens is missed.
    EventRecorder events(*main, {"showLogin"});
    main->init();
    UIPhotoShowContainer* strip = main->shop().photoShow();
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(strip->cells().size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        const auto& cell = strip->cells()[i];
        EXPECT_TRUE(cell->placeholder());
        auto* head = cell->child<rt::MovieClip>("DefaultHead");
        ASSERT_NE(head, nullptr);
        EXPECT_DOUBLE_EQ(head->alpha(), 0.6);
        EXPECT_NEAR(cell->x(), 134.4 * double(i), 1e-6);
    }
    // The middle of the third placeholder, 5 + 268.8 + 67. The tap asks for a sign-in, selects
    // nothing and, as checked below, sends no command.
    tapAt(5 + 134.4 * 2 + 67, 792 + 67);
    EXPECT_EQ(events.take(), std::vector<std::string>{"showLogin"});
    EXPECT_EQ(strip->selectedIndex(), -1);
    EXPECT_TRUE(sent().empty());
}

TEST_F(GalleriesTest, GifCellsShowTheirStillAndRaiseTheirAddress)
{
    // Just the first record has a still on the peer; the second ends in a 404.
    auto strip = std::make_shared<UIToviraContainer>(nlohmann::json::array({gif(5), gif(6, "upload/gif/7/gone")}));
    strip->setY(792);
    driver.stage->addChild(strip);
    std::vector<nlohmann::json> heard;
    strip->on("gridSelected", [&](rt::Event& e) { heard.push_back(static_cast<ParamEvent&>(e).param()); });
    const auto& cells = strip->cells();
    ASSERT_TRUE(until([&] { return cells[0]->picture() != nullptr; }));
    EXPECT_EQ(cells[0]->spinner(), nullptr);
    // The still is 4 by 4 pixels, so 114 by 152 is the size the cell gives it, not the picture's
    // own.
    EXPECT_NEAR(cells[0]->picture()->width(), 114, 1e-6);
    EXPECT_NEAR(cells[0]->picture()->height(), 152, 1e-6);
    // The peer logs a request before it answers, so a few more frames are run to let the 404
    // arrive before the spinner is checked.
    ASSERT_TRUE(until([&] { return getsOf("upload/gif/7/gone.jpg") == 1; }));
    driver.frames(5);
    EXPECT_NE(cells[1]->spinner(), nullptr) << "a still that cannot be had leaves the spinner";
    // The middle of the second cell: 5 + 124 for its left edge, then half of 114 and half of 152.
    // It reports its address although its still never came.
    tap(5 + 124 + 57, 792 + 76);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], (nlohmann::json{{"imgUrl", App::WEB_PATH + "upload/gif/7/gone"}, {"id", 6}, {"uid", 7}}));
    strip->setDeleteMode(true);
    ASSERT_NE(cells[1]->mark(), nullptr);
    EXPECT_NEAR(cells[1]->mark()->x(), 114 - cells[1]->mark()->width() + 5, 1e-6);
    tap(5 + 124 + 57, 792 + 76);
    EXPECT_EQ(heard.size(), 2u) << "a tap still raises the event in delete mode";
}

// --- the shop: delete mode and the deletion's answer ---------------------------------

TEST_F(GalleriesTest, DeletionAnswersAreToastedByStatusAndReopenTheirTab)
{
    // A null toast means that no message may appear; shownMs is then not used.
    struct Case {
        const char* reply;
        const char* toast;
        double shownMs;
    };
    // The status decides how long the message stays, 2000 ms for "y" and 1000 ms for "n". Without
    // an info text there is no message, but the tab is reopened all the same.
    const Case cases[] = {{R"({"status":"y","info":"删除成功"})", "删除成功", 2000},
                          {R"({"status":"n","info":"删除失败"})", "删除失败", 1000},
                          {R"({"status":"y","info":null})", nullptr, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        replies = {{"onSelectMakes", R"({"status":"y","info":"","data":[{"filename":"upload/gif/7/1_ab","id":"31","uid":"7"}]})"},
                   {"doDelteMotion", c.reply}};
        {
            std::lock_guard lock(mutex);
            // The log is emptied for each case, because the checks below go by position in it.
            commands.clear();
        }
        auto main = signedIn();
        UIShop& shop = main->shop();
        shop.showShop(UIShopLabelContainer::TOVIRA);
        ASSERT_TRUE(until([&] { return shop.tovira() != nullptr; }));
        shop.openToviraDeleteMode();
        EXPECT_TRUE(shop.tovira()->deleteMode());
        // In delete mode a tap on the cell sends the deletion at once, without a further question.
        tapAt(5 + 57, 792 + 76);
        shop.showShop(UIShopLabelContainer::HAIR);  // the answer reopens the GIF tab whatever is open
        // Three commands in order: the list for the opened tab, the deletion, and the list again
        // for the reopened tab.
        ASSERT_TRUE(until([&] { return sent().size() == 3; }));
        EXPECT_EQ(sent()[1].first, "doDelteMotion");
        EXPECT_EQ(sent()[1].second, (std::map<std::string, std::string>{{"uid", "7"}, {"id", "31"}}));
        ASSERT_TRUE(until([&] { return shop.labelType() == UIShopLabelContainer::TOVIRA && shop.tovira(); }));
        // The reopened strip is a new one and starts outside delete mode.
        EXPECT_FALSE(shop.tovira()->deleteMode());
        EXPECT_EQ(sent().back().first, "onSelectMakes");
        // Finds a message by its shape: a sprite directly on the stage whose first child is a text
        // field.
        const auto toastsNow = [&] {
            std::vector<std::string> texts;
            for (int i = 0; i < driver.stage->numChildren(); ++i) {
                auto* box = dynamic_cast<rt::Sprite*>(driver.stage->childAt(i));
                auto* field = box && box->numChildren() > 0 ? dynamic_cast<rt::TextField*>(box->childAt(0)) : nullptr;
                if (field)
                    texts.push_back(field->text());
            }
            return texts;
        };
        if (!c.toast) {
            EXPECT_TRUE(toastsNow().empty());
        } else {
            EXPECT_EQ(toastsNow(), std::vector<std::string>{c.toast});
            // At 60 frames a second, 2000 ms gives 1900 * 60 / 1000 = 114 frames, about 100 ms
            // before the end.
            driver.frames(static_cast<int>((c.shownMs - 100) * 60 / 1000));
            EXPECT_EQ(toastsNow().size(), 1u) << "still shown shortly before " << c.shownMs << " ms";
            // Twelve frames are 200 ms and carry the clock past the end; the other 25 leave time
            // for the message to go.
            driver.frames(static_cast<int>(200 * 60 / 1000) + 25);
            EXPECT_TRUE(toastsNow().empty());
        }
        // Takes the screen down, so the next case signs in to a new shop and its list is fetched
        // again.
        MainView::reset();
    }
}

// --- the GIF pop-up -----------------------------------------------------------------

TEST_F(GalleriesTest, PopUpShowsItsShareRowOnlyOnceThePlayerHasTheGif)
{
    for (const bool served : {true, false}) {
        SCOPED_TRACE(served);
        auto popup = std::make_shared<UIGifGrid>(App::WEB_PATH + (served ? "upload/gif/7/1_ab" : "upload/gif/7/gone"));
        driver.stage->addChild(popup);
        ASSERT_NE(popup->spinner(), nullptr);
        if (served) {
            // The first share button is the sign that the GIF has loaded; by then the spinner must
            // be gone.
            ASSERT_TRUE(until([&] { return popup->button(0) != nullptr; }));
            EXPECT_EQ(popup->spinner(), nullptr);
            EXPECT_NEAR(popup->player()->x(), -96, 1e-9);
            EXPECT_NEAR(popup->player()->y(), -127.5, 1e-9);
            for (int i = 0; i < 3; ++i) {
                // The buttons stand 100 apart at x = -140, -40 and 60, in the pop-up's own
                // coordinates.
                EXPECT_NEAR(popup->button(i)->x(), -140 + 100 * i, 1e-6) << i;
                EXPECT_NEAR(popup->button(i)->y(), 260, 1e-6) << i;
            }
        } else {
            // A GIF that cannot be had leaves the pop-up waiting: the spinner stays and no button
            // appears, even some frames after the request.
            ASSERT_TRUE(until([&] { return getsOf("upload/gif/7/gone.gif") == 1; }));
            driver.frames(10);
            EXPECT_NE(popup->spinner(), nullptr);
            EXPECT_EQ(popup->button(0), nullptr);
        }
        driver.stage->removeChild(popup.get());
    }
}

TEST_F(GalleriesTest, EmoticonShareSendsOnlyAGifAndAlwaysTakesItsOverlayAway)
{
    const std::string html = "<html>500</html>";
    // One byte over the limit but with the first six bytes of a real GIF, so that its size is the
    // sole reason to refuse it.
    std::string big(std::size_t(rt::GifPlayer::kMaxDownloadBytes) + 1, 'x');
    std::copy(kTinyGif.begin(), kTinyGif.begin() + 6, big.begin());
    struct Case {
        const char* name;
        std::string path;           // under the asset base
        std::optional<std::string> served;
        const char* file;           // written and sent, or null
    };
    // The file name is "share", the last segment of the address and ".gif": "2_cd" becomes
    // "share2_cd.gif". An absent served value leaves the path to the 404 page.
    const Case cases[] = {
        {"a GIF", "upload/gif/7/2_cd", kTinyGif, "share2_cd.gif"},
        {"a missing GIF (an HTML page)", "upload/gif/7/3_ef", std::nullopt, nullptr},
        {"an answer that is not a GIF", "upload/gif/7/4_gh", html, nullptr},
        {"a GIF over 16 MB", "upload/gif/7/5_ij", big, nullptr},
        {"a segment with a backslash", "upload/gif/7/a\\b", kTinyGif, nullptr},
        {"an empty segment", "upload/gif/7/", kTinyGif, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.served)
            assets[c.path + ".gif"] = *c.served;
        messenger->calls.clear();
        auto popup = std::make_shared<UIGifGrid>(App::WEB_PATH + c.path);
        driver.stage->addChild(popup);
        popup->shareEmoticon();
        // The overlay is up as soon as the call returns. Its going away marks the end of the
        // attempt, whether or not anything was sent.
        EXPECT_NE(MainView::gifProgressBar(), nullptr);
        ASSERT_TRUE(until([&] { return MainView::gifProgressBar() == nullptr; }));
        // A few more frames, so that a message sent late would still be counted.
        driver.frames(3);
        if (c.file) {
            const fs::path file = home / "documents" / c.file;
            EXPECT_EQ(rt::FileIO::readNow(file).value(), std::vector<std::uint8_t>(kTinyGif.begin(), kTinyGif.end()));
            ASSERT_EQ(messenger->calls.size(), 1u);
            EXPECT_EQ(messenger->calls[0].op, "emoticon");
            // The messenger is given the absolute path of the written file, not its bytes.
            EXPECT_EQ(messenger->calls[0].args[0], fs::absolute(file).string());
            EXPECT_EQ(popup->lastGif().size(), kTinyGif.size());
        } else {
            EXPECT_TRUE(messenger->calls.empty());
        }
        driver.stage->removeChild(popup.get());
    }
    // Only the one good GIF was ever written.
    std::vector<std::string> written;
    // Looks at the whole folder and not at expected names, so a refused download that left a file
    // under any other name would show up too.
    for (const auto& entry : fs::directory_iterator(home / "documents"))
        written.push_back(entry.path().filename().string());
    EXPECT_EQ(written, std::vector<std::string>{"share2_cd.gif"});
}

TEST_F(GalleriesTest, SharedGifsAreFilesByTheirLastSegmentAndSharingAgainReplacesTheFile)
{
    // The extra text behind the GIF makes the contents differ while the leading bytes still mark
    // it as a GIF.
    assets["upload/gif/7/8_zz.gif"] = kTinyGif + "8";
    // The pop-up is never put on the stage, so sharing does not depend on its being shown. Waiting
    // for the overlay to go keeps the shares one after the other.
    auto share = [&](const std::string& path) {
        auto popup = std::make_shared<UIGifGrid>(App::WEB_PATH + path);
        popup->shareEmoticon();
        ASSERT_TRUE(until([&] { return MainView::gifProgressBar() == nullptr; }));
    };
    share("upload/gif/7/1_ab");
    share("upload/gif/7/8_zz");
    // The address stays the same and the content changes, so the final file tells whether the
    // second share downloaded and wrote anew.
    assets["upload/gif/7/1_ab.gif"] = kTinyGif + "again";
    share("upload/gif/7/1_ab");
    // A missing file reads as an empty string, which then fails the comparison instead of stopping
    // the test.
    const auto read = [&](const char* name) {
        const auto b = rt::FileIO::readNow(home / "documents" / name);
        return b ? std::string(b.value().begin(), b.value().end()) : std::string();
    };
    EXPECT_EQ(read("share1_ab.gif"), kTinyGif + "again");
    EXPECT_EQ(read("share8_zz.gif"), kTinyGif + "8");
    EXPECT_EQ(messenger->calls.size(), 3u);
}

TEST_F(GalleriesTest, EveryLinkTapSendsItsOwnLinkAlsoAfterThePopUpClosed)
{
    auto popup = std::make_shared<UIGifGrid>(App::WEB_PATH + "upload/gif/7/1_ab");
    // The argument is the messenger's scene, 0 or 1. The second call comes while the first still
    // is loading and must not replace it.
    popup->shareLink(0);
    popup->shareLink(1);
    popup.reset();  // closed while the stills download
    ASSERT_TRUE(until([&] { return messenger->calls.size() == 2; }));
    // The link leads to a page on the site root and names the animation, not the still, in its src
    // parameter.
    const std::string page = App::settings.siteRoot + "Micro/index.html?src=" + App::WEB_PATH + "upload/gif/7/1_ab.gif";
    for (int scene = 0; scene < 2; ++scene) {
        const auto& call = messenger->calls[std::size_t(scene)];
        EXPECT_EQ(call.op, "link");
        EXPECT_EQ(call.args[1], page);
        EXPECT_EQ(call.args[2], UIGifGrid::kLinkTitle);
        EXPECT_EQ(call.args[3], UIGifGrid::kLinkTitle);
    }
    // The two downloads may finish in either order, so the scenes are sorted before they are
    // compared.
    std::vector<int> scenes = {messenger->calls[0].scene, messenger->calls[1].scene};
    std::sort(scenes.begin(), scenes.end());
    EXPECT_EQ(scenes, (std::vector<int>{0, 1}));
    // Each tap fetched its own still; the two calls do not share one download.
    EXPECT_EQ(getsOf("upload/gif/7/1_ab.jpg"), 2u);
}

// A plain TEST without the fixture, since shareFileName works on the address alone and needs
// neither a screen nor a peer.
TEST(GifShareNameTest, OnlyALastSegmentOfPlainNameCharactersNamesAFile)
{
    // Letters, digits, dot, underscore and hyphen pass. An empty segment, a backslash, a space, a
    // control character or a percent sign gives no name at all; "%2e%2e" is refused as it stands
    // and not decoded to dots first.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"http://h/upload/gif/7/12_0a9f", "share12_0a9f.gif"},
        {"http://h/a/x.y-z_1", "sharex.y-z_1.gif"},
        {"http://h/a/", std::nullopt},
        {"http://h/a/a\\b", std::nullopt},
        {"http://h/a/a b", std::nullopt},
        {"http://h/a/..", "share...gif"},  // inside its own name: no way out of the folder
        {"http://h/a/\x01x", std::nullopt},
        {"http://h/a/%2e%2e", std::nullopt},
    };
    for (const auto& [url, name] : cases)
        EXPECT_EQ(UIGifGrid::shareFileName(url), name) << url;
}

}  // namespace
}  // namespace tovira::testing
