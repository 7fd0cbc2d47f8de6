/*
 * Drives one visit to the photo flow, from building the layers to tearing them down. A picture
 * from either source arrives as an event on the first photo layer, passes the checks in onPhoto()
 * and goes to the shape step. The flow leaves through abandon() and its confirmation, or through
 * complete(), with dispose() doing the teardown. The flags ended_ and creating_ decide what may
 * still happen. Listeners hold the flow weakly, so init() needs an object already owned by a
 * shared_ptr; otherwise the weak pointer is empty and the handlers do nothing.
 */
#include "app/photo/PhotoScene.h"

#include "app/App.h"
#include "app/ambrook/display/GameView.h"
#include "app/photo/AdjustPhotoColor.h"
#include "app/photo/AdjustPhotoShape.h"
#include "app/photo/PhotoEvent.h"
#include "app/photo/CameraUploadPhoto.h"
#include "app/photo/LocalUploadPhoto.h"
#include "app/photo/SelectFaceStyle.h"
#include "app/views/comp/MyAlertWindow.h"
#include "app/views/photo/PhotoView.h"
#include "app/views/photo/UIPhoto.h"

#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/MovieClip.h"
#include "runtime/display/Sprite.h"
#include "runtime/display/Stage.h"
#include "runtime/scene3d/Camera.h"
#include "runtime/scene3d/Node.h"
#include "runtime/scene3d/Scene.h"

namespace tovira {

PhotoScene::PhotoScene(std::function<void()> callback) : callBackFunction(std::move(callback)) {}

PhotoScene::~PhotoScene() = default;

// Half of the space left over beside the frame gives x, so a game area 100 units wider than the
// frame gives 50. The y value is centred the same way and then reduced by App::OY.
rt::Point PhotoScene::frameCorner()
{
    return {(GameView::game_width - App::LINE_FRAME_WIDTH) / 2,
            (GameView::game_height - App::LINE_FRAME_HEIGHT) / 2 - App::OY};
}

std::shared_ptr<rt::BitmapData> PhotoScene::snapshot()
{
    // The lower bound of 1 keeps the bitmap from getting a zero or negative side. Without a stage
    // the picture stays plain white.
    auto picture = std::make_shared<rt::BitmapData>(std::max(1, App::w), std::max(1, App::h), false, 0xFFFFFFFF);
    if (App::stage)
        picture->draw(*App::stage);
    return picture;
}

void PhotoScene::init()
{
    PhotoView::addPhotoUI();
    auto ui = PhotoView::uiPhoto();
    std::weak_ptr<PhotoScene> weak = weak_from_this();
    // Turns a member function into a listener that locks the flow for the length of the call, so a
    // handler that ends the flow does not lose its object halfway.
    const auto heard = [weak](void (PhotoScene::*handler)()) {
        return [weak, handler](rt::Event&) {
            if (auto self = weak.lock())
                ((*self).*handler)();
        };
    };
    listening_.emplace_back(ui->on("back", heard(&PhotoScene::abandon)));

    photoLayer = std::make_shared<rt::Sprite>();
    photoLayer->setName("photoLayer");
    frameLayer = std::make_shared<rt::Sprite>();
    frameLayer->setName("frameLayer");
    frameLayer->setMouseEnabled(false);
    frameLayer->setMouseChildren(false);
    // The frame layer gets the higher index, which keeps it drawn over the photo.
    ui->addChildAt(frameLayer, 2);
    ui->addChildAt(photoLayer, 1);
    const rt::Point corner = frameCorner();
    for (const auto& layer : {photoLayer, frameLayer}) {
        layer->setX(corner.x);
        layer->setY(corner.y);
    }
    images.frameLayer = frameLayer;

    // The sources hold their target weakly, while onPhoto() puts a new sprite in photoLayer for
    // later photos. This extra reference keeps the first sprite, and the listener on it, reachable
    // for the whole flow.
    eventLayer_ = photoLayer;
    listening_.emplace_back(eventLayer_->on<PhotoEvent>(PhotoEvent::GET_BITMAP_COMPLETE, [weak](PhotoEvent& e) {
        if (auto self = weak.lock())
            self->onPhoto(e.bitmap);
    }));

    PhotoView::stepPhotoMode();

    // The sources are created further down in init(), hence the null check beside the creating_
    // check.
    listening_.emplace_back(ui->on("camera", [weak](rt::Event&) {
        if (auto self = weak.lock(); self && !self->creating_ && self->cameraUploadPhoto)
            self->cameraUploadPhoto->init();
    }));
    listening_.emplace_back(ui->on("album", [weak](rt::Event&) {
        if (auto self = weak.lock(); self && !self->creating_ && self->localUploadPhoto)
            self->localUploadPhoto->init();
    }));
    listening_.emplace_back(ui->on("rePickPhoto", heard(&PhotoScene::rePickPhoto)));

    cameraUploadPhoto = std::make_unique<CameraUploadPhoto>(eventLayer_);
    localUploadPhoto = std::make_unique<LocalUploadPhoto>(eventLayer_);
    // The constructor picks its built-in pictures by App::sex at this moment, so a later change of
    // sex does not reach this flow.
    faceTextureHandle = std::make_unique<FaceTextureHandle>(images);
}

void PhotoScene::photoLayerShow(bool value)
{
    if (photoLayer)
        photoLayer->setVisible(value);
    if (frameLayer)
        frameLayer->setVisible(value);
}

void PhotoScene::onPhoto(std::shared_ptr<rt::Bitmap> photo)
{
    // Desktop pickers answer from windows of their own: one may answer after creation began.
    if (ended_ || creating_ || !photo)
        return;
    auto ui = PhotoView::uiPhoto();
    if (!ui)
        return;
    // A photo taken from the colour step's screen must not float over the avatar.
    ui->back->setVisible(true);
    // The first photo uses the layer made by init() and creates the shape step. Later photos keep
    // that step and get a fresh sprite at index 1.
    if (!adjustPhotoShape) {
        photoLayer->addChild(photo);
        adjustPhotoShape = std::make_shared<AdjustPhotoShape>(*this);
        adjustPhotoShape->init();
        return;
    }
    adjustPhotoShape->removePhotoLayer();
    photoLayer = std::make_shared<rt::Sprite>();
    photoLayer->setName("photoLayer");
    ui->addChildAt(photoLayer, 1);
    photoLayer->addChild(photo);
    // The overlay follows the face mode in force at every photo.
    if (adjustPhotoShape->overlayMode() != App::faceMode)
        adjustPhotoShape->buildOverlay();
    adjustPhotoShape->resetPhotoLayer();
    photoLayerShow(true);
}

// Hides the layers as well as emptying the photo layer; onPhoto() shows them again when a
// replacement photo is in place.
void PhotoScene::rePickPhoto()
{
    if (photoLayer)
        photoLayer->removeChildren();
    PhotoView::stepPhotoMode();
    photoLayerShow(false);
}

// Asks and ends nothing itself; abandoned() runs when the box raises "enterMe". A box still on
// screen is removed first, so repeated taps do not stack boxes.
void PhotoScene::abandon()
{
    if (ended_ || !App::stage)
        return;
    if (alert && alert->parent())
        alert->parent()->removeChild(alert.get());
    alert = std::make_shared<MyAlertWindow>("是否放弃当前操作?", MyAlertWindow::OK_CANCEL);
    std::weak_ptr<PhotoScene> weak = weak_from_this();
    alertOk_ = alert->on("enterMe", [weak](rt::Event&) {
        if (auto self = weak.lock())
            self->abandoned();
    });
    App::stage->addChild(alert);
}

void PhotoScene::abandoned()
{
    if (ended_)
        return;
    // Teardown and the callback may release the last outside owner, so this reference keeps the
    // object alive to the end of the method.
    auto keep = shared_from_this();
    alertOk_.disconnect();
    alert.reset();
    dispose();
    // The callback runs from a local copy, after dispose(), so it finds ended() true and may
    // replace callBackFunction without destroying the function being executed.
    if (auto callback = callBackFunction)
        callback();
    // Back in the idle motion's own framing.
    if (!App::scene || !App::scene->camera() || !App::motionNow)
        return;
    // The framing is looked up under the motion's id plus "_v": an id of "m01" is sought as
    // "m01_v". If the entry or its "cam_1" is absent, the camera stays where it is.
    const auto it = App::Array_char.find(App::motionNow->id + "_v");
    if (it != App::Array_char.end() && it->second)
        if (rt::Node* cam = it->second->find("cam_1"))
            App::scene->camera()->copyTransformFrom(*cam, rt::Space::World);
}

void PhotoScene::beginCreation()
{
    // Set before the cancels, so a photo delivered meanwhile is already refused by onPhoto().
    creating_ = true;
    if (cameraUploadPhoto)
        cameraUploadPhoto->cancel();
    if (localUploadPhoto)
        localUploadPhoto->cancel();
}

// Clears the confirmation and reports whether the flow is still live. It leaves ended_ false, so
// dispose() still does its full work afterwards.
bool PhotoScene::complete()
{
    if (ended_)
        return false;
    // A confirmation still open would otherwise end the flow a second time.
    alertOk_.disconnect();
    if (alert && alert->parent())
        alert->parent()->removeChild(alert.get());
    alert.reset();
    return true;
}

void PhotoScene::dispose()
{
    if (ended_)
        return;
    // Raised before the steps are torn down, so a nested call to dispose() returns at once.
    ended_ = true;
    // Throws std::bad_weak_ptr when no shared_ptr owns the object, so dispose() cannot be called
    // from the destructor.
    auto keep = shared_from_this();
    listening_.clear();
    if (adjustPhotoShape)
        adjustPhotoShape->removListener();
    if (cameraUploadPhoto)
        cameraUploadPhoto->cancel();
    if (localUploadPhoto)
        localUploadPhoto->cancel();
    if (adjustPhotoColor)
        adjustPhotoColor->dispose();
    if (selectFaceStyle)
        selectFaceStyle->dispose();
    photoLayer.reset();
    frameLayer.reset();
    eventLayer_.reset();
    images = {};
    selectedFaceCode.clear();
    adjustPhotoShape.reset();
    PhotoView::removePhotoUI();
}

}  // namespace tovira
