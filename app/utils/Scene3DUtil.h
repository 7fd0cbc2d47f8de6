#pragma once

#include "runtime/gpu/Layer3D.h"

#include <memory>

namespace rt {
class Mesh;
class Node;
class Scene;
}  // namespace rt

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

    static inline const char* const kBackgroundPlane = "BackgroundPlane";
    // The hidden background plane on the scene's camera: F x tan(A) wide (F the
    // camera's far distance, A its field of view in degrees), as tall as the
    // main viewport's width / height makes it (the camera's own aspect is set
    // only at a drawing), at distance F on the camera's axis, with an unlit
    // red colour layer; the far distance then grows by 100 so the plane is not
    // clipped, and the camera is put into the scene.
    static std::shared_ptr<rt::Mesh> makeBackgroundPlane(rt::Scene& scene);
    // The scene's background plane (in the scene or on its camera), or null.
    static std::shared_ptr<rt::Mesh> backgroundPlane(rt::Scene& scene);
    static rt::RectI photoViewport();
};

}  // namespace tovira
