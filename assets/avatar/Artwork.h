#pragma once
#include "RgbaImage.h"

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

    static RgbaImage headTexture(char sex, int style, bool withFeatures, bool withEars);
    static RgbaImage faceMask3d(char sex);
    static RgbaImage faceFrame(char sex);
    static RgbaImage halfMask(bool left);
    static RgbaImage earOverlay(char sex);
    static RgbaImage teeth(bool upper);
    static RgbaImage tongue();
    static RgbaImage bodySkin(char sex);
    static RgbaImage logo();
    static RgbaImage faceMask2d(char sex, int style);
    static RgbaImage overlayPicture(char sex);
    static RgbaImage eyeGuide(char sex);
    // The 409 x 409 face-shaped cut the face plane shows before the app replaces it.
    static RgbaImage facePlaneCut(char sex);

    static RgbaImage hair(char sex, int style);
    enum class Pattern { Plain, Stripes, Dots, Check, Denim, Sole };
    static RgbaImage cloth(Pattern pattern, std::uint32_t base, std::uint32_t accent, int size = 256);
    static RgbaImage glasses(char sex, int style);
    static RgbaImage background(bool wide);
    static RgbaImage effect(bool heart, std::uint32_t colour);
    static RgbaImage underwear(char sex);

    // The picture fitted (aspect kept) on an opaque backdrop, for picture thumbnails.
    static RgbaImage onBackdrop(const RgbaImage& picture, int width, int height, std::uint32_t backdrop);
    // Scaled (smooth) copy, e.g. for thumbnails of pictures.
    static RgbaImage scaled(const RgbaImage& source, int width, int height, bool cover);
};

}  // namespace tovira::assets
