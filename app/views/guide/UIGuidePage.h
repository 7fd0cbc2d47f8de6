#pragma once

#include "runtime/core/Signal.h"
#include "runtime/display/Sprite.h"

#include <memory>
#include <string>

namespace rt {
class MovieClip;
}

namespace tovira {

class UIOptionBtn;

// The first-run guide: one overlay that the screen manager puts on top of the
// stage with a page number. Page 1 is the sex choice before the first sign-in;
// the later pages show the guide figure with the page's text over the dimmed
// main screen, and a tap anywhere on them asks for the page's step.
//
// From the bottom up: the backdrop `PersonalBack` (takes every tap, so nothing
// beneath the guide can be reached), the page container, the page-1 text and
// the skip button `skipBtn` (hidden on page 1).
//
// Events: "sexChange" (ParamEvent, param {"sex": "w" | "m"}) from page 1's
// buttons `wBtn` and `mBtn`; "iconClick" (plain) from a tap on the backdrop of
// pages 2 to 6; "skipGuide" (plain) when the skip button raised "clicked".
// Threads: the loop thread only. Lifetime: one instance for the run.
class UIGuidePage : public rt::Sprite {
public:
    static constexpr double kDimmedAlpha = 0.2;
    static constexpr double kFigureMargin = 20;
    static constexpr int kLastPage = 6;

    // The guide, built on first use (its skip button takes the theme of that moment).
    static std::shared_ptr<UIGuidePage> getInstance();
    // The guide if it has been built, else null (nothing is built).
    static std::shared_ptr<UIGuidePage> built();
    // Forgets the instance (a new launch in tests).
    static void reset();

    int page() const { return page_; }
    // Shows that page: 1 the sex choice, 2 to 6 the figure with the page's text.
    // Ignored once the guide has ended.
    void setPage(int page);

    // The guide is over for this run: later page writes change nothing. The
    // record's flags alone cannot say so, because a read-back of an earlier
    // write may still bring them back for a moment.
    void end() { ended_ = true; }
    bool ended() const { return ended_; }

    // The text of pages 2 to 6, without the "[点击继续]" that follows it.
    static const std::string& pageText(int page);

    UIGuidePage();
    ~UIGuidePage() override;

private:
    void showSexChoice();
    void showFigure();
    void raise(const char* type);

    int page_ = 0;
    bool ended_ = false;
    std::shared_ptr<rt::MovieClip> backdrop_;
    std::shared_ptr<rt::Sprite> pageContainer_;
    std::shared_ptr<rt::MovieClip> page1Txt_;
    std::shared_ptr<UIOptionBtn> skipBtn_;
    rt::ScopedConnection backdropTap_;
    rt::ScopedConnection skipClicked_;
    rt::ScopedConnection wTap_;
    rt::ScopedConnection mTap_;
};

}  // namespace tovira
