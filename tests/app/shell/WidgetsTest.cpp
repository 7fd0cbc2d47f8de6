/*
 * Checks the toast, the scale spring and the paged gallery frame by frame, on a StageDriver whose
 * manual clock advances a sixtieth of a second per frame() call. Within a frame due timers run
 * before enterFrame, so an effect started by a timer can take its first step in that same frame.
 * Pointer input goes straight to the stage at scale 1. The gallery tests share a Pager that holds
 * the driver, a four-page canvas and a complete drag gesture.
 */
#include "app/ambrook/effect/ScaleSpring.h"
#include "app/ambrook/ui/Gallery.h"
#include "app/ambrook/ui/Toast.h"

#include "tests/app/shell/StageDriver.h"

#include "runtime/display/BitmapData.h"
#include "runtime/display/Shape.h"
#include "runtime/display/TextField.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using tovira::testing::StageDriver;

rt::TextFormat toastFormat()
{
    rt::TextFormat f;
    f.font = "Arial";
    f.size = 40;
    f.color = 0xFFFFFF;
    return f;
}

TEST(ToastTest, CentresTheBoxHorizontallyAndOffsetBelowTheAreaCentre)
{
    StageDriver driver;
    tovira::Toast toast("保存成功 saved", *driver.stage, 640, 960, 300, 1000, toastFormat());
    auto box = toast.box();
    ASSERT_TRUE(box);
    ASSERT_EQ(box->parent(), driver.stage.get());
    auto* field = dynamic_cast<rt::TextField*>(box->childAt(0));
    ASSERT_NE(field, nullptr);

    // The drawn box is text + 20 by text + 10; its extent counts half the 1-unit outline each side.
    const rt::Rect drawn = box->graphics().bounds();
    EXPECT_NEAR(drawn.width, field->textWidth() + 21, 1e-6);
    EXPECT_NEAR(drawn.height, field->textHeight() + 11, 1e-6);
    // The text field is 10 wider than its text, so in a box 21 wider than the text it starts at
    // (21 - 10) / 2 = 5.5. Vertically it sits 5 units below the centred position.
    EXPECT_NEAR(field->width(), field->textWidth() + 10, 1e-6);
    EXPECT_NEAR(field->x(), (drawn.width - field->width()) / 2, 1e-6);
    EXPECT_NEAR(field->y(), (drawn.height - field->height()) / 2 + 5, 1e-6);
    // Half of 640 x 960 plus the offset of 300 puts the centre at (320, 780).
    EXPECT_NEAR(box->x() + box->width() / 2, 320, 1e-6);
    EXPECT_NEAR(box->y() + box->height() / 2, 480 + 300, 1e-6);
}

TEST(ToastTest, StaysFullyVisibleForItsDelayThenFadesOverTwentyFramesAndIsGone)
{
    StageDriver driver;
    tovira::Toast toast("hello", *driver.stage, 640, 960, 300, 1000, toastFormat());
    auto box = toast.box();
    ASSERT_TRUE(box);

    driver.frames(59);  // t = 983 ms
    EXPECT_DOUBLE_EQ(box->alpha(), 1.0);
    driver.frame();  // t = 1000 ms: the fade begins
    // The timer fires and the first step of 0.05 is taken in this one frame. Eighteen more leave 1
    // - 19 * 0.05 = 0.05, and the twentieth step takes the box off the stage.
    EXPECT_NEAR(box->alpha(), 0.95, 1e-9);
    driver.frames(18);
    EXPECT_NEAR(box->alpha(), 0.05, 1e-9);
    EXPECT_EQ(box->parent(), driver.stage.get());
    driver.frame();  // the twentieth fading frame
    EXPECT_EQ(box->parent(), nullptr);
    EXPECT_EQ(driver.stage->numChildren(), 0);
}

TEST(ToastTest, ATapOnTheBoxReachesTheControlBeneathIt)
{
    StageDriver driver;
    auto beneath = std::make_shared<rt::Sprite>();
    beneath->graphics().beginFill(0x00FF00, 1);
    beneath->graphics().drawRect(0, 0, 640, 960);
    driver.stage->addChild(beneath);
    int clicks = 0;
    rt::ScopedConnection clicked = beneath->on("click", [&](rt::Event& e) {
        // Checking the target makes sure that the click landed on the lower sprite itself.
        if (e.target() == beneath.get())
            ++clicks;
    });
    tovira::Toast toast("tap through", *driver.stage, 640, 960, 300, 2000, toastFormat());
    auto box = toast.box();
    const double cx = box->x() + box->width() / 2;
    const double cy = box->y() + box->height() / 2;

    driver.press(cx, cy);
    driver.release(cx, cy);
    EXPECT_EQ(clicks, 1);
}

TEST(ToastTest, WithoutAFormatUsesTwentyUnitWhiteCentredTimesNewRoman)
{
    StageDriver driver;
    tovira::Toast toast("x", *driver.stage, 640, 960, 0, 1000);
    auto* field = dynamic_cast<rt::TextField*>(toast.box()->childAt(0));
    ASSERT_NE(field, nullptr);
    const rt::TextFormat f = field->formatAt(0);
    EXPECT_EQ(f.font, "Times New Roman");
    EXPECT_EQ(f.size, 20.0);
    EXPECT_EQ(f.color, 0xFFFFFFu);
    EXPECT_EQ(f.align, rt::TextAlign::Center);
}

TEST(ToastTest, SeveralToastsStackWithTheLaterOnTop)
{
    StageDriver driver;
    tovira::Toast first("one", *driver.stage, 640, 960, 300, 1000, toastFormat());
    tovira::Toast second("two", *driver.stage, 640, 960, 300, 2000, toastFormat());
    EXPECT_EQ(driver.stage->indexOf(second.box().get()), 1);
    driver.frames(60 + 20);
    // Eighty frames are 1333 ms: the first toast faded from frame 60 to 79 and its box() is now
    // null, while the second waits until 2000 ms.
    EXPECT_FALSE(first.box());
    EXPECT_TRUE(second.box());
}

TEST(ScaleSpringTest, OvershootsMostOnFrameFiveAndStopsOnFrameThirtyFiveAtExactlyOne)
{
    StageDriver driver;
    auto button = std::make_shared<rt::Sprite>();
    driver.stage->addChild(button);
    tovira::ScaleSpring::scaleSpring(*button);
    EXPECT_DOUBLE_EQ(button->scaleX(), 0.5);
    EXPECT_DOUBLE_EQ(button->scaleY(), 0.5);

    std::vector<double> scales;
    // scales[i] is the scale after frame i + 1, so index 34 is frame 35.
    for (int i = 0; i < 40; ++i) {
        driver.frame();
        scales.push_back(button->scaleX());
    }
    const auto largest = std::max_element(scales.begin(), scales.end());
    EXPECT_EQ(largest - scales.begin() + 1, 5);
    EXPECT_NEAR(*largest, 1.288, 0.001);
    EXPECT_NE(scales[33], 1.0);  // frame 34 still moves
    EXPECT_EQ(scales[34], 1.0);  // frame 35 ends on exactly 1
    EXPECT_EQ(scales[39], 1.0);
    EXPECT_EQ(button->scaleY(), 1.0);
}

TEST(ScaleSpringTest, ASecondCallRestartsFromHalfScale)
{
    StageDriver driver;
    auto button = std::make_shared<rt::Sprite>();
    driver.stage->addChild(button);
    tovira::ScaleSpring::scaleSpring(*button);
    driver.frames(3);
    // The first run is still moving after three frames and has to be replaced, not added to. The
    // 200 frames below are far more than the 35 one run takes.
    tovira::ScaleSpring::scaleSpring(*button);
    EXPECT_DOUBLE_EQ(button->scaleX(), 0.5);
    driver.frames(200);
    EXPECT_EQ(button->scaleX(), 1.0);
}

// Four design-size pages of a 720-wide frame on a canvas, in a pager on the stage.
struct Pager {
    explicit Pager(int startIndex = 0)
    {
        auto canvas = std::make_shared<rt::Sprite>();
        for (int i = 0; i < 4; ++i) {
            // The pages are rectangles drawn side by side on one sprite, 4 * 720 = 2880 units wide
            // together, and not four children.
            canvas->graphics().beginFill(0x202020 * (i + 1), 1);
            canvas->graphics().drawRect(i * 720, 0, 720, 960);
        }
        // 70 is the glide per frame and 910 the y of the row of dots.
        gallery = std::make_shared<tovira::Gallery>(canvas, 720, 960, 70, 910, startIndex);
        driver.stage->addChild(gallery);
    }
    // Press, move by dx in steps, release; then let the snap run out.
    void drag(double dx)
    {
        const double x0 = 300, y = 400;
        driver.press(x0, y);
        driver.frame();
        const int steps = 10;
        for (int i = 1; i <= steps; ++i) {
            driver.move(x0 + dx * i / steps, y);
            driver.frame();
        }
        driver.release(x0 + dx, y);
        // The cap of 200 frames makes a snap that never ends fail the caller's check instead of
        // hanging the run.
        for (int i = 0; i < 200 && gallery->snapping(); ++i)
            driver.frame();
    }
    double canvasX() const { return gallery->canvas().x(); }

    // Declared before the gallery, so the driver is built first and destroyed last.
    StageDriver driver;
    std::shared_ptr<tovira::Gallery> gallery;
};

TEST(GalleryTest, SnapsToThePageTheDragTurnedToOrBackToWhereItRested)
{
    struct Case {
        const char* what;
        int start;
        double drag;
        int index;
        double x;
    };
    // Page i rests at x = -720 * i, and a page turns once the drag goes more than 100 past a rest
    // position. Dragging 1000 from page 0 stops at -1000, which is 280 past page 1, so the snap
    // goes on to page 2 at -1440.
    const Case cases[] = {
        {"150 to the left from page 0 turns to page 1", 0, -150, 1, -720},
        {"1000 to the left from page 0 skips to page 2", 0, -1000, 2, -1440},
        {"150 to the right from page 2 turns back to page 1", 2, 150, 1, -720},
        {"exactly 100 to the left returns to the rest position", 1, -100, 1, -720},
        {"exactly 100 to the right returns to the rest position", 1, 100, 1, -720},
        {"a tap without a drag returns to the rest position", 1, 0, 1, -720},
        {"the first page cannot be dragged further right", 0, 300, 0, 0},
        {"the last page cannot be dragged further left", 3, -300, 3, -2160},
    };
    for (const auto& c : cases) {
        Pager pager(c.start);
        EXPECT_EQ(pager.gallery->pageCount(), 4) << c.what;
        pager.drag(c.drag);
        EXPECT_FALSE(pager.gallery->snapping()) << c.what;
        EXPECT_EQ(pager.gallery->currentIndex(), c.index) << c.what;
        EXPECT_DOUBLE_EQ(pager.canvasX(), c.x) << c.what;
        EXPECT_DOUBLE_EQ(pager.gallery->canvas().y(), 0) << c.what;
    }
}

TEST(GalleryTest, GlidesAtMoveSpeedAndIgnoresPressesWhileItGlides)
{
    Pager pager;
    pager.driver.press(300, 400);
    pager.driver.move(150, 400);
    pager.driver.release(150, 400);  // released at x = -150: the glide to -720 begins
    ASSERT_TRUE(pager.gallery->snapping());
    pager.driver.frame();
    // One frame glides 70 units: -150 becomes -220, and the next frame below gives -290.
    EXPECT_NEAR(pager.canvasX(), -220, 1e-9);

    pager.driver.press(300, 400);  // ignored: no drag starts
    pager.driver.move(600, 400);
    pager.driver.frame();
    EXPECT_NEAR(pager.canvasX(), -290, 1e-9);
    pager.driver.release(600, 400);
    for (int i = 0; i < 50 && pager.gallery->snapping(); ++i)
        pager.driver.frame();
    // From -290 there are 430 units left, not a multiple of 70, so the last step has to be cut
    // short to land on -720.
    EXPECT_DOUBLE_EQ(pager.canvasX(), -720);
    EXPECT_EQ(pager.gallery->currentIndex(), 1);
}

TEST(GalleryTest, TheReleaseCountsAnywhereOnTheStage)
{
    Pager pager;
    auto cover = std::make_shared<rt::Sprite>();
    cover->graphics().beginFill(0, 0);
    // The fill is fully transparent, yet the cover lies above the gallery and contains the release
    // point (100, 100).
    cover->graphics().drawRect(0, 0, 640, 200);
    pager.driver.stage->addChild(cover);
    pager.driver.press(300, 400);
    pager.driver.move(100, 100);
    pager.driver.release(100, 100);  // over another object
    for (int i = 0; i < 50 && pager.gallery->snapping(); ++i)
        pager.driver.frame();
    EXPECT_EQ(pager.gallery->currentIndex(), 1);
}

TEST(GalleryTest, DrawsOneDotAPageWithTheCurrentOneLit)
{
    Pager pager;
    const rt::Shape& dots = pager.gallery->dots();
    // Four dots 16 wide at a spacing of 40 span 3 * 40 + 16 = 136.
    EXPECT_DOUBLE_EQ(dots.width(), 136);
    EXPECT_DOUBLE_EQ(dots.x(), (720 - 136) / 2.0 + 10);
    EXPECT_DOUBLE_EQ(dots.y(), 910);

    auto alphas = [&] {
        rt::BitmapData shot(136, 16, true, 0);
        // The first dot is centred on x = 0 and reaches 8 to the left, so the drawing is shifted
        // by 8 to fit the bitmap; dot i then has its centre at 8 + 40 * i.
        shot.draw(dots, rt::Matrix::translation(8, 0));
        std::vector<int> a;
        for (int i = 0; i < 4; ++i)
            a.push_back(static_cast<int>(shot.getPixel32(8 + i * 40, 8) >> 24));
        return a;
    };
    // The current dot is opaque; the others have alpha 0.6, that is 153 of 255.
    EXPECT_EQ(alphas(), (std::vector<int>{255, 153, 153, 153}));
    pager.drag(-150);
    EXPECT_EQ(alphas(), (std::vector<int>{153, 255, 153, 153}));
}

}  // namespace
