/*
 * Keeps an ordered list of shared layers and derives a material's blending and cut-out behaviour
 * by scanning that list on each call. Edits end in rebuild(), so the revision moves on with the
 * list. The queries pick a layer by kind() and cast it without a check, so a layer's kind must
 * match its class.
 */
#include "runtime/scene3d/Material.h"

#include "runtime/scene3d/AlphaCutLayer.h"
#include "runtime/scene3d/ColorLayer.h"
#include "runtime/scene3d/Texture.h"
#include "runtime/scene3d/TextureLayer.h"

#include <stdexcept>

namespace rt {

Material::Material(std::string name) : name_(std::move(name)) {}

std::shared_ptr<Material> Material::clone() const
{
    // The copy starts again at revision 0, so a revision only means something together with its
    // material.
    auto copy = std::make_shared<Material>(name_);
    copy->layers_ = layers_;
    copy->twoSided_ = twoSided_;
    copy->lit_ = lit_;
    return copy;
}

void Material::setLayer(std::size_t index, std::shared_ptr<MaterialLayer> layer)
{
    if (!layer)
        throw std::invalid_argument("Material::setLayer(): null layer");
    // With two layers, index 2 appends and index 3 throws, so the list can't get gaps.
    if (index > layers_.size())
        throw std::out_of_range("Material::setLayer(): index " + std::to_string(index) + " beyond " +
                                std::to_string(layers_.size()) + " layers");
    if (index == layers_.size())
        layers_.push_back(std::move(layer));
    else
        layers_[index] = std::move(layer);
    rebuild();
}

void Material::addLayer(std::shared_ptr<MaterialLayer> layer)
{
    setLayer(layers_.size(), std::move(layer));
}

void Material::removeLayer(std::size_t index)
{
    if (index >= layers_.size())
        throw std::out_of_range("Material::removeLayer(): no layer " + std::to_string(index));
    layers_.erase(layers_.begin() + static_cast<std::ptrdiff_t>(index));
    rebuild();
}

const TextureLayer* Material::firstTextureLayer() const
{
    for (const auto& layer : layers_)
        if (layer->kind() == MaterialLayer::Kind::Texture)
            return static_cast<const TextureLayer*>(layer.get());
    return nullptr;
}

float Material::alphaCutThreshold() const
{
    for (const auto& layer : layers_)
        if (layer->kind() == MaterialLayer::Kind::AlphaCut)
            return static_cast<const AlphaCutLayer*>(layer.get())->threshold();
    return -1.0f;
}

bool Material::cutsOut() const
{
    // A threshold of 0.5 over opaque layers gives false, and with a colour layer of alpha 0.8 it
    // gives true. The -1 that stands for no cut-out fails both tests.
    const float threshold = alphaCutThreshold();
    return threshold > 1.0f || (threshold > 0.0f && blends());
}

bool Material::hasAlphaCutAfterFirst() const
{
    // Starting at 1 ignores a cut-out in first place.
    for (std::size_t i = 1; i < layers_.size(); ++i)
        if (layers_[i]->kind() == MaterialLayer::Kind::AlphaCut)
            return true;
    return false;
}

bool Material::blends() const
{
    for (const auto& layer : layers_) {
        if (layer->kind() == MaterialLayer::Kind::Texture) {
            const auto& texture = static_cast<const TextureLayer*>(layer.get())->texture();
            // A texture layer without a texture counts as opaque.
            if (texture && texture->hasAlpha())
                return true;
        } else if (layer->kind() == MaterialLayer::Kind::Color) {
            if (static_cast<const ColorLayer*>(layer.get())->alpha() < 1.0f)
                return true;
        }
    }
    return false;
}

}  // namespace rt
