/*
 * Plays a timeline by changing the clip's children to match the current frame. Playback and jumps
 * both go through showFrame(), which removes, keeps or creates children by instance id, so an
 * object spanning several frames stays the same object. Frames count from 1, and current_ is 0
 * only while none has been shown.
 */
#include "runtime/display/MovieClip.h"

#include <algorithm>
#include <set>

namespace rt {

MovieClip::MovieClip() = default;
MovieClip::~MovieClip() = default;

void MovieClip::setTimeline(std::vector<TimelineFrame> frames)
{
    for (auto& [id, w] : shown_)
        if (auto o = w.lock(); o && o->parent() == this)
            removeChild(o.get());
    shown_.clear();
    frames_ = std::move(frames);
    // Zero lies outside the range showFrame() clamps to, so frame 1 is not mistaken for the one
    // already showing.
    current_ = 0;
    playing_ = false;
    pending_ = 0;
    if (!frames_.empty())
        showFrame(1);
}

void MovieClip::gotoAndStop(int frame)
{
    playing_ = false;
    showFrame(frame);
}

void MovieClip::gotoAndPlay(int frame)
{
    showFrame(frame);
    playing_ = true;
}

void MovieClip::nextFrame()
{
    playing_ = false;
    if (current_ < totalFrames())
        showFrame(current_ + 1);
}

void MovieClip::prevFrame()
{
    playing_ = false;
    if (current_ > 1)
        showFrame(current_ - 1);
}

void MovieClip::advancePlayhead()
{
    if (!playing_ || frames_.size() < 2)
        return;
    // Carries fractions between calls: at half of kDisplayFrameRate each call adds 0.5 and every
    // second one steps. A negative rate adds nothing.
    pending_ += std::max(0.0, frameRate_) / kDisplayFrameRate;
    while (pending_ >= 1) {
        pending_ -= 1;
        if (current_ < totalFrames()) {
            showFrame(current_ + 1);
        } else if (looping_) {
            showFrame(1);
        } else {
            playing_ = false;
            pending_ = 0;
            break;
        }
    }
}

void MovieClip::showFrame(int frame)
{
    if (frames_.empty())
        return;
    frame = std::clamp(frame, 1, totalFrames());
    if (frame == current_)
        return;
    const TimelineFrame& f = frames_[static_cast<std::size_t>(frame - 1)];
    std::set<std::uint64_t> wanted;
    for (const TimelineItem& item : f.items)
        wanted.insert(item.instanceId);

    // Must come before the placing below: forgetting an id here lets a later frame that lists it
    // create the object afresh.
    for (auto it = shown_.begin(); it != shown_.end();) {
        if (wanted.count(it->first)) {
            ++it;
            continue;
        }
        if (auto o = it->second.lock(); o && o->parent() == this)
            removeChild(o.get());
        it = shown_.erase(it);
    }

    int index = 0;
    for (const TimelineItem& item : f.items) {
        std::shared_ptr<DisplayObject> child;
        if (auto it = shown_.find(item.instanceId); it != shown_.end()) {
            child = it->second.lock();
            // The entry stays in shown_, so the object is not created again, and index does not
            // move, so the next item takes its place.
            if (!child || child->parent() != this)
                continue;  // taken away by code: stays away for the rest of its span
            setChildIndex(child.get(), std::min(index, numChildren() - 1));
        } else {
            child = item.create ? item.create() : nullptr;
            // No entry is stored, so the next frame shown that lists this id tries again.
            if (!child)
                continue;
            shown_[item.instanceId] = child;
            addChildAt(child, std::min(index, numChildren()));
        }
        ++index;
    }
    setHitArea(f.hitArea);
    current_ = frame;
    invalidate();
}

}  // namespace rt
