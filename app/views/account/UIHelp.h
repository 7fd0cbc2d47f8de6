#pragma once

#include "app/views/account/UIMenuBack.h"

#include "runtime/display/Sprite.h"

#include <memory>

namespace tovira {

class Gallery;

// The tips screen: four tips pictures (`HelpMc`, frames 1 to 4 for the sex
// "w", 5 to 8 otherwise, chosen when the screen is built) on a swipe pager of
// the design size, clipped to the design area, with the page dots 50 above
// the bottom edge. "back" from its back button, which lies over the pager.
// Threads: the loop thread only.
class UIHelp : public rt::Sprite {
public:
    static constexpr int kPages = 4;
    static constexpr double kMoveSpeed = 70;

    UIHelp();
    ~UIHelp() override;

    Gallery& gallery() const { return *gallery_; }

private:
    std::shared_ptr<Gallery> gallery_;
    MenuBackButton back_{*this};
};

}  // namespace tovira
