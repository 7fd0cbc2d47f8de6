/*
 * Lets the user fit a photo under a face overlay and passes the result to the colour step. The
 * overlay stands in the flow's frame layer and the photo in its photo layer, and only the photo
 * layer is moved. The constructor builds the overlay, init() connects the page's events, and
 * preparePhotoLayer() connects the input of the current photo layer. Gestures and page buttons
 * share zoomAbout() and turnAbout(), while next() prepares the picture and starts or resumes
 * AdjustPhotoColor.
 */
#include "app/photo/AdjustPhotoShape.h"

#include "app/App.h"
#include "app/ambrook/display/GameView.h"
#include "app/main/Textures.h"
#include "app/photo/AdjustPhotoColor.h"
#include "app/photo/PhotoScene.h"
#include "app/photo/handle/FaceHandle.h"
#include "app/photo/handle/FaceTextureHandle.h"
#include "app/photo/handle/MaskTextures.h"
#include "app/views/photo/PhotoView.h"
#include "app/views/photo/UIPhoto.h"
#include "app/vo/RoleVO.h"

#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/GestureEvent.h"
#include "runtime/display/MovieClip.h"
#include "runtime/display/Shape.h"
#include "runtime/display/Sprite.h"
#include "runtime/display/Stage.h"

namespace tovira {

namespace {

// Goes through global coordinates, so the layer's position, scale and rotation are all counted.
// For a layer without a parent the global point itself is returned.
rt::Point inParent(const rt::DisplayObject& layer, rt::Point p)
{
    const rt::Point global = layer.localToGlobal(p);
    return layer.parent() ? layer.parent()->globalToLocal(global) : global;
}

std::shared_ptr<rt::Bitmap> picture(std::shared_ptr<rt::BitmapData> data, const std::string& name)
{
    auto bitmap = std::make_shared<rt::Bitmap>(std::move(data), rt::Smoothing::Yes);
    bitmap->setName(name);
    return bitmap;
}

}  // namespace

// Only the overlay is built here. weak_from_this() is still empty in a constructor, so the
// listeners have to wait for init().
AdjustPhotoShape::AdjustPhotoShape(PhotoScene& flow) : flow_(flow) { buildOverlay(); }

AdjustPhotoShape::~AdjustPhotoShape() = default;

void AdjustPhotoShape::buildOverlay()
{
    auto& frame = *flow_.frameLayer;
    // Clears what an earlier build left, so the overlay can be rebuilt after a change of face
    // mode. Without the blend reset, the 2D Layer mode would carry over into 3D.
    frame.removeChildren();
    frame.setBlendMode(rt::BlendMode::Normal);
    overlayMode_ = App::faceMode;
    const std::string s = App::sex.value_or("w");
    if (overlayMode_ == 1) {
        if (App::mc_tex) {
            if (auto art = App::mc_tex->get("face_frame_" + s))
                frame.addChild(picture(art, "face_frame_" + s));
            flow_.images.maskBmd = App::mc_tex->get("face_mask_" + s);
        }
        return;
    }
    // One group, so that the mask's erase cuts through the veil and the picture only.
    frame.setBlendMode(rt::BlendMode::Layer);
    auto veil = std::make_shared<rt::Shape>();
    veil->setName("veil");
    const rt::Point corner = PhotoScene::frameCorner();
    // In stage coordinates: the veil covers the design area, wherever the layer stands.
    veil->graphics().beginFill(0xFFFFCC, 0.9);
    // With the frame corner at (100, 40) the rectangle starts at (-100, -40) in the layer, which
    // is (0, 0) on the stage.
    veil->graphics().drawRect(-corner.x, -corner.y, GameView::game_width, GameView::game_height);
    veil->graphics().endFill();
    frame.addChild(veil);
    MaskTextures& masks = FaceHandle::getIns().masks();
    if (auto art = masks.get("jy_" + s))
        frame.addChild(picture(art, "jy_" + s));
    // Without a user, or a face code for that user, the code falls back to the first face of the
    // sex, such as wface_0001.
    const std::string face = App::me_info && App::me_info->face ? *App::me_info->face : s + "face_0001";
    // maskName() may return a mask other than the face's own. The overlay is then built with that
    // one, and a trace line records it.
    const std::string mask = FaceHandle::maskName(face);
    if (mask != "mask_" + face)
        App::trace("AdjustPhotoShape: no mask for " + face + ", the overlay uses " + mask);
    FaceHandle::getIns().setMaskBmp(mask);
    if (FaceHandle::getIns().maskBmp) {
        FaceHandle::getIns().maskBmp->setName("mask");
        frame.addChild(FaceHandle::getIns().maskBmp);
    }
    // Added after the mask, so the mask's erase does not cut the eye guide.
    if (auto art = masks.get("mask_" + s + "face_eye"))
        frame.addChild(picture(art, "mask_" + s + "face_eye"));
}

// Call it once, with the photo screen open and the object held by a shared_ptr. Each call adds
// listeners and removes none, so after a second call one press would act twice.
void AdjustPhotoShape::init()
{
    PhotoView::stepShape();
    auto ui = PhotoView::uiPhoto();
    std::weak_ptr<AdjustPhotoShape> weak = weak_from_this();
    // The names are string literals, so the captured pointer stays valid after the loop.
    for (const char* type : {"zoomDown", "zoomUp", "rotRight", "rotLeft", "moveRight", "moveDown", "moveUp", "moveLeft"})
        listening_.emplace_back(ui->on(type, [weak, type](rt::Event&) {
            if (auto self = weak.lock())
                self->control(type);
        }));
    listening_.emplace_back(ui->on("next", [weak](rt::Event&) {
        if (auto self = weak.lock())
            self->next();
    }));
    preparePhotoLayer();
}

void AdjustPhotoShape::preparePhotoLayer()
{
    auto layer = flow_.photoLayer;
    if (!layer)
        return;
    const double w = GameView::game_width, h = GameView::game_height;
    // Centres the layer by its displayed size, then raises it by App::OY. On a stage of 640 x 960,
    // a layer of 400 x 600 with OY 20 goes to x = 120 and y = 180 - 20 = 160.
    layer->setX((w - layer->width()) / 2);
    layer->setY((h - layer->height()) / 2 - App::OY);
    layer->setMouseEnabled(true);
    layer->setCacheAsBitmap(true);
    // Drops the connections to the previous layer, so calling this again does not double the
    // input.
    layerInput_.clear();
    std::weak_ptr<rt::Sprite> weakLayer = layer;
    std::weak_ptr<AdjustPhotoShape> weak = weak_from_this();
    layerInput_.emplace_back(layer->on("mouseDown", [weak, weakLayer](rt::Event&) {
        auto self = weak.lock();
        auto l = weakLayer.lock();
        if (!self || !l || !l->stage())
            return;
        l->startDrag();
        // The release is heard on the stage, so a drag also ends when the pointer is no longer
        // over the photo.
        self->dragEnd_ = l->stage()->on("mouseUp", [weakLayer, weak](rt::Event&) {
            if (auto dragged = weakLayer.lock())
                dragged->stopDrag();
            if (auto s = weak.lock())
                s->dragEnd_.disconnect();
        });
    }));
    // The gesture's point may be local to a child (the turned photo): take it from the stage.
    layerInput_.emplace_back(layer->on<rt::GestureEvent>("gestureZoom", [weakLayer](rt::GestureEvent& e) {
        if (auto l = weakLayer.lock())
            zoomAbout(*l, l->globalToLocal({e.stageX(), e.stageY()}), e.scaleX());
    }));
    layerInput_.emplace_back(layer->on<rt::GestureEvent>("gestureRotate", [weakLayer](rt::GestureEvent& e) {
        if (auto l = weakLayer.lock())
            turnAbout(*l, l->globalToLocal({e.stageX(), e.stageY()}), e.rotation());
    }));
}

// Scales first, then moves the layer back by the distance p drifted. For an unturned layer at x =
// 100 with scale 1, p.x = 50 lies at 150 in the parent. Factor 2 takes it to 200, so x becomes 100
// + 150 - 200 = 50, and p is at 150 again.
void AdjustPhotoShape::zoomAbout(rt::DisplayObject& layer, rt::Point p, double factor)
{
    const rt::Point before = inParent(layer, p);
    layer.setScaleX(layer.scaleX() * factor);
    layer.setScaleY(layer.scaleY() * factor);
    const rt::Point after = inParent(layer, p);
    layer.setX(layer.x() + before.x - after.x);
    layer.setY(layer.y() + before.y - after.y);
}

// Corrects the drift as zoomAbout() does. For a layer at (0, 0), a turn of 90 degrees takes p =
// (10, 0) to (0, 10), so the layer moves to (10, -10) and p is back at (10, 0).
void AdjustPhotoShape::turnAbout(rt::DisplayObject& layer, rt::Point p, double degrees)
{
    const rt::Point before = inParent(layer, p);
    layer.setRotation(layer.rotation() + degrees);
    const rt::Point after = inParent(layer, p);
    layer.setX(layer.x() + before.x - after.x);
    layer.setY(layer.y() + before.y - after.y);
}

// Worked out anew for each press, since the point of the photo under the centre changes with every
// move. The photo layer must exist, which control() tests first.
rt::Point AdjustPhotoShape::designCentreInLayer() const
{
    return flow_.photoLayer->globalToLocal({GameView::game_width / 2.0, GameView::game_height / 2.0});
}

void AdjustPhotoShape::control(const char* type)
{
    auto layer = flow_.photoLayer;
    if (!layer)
        return;
    // Copied to a string so that the comparisons below look at the text and not at the pointer.
    const std::string t = type;
    // The two steps are not exact inverses: one up and one down leave the scale at 1.02 * 0.98 =
    // 0.9996 of what it was.
    if (t == "zoomUp" || t == "zoomDown")
        zoomAbout(*layer, designCentreInLayer(), t == "zoomUp" ? kZoomUp : kZoomDown);
    else if (t == "rotLeft" || t == "rotRight")
        turnAbout(*layer, designCentreInLayer(), t == "rotLeft" ? -1 : 1);
    else if (t == "moveLeft")
        layer->setX(layer->x() - kMoveStep);
    else if (t == "moveRight")
        layer->setX(layer->x() + kMoveStep);
    else if (t == "moveUp")
        layer->setY(layer->y() - kMoveStep);
    else if (t == "moveDown")
        layer->setY(layer->y() + kMoveStep);
}

void AdjustPhotoShape::next()
{
    auto ui = PhotoView::uiPhoto();
    if (!ui || flow_.ended() || flow_.creating())
        return;
    auto keep = shared_from_this();
    if (App::faceMode == 1) {
        // In 3D the snapshot must show the photo alone, so the overlay is hidden while it is
        // taken. In 2D the cut waits for createFace() in the colour step.
        flow_.frameLayer->setVisible(false);
        flow_.images.faceBmdWithoutMask = PhotoScene::snapshot();
        flow_.frameLayer->setVisible(true);
        if (flow_.faceTextureHandle)
            flow_.faceTextureHandle->createFaceTexture();
    } else {
        flow_.frameLayer->setVisible(true);
    }
    // Made once and kept by the flow, so its listeners are connected only once, while init() runs
    // on every "next".
    if (!flow_.adjustPhotoColor)
        flow_.adjustPhotoColor = std::make_shared<AdjustPhotoColor>(flow_);
    // Comes after createFaceTexture(), because init() shows the head texture found in the flow's
    // images.
    flow_.adjustPhotoColor->init();
    if (!flow_.ended())
        ui->back->setVisible(false);
}

// Only the photo layer's input goes; the page's listeners in listening_ stay. A running drag is
// stopped here because its release listener has just been removed.
void AdjustPhotoShape::removListener()
{
    layerInput_.clear();
    dragEnd_.disconnect();
    if (flow_.photoLayer)
        flow_.photoLayer->stopDrag();
}

void AdjustPhotoShape::removePhotoLayer()
{
    // Input goes first, while flow_.photoLayer still points to the layer whose drag has to be
    // stopped.
    removListener();
    if (auto layer = flow_.photoLayer) {
        layer->removeChildren();
        if (auto* parent = layer->parent())
            parent->removeChild(layer.get());
    }
    flow_.photoLayer.reset();
}

// Centres the layer and connects its input again, but leaves its scale and rotation alone. It does
// not go through init(), which would double the page's listeners.
void AdjustPhotoShape::resetPhotoLayer()
{
    PhotoView::stepShape();
    preparePhotoLayer();
}

// Does not call preparePhotoLayer(), so the photo returns with the position, zoom and turn the
// user gave it.
void AdjustPhotoShape::reHandlePhoto()
{
    flow_.photoLayerShow(true);
    PhotoView::stepShape();
}

}  // namespace tovira
