#pragma once

#include <memory>
#include <optional>

namespace rt {
class BitmapData;
class DisplayObject;
}  // namespace rt

namespace tovira {

// Builds the head texture of the 3D face mode from the fitted photo: the face
// is cut out of the photo screen's snapshot with the 3D face mask, the built-in
// base face is tinted to the skin colour sampled along the edges of the cut
// (left and right halves separately, blended by the half masks), the ears and
// neck go over it and the face over those. adjust() rebuilds it with a
// brightness and hue change, from the unadjusted texture every time, and then
// lays the ears and neck over the face.
//
// One per photo flow, made with the flow's images (which it reads and writes)
// and living as long as it. Loop thread only.
class FaceTextureHandle {
public:
    // The images of a photo flow that the synthesis reads or writes.
    struct Flow {
        std::shared_ptr<rt::BitmapData> baseBmd;             // written at construction: the base face
        std::shared_ptr<rt::BitmapData> maskBmd;             // read: the 3D face mask on the frame rectangle
        std::shared_ptr<rt::DisplayObject> frameLayer;       // read: its position starts the frame rectangle
        std::shared_ptr<rt::BitmapData> faceBmdWithoutMask;  // read: the opaque snapshot of the photo screen
        std::shared_ptr<rt::BitmapData> faceBmdWithSmooth;   // written: the copy the face is cut from
        std::shared_ptr<rt::BitmapData> faceBmdWithMask;     // written: the face layer
        std::shared_ptr<rt::BitmapData> nowBaseBmd;          // written: the tinted base with ears and neck
        std::shared_ptr<rt::BitmapData> finalFaceBmd;        // written: the head texture
    };
    struct Colour {
        double r = 0, g = 0, b = 0;
    };

    // Sampled rows and windows of the face layer.
    static constexpr int kFirstRow = 140;
    static constexpr int kLastRow = 399;
    static constexpr int kLeftFrom = 185, kLeftTo = 287;    // scanned rightwards
    static constexpr int kRightFrom = 395, kRightTo = 289;  // scanned leftwards

    explicit FaceTextureHandle(Flow& flow);
    ~FaceTextureHandle();

    void createFaceTexture();
    // `smooth` is not used.
    void adjust(int smooth, int brightness, int hue);

    const Colour& colorObjectL() const { return colorObjectL_; }
    const Colour& colorObjectR() const { return colorObjectR_; }
    // Per channel of each side: mean / reference, or 1 where that cannot be had.
    const Colour& multiplierL() const { return multiplierL_; }
    const Colour& multiplierR() const { return multiplierR_; }

private:
    void makeFaceLayer();
    // The mean colour of the first fully opaque pixel of each row in a window;
    // null when no row has one.
    std::optional<Colour> sample(int from, int to) const;
    Colour multipliers(const std::optional<Colour>& mean, const char* side) const;

    Flow& flow_;
    Colour colorObjectL_, colorObjectR_;
    Colour multiplierL_{1, 1, 1}, multiplierR_{1, 1, 1};
    std::shared_ptr<rt::BitmapData> maskBmdL_, maskBmdR_, neckBmd_;
    int orig_r = 0, orig_g = 0, orig_b = 0;
    std::shared_ptr<rt::BitmapData> origCompleteBmd_;
};

}  // namespace tovira
