/*
 * Turns host input in screen pixels into events on the display tree, runs the per-frame step and
 * paints the tree into a cairo image. Pointer input goes through screenToStage() into mouse_,
 * which dragging, hit testing and hover tracking share, while key and text input goes to the
 * focused text field. Drag, press, hover and focus hold their objects weakly, so none of them
 * keeps an object alive. Listeners may remove or release objects, hence the strong references held
 * around dispatches to targets and the stage() checks afterwards.
 */
#include "runtime/display/Stage.h"

#include "runtime/display/DisplayRenderer.h"
#include "runtime/display/GestureEvent.h"
#include "runtime/display/KeyboardEvent.h"
#include "runtime/display/MovieClip.h"
#include "runtime/display/PointerEvent.h"
#include "runtime/display/Sprite.h"
#include "runtime/display/TextField.h"

#include <cairo.h>

#include <algorithm>

namespace rt {

// Keeps the cairo surface out of the header and releases it with the stage.
struct Stage::Layer {
    cairo_surface_t* surface = nullptr;
    ~Layer()
    {
        if (surface)
            cairo_surface_destroy(surface);
    }
};

namespace {

// Appends o, then its descendants in child order. The shared pointers keep the objects alive while
// the caller runs listeners that may rearrange the tree.
void collect(const std::shared_ptr<DisplayObject>& o, std::vector<std::shared_ptr<DisplayObject>>& out)
{
    out.push_back(o);
    if (auto* c = dynamic_cast<DisplayObjectContainer*>(o.get()))
        for (int i = 0; i < c->numChildren(); ++i)
            collect(c->sharedChildAt(i), out);
}

}  // namespace

Stage::Stage(Loop& loop, double designWidth, double designHeight)
    : loop_(loop), designWidth_(designWidth), designHeight_(designHeight), layer_(std::make_unique<Layer>())
{
    // Creates the surface, which render() and layerPixels() use without a null check.
    setScreenSize(static_cast<int>(designWidth), static_cast<int>(designHeight));
}

// Defined here because destroying the unique_ptr needs the complete Layer type.
Stage::~Stage() = default;

void Stage::setScreenSize(int widthPx, int heightPx)
{
    screenWidth_ = std::max(0, widthPx);
    screenHeight_ = std::max(0, heightPx);
    const double sw = screenWidth_, sh = screenHeight_;
    // A 1280 x 2400 screen with a 640 x 960 design compares 2 with 2.5: scale is 2 and offsetY is
    // (1200 - 960) / 2 = 120 design units. An empty screen gives scale 0, so the margin division
    // is guarded.
    if (sw / designWidth_ < sh / designHeight_) {
        scale_ = sw / designWidth_;
        offsetX_ = 0;
        offsetY_ = scale_ > 0 ? (sh / scale_ - designHeight_) / 2 : 0;
    } else {
        scale_ = sh / designHeight_;
        offsetY_ = 0;
        offsetX_ = scale_ > 0 ? (sw / scale_ - designWidth_) / 2 : 0;
    }
    if (layer_->surface)
        cairo_surface_destroy(layer_->surface);
    layer_->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, screenWidth_, screenHeight_);
    // The new surface starts out transparent, so the next render() must paint even if no object
    // changed.
    dirty_ = true;
}

Point Stage::screenToStage(double px, double py) const
{
    if (scale_ <= 0)
        return {};
    // With scale 2 and offsetY 120, pixel row 240 gives 240 / 2 - 120 = 0, the top of the design
    // area.
    return {px / scale_ - offsetX_, py / scale_ - offsetY_};
}

std::optional<Rect> Stage::focusScreenRect()
{
    TextField* field = focus();
    if (!field || field->type() != TextFieldType::Input)
        return std::nullopt;
    const Rect r = field->getBounds(this);
    return Rect{(r.x + offsetX_) * scale_, (r.y + offsetY_) * scale_, r.width * scale_, r.height * scale_};
}

// The cast passes null through, so an expired field reads as no focus.
TextField* Stage::focus() const { return dynamic_cast<TextField*>(focus_.lock().get()); }

void Stage::setFocus(TextField* field)
{
    TextField* old = focus();
    if (old == field)
        return;
    // Read before focus_ is replaced, for the comparison that decides on textInputWanted.
    const bool wasInput = old && old->type() == TextFieldType::Input;
    if (old)
        old->setFocused(false);
    // A field that isn't on this stage can't take the focus; the call then only clears the old
    // one.
    if (field && field->stage() != this)
        field = nullptr;
    focus_ = field ? std::weak_ptr<DisplayObject>(field->weak_from_this()) : std::weak_ptr<DisplayObject>();
    const bool isInput = field && field->type() == TextFieldType::Input;
    if (field) {
        field->setFocused(true);
        auto keep = strong(field);
        Event e("focusIn", Bubbles::Yes);
        field->dispatchEvent(e);
    }
    // Going from one input field to another emits true again, so a host can follow the new field.
    // Changes among non-input fields emit nothing.
    if (isInput != wasInput || (isInput && old != field))
        textInputWanted.emit(isInput);
}

std::shared_ptr<DisplayObject> Stage::strong(DisplayObject* o) { return o ? o->weak_from_this().lock() : nullptr; }

DisplayObject* Stage::targetAt(Point p)
{
    const Hit h = findTarget(p);
    // Never null, so callers can dispatch to the result without a check.
    return h.target ? h.target : this;
}

void Stage::dispatchPointer(const char* type, DisplayObject* target, Bubbles bubbles)
{
    auto keep = strong(target);
    PointerEvent e(type, bubbles, mouse_, target->globalToLocal(mouse_));
    target->dispatchEvent(e);
}

void Stage::updateDrag()
{
    if (!drag_)
        return;
    // A drag ends here, without an event, once its object has died or left this stage.
    auto o = drag_->object.lock();
    if (!o || o->stage() != this) {
        drag_.reset();
        return;
    }
    // x and y are in the parent's space, so the pointer is converted to that space before the
    // offset is taken off.
    Point p = o->parent() ? o->parent()->globalToLocal(mouse_) : mouse_;
    p.x -= drag_->offset.x;
    p.y -= drag_->offset.y;
    if (const auto& b = drag_->bounds) {
        // std::clamp needs its low bound first, so the edges are sorted in case the rectangle has
        // a negative size.
        const double l = std::min(b->x, b->right()), r = std::max(b->x, b->right());
        const double t = std::min(b->y, b->bottom()), bt = std::max(b->y, b->bottom());
        p.x = std::clamp(p.x, l, r);
        p.y = std::clamp(p.y, t, bt);
    }
    o->setX(p.x);
    o->setY(p.y);
}

void Stage::beginDrag(Sprite& sprite, bool lockCenter, std::optional<Rect> bounds)
{
    Drag d;
    d.object = sprite.weak_from_this();
    d.bounds = bounds;
    // A sprite at x 50 grabbed at 62 gets offset 12, so a pointer at 80 puts it at 68. With
    // lockCenter the offset keeps its default.
    if (!lockCenter) {
        const Point p = sprite.parent() ? sprite.parent()->globalToLocal(mouse_) : mouse_;
        d.offset = {p.x - sprite.x(), p.y - sprite.y()};
    }
    // Replaces any drag in progress, since there is one slot.
    drag_ = d;
    // A free drag already fits the pointer, but a centred or bounded one may have to jump now and
    // not at the next move.
    if (lockCenter || bounds)
        updateDrag();
}

void Stage::endDrag(Sprite& sprite)
{
    if (drag_ && drag_->object.lock().get() == &sprite)
        drag_.reset();
}

void Stage::forgetObject(const DisplayObject& object)
{
    // Focus is dropped when the field itself or a container around it leaves. A drag isn't ended
    // here: updateDrag() notices on its next run.
    const auto* c = dynamic_cast<const DisplayObjectContainer*>(&object);
    auto inside = [&](const DisplayObject* o) { return o && (o == &object || (c && c->contains(o))); };
    if (inside(focus()))
        setFocus(nullptr);
}

void Stage::updateHover(DisplayObject* target)
{
    // The target and its ancestors all count as hovered. Going from child A to its sibling B keeps
    // their parent in both lists, so only A gets "rollOut".
    std::vector<std::shared_ptr<DisplayObject>> now;
    for (DisplayObject* o = target; o; o = o->parent())
        if (auto s = strong(o))
            now.push_back(std::move(s));
    std::vector<std::shared_ptr<DisplayObject>> left;
    for (const auto& w : hover_) {
        auto o = w.lock();
        if (o && std::find(now.begin(), now.end(), o) == now.end())
            left.push_back(std::move(o));
    }
    // Replaced before the dispatch, so a listener that leads back into this method finds the new
    // state.
    hover_.clear();
    for (const auto& o : now)
        hover_.push_back(o);
    for (const auto& o : left) {
        PointerEvent e("rollOut", Bubbles::No, mouse_, o->globalToLocal(mouse_));
        o->dispatchEvent(e);
    }
}

void Stage::handlePointerDown(double px, double py)
{
    mouse_ = screenToStage(px, py);
    pointerDown_ = true;
    ++pressCount_;
    DisplayObject* target = targetAt(mouse_);
    // Needed from here on, because setFocus() can run "focusIn" listeners before "mouseDown" goes
    // out.
    auto keep = strong(target);
    auto* field = dynamic_cast<TextField*>(target);
    if (field && field->type() == TextFieldType::Input) {
        // For the field that already has the focus this does nothing, and the tap just moves the
        // caret.
        setFocus(field);
        field->moveCaretTo(field->indexAtPoint(field->globalToLocal(mouse_)));
    } else if (focus()) {
        // A tap outside every input field ends the typing.
        setFocus(nullptr);
    }
    updateHover(target);
    pressed_ = keep;
    dispatchPointer("mouseDown", target, Bubbles::Yes);
}

void Stage::handlePointerMove(double px, double py)
{
    mouse_ = screenToStage(px, py);
    // The dragged object moves first, so move listeners read its new place.
    updateDrag();
    DisplayObject* target = targetAt(mouse_);
    auto keep = strong(target);
    updateHover(target);
    dispatchPointer("mouseMove", target, Bubbles::Yes);
}

void Stage::handlePointerUp(double px, double py)
{
    mouse_ = screenToStage(px, py);
    pointerDown_ = false;
    // The release may come at a new position. It doesn't end the drag; only stopDrag(), a new drag
    // or losing the object does.
    updateDrag();
    DisplayObject* target = targetAt(mouse_);
    auto keep = strong(target);
    auto pressed = pressed_.lock();
    // The local copy holds the pressed object through the dispatch, and clearing the member means
    // one press gives one click at most.
    pressed_.reset();
    dispatchPointer("mouseUp", target, Bubbles::Yes);
    // A click needs press and release on the same object, still on the stage after the "mouseUp"
    // listeners ran.
    if (pressed && pressed.get() == target && target->stage() == this)
        dispatchPointer("click", target, Bubbles::Yes);
}

void Stage::handleGestureZoom(double scaleX, double scaleY, double px, double py)
{
    // Gestures leave mouse_ alone, so they affect neither a drag nor the hover list.
    const Point p = screenToStage(px, py);
    DisplayObject* target = targetAt(p);
    auto keep = strong(target);
    GestureEvent e("gestureZoom", p, target->globalToLocal(p), scaleX, scaleY, 0);
    target->dispatchEvent(e);
}

void Stage::handleGestureRotate(double degrees, double px, double py)
{
    const Point p = screenToStage(px, py);
    DisplayObject* target = targetAt(p);
    auto keep = strong(target);
    GestureEvent e("gestureRotate", p, target->globalToLocal(p), 1, 1, degrees);
    target->dispatchEvent(e);
}

bool Stage::handleKeyDown(int keyCode)
{
    TextField* field = focus();
    DisplayObject* target = field ? static_cast<DisplayObject*>(field) : this;
    // Listeners run before the editing below, which goes on using field, so it must outlive the
    // dispatch.
    auto keep = strong(target);
    KeyboardEvent e("keyDown", keyCode);
    target->dispatchEvent(e);
    if (e.defaultPrevented())
        return false;
    // Checked after the dispatch, since a listener may have changed the field's type or taken it
    // off the stage.
    if (field && field->type() == TextFieldType::Input && field->stage() == this) {
        switch (keyCode) {
        case keys::Backspace:
            field->deleteBackward();
            break;
        case keys::Delete:
            field->deleteForward();
            break;
        case keys::Left:
            field->moveCaret(-1);
            break;
        case keys::Right:
            field->moveCaret(1);
            break;
        case keys::Home:
            field->moveCaretTo(0);
            break;
        case keys::End:
            field->moveCaretTo(field->length());
            break;
        case keys::Enter:
            if (field->multiline())
                field->insertText("\n");
            break;
        default:
            break;
        }
    }
    return true;
}

void Stage::handleKeyUp(int keyCode)
{
    TextField* field = focus();
    DisplayObject* target = field ? static_cast<DisplayObject*>(field) : this;
    auto keep = strong(target);
    KeyboardEvent e("keyUp", keyCode);
    target->dispatchEvent(e);
}

void Stage::handleTextInput(std::string_view utf8)
{
    TextField* field = focus();
    if (!field || field->type() != TextFieldType::Input)
        return;
    // insertText() raises "change" from inside the field, whose listeners could otherwise release
    // it in mid-call.
    auto keep = strong(field);
    field->insertText(utf8);
}

void Stage::handleTextComposition(std::string_view utf8)
{
    TextField* field = focus();
    if (!field || field->type() != TextFieldType::Input)
        return;
    field->setComposition(std::string(utf8));
}

void Stage::handleActivate()
{
    Event e("activate");
    dispatchEvent(e);
}

void Stage::handleDeactivate()
{
    Event e("deactivate");
    dispatchEvent(e);
}

void Stage::dispatchEnterFrame()
{
    // A snapshot of the tree: objects added during this step get their first call in the next one.
    // The stage itself isn't in the list and is served separately, before its descendants.
    std::vector<std::shared_ptr<DisplayObject>> all;
    for (int i = 0; i < numChildren(); ++i)
        collect(sharedChildAt(i), all);
    // Objects taken off the stage by an earlier step of this frame are not
    // called any more: their screen may already be gone.
    for (const auto& o : all)
        if (auto* clip = dynamic_cast<MovieClip*>(o.get()); clip && clip->stage() == this)
            clip->advancePlayhead();
    if (hasListener("enterFrame")) {
        Event e("enterFrame");
        dispatchEvent(e);
    }
    for (const auto& o : all) {
        if (o->stage() == this && o->hasListener("enterFrame")) {
            Event e("enterFrame");
            o->dispatchEvent(e);
        }
    }
}

bool Stage::render()
{
    if (!dirty_ && !DisplayRenderer::changedSinceRender(*this))
        return false;
    // Cleared before painting, so a markDirty() made while painting still counts for the next
    // call.
    dirty_ = false;
    cairo_surface_t* s = layer_->surface;
    cairo_t* cr = cairo_create(s);
    // The surface still holds the previous picture, and painting over it would blend the two.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    // Cairo applies the later translate to a point first, which gives (du + offset) x scale.
    cairo_scale(cr, scale_, scale_);
    cairo_translate(cr, offsetX_, offsetY_);
    DisplayRenderer::renderRoot(cr, *this);
    cairo_destroy(cr);
    // Finishes pending drawing before layerPixels() exposes the memory.
    cairo_surface_flush(s);
    DisplayRenderer::markRendered(*this);
    return true;
}

const std::uint8_t* Stage::layerPixels() const { return cairo_image_surface_get_data(layer_->surface); }

// Rows may be padded, so readers should step by this value and not by width x 4.
int Stage::layerStride() const { return cairo_image_surface_get_stride(layer_->surface); }

}  // namespace rt
