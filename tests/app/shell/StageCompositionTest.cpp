/*
 * Renders a 720 x 1600 screen through the headless host and checks its pixels: a 3D layer at the
 * back, the app's stage over it, and the stage colour where neither draws. The GameView goes on
 * the stage first because that fills in the App scale and margins from which toScreen and the
 * viewport are computed. The test then adds shapes, text, a bitmap, a symbol and a toast, advances
 * the host, takes a screenshot and samples it, converting design units to pixels. Small helpers
 * write the symbol library to a temporary folder and compare colours within a tolerance.
 */
#include "app/App.h"
#include "app/ambrook/display/GameView.h"
#include "app/ambrook/ui/Toast.h"

#include "runtime/display/Bitmap.h"
#include "runtime/display/Shape.h"
#include "runtime/display/Stage.h"
#include "runtime/display/TextField.h"
#include "runtime/host/HeadlessHost.h"
#include "runtime/media/ImageCodec.h"
#include "runtime/symbols/SymbolLibrary.h"

#include <tovira/BuildConfig.h>

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kStageColor = 0xFAD8E9;
// Bytes in RGBA order, as uploaded to the texture, unlike the 0xRRGGBB stage colour.
constexpr std::array<std::uint8_t, 4> k3DColor = {0x30, 0x80, 0xC0, 0xFF};

// The 3D layer stand-in: one colour over the viewport the app gives the scene.
class SolidLayer final : public rt::Layer3D {
public:
    explicit SolidLayer(rt::RectI viewport) : viewport_(viewport) {}
    ~SolidLayer() override
    {
        if (texture_)
            glDeleteTextures(1, &texture_);
    }
    void advanceTo(double) override {}
    // Uploads a single texel on the first call and returns true; later calls return false, as the
    // colour does not change. Until that first call colorTexture() is 0.
    bool drawIfNeeded() override
    {
        if (texture_)
            return false;
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, k3DColor.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        return true;
    }
    unsigned colorTexture() const override { return texture_; }
    rt::RectI viewport() const override { return viewport_; }
    bool visible() const override { return true; }

private:
    rt::RectI viewport_;
    GLuint texture_ = 0;
};

void writeBytes(const fs::path& file, const std::vector<std::uint8_t>& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> solidPng(int w, int h, std::array<std::uint8_t, 3> rgb)
{
    rt::Image img(w, h);
    for (int i = 0; i < w * h; ++i) {
        img.rgba[i * 4] = rgb[0];
        img.rgba[i * 4 + 1] = rgb[1];
        img.rgba[i * 4 + 2] = rgb[2];
        img.rgba[i * 4 + 3] = 255;
    }
    return rt::encodePng(img).value();
}

// A symbol library of one icon with two frames: red, then green.
fs::path writeIconLibrary()
{
    // The process id keeps test runs at the same time from sharing a folder.
    const fs::path folder = fs::temp_directory_path() / ("tovira-stage-icons-" + std::to_string(::getpid()));
    writeBytes(folder / "Icon/f1.png", solidPng(60, 60, {255, 0, 0}));
    writeBytes(folder / "Icon/f2.png", solidPng(60, 60, {0, 200, 0}));
    // The 60 x 60 frames are placed at -30, -30, so they are centred on the symbol's own origin
    // and the icon's x and y name its middle.
    const std::string manifest = R"({"version":1,"symbols":{"Icon":{"origin":[30,30],"play":null,"frames":[
        {"layers":[{"kind":"bitmap","src":"Icon/f1.png","x":-30,"y":-30}]},
        {"layers":[{"kind":"bitmap","src":"Icon/f2.png","x":-30,"y":-30}]}]}}})";
    writeBytes(folder / "symbols.json", std::vector<std::uint8_t>(manifest.begin(), manifest.end()));
    return folder;
}

std::array<int, 3> rgbAt(const rt::Image& shot, double px, double py)
{
    // Fractions are cut off, so a point maps to the pixel that contains it.
    const auto* p = shot.pixel(static_cast<int>(px), static_cast<int>(py));
    return {p[0], p[1], p[2]};
}

std::array<int, 3> rgbOf(std::uint32_t rgb)
{
    return {static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>(rgb & 0xFF)};
}

void expectColor(const rt::Image& shot, double px, double py, std::array<int, 3> want, const char* where, int tol = 3)
{
    const auto got = rgbAt(shot, px, py);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], want[i], tol) << where << " at (" << px << ", " << py << ") channel " << i;
}

fs::path artifactsDir()
{
    // A variable that is set but empty counts as unset, and the build's own folder is used.
    if (const char* dir = std::getenv("TOVIRA_TEST_ARTIFACTS"); dir && *dir)
        return dir;
    return tovira::build::kTestArtifactsDir;
}

TEST(StageCompositionTest, ComposesTheStageOverThe3DLayerOnALetterboxedScreen)
{
    std::string error;
    auto host = rt::HeadlessHost::create(720, 1600, &error);
    ASSERT_TRUE(host) << error;
    rt::Stage& stage = host->stage();
    stage.setColor(kStageColor);

    auto root = std::make_shared<tovira::GameView>();
    stage.addChild(root);
    // 720 x 1600 is relatively taller than 640 x 960: a margin above and below.
    const double s = tovira::App::SCENE_SCALE;
    const double oy = tovira::App::OFFSETY;
    ASSERT_DOUBLE_EQ(s, 1.125);
    ASSERT_GT(oy, 200);
    // Margins are in design units, so they are added before scaling: (320, 480), the middle of the
    // design area, becomes (320 * 1.125, 711.1 * 1.125) = (360, 800), the middle of the screen.
    auto toScreen = [&](double x, double y) { return std::pair{(x + tovira::App::OFFSETX) * s, (y + oy) * s}; };

    // The scene's viewport: from the screen's top-left corner, the full width, 3/4 of the height.
    const rt::RectI viewport{0, 0, tovira::App::SCENE_WIDTH, tovira::App::SCENE_HEIGHT * 3 / 4};
    host->setLayer3D(std::make_shared<SolidLayer>(viewport));

    // A bar in the top margin: nothing is clipped to the design area.
    auto marginBar = std::make_shared<rt::Shape>();
    marginBar->graphics().beginFill(0xE02020, 1);
    // With oy at 231.1 the bar starts at y = -211.1, which is 22.5 pixels from the top of the
    // screen, and ends at 67.5.
    marginBar->graphics().drawRect(0, -oy + 20, 640, 40);
    root->addChild(marginBar);

    auto text = std::make_shared<rt::TextField>();
    text->setAutoSize(rt::AutoSize::Left);
    text->setText("你好 Tovira 贴纸");
    rt::TextFormat black;
    black.font = "Arial";
    black.size = 40;
    black.color = 0x202020;
    text->setTextFormat(black);
    text->setX(40);
    text->setY(40);
    root->addChild(text);

    auto picture = std::make_shared<rt::BitmapData>(40, 30, false, 0xFFFFA000);
    // The right half is repainted, so the two colours meet at bitmap column 20, which is 60 units
    // in once scaled by 3. Without smoothing the seam stays sharp.
    picture->fillRect({20, 0, 20, 30}, 0xFF6020A0);
    auto bitmap = std::make_shared<rt::Bitmap>(picture, rt::Smoothing::No);
    bitmap->setScaleX(3);
    bitmap->setScaleY(3);
    bitmap->setX(40);
    bitmap->setY(140);
    root->addChild(bitmap);

    auto caption = std::make_shared<rt::TextField>();
    caption->setAutoSize(rt::AutoSize::Left);
    caption->setText("字幕 Caption");
    rt::TextFormat captionFormat;
    captionFormat.font = "Font3";
    captionFormat.size = 50;
    captionFormat.color = 0xFFFFFF;
    captionFormat.bold = true;
    caption->setTextFormat(captionFormat);
    caption->setFilters({rt::GlowFilter{0xD62575, 1, 10, 10, 10, 1}});
    caption->setX(200);
    caption->setY(300);
    root->addChild(caption);

    const fs::path icons = writeIconLibrary();
    auto library = rt::SymbolLibrary::load(icons, &error);
    ASSERT_TRUE(library) << error;
    auto icon = library->makeSymbol("Icon");
    ASSERT_TRUE(icon);
    // Frames count from 1, so this is the green one.
    icon->gotoAndStop(2);
    icon->setX(500);
    icon->setY(200);
    root->addChild(icon);

    rt::TextFormat toastFormat;
    toastFormat.font = "Arial";
    toastFormat.size = 40;
    toastFormat.color = 0xFFFFFF;
    // The toast puts its own box on the stage, centred at 480 + 300 = 780 units. That is 1137.5
    // pixels down, still over the 3D layer, which ends at 1200.
    tovira::Toast toast("保存成功 Saved", stage, tovira::GameView::game_width, tovira::GameView::game_height, 300,
                        2000, toastFormat);
    auto box = toast.box();
    ASSERT_TRUE(box);

    // The advance stays within the toast's 2000 ms delay, so its box has not begun to fade.
    host->advance(100);
    const rt::Image shot = host->screenshot();
    ASSERT_EQ(shot.width, 720);
    ASSERT_EQ(shot.height, 1600);
    // Saved ahead of the colour checks, so a run that fails them still leaves a picture to look
    // at.
    const fs::path file = artifactsDir() / "stage.png";
    ASSERT_TRUE(host->writeScreenshot(file, &error)) << error;

    const auto stageRgb = rgbOf(kStageColor);
    const std::array<int, 3> threeD = {k3DColor[0], k3DColor[1], k3DColor[2]};
    // The 3D stand-in covers the top three quarters, margin included; the stage colour the rest.
    expectColor(shot, 5, 5, threeD, "top margin, under the 3D layer");
    // The layer is 1600 * 3 / 4 = 1200 pixels high, so this point and the next lie 10 pixels
    // either side of its lower edge.
    expectColor(shot, 700, 1190, threeD, "3D rectangle, bottom-right corner");
    expectColor(shot, 700, 1210, stageRgb, "just below the 3D rectangle");
    expectColor(shot, 5, 1595, stageRgb, "bottom margin");
    const auto [barX, barY] = toScreen(320, -oy + 40);
    expectColor(shot, barX, barY, rgbOf(0xE02020), "content drawn in the top margin");

    // Fifteen units in is bitmap column 5, in the orange half; the 100 units used below are column
    // 33, in the purple half.
    const auto [leftX, leftY] = toScreen(40 + 15, 140 + 45);
    expectColor(shot, leftX, leftY, rgbOf(0xFFA000), "scaled bitmap, left half");
    const auto [rightX, rightY] = toScreen(40 + 100, 140 + 45);
    expectColor(shot, rightX, rightY, rgbOf(0x6020A0), "scaled bitmap, right half (3 x 20 units in)");

    const auto [iconX, iconY] = toScreen(500, 200);
    expectColor(shot, iconX, iconY, {0, 200, 0}, "icon symbol on frame 2");

    // The toast box: 0x333333 at 0.8 over the 3D layer, just inside its left edge.
    const rt::Rect drawn = box->graphics().bounds();
    // Four units in is past the outline but still left of the text field, so neither tints the
    // sample.
    const auto [toastX, toastY] = toScreen(box->x() + drawn.x + 4, box->y() + drawn.y + drawn.height / 2);
    // Blending 0x33 at 0.8 over (48, 128, 192) gives 50, 66 and 79 after rounding.
    std::array<int, 3> toastRgb{};
    for (int i = 0; i < 3; ++i)
        toastRgb[i] = static_cast<int>(std::lround(0x33 * 0.8 + threeD[i] * 0.2));
    expectColor(shot, toastX, toastY, toastRgb, "toast box over the 3D layer", 4);
    const auto [toastCx, toastCy] = toScreen(320, 480 + 300);
    EXPECT_NEAR(toScreen(box->x() + box->width() / 2, 0).first, toastCx, 1.0);
    EXPECT_NEAR(toScreen(0, box->y() + box->height() / 2).second, toastCy, 1.0);

    // Text shows as dark glyph pixels; the caption glows in its glow colour around white glyphs.
    auto count = [&](double x0, double y0, double x1, double y1, auto predicate) {
        int n = 0;
        // Corners are given in design units and counts come back in pixels, so the counts grow
        // with the scale: one square unit covers about 1.27 pixels here.
        const auto [sx0, sy0] = toScreen(x0, y0);
        const auto [sx1, sy1] = toScreen(x1, y1);
        for (int y = static_cast<int>(sy0); y < static_cast<int>(sy1); ++y)
            for (int x = static_cast<int>(sx0); x < static_cast<int>(sx1); ++x) {
                const auto* p = shot.pixel(x, y);
                if (predicate(p[0], p[1], p[2]))
                    ++n;
            }
        return n;
    };
    // The 3D colour behind the text has green 128 and blue 192, so background pixels do not count
    // as dark.
    const int dark = count(40, 40, 40 + text->width(), 40 + text->height(),
                           [](int r, int g, int b) { return r < 80 && g < 80 && b < 80; });
    EXPECT_GT(dark, 200) << "mixed Chinese and Latin text";
    // The area reaches 10 units past the caption on each side, as the glow spreads beyond it. The
    // glow colour (214, 37, 117) passes, while the 3D colour fails on red and white fails on
    // green.
    const int glow = count(190, 290, 210 + caption->width(), 310 + caption->height(),
                           [](int r, int g, int b) { return r > 150 && g < 120 && b > 60 && r > b; });
    const int white = count(200, 300, 200 + caption->width(), 300 + caption->height(),
                            [](int r, int g, int b) { return r > 240 && g > 240 && b > 240; });
    EXPECT_GT(glow, 200) << "glow around the caption";
    EXPECT_GT(white, 100) << "caption glyphs";

    stage.removeChildren();
    fs::remove_all(icons);
}

}  // namespace
