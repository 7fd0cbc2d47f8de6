#include "runtime/gpu/Compositor.h"
#include "runtime/gpu/GlContext.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

// A 3D layer stand-in: a texture of one colour, premultiplied.
class SolidLayer final : public rt::Layer3D {
public:
    // Needs a current GL context. The colour is uniform, so the 4 x 4 texture can be stretched
    // over a viewport of another size without showing it.
    SolidLayer(rt::RectI viewport, std::array<std::uint8_t, 4> rgba) : viewport_(viewport)
    {
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        std::vector<std::uint8_t> px(4 * 4 * 4);
        for (std::size_t i = 0; i < px.size(); i += 4)
            std::memcpy(&px[i], rgba.data(), 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        // GL's default minifying filter expects mipmaps. Only level 0 is uploaded, so without this
        // the texture would be incomplete and sample as black.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    ~SolidLayer() override { glDeleteTextures(1, &texture_); }
    void advanceTo(double) override {}
    bool drawIfNeeded() override { return false; }
    unsigned colorTexture() const override { return texture_; }
    rt::RectI viewport() const override { return viewport_; }
    bool visible() const override { return visible_; }

    bool visible_ = true;

private:
    rt::RectI viewport_;
    GLuint texture_ = 0;
};

// Premultiplied ARGB32 words as cairo stores them.
struct Layer2D {
    int width, height;
    std::vector<std::uint32_t> words;
    Layer2D(int w, int h) : width(w), height(h), words(static_cast<std::size_t>(w) * h, 0) {}
    // The end coordinates are exclusive and nothing is clipped, so the rectangle must lie within
    // the layer. The colour is stored as given and must already be premultiplied: half-transparent
    // pure red is 0x80800000.
    void fill(int x0, int y0, int x1, int y1, std::uint32_t argb)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                words[static_cast<std::size_t>(y) * width + x] = argb;
    }
    // The view borrows the words, so the layer must outlive it. The second value is the row stride
    // in bytes.
    rt::Layer2DPixels view() const
    {
        return {reinterpret_cast<const std::uint8_t*>(words.data()), width * 4, width, height};
    }
};

std::array<int, 4> at(const rt::Image& img, int x, int y)
{
    const auto* p = img.pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

// A difference of 2 per channel leaves room for rounding in blending.
void expectNear(std::array<int, 4> got, std::array<int, 4> want, const char* where)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(got[i], want[i], 2) << where << " channel " << i;
}

class CompositorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        context_ = rt::GlContext::createHeadless(&error);
        // A fatal failure in SetUp() makes the framework skip the test body, so no GL call is made
        // without a context.
        ASSERT_TRUE(context_) << error;
        context_->makeCurrent();
    }
    std::unique_ptr<rt::GlContext> context_;
};

TEST_F(CompositorTest, ComposesStageColourThe3DViewportFromTheTopLeftAndThe2DLayerOnTop)
{
    rt::Compositor compositor(rt::CompositeTarget::Offscreen);
    compositor.setScreenSize(40, 30);
    // The viewport is 20 wide and 10 high from the top left, so row 8 is inside it and row 12
    // below.
    SolidLayer layer({0, 0, 20, 10}, {0, 0, 255, 255});
    Layer2D layer2d(40, 30);
    layer2d.fill(30, 20, 40, 30, 0xFF00FF00);  // opaque green, bottom-right
    layer2d.fill(0, 0, 5, 5, 0x80800000);      // half-transparent red over the 3D layer, top-left

    compositor.compose(0xFAD8E9, &layer, layer2d.view(), true);
    const rt::Image shot = compositor.readBack();
    ASSERT_EQ(shot.width, 40);
    ASSERT_EQ(shot.height, 30);

    expectNear(at(shot, 35, 5), {0xFA, 0xD8, 0xE9, 255}, "stage colour");
    expectNear(at(shot, 15, 8), {0, 0, 255, 255}, "3D viewport near its bottom edge");
    expectNear(at(shot, 15, 12), {0xFA, 0xD8, 0xE9, 255}, "below the viewport");
    expectNear(at(shot, 35, 25), {0, 255, 0, 255}, "2D layer, bottom right");
    // The source is added as it stands and the blue below is scaled by 1 - 128/255, giving red 128
    // and blue 127. Multiplying by alpha again would give a red of about 64.
    expectNear(at(shot, 2, 2), {128, 0, 127, 255}, "2D over 3D, blended by premultiplied alpha");
}

TEST_F(CompositorTest, ShowsThe3DImageUprightAsGlRenderedIt)
{
    // GL's first row is the bottom one: red below, green above.
    const std::uint8_t rows[] = {255, 0, 0, 255, 0, 255, 0, 255};
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, rows);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Only borrows the texture name; the test deletes it at the end.
    struct TextureLayer final : rt::Layer3D {
        GLuint texture;
        explicit TextureLayer(GLuint t) : texture(t) {}
        void advanceTo(double) override {}
        bool drawIfNeeded() override { return false; }
        unsigned colorTexture() const override { return texture; }
        rt::RectI viewport() const override { return {0, 0, 10, 20}; }
        bool visible() const override { return true; }
    } layer(texture);

    rt::Compositor compositor(rt::CompositeTarget::Offscreen);
    compositor.setScreenSize(10, 40);
    // An empty 2D view leaves just the stage colour and the 3D layer. The two texels are stretched
    // over 20 rows, so rows 0 to 9 show the upper one and rows 10 to 19 the lower.
    compositor.compose(0x000000, &layer, {}, false);
    const rt::Image shot = compositor.readBack();
    expectNear(at(shot, 5, 4), {0, 255, 0, 255}, "upper half of the viewport");
    expectNear(at(shot, 5, 15), {255, 0, 0, 255}, "lower half of the viewport");
    expectNear(at(shot, 5, 30), {0, 0, 0, 255}, "below the viewport");
    glDeleteTextures(1, &texture);
}

TEST_F(CompositorTest, KeepsThe2DTextureUntilTheCallerReportsAChange)
{
    rt::Compositor compositor(rt::CompositeTarget::Offscreen);
    compositor.setScreenSize(8, 8);
    Layer2D layer2d(8, 8);
    layer2d.fill(0, 0, 8, 8, 0xFFFF0000);
    compositor.compose(0x000000, nullptr, layer2d.view(), true);

    layer2d.fill(0, 0, 8, 8, 0xFF0000FF);
    // The words are now blue but the flag says unchanged, so the red texture stays. A caller that
    // draws into the layer must pass true for it to show.
    compositor.compose(0x000000, nullptr, layer2d.view(), false);
    expectNear(at(compositor.readBack(), 4, 4), {255, 0, 0, 255}, "unchanged frame reuses the texture");

    compositor.compose(0x000000, nullptr, layer2d.view(), true);
    expectNear(at(compositor.readBack(), 4, 4), {0, 0, 255, 255}, "changed frame uploads");
}

TEST_F(CompositorTest, LeavesOutAnInvisible3DLayer)
{
    rt::Compositor compositor(rt::CompositeTarget::Offscreen);
    compositor.setScreenSize(8, 8);
    // White and as large as the screen, so the pixel read below would show it if it were drawn.
    SolidLayer layer({0, 0, 8, 8}, {255, 255, 255, 255});
    layer.visible_ = false;
    compositor.compose(0xABECED, &layer, {}, false);
    expectNear(at(compositor.readBack(), 4, 4), {0xAB, 0xEC, 0xED, 255}, "stage colour only");
}

TEST_F(CompositorTest, ReadsBackNothingBeforeTheFirstFrame)
{
    rt::Compositor compositor(rt::CompositeTarget::Offscreen);
    compositor.setScreenSize(8, 8);
    // Setting the size is not enough: until something has been composed, the result is an empty
    // image.
    EXPECT_TRUE(compositor.readBack().empty());
}

}  // namespace
