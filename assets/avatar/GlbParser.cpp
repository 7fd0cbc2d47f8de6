/*
 * Loads a GLB from memory with tinygltf, sending each embedded picture through the runtime's own
 * decoder.
 */
#include "GlbParser.h"

#include "runtime/media/ImageCodec.h"

namespace tovira::assets {

namespace {

// tinygltf calls this for each picture during the load. Returning false makes the whole load fail,
// and the message added to err reaches tryParse's caller through error.
bool decodePicture(tinygltf::Image* image, const int, std::string* err, std::string*, int, int,
                   const unsigned char* bytes, int size, void*)
{
    auto decoded = rt::decodeImage(std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(size)));
    if (!decoded) {
        if (err)
            *err += "picture \"" + image->name + "\" does not decode\n";
        return false;
    }
    image->width = decoded->width;
    image->height = decoded->height;
    // The decoder delivers RGBA with 8 bits a channel, so these values are fixed whatever the file
    // held.
    image->component = 4;
    image->bits = 8;
    image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
    image->image = std::move(decoded->rgba);
    return true;
}

}  // namespace

std::optional<tinygltf::Model> GlbParser::tryParse(const std::vector<std::uint8_t>& glb, std::string& error)
{
    tinygltf::TinyGLTF loader;
    loader.SetImageLoader(decodePicture, nullptr);
    tinygltf::Model model;
    std::string warn;
    if (!loader.LoadBinaryFromMemory(&model, &error, &warn, glb.data(), static_cast<unsigned>(glb.size())))
        return std::nullopt;
    return model;
}

}  // namespace tovira::assets
