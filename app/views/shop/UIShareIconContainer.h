#pragma once

#include "app/views/comp/UIKineticContainer.h"

#include <memory>
#include <vector>

namespace rt {
class MovieClip;
}

namespace tovira {

// The share strip: the two share targets (the drawn symbol `ShareIcons`,
// frame 1 a WeChat chat, frame 2 the WeChat timeline), named "share0" and
// "share1". A tap (not one that ends a drag) raises the parameter event
// "gridSelected" with `type` = the target. Does not bubble.
// Threads: the loop thread only.
class UIShareIconContainer : public UIKineticContainer {
public:
    static constexpr int WECHAT_SESSION = 0;
    static constexpr int WECHAT_TIMELINE = 1;
    static constexpr double kIconScale = 0.9;
    static constexpr double kGap = 10;

    static inline bool isMoving = false;

    UIShareIconContainer();
    ~UIShareIconContainer() override;

protected:
    void createItems(rt::Sprite& row) override;

private:
    std::vector<std::shared_ptr<rt::MovieClip>> icons_;
    std::vector<rt::ScopedConnection> taps_;
};

}  // namespace tovira
