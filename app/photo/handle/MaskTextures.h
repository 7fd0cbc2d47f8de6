#pragma once

#include "app/main/Textures.h"

namespace tovira {

// The built-in pictures of the 2D face mode, read from the package's
// res/images like Textures: a face-shaped mask per face style
// ("mask_" + face code, for the faces 0001 to 0006 of each sex), the overlay
// pictures "jy_" + sex and the eye guides "mask_" + sex + "face_eye". Asking
// for a member makes a new bitmap each time. Loop thread only.
class MaskTextures : public Textures {
public:
    static const std::vector<Member>& members();

    explicit MaskTextures(std::filesystem::path imagesDir);
    // The package's own table (App's package folder).
    static std::shared_ptr<MaskTextures> fromPackage();
};

}  // namespace tovira
