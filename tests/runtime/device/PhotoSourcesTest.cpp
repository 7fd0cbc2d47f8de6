/*
 * Drives the scripted and the desktop photo sources by hand, with a manual clock and a loop that
 * turns only inside advance(). A request takes a callback from record(), which appends to one
 * shared answers list, so the tests can tell whether an answer came, when, and how often. The
 * returned PhotoRequest stands for the open request, and cancelling or destroying it gives up the
 * answer. A handle must therefore stay in a variable for as long as its answer is wanted. The
 * desktop tests further down swap in a fake viewfinder or chooser that holds its completion
 * callback until the test fires it.
 */
#include "runtime/device/DesktopPhotoSources.h"
#include "runtime/device/ScriptedPhotoSources.h"

#include "runtime/core/Clock.h"
#include "runtime/core/Loop.h"
#include "runtime/io/FileIO.h"
#include "runtime/media/ImageCodec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace {

using rt::PhotoAnswer;
using rt::PhotoKind;
using Outcome = rt::PhotoAnswer::Outcome;

class PhotoSourcesTest : public ::testing::Test {
protected:
    // Time moves first, then due timers run, then posted tasks, so that a task posted by a timer
    // still runs within the same call. advance(0) gives the loop a turn without moving time.
    void advance(double ms)
    {
        clock.set(clock.nowMs() + ms);
        loop.runDueTimers();
        loop.runPosted();
    }
    // The callback writes through the fixture pointer. Sources and handles are locals of a test
    // body, so they end before the list does.
    rt::PhotoSources::Answer record()
    {
        return [this](PhotoAnswer a) { answers.push_back(std::move(a)); };
    }

    // Must stay above the loop: members are initialised in order of declaration, and the loop is
    // built from this clock.
    rt::ManualClock clock;
    rt::Loop loop{clock};
    std::vector<PhotoAnswer> answers;
};

TEST_F(PhotoSourcesTest, AScriptedAnswerComesInsideTheRequestOrLater)
{
    rt::ScriptedPhotoSources sources(loop);
    // Queued without a delivery argument, the answer arrives before browse() returns, which is why
    // one answer is there without any advance().
    sources.queue(PhotoKind::Roll, PhotoAnswer::photo({1, 2, 3}));
    rt::PhotoRequest roll = sources.browse(record());
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].bytes, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_FALSE(sources.pending(PhotoKind::Roll));

    // An answer queued without a kind is taken by the next capture, although no camera was named.
    sources.queue(std::nullopt, PhotoAnswer::cancelled(), rt::ScriptedPhotoSources::Delivery::later(200));
    rt::PhotoRequest camera = sources.capture(record());
    EXPECT_TRUE(sources.pending(PhotoKind::Camera));
    // At 199 ms the answer is still outstanding, and one more millisecond reaches the delay of 200
    // exactly.
    advance(199);
    EXPECT_EQ(answers.size(), 1u);
    advance(1);
    // ASSERT, since the next line indexes answers[1] and must not run on a shorter list.
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].outcome, Outcome::Cancelled);
    EXPECT_EQ(sources.requests(PhotoKind::Camera), 1);
    EXPECT_EQ(sources.requests(PhotoKind::Roll), 1);
}

TEST_F(PhotoSourcesTest, ARepeatWhileOneIsOpenIsIgnoredAndAnAbandonedRequestGetsNothing)
{
    rt::ScriptedPhotoSources sources(loop);
    rt::PhotoRequest first = sources.capture(record());
    // A repeat hands back a handle that is not open and does not count as a request, so the
    // counter stays at 1.
    rt::PhotoRequest repeat = sources.capture(record());
    EXPECT_TRUE(first.open());
    EXPECT_FALSE(repeat.open());
    EXPECT_EQ(sources.requests(PhotoKind::Camera), 1);
    // The other kind has its own slot.
    rt::PhotoRequest roll = sources.browse(record());
    EXPECT_TRUE(roll.open());

    // Cancelling frees the slot at once. answer() then returns false and calls nobody.
    first.cancel();
    EXPECT_FALSE(sources.pending(PhotoKind::Camera));
    EXPECT_FALSE(sources.answer(PhotoKind::Camera, PhotoAnswer::photo({9})));
    {
        // Moving the handle into this inner scope makes its destructor run at the brace, so that
        // destruction alone, without cancel(), is seen to abandon the request.
        rt::PhotoRequest dropped = std::move(roll);
    }
    EXPECT_FALSE(sources.answer(PhotoKind::Roll, PhotoAnswer::photo({9})));
    EXPECT_TRUE(answers.empty());

    // After a cancel the next request is taken and answered.
    rt::PhotoRequest again = sources.capture(record());
    // answer() returns true when an open request took the answer, and it delivers without a turn
    // of the loop.
    EXPECT_TRUE(sources.answer(PhotoKind::Camera, PhotoAnswer::failed("busy")));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].outcome, Outcome::Failed);
}

TEST_F(PhotoSourcesTest, ALaterAnswerToAnAbandonedRequestIsDropped)
{
    rt::ScriptedPhotoSources sources(loop);
    sources.queue(PhotoKind::Camera, PhotoAnswer::photo({1}), rt::ScriptedPhotoSources::Delivery::later(100));
    {
        // The handle ends while its 100 ms delay is still running. Advancing by 200 passes that
        // moment, so an empty list means dropped and not merely late.
        rt::PhotoRequest gone = sources.capture(record());
    }
    advance(200);
    EXPECT_TRUE(answers.empty());
}

TEST_F(PhotoSourcesTest, SettingsParseEveryFormAndRefuseOthers)
{
    // One text goes to both parsers, and nullopt in a column means that this parser must refuse
    // it. The path is compared for every parser that accepts.
    struct Case {
        const char* text;
        std::optional<rt::CameraSetting::Kind> camera;
        std::optional<rt::AlbumSetting::Kind> album;
        const char* path;
    };
    using C = rt::CameraSetting::Kind;
    using A = rt::AlbumSetting::Kind;
    // An empty path is refused after "file:", but a bare "chooser" is accepted and leaves the path
    // empty.
    const Case cases[] = {
        {"auto", C::Auto, std::nullopt, ""},
        {"pattern", C::Pattern, std::nullopt, ""},
        {"cancel", C::Cancel, A::Cancel, ""},
        {"v4l2:/dev/video2", C::V4l2, std::nullopt, "/dev/video2"},
        {"file:/tmp/a.jpg", C::File, A::File, "/tmp/a.jpg"},
        {"chooser", std::nullopt, A::Chooser, ""},
        {"chooser:/home/u/Pictures", std::nullopt, A::Chooser, "/home/u/Pictures"},
        {"file:", std::nullopt, std::nullopt, ""},
        {"webcam", std::nullopt, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        const auto camera = rt::CameraSetting::parse(c.text);
        const auto album = rt::AlbumSetting::parse(c.text);
        // Both asserts come before the dereferences below: if a parser accepted a text it should
        // refuse, *c.camera or *c.album would read an empty optional.
        ASSERT_EQ(camera.has_value(), c.camera.has_value()) << c.text;
        ASSERT_EQ(album.has_value(), c.album.has_value()) << c.text;
        if (camera) {
            EXPECT_EQ(camera->kind, *c.camera) << c.text;
            EXPECT_EQ(camera->path.string(), c.path) << c.text;
        }
        if (album) {
            EXPECT_EQ(album->kind, *c.album) << c.text;
            EXPECT_EQ(album->path.string(), c.path) << c.text;
        }
    }
}

TEST_F(PhotoSourcesTest, TheDesktopCameraHandsOverWhatAPortraitPhonesSensorGives)
{
    // The process id keeps test runs that go on at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("tovira-photo-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Unequal sides show whether the picture was turned at all, and the red half shows which way.
    rt::Image upright(60, 80);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 60; ++x) {
            std::uint8_t* p = upright.pixel(x, y);
            p[0] = y < 40 ? 255 : 0;  // red top half
            p[3] = 255;
        }
    ASSERT_TRUE(rt::FileIO::writeNow(dir / "still.png", *rt::encodePng(upright)));

    struct Case {
        rt::CameraSetting camera;
        bool portrait;
        Outcome outcome;
        int width, height;
    };
    // On a portrait screen the sides are swapped: the 60 x 80 file comes as 80 x 60, and the 640 x
    // 480 pattern as 480 x 640. The zero sizes of the other outcomes are not compared.
    const Case cases[] = {
        {{rt::CameraSetting::Kind::File, dir / "still.png"}, true, Outcome::Photo, 80, 60},
        {{rt::CameraSetting::Kind::File, dir / "still.png"}, false, Outcome::Photo, 60, 80},
        {{rt::CameraSetting::Kind::File, dir / "missing.png"}, true, Outcome::Failed, 0, 0},
        {{rt::CameraSetting::Kind::Pattern, {}}, true, Outcome::Photo, 480, 640},
        {{rt::CameraSetting::Kind::Pattern, {}}, false, Outcome::Photo, 640, 480},
        {{rt::CameraSetting::Kind::Cancel, {}}, true, Outcome::Cancelled, 0, 0},
    };
    for (const Case& c : cases) {
        answers.clear();
        rt::DesktopPhotoSources sources(loop, c.camera, {rt::AlbumSetting::Kind::Cancel, {}}, c.portrait);
        rt::PhotoRequest request = sources.capture(record());
        EXPECT_TRUE(answers.empty()) << "answers come from the loop";
        advance(0);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].outcome, c.outcome);
        if (c.outcome != Outcome::Photo)
            continue;
        ASSERT_TRUE(answers[0].pixels);
        EXPECT_EQ(answers[0].pixels->width, c.width);
        EXPECT_EQ(answers[0].pixels->height, c.height);
    }
    // Turned counter-clockwise: the upright top (red) is on the left.
    answers.clear();
    rt::DesktopPhotoSources sources(loop, {rt::CameraSetting::Kind::File, dir / "still.png"},
                                    {rt::AlbumSetting::Kind::File, dir / "still.png"}, true);
    rt::PhotoRequest request = sources.capture(record());
    advance(0);
    ASSERT_EQ(answers.size(), 1u);
    // A counter-clockwise turn takes upright (x, y) to (y, 59 - x). So (5, 30) comes from (29, 5)
    // in the red half, and (75, 30) from (29, 75) below it.
    EXPECT_EQ(answers[0].pixels->pixel(5, 30)[0], 255);
    EXPECT_EQ(answers[0].pixels->pixel(75, 30)[0], 0);
    // The roll's file comes as it is stored.
    answers.clear();
    rt::PhotoRequest roll = sources.browse(record());
    advance(0);
    ASSERT_EQ(answers.size(), 1u);
    // The roll answers with the encoded file in bytes, while the camera answers above carry
    // decoded pixels. The portrait flag does not turn the roll's picture.
    EXPECT_EQ(answers[0].bytes, rt::FileIO::readNow(dir / "still.png").value());
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// Stands in for the window host's camera screen.
struct FakeViewfinder final : rt::Viewfinder {
    void open(Done d) override
    {
        ++opened;
        done = std::move(d);
    }
    void show(rt::Image frame) override { shown = std::move(frame); }
    // Drops the callback without calling it, so an empty done tells a test that the capture was
    // withdrawn.
    void close() override
    {
        ++closed;
        done = {};
    }
    // Empties done before the call, so that a callback which opens the viewfinder again does not
    // have its new callback wiped. Needs an open() first.
    void answer(std::optional<rt::Image> frame) { std::exchange(done, {})(std::move(frame)); }

    int opened = 0, closed = 0;
    Done done;
    std::optional<rt::Image> shown;
};

TEST_F(PhotoSourcesTest, WithAViewfinderTheStillIsShownUprightAndTheFrameTakenIsTheAnswer)
{
    // The test card on a portrait screen: shown 640 x 480 as the camera sees it, handed over turned.
    struct Case {
        bool take;
        Outcome outcome;
    };
    for (const Case c : {Case{true, Outcome::Photo}, Case{false, Outcome::Cancelled}}) {
        answers.clear();
        // A new fake for each case starts the counters at zero. The test shares ownership, so it
        // can inspect the fake whatever the sources do with it.
        auto viewfinder = std::make_shared<FakeViewfinder>();
        rt::DesktopPhotoSources sources(loop, {rt::CameraSetting::Kind::Pattern, {}},
                                        {rt::AlbumSetting::Kind::Cancel, {}}, true, {}, viewfinder);
        rt::PhotoRequest request = sources.capture(record());
        advance(0);
        EXPECT_TRUE(answers.empty()) << "the user has not answered yet";
        ASSERT_EQ(viewfinder->opened, 1);
        ASSERT_TRUE(viewfinder->shown);
        EXPECT_EQ(viewfinder->shown->width, 640);
        EXPECT_EQ(viewfinder->shown->height, 480);
        // The handle refused here ends with this statement. The first request must survive that,
        // as the answer below shows.
        EXPECT_FALSE(sources.capture(record()).open()) << "one capture at a time";

        // The frame goes back as it was shown, 640 x 480, and the sources turn it to 480 x 640. No
        // frame means that the user backed out. The answer is delivered inside this call, without
        // a turn of the loop.
        viewfinder->answer(c.take ? viewfinder->shown : std::nullopt);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].outcome, c.outcome);
        if (c.take) {
            ASSERT_TRUE(answers[0].pixels);
            EXPECT_EQ(answers[0].pixels->width, 480);
            EXPECT_EQ(answers[0].pixels->height, 640);
        }
        // This handle is open only until the end of the statement, which then abandons the
        // capture. The viewfinder has been opened by that time, inside capture() itself.
        EXPECT_TRUE(sources.capture(record()).open()) << "the next capture opens the viewfinder again";
        EXPECT_EQ(viewfinder->opened, 2);
    }
}

TEST_F(PhotoSourcesTest, SourcesThatGoTakeTheirViewfinderDownWithoutAnAnswer)
{
    auto viewfinder = std::make_shared<FakeViewfinder>();
    // Declared outside the block so that it outlives the sources. The close counted below
    // therefore comes from the sources ending, not from the handle.
    rt::PhotoRequest request;
    {
        rt::DesktopPhotoSources sources(loop, {rt::CameraSetting::Kind::Pattern, {}},
                                        {rt::AlbumSetting::Kind::Cancel, {}}, false, {}, viewfinder);
        request = sources.capture(record());
    }
    EXPECT_EQ(viewfinder->closed, 1);
    EXPECT_FALSE(viewfinder->done);
    // Gives anything the capture left in the loop a chance to run, and still no answer may come.
    advance(0);
    EXPECT_TRUE(answers.empty());
}

TEST_F(PhotoSourcesTest, ACaptureTheAppDropsTakesItsViewfinderDownAtOnce)
{
    // The first round abandons the capture with cancel(), the second by letting the handle go out
    // of scope.
    for (const bool destroyed : {false, true}) {
        answers.clear();
        auto viewfinder = std::make_shared<FakeViewfinder>();
        rt::DesktopPhotoSources sources(loop, {rt::CameraSetting::Kind::Pattern, {}},
                                        {rt::AlbumSetting::Kind::Cancel, {}}, true, {}, viewfinder);
        {
            rt::PhotoRequest request = sources.capture(record());
            ASSERT_EQ(viewfinder->opened, 1);
            if (!destroyed) {
                request.cancel();
                EXPECT_EQ(viewfinder->closed, 1) << "cancel() closes it, not the handle's end";
            }
        }
        // Still 1 in the first round: the end of a cancelled handle must not close the viewfinder
        // a second time.
        EXPECT_EQ(viewfinder->closed, 1) << destroyed;
        EXPECT_FALSE(viewfinder->done) << destroyed;
        advance(0);
        EXPECT_TRUE(answers.empty()) << destroyed;

        // The next capture shows it again; once answered, its handle's end closes nothing.
        rt::PhotoRequest next = sources.capture(record());
        EXPECT_TRUE(next.open()) << destroyed;
        EXPECT_EQ(viewfinder->opened, 2) << destroyed;
        // The loop has not turned since this capture, so a frame may not have been shown yet. For
        // that reason the count of answers is checked below, and not the outcome.
        viewfinder->answer(viewfinder->shown);
        next.cancel();
        EXPECT_EQ(answers.size(), 1u) << destroyed;
        EXPECT_EQ(viewfinder->closed, 1) << destroyed;
    }
}

TEST_F(PhotoSourcesTest, APickTheAppDropsTakesTheChooserDownAtOnce)
{
    int dismissed = 0;
    // The fake chooser parks its completion here. Declared before the sources, as the chooser
    // writes to it by reference.
    std::function<void(std::optional<std::filesystem::path>)> pending;
    auto chooser = [&](const std::filesystem::path&, std::function<void(std::optional<std::filesystem::path>)> chosen) {
        pending = std::move(chosen);
        // The returned function is what the sources call to take the chooser down, and the test
        // counts those calls.
        return std::function<void()>([&] { ++dismissed; });
    };
    rt::DesktopPhotoSources sources(loop, {rt::CameraSetting::Kind::Cancel, {}},
                                    {rt::AlbumSetting::Kind::Chooser, "/tmp"}, false, chooser);
    // Both rounds use the same sources, so the second also shows that an abandoned pick leaves the
    // slot free.
    for (const bool destroyed : {false, true}) {
        dismissed = 0;
        {
            rt::PhotoRequest request = sources.browse(record());
            ASSERT_TRUE(pending) << destroyed;
            if (!destroyed) {
                request.cancel();
                EXPECT_EQ(dismissed, 1) << "cancel() takes it down, not the handle's end";
            }
        }
        EXPECT_EQ(dismissed, 1) << destroyed;
        // Should the chooser answer all the same, nobody hears it.
        std::exchange(pending, {})(std::nullopt);
        advance(0);
        EXPECT_TRUE(answers.empty()) << destroyed;
    }

    // An answered pick leaves nothing to take down.
    rt::PhotoRequest answered = sources.browse(record());
    std::exchange(pending, {})(std::nullopt);
    answered.cancel();
    // The 1 is left over from the last round, so neither the answer nor the late cancel() added to
    // it.
    EXPECT_EQ(dismissed, 1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].outcome, Outcome::Cancelled);
}

TEST_F(PhotoSourcesTest, AStillThatCannotBeReadFailsWithoutAViewfinder)
{
    auto viewfinder = std::make_shared<FakeViewfinder>();
    rt::DesktopPhotoSources sources(loop, {rt::CameraSetting::Kind::File, "/nonexistent/still.png"},
                                    {rt::AlbumSetting::Kind::Cancel, {}}, true, {}, viewfinder);
    rt::PhotoRequest request = sources.capture(record());
    advance(0);
    // An unreadable still ends the capture before the viewfinder opens, so the user is not shown
    // an empty camera screen.
    EXPECT_EQ(viewfinder->opened, 0);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].outcome, Outcome::Failed);
}

}  // namespace
