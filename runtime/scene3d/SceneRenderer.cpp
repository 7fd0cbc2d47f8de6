/*
 * Turns a node tree into a sorted list of surfaces and draws it with OpenGL ES 3.0 into an
 * offscreen texture. Both draw() and prepare() go through the same steps: gather() walks the tree
 * and sorts, upload() makes the GL objects, clear() wipes the bound target and drawItems() issues
 * the calls. draw() uses targets of the viewport's size and resolves multisampling into a texture,
 * which readFrame() reads back; prepare() uses a tiny target nobody sees. Both share items_, which
 * holds raw mesh pointers and is emptied at the end of each pass. A GL context must be current for
 * all of this.
 */
#include "runtime/scene3d/SceneRenderer.h"

#include "runtime/core/Log.h"
#include "runtime/scene3d/Camera.h"
#include "runtime/scene3d/ColorLayer.h"
#include "runtime/scene3d/Geometry.h"
#include "runtime/scene3d/Material.h"
#include "runtime/scene3d/Mesh.h"
#include "runtime/scene3d/SkinnedMesh.h"
#include "runtime/scene3d/Texture.h"
#include "runtime/scene3d/TextureLayer.h"

#include <GLES3/gl3.h>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace rt {

// One surface of one mesh with what sorting and drawing need. The pointers do not own anything, so
// an item must not outlive the pass that gathered it.
struct SceneRenderer::DrawItem {
    Mesh* mesh;
    std::size_t surface;
    glm::mat4 world;
    int layer;
    bool blended;
    // View-space z of the node's origin, so the surfaces of one mesh share a value.
    float depth;
    std::size_t order;
    // The material's look: its colour layers multiplied, its first texture layer (or null).
    glm::vec4 color{1.0f};
    const TextureLayer* texture = nullptr;
    // Bits of kCutOut, kLit and kBlended, used as the index into programs_.
    int variant = 0;
};

namespace {

// A skinned vertex ignores u_model, because its joint matrices already lead to world space. Each
// joint takes three entries of u_joints, so joint 5 reads 15, 16 and 17. The fourth row of an
// affine matrix is 0, 0, 0, 1, which is why w is simply set to 1.
const char* kVertexShader = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_joints;
layout(location = 3) in vec4 a_weights;
uniform mat4 u_viewProjection;
uniform mat4 u_model;
uniform bool u_skinned;
// Three rows of each joint's affine matrix: 64 joints fit the minimum uniform budget.
uniform vec4 u_joints[192];
uniform vec2 u_uvRepeat;
uniform vec2 u_uvOffset;
out vec2 v_uv;
// Row r of the weighted sum of the four joints' matrices: the weights blend
// rows as they would whole matrices, for a quarter of the arithmetic.
vec4 skinRow(ivec4 j, int r) {
    return a_weights.x * u_joints[j.x + r] + a_weights.y * u_joints[j.y + r] +
           a_weights.z * u_joints[j.z + r] + a_weights.w * u_joints[j.w + r];
}
void main() {
    vec4 world;
    if (u_skinned) {
        ivec4 j = ivec4(a_joints) * 3;
        vec4 p = vec4(a_position, 1.0);
        world = vec4(dot(skinRow(j, 0), p), dot(skinRow(j, 1), p), dot(skinRow(j, 2), p), 1.0);
    } else {
        world = u_model * vec4(a_position, 1.0);
    }
    v_uv = a_uv * u_uvRepeat + u_uvOffset;
    gl_Position = u_viewProjection * world;
}
)";

// Built for each kind of surface, so that the common one (a picture, unlit,
// opaque) runs no branches: without CUT_OUT the shader never discards, which
// lets the driver test depth before shading and skip hidden fragments.
const char* kFragmentShader = R"(
precision highp float;
in vec2 v_uv;
uniform sampler2D u_texture;
uniform vec4 u_color;
uniform float u_cutoff;
uniform vec3 u_ambient;
out vec4 o_color;
void main() {
    vec4 c = u_color * texture(u_texture, v_uv);
#ifdef CUT_OUT
    if (c.a < u_cutoff)
        discard;
#endif
#ifdef LIT
    c.rgb *= u_ambient;
#endif
#ifdef BLENDED
    o_color = c;
#else
    o_color = vec4(c.rgb, 1.0);
#endif
}
)";

enum class Cull { None, Back, Front };

// How the mesh's transform turns its triangles on screen: 1 as they are, -1
// mirrored, 0 when its joints do not agree (some mirror, some do not).
// `joints` are the matrices of a skinned mesh, empty for any other.
int screenTurn(const std::vector<glm::mat4>& joints, const glm::mat4& world)
{
    // A negative determinant means the transform mirrors: a scale of (-1, 1, 1) gives -1 and
    // reverses the winding on screen. For a skinned mesh only the joints count, since the vertex
    // shader does not use the node's own matrix then.
    if (joints.empty())
        return glm::determinant(glm::mat3(world)) < 0.0f ? -1 : 1;
    int turn = 0;
    for (const glm::mat4& joint : joints) {
        const int t = glm::determinant(glm::mat3(joint)) < 0.0f ? -1 : 1;
        if (turn != 0 && t != turn)
            return 0;
        turn = t;
    }
    return turn == 0 ? 1 : turn;
}

// Bit i: surface i is drawn now, opaque and without a cut-out.
std::uint64_t opaqueSurfaces(const Mesh& mesh)
{
    // The mask has room for 64 surfaces; one with a higher index gets no bit and so never counts
    // as opaque.
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < mesh.surfaces().size() && i < 64; ++i) {
        const Mesh::Surface& s = mesh.surfaces()[i];
        if (s.material && s.indexCount > 0 && !s.material->blends() && !s.material->cutsOut())
            mask |= std::uint64_t{1} << i;
    }
    return mask;
}

// A contiguous range of indices that goes out in one draw call.
struct Run {
    std::uint32_t first;
    std::uint32_t count;
    Cull cull;
};

// The surface's triangles in runs of one culling each: a closed shell whose
// surfaces are all opaque hides its own back faces, which are left out;
// everything else is culled as its material says (`own`).
void runs(const Geometry& geometry, const Mesh::Surface& surface, Cull own, int turn, std::uint64_t opaque,
          std::vector<Run>& out)
{
    out.clear();
    auto add = [&out](std::uint32_t first, std::uint32_t count, Cull cull) {
        if (count == 0)
            return;
        // A range that continues the previous one with the same culling extends it, which saves a
        // draw call: (0, 30, Back) and (30, 6, Back) become (0, 36, Back).
        if (!out.empty() && out.back().cull == cull && out.back().first + out.back().count == first)
            out.back().count += count;
        else
            out.push_back(Run{first, count, cull});
    };
    std::uint32_t at = surface.firstIndex;
    const std::uint32_t end = surface.firstIndex + surface.indexCount;
    // `at` is the first index not yet put into a run. For a surface of indices 0 to 35 with a
    // shell at 6 to 29, the runs are 6 indices with `own`, 24 for the shell and 6 with `own`. The
    // walk only moves forward, so a shell that starts before `at`, or reaches past the surface,
    // gets no run of its own and its triangles keep `own`.
    for (const Geometry::Shell& shell : geometry.shells) {
        if (shell.firstIndex < at || shell.firstIndex + shell.indexCount > end)
            continue;
        add(at, shell.firstIndex - at, own);
        // Every surface that takes part in the shell must be opaque, or its inside could show
        // through: shell bits 101 against opaque bits 001 leave 100, so the material's culling
        // stays. A turn of 0 rules it out too, as no single side is then the hidden one.
        const bool hidden = turn != 0 && (shell.surfaces & ~opaque) == 0;
        // Mirroring swaps the sides, so an outward shell shows its front faces outside when turn
        // is 1, and an inward one when turn is -1. In the other two cases the front faces are the
        // hidden ones and are culled instead.
        const bool frontOutside = shell.outward == (turn > 0);
        add(shell.firstIndex, shell.indexCount, hidden ? (frontOutside ? Cull::Back : Cull::Front) : own);
        at = shell.firstIndex + shell.indexCount;
    }
    add(at, end - at, own);
}

// A framebuffer of `samples` samples (0: one) with colour and depth
// renderbuffers, left bound.
void makeMultisampled(int samples, int width, int height, unsigned& fbo, unsigned& color, unsigned& depth)
{
    // Colour and depth get the same sample count and size, since a framebuffer with differing
    // sample counts is incomplete. The caller owns the three names written here.
    glGenRenderbuffers(1, &color);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
}

}  // namespace

// Makes no GL call, so no context is needed yet; the count is clamped to the device when a target
// is made.
SceneRenderer::SceneRenderer(int requestedSamples) : requested_(requestedSamples) {}

// Walks the tree depth first and appends an item for each surface worth drawing. An invisible node
// hides its whole subtree, because the walk returns before reaching the children.
void SceneRenderer::collect(Node& node, const glm::mat4& parentWorld, const glm::mat4& view, std::vector<DrawItem>& out)
{
    if (!node.visible())
        return;
    const glm::mat4 world = parentWorld * node.localMatrix();
    if (node.isMesh()) {
        auto& mesh = static_cast<Mesh&>(node);
        // Column 3 of the world matrix is the node's position. Larger values count as farther away
        // when gather() sorts blended items.
        const float depth = (view * world[3]).z;
        for (std::size_t i = 0; i < mesh.surfaces().size(); ++i) {
            const auto& surface = mesh.surfaces()[i];
            if (!surface.material || surface.indexCount == 0)
                continue;
            const Material& material = *surface.material;
            // out.size() serves as the running number, so opaque items of one layer can keep the
            // order of the tree walk.
            DrawItem item{&mesh, i, world, node.layer(), material.blends(), depth, out.size()};
            for (const auto& layer : material.layers()) {
                if (layer->kind() == MaterialLayer::Kind::Color) {
                    const auto* c = static_cast<const ColorLayer*>(layer.get());
                    // Unpacks 0xRRGGBB into 0 to 1, so 0xFF8000 becomes about (1.0, 0.502, 0.0).
                    // Several colour layers multiply: two with alpha 0.5 give 0.25.
                    item.color *= glm::vec4(static_cast<float>((c->rgb() >> 16) & 0xFF) / 255.0f,
                                            static_cast<float>((c->rgb() >> 8) & 0xFF) / 255.0f,
                                            static_cast<float>(c->rgb() & 0xFF) / 255.0f, c->alpha());
                } else if (layer->kind() == MaterialLayer::Kind::Texture && item.texture == nullptr) {
                    item.texture = static_cast<const TextureLayer*>(layer.get());
                }
            }
            // A blended surface whose every pixel is fully clear leaves the
            // target as it was (it writes no depth): an empty accessory slot.
            const Texture* picture = item.texture != nullptr ? item.texture->texture().get() : nullptr;
            if (item.blended && (item.color.a <= 0.0f || (picture != nullptr && picture->clear())))
                continue;
            // The same bits choose the #define lines in program(), so each combination has its own
            // shader.
            item.variant = (material.cutsOut() ? kCutOut : 0) | (material.lit() ? kLit : 0) |
                           (item.blended ? kBlended : 0);
            out.push_back(item);
        }
    }
    // Copy: a child list never changes during a drawing, but stay safe against it.
    const auto children = node.children();
    for (const auto& child : children)
        collect(*child, world, view, out);
}

// The warm target is released here and not in releaseTargets(), because it has a fixed size and
// outlives a change of viewport.
SceneRenderer::~SceneRenderer()
{
    releaseTargets();
    deleter_.release(GlObject::Framebuffer, warmFbo_);
    deleter_.release(GlObject::Renderbuffer, warmColor_);
    deleter_.release(GlObject::Renderbuffer, warmDepth_);
    for (auto& p : programs_)
        p.program.reset();
    deleter_.release(GlObject::Texture, whiteTexture_);
}

// Builds the shader of a variant on first use and keeps it. A failed build is remembered, so it is
// logged once and not tried again on every frame; callers get null and must skip the surface.
const SceneRenderer::Program* SceneRenderer::program(int variant)
{
    Program& p = programs_[variant];
    if (p.program)
        return &p;
    if (p.failed)
        return nullptr;
    // GLSL demands the #version line before anything else, so the defines go between it and the
    // body, which carries no version of its own.
    std::string fragment = "#version 300 es\n";
    if (variant & kCutOut)
        fragment += "#define CUT_OUT\n";
    if (variant & kLit)
        fragment += "#define LIT\n";
    if (variant & kBlended)
        fragment += "#define BLENDED\n";
    fragment += kFragmentShader;
    std::string log;
    p.program = ShaderProgram::tryCreate(kVertexShader, fragment, &log);
    if (!p.program) {
        p.failed = true;
        Log::write("scene3d: a mesh shader does not build, its surfaces will not be drawn: " + log);
        return nullptr;
    }
    p.viewProjection = p.program->uniformLocation("u_viewProjection");
    p.ambient = p.program->uniformLocation("u_ambient");
    p.texture = p.program->uniformLocation("u_texture");
    p.model = p.program->uniformLocation("u_model");
    p.skinned = p.program->uniformLocation("u_skinned");
    p.joints = p.program->uniformLocation("u_joints");
    p.repeat = p.program->uniformLocation("u_uvRepeat");
    p.offset = p.program->uniformLocation("u_uvOffset");
    p.color = p.program->uniformLocation("u_color");
    p.cutoff = p.program->uniformLocation("u_cutoff");
    // Untextured surfaces sample this one white pixel, so the product in the shader is just
    // u_color and no extra variant is needed. The filter has to be set: the default minifying
    // filter expects mipmaps, and without them the texture would count as incomplete and read as
    // black.
    if (whiteTexture_ == 0) {
        deleter_ = GlDeleter::current();
        const std::uint8_t white[4] = {255, 255, 255, 255};
        glGenTextures(1, &whiteTexture_);
        glBindTexture(GL_TEXTURE_2D, whiteTexture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    return &p;
}

void SceneRenderer::releaseTargets()
{
    deleter_.release(GlObject::Framebuffer, msaaFbo_);
    deleter_.release(GlObject::Framebuffer, resolveFbo_);
    deleter_.release(GlObject::Renderbuffer, msaaColor_);
    deleter_.release(GlObject::Renderbuffer, depth_);
    deleter_.release(GlObject::Texture, resolveTexture_);
    deleter_.release(GlObject::Buffer, packBuffer_);
    // The zeros tell ensureTargets() to build again and readFrame() that there is no frame.
    msaaFbo_ = resolveFbo_ = msaaColor_ = depth_ = resolveTexture_ = packBuffer_ = 0;
    width_ = height_ = 0;
}

// Keeps the targets while the size stays the same and otherwise rebuilds them all. With
// multisampling, drawing goes to the renderbuffers and is resolved into the texture; without it,
// drawing goes straight into the texture.
void SceneRenderer::ensureTargets(int width, int height)
{
    if (width == width_ && height == height_ && resolveFbo_ != 0)
        return;
    releaseTargets();
    width_ = width;
    height_ = height;
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // A request for 8 samples on a device that offers 4 gives 4.
    samples_ = std::clamp(requested_, 0, static_cast<int>(maxSamples));
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // llvmpipe, Mesa's software rasteriser, sorts triangles into bins and rasterises them at a
    // flush. draw() passes this flag to drawItems(), which then flushes after its first item.
    binsWholeFrame_ = renderer != nullptr && std::strncmp(renderer, "llvmpipe", 8) == 0;
    deleter_ = GlDeleter::current();
    // One sample gains nothing over plain drawing, so it takes the path without the extra buffers
    // and the resolve.
    if (samples_ == 1)
        samples_ = 0;

    glGenTextures(1, &resolveTexture_);
    glBindTexture(GL_TEXTURE_2D, resolveTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Holds one RGBA frame for readFrame(): 800 x 600 needs 1,920,000 bytes. It is unbound again
    // because a bound pack buffer would redirect any later glReadPixels into it.
    glGenBuffers(1, &packBuffer_);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, packBuffer_);
    glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(width) * height * 4, nullptr, GL_STREAM_READ);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glGenFramebuffers(1, &resolveFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolveTexture_, 0);

    // In the first case the depth buffer belongs to the multisampled framebuffer and the resolve
    // framebuffer has colour only. In the second the resolve framebuffer is still bound and
    // receives the depth buffer itself.
    if (samples_ > 0) {
        makeMultisampled(samples_, width, height, msaaFbo_, msaaColor_, depth_);
    } else {
        glGenRenderbuffers(1, &depth_);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    }
    // Checks the framebuffer that will be drawn into, as that is the one left bound by either
    // branch.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        Log::write("scene3d: the " + std::to_string(width) + "x" + std::to_string(height) +
                   " framebuffer is incomplete");
}

void SceneRenderer::draw(Node& root, const Camera& camera, RectI viewport, glm::vec3 clearColor, glm::vec3 ambient)
{
    // Only the size of the viewport matters here, since the image fills its own texture from (0,
    // 0). A size of 0 becomes 1, because a framebuffer needs at least one pixel.
    const int width = std::max(1, viewport.width);
    const int height = std::max(1, viewport.height);
    ensureTargets(width, height);
    gather(root, camera);
    upload();
    glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo_ != 0 ? msaaFbo_ : resolveFbo_);
    glViewport(0, 0, width, height);
    clear(clearColor);
    drawItems(camera, ambient, binsWholeFrame_);
    // ES 3.0 resolves samples only between equal rectangles and matching colour formats; both
    // sides are RGBA8 at the full size. Depth is not copied, as nothing reads it after the
    // drawing.
    if (msaaFbo_ != 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    items_.clear();  // its meshes may go before the next drawing
}

// The part is drawn as the root of its own tree, starting from the identity matrix, so transforms
// of a later parent play no role. The warm target is made once and kept for further parts.
void SceneRenderer::prepare(Node& root, const Camera& camera, glm::vec3 ambient)
{
    // A target of the same samples as the real one, so the drawing states the
    // driver compiles are the ones the real drawings use.
    constexpr int kSide = 16;
    if (warmFbo_ == 0) {
        GLint maxSamples = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        int samples = std::clamp(requested_, 0, static_cast<int>(maxSamples));
        if (samples == 1)
            samples = 0;
        deleter_ = GlDeleter::current();
        makeMultisampled(samples, kSide, kSide, warmFbo_, warmColor_, warmDepth_);
    }
    gather(root, camera);
    upload();
    glBindFramebuffer(GL_FRAMEBUFFER, warmFbo_);
    glViewport(0, 0, kSide, kSide);
    clear(glm::vec3(0.0f));
    // No early flush is needed, since glFinish() follows.
    drawItems(camera, ambient, false);
    // Waits until the GPU is done, so that the cost falls here and not on the next drawing.
    glFinish();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    items_.clear();
}

// glClear obeys the scissor test and the write masks, so these are reset first; a depth mask left
// off would keep the old depths. Alpha 1 makes the target opaque from the start.
void SceneRenderer::clear(glm::vec3 clearColor)
{
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(clearColor.r, clearColor.g, clearColor.b, 1.0f);
    glClearDepthf(1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void SceneRenderer::gather(Node& root, const Camera& camera)
{
    items_.clear();
    collect(root, glm::mat4(1.0f), camera.view(), items_);
    // Layers come first, so a blended surface in layer 0 is drawn before an opaque one in layer 1.
    // Within a layer opaque items precede blended ones, which need the finished background.
    // Blended items of equal depth, such as two surfaces of one mesh, keep their tree order
    // because the sort is stable. The depth buffer is not cleared between layers, so a higher
    // layer can still be hidden by a lower one.
    std::stable_sort(items_.begin(), items_.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.layer != b.layer)
            return a.layer < b.layer;
        if (a.blended != b.blended)
            return !a.blended;
        if (a.blended)
            return a.depth > b.depth;  // far first
        return a.order < b.order;
    });
}

// The calls are made for their side effects and their results are dropped: whatever a surface
// needs is requested before the target is bound and cleared. drawItems() asks for the same objects
// again.
void SceneRenderer::upload()
{
    for (const DrawItem& item : items_) {
        program(item.variant);
        if (item.texture != nullptr && item.texture->texture())
            item.texture->texture()->glName();
        item.mesh->geometry()->bind();
    }
    // The element buffer binding is part of the bound vertex array, so leaving one bound would let
    // later buffer calls change it.
    glBindVertexArray(0);
}

// Expects the target to be bound, cleared and its viewport set. Values per program and per mesh
// are set again only when the program or the mesh changes, which the trackers below record.
void SceneRenderer::drawItems(const Camera& camera, glm::vec3 ambient, bool startEarly)
{
    const glm::mat4 viewProjection = camera.projection() * camera.view();
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Straight alpha over an opaque target; the target's alpha stays 1.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const Program* current = nullptr;
    // Uniforms belong to a program and survive a switch to another, so the joints are tracked per
    // variant, apart from meshOf. For a skinned mesh A, a rigid mesh B and A again in one variant,
    // A's rows are computed twice but sent once.
    const Mesh* jointsOf[kVariants] = {};  // the mesh whose joints each program holds
    const Mesh* meshOf = nullptr;  // the mesh the values below are for
    bool skinned = false;
    int turn = 0;
    std::uint64_t opaque = 0;
    std::array<glm::vec4, 192> rows;  // three rows of each joint's matrix
    std::vector<Run> runList;
    for (const DrawItem& item : items_) {
        Mesh& mesh = *item.mesh;
        Geometry& geometry = *mesh.geometry();
        const Mesh::Surface& surface = mesh.surfaces()[item.surface];
        const Material& material = *surface.material;
        // A surface that reaches past the index list is skipped, as its draw call would read
        // outside the buffer. The sum is made in std::size_t, since in 32 bits 4294967290 + 10
        // would wrap to 4 and pass.
        if (static_cast<std::size_t>(surface.firstIndex) + surface.indexCount > geometry.indices.size())
            continue;

        const int variant = item.variant;
        const Program* made = program(variant);
        if (made == nullptr)
            continue;
        const Program& p = *made;
        if (current != &p) {
            p.program->use();
            glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
            glUniform3fv(p.ambient, 1, glm::value_ptr(ambient));
            glUniform1i(p.texture, 0);
            current = &p;
        }
        if (meshOf != &mesh) {
            skinned = mesh.kind() == NodeKind::SkinnedMesh && geometry.skinned();
            const std::vector<glm::mat4> joints =
                skinned ? static_cast<const SkinnedMesh&>(mesh).jointMatrices() : std::vector<glm::mat4>{};
            rows.fill(glm::vec4(0.0f));
            // glm stores columns, so row r collects component r of all four columns, with the
            // translation last. Joint 2 fills rows 6, 7 and 8. Joints after the 64th are left out,
            // because the uniform array ends at 192 entries.
            for (std::size_t j = 0; j < joints.size() && j < 64; ++j)
                for (int r = 0; r < 3; ++r)
                    rows[j * 3 + static_cast<std::size_t>(r)] =
                        glm::vec4(joints[j][0][r], joints[j][1][r], joints[j][2][r], joints[j][3][r]);
            turn = screenTurn(joints, item.world);
            opaque = opaqueSurfaces(mesh);
            meshOf = &mesh;
        }
        // Set for each item, because the same program may just have drawn a mesh of the other
        // kind.
        glUniform1i(p.skinned, skinned ? 1 : 0);
        if (skinned && jointsOf[variant] != &mesh) {
            glUniform4fv(p.joints, 192, glm::value_ptr(rows[0]));
            jointsOf[variant] = &mesh;
        }
        glUniformMatrix4fv(p.model, 1, GL_FALSE, glm::value_ptr(item.world));

        unsigned textureName = 0;
        glm::vec2 repeat(1.0f);
        glm::vec2 offset(0.0f);
        if (item.texture != nullptr && item.texture->texture()) {
            textureName = item.texture->texture()->glName();
            repeat = item.texture->repeat();
            offset = item.texture->offset();
        }
        glBindTexture(GL_TEXTURE_2D, textureName != 0 ? textureName : whiteTexture_);
        // Wrapping is stored in the texture, and two layers may share one with different repeats,
        // so it is set at each use. An axis repeated once clamps, which keeps linear filtering
        // from mixing in the opposite edge.
        if (textureName != 0) {
            const GLint wrapS = repeat.x != 1.0f ? GL_REPEAT : GL_CLAMP_TO_EDGE;
            const GLint wrapT = repeat.y != 1.0f ? GL_REPEAT : GL_CLAMP_TO_EDGE;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapS);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapT);
        }
        glUniform2fv(p.repeat, 1, glm::value_ptr(repeat));
        glUniform2fv(p.offset, 1, glm::value_ptr(offset));
        glUniform4fv(p.color, 1, glm::value_ptr(item.color));
        glUniform1f(p.cutoff, material.alphaCutThreshold());

        // Blended surfaces are tested against the depth buffer but do not write to it, so they
        // cannot hide one another. Opaque ones must switch writing on again after a blended item
        // of a lower layer.
        if (item.blended) {
            glEnable(GL_BLEND);
            glDepthMask(GL_FALSE);
        } else {
            glDisable(GL_BLEND);
            glDepthMask(GL_TRUE);
        }
        geometry.bind();
        const Cull own = material.twoSided() ? Cull::None : Cull::Back;
        runs(geometry, surface, own, turn, opaque, runList);
        for (const Run& run : runList) {
            if (run.cull == Cull::None) {
                glDisable(GL_CULL_FACE);
            } else {
                glEnable(GL_CULL_FACE);
                glCullFace(run.cull == Cull::Back ? GL_BACK : GL_FRONT);
                glFrontFace(GL_CCW);
            }
            // The offset is in bytes and indices are 32 bits wide, so a run starting at index 6
            // begins at byte 24.
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(run.count), GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(static_cast<std::uintptr_t>(run.first) * 4u));
        }
        // Happens once, after the first item that was really drawn, so that rasterising can start
        // while the remaining calls are still being issued.
        if (startEarly) {
            glFlush();
            startEarly = false;
        }
    }
    // Leave the state the compositor expects.
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glUseProgram(0);
}

// Reads the resolved image through the pack buffer and returns it top row first. It needs the
// targets of an earlier draw(), and returns an empty image without them or when the mapping fails.
Image SceneRenderer::readFrame() const
{
    if (resolveFbo_ == 0)
        return {};
    const std::size_t stride = static_cast<std::size_t>(width_) * 4;
    const auto bytes = static_cast<GLsizeiptr>(stride * static_cast<std::size_t>(height_));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, packBuffer_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // With a pack buffer bound, the last argument is an offset into that buffer, so null means its
    // start. The mapping below waits until the pixels have arrived.
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    const auto* rows = static_cast<const std::uint8_t*>(glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, bytes, GL_MAP_READ_BIT));
    Image image;
    if (rows != nullptr) {
        image = Image(width_, height_);
        // One pass from the mapped rows: bottom row first becomes top row
        // first, alpha forced to opaque on the way.
        std::uint32_t opaque = 0;
        const std::uint8_t alpha[4] = {0, 0, 0, 255};
        // Copying the bytes puts 255 into the fourth byte in memory whatever the machine's byte
        // order, so one OR per pixel sets alpha and leaves the colours alone.
        std::memcpy(&opaque, alpha, 4);
        for (int y = 0; y < height_; ++y) {
            // GL delivers the bottom row first: at a height of 600, output row 0 comes from source
            // row 599.
            const std::uint8_t* src = rows + static_cast<std::size_t>(height_ - 1 - y) * stride;
            std::uint8_t* dst = image.rgba.data() + static_cast<std::size_t>(y) * stride;
            for (std::size_t x = 0; x < stride; x += 4) {
                std::uint32_t pixel;
                std::memcpy(&pixel, src + x, 4);
                pixel |= opaque;
                std::memcpy(dst + x, &pixel, 4);
            }
        }
        // The buffer must be unmapped before the next readFrame(), as GL refuses to write pixels
        // into a mapped one.
        glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    } else {
        Log::write("scene3d: the frame cannot be read back");
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return image;
}

}  // namespace rt
