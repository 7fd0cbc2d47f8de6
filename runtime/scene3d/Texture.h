#pragma once

#include "runtime/gpu/GlContext.h"

#include "runtime/media/Image.h"

#include <memory>
#include <string>

namespace rt {

// A picture for the GPU. The pixels stay on the CPU until the first drawing
// that uses them uploads them (a context must then be current); the GL texture
// is freed with the last reference. Loop thread only.
class BitmapData;

class Texture {
public:
    // `name` is the picture's file name for textures read from a model ("x.png").
    static std::shared_ptr<Texture> fromImage(Image image, std::string name = {});
    static std::shared_ptr<Texture> fromBitmap(const BitmapData& bitmap, std::string name = {});
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    const std::string& name() const { return name_; }
    int width() const { return image_.width; }
    int height() const { return image_.height; }
    // True when some pixel's alpha is below 255.
    bool hasAlpha() const { return hasAlpha_; }
    // True when every pixel's alpha is 0 (an empty picture).
    bool clear() const { return clear_; }
    const Image& image() const { return image_; }

    // GL texture name; uploads on the first call. Context must be current.
    unsigned glName();

private:
    Texture(Image image, std::string name);

    Image image_;
    std::string name_;
    bool hasAlpha_ = false;
    bool clear_ = false;
    unsigned glName_ = 0;
    GlDeleter deleter_;
};

}  // namespace rt
