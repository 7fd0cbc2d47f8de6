#pragma once

#include <memory>
#include <string>

namespace tovira {

class AssetFetch;

// Glasses are a picture on the "glasses" mesh of the face part. Glasses count
// as worn only while that mesh is shown: the worn glasses chosen again are
// hidden and the slot emptied (not saved); hidden glasses chosen again (after
// the photo mode or a face application) are shown again. A picture cached
// from an earlier download goes on at once without the overlay or a save;
// otherwise it is fetched under the shared overlay, cached, put on and the
// dress saved.
//
// Made by FigureHandle; loop thread only.
class GlassesHandle : public std::enable_shared_from_this<GlassesHandle> {
public:
    GlassesHandle();
    ~GlassesHandle();
    void handle(const std::string& code, const std::string& filePath);

    // Whether the face part shows glasses now.
    static bool glassesShown();

    const std::string& code() const { return code_; }

private:
    static void putOn(const std::string& code);

    std::string code_;
    std::string filePath_;
    std::unique_ptr<AssetFetch> fetch_;
};

}  // namespace tovira
