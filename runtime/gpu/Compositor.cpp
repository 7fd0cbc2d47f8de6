/*
 * Draws one screen in a fixed order: clear to the stage colour, the 3D layer's texture blended at
 * its viewport, then the 2D pixels blended on top. compose() makes its GL objects the first time
 * it has a non-empty screen, matches the offscreen framebuffer to the size last set, and uploads
 * the 2D pixels only when needed, keeping the texture between frames. Both layers go through one
 * quad and one shader, whose uniforms choose byte order and row direction. readBack() returns an
 * image only after a compose() has drawn, and turns GL's bottom-up rows over.
 */
#include "runtime/gpu/Compositor.h"

#include "runtime/core/Log.h"
#include "runtime/gpu/ShaderProgram.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace rt {

namespace {

// The quad's corners run from -1 to 1, so aPos * 0.5 + 0.5 maps them to 0..1 before the scale and
// offset apply. The viewport, not the shader, places the picture on the screen.
constexpr const char* kVertexShader = R"(#version 300 es
layout(location = 0) in vec2 aPos;
uniform vec2 uUvScale;
uniform vec2 uUvOffset;
out vec2 vUv;
void main() {
    vec2 uv = aPos * 0.5 + 0.5;
    vUv = uv * uUvScale + uUvOffset;
    gl_Position = vec4(aPos, 0.0, 1.0);
}
)";

// uSwizzle: 0 = RGBA as stored, 1 = cairo ARGB32 read as bytes B,G,R,A (little
// endian), 2 = cairo ARGB32 read as bytes A,R,G,B (big endian).
constexpr const char* kFragmentShader = R"(#version 300 es
precision mediump float;
uniform sampler2D uTexture;
uniform int uSwizzle;
// Screen-sized textures are sampled one texel a pixel: half-float coordinates
// (mediump on phone GPUs) cannot tell neighbouring rows of a 2400-row screen apart.
in highp vec2 vUv;
out vec4 outColor;
void main() {
    vec4 c = texture(uTexture, vUv);
    if (uSwizzle == 1)
        c = c.bgra;
    else if (uSwizzle == 2)
        c = c.gbar;
    outColor = c;
}
)";

// The pixels are uploaded as GL_RGBA, so on a little endian machine the sampled r holds cairo's
// blue and b its red; c.bgra swaps the two back. On a big endian one the sampled r holds alpha,
// and c.gbar moves each channel one place along.
constexpr int kCairoSwizzle = std::endian::native == std::endian::little ? 1 : 2;

}  // namespace

// A GL name of 0 means the object has not been made. The objects all belong to the context that
// was current at the first drawn frame.
struct Compositor::Impl {
    CompositeTarget target;
    int width = 0;
    int height = 0;

    // Set once by ensureGl() and never cleared, even when the shader fails to build.
    bool glReady = false;
    bool shaderFailed = false;
    std::unique_ptr<ShaderProgram> program;
    int uvScaleLoc = -1;
    int uvOffsetLoc = -1;
    int swizzleLoc = -1;
    int textureLoc = -1;
    GLuint vao = 0;
    GLuint vbo = 0;

    GLuint layer2dTexture = 0;
    int layer2dWidth = 0;
    int layer2dHeight = 0;
    // True once the texture holds a picture that later frames may reuse.
    bool layer2dValid = false;

    GLuint framebuffer = 0;
    GLuint renderbuffer = 0;
    int framebufferWidth = 0;
    int framebufferHeight = 0;
    bool composed = false;
    GlDeleter deleter;

    explicit Impl(CompositeTarget t) : target(t) {}

    ~Impl()
    {
        // Without a drawn frame there are no GL objects, and the deleter is tied to no context.
        if (!glReady)
            return;
        program.reset();
        // release() ignores the name 0, so a window target, which has no framebuffer or
        // renderbuffer, needs no case of its own. If another context is current, the names wait
        // until their own is made current again.
        deleter.release(GlObject::Buffer, vbo);
        deleter.release(GlObject::VertexArray, vao);
        deleter.release(GlObject::Texture, layer2dTexture);
        deleter.release(GlObject::Framebuffer, framebuffer);
        deleter.release(GlObject::Renderbuffer, renderbuffer);
    }

    void ensureGl()
    {
        if (glReady)
            return;
        // Set before the build is tried, so a failing shader is compiled and logged once rather
        // than on each frame.
        glReady = true;
        // Must run while the drawing context is current: the deleter remembers that context for
        // the destructor.
        deleter = GlDeleter::current();
        std::string error;
        program = ShaderProgram::tryCreate(kVertexShader, kFragmentShader, &error);
        if (!program) {
            shaderFailed = true;
            Log::write("Compositor: the layer shader does not build: " + error);
        } else {
            uvScaleLoc = program->uniformLocation("uUvScale");
            uvOffsetLoc = program->uniformLocation("uUvOffset");
            swizzleLoc = program->uniformLocation("uSwizzle");
            textureLoc = program->uniformLocation("uTexture");
        }
        // Corners in triangle strip order: bottom left, bottom right, top left, top right. The
        // four make two triangles covering the viewport.
        const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        glGenBuffers(1, &vbo);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        // The vertex array has recorded the buffer and the layout of attribute 0, so drawTexture()
        // needs to bind nothing else for the vertices.
        glBindVertexArray(0);
    }

    void ensureFramebuffer()
    {
        if (target != CompositeTarget::Offscreen)
            return;
        if (framebuffer && framebufferWidth == width && framebufferHeight == height)
            return;
        // The two names are made once; a new size only gives the renderbuffer new storage.
        if (!framebuffer) {
            glGenFramebuffers(1, &framebuffer);
            glGenRenderbuffers(1, &renderbuffer);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            Log::write("Compositor: the offscreen framebuffer is incomplete");
        // Recorded even when the framebuffer is incomplete, so that the message appears once per
        // size and not on each frame.
        framebufferWidth = width;
        framebufferHeight = height;
    }

    void bindTarget() const
    {
        glBindFramebuffer(GL_FRAMEBUFFER, target == CompositeTarget::Offscreen ? framebuffer : 0);
    }

    void uploadLayer2D(const Layer2DPixels& px)
    {
        if (!layer2dTexture) {
            glGenTextures(1, &layer2dTexture);
            glBindTexture(GL_TEXTURE_2D, layer2dTexture);
            // The layer is drawn one texel to a pixel, so nearest sampling keeps it sharp. It also
            // lifts the need for mipmaps, which the default minifying filter would require.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        glBindTexture(GL_TEXTURE_2D, layer2dTexture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // GL counts the row length in pixels, the stride is in bytes. A layer 110 pixels wide with
        // a stride of 448 gives 112, so GL skips the 2 padding pixels at the end of each row.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, px.stride / 4);
        if (px.width != layer2dWidth || px.height != layer2dHeight) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, px.width, px.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data);
            layer2dWidth = px.width;
            layer2dHeight = px.height;
        } else {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, px.width, px.height, GL_RGBA, GL_UNSIGNED_BYTE, px.data);
        }
        // Unpack state belongs to the context; left set, it would skew later uploads of tightly
        // packed pictures.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        layer2dValid = true;
    }

    void drawTexture(GLuint texture, int swizzle, bool flipRows) const
    {
        program->use();
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        glUniform1i(textureLoc, 0);
        glUniform1i(swizzleLoc, swizzle);
        // Pictures stored top row first show upright when v runs downwards.
        glUniform2f(uvScaleLoc, 1.0f, flipRows ? -1.0f : 1.0f);
        // Flipped, v = 1 - uv.y: the top edge of the viewport (uv.y = 1) samples v = 0, the first
        // row uploaded, and the bottom edge samples v = 1, the last.
        glUniform2f(uvOffsetLoc, 0.0f, flipRows ? 1.0f : 0.0f);
        glBindVertexArray(vao);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glBindVertexArray(0);
    }
};

Compositor::Compositor(CompositeTarget target) : impl_(std::make_unique<Impl>(target)) {}

Compositor::~Compositor() = default;

void Compositor::setScreenSize(int widthPx, int heightPx)
{
    // Only records the size; the next compose() resizes the offscreen framebuffer. Negative sizes
    // become 0, which makes compose() return without drawing.
    impl_->width = std::max(0, widthPx);
    impl_->height = std::max(0, heightPx);
}

int Compositor::screenWidth() const { return impl_->width; }
int Compositor::screenHeight() const { return impl_->height; }

void Compositor::compose(std::uint32_t stageRgb, const Layer3D* layer, const Layer2DPixels& layer2d,
                         bool layer2dChanged)
{
    Impl& s = *impl_;
    // Comes before any GL call, so an empty screen needs no current context.
    if (s.width <= 0 || s.height <= 0)
        return;
    s.ensureGl();
    s.ensureFramebuffer();
    s.bindTarget();

    // Other code drawing in this context may leave any of this state behind. The scissor test and
    // colour mask matter even to the clear, which obeys both.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glViewport(0, 0, s.width, s.height);
    // 0xFF8000 gives 1.0, 0.502 and 0.0. Alpha starts at 1 and blending keeps it there (a + 1 * (1
    // - a) = 1), which is why readBack() need not undo any premultiplying.
    glClearColor(static_cast<float>((stageRgb >> 16) & 0xFF) / 255.0f,
                 static_cast<float>((stageRgb >> 8) & 0xFF) / 255.0f, static_cast<float>(stageRgb & 0xFF) / 255.0f,
                 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    if (!s.shaderFailed) {
        glEnable(GL_BLEND);
        // Both layers carry premultiplied colour.
        glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        if (layer && layer->visible() && layer->colorTexture() != 0) {
            const RectI r = layer->viewport();
            if (!r.empty()) {
                // The layer's viewport counts y from the top, GL from the bottom. On a screen 800
                // high, y = 100 with height 300 becomes 800 - 400 = 400.
                glViewport(r.x, s.height - (r.y + r.height), r.width, r.height);
                s.drawTexture(layer->colorTexture(), 0, false);
                glViewport(0, 0, s.width, s.height);
            }
        }
        // The pointer is needed on unchanged frames too: with null data the layer is left out,
        // even if its texture still holds the last picture.
        const bool has2d = layer2d.data && layer2d.width > 0 && layer2d.height > 0;
        if (has2d) {
            if (layer2dChanged || !s.layer2dValid || layer2d.width != s.layer2dWidth ||
                layer2d.height != s.layer2dHeight)
                s.uploadLayer2D(layer2d);
            // The 2D layer has the screen's size; a stale size would stretch it.
            glViewport(0, s.height - layer2d.height, layer2d.width, layer2d.height);
            s.drawTexture(s.layer2dTexture, kCairoSwizzle, true);
            glViewport(0, 0, s.width, s.height);
        }
        glDisable(GL_BLEND);
    }
    s.composed = true;
}

Image Compositor::readBack() const
{
    const Impl& s = *impl_;
    if (!s.composed || s.width <= 0 || s.height <= 0)
        return {};
    s.bindTarget();
    Image image(s.width, s.height);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, s.width, s.height, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    // GL reads the bottom row first.
    const std::size_t row = static_cast<std::size_t>(s.width) * 4;
    std::vector<std::uint8_t> tmp(row);
    // Swaps rows from the outside inwards. With 5 rows, 0 trades with 4 and 1 with 3, while the
    // middle row stays where it is.
    for (int y = 0; y < s.height / 2; ++y) {
        std::uint8_t* a = image.rgba.data() + static_cast<std::size_t>(y) * row;
        std::uint8_t* b = image.rgba.data() + static_cast<std::size_t>(s.height - 1 - y) * row;
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
    return image;
}

}  // namespace rt
