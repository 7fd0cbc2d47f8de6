#pragma once

#include "runtime/core/Signal.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rt {
class BitmapData;
}

namespace tovira {

class PhotoScene;
class PhotoShowThumb;

// The colour step and face creation of a flow. On every "next" it shows the
// head texture (3D) or the face plane (2D) and switches the photo screen to
// its colour step; the sliders rebuild the head texture (3D only). Creation
// (on "createFace") cuts the 2D face from a new snapshot, waits for the
// thumbnail of the next drawn frame and, while a user is signed in, uploads
// "onSavePhotoShow"; its answer completes the flow: the new face is the face
// in use, and in 3D the dress takes the face-style code and the stored path.
// A transport failure counts as a refusal ("上传失败"). An answer after the
// flow ended (abandoned meanwhile) only shows its toast.
// Made at the flow's first "next"; lives as long as the flow. Loop thread only.
class AdjustPhotoColor : public std::enable_shared_from_this<AdjustPhotoColor> {
public:
    static inline const char* const kUploadFailed = "上传失败";
    static constexpr double kSuccessToastMs = 2000;
    static constexpr double kFailureToastMs = 1000;

    explicit AdjustPhotoColor(PhotoScene& flow);
    ~AdjustPhotoColor();

    void init();
    // The listeners and the thumbnail wait go; an upload in flight only toasts.
    void dispose();

    // The upload body: uid, code, thumbnail JPEG, face JPEG and mode, joined by "|separator|".
    static std::vector<std::uint8_t> body(const std::string& uid, const std::string& code,
                                          const std::vector<std::uint8_t>& thumbJpeg,
                                          const std::vector<std::uint8_t>& faceJpeg, int mode);
    // The JPEG of a picture on white, quality 80.
    static std::vector<std::uint8_t> jpeg(const rt::BitmapData& picture);

private:
    void adjustColor();
    void prev();
    void createFace();
    void thumbReady(std::shared_ptr<rt::BitmapData> thumb);
    void complete(std::optional<std::string> storedPath);

    PhotoScene& _photoScene;
    std::weak_ptr<PhotoScene> flow_;
    std::vector<rt::ScopedConnection> listening_;
    std::unique_ptr<PhotoShowThumb> thumb_;
    bool creating_ = false;
};

}  // namespace tovira
