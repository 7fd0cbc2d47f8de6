#pragma once

#include "app/photo/handle/FaceTextureHandle.h"

#include "runtime/core/Signal.h"
#include "runtime/display/Geometry.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rt {
class Bitmap;
class Sprite;
}  // namespace rt

namespace tovira {

class AdjustPhotoColor;
class AdjustPhotoShape;
class CameraUploadPhoto;
class LocalUploadPhoto;
class MyAlertWindow;
class SelectFaceStyle;

// One visit to the face-photo flow: it opens the photo screen, lays a photo
// layer (under) and a frame layer (over, taking no taps) into it at the frame
// rectangle's corner, takes photos from the camera or the camera roll, hands
// them to the fitting step and on to the colour step and face creation. It
// ends once, either through the home button and a confirmation or through
// face creation; either way it is disposed and its callback called. A photo
// that arrives once face creation began, or after the end, is dropped.
//
// Made by the photo-mode switch, held by shared_ptr; used once. Loop thread only.
class PhotoScene : public std::enable_shared_from_this<PhotoScene> {
public:
    explicit PhotoScene(std::function<void()> callback);
    ~PhotoScene();
    PhotoScene(const PhotoScene&) = delete;
    PhotoScene& operator=(const PhotoScene&) = delete;

    void init();
    // Shows or hides the photo layer and the frame layer together.
    void photoLayerShow(bool value);
    // Ends the flow (once): listeners, timers and open requests go, the screen goes.
    void dispose();

    // Face creation has begun: later photos are dropped and open requests cancelled.
    void beginCreation();
    bool creating() const { return creating_; }
    bool ended() const { return ended_; }
    // Ends the flow through face creation: removes an open abandon box first.
    // Returns false (and does nothing) when the flow has ended already.
    bool complete();

    std::shared_ptr<rt::Sprite> photoLayer;
    std::shared_ptr<rt::Sprite> frameLayer;
    // The synthesis' images (baseBmd, maskBmd, faceBmdWithMask, finalFaceBmd, ...).
    FaceTextureHandle::Flow images;
    std::string selectedFaceCode;
    std::unique_ptr<LocalUploadPhoto> localUploadPhoto;
    std::unique_ptr<CameraUploadPhoto> cameraUploadPhoto;
    std::unique_ptr<SelectFaceStyle> selectFaceStyle;
    std::shared_ptr<AdjustPhotoShape> adjustPhotoShape;
    std::shared_ptr<AdjustPhotoColor> adjustPhotoColor;
    std::unique_ptr<FaceTextureHandle> faceTextureHandle;
    std::function<void()> callBackFunction;

    // A stage snapshot: an opaque white w x h image of App with the 2D display at scale 1.
    static std::shared_ptr<rt::BitmapData> snapshot();
    // The frame rectangle's top-left corner in design units.
    static rt::Point frameCorner();

private:
    void onPhoto(std::shared_ptr<rt::Bitmap> photo);
    void rePickPhoto();
    void abandon();
    void abandoned();

    bool ended_ = false;
    bool creating_ = false;
    std::shared_ptr<rt::Sprite> eventLayer_;  // the first photo layer: the sources raise on it
    std::shared_ptr<MyAlertWindow> alert;
    std::vector<rt::ScopedConnection> listening_;
    rt::ScopedConnection alertOk_;
};

}  // namespace tovira
