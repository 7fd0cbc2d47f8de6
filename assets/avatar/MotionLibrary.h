#pragma once
#include "Rig.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tovira::assets {

// The motions (keyframes of the shared rig, one sample per frame at 30 frames a
// second, looping: frame L - 1 leads into frame 0) and their companions ("_v": the
// camera node "cam_1" and, for the wave, the effect meshes).
class MotionLibrary {
public:
    enum class Kind { Idle, Photo, Wave, Dance, Jump };
    struct Motion {
        std::string suffix;  // "a000" ...
        Kind kind;
        int frames;
        bool companion;
    };
    static const std::vector<Motion>& all();

    static Rig::Pose pose(Kind kind, int frame, int frames);
    static std::vector<std::uint8_t> motionGlb(const std::string& code, const Motion& motion);
    static std::vector<std::uint8_t> companionGlb(const std::string& code, const Motion& motion);

    // Names the motion configuration refers to inside the wave's companion.
    static constexpr const char* kEffectTargets[2] = {"fx_show", "fx_show2"};
    static constexpr const char* kEffectSources[2] = {"fx_pic1", "fx_pic2"};
};

}  // namespace tovira::assets
