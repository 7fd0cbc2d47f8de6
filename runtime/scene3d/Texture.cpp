#include "runtime/scene3d/Texture.h"

#include "runtime/display/BitmapData.h"

#include <GLES3/gl3.h>

namespace rt {

std::shared_ptr<Texture> Texture::fromImage(Image image, std::string name)
{
    return std::shared_ptr<Texture>(new Texture(std::move(image), std::move(name)));
}

std::shared_ptr<Texture> Texture::fromBitmap(const BitmapData& bitmap, std::string name)
{
    return fromImage(bitmap.toImage(), std::move(name));
}

Texture::Texture(Image image, std::string name) : image_(std::move(image)), name_(std::move(name))
{
    bool anyVisible = false;
    for (std::size_t i = 3; i < image_.rgba.size() && !(hasAlpha_ && anyVisible); i += 4) {
        hasAlpha_ = hasAlpha_ || image_.rgba[i] != 255;
        anyVisible = anyVisible || image_.rgba[i] != 0;
    }
    clear_ = !image_.rgba.empty() && !anyVisible;
}

// Textures are shared between scenes and die wherever the last holder lets go,
// possibly after their context or under another one.
Texture::~Texture() { deleter_.release(GlObject::Texture, glName_); }

unsigned Texture::glName()
{
    if (glName_ != 0 || image_.empty())
        return glName_;
    glGenTextures(1, &glName_);
    deleter_ = GlDeleter::current();
    glBindTexture(GL_TEXTURE_2D, glName_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Rows go up top row first, so v = 0 samples the picture's top edge.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image_.width, image_.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image_.rgba.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    // Bilinear from the nearest level: a software rasteriser samples one level
    // instead of two, and the avatar's textures are seldom much reduced.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return glName_;
}

}  // namespace rt
