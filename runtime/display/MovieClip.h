#pragma once

#include "runtime/display/HitArea.h"
#include "runtime/display/Sprite.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rt {

// One child a frame shows. Items of consecutive frames with the same
// instanceId are one instance: it survives the frame change with its own state.
struct TimelineItem {
    std::uint64_t instanceId = 0;
    std::function<std::shared_ptr<DisplayObject>()> create;
};

struct TimelineFrame {
    std::vector<TimelineItem> items;  // bottom to top
    std::optional<HitArea> hitArea;
};

// A sprite with numbered frames (from 1), as symbols of the interface art are.
// Frame children sit below children added by code. A playing clip advances at
// its frame rate, counted in display frames (60 a second), looping or stopping
// on the last frame.
class MovieClip : public Sprite {
public:
    static constexpr double kDisplayFrameRate = 60;

    MovieClip();
    ~MovieClip() override;

    // Replaces the frames and shows frame 1 (stopped).
    void setTimeline(std::vector<TimelineFrame> frames);

    int currentFrame() const { return current_; }
    int totalFrames() const { return static_cast<int>(frames_.size()); }
    void gotoAndStop(int frame);
    void gotoAndPlay(int frame);
    void play() { playing_ = true; }
    void stop() { playing_ = false; }
    bool isPlaying() const { return playing_; }
    void nextFrame();
    void prevFrame();

    double frameRate() const { return frameRate_; }
    void setFrameRate(double fps) { frameRate_ = fps; }
    bool looping() const { return looping_; }
    void setLooping(bool on) { looping_ = on; }

    // One display frame passed (the stage calls it before "enterFrame").
    void advancePlayhead();

private:
    void showFrame(int frame);

    std::vector<TimelineFrame> frames_;
    int current_ = 0;
    bool playing_ = false;
    bool looping_ = true;
    double frameRate_ = kDisplayFrameRate;
    double pending_ = 0;
    std::map<std::uint64_t, std::weak_ptr<DisplayObject>> shown_;
};

}  // namespace rt
