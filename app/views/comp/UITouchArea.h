#pragma once

#include "runtime/core/Signal.h"
#include "runtime/display/Geometry.h"
#include "runtime/display/Sprite.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace tovira {

// Invisible tap zones over the avatar. A full-screen background zone "bgSp"
// lies under a group of four zones stacked from the top, each game_width / 2.5
// wide: "headSp" (game_height / 2.8 high), "bodySp" (/ 5), "legSp" (/ 6) and
// "footSp" (/ 7). A tap on a zone raises "head", "body", "leg" or "foot"
// (plain events) when control is on and the release lies at most 30 units from
// the press of the same gesture; the zone under the release decides, and a
// boundary between two zones belongs to the lower one. The background zone
// takes taps and does nothing with them.
// Threads: the loop thread only.
class UITouchArea : public rt::Sprite {
public:
    static constexpr double kTapSlop = 30;

    UITouchArea();
    ~UITouchArea() override;

    // Puts the zone group's top at y, scales it by scale and centres it again.
    void repostion(double y, double scale);

    // Whether taps on the zones count; off at construction.
    bool controlEnabeld() const { return controlEnabeld_; }
    void setControlEnabeld(bool on) { controlEnabeld_ = on; }

    rt::Sprite& zones() const { return *zones_; }

private:
    void onPress(rt::Event& e);
    void onRelease(rt::Event& e);

    std::shared_ptr<rt::Sprite> zones_;
    bool controlEnabeld_ = false;
    // The press of the gesture in progress (area coordinates) and which press
    // of the stage it was, so a release ending another gesture never counts.
    std::optional<rt::Point> pressAt_;
    std::uint32_t pressNumber_ = 0;
    rt::ScopedConnection press_;
    rt::ScopedConnection release_;
};

}  // namespace tovira
