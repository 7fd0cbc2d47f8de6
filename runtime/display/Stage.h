#pragma once

#include "runtime/core/Signal.h"
#include "runtime/display/DisplayObjectContainer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace rt {

class Loop;
class Sprite;
class TextField;

// The root of the 2D display list: the design area (640 x 960 design units by
// default) fitted uniformly into the screen and centred (show-all); content in
// the letterbox margins stays visible. Device pixel = (du + offset) x scale.
// The host feeds input in screen pixels (top-left origin) and calls, once per
// display frame, dispatchEnterFrame() and render(); render() repaints the 2D
// layer only when something changed.
// Threads: the loop thread only. The stage must be owned by a shared_ptr
// (events retain their path while they are dispatched).
class Stage : public DisplayObjectContainer {
public:
    explicit Stage(Loop& loop, double designWidth = 640, double designHeight = 960);
    ~Stage() override;

    Loop& loop() const { return loop_; }

    // Screen fit: if sw / gw < sh / gh, scale = sw / gw and the margin is vertical;
    // otherwise (equal ratios included) scale = sh / gh and it is horizontal.
    void setScreenSize(int widthPx, int heightPx);
    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }
    double stageWidth() const { return designWidth_; }
    double stageHeight() const { return designHeight_; }
    double scale() const { return scale_; }
    double offsetX() const { return offsetX_; }  // design units
    double offsetY() const { return offsetY_; }

    std::uint32_t color() const { return color_; }
    void setColor(std::uint32_t rgb) { color_ = rgb & 0xFFFFFF; }

    // The text field with the keyboard focus; setting it raises "focusIn" on the
    // field (bubbling) and textInputWanted when an input field gains or loses it.
    TextField* focus() const;
    void setFocus(TextField* field);
    Signal<bool> textInputWanted;

    // Input, in screen pixels.
    void handlePointerDown(double px, double py);
    void handlePointerMove(double px, double py);
    void handlePointerUp(double px, double py);
    void handleGestureZoom(double scaleX, double scaleY, double px, double py);
    void handleGestureRotate(double degrees, double px, double py);
    // Returns false when a listener prevented the default action.
    bool handleKeyDown(int keyCode);
    void handleKeyUp(int keyCode);
    void handleTextInput(std::string_view utf8);
    // The IME's composition in progress (empty when it ends), shown in the
    // focused input field at the caret until the text arrives.
    void handleTextComposition(std::string_view utf8);
    void handleActivate();
    void handleDeactivate();

    // Advances playing clips, then raises "enterFrame" on every object of the tree.
    void dispatchEnterFrame();

    // Repaints the 2D layer when something changed; true when its pixels changed.
    bool render();
    // Premultiplied ARGB32 (cairo's format) of the screen size, transparent
    // where nothing is drawn. Valid until the next setScreenSize().
    const std::uint8_t* layerPixels() const;
    int layerStride() const;
    int layerWidth() const { return screenWidth_; }
    int layerHeight() const { return screenHeight_; }

    // The pointer's last known position (design units) and whether it is held.
    double mouseX() const { return mouse_.x; }
    double mouseY() const { return mouse_.y; }
    bool pointerDown() const { return pointerDown_; }
    // How many presses so far (to tell "went down since the last look").
    std::uint32_t pressCount() const { return pressCount_; }

    // Screen pixels -> design units.
    Point screenToStage(double px, double py) const;
    // The focused input field's bounds in screen pixels (unset when no input
    // field has the focus): where a host puts an input method's candidates.
    std::optional<Rect> focusScreenRect();
    // The object that would take a pointer event at a stage point (the stage when
    // nothing else does).
    DisplayObject* targetAt(Point stagePoint);

    void markDirty() { dirty_ = true; }
    bool dirty() const { return dirty_; }

    // Used by Sprite::startDrag / stopDrag.
    void beginDrag(Sprite& sprite, bool lockCenter, std::optional<Rect> bounds);
    void endDrag(Sprite& sprite);
    // Called when an object leaves the stage's tree.
    void forgetObject(const DisplayObject& object);

protected:
    Stage* stageSelf() const override { return const_cast<Stage*>(this); }
    bool hitContent(Point) const override { return false; }

private:
    struct Drag {
        std::weak_ptr<DisplayObject> object;
        Point offset;
        std::optional<Rect> bounds;
    };

    void dispatchPointer(const char* type, DisplayObject* target, Bubbles bubbles);
    void updateDrag();
    void updateHover(DisplayObject* target);
    std::shared_ptr<DisplayObject> strong(DisplayObject* o);

    Loop& loop_;
    double designWidth_;
    double designHeight_;
    int screenWidth_ = 0;
    int screenHeight_ = 0;
    double scale_ = 1;
    double offsetX_ = 0;
    double offsetY_ = 0;
    std::uint32_t color_ = 0xFFFFFF;

    Point mouse_;
    bool pointerDown_ = false;
    std::uint32_t pressCount_ = 0;
    std::weak_ptr<DisplayObject> pressed_;
    std::vector<std::weak_ptr<DisplayObject>> hover_;
    std::optional<Drag> drag_;
    std::weak_ptr<DisplayObject> focus_;

    struct Layer;
    std::unique_ptr<Layer> layer_;
    bool dirty_ = true;
};

}  // namespace rt
