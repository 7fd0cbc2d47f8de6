#pragma once

#include "runtime/scene3d/MaterialLayer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rt {

class Texture;
class TextureLayer;

// A named, ordered list of layers with two flags. Materials are shared between
// surfaces; changing one changes every surface that uses it, which is why the
// app clones a material before giving it a new picture.
class Material {
public:
    explicit Material(std::string name);

    // Same name, flags and layer objects (the layers themselves are shared).
    std::shared_ptr<Material> clone() const;

    const std::string& name() const { return name_; }
    const std::vector<std::shared_ptr<MaterialLayer>>& layers() const { return layers_; }
    // Replaces layer i; i == layers().size() appends.
    void setLayer(std::size_t index, std::shared_ptr<MaterialLayer> layer);
    void addLayer(std::shared_ptr<MaterialLayer> layer);
    void removeLayer(std::size_t index);

    bool twoSided() const { return twoSided_; }
    void setTwoSided(bool twoSided) { twoSided_ = twoSided; }
    bool lit() const { return lit_; }
    void setLit(bool lit) { lit_ = lit; }

    // The draw state is recomputed from the layers lazily; rebuild() only marks
    // the material as changed, for callers that change shared layers in place.
    void rebuild() { ++revision_; }
    std::uint64_t revision() const { return revision_; }

    // The first texture layer, if any, and the first cut-out threshold, or -1.
    const TextureLayer* firstTextureLayer() const;
    float alphaCutThreshold() const;
    // True when an alpha cut-out follows the first layer.
    bool hasAlphaCutAfterFirst() const;
    // Blends when its texture has alpha below 255 or a colour layer is translucent.
    bool blends() const;
    // True when its cut-out can discard a pixel: without a translucent layer every
    // pixel has alpha 1, which no threshold up to 1 cuts.
    bool cutsOut() const;

private:
    std::string name_;
    std::vector<std::shared_ptr<MaterialLayer>> layers_;
    bool twoSided_ = false;
    bool lit_ = true;
    std::uint64_t revision_ = 0;
};

}  // namespace rt
