#pragma once

#include "app/vo/RoleVO.h"
#include "tests/app/scene/AvatarPackage.h"

#include "runtime/core/Signal.h"
#include "runtime/display/Stage.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tovira {
class AvatarLoad;
class FigureHandle;
}  // namespace tovira

namespace tovira::test {

// A signed-in user's avatar in its scene, assembled by the avatar load from
// the female default dress on the asset server, the main screen made (for its
// saves and the overlay) and a dispatcher as the shop makes it.
class DressingFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads `dress` (me_info becomes it) and lets the parts enter.
    void wear(const RoleVO& dress);
    // The dispatcher's call, then due work without moving virtual time.
    void choose(const std::string& value);
    // Pumps until the shared overlay is gone (downloads run on real time).
    bool overlayGone();
    bool overlayShown() const;
    // Pumps, moving virtual time on in small steps, until `done` holds.
    bool settle(const std::function<bool()>& done);
    // A toast with that text stands on the stage.
    bool toastShows(const std::string& text) const;
    // The saves so far ("dressChange" of the main screen).
    int saves() const { return saves_; }
    // Asset GETs so far, without the leading "/".
    std::vector<std::string> gets();
    std::string partName(const std::string& key) const;
    bool inScene(const std::string& key) const;

    AvatarPackage package_;
    std::shared_ptr<rt::Stage> stage_;
    std::unique_ptr<FigureHandle> figure_;
    std::shared_ptr<AvatarLoad> load_;
    rt::ScopedConnection saved_;
    int saves_ = 0;
};

}  // namespace tovira::test
