/*
 * Computes the avatar's motions from formulas and writes them as GLB animations. pose gives the
 * body for one frame and camera gives the view; both depend on nothing but their arguments, so
 * they can be sampled in any order. motionGlb turns the poses into tracks on the rig, while
 * companionGlb writes the camera and, for the wave, the effect cards with their pictures. The
 * names of those cards and pictures are also used by the motion configuration.
 */
#include "MotionLibrary.h"

#include "Artwork.h"
#include "GlbBuilder.h"
#include "Encoded.h"
#include "runtime/media/ImageCodec.h"

#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace tovira::assets {

namespace {

constexpr float kTau = 6.28318530717959f;

// Angles are in radians, about the X, Y and Z axes.
glm::quat euler(float x, float y, float z) { return glm::quat(glm::vec3(x, y, z)); }

struct CameraKey {
    glm::vec3 position;
    float yaw;
};

// glTF axes: the figure faces +Z, so the camera stands at +Z and its local -Z (glTF's
// viewing direction, the engine's +Z after import) points at the figure.
CameraKey camera(MotionLibrary::Kind kind, int frame, int frames)
{
    // Dividing by frames and not by frames - 1 puts a full turn at the frame after the last, which
    // is frame 0 again, so no sample is doubled in the loop.
    float t = kTau * static_cast<float>(frame) / static_cast<float>(frames);
    switch (kind) {
    case MotionLibrary::Kind::Wave: {
        float d = 92.0f + 8.0f * std::cos(t);
        return {{0.0f, 24.0f + 1.0f * std::sin(t), d}, 0.0f};
    }
    case MotionLibrary::Kind::Dance: {
        // The camera swings on a circle of radius 100 around the figure's axis. Turning it by the
        // same yaw as its position keeps that axis in the middle of the view.
        float yaw = 0.35f * std::sin(t);
        return {{100.0f * std::sin(yaw), 23.5f, 100.0f * std::cos(yaw)}, yaw};
    }
    case MotionLibrary::Kind::Jump: {
        // Follows half of the body's rise so the jump stays in view.
        float rise = MotionLibrary::pose(kind, frame, frames).rootOffset.y;
        // At the top of the jump the root is 7 up and the camera rises 3.5; in the deepest crouch
        // it sinks 1.3.
        return {{0.0f, 24.0f + 0.5f * rise, 104.0f - 4.0f * std::sin(t)}, 0.0f};
    }
    default:
        return {{0.0f, 23.5f, 100.0f}, 0.0f};
    }
}

}  // namespace

const std::vector<MotionLibrary::Motion>& MotionLibrary::all()
{
    static const std::vector<Motion> motions = {
        {"a000", Kind::Idle, 48, true},  {"a999", Kind::Photo, 10, false}, {"a001", Kind::Wave, 40, true},
        {"b001", Kind::Dance, 32, true}, {"b002", Kind::Jump, 30, true},
    };
    return motions;
}

// Joints that a motion does not set keep what Rig::Pose starts with. Cyclic terms use t or 2t,
// whole numbers of cycles per loop, because any other factor would make the figure jump when frame
// 0 returns.
Rig::Pose MotionLibrary::pose(Kind kind, int frame, int frames)
{
    Rig::Pose p;
    float t = kTau * static_cast<float>(frame) / static_cast<float>(frames);
    auto& r = p.rotation;
    // Arms rest a little away from the body in every motion.
    r[Rig::ArmL] = euler(0.0f, 0.0f, 0.08f);
    // Left and right arms mirror each other through the sign of the Z angle.
    r[Rig::ArmR] = euler(0.0f, 0.0f, -0.08f);
    switch (kind) {
    // Just the resting arms set above: the figure holds still in each frame.
    case Kind::Photo:
        break;
    case Kind::Idle:
        r[Rig::Spine] = euler(0.0f, 0.0f, 0.025f * std::sin(t));
        r[Rig::Chest] = euler(-0.025f * std::sin(2.0f * t), 0.0f, 0.0f);
        r[Rig::Neck] = euler(0.0f, 0.0f, -0.02f * std::sin(t));
        // The shift of 0.6 makes the nod trail the chest; a constant shift does not disturb the
        // loop.
        r[Rig::Head] = euler(0.03f * std::sin(2.0f * t + 0.6f), 0.05f * std::sin(t), -0.03f * std::sin(t));
        r[Rig::ArmL] = euler(0.02f * std::sin(t), 0.0f, 0.09f + 0.025f * std::sin(2.0f * t));
        r[Rig::ArmR] = euler(-0.02f * std::sin(t), 0.0f, -0.09f - 0.025f * std::sin(2.0f * t));
        r[Rig::ForeL] = euler(-0.08f - 0.03f * std::sin(t), 0.0f, 0.0f);
        r[Rig::ForeR] = euler(-0.08f + 0.03f * std::sin(t), 0.0f, 0.0f);
        break;
    case Kind::Wave:
        r[Rig::Spine] = euler(0.0f, 0.0f, 0.05f + 0.02f * std::sin(t));
        r[Rig::Head] = euler(0.0f, 0.08f * std::sin(t), -0.1f);
        r[Rig::ArmR] = euler(0.0f, 0.0f, -2.2f);
        r[Rig::ForeR] = euler(0.0f, 0.0f, -0.3f + 0.45f * std::sin(2.0f * t));
        r[Rig::HandR] = euler(0.0f, 0.0f, 0.15f * std::sin(2.0f * t));
        r[Rig::ArmL] = euler(0.0f, 0.0f, 0.12f);
        break;
    case Kind::Dance: {
        // The height runs from 0 to 0.4 and peaks twice per loop, when the sideways sway is at
        // either end, and it does not drop below the rest height.
        p.rootOffset = glm::vec3(1.2f * std::sin(t), 0.5f * (1.0f - std::cos(2.0f * t)) * 0.4f, 0.0f);
        r[Rig::Spine] = euler(0.0f, 0.15f * std::sin(t), 0.12f * std::sin(t));
        r[Rig::Chest] = euler(0.0f, -0.1f * std::sin(t), -0.08f * std::sin(t));
        r[Rig::Head] = euler(0.08f * std::sin(2.0f * t), 0.0f, 0.1f * std::sin(t));
        r[Rig::ArmL] = euler(0.0f, 0.0f, 1.2f + 0.8f * std::sin(t));
        // The swing has the same sign as on the left arm, not a mirrored one, so one arm rises
        // while the other sinks: at sin(t) = 1 the angles are 2.0 and -0.4.
        r[Rig::ArmR] = euler(0.0f, 0.0f, -1.2f + 0.8f * std::sin(t));
        r[Rig::ForeL] = euler(0.0f, 0.0f, 0.6f + 0.3f * std::sin(2.0f * t));
        r[Rig::ForeR] = euler(0.0f, 0.0f, -0.6f + 0.3f * std::sin(2.0f * t));
        // The legs take turns: the left bends in the first half of the loop and the right in the
        // second, each straight while the other moves.
        float bendL = std::max(0.0f, std::sin(t)), bendR = std::max(0.0f, -std::sin(t));
        r[Rig::ThighL] = euler(-0.5f * bendL, 0.0f, 0.0f);
        r[Rig::CalfL] = euler(0.9f * bendL, 0.0f, 0.0f);
        // Thigh, calf and foot angles add up to zero, -0.5 + 0.9 - 0.4, so the foot stays level
        // while the leg bends. Change them together.
        r[Rig::FootL] = euler(-0.4f * bendL, 0.0f, 0.0f);
        r[Rig::ThighR] = euler(-0.5f * bendR, 0.0f, 0.0f);
        r[Rig::CalfR] = euler(0.9f * bendR, 0.0f, 0.0f);
        r[Rig::FootR] = euler(-0.4f * bendR, 0.0f, 0.0f);
        break;
    }
    case Kind::Jump: {
        // Crouch (frames 0..7), flight (8..21), landing crouch back to standing.
        float f = static_cast<float>(frame);
        float crouch = 0.0f, lift = 0.0f;
        // With 30 frames the crouch reaches 0.98 at frame 7 and is gone at frame 8, a sudden
        // take-off. The lift peaks at frame 15, and the landing crouch is deepest at frame 26 and
        // fades towards frame 0.
        if (f < 8.0f)
            crouch = std::sin(3.14159265f * 0.5f * f / 8.0f);
        else if (f < 22.0f)
            lift = std::sin(3.14159265f * (f - 8.0f) / 14.0f);
        else
            crouch = std::sin(3.14159265f * (f - 22.0f) / static_cast<float>(frames - 22));
        float tuck = lift * 0.4f;
        r[Rig::ThighL] = r[Rig::ThighR] = euler(-0.7f * crouch - tuck, 0.0f, 0.0f);
        r[Rig::CalfL] = r[Rig::CalfR] = euler(1.3f * crouch + tuck * 1.4f, 0.0f, 0.0f);
        // In the crouch the leg angles again cancel out, -0.7 + 1.3 - 0.6; the tuck in flight is
        // left out of the foot.
        r[Rig::FootL] = r[Rig::FootR] = euler(-0.6f * crouch, 0.0f, 0.0f);
        r[Rig::Spine] = euler(0.25f * crouch, 0.0f, 0.0f);
        r[Rig::Head] = euler(-0.1f * lift, 0.0f, 0.0f);
        float arms = 2.4f * lift;
        r[Rig::ArmL] = euler(0.3f * crouch, 0.0f, 0.1f + arms);
        r[Rig::ArmR] = euler(0.3f * crouch, 0.0f, -0.1f - arms);
        p.rootOffset = glm::vec3(0.0f, 7.0f * lift - 2.6f * crouch, 0.0f);
        break;
    }
    }
    return p;
}

std::vector<std::uint8_t> MotionLibrary::motionGlb(const std::string& code, const Motion& motion)
{
    GlbBuilder glb;
    int root = glb.addNode(code, -1);
    auto joints = Rig::addTo(glb, root);
    std::vector<GlbBuilder::Track> tracks;
    // Each joint gets a track, even one that does not move in this motion.
    for (int j = 0; j < Rig::Count; ++j) {
        GlbBuilder::Track rot{joints[static_cast<std::size_t>(j)], GlbBuilder::Path::Rotation, {}};
        for (int f = 0; f < motion.frames; ++f) {
            glm::quat q = pose(motion.kind, f, motion.frames).rotation[static_cast<std::size_t>(j)];
            // glTF stores quaternions as x, y, z, w.
            rot.values.emplace_back(q.x, q.y, q.z, q.w);
        }
        tracks.push_back(std::move(rot));
    }
    GlbBuilder::Track move{joints[Rig::Root], GlbBuilder::Path::Translation, {}};
    for (int f = 0; f < motion.frames; ++f)
        move.values.emplace_back(pose(motion.kind, f, motion.frames).rootOffset, 0.0f);
    tracks.push_back(std::move(move));
    glb.addAnimation(code, tracks);
    return glb.toGlb();
}

std::vector<std::uint8_t> MotionLibrary::companionGlb(const std::string& code, const Motion& motion)
{
    GlbBuilder glb;
    int root = glb.addNode(code, -1);
    // The rest pose is the first frame: the app copies "cam_1" before the companion plays.
    CameraKey first = camera(motion.kind, 0, motion.frames);
    // The rest pose comes from the same function as the keys, so it equals the first key exactly.
    int cam = glb.addNode("cam_1", root, first.position, glm::angleAxis(first.yaw, glm::vec3(0.0f, 1.0f, 0.0f)));
    std::vector<GlbBuilder::Track> tracks;
    GlbBuilder::Track camMove{cam, GlbBuilder::Path::Translation, {}};
    GlbBuilder::Track camTurn{cam, GlbBuilder::Path::Rotation, {}};
    for (int f = 0; f < motion.frames; ++f) {
        CameraKey k = camera(motion.kind, f, motion.frames);
        glm::quat q = glm::angleAxis(k.yaw, glm::vec3(0.0f, 1.0f, 0.0f));
        camMove.values.emplace_back(k.position, 0.0f);
        camTurn.values.emplace_back(q.x, q.y, q.z, q.w);
    }
    tracks.push_back(std::move(camMove));
    tracks.push_back(std::move(camTurn));

    if (motion.kind == Kind::Wave) {
        // Two floating effect cards near the raised hand; their pictures are swapped per
        // frame by the motion configuration.
        const glm::vec3 base[2] = {{-10.0f, 40.0f, 2.0f}, {8.5f, 34.0f, 1.0f}};
        const float size[2] = {2.6f, 2.0f};
        const bool heart[2] = {true, false};
        const std::uint32_t colour[2] = {0xFF4F8A, 0xFFC83A};
        for (int i = 0; i < 2; ++i) {
            GlbBuilder::Primitive quad;
            float s = size[i];
            // Same corner order and winding as MeshBuilder::quad, with the front towards +Z.
            quad.positions = {{-s, s, 0.0f}, {s, s, 0.0f}, {-s, -s, 0.0f}, {s, -s, 0.0f}};
            quad.normals.assign(4, glm::vec3(0.0f, 0.0f, 1.0f));
            quad.uvs = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
            quad.indices = {0, 2, 1, 1, 2, 3};
            // One name serves the material, picture, node and mesh, and the configuration uses it
            // as matName.
            const char* name = kEffectTargets[i];
            quad.material = glb.addMaterial(name, std::string(name) + ".png", pngBytes(Artwork::effect(heart[i], colour[i])));
            int node = glb.addNode(name, root, base[i]);
            glb.attachMesh(node, glb.addMesh(name, {quad}));
            GlbBuilder::Track rise{node, GlbBuilder::Path::Translation, {}};
            GlbBuilder::Track pulse{node, GlbBuilder::Path::Scale, {}};
            for (int f = 0; f < motion.frames; ++f) {
                float t = kTau * static_cast<float>(f) / static_cast<float>(motion.frames);
                // The second card runs 2 radians ahead, so the two do not bob in step.
                float phase = t + static_cast<float>(i) * 2.0f;
                // An animated translation replaces the node's own, so the base position has to be
                // part of each key.
                rise.values.emplace_back(base[i] + glm::vec3(0.8f * std::sin(phase), 2.5f * std::sin(phase), 0.0f), 0.0f);
                // Scale stays between 0.85 and 1.15, with two pulses per loop.
                float k = 1.0f + 0.15f * std::sin(2.0f * phase);
                pulse.values.emplace_back(k, k, k, 0.0f);
            }
            tracks.push_back(std::move(rise));
            tracks.push_back(std::move(pulse));
        }
        // The source pictures ride on a collapsed mesh (it covers no pixel) so that they
        // are found as materials of this model.
        std::vector<GlbBuilder::Primitive> sources;
        const bool srcHeart[2] = {true, false};
        const std::uint32_t srcColour[2] = {0xE0306A, 0xFFB020};
        for (int i = 0; i < 2; ++i) {
            GlbBuilder::Primitive p;
            p.positions.assign(3, glm::vec3(0.0f));
            p.normals.assign(3, glm::vec3(0.0f, 0.0f, 1.0f));
            p.uvs = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}};
            p.indices = {0, 1, 2};
            // The configuration refers to these names in its picture attributes.
            const char* name = kEffectSources[i];
            p.material = glb.addMaterial(name, std::string(name) + ".png", pngBytes(Artwork::effect(srcHeart[i], srcColour[i])));
            sources.push_back(std::move(p));
        }
        int src = glb.addNode("fx_src", root);
        glb.attachMesh(src, glb.addMesh("fx_src", sources));
    }
    // Added last, once the camera and card tracks are all collected, so they play as a single
    // animation.
    glb.addAnimation(code, tracks);
    return glb.toGlb();
}

}  // namespace tovira::assets
