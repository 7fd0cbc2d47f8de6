#pragma once
#include "PartModel.h"

namespace tovira::assets {

// The procedural figure: every part model of one sex ('w' or 'm'), all skinned to the
// shared rig. glTF axes: feet on y = 0, facing +Z (the engine's -Z after import).
class AvatarParts {
public:
    explicit AvatarParts(char sex) : sex_(sex) {}

    PartModel face(int style) const;
    PartModel facePlane() const;
    PartModel hair(int style) const;
    // number 0 is the bare body; 5001 and above include shoes.
    PartModel suit(int number) const;
    // number 0 is bare; variant true builds the texture-variant model (named S + word + "T01").
    PartModel top(int number, bool variant = false) const;
    PartModel trousers(int number, bool variant = false) const;
    PartModel shoes(int number, bool variant = false) const;

    std::string variantName(const std::string& word) const { return std::string(1, sex_) + word + "T01"; }

private:
    char sex_;
};

}  // namespace tovira::assets
