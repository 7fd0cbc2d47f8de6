#pragma once

namespace rt {

// One step of a material's colour computation. Layers are applied in order:
// texture and colour layers multiply, an alpha cut-out discards what is below
// its threshold. A layer object may be shared by several materials.
class MaterialLayer {
public:
    enum class Kind { Texture, Color, AlphaCut };

    virtual ~MaterialLayer() = default;
    virtual Kind kind() const = 0;
};

}  // namespace rt
