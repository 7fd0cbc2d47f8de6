/*
 * Checks the stage from end to end: fitting the design to a screen, finding the object under a
 * point, turning raw pointer, gesture and key input into events, drawing the 2D layer, and keeping
 * the object tree consistent. Most tests build a small tree, feed it screen positions or changes,
 * and then read back targets, recorded events or single pixels. Input and hit tests share one
 * search for the target, so the hit-testing cases also explain which object the pointer events
 * name.
 */
#include "StageFixture.h"

#include "runtime/display/Bitmap.h"
#include "runtime/display/GestureEvent.h"
#include "runtime/display/KeyboardEvent.h"
#include "runtime/display/PointerEvent.h"
#include "runtime/display/Shape.h"
#include "runtime/display/Sprite.h"
#include "runtime/display/TextField.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace rt {
namespace {

using testing::StageFixture;

// Places the sprite at (x, y) in its parent and draws the rectangle from its own origin, so local
// coordinates run from 0 to w and h. A fillAlpha of 0 draws nothing visible but still makes the
// area take hits.
std::shared_ptr<Sprite> box(const char* name, double x, double y, double w, double h, std::uint32_t color = 0xFF0000,
                            double fillAlpha = 1)
{
    auto s = std::make_shared<Sprite>();
    s->setName(name);
    s->setX(x);
    s->setY(y);
    s->graphics().beginFill(color, fillAlpha);
    s->graphics().drawRect(0, 0, w, h);
    return s;
}

// The scale is the smaller of sw / 640 and sh / 960, and the spare space is split evenly, measured
// in design units. For 720x1600 the ratios are 1.125 and about 1.667, so the scale is 1.125, the
// screen is about 1422.2 units high and each vertical margin is about 231.1. For 1200x960 the
// scale is 1 and the side margins are (1200 - 640) / 2 = 280.
TEST(StageScreenFit, FitsTheDesignUniformlyAndCentresIt)
{
    struct Case {
        int sw, sh;
        double scale, offsetX, offsetY;
    };
    const Case cases[] = {
        {320, 480, 0.5, 0, 0},                                 // same aspect: second branch, no margins
        {720, 1600, 1.125, 0, (1600 / 1.125 - 960) / 2},       // taller screen: vertical margins
        {1200, 960, 1.0, 280, 0},                              // wider screen: horizontal margins
    };
    for (const Case& c : cases) {
        StageFixture f;
        f.stage->setScreenSize(c.sw, c.sh);
        EXPECT_DOUBLE_EQ(f.stage->scale(), c.scale) << c.sw << "x" << c.sh;
        EXPECT_DOUBLE_EQ(f.stage->offsetX(), c.offsetX);
        EXPECT_DOUBLE_EQ(f.stage->offsetY(), c.offsetY);
        EXPECT_EQ(f.stage->stageWidth(), 640);
        EXPECT_EQ(f.stage->stageHeight(), 960);
        // The screen's top-left corner is (-offsetX, -offsetY) in design units.
        const Point corner = f.stage->screenToStage(0, 0);
        EXPECT_DOUBLE_EQ(corner.x, -c.offsetX);
        EXPECT_DOUBLE_EQ(corner.y, -c.offsetY);
        // The layer spans the whole screen rather than the fitted design area, which is what lets
        // content be drawn in the margins.
        EXPECT_EQ(f.stage->layerWidth(), c.sw);
        EXPECT_EQ(f.stage->layerHeight(), c.sh);
    }
}

TEST(StageScreenFit, DrawsContentInTheLetterboxMargins)
{
    StageFixture f;
    f.stage->setScreenSize(720, 1600);
    // A sheet over the whole screen starts at (-offsetX, -offsetY).
    f.stage->addChild(box("sheet", 0, -f.stage->offsetY(), 640, 10, 0x00FF00));
    f.stage->render();
    // Layer pixels are screen pixels: the sheet's 10 units cover about 11 rows at scale 1.125, so
    // row 5 is green. Row 100 is still in the top margin, which is 260 pixels high, and stays
    // empty.
    EXPECT_EQ(f.layerPixel(360, 5), 0xFF00FF00u);
    EXPECT_EQ(f.layerPixel(360, 100), 0u);
}

// A shared tree for hit and pointer tests. In stage units the panel covers 100 to 300 both ways,
// the button 120 to 170 both ways, the art x 200 to 250 and y 100 to 150, and the label x 120 to
// 220 and y 220 to 250. The ghost is a strip along the top down to y 50, and the hidden box lies
// at y 400 to 500.
struct Scene : StageFixture {
    std::shared_ptr<Sprite> panel = box("panel", 100, 100, 200, 200);
    std::shared_ptr<Sprite> button = box("button", 20, 20, 50, 50, 0x0000FF);
    std::shared_ptr<Shape> art = std::make_shared<Shape>();
    std::shared_ptr<TextField> label = std::make_shared<TextField>();
    std::shared_ptr<Sprite> ghost = box("ghost", 0, 0, 640, 50, 0, 0);  // alpha-0 fill
    std::shared_ptr<Sprite> hidden = box("hidden", 0, 400, 640, 100);
    std::vector<std::string> heard;

    Scene()
    {
        art->setName("art");
        art->graphics().beginFill(0x00FF00);
        art->graphics().drawRect(100, 0, 50, 50);
        label->setName("label");
        label->setX(20);
        label->setY(120);
        label->setWidth(100);
        label->setHeight(30);
        panel->addChild(button);
        panel->addChild(art);
        panel->addChild(label);
        stage->addChild(panel);
        stage->addChild(ghost);
        stage->addChild(hidden);
        hidden->setVisible(false);
        // The casts give the list one element type. The art and the hidden box get no listener, so
        // they can appear in the log only as targets.
        for (DisplayObject* o : {static_cast<DisplayObject*>(stage.get()), static_cast<DisplayObject*>(panel.get()),
                                 static_cast<DisplayObject*>(button.get()), static_cast<DisplayObject*>(label.get()),
                                 static_cast<DisplayObject*>(ghost.get())}) {
            for (const char* type : {"mouseDown", "mouseUp", "click", "rollOut"}) {
                o->on(type, [this, o, type](Event& e) {
                    // Each entry reads type@listener<target, so a bubbling event shows up once per
                    // ancestor with the same target. The stage is told apart by its address and
                    // logged under a fixed word.
                    const auto* t = dynamic_cast<DisplayObject*>(e.target());
                    heard.push_back(std::string(type) + "@" + (o == stage.get() ? "stage" : o->name()) + "<" +
                                    (t == stage.get() ? "stage" : t->name()));
                });
            }
        }
    }
};

// The search goes from the topmost child down and falls back to the stage. At (210, 110) the point
// is (110, 10) in the panel, inside the art; a Shape is no target itself, so the panel takes it.
// The point (250, 250) is outside all the children and meets only the panel's fill.
TEST(StageHitTesting, FindsTheDeepestInteractiveObjectTopmostFirst)
{
    struct Case {
        const char* what;
        double x, y;
        std::string target;
    };
    const std::vector<Case> cases = {
        {"a child sprite", 130, 130, "button"},
        {"a shape passes the hit to its parent", 210, 110, "panel"},
        {"the container's own fill", 250, 250, "panel"},
        {"a text field box", 130, 230, "label"},
        {"an alpha-0 fill still hits", 10, 10, "ghost"},
        {"an invisible object never does", 10, 450, "stage"},
        {"nothing at all", 600, 900, "stage"},
    };
    Scene s;
    for (const Case& c : cases) {
        DisplayObject* t = s.stage->targetAt({c.x, c.y});
        EXPECT_EQ(t == s.stage.get() ? "stage" : t->name(), c.target) << c.what;
    }
}

// (130, 130) lies on the button with the panel's fill beneath, (250, 250) on the panel's fill
// alone. The two flags are independent: mouseEnabled false takes an object out as a target but
// leaves its children reachable, while mouseChildren false hands hits on the children to the
// container.
TEST(StageHitTesting, MouseFlagsDecideWhoTakesThePointer)
{
    struct Case {
        const char* what;
        bool panelEnabled, panelChildren, buttonEnabled;
        std::string atButton, atPanelFill;
    };
    const std::vector<Case> cases = {
        {"defaults", true, true, true, "button", "panel"},
        {"a disabled child lets its parent's fill under it take it", true, true, false, "panel", "panel"},
        {"mouseChildren false makes the container the target", true, false, true, "panel", "panel"},
        {"a disabled container with enabled children", false, true, true, "button", "stage"},
        {"takes no pointer input at all: transparent", false, false, true, "stage", "stage"},
    };
    for (const Case& c : cases) {
        // A new scene for each case, because the flags set below would otherwise carry over.
        Scene s;
        s.panel->setMouseEnabled(c.panelEnabled);
        s.panel->setMouseChildren(c.panelChildren);
        s.button->setMouseEnabled(c.buttonEnabled);
        auto name = [&](DisplayObject* t) { return t == s.stage.get() ? std::string("stage") : t->name(); };
        EXPECT_EQ(name(s.stage->targetAt({130, 130})), c.atButton) << c.what;
        EXPECT_EQ(name(s.stage->targetAt({250, 250})), c.atPanelFill) << c.what;
    }
}

// The cell and the frame draw nothing themselves, so the only thing to hit is the mark two levels
// down. The search must test visibility at every level, even though the cell answers for its whole
// subtree.
TEST(StageHitTesting, AHiddenDrawingDeepInsideAContainerThatKeepsItsChildrenIsNotHit)
{
    StageFixture f;
    auto cell = std::make_shared<Sprite>();
    cell->setName("cell");
    cell->setMouseChildren(false);
    auto frame = std::make_shared<Sprite>();
    auto mark = std::make_shared<Shape>();
    mark->graphics().beginFill(0xFF0000);
    mark->graphics().drawRect(0, 0, 50, 50);
    frame->addChild(mark);
    cell->addChild(frame);
    f.stage->addChild(cell);
    EXPECT_EQ(f.stage->targetAt({10, 10}), cell.get());
    mark->setVisible(false);
    EXPECT_EQ(f.stage->targetAt({10, 10}), f.stage.get());
}

// The 4-unit stroke is centred on the outline and reaches 2 units to each side. The rectangle's
// right edge therefore takes hits from x 98 to 102, which includes 100.5. The circle's top covers
// y -2 to 2, which includes 0.5, and the rounded rectangle's bottom covers 98 to 102, which
// includes 99.
TEST(StageHitTesting, AnOutlineWithoutAFillIsHitOnItsLineOnly)
{
    struct Case {
        const char* what;
        std::function<void(Graphics&)> draw;
        Point onLine, inside;
    };
    const std::vector<Case> cases = {
        {"rectangle", [](Graphics& g) { g.drawRect(0, 0, 100, 100); }, {100.5, 50}, {50, 50}},
        {"circle", [](Graphics& g) { g.drawCircle(50, 50, 50); }, {50, 0.5}, {50, 50}},
        {"rounded rectangle", [](Graphics& g) { g.drawRoundRect(0, 0, 100, 100, 20, 20); }, {50, 99}, {50, 50}},
    };
    for (const Case& c : cases) {
        StageFixture f;
        auto ring = std::make_shared<Sprite>();
        ring->graphics().lineStyle(4, 0xFFFFFF);
        c.draw(ring->graphics());
        f.stage->addChild(ring);
        EXPECT_EQ(f.stage->targetAt(c.onLine), ring.get()) << c.what;
        EXPECT_EQ(f.stage->targetAt(c.inside), f.stage.get()) << c.what;
        // The same outline is drawn again on top of the first, now with a fill, so the change of
        // target at the centre comes from the fill alone.
        ring->graphics().beginFill(0, 0);
        c.draw(ring->graphics());
        EXPECT_EQ(f.stage->targetAt(c.inside), ring.get()) << "filled, even at alpha 0: " << c.what;
    }
}

// (60, 60) is (10, 10) in the clip, inside the caption's 100x40 box. The clip has no drawing of
// its own, so the disabled caption must still count as part of it; otherwise the press would fall
// through to the box beneath.
TEST(StageHitTesting, PressesOnATextFieldThatTakesNoPointerInputReachItsClip)
{
    StageFixture f;
    auto under = box("under", 0, 0, 300, 300);
    auto clip = std::make_shared<Sprite>();
    clip->setName("clip");
    auto caption = std::make_shared<TextField>();
    caption->setWidth(100);
    caption->setHeight(40);
    caption->setMouseEnabled(false);
    clip->addChild(caption);
    clip->setX(50);
    clip->setY(50);
    f.stage->addChild(under);
    f.stage->addChild(clip);
    EXPECT_EQ(f.stage->targetAt({60, 60})->name(), "clip");
    // A container that takes no pointer input, nor do its children, lets taps through.
    clip->setMouseEnabled(false);
    clip->setMouseChildren(false);
    EXPECT_EQ(f.stage->targetAt({60, 60})->name(), "under");
}

// The log shows the order: the press runs its whole way from button to stage, then the release,
// then the click. The target stays the button throughout, while the listener changes.
TEST(StagePointer, ClickIsAPressAndReleaseOnTheSameTargetAndBubbles)
{
    Scene s;
    s.tap(130, 130);
    EXPECT_EQ(s.heard, (std::vector<std::string>{"mouseDown@button<button", "mouseDown@panel<button",
                                                 "mouseDown@stage<button", "mouseUp@button<button",
                                                 "mouseUp@panel<button", "mouseUp@stage<button", "click@button<button",
                                                 "click@panel<button", "click@stage<button"}));
}

TEST(StagePointer, ReleaseElsewhereIsNoClickButTheStageStillHearsTheRelease)
{
    Scene s;
    s.stage->handlePointerDown(130, 130);
    // Drops the entries of the press, so that the comparison below sees only what the release
    // causes.
    s.heard.clear();
    s.stage->handlePointerUp(600, 900);
    EXPECT_EQ(s.heard, std::vector<std::string>{"mouseUp@stage<stage"}) << "no click anywhere";
}

// rollOut goes only to objects the pointer has left, and it does not bubble: leaving the button
// for the panel's fill logs no entry at the panel. Leaving the panel then logs the panel but not
// the stage, since the pointer is still over the stage.
TEST(StagePointer, MovingOffAnObjectRaisesRollOutOnEveryObjectLeft)
{
    Scene s;
    s.stage->handlePointerDown(130, 130);
    s.heard.clear();
    s.stage->handlePointerMove(250, 250);  // still inside the panel
    EXPECT_EQ(s.heard, std::vector<std::string>{"rollOut@button<button"});
    s.heard.clear();
    s.stage->handlePointerMove(600, 900);
    EXPECT_EQ(s.heard, std::vector<std::string>{"rollOut@panel<panel"});
}

TEST(StagePointer, StopPropagationKeepsTheEventFromTheParents)
{
    Scene s;
    s.button->on("click", [](Event& e) { e.stopPropagation(); });
    s.tap(130, 130);
    EXPECT_EQ(std::count(s.heard.begin(), s.heard.end(), "click@panel<button"), 0);
    // The button's own recording listener, added earlier by Scene, still hears the click; stopping
    // propagation cuts off the ancestors only.
    EXPECT_EQ(std::count(s.heard.begin(), s.heard.end(), "click@button<button"), 1);
}

TEST(StagePointer, PointerPositionsAreDesignUnitsOnAScaledScreen)
{
    StageFixture f;
    f.stage->setScreenSize(720, 1600);
    auto b = box("b", 100, 100, 100, 100);
    f.stage->addChild(b);
    // Starting at -1, a value none of the checks accept, makes a mouseDown that never arrives fail
    // the test.
    double localX = -1, localY = -1, stageX = -1;
    b->on<PointerEvent>("mouseDown", [&](PointerEvent& e) {
        localX = e.localX();
        localY = e.localY();
        stageX = e.stageX();
    });
    const double s = f.stage->scale(), oy = f.stage->offsetY();
    // Undoes the stage's own mapping. The offset is in design units, so it is added before
    // scaling: x is 150 * 1.125 = 168.75 and y is (120 + 231.1) * 1.125 = 395. The box stands at
    // (100, 100), hence the local position (50, 20).
    f.stage->handlePointerDown((150) * s, (120 + oy) * s);
    EXPECT_NEAR(stageX, 150, 1e-9);
    EXPECT_NEAR(localX, 50, 1e-9);
    EXPECT_NEAR(localY, 20, 1e-9);
    EXPECT_TRUE(f.stage->pointerDown());
    EXPECT_NEAR(f.stage->mouseX(), 150, 1e-9);
    EXPECT_NEAR(f.stage->mouseY(), 120, 1e-9);
}

// Pressing at (110, 110) on a knob at (100, 100) fixes an offset of 10, so a pointer at (300, 400)
// puts the knob at (290, 390). The bounds limit the knob's position, not the pointer: x runs from
// 0 to 460, and the height of 0 pins y to 100. A pointer at x 700 asks for 690 and gets 460; one
// at -50 asks for -60 and gets 0.
TEST(StageDrag, DraggingKeepsThePointerOffsetAndHonoursBounds)
{
    struct Case {
        const char* what;
        std::optional<Rect> bounds;
        double toX, toY;
        double expectX, expectY;
    };
    const std::vector<Case> cases = {
        {"no bounds", std::nullopt, 300, 400, 290, 390},
        {"inside the bounds", Rect{0, 100, 460, 0}, 300, 400, 290, 100},
        {"clamped at the high end", Rect{0, 100, 460, 0}, 700, 400, 460, 100},
        {"clamped at the low end", Rect{0, 100, 460, 0}, -50, 0, 0, 100},
    };
    for (const Case& c : cases) {
        StageFixture f;
        auto knob = box("knob", 100, 100, 40, 40);
        f.stage->addChild(knob);
        double seenX = -1;
        // The drag starts inside the press handler, so the offset is taken from the position of
        // that press.
        knob->on("mouseDown", [&](Event&) { knob->startDrag(LockCenter::No, c.bounds); });
        // Reads the knob while the move event is being delivered, which shows that the stage moves
        // a dragged object before its listeners run.
        f.stage->on("mouseMove", [&](Event&) { seenX = knob->x(); });
        f.stage->handlePointerDown(110, 110);
        f.stage->handlePointerMove(c.toX, c.toY);
        EXPECT_DOUBLE_EQ(knob->x(), c.expectX) << c.what;
        EXPECT_DOUBLE_EQ(knob->y(), c.expectY) << c.what;
        EXPECT_DOUBLE_EQ(seenX, c.expectX) << "moved before the move event: " << c.what;
        knob->stopDrag();
        f.stage->handlePointerMove(10, 10);
        EXPECT_DOUBLE_EQ(knob->x(), c.expectX) << "stays after stopDrag: " << c.what;
    }
}

// The rectangle starts at content x 50, so that column appears at the strip's own position, stage
// x 100. Stage x 230 would be content x 180, which is still inside cell2, so nothing but the
// clipping keeps it from being drawn or hit. The width reported is the rectangle's 100, not the
// 200 of the two cells.
TEST(StageScrollRect, ClipsDrawingAndHitsAndScrollsTheContent)
{
    StageFixture f;
    auto strip = std::make_shared<Sprite>();
    strip->setX(100);
    strip->setY(100);
    strip->addChild(box("cell1", 0, 0, 100, 100, 0xFF0000));
    strip->addChild(box("cell2", 100, 0, 100, 100, 0x0000FF));
    strip->setScrollRect(Rect{50, 0, 100, 100});
    f.stage->addChild(strip);
    f.stage->render();
    EXPECT_EQ(f.layerPixel(120, 150), 0xFFFF0000u) << "content x 70 shows at 20";
    EXPECT_EQ(f.layerPixel(180, 150), 0xFF0000FFu) << "content x 130 shows at 80";
    EXPECT_EQ(f.layerPixel(230, 150), 0u) << "clipped at the rectangle's width";
    EXPECT_EQ(f.stage->targetAt({180, 150})->name(), "cell2");
    EXPECT_EQ(f.stage->targetAt({230, 150}), f.stage.get()) << "a hit outside the rectangle is clipped too";
    EXPECT_DOUBLE_EQ(strip->width(), 100);
}

// render() returns whether it drew anything. It must draw after a change and then report false
// until the next one; dispatching a frame does not count as a change.
TEST(StageRender, AnUnchangedStageRendersNothing)
{
    StageFixture f;
    auto b = box("b", 10, 10, 20, 20);
    auto pixels = std::make_shared<BitmapData>(4, 4, true, 0xFF00FF00);
    auto bmp = std::make_shared<Bitmap>(pixels);
    bmp->setX(100);
    f.stage->addChild(b);
    f.stage->addChild(bmp);
    EXPECT_TRUE(f.stage->render());
    EXPECT_FALSE(f.stage->render());
    f.stage->dispatchEnterFrame();
    EXPECT_FALSE(f.stage->render()) << "a frame without changes";

    struct Change {
        const char* what;
        std::function<void()> apply;
        std::uint32_t expected;
        int px, py;
    };
    // The cases build on one another and must stay in this order: the move to x 40 puts the box
    // under pixel (45, 15), and the later clear empties that same pixel. The bitmap case alters
    // the shared pixel data, not the Bitmap, and the stage has to notice that too.
    const std::vector<Change> changes = {
        {"a move", [&] { b->setX(40); }, 0xFFFF0000u, 45, 15},
        {"a pixel change in a shown bitmap", [&] { pixels->fillRect({0, 0, 4, 4}, 0xFF0000FF); }, 0xFF0000FFu, 101, 1},
        {"a redraw of graphics", [&] { b->graphics().clear(); }, 0u, 45, 15},
        {"a stage colour change alone does not touch the 2D layer", [&] { f.stage->setColor(0x123456); }, 0u, 45, 15},
    };
    for (const Change& c : changes) {
        c.apply();
        // The word "alone" in a case's name marks the one that must not render, so rewording the
        // names can change what is checked.
        const bool expectRender = std::string(c.what).find("alone") == std::string::npos;
        EXPECT_EQ(f.stage->render(), expectRender) << c.what;
        EXPECT_EQ(f.layerPixel(c.px, c.py), c.expected) << c.what;
        EXPECT_FALSE(f.stage->render()) << c.what;
    }
}

// The outer fill has alpha 0, so only the inner box shows, at 0.5 * 0.5 = 0.25 of full alpha. That
// is 63.75 out of 255, hence 64 with a tolerance of 1.
TEST(StageRender, AlphaMultipliesDownTheTreeAndHiddenObjectsAreNotDrawn)
{
    StageFixture f;
    auto outer = box("outer", 0, 0, 10, 10, 0xFFFFFF, 0);
    outer->setAlpha(0.5);
    auto inner = box("inner", 0, 0, 10, 10, 0x0000FF);
    inner->setAlpha(0.5);
    outer->addChild(inner);
    auto gone = box("gone", 20, 0, 10, 10, 0x00FF00);
    gone->setVisible(false);
    f.stage->addChild(outer);
    f.stage->addChild(gone);
    f.stage->render();
    EXPECT_NEAR(f.layerPixel(5, 5) >> 24, 64, 1);
    EXPECT_EQ(f.layerPixel(25, 5), 0u);
}

// The base covers x 0 to 40, and the erasers come after it because they act on what the group has
// drawn so far. The full one clears x 10 to 20; the half one leaves 1 - 0.5 of the alpha at x 20
// to 30, about 128. The eraser's alpha counts, not its colour.
TEST(StageRender, EraseInsideALayerGroupClearsByTheErasersAlpha)
{
    StageFixture f;
    auto group = std::make_shared<Sprite>();
    group->setBlendMode(BlendMode::Layer);
    group->addChild(box("base", 0, 0, 40, 10, 0xFF0000));
    auto eraser = box("eraser", 10, 0, 10, 10, 0x000000);
    eraser->setBlendMode(BlendMode::Erase);
    auto halfEraser = box("half", 20, 0, 10, 10, 0x000000, 0.5);
    halfEraser->setBlendMode(BlendMode::Erase);
    group->addChild(eraser);
    group->addChild(halfEraser);
    f.stage->addChild(box("under", 0, 20, 40, 10, 0x00FF00));
    f.stage->addChild(group);
    f.stage->render();
    EXPECT_EQ(f.layerPixel(5, 5), 0xFFFF0000u);
    EXPECT_EQ(f.layerPixel(15, 5), 0u);
    EXPECT_NEAR(f.layerPixel(25, 5) >> 24, 128, 1);
    EXPECT_EQ(f.layerPixel(15, 25), 0xFF00FF00u) << "only the group is erased";
}

// A scale of 0 gives a matrix with no inverse, so a stage point cannot be mapped back into the
// object. The tests try a point far away, (20, 800), and the object's own origin, (320, 480);
// neither may hit.
TEST(StageRender, ACollapsedObjectShowsNothingTakesNoHitAndSpoilsNoOtherDrawing)
{
    struct Case {
        const char* what;
        double scaleX, scaleY;
    };
    const Case cases[] = {{"no width", 0, 1}, {"no height", 1, 0}, {"no size", 0, 0}};
    for (const Case& c : cases) {
        StageFixture f;
        // Centred on its origin, as a button about to spring open.
        auto collapsed = box("collapsed", 320, 480, 100, 100);
        collapsed->graphics().clear();
        collapsed->graphics().beginFill(0xFF0000);
        collapsed->graphics().drawRect(-50, -50, 100, 100);
        collapsed->setScaleX(c.scaleX);
        collapsed->setScaleY(c.scaleY);
        f.stage->addChild(collapsed);
        // Added later and so drawn later: it shows that the collapsed object leaves the drawing
        // state usable for what follows.
        f.stage->addChild(box("after", 0, 0, 10, 10, 0x00FF00));
        EXPECT_EQ(f.stage->targetAt({20, 800}), f.stage.get()) << c.what;
        EXPECT_EQ(f.stage->targetAt({320, 480}), f.stage.get()) << c.what;
        EXPECT_FALSE(collapsed->hitTestPoint(20, 800)) << c.what;
        f.stage->render();
        EXPECT_EQ(f.layerPixel(5, 5), 0xFF00FF00u) << "drawn after it: " << c.what;
        // Draws the same tree through BitmapData as well, since it must cope with the collapsed
        // object just as the stage's own rendering does.
        BitmapData snapshot(20, 20, true, 0);
        snapshot.draw(*f.stage);
        EXPECT_EQ(snapshot.getPixel32(5, 5), 0xFF00FF00u) << "drawn after it: " << c.what;
    }
}

TEST(StageTree, AddChildRaisesAnExistingChildAndAnnouncesTheStage)
{
    StageFixture f;
    auto root = std::make_shared<Sprite>();
    auto a = box("a", 0, 0, 1, 1), b = box("b", 0, 0, 1, 1);
    root->addChild(a);
    root->addChild(b);
    // Adding a child again moves it to the top instead of listing it twice, so a goes from index 0
    // to 1 and the count stays 2.
    root->addChild(a);
    EXPECT_EQ(root->childAt(1), a.get());
    EXPECT_EQ(root->numChildren(), 2);
    int added = 0;
    b->on("addedToStage", [&](Event&) { ++added; });
    f.stage->addChild(root);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(b->stage(), f.stage.get());
    // a is already inside root, so this would close a loop in the tree; it is refused with an
    // exception. The index 5 below lies past the end of two children and is refused likewise.
    EXPECT_THROW(a->addChild(root), std::invalid_argument);
    EXPECT_THROW(root->addChildAt(box("c", 0, 0, 1, 1), 5), std::out_of_range);
    EXPECT_EQ(root->child<Sprite>("b"), b.get());
}

// Adding to a new parent also takes the child out of the old one. The old stage is left before the
// new one is joined, even when both are the same, and a parent on no stage gives no addedToStage.
TEST(StageTree, AChildMovedToAnotherParentLeavesItsStageOnceAndJoinsTheNewOne)
{
    struct Case {
        const char* what;
        bool toOnStage;
        std::vector<std::string> heard;
    };
    const std::vector<Case> cases = {
        {"to a container on the same stage", true, {"removedFromStage", "addedToStage"}},
        {"to a container on no stage", false, {"removedFromStage"}},
    };
    for (const Case& c : cases) {
        StageFixture f;
        auto from = std::make_shared<Sprite>(), to = std::make_shared<Sprite>();
        auto moved = box("moved", 0, 0, 1, 1);
        f.stage->addChild(from);
        if (c.toOnStage)
            f.stage->addChild(to);
        from->addChild(moved);
        std::vector<std::string> heard;
        // Listening starts after the first addChild, so the log holds only what the move itself
        // causes.
        for (const char* type : {"addedToStage", "removedFromStage"})
            moved->on(type, [&heard, type](Event&) { heard.push_back(type); });
        to->addChild(moved);
        EXPECT_EQ(heard, c.heard) << c.what;
        EXPECT_EQ(moved->parent(), to.get()) << c.what;
    }
}

// The remover was added first and hears the frame first. By then the screen may already be due for
// the same dispatch, so the stage has to skip objects that have left it. The local pointer keeps
// the screen alive after its removal.
TEST(StageTree, AnObjectTakenOffTheStageDuringAFrameHearsNoMoreOfThatFrame)
{
    StageFixture f;
    auto remover = std::make_shared<Sprite>(), screen = std::make_shared<Sprite>();
    f.stage->addChild(remover);
    f.stage->addChild(screen);
    int frames = 0;
    auto c1 = remover->on("enterFrame", [&](Event&) {
        if (screen->parent())
            f.stage->removeChild(screen.get());
    });
    auto c2 = screen->on("enterFrame", [&](Event&) { ++frames; });
    f.stage->dispatchEnterFrame();
    EXPECT_EQ(frames, 0);
}

// The stroke of 2 adds 1 on each side, so 100x50 measures 102x52. A turn by 90 degrees swaps the
// extents in the parent's space, with a tolerance for rounding in the trigonometry.
TEST(StageBounds, WidthAndHeightAreTheParentSpaceExtentWithHalfTheStroke)
{
    auto s = std::make_shared<Shape>();
    s->graphics().lineStyle(2, 0xFFFFFF);
    s->graphics().beginFill(0x333333, 0.8);
    s->graphics().drawRoundRect(0, 0, 100, 50, 20, 20);
    EXPECT_DOUBLE_EQ(s->width(), 102);
    EXPECT_DOUBLE_EQ(s->height(), 52);
    s->setRotation(90);
    EXPECT_NEAR(s->width(), 52, 1e-9);
    s->setRotation(0);
    // Setting the width works through the scale, and the stroke counts as part of the width: 204 /
    // 102 = 2. The rotation is put back to 0 first so that 102 is the width being scaled.
    s->setWidth(204);
    EXPECT_DOUBLE_EQ(s->scaleX(), 2);
}

// The centre (150, 150) is (50, 50) inside the clip, which makes the clip the target of both
// gestures. The rotate listener sits on the stage alone, so hearing it proves that the event
// bubbles.
TEST(StageGesture, ZoomAndRotateGoToTheObjectUnderTheCentreAndBubble)
{
    StageFixture f;
    auto clip = box("clip", 100, 100, 100, 100);
    f.stage->addChild(clip);
    std::vector<std::string> got;
    clip->on<GestureEvent>("gestureZoom", [&](GestureEvent& e) {
        got.push_back("zoom " + std::to_string(e.scaleX()) + " at " + std::to_string(int(e.localX())));
    });
    f.stage->on<GestureEvent>("gestureRotate", [&](GestureEvent& e) { got.push_back("rotate " + std::to_string(int(e.rotation()))); });
    f.stage->handleGestureZoom(1.5, 1.5, 150, 150);
    f.stage->handleGestureRotate(30, 150, 150);
    EXPECT_EQ(got, (std::vector<std::string>{"zoom 1.500000 at 50", "rotate 30"}));
}

// With no other object involved, keys go to the stage. handleKeyDown returns false once a listener
// has prevented the default and true otherwise; both presses are heard, whatever the result.
TEST(StageKeys, KeyDownReachesTheStageAndMayBePrevented)
{
    StageFixture f;
    int heard = 0;
    f.stage->on<KeyboardEvent>("keyDown", [&](KeyboardEvent& e) {
        ++heard;
        if (e.keyCode() == keys::Back)
            e.preventDefault();
    });
    EXPECT_FALSE(f.stage->handleKeyDown(keys::Back));
    EXPECT_TRUE(f.stage->handleKeyDown(keys::Menu));
    EXPECT_EQ(heard, 2);
}

}  // namespace
}  // namespace rt
