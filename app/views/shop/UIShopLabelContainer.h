#pragma once

#include "app/views/comp/UIKineticContainer.h"

#include <memory>
#include <vector>

namespace rt {
class MovieClip;
}

namespace tovira {

// The shop's category tab strip: a kinetic strip of 13 tabs (the drawn symbol
// `UIShopLabel`, frames 1 female, 2 female selected, 3 male, 4 male selected,
// with an icon clip on the tab's code), tab i with code i + 2 at x = i x 126,
// each named "tab<code>". One tab is the selected one. A tap on a tab raises
// the parameter event "gridSelected" with `type` = its code; taps and drags
// are refused while the record's `isGuide` is set.
// Threads: the loop thread only.
class UIShopLabelContainer : public UIKineticContainer {
public:
    // Category codes, used by every screen that opens a tab.
    static constexpr int BODY = 1;
    static constexpr int PHOTO = 2;
    static constexpr int HAIR = 3;
    static constexpr int FACE = 4;
    static constexpr int GLASSES = 5;
    static constexpr int SUIT = 6;
    static constexpr int COAT = 7;
    static constexpr int PANTS = 8;
    static constexpr int SHOES = 9;
    static constexpr int BG = 10;
    static constexpr int MOTION = 11;
    static constexpr int TEXT = 12;
    static constexpr int SHARE = 13;
    static constexpr int TOVIRA = 14;

    static constexpr int kTabs = 13;
    static constexpr double kTabPitch = 126;

    // The moving flag of the kind (every tab strip shares it).
    static inline bool isMoving = false;

    UIShopLabelContainer();
    ~UIShopLabelContainer() override;

    // The row's x becomes x (unclamped until the next glide step) and the tab
    // of that code the selected one. Before the tabs are built the choice is
    // kept and applied when they are.
    void autoSelected(int code, double x);
    // Every tab takes the frames of the current sex.
    void changeUI();

    // The code of the selected tab, 0 for none.
    int selectedCode() const { return selected_; }
    // The tab of a code, null before the tabs are built or for a code without one.
    rt::MovieClip* tab(int code) const;

protected:
    void createItems(rt::Sprite& row) override;
    bool pressesIgnored() const override;

private:
    void showFrames();
    void onTab(int code);

    std::vector<std::shared_ptr<rt::MovieClip>> tabs_;
    std::vector<rt::ScopedConnection> taps_;
    rt::ScopedConnection afterBuild_;
    int selected_ = 0;
    double pendingX_ = 0;
    bool hasPendingX_ = false;
};

}  // namespace tovira
