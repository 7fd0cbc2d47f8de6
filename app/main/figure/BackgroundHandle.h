#pragma once

#include <memory>
#include <string>

namespace rt {
class BitmapData;
class Texture;
}

namespace tovira {

class AssetFetch;

// A background is a picture on the plane fixed to the camera behind the
// avatar (made here as the avatar load makes it when the scene has none). A
// background counts as worn only while the plane is shown: the worn one chosen
// again hides the plane and empties the slot (not saved); any other choice,
// a hidden worn one included, fetches the picture again under the shared
// overlay, fits it on the plane (BackgroundFit), shows it and saves the dress.
//
// Made by FigureHandle; loop thread only.
class BackgroundHandle : public std::enable_shared_from_this<BackgroundHandle> {
public:
    BackgroundHandle();
    ~BackgroundHandle();
    void handle(const std::string& code, const std::string& filePath);

    // Whether the scene shows a background now.
    static bool backgroundShown();

    const std::string& code() const { return code_; }
    // The texture of the last picture.
    const std::shared_ptr<rt::Texture>& texture() const { return texture_; }

private:
    void fit(const std::string& code, const std::shared_ptr<rt::BitmapData>& picture);

    std::string code_;
    std::string filePath_;
    std::shared_ptr<rt::Texture> texture_;
    std::unique_ptr<AssetFetch> fetch_;
};

}  // namespace tovira
