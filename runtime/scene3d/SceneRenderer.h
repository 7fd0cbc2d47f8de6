#pragma once

#include "runtime/gpu/GlContext.h"

#include "runtime/gpu/Layer3D.h"
#include "runtime/gpu/ShaderProgram.h"
#include "runtime/media/Image.h"

#include <glm/glm.hpp>

#include <memory>
#include <vector>

namespace rt {

class Camera;
class Node;

// The GL half of a scene: its multisampled framebuffer, the resolved colour
// texture, the shader and the per-frame draw list. Made at the first drawing
// with the context current; every call needs the context current.
class SceneRenderer {
public:
    explicit SceneRenderer(int requestedSamples);
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Draws `root`'s visible meshes as `camera` sees them into a viewport-sized
    // target and resolves it. Layers ascending; in a layer, opaque surfaces in
    // tree order, then blended ones back to front without depth writes.
    void draw(Node& root, const Camera& camera, RectI viewport, glm::vec3 clearColor, glm::vec3 ambient);

    // Makes the GL copies of everything under `root` (the program, textures,
    // buffers) and draws it once into a small private target, so that its first
    // real drawing costs what any other does. Nothing visible changes.
    void prepare(Node& root, const Camera& camera, glm::vec3 ambient);

    unsigned colorTexture() const { return resolveTexture_; }
    int samples() const { return samples_; }
    // The resolved image, top row first, alpha forced to opaque.
    Image readFrame() const;

private:
    struct DrawItem;
    static void collect(Node& node, const glm::mat4& parentWorld, const glm::mat4& view, std::vector<DrawItem>& out);
    // Makes `items_` the visible surfaces under `root` in drawing order.
    void gather(Node& root, const Camera& camera);
    // Makes the programs, buffers and GL textures of `items_` before the frame's
    // target is bound. A texture made between two drawings of a frame was seen
    // to make llvmpipe flush and wait at the drawings that sampled it, frame
    // after frame.
    void upload();
    void clear(glm::vec3 clearColor);
    // `startEarly`: flush after the first drawing when the driver gains by it
    // (see binsWholeFrame_).
    void drawItems(const Camera& camera, glm::vec3 ambient, bool startEarly);
    void ensureTargets(int width, int height);
    void releaseTargets();

    int requested_;
    int samples_ = 0;
    int width_ = 0;
    int height_ = 0;
    // One program per kind of surface, made when first needed, with its uniform locations.
    static constexpr int kCutOut = 1, kLit = 2, kBlended = 4, kVariants = 8;
    struct Program {
        std::unique_ptr<ShaderProgram> program;
        bool failed = false;
        int viewProjection = -1, ambient = -1, texture = -1, model = -1, skinned = -1, joints = -1;
        int repeat = -1, offset = -1, color = -1, cutoff = -1;
    };
    // The program of a variant (kCutOut | kLit | kBlended); null when it does not build.
    const Program* program(int variant);
    Program programs_[kVariants];
    unsigned msaaFbo_ = 0;
    unsigned msaaColor_ = 0;
    unsigned depth_ = 0;
    unsigned resolveFbo_ = 0;
    unsigned resolveTexture_ = 0;
    unsigned packBuffer_ = 0;  // the read-back's pixels, copied once into the image
    unsigned whiteTexture_ = 0;
    unsigned warmFbo_ = 0;
    unsigned warmColor_ = 0;
    unsigned warmDepth_ = 0;
    std::vector<DrawItem> items_;  // the frame's draw list, kept for its storage
    // llvmpipe bins a whole frame on the calling thread before its rasteriser
    // threads start, and those threads clear the target: a flush after the
    // first drawing lets them clear and draw it while the rest is binned. A
    // tiling GPU would store and reload its tiles at a flush inside a pass, and
    // other drivers submit as they go, so no other driver gets the flush.
    bool binsWholeFrame_ = false;
    GlDeleter deleter_;
};

}  // namespace rt
