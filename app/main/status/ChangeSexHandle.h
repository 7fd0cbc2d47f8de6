#pragma once

#include "runtime/core/Signal.h"

#include <memory>
#include <optional>
#include <string>

namespace tovira {

class AvatarLoad;
struct RoleVO;

// Switches the avatar to the other sex from the main screen: on the main
// screen's "sexChange" the worn dress gives way to the other sex's default
// dress (bare body and feet, no glasses or background, the idle motion), of
// which only the stored face is carried over, loaded by a new AvatarLoad under
// the shared progress overlay. The overlay is held for the whole load, and the
// per-frame synchronisation is off until the parts have entered.
//
// Made once by the main scene after the first avatar load; init() is also
// where the splash gives way to the main screen. Lives for the run; loop
// thread only.
class ChangeSexHandle {
public:
    ChangeSexHandle();
    ~ChangeSexHandle();
    ChangeSexHandle(const ChangeSexHandle&) = delete;
    ChangeSexHandle& operator=(const ChangeSexHandle&) = delete;

    // Removes the splash, shows the main screen, lays its sex toggle out and
    // re-themes it for the sex, then listens for "sexChange".
    void init();

    // The default dress of the new sex (AvatarUtils::defaultDress) with the
    // change's own glasses code, no background and `realFace` carried over.
    static RoleVO newDress(const std::string& sex, const std::optional<std::string>& realFace);

private:
    void sexChange();
    void loadComplete();

    std::shared_ptr<AvatarLoad> load_;
    rt::ScopedConnection sexChange_;
    rt::ScopedConnection progress_;
    rt::ScopedConnection complete_;
};

}  // namespace tovira
