/*
 * Checks how a clip replaces its children as it moves between timeline frames, how it plays, and
 * how a frame's hit shape is used. Each frame lists items with an id and a factory; the id decides
 * whether a child is kept or made anew. Playback is driven by dispatching enter-frame events on
 * the stage by hand.
 */
#include "StageFixture.h"

#include "runtime/display/MovieClip.h"
#include "runtime/display/Shape.h"

#include <gtest/gtest.h>

namespace rt {
namespace {

using testing::StageFixture;

// The factory keeps the bare name and made pointers and may run long after this returns, so both
// must outlive the clip's use of it. The calls here pass literals and a local declared before the
// clip.
TimelineItem item(std::uint64_t id, const char* name, int* made = nullptr)
{
    return {id, [name, made] {
                auto s = std::make_shared<Sprite>();
                s->setName(name);
                s->graphics().beginFill(0xFFFFFF);
                s->graphics().drawRect(0, 0, 10, 10);
                if (made)
                    ++*made;
                return s;
            }};
}

TEST(MovieClipFrames, NamedChildrenPersistAcrossTheFramesTheySpan)
{
    int iconsMade = 0;
    auto clip = std::make_shared<MovieClip>();
    // icon spans frames 1-2 (one instance), then a new one on frame 4.
    clip->setTimeline({{{item(1, "bg"), item(2, "icon", &iconsMade)}},
                       {{item(3, "bg2"), item(2, "icon", &iconsMade)}},
                       {{item(3, "bg2")}},
                       {{item(4, "icon", &iconsMade)}}});
    EXPECT_EQ(clip->totalFrames(), 4);
    EXPECT_EQ(clip->currentFrame(), 1);
    auto* icon = clip->child<Sprite>("icon");
    ASSERT_NE(icon, nullptr);
    icon->setX(33);  // its own state

    // Id 2 is in both frames, so the icon and its x of 33 stay, while bg with id 1 goes. The icon
    // is older than bg2, yet it must end up above it.
    clip->gotoAndStop(2);
    EXPECT_EQ(clip->child<Sprite>("icon"), icon);
    EXPECT_EQ(icon->x(), 33);
    EXPECT_EQ(clip->getChildByName("bg"), nullptr);
    EXPECT_EQ(clip->childAt(0)->name(), "bg2") << "frame order: bg2 below icon";

    clip->gotoAndStop(3);
    EXPECT_EQ(clip->getChildByName("icon"), nullptr);
    clip->gotoAndStop(4);
    ASSERT_NE(clip->child<Sprite>("icon"), nullptr);
    EXPECT_EQ(clip->child<Sprite>("icon")->x(), 0) << "a new span is a new instance";
    EXPECT_EQ(iconsMade, 2);

    clip->gotoAndStop(99);
    EXPECT_EQ(clip->currentFrame(), 4) << "clamped to the last frame";
}

TEST(MovieClipFrames, ChildrenAddedByCodeStayAboveTheFrameChildren)
{
    auto clip = std::make_shared<MovieClip>();
    clip->setTimeline({{{item(1, "a")}}, {{item(2, "b"), item(3, "c")}}});
    auto mine = std::make_shared<Shape>();
    mine->setName("mine");
    clip->addChild(mine);
    clip->gotoAndStop(2);
    // b and c take the place of a at indices 0 and 1, which pushes mine from 1 to 2.
    ASSERT_EQ(clip->numChildren(), 3);
    EXPECT_EQ(clip->childAt(2)->name(), "mine");
}

TEST(MovieClipPlayback, APlayingClipAdvancesAtItsFrameRateAndLoops)
{
    StageFixture f;
    auto clip = std::make_shared<MovieClip>();
    clip->setTimeline({{{item(1, "a")}}, {{item(2, "b")}}, {{item(3, "c")}}});
    clip->setFrameRate(30);
    f.stage->addChild(clip);
    clip->play();
    std::vector<int> frames;
    for (int i = 0; i < 6; ++i) {
        f.stage->dispatchEnterFrame();
        frames.push_back(clip->currentFrame());
    }
    // At 30 frames a second each frame lasts two dispatches: the clip steps on the 2nd, 4th and
    // 6th, and the last step wraps from 3 to 1. The manual clock is not moved, so dispatches alone
    // count.
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 2, 3, 3, 1}));
    clip->setLooping(false);
    clip->gotoAndPlay(2);
    for (int i = 0; i < 10; ++i)
        f.stage->dispatchEnterFrame();
    EXPECT_EQ(clip->currentFrame(), 3);
    EXPECT_FALSE(clip->isPlaying());
}

TEST(MovieClipHit, AFrameHitShapeReplacesTheDrawingAsTheHitRegion)
{
    StageFixture f;
    auto clip = std::make_shared<MovieClip>();
    TimelineItem art{1, [] {
                         auto s = std::make_shared<Shape>();
                         s->graphics().beginFill(0xFFFFFF);
                         s->graphics().drawRect(0, 0, 100, 100);
                         return s;
                     }};
    // The circle has its centre at (50, 50) and a radius of 50. The point (5, 5) is about 63.6
    // from the centre, so it misses although the square art covers it.
    TimelineFrame frame{{art}, HitArea{HitArea::Shape::Circle, {0, 0, 100, 100}}};
    clip->setTimeline({frame});
    clip->setName("clip");
    f.stage->addChild(clip);
    EXPECT_EQ(f.stage->targetAt({50, 50})->name(), "clip");
    EXPECT_EQ(f.stage->targetAt({5, 5}), f.stage.get()) << "the art's corner is outside the circle";
}

}  // namespace
}  // namespace rt
