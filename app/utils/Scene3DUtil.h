#pragma once

#include "runtime/gpu/Layer3D.h"

namespace rt {
class Mesh;
}

namespace tovira {

// The set-up every loader gives each mesh of a freshly parsed model (plain
// motion files excepted).
class Scene3DUtil {
public:
    Scene3DUtil() = delete;

    // Never culled; every material two-sided and unlit; a material whose first
    // layer is a texture from a ".png" picture gets one alpha cut-out (0.5)
    // unless it has one after its first layer already or the mesh's name begins
    // with "glasses". Running it again changes nothing.
    static void avatarInit(rt::Mesh& mesh);

    // The 3D viewport in device pixels, from the screen's top-left corner and
    // as wide as the screen (SCENE_WIDTH of App): on the main screen the top
    // three quarters of SCENE_HEIGHT, the fraction dropped; in photo mode the
    // whole screen.
    static rt::RectI mainViewport();
    static rt::RectI photoViewport();
};

}  // namespace tovira
