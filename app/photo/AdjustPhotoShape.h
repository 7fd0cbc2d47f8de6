#pragma once

#include "runtime/core/Signal.h"
#include "runtime/display/Geometry.h"

#include <memory>
#include <vector>

namespace rt {
class DisplayObject;
class Sprite;
}  // namespace rt

namespace tovira {

class PhotoScene;

// The fitting step: the overlay of the face mode (3D: the face frame, and the
// 3D mask kept for the synthesis; 2D: a veil with a face-shaped hole and the
// eye guide) in the frame layer, and the photo layer moved, zoomed and turned
// under it by drag, pinch, rotate and the fitting page's controls. On "next"
// it takes the snapshot (3D), hands over to the colour step and hides the
// backdrop. Made by the flow at its first photo; lives as long as the flow.
// Loop thread only.
class AdjustPhotoShape : public std::enable_shared_from_this<AdjustPhotoShape> {
public:
    static constexpr double kMoveStep = 2;
    static constexpr double kZoomUp = 1.02;
    static constexpr double kZoomDown = 0.98;

    explicit AdjustPhotoShape(PhotoScene& flow);
    ~AdjustPhotoShape();

    // (Re)builds the overlay for the face mode in force.
    void buildOverlay();
    // The face mode the overlay was built for.
    int overlayMode() const { return overlayMode_; }

    void init();
    void removListener();
    void removePhotoLayer();
    void resetPhotoLayer();
    void reHandlePhoto();

    // Zooms or turns `layer` about `p` (in the layer's own coordinates), so
    // that p stays where it is in the layer's parent.
    static void zoomAbout(rt::DisplayObject& layer, rt::Point p, double factor);
    static void turnAbout(rt::DisplayObject& layer, rt::Point p, double degrees);

private:
    void preparePhotoLayer();
    void control(const char* type);
    void next();
    rt::Point designCentreInLayer() const;

    PhotoScene& flow_;
    int overlayMode_ = 0;
    std::vector<rt::ScopedConnection> listening_;  // the fitting page's events
    std::vector<rt::ScopedConnection> layerInput_;  // the photo layer's press and gestures
    rt::ScopedConnection dragEnd_;
};

}  // namespace tovira
