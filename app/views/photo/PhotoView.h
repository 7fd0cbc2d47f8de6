#pragma once

#include <memory>

namespace tovira {

class UIPhoto;

// The holder of the photo screen while the photo flow runs (none otherwise),
// and the switch between its pages. Static state only; loop thread only.
class PhotoView {
public:
    PhotoView() = delete;

    // A new photo screen on top of the stage.
    static void addPhotoUI();
    // Takes the screen off the stage and forgets it; touch rotation goes back on.
    static void removePhotoUI();
    static std::shared_ptr<UIPhoto> uiPhoto();

    // Start page shown; fitting and colour pages hidden.
    static void stepPhotoMode();
    // Fitting page shown; start and colour pages hidden.
    static void stepShape();
    // Start and fitting pages hidden; in 3D face mode the colour page is
    // shown, in 2D face mode it stays hidden and creates the face at once.
    static void stepColor();
};

}  // namespace tovira
