#pragma once
#include "runtime/media/Image.h"

#include <glm/glm.hpp>

#include <cstdint>

namespace tovira::assets {

// Every painted picture of the avatar half of the package. Sex is 'w' or 'm'.
// Head-texture geometry shared by the masks, frames, base faces and head UVs: the
// face ellipse of the 512 x 512 head texture is centred at (256, 280) with semi-axes
// (180, 220); in the 576 x 573 frame rectangle it sits 36 columns further right.
class Artwork {
public:
    static constexpr double kFaceCx = 256.0, kFaceCy = 280.0, kFaceRx = 180.0, kFaceRy = 220.0;
    static constexpr double kFrameOffset = 36.0;

    static std::uint32_t skinTone(char sex);
    static std::uint32_t hairColour(char sex, int style);
    // Radius multiplier of head style 1..6 for a unit direction (glTF axes, +Y up, +Z front).
    static float headShape(int style, const glm::vec3& direction);

    static rt::Image headTexture(char sex, int style, bool withFeatures, bool withEars);
    static rt::Image faceMask3d(char sex);
    static rt::Image faceFrame(char sex);
    static rt::Image halfMask(bool left);
    static rt::Image earOverlay(char sex);
    static rt::Image teeth(bool upper);
    static rt::Image tongue();
    static rt::Image bodySkin(char sex);
    static rt::Image logo();
    static rt::Image faceMask2d(char sex, int style);
    static rt::Image overlayPicture(char sex);
    static rt::Image eyeGuide(char sex);
    // The 409 x 409 face-shaped cut the face plane shows before the app replaces it.
    static rt::Image facePlaneCut(char sex);

    static rt::Image hair(char sex, int style);
    enum class Pattern { Plain, Stripes, Dots, Check, Denim, Sole };
    static rt::Image cloth(Pattern pattern, std::uint32_t base, std::uint32_t accent, int size = 256);
    static rt::Image glasses(char sex, int style);
    static rt::Image background(bool wide);
    static rt::Image effect(bool heart, std::uint32_t colour);
    static rt::Image underwear(char sex);

    // The picture fitted (aspect kept) on an opaque backdrop, for picture thumbnails.
    static rt::Image onBackdrop(const rt::Image& picture, int width, int height, std::uint32_t backdrop);
    // Scaled (smooth) copy, e.g. for thumbnails of pictures.
    static rt::Image scaled(const rt::Image& source, int width, int height, bool cover);
};

}  // namespace tovira::assets
