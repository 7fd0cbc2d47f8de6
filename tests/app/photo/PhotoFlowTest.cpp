/*
 * Follows a photo from its source to the upload: taking it by camera or roll, fitting it by zoom
 * and turn, making the thumbnail and packing the request body. Sources deliver through a
 * PhotoEvent on a target sprite, and the geometry helpers are called directly with plain numbers.
 * Time runs through driver.frames(), about 16.7 ms a frame, so a count of frames stands for a hold
 * or a wait. The fixture points App::loop and App::traceSink at its own members for the length of
 * one test.
 */
#include "app/App.h"
#include "app/ambrook/display/GameView.h"
#include "app/photo/AdjustPhotoColor.h"
#include "app/photo/AdjustPhotoShape.h"
#include "app/photo/PhotoEvent.h"
#include "app/photo/PhotoShowThumb.h"
#include "app/photo/CameraUploadPhoto.h"
#include "app/photo/LocalUploadPhoto.h"
#include "app/photo/SelectFaceStyle.h"
#include "app/views/photo/UIPhoto.h"
#include "app/views/photo/UIPhotoSizeAdjustPage.h"

#include "tests/app/widgets/EventRecorder.h"
#include "tests/app/widgets/WidgetFixture.h"

#include "server/RawBody.h"

#include "runtime/device/ScriptedPhotoSources.h"
#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/MovieClip.h"
#include "runtime/display/Sprite.h"
#include "runtime/io/FileIO.h"
#include "runtime/media/Image.h"
#include "runtime/media/ImageCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace tovira;
using tovira::testing::EventRecorder;
using Events = std::vector<std::string>;

const std::filesystem::path kFixtures = TOVIRA_PHOTO_FIXTURES;

// Lends its driver's loop and a trace collector to the App globals; traces holds the lines since a
// test last cleared it.
class PhotoFlowTest : public tovira::testing::WidgetFixture {
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        App::loop = &driver.loop;
        App::traceSink = [this](std::string_view line) { traces.emplace_back(line); };
    }
    // The globals are released before the base class tears down, because the loop belongs to the
    // driver and the sink points into this object.
    void TearDown() override
    {
        App::traceSink = nullptr;
        App::photoSources.reset();
        App::loop = nullptr;
        WidgetFixture::TearDown();
    }
    // Frames until `done` holds or `frames` have run.
    template <class F>
    void frameUntil(F done, int frames = 120)
    {
        for (int i = 0; i < frames && !done(); ++i)
            driver.frame();
    }
    std::vector<std::string> traces;
};

TEST_F(PhotoFlowTest, AFittingControlRaisesOnceAtThePressThenOncePerFrameAfterHalfASecond)
{
    auto page = std::make_shared<UIPhotoSizeAdjustPage>();
    driver.stage->addChild(page);
    EventRecorder rec(*page, {"moveUp", "zoomUp"});
    // Bounds are taken relative to the stage, since the driver presses at stage coordinates.
    const rt::Rect up = page->getChildByName("ArrowUp")->getBounds(driver.stage.get());
    const double ux = up.x + up.width / 2, uy = up.y + up.height / 2;

    // A short tap: exactly one event.
    driver.press(ux, uy);
    // Ten frames are about 167 ms, well below the 500 ms after which a held control repeats.
    driver.frames(10);
    driver.release(ux, uy);
    // Another second of frames would reveal a repeat that was still running after the release.
    driver.frames(60);
    EXPECT_EQ(rec.take(), Events{"moveUp"});

    // A hold of 2 s: one at the press, none up to 500 ms, then one a frame until the release.
    const rt::Rect zoom = page->getChildByName("Tools")->getBounds(driver.stage.get());
    auto* zoomUp = static_cast<rt::DisplayObjectContainer*>(page->getChildByName("Tools"))->getChildByName("zoomUp");
    const rt::Rect z = zoomUp->getBounds(driver.stage.get());
    ASSERT_GT(zoom.width, 0);
    driver.press(z.x + z.width / 2, z.y + z.height / 2);
    EXPECT_EQ(rec.take().size(), 1u);
    // 29 frames of 16.7 ms end just before the repeat may begin, so nothing may have been raised
    // since the press.
    driver.frames(29);  // up to 483 ms after the press
    EXPECT_TRUE(rec.take().empty());
    // 29 + 91 frames make 2000 ms. The repeat has the last 1500 ms of that, about 90 frames, and
    // the range below allows for the exact frame on which it starts.
    driver.frames(91);  // to 2000 ms
    const std::size_t repeats = rec.take().size();
    EXPECT_GE(repeats, 88u);
    EXPECT_LE(repeats, 91u);
    // Let go far away from the control: the repeat stops at once.
    driver.release(5, 5);
    // The release point lies off the control, so the hold has to end wherever the pointer is let
    // go. A held code of 0 means that nothing is held.
    EXPECT_EQ(page->heldCode(), 0);
    driver.frames(60);
    EXPECT_TRUE(rec.take().empty());
}

TEST_F(PhotoFlowTest, ACameraPictureIsScaledToTheShorterSideAndTurnedOnAPortraitScreen)
{
    struct Case {
        int width, height;
        bool portrait;
        double factor;
        bool turned;
        double x;
    };
    // When turned, the picture's width becomes its height on the screen, so the width is scaled to
    // 640. The x shift is the scaled height, 600 x 0.8 = 480 in the first row, and brings the
    // turned picture back to x = 0. Without a turn the height is scaled to 640 and no shift is
    // needed.
    const Case cases[] = {
        {800, 600, true, 0.8, true, 480},   // 640 x 480, turned to 480 wide x 640 high
        {800, 600, false, 640.0 / 600, false, 0},
        {480, 640, true, 640.0 / 480, true, 640.0 / 480 * 640},
    };
    for (const Case& c : cases) {
        const auto p = CameraUploadPhoto::placement(c.width, c.height, c.portrait, 640);
        EXPECT_DOUBLE_EQ(p.factor, c.factor) << c.width << "x" << c.height;
        EXPECT_EQ(p.turned, c.turned);
        EXPECT_DOUBLE_EQ(p.x, c.x);
    }
}

TEST_F(PhotoFlowTest, ZoomAndTurnKeepTheirPointWhereItIsOnTheScreen)
{
    auto parent = std::make_shared<rt::Sprite>();
    auto layer = std::make_shared<rt::Sprite>();
    layer->graphics().beginFill(0xFF0000);
    layer->graphics().drawRect(0, 0, 480, 640);
    layer->graphics().endFill();
    layer->setX(80);
    layer->setY(110);
    parent->addChild(layer);
    driver.stage->addChild(parent);
    const rt::Point centre{320, 480};
    // The layer stands at (80, 110), so the screen point (320, 480) is (240, 370) on the photo.
    // This photo point has to stay under the same screen point throughout.
    const rt::Point onPhoto = layer->globalToLocal(centre);
    AdjustPhotoShape::zoomAbout(*layer, onPhoto, AdjustPhotoShape::kZoomUp);
    // The photo point is worked out again from the screen, as a control would do on each press.
    AdjustPhotoShape::zoomAbout(*layer, layer->globalToLocal(centre), AdjustPhotoShape::kZoomUp);
    const rt::Point after = layer->localToGlobal(onPhoto);
    EXPECT_NEAR(after.x, 320, 1e-9);
    EXPECT_NEAR(after.y, 480, 1e-9);
    // Zoom steps multiply: two steps of 1.02 give 1.0404, not 1.04.
    EXPECT_NEAR(layer->scaleX(), 1.02 * 1.02, 1e-12);
    // The frame's centre, 50 units higher, moves.
    const rt::Point frameCentreOnPhoto{240, 320};
    // The frame's centre starts at y = 430, which is 50 above the fixed point. After the zoom it
    // is 50 x 1.0404 = 52.02 above, so it has moved by about 2 units. Zooming about the wrong
    // centre would leave it in place.
    EXPECT_GT(std::abs(layer->localToGlobal(frameCentreOnPhoto).y - 430), 0.5);

    // Two degrees back and one forward leave -1, which shows that turns add up and can be undone.
    for (double d : {-1.0, -1.0, 1.0})
        AdjustPhotoShape::turnAbout(*layer, layer->globalToLocal(centre), d);
    EXPECT_NEAR(layer->rotation(), -1, 1e-9);
    const rt::Point turned = layer->localToGlobal(onPhoto);
    EXPECT_NEAR(turned.x, 320, 1e-6);
    EXPECT_NEAR(turned.y, 480, 1e-6);
}

TEST_F(PhotoFlowTest, TheThumbnailIs103SquareOnEveryScreenWidthAndWhitePastTheFrame)
{
    struct Case {
        int width, height;
        bool whiteBottomRow;
    };
    // Only the last size is wider than it is high; there the cut-out square reaches below the
    // picture, and the rest must be white.
    const Case cases[] = {{480, 720, false}, {720, 1280, false}, {1242, 2208, false}, {1080, 1920, false},
                          {800, 600, true}};
    for (const Case& c : cases) {
        rt::Image frame(c.width, c.height);
        // Sets red and alpha only; green and blue stay 0, hence the 0x330000 read back.
        for (std::size_t i = 0; i < frame.rgba.size(); i += 4) {
            frame.rgba[i] = 0x33;  // dark red, opaque
            frame.rgba[i + 3] = 255;
        }
        auto thumb = PhotoShowThumb::thumbnail(frame);
        ASSERT_EQ(thumb->width(), 103) << c.width;
        ASSERT_EQ(thumb->height(), 103) << c.width;
        // The top and bottom rows are read in the middle column, as 0 and 102 are the outermost
        // rows of 103.
        EXPECT_EQ(thumb->getPixel(51, 0), 0x330000u) << c.width;
        EXPECT_EQ(thumb->getPixel(51, 102), c.whiteBottomRow ? 0xFFFFFFu : 0x330000u) << c.width;
    }
}

TEST_F(PhotoFlowTest, TheUploadBodySplitsBackIntoItsParts)
{
    // A grey thumbnail and a white face give two different JPEGs, so parts put back in the wrong
    // order would differ in size.
    rt::BitmapData thumb(103, 103, false, 0xFF808080);
    rt::BitmapData face(409, 409, true, 0x00000000);  // transparent: goes onto white
    const auto thumbJpeg = AdjustPhotoColor::jpeg(thumb);
    const auto faceJpeg = AdjustPhotoColor::jpeg(face);
    const auto body = AdjustPhotoColor::body("17", "wface_0003", thumbJpeg, faceJpeg, 1);
    const std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
    // FF D8 opens a JPEG and FF D9 closes it, so these checks also show that no byte slipped in
    // between a picture and its separator.
    EXPECT_TRUE(text.starts_with("17|separator|wface_0003|separator|\xFF\xD8"));
    EXPECT_TRUE(text.ends_with("\xFF\xD9|separator|1"));

    // Compressed bytes can happen to contain the separator's text, so the splitter asks this
    // callback whether a candidate piece is really a picture.
    auto parts = server::RawBody::splitPhotoUpload(text, [](std::string_view candidate) {
        // An empty piece is refused before its bytes are handed to the decoder.
        return candidate.size() == 0 ? false : rt::decodeImage(std::span(reinterpret_cast<const std::uint8_t*>(candidate.data()), candidate.size())).has_value();
    });
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->uid, "17");
    EXPECT_EQ(parts->faceCode, "wface_0003");
    EXPECT_EQ(parts->mode, "1");
    EXPECT_EQ(parts->thumbnail.size(), thumbJpeg.size());
    EXPECT_EQ(parts->face.size(), faceJpeg.size());
    auto decodedFace = rt::decodeImage(faceJpeg);
    ASSERT_TRUE(decodedFace);
    // JPEG is lossy, so a value near 255 is accepted. Without the white ground the transparent
    // black would come out near 0.
    EXPECT_GE(decodedFace->pixel(200, 200)[0], 250) << "transparent pixels are white in the JPEG";
}

TEST_F(PhotoFlowTest, TheFaceIndexComesFromTheLastDigitOfTheWornFace)
{
    struct Case {
        const char* face;
        int index;
        const char* code;
    };
    // A last character that is not a digit gives index 1, and so does an empty code; faceCode()
    // then builds the full code from that index.
    const Case cases[] = {{"wface_0003", 3, "wface_0003"}, {"wface_0006", 6, "wface_0006"},
                          {"wface_000x", 1, "wface_0001"}, {"", 1, "wface_0001"}};
    for (const Case& c : cases) {
        // faceIndexOf() takes a pointer so that a missing face can be passed as null, and it
        // therefore needs a named string here.
        const std::string face = c.face;
        EXPECT_EQ(UIPhoto::faceIndexOf(&face), c.index) << c.face;
        EXPECT_EQ(SelectFaceStyle::faceCode("w", UIPhoto::faceIndexOf(&face)), c.code) << c.face;
    }
    // No face at all is treated like an unreadable one.
    EXPECT_EQ(UIPhoto::faceIndexOf(nullptr), 1);
}

TEST_F(PhotoFlowTest, PhotoSourcesHandOverUprightPhotosAndTraceOnlyWhatCannotBeLoaded)
{
    // A portrait scene, which is why the camera picture is expected to be turned below.
    App::SCENE_WIDTH = 480;
    App::SCENE_HEIGHT = 720;
    auto sources = std::make_shared<rt::ScriptedPhotoSources>(driver.loop);
    App::photoSources = sources;
    auto target = std::make_shared<rt::Sprite>();
    std::vector<std::shared_ptr<rt::Bitmap>> photos;
    // Keeps each photo that is handed over. The listener refers to the local vector, which is
    // declared earlier and so outlives the connection.
    rt::ScopedConnection heard = target->on<PhotoEvent>(PhotoEvent::GET_BITMAP_COMPLETE,
                                                         [&](PhotoEvent& e) { photos.push_back(e.bitmap); });
    CameraUploadPhoto camera(target);
    LocalUploadPhoto roll(target);

    struct Case {
        const char* what;
        bool useCamera;
        rt::PhotoAnswer answer;
        bool later;
        int photos;        // handed over
        int failedTraces;  // "Image load failed."
        double width, height;  // the shown photo's bounds
    };
    const auto file = [](const char* name) { return rt::PhotoAnswer::fromFile(kFixtures / name); };
    // The 800 x 600 camera picture is scaled by 0.8 and turned, hence 480 x 640. The roll pictures
    // keep their scale; the EXIF one only has its sides exchanged, to 600 x 800. Pictures that
    // cannot be loaded give one trace and no photo, while a cancelled capture gives neither.
    const Case cases[] = {
        {"a cancelled capture", true, rt::PhotoAnswer::cancelled(), true, 0, 0, 0, 0},
        {"a failed capture", true, rt::PhotoAnswer::failed("busy"), true, 0, 1, 0, 0},
        {"a cut-off JPEG", true, file("broken.jpg"), true, 0, 1, 0, 0},
        {"a header above the caps", false, file("huge_header.png"), true, 0, 1, 0, 0},
        {"the sensor's 800 x 600", true, file("face_sensor_800x600.jpg"), true, 1, 0, 480, 640},
        {"an EXIF-turned roll picture", false, file("face_exif6.jpg"), false, 1, 0, 600, 800},
        {"a roll PNG inside the request", false, file("face_roll_480x640.png"), false, 1, 0, 480, 640},
        {"a roll PNG later", false, file("face_roll_480x640.png"), true, 1, 0, 480, 640},
    };
    for (const Case& c : cases) {
        photos.clear();
        traces.clear();
        // The answer must be queued before init(), because an immediate delivery arrives inside
        // that call.
        sources->queue(std::nullopt, c.answer,
                       c.later ? rt::ScriptedPhotoSources::Delivery::later(200)
                               : rt::ScriptedPhotoSources::Delivery::atOnce());
        if (c.useCamera)
            camera.init();
        else
            roll.init();
        // Twenty frames are about 333 ms, enough for an answer that comes after 200 ms.
        driver.frames(20);
        // Stops the test on a wrong count, since photos[0] is read below.
        ASSERT_EQ(static_cast<int>(photos.size()), c.photos) << c.what;
        EXPECT_EQ(std::count(traces.begin(), traces.end(), "Image load failed."), c.failedTraces) << c.what;
        if (c.photos) {
            // As the photo layer shows it: with the photo's own scale and turn.
            auto holder = std::make_shared<rt::Sprite>();
            holder->addChild(photos[0]);
            // Bounds in the holder include the photo's scale and turn. A corner at (0, 0) shows
            // that the shift after the turn is right.
            const rt::Rect b = photos[0]->getBounds(holder.get());
            EXPECT_NEAR(b.x, 0, 1e-6) << c.what;
            EXPECT_NEAR(b.y, 0, 1e-6) << c.what;
            EXPECT_NEAR(b.width, c.width, 1e-6) << c.what;
            EXPECT_NEAR(b.height, c.height, 1e-6) << c.what;
        }
    }

    // A request answered after cancel() hands nothing over.
    photos.clear();
    sources->queue(rt::PhotoKind::Roll, file("face_roll_480x640.png"), rt::ScriptedPhotoSources::Delivery::later(200));
    roll.init();
    // The cancel comes before the 200 ms are over, so the answer is still on its way and has to be
    // dropped when it arrives.
    roll.cancel();
    driver.frames(20);
    EXPECT_TRUE(photos.empty());
    // A repeat while a request is open is not a second request.
    camera.init();
    camera.init();
    // Four camera rows in the table and one for the two calls above make five.
    EXPECT_EQ(sources->requests(rt::PhotoKind::Camera), 5);
}

}  // namespace
